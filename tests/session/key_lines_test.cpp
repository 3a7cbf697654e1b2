// The session script's key lines, played through the engine's input service.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "fixture.hpp"
#include "script.hpp"

using namespace engine;

namespace {

// Notes, in its own update, the frames in which Q went down, was held and came up.
class KeyWatcher : public Behaviour {
    ENGINE_COMPONENT(KeyWatcher, Behaviour)
public:
    std::vector<std::int64_t> down, held, up;

protected:
    // All three queries are asked afresh in each update, so the frame of a press lands in both
    // down and held.
    void update() override {
        Input& in = Input::current();
        std::int64_t f = runtime().frameCount();
        if (in.getKeyDown(KeyCode::Q)) down.push_back(f);
        if (in.getKey(KeyCode::Q)) held.push_back(f);
        if (in.getKeyUp(KeyCode::Q)) up.push_back(f);
    }
};
void KeyWatcher::describe(TypeBuilder<KeyWatcher>&) {}

using InputTest = support::EngineTest;

// A frame lasts 1/64 s, so 0.5 s falls on frame 32 and 1 s on frame 64. Held runs from 32 to 63,
// which makes 32 entries: the frame of the press counts as held, the frame of the release does
// not. The release line writes the key as q and still has to match Q.
TEST_F(InputTest, ScriptedKeysBelongToTheFrameInWhichTheScriptFiresThem) {
    session::ScriptError err;
    auto script = session::parseScript("at 0.5 key Q down\nat 1 key q up\n", err);
    ASSERT_TRUE(script.has_value()) << err.message;
    rt().service<session::ScriptDriver>().load(*script);
    KeyWatcher* w = nullptr;
    startWith([&](Scene& s) { w = s.createObject("Watcher")->addComponent<KeyWatcher>(); });
    frames(80);
    EXPECT_FALSE(rt().service<session::ScriptDriver>().failure().has_value());
    EXPECT_EQ(w->down, (std::vector<std::int64_t>{32}));
    EXPECT_EQ(w->up, (std::vector<std::int64_t>{64}));
    ASSERT_EQ(w->held.size(), 32u);
    EXPECT_EQ(w->held.front(), 32);
    EXPECT_EQ(w->held.back(), 63);
}

// The press at 0.25 s fires on frame 16, when no Input has been created yet. findService only
// looks, while service creates the Input, so the null check has to come first. The new Input must
// report the press as fresh in this frame and as merely held in the next.
TEST_F(InputTest, ScriptedKeysAreKeptUntilTheInputServiceExists) {
    session::ScriptError err;
    auto script = session::parseScript("at 0.25 key Space down\n", err);
    ASSERT_TRUE(script.has_value());
    rt().service<session::ScriptDriver>().load(*script);
    startWith([](Scene&) {});
    frames(16);
    ASSERT_EQ(rt().findService<Input>(), nullptr);
    Input& in = rt().service<Input>();
    EXPECT_TRUE(in.getKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.getKey(KeyCode::Space));
    frames(1);
    EXPECT_FALSE(in.getKeyDown(KeyCode::Space));
    EXPECT_TRUE(in.getKey(KeyCode::Space));
}

TEST_F(InputTest, BadKeyLinesNameWhatIsWrong) {
    startWith([](Scene&) {});
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    for (const Case& c : {Case{{"Foo", "down"}, "unknown key 'Foo'"},
                          Case{{"Q", "sideways"}, "key Q: expected 'down' or 'up', got 'sideways'"},
                          Case{{"Q", "down", "now"}, "unexpected 'now' after key Q"}}) {
        // The action is filled in by hand and so bypasses the parser. That way run's own checks
        // are reached, among them the one for surplus words, whose message differs from the
        // parser's.
        session::ScriptAction a;
        a.kind = "key";
        a.words = c.words;
        std::string error;
        EXPECT_FALSE(session::ScriptDriver::run(rt(), a, error));
        EXPECT_EQ(error, c.error);
    }
    session::ScriptError err;
    EXPECT_FALSE(session::parseScript("at 1 key Q\n", err).has_value());
    EXPECT_EQ(err.message, "too few words for 'key'");
}

}  // namespace
