#pragma once
// Question records of the interval quiz: the same fields as the wave quiz's, as types of their own.
#include <vector>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/core.hpp"

struct BubbleOptionDefault {
    engine::Asset<engine::Sprite> sprite;                    // shown on the bubble
    bool isCorrect = true;
    engine::Asset<engine::AudioClip> audioClipbubbleOption;  // narration after a right pop; optional
    engine::Ref<engine::SceneObject> spriteCheckList;        // shown after a right pop; optional

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(spriteCheckList, remap); }
};

struct DataBubblesDefault {
    std::vector<BubbleOptionDefault> answerOptions;
    engine::Asset<engine::AudioClip> audioClipAnswer;  // the spoken question; optional

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(answerOptions, remap); }
};
