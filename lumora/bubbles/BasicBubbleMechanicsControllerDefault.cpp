#include "bubbles/BasicBubbleMechanicsControllerDefault.hpp"

#include <algorithm>
#include <string>

using Lumora::TimerScore::ScoreManager;

namespace {

const char* typeName(BubbleDefault::TypeObject type) {
    switch (type) {
        case BubbleDefault::TypeObject::GoodObject: return "GoodObject";
        case BubbleDefault::TypeObject::BadObject: return "BadObject";
        case BubbleDefault::TypeObject::Default: break;
    }
    return "Default";
}

}  // namespace

void BasicBubbleMechanicsControllerDefault::describe(engine::TypeBuilder<BasicBubbleMechanicsControllerDefault>& b) {
    describeManager(b);
    b.op("LaunchBubbles", &BasicBubbleMechanicsControllerDefault::LaunchBubbles);
}

// ---- launching -----------------------------------------------------------------------------------

void BasicBubbleMechanicsControllerDefault::scheduleLaunches() {
    if (!(creationDelay > 0.0f)) {
        missing(("the launch interval " + engine::text::general(creationDelay) + " is not above 0; no bubbles").c_str());
        return;
    }
    float period = creationDelay;
    if (period < kMinLaunchInterval) {
        engine::log::warning("Bubble quiz: launch interval " + engine::text::general(period) + " raised to " +
                                 engine::text::general(kMinLaunchInterval),
                             this);
        period = kMinLaunchInterval;
    }
    // A first launch before the start (or no number) comes at once, not once per missed interval.
    const float first = std::max(0.0f, startAfter);
    invokeRepeating("LaunchBubbles", static_cast<double>(first), static_cast<double>(period));
}

// ---- answers -------------------------------------------------------------------------------------

void BasicBubbleMechanicsControllerDefault::noteValidation(BubbleDefault& bubble) {
    engine::log::info("ValidateAnswer called for bubble " + std::to_string(bubble.bubbleIndex) + " of type " +
                          typeName(bubble.typeObject),
                      this);
}

void BasicBubbleMechanicsControllerDefault::narrate(const BubbleOptionDefault& option, BubbleDefault& bubble) {
    engine::log::info("Exploto la burbuja y deberia reproducir el audio", option.sprite);
    if (!option.audioClipbubbleOption) return;
    engine::log::info("Queuing audio for bubble " + std::to_string(bubble.bubbleIndex), this);
    // A processor stopped from outside (an end sequence, the object switched off) left its flag
    // and its clips behind: that narration is over, and this game's starts afresh.
    if (isAudioPlaying_ && !processor_.running()) resetNarration();
    audioQueue_.push_back(option.audioClipbubbleOption);
    if (!isAudioPlaying_) processor_ = startRoutine(ProcessAudioQueue(), "ProcessAudioQueue");
}

engine::Routine BasicBubbleMechanicsControllerDefault::ProcessAudioQueue() {
    while (!audioQueue_.empty()) {
        isAudioPlaying_ = true;
        engine::Asset<engine::AudioClip> clip = audioQueue_.front();
        audioQueue_.pop_front();
        co_await PlayAudioAndWait(clip);
    }
    isAudioPlaying_ = false;
}

engine::Routine BasicBubbleMechanicsControllerDefault::PlayAudioAndWait(engine::Asset<engine::AudioClip> clip) {
    engine::AudioSource* source = audioSourceBubbleOption.get();
    if (!source) {
        missing("no audio source for the answer's narration");
        co_return;
    }
    source->playOneShot(clip);
    // A length that is not above zero (NaN included) holds the queue for one frame only.
    const float length = clip->length;
    co_await engine::waitSeconds(length > 0.0f ? static_cast<double>(length) : 0.0);
}

void BasicBubbleMechanicsControllerDefault::resetNarration() {
    audioQueue_.clear();
    isAudioPlaying_ = false;
}

// ---- ending --------------------------------------------------------------------------------------

engine::Routine BasicBubbleMechanicsControllerDefault::EndGameSequence() {
    co_await engine::waitSeconds(1.0);
    StopGame();
    endGame.raise();
    ScoreManager* keeper = ScoreManager::instance.get().get();
    if (!TextScore) {
        missing("no score label; the end sequence stops");
        co_return;
    }
    if (!keeper) {
        engine::log::debug("Bubble quiz: no score keeper; the end sequence stops", this);
        co_return;
    }
    TextScore->text = keeper->GetScoreString();
    co_await engine::waitSeconds(1.5);
    if (!EndPanel) {
        missing("no end panel; the end sequence stops");
        co_return;
    }
    if (SettingsWindowsAnimation* window = bubbles::windowOn(EndPanel)) window->Open();
    // The queue processor, its clip and any other end sequence end here, and with them the
    // narration still waiting: a later game starts with an empty queue.
    resetNarration();
    stopAllRoutines();
}
