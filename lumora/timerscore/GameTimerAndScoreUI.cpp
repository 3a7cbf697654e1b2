/*
 * Keeps two labels current by different paths: the clock text is polled every frame, while the
 * score text is rewritten when the score keeper raises its change notification. Enabling
 * subscribes to the keeper and writes the score once; disabling unsubscribes from the keeper that
 * was bound.
 */
#include "timerscore/GameTimerAndScoreUI.hpp"

namespace Lumora::TimerScore {

void GameTimerAndScoreUI::describe(engine::TypeBuilder<GameTimerAndScoreUI>& b) {
    b.field("timeText", &GameTimerAndScoreUI::timeText)
        .field("gameTimer", &GameTimerAndScoreUI::gameTimer)
        .field("scoreText", &GameTimerAndScoreUI::scoreText)
        .field("scoreManager", &GameTimerAndScoreUI::scoreManager);
}

void GameTimerAndScoreUI::onEnabled() {
    if (ScoreManager* keeper = scoreManager.get()) {
        keeper->OnChanged.add(this, &GameTimerAndScoreUI::ScoreManager_OnChanged);
        bound_ = scoreManager;
    } else {
        engine::log::debug("GameTimerAndScoreUI: no score keeper to show", this);
    }
    // OnChanged reports later changes only, so the score already held has to be written here.
    writeScore();
}

void GameTimerAndScoreUI::onDisabled() {
    if (ScoreManager* keeper = bound_.get()) keeper->OnChanged.remove(this, &GameTimerAndScoreUI::ScoreManager_OnChanged);
    bound_.reset();
}

void GameTimerAndScoreUI::ScoreManager_OnChanged(float, float) { writeScore(); }

void GameTimerAndScoreUI::writeScore() {
    ScoreManager* keeper = scoreManager.get();
    engine::Text* label = scoreText.get();
    if (!keeper || !label) return engine::log::debug("GameTimerAndScoreUI: no score keeper or score label", this);
    label->text = keeper->GetScoreString();
}

void GameTimerAndScoreUI::update() {
    engine::Text* label = timeText.get();
    if (!label) return;
    Timer* clock = gameTimer.get();
    if (!clock) {
        if (!clockReported_) engine::log::debug("GameTimerAndScoreUI: no clock for the time label", this);
        // Limits the message to the first frame without a clock; it can come again only after a
        // clock has been found in between.
        clockReported_ = true;
        return;
    }
    clockReported_ = false;
    label->text = clock->GetTimeText(false);
}

}  // namespace Lumora::TimerScore
