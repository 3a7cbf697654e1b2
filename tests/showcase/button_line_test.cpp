/*
 * Feeds one-line session scripts to the script driver and checks the controller button state they
 * produce, or the error they stop with. Each script is parsed, loaded into the driver and run for
 * a single frame, after which the tests read the input service or the driver's failure.
 */
#include "engine/input.hpp"
#include "fixture.hpp"
#include "script.hpp"

namespace {

class ButtonLine : public support::EngineTest {
protected:
    void SetUp() override {
        startWith([](engine::Scene& s) { s.createObject("Thing"); });
    }
    const std::optional<session::ScriptError>& play(const char* text) {
        session::ScriptError err;
        auto script = session::parseScript(text, err);
        EXPECT_TRUE(script.has_value()) << err.message;
        auto& driver = rt().service<session::ScriptDriver>();
        // A parse error has already failed the test by now. An empty script is loaded in its place
        // so that the missing value is not dereferenced.
        driver.load(script ? *script : session::Script{});
        frames(1);
        return driver.failure();
    }
};

TEST_F(ButtonLine, PressesAControllerButtonForTheFrameItBelongsTo) {
    auto& input = rt().service<engine::Input>();
    EXPECT_FALSE(play("at 0 button Menu down\n").has_value());
    EXPECT_TRUE(input.getButtonDown(engine::ControllerButton::Menu));
    EXPECT_TRUE(input.getButton(engine::ControllerButton::Menu));
    // The press edge lasts one frame, while the held state carries on after the script has ended,
    // until another script releases the button.
    frames(1);
    EXPECT_FALSE(input.getButtonDown(engine::ControllerButton::Menu));
    EXPECT_TRUE(input.getButton(engine::ControllerButton::Menu));
    EXPECT_FALSE(play("at 0 button Menu up\n").has_value());
    EXPECT_TRUE(input.getButtonUp(engine::ControllerButton::Menu));
    EXPECT_FALSE(input.getButton(engine::ControllerButton::Menu));
}

// These lines get through the parser, as play itself checks, and fail only when the driver runs
// them.
TEST_F(ButtonLine, BadNamesAndDirectionsStopTheSession) {
    struct Case {
        const char* line;
        const char* fragment;
    };
    for (Case c : {Case{"at 0 button Start down", "unknown button"}, Case{"at 0 button Menu sideways", "expected 'down'"}}) {
        auto& failure = play(c.line);
        // Stops here if there is no failure, because the next line reads the message through it.
        ASSERT_TRUE(failure.has_value()) << c.line;
        EXPECT_NE(failure->message.find(c.fragment), std::string::npos) << failure->message;
    }
    // Extra words are refused when the script is read, as for every action.
    session::ScriptError err;
    EXPECT_FALSE(session::parseScript("at 0 button Menu down now", err).has_value());
    EXPECT_NE(err.message.find("unexpected"), std::string::npos) << err.message;
}

}  // namespace
