#pragma once
// The combined display: the clock's text every frame and the score's text on every change.
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "timerscore/ScoreManager.hpp"
#include "timerscore/Timer.hpp"

namespace Lumora::TimerScore {

class GameTimerAndScoreUI : public engine::Behaviour {
    ENGINE_COMPONENT(GameTimerAndScoreUI, engine::Behaviour)
public:
    engine::Ref<engine::Text> timeText;  // optional
    // The clock and the score keeper that woke last when this display is made; scene data
    // normally sets both.
    engine::Ref<Timer> gameTimer = Timer::instance.get();
    engine::Ref<engine::Text> scoreText;
    engine::Ref<ScoreManager> scoreManager = ScoreManager::instance.get();

protected:
    void onEnabled() override;
    void onDisabled() override;
    void update() override;

private:
    void ScoreManager_OnChanged(float oldScore, float newScore);
    void writeScore();

    // Unbinding uses what was bound, so a keeper changed while enabled keeps no stale listener.
    engine::Ref<ScoreManager> bound_;
    bool clockReported_ = false;
};

}  // namespace Lumora::TimerScore
