#pragma once
// The score of the running mini-game, with a change notification and a text form.
#include <string>

#include "engine/engine.hpp"

namespace Lumora::TimerScore {

// A score listener: an operation of the listening object taking the old and the new score.
template <class Listener>
using ScoreCallback = void (Listener::*)(float oldScore, float newScore);

class ScoreManager : public engine::Behaviour {
    ENGINE_COMPONENT(ScoreManager, engine::Behaviour)
public:
    // Raised after every change, with the score before and after it.
    engine::Notification<ScoreManager, float, float> OnChanged;
    // The score keeper that woke last.
    static engine::Static<engine::Ref<ScoreManager>> instance;

private:
    float score = 0.0f;

public:
    // Top of the scale in the text form; never clamps the score.
    float maxScoreAllowed = 0.0f;

    void SetScore(float newScore);
    void Add(float scoreToAdd);
    float GetScore() const { return score; }
    // "120 / 300" when maxScoreAllowed is above 0, the bare score otherwise.
    std::string GetScoreString() const;

protected:
    void awake() override;
};

}  // namespace Lumora::TimerScore
