// The bubble-quiz experience played through on its default session, watched frame by frame.
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bubbles/BasicBubbleMechanicsController.hpp"
#include "engine/render.hpp"
#include "screen_log.hpp"
#include "session.hpp"

namespace {

using engine::SceneObject;
using Lumora::TimerScore::ScoreManager;
using Lumora::TimerScore::Timer;

constexpr double kFrame = 1.0 / 64.0;  // the fixture's frame

class BubbleQuizSession : public support::SessionTest {
protected:
    struct Launch {
        double time;
        int answer;
        float height;  // above its spawn point
    };
    struct ScoreChange {
        double time;
        float score;
    };
    // What the user would see, noted each frame.
    std::vector<Launch> launches;
    std::vector<ScoreChange> scores;
    std::map<std::string, double> firstSeen;  // object path -> first frame it was active
    std::map<std::string, double> lastSeen;
    std::optional<double> clockStopped, scoreWritten, lastBubble, checkMarkShown, checkMarkGone;
    std::string scoreText;

    SceneObject* at(const std::string& path) const { return rt_->findByPath(path); }

    void watch() {
        const scenes::Experience* e = scenes::findExperience("bubble-quiz");
        std::set<std::uint64_t> known;
        auto* game = at("BubbleGame")->getComponent<BasicBubbleMechanicsController>();
        Timer* clock = at("BubbleGame")->getComponent<Timer>();
        float score = 0.0f;
        bool wasPlaying = false;
        const int n = static_cast<int>(std::lround(seconds_ / kFrame));
        for (int i = 0; i < n; ++i) {
            frames(1);
            const double t = rt().time();
            for (Bubble* b : rt().findObjectsOfType<Bubble>()) {
                lastBubble = t;
                if (!known.insert(b->instanceId()).second) continue;
                float height = -1.0f;
                for (auto& spawn : game->bubbleSpawnPoints) {
                    engine::Vec3 d = b->transform().position() - spawn->position();
                    if (std::abs(d.x) < 1e-5f && std::abs(d.z) < 1e-5f) height = d.y;
                }
                launches.push_back({t, b->bubbleIndex, height});
            }
            for (const char* path : {"CountdownPanel", "CheckList/Agua", "CheckList/Sol", "Confetti", "EndPanel"}) {
                if (!at(path)->activeSelf()) continue;
                firstSeen.try_emplace(path, t);
                lastSeen[path] = t;
            }
            ScoreManager* keeper = ScoreManager::instance.get().get();
            if (keeper->GetScore() != score) scores.push_back({t, score = keeper->GetScore()});
            if (wasPlaying && !clock->isPlaying) clockStopped = t;
            wasPlaying = clock->isPlaying;
            auto* label = at("EndPanel/Score")->getComponent<engine::Text>();
            if (!label->text.empty() && !scoreWritten) {
                scoreWritten = t;
                scoreText = label->text;
            }
            const bool mark = rt().findWithTag(BasicBubbleMechanicsController::kCheckTag) != nullptr;
            if (mark && !checkMarkShown) checkMarkShown = t;
            if (!mark && checkMarkShown && !checkMarkGone) checkMarkGone = t;
        }
        summary = e->summary(rt());
    }
    std::vector<double> logTimes(const std::string& text) const {
        std::vector<double> out;
        for (auto& e : engine::log::entries())
            if (e.text == text) out.push_back(e.time);
        return out;
    }
    std::string summary;
};

TEST_F(BubbleQuizSession, AWholeTimedQuizFromLeadInToTheEndWindow) {
    play("bubble-quiz");
    watch();
    EXPECT_FALSE(rt().service<session::ScriptDriver>().failure().has_value());

    // Lead-in: StartMechanic at 1.0, the countdown window one second later for 3 s.
    EXPECT_DOUBLE_EQ(firstSeen.at("CountdownPanel"), 2.0);
    EXPECT_NEAR(lastSeen.at("CountdownPanel"), 6.0 - kFrame, 1e-9) << "closed at 5.0, shrinking for a second";
    EXPECT_EQ(logTimes("Cuenta atrás: 3"), std::vector<double>{2.0});
    EXPECT_EQ(logTimes("Cuenta atrás: 1"), std::vector<double>{4.0});

    // The game starts at 5.0: twelve launch logs at once, in schedule order.
    const std::vector<std::string> schedule = {"0.5", "2", "3", "9.5", "11", "12", "18.5", "20", "21", "27.5", "29", "30"};
    EXPECT_TRUE(inOrder(schedule));
    for (const std::string& delay : schedule) EXPECT_EQ(logTimes(delay), std::vector<double>{5.0}) << delay;

    // Launches at the schedule's times, heights cycling, answers in order; the 22 s clock ends
    // before the fourth wave, so its launches never come.
    const double times[] = {0.5, 2, 3, 9.5, 11, 12, 18.5, 20, 21};
    const float heights[] = {0.2f, 0.5f, 0.8f};
    ASSERT_EQ(launches.size(), 9u);
    for (std::size_t i = 0; i < launches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(launches[i].time, 5.0 + times[i], 1e-9);
        EXPECT_EQ(launches[i].answer, static_cast<int>(i % 3));
        EXPECT_NEAR(launches[i].height, heights[i % 3], 1e-5f);
    }

    // The hand's sweeps pop: agua (right), piedras (wrong), sol (right), piedras (wrong), then
    // agua twice (right): 10 - 5 + 10 - 5 + 10 + 10.
    ASSERT_EQ(scores.size(), 6u);
    const float expected[] = {10, 5, 15, 10, 20, 30};
    for (std::size_t i = 0; i < scores.size(); ++i) EXPECT_EQ(scores[i].score, expected[i]) << i;

    // The right pop: its check-list entry at once, its narration half a second later, the check
    // mark for one second, "explotar burbuja" after the right-answer clip (1 s), gone 0.5 s later.
    const double right = scores[0].time;
    EXPECT_GE(right, 6.0);
    EXPECT_LT(right, 6.3);
    EXPECT_DOUBLE_EQ(firstSeen.at("CheckList/Agua"), right);
    EXPECT_DOUBLE_EQ(*checkMarkShown, right);
    EXPECT_NEAR(*checkMarkGone - right, 1.0, kFrame + 1e-9);
    auto* narration = at("Audio/Narration")->getComponent<engine::AudioSource>();
    std::vector<double> answerClip;
    for (auto& r : narration->history())
        if (r.clip == "respuesta_agua") answerClip.push_back(r.time);
    ASSERT_FALSE(answerClip.empty());
    EXPECT_NEAR(answerClip.front() - right, 0.5, kFrame + 1e-9);
    const auto blows = logTimes("explotar burbuja");
    ASSERT_EQ(blows.size(), 6u) << "one per pop";
    EXPECT_NEAR(blows[0] - right, 1.0, kFrame + 1e-9);

    // The wrong pop: points only; it too waits the right-answer clip before blowing.
    const double wrong = scores[1].time;
    EXPECT_GE(wrong, 7.5);
    EXPECT_LT(wrong, 7.8);
    EXPECT_NEAR(blows[1] - wrong, 1.0, kFrame + 1e-9);
    EXPECT_DOUBLE_EQ(firstSeen.at("CheckList/Sol"), scores[2].time) << "shown by the next right pop, not this one";

    // The clock ends one frame after reaching zero (5.0 + 22), and the end sequence follows.
    ASSERT_TRUE(clockStopped.has_value());
    const double end = 27.0 + kFrame;
    EXPECT_DOUBLE_EQ(*clockStopped, end);
    EXPECT_DOUBLE_EQ(*lastBubble, end + 1.0 - kFrame) << "bubbles cleared at +1 s, none after";
    EXPECT_DOUBLE_EQ(firstSeen.at("Confetti"), end + 4.0) << "endGame at +4 s";
    EXPECT_DOUBLE_EQ(*scoreWritten, end + 5.5);
    EXPECT_EQ(scoreText, "30");
    EXPECT_DOUBLE_EQ(firstSeen.at("EndPanel"), end + 11.0);
    EXPECT_EQ(summary, "final score 30");
    // The board beside the game: the points, the run-out clock with its fill, the light off.
    EXPECT_EQ(at("Board/Points")->getComponent<engine::Text>()->text, "30");
    EXPECT_EQ(at("Board/Time")->getComponent<engine::Text>()->text, "00:00");
    EXPECT_EQ(at("Board/Countdown")->getComponent<engine::Text>()->text, "00:00");
    EXPECT_FLOAT_EQ(at("Board/Fill")->getComponent<engine::Image>()->fillAmount(), 1.0f);
    EXPECT_FALSE(at("Board/Light")->activeSelf());
    EXPECT_EQ(at("CountdownPanel/Seconds")->getComponent<engine::Text>()->text, "0");

    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Debug).empty()) << "nothing was skipped";
}

}  // namespace

namespace {

// The clock and countdown lines read timer fields that scene data may fill with any number.
TEST(ScreenLogClock, WholeSecondsAreRoundedUpAndStayInRange) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> cases[] = {{0.0, 0},         {0.2, 1},        {4.9999, 5},     {-1.5, -1},
                                            {nan, 0},         {1e30, INT_MAX}, {-1e30, INT_MIN}, {inf, INT_MAX},
                                            {-inf, INT_MIN},  {2147483646.5, INT_MAX}};
    for (auto [reading, whole] : cases) EXPECT_EQ(scenes::wholeSecondsUp(reading), whole) << reading;
}

}  // namespace
