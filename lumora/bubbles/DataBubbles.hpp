#pragma once
// Question records of the bubble quiz: one question and the answers its bubbles offer.
#include <vector>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/core.hpp"

// One possible answer.
struct BubbleOption {
    engine::Asset<engine::Sprite> sprite;                  // shown on the bubble
    bool isCorrect = true;
    engine::Asset<engine::AudioClip> audioClipbubbleOption;  // narration after a right pop; optional
    engine::Ref<engine::SceneObject> spriteCheckList;       // shown after a right pop; optional

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(spriteCheckList, remap); }
};

// One question.
struct DataBubbles {
    std::vector<BubbleOption> answerOptions;
    engine::Asset<engine::AudioClip> audioClipAnswer;  // the spoken question; optional

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(answerOptions, remap); }
};
