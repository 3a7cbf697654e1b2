/*
 * Supplies the wave timing, the narration and the end sequence of a bubble quiz as coroutines. All
 * launches are scheduled up front: each gets a routine that sleeps until its moment and then
 * launches at its height. These routines share the name "CallWithOffset", by which cancelLaunches
 * stops them.
 */
#include "bubbles/BasicBubbleMechanicsController.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using Lumora::TimerScore::ScoreManager;

namespace {

// The wave count saturates at the ends of the 32-bit range; NaN and infinities give no count.
std::optional<std::int32_t> waveCount(float q) {
    if (!std::isfinite(q)) return std::nullopt;
    const double n = std::ceil(static_cast<double>(q));
    // The limits are tested before the cast, because converting an out-of-range double to an
    // integer is undefined. In between, the value is rounded up: 5 spawn points with a delay of 2
    // give 2.5, hence 3.
    if (n >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (n <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(n);
}

}  // namespace

void BasicBubbleMechanicsController::describe(engine::TypeBuilder<BasicBubbleMechanicsController>& b) {
    describeManager(b);
}

// ---- launching -----------------------------------------------------------------------------------

void BasicBubbleMechanicsController::LaunchBubblesFromAllSpawnPoints() {
    const float spawnCount = static_cast<float>(bubbleSpawnPoints.size());
    const std::optional<std::int32_t> n = waveCount(spawnCount / creationDelay);
    if (!n) {
        engine::log::debug("Bubble quiz: no wave (the wave count is not a number)", this);
        return;
    }
    // A tiny delay would otherwise start billions of routines at once; no game lasts this long.
    std::int32_t waves = *n;
    if (waves > kMaxWaves) {
        engine::log::warning("Bubble quiz: wave count " + std::to_string(waves) + " capped at " +
                                 std::to_string(kMaxWaves),
                             this);
        waves = kMaxWaves;
    }
    // The upper bound is included, so a count of 3 gives four waves and twelve launches, and a
    // count of 0 still gives one wave. A negative count gives none.
    for (std::int64_t k = 0; k <= waves; ++k) {
        // With startAfter at 2, the second wave has its base at 11 s and launches at 10.5, 12 and
        // 13 s.
        const float base = startAfter + kWaveSpacing * static_cast<float>(k);
        for (const LaunchSlot& slot : kWaveLaunches)
            startRoutine(CallWithOffset(base + slot.offset, slot.height), "CallWithOffset");
    }
}

engine::Routine BasicBubbleMechanicsController::CallWithOffset(float delay, float yOffset) {
    engine::log::info(engine::text::general(delay), this);
    co_await engine::waitSeconds(delay);
    LaunchBubblesWithOffset(yOffset);
}

// ---- answers -------------------------------------------------------------------------------------

// Each right answer starts its own clip, so answers popped in quick succession overlap.
void BasicBubbleMechanicsController::narrate(const BubbleOption& option, Bubble&) {
    if (option.audioClipbubbleOption) startRoutine(PlayAudioAndWait(option.audioClipbubbleOption), "PlayAudioAndWait");
}

// The clip is taken by value so that the coroutine keeps its own handle across the waits.
engine::Routine BasicBubbleMechanicsController::PlayAudioAndWait(engine::Asset<engine::AudioClip> clip) {
    co_await engine::waitSeconds(0.5);
    engine::AudioSource* source = audioSourceBubbleOption.get();
    if (!source) {
        missing("no audio source for the answer's narration");
        co_return;
    }
    source->playOneShot(clip);
    co_await engine::waitSeconds(clip->length);
}

// ---- ending --------------------------------------------------------------------------------------

engine::Routine BasicBubbleMechanicsController::EndGameSequence() {
    // Counted from the start, the game stops at 1 s, endGame goes out at 4 s, the score is written
    // at 5.5 s and the window opens at 11 s. A missing label or score keeper ends the sequence
    // before the window.
    co_await engine::waitSeconds(1.0);
    StopGame();
    co_await engine::waitSeconds(3.0);
    endGame.raise();
    co_await engine::waitSeconds(1.5);
    // Looked up only after the waits and used before the next one, so the raw pointer is not held
    // while the routine sleeps.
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
    co_await engine::waitSeconds(4.0);
    co_await engine::waitSeconds(1.5);
    if (!EndPanel) {
        missing("no end panel; the end sequence stops");
        co_return;
    }
    if (SettingsWindowsAnimation* window = bubbles::windowOn(EndPanel)) window->Open();
    // Launches, answer clips and any other end sequence end here.
    stopAllRoutines();
}
