/*
 * Feeds short mouse scripts to the session driver and checks what the input service reports one
 * frame later. The play helper parses the text, loads it, runs a single frame and hands back the
 * driver's failure, which is empty when the lines were accepted. Runtime and input live as long as
 * one test, so a button pressed by one play call is still down when the next begins. Bad lines are
 * caught at two stages: by the driver as it runs them, or earlier by the parser.
 */
#include "engine/input.hpp"
#include "fixture.hpp"
#include "script.hpp"

namespace {

class MouseLine : public support::EngineTest {
protected:
    void SetUp() override {
        startWith([](engine::Scene& s) { s.createObject("Thing"); });
    }
    // The result refers to the driver's own failure, so the next call to play can change what an
    // earlier reference shows; check it before playing again.
    const std::optional<session::ScriptError>& play(const char* text) {
        session::ScriptError err;
        auto script = session::parseScript(text, err);
        EXPECT_TRUE(script.has_value()) << err.message;
        auto& driver = rt().service<session::ScriptDriver>();
        // EXPECT_TRUE does not stop the helper, so an empty script stands in for one that failed
        // to parse and the empty optional is not dereferenced.
        driver.load(script ? *script : session::Script{});
        frames(1);
        return driver.failure();
    }
};

TEST_F(MouseLine, MovesThePointerAndPressesButtonsInTheFrameTheyBelongTo) {
    auto& input = rt().service<engine::Input>();
    EXPECT_FALSE(play("at 0 mouse move 860.5 540\nat 0 mouse down\n").has_value());
    EXPECT_EQ(input.mousePosition(), engine::Vec3(860.5f, 540.0f, 0.0f));
    EXPECT_TRUE(input.getMouseButtonDown(0));
    EXPECT_TRUE(input.getMouseButton(0));
    // With no new script line, this frame separates the press, reported for one frame, from the
    // held state, which lasts until the release.
    frames(1);
    EXPECT_FALSE(input.getMouseButtonDown(0));
    EXPECT_TRUE(input.getMouseButton(0));
    // A button left out means button 0: the release ends the press made above, while the 2 goes to
    // another button in the same frame.
    EXPECT_FALSE(play("at 0 mouse up\nat 0 mouse down 2\n").has_value());
    EXPECT_TRUE(input.getMouseButtonUp(0));
    EXPECT_FALSE(input.getMouseButton(0));
    EXPECT_TRUE(input.getMouseButtonDown(2));
    EXPECT_FALSE(play("at 0 mouse up 2\n").has_value());
    EXPECT_TRUE(input.getMouseButtonUp(2));
}

TEST_F(MouseLine, BadLinesStopTheSession) {
    struct Case {
        const char* line;
        const char* fragment;
    };
    // These lines must pass the parser, since play expects a script, and fail only when run.
    // 'mouse down 0 now' has as many words as a valid 'mouse move 1 2', so its extra word is found
    // by the driver.
    for (Case c : {Case{"at 0 mouse press", "expected 'move'"}, Case{"at 0 mouse move 1", "expected '<x> <y>'"},
                   Case{"at 0 mouse move 1 nan", "bad coordinate"},
                   Case{"at 0 mouse move x 2", "bad coordinate"}, Case{"at 0 mouse down 3", "0, 1 or 2"},
                   Case{"at 0 mouse up -1", "0, 1 or 2"}, Case{"at 0 mouse down 0 now", "unexpected"}}) {
        auto& failure = play(c.line);
        ASSERT_TRUE(failure.has_value()) << c.line;
        EXPECT_NE(failure->message.find(c.fragment), std::string::npos) << failure->message;
    }
    // More words than any mouse line takes are refused when the script is read.
    session::ScriptError err;
    EXPECT_FALSE(session::parseScript("at 0 mouse move 1 2 3", err).has_value());
    EXPECT_NE(err.message.find("unexpected '3'"), std::string::npos) << err.message;
}

}  // namespace
