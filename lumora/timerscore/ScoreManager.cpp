/*
 * Holds a running score and tells listeners of each write with the old and the new value, so
 * displays need not poll it.
 */
#include "timerscore/ScoreManager.hpp"

namespace Lumora::TimerScore {

engine::Static<engine::Ref<ScoreManager>> ScoreManager::instance;

void ScoreManager::describe(engine::TypeBuilder<ScoreManager>& b) {
    // The score itself is run-time state: a copy of the keeper starts again from 0.
    b.field("maxScoreAllowed", &ScoreManager::maxScoreAllowed)
        .op("SetScore", &ScoreManager::SetScore)
        .op("Add", &ScoreManager::Add);
}

void ScoreManager::awake() { instance = engine::Ref<ScoreManager>(this); }

void ScoreManager::SetScore(float newScore) {
    const float old = score;
    score = newScore;
    // Raised even when the value is the same as before. The score is stored first, so a listener
    // that calls GetScoreString gets the new one.
    OnChanged.raise(old, score);
}

void ScoreManager::Add(float scoreToAdd) {
    const float old = score;
    score = score + scoreToAdd;
    OnChanged.raise(old, score);
}

std::string ScoreManager::GetScoreString() const {
    std::string text = engine::text::general(score);
    if (maxScoreAllowed > 0.0f) text += " / " + engine::text::general(maxScoreAllowed);
    return text;
}

}  // namespace Lumora::TimerScore
