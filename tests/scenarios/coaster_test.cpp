// The coaster experience played through on its default session, watched frame by frame.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "coaster/AudioVelocityControl.hpp"
#include "coaster/CoasterManager.hpp"
#include "session.hpp"

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr double kFrame = 1.0 / 64.0;  // the fixture's frame

class CoasterSession : public support::SessionTest {
protected:
    struct Sample {
        double time;
        Vec3 position;  // of the user's cart
        float pitch;    // of its rumble
        bool lift;
        std::string score;
        bool shown;
        int panel;
        std::size_t clones;
    };
    std::vector<Sample> samples;

    void watch() {
        SceneObject* cart = rt().findByPath("Train/Cart0");
        auto* sounds = cart->getComponent<AudioVelocityControl>();
        auto* display = rt().findObjectOfType<DisplayCarManager>();
        auto* label = rt().findByPath("ScoreBoard")->getComponent<engine::Text>();
        const int n = static_cast<int>(std::lround(seconds_ / kFrame));
        for (int i = 0; i < n; ++i) {
            frames(1);
            int panel = -1;
            for (std::size_t p = 0; p < display->listOfPanels.size(); ++p)
                if (display->listOfPanels[p]->activeSelf()) panel = static_cast<int>(p);
            std::size_t clones = 0;
            for (auto* a : rt().findObjectsOfType<engine::ClipAnimation>())
                if (a->objectName().find("(Clone)") != std::string::npos && !a->markedForDestruction()) ++clones;
            samples.push_back({rt().time(), cart->transform().position(), sounds->a_sources[0]->pitch,
                               sounds->lift_sound->isPlaying(), label->text, display->animator->getBool("ShowPanel"),
                               panel, clones});
        }
    }
    const Sample& at(double t) const {
        for (const Sample& s : samples)
            if (s.time >= t - 1e-9) return s;
        return samples.back();
    }
    // The cart's speed over the frame that ends at t.
    float speedAt(double t) const {
        const Sample& b = at(t);
        const Sample& a = at(t - kFrame);
        return glm::distance(a.position, b.position) / static_cast<float>(kFrame);
    }
    // Not moved from `from` until before `to`.
    bool standing(double from, double to) const {
        const Vec3 p = at(from).position;
        for (const Sample& s : samples)
            if (s.time >= from && s.time < to && s.position != p) return false;
        return true;
    }
    std::vector<std::string> scores(double from, double to) const {
        std::vector<std::string> out;
        for (const Sample& s : samples)
            if (s.time >= from && s.time <= to && (out.empty() || out.back() != s.score)) out.push_back(s.score);
        return out;
    }
    std::vector<double> logTimes(const std::string& text) const {
        std::vector<double> out;
        for (auto& e : engine::log::entries())
            if (e.text == text) out.push_back(e.time);
        return out;
    }
};

TEST_F(CoasterSession, TwoRidesWithAStandingRideBetween) {
    play("coaster");
    watch();
    EXPECT_FALSE(rt().service<session::ScriptDriver>().failure().has_value());

    // The carts run for half a second from their offsets, then stand until the start at 3.0.
    EXPECT_GT(speedAt(0.25), 1.0f);
    EXPECT_TRUE(standing(0.55, 3.0));
    EXPECT_NEAR(at(1.0).position.x, 3.0f, 0.05f) << "one second in, half a second ridden";
    EXPECT_EQ(logTimes("Game Started"), (std::vector<double>{3.0, 52.0}));
    EXPECT_EQ(at(2.0).score, "0");
    EXPECT_EQ(at(2.0).clones, 2u) << "the second train";

    // The cart sounds follow the cart's own speed along its clip: slow up the lift hill with the
    // chain sounding, fast down the drop, settled at the standstill pitch while standing.
    EXPECT_NEAR(at(2.9).pitch, 0.8f, 0.01f);
    const float lift = speedAt(9.0);
    EXPECT_NEAR(lift, std::sqrt(8.0f * 8.0f + 16.0f * 16.0f) / 8.0f, 0.05f);
    EXPECT_NEAR(at(9.0).pitch, 0.8f + 0.05f * lift, 0.03f);
    EXPECT_TRUE(at(9.0).lift);
    const float drop = speedAt(14.5);
    EXPECT_GT(drop, 7.5f);
    EXPECT_NEAR(at(14.5).pitch, 0.8f + 0.05f * drop, 0.05f);
    EXPECT_FALSE(at(14.5).lift);

    // The first ride: three rings popped, the welcome panel hiding itself, the results panel.
    EXPECT_EQ(scores(3.0, 45.9), (std::vector<std::string>{"0", "10", "15", "18"}));
    EXPECT_EQ(at(3.0).panel, 0);
    EXPECT_TRUE(at(9.7).shown);
    EXPECT_FALSE(at(9.9).shown) << "6.8 s after the start";
    EXPECT_EQ(at(39.0).panel, 2);
    EXPECT_FALSE(at(45.0).shown);
    EXPECT_EQ(at(45.0).panel, 0);

    // The reset: score back to 0, the ride-again panel, one fresh set of clones, the cart back
    // at its offset and standing until the second start.
    EXPECT_EQ(at(46.0).score, "0");
    EXPECT_TRUE(at(46.0).shown);
    EXPECT_EQ(at(46.0).panel, 1);
    EXPECT_EQ(at(46.5).clones, 2u);
    EXPECT_TRUE(standing(46.0, 52.0));
    EXPECT_NEAR(glm::distance(at(47.0).position, Vec3(2.0f, 0.0f, 0.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(at(51.9).pitch, 0.8f, 0.01f);

    // The second ride scores the same rings again.
    EXPECT_GT(speedAt(53.0), 1.0f);
    EXPECT_EQ(scores(46.0, 90.0), (std::vector<std::string>{"0", "10", "15", "18"}));
    EXPECT_EQ(at(52.0).panel, 0);

    // The front carts' force fields pushed the props on the way.
    EXPECT_GT(countLogContaining("Repulsion applied from (", engine::log::Level::Info), 0);
    EXPECT_EQ(scenes::findExperience("coaster")->summary(rt()), "final score 18");
    EXPECT_TRUE(logTexts(engine::log::Level::Error).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Warning).empty());
    EXPECT_TRUE(logTexts(engine::log::Level::Debug).empty()) << "nothing was skipped";
}

}  // namespace
