// Session scripts: the grammar of their lines and what their pointer actions deliver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/ui.hpp"
#include "fixture.hpp"
#include "script.hpp"

namespace {

// Counts the clicks and enters it gets; the first one adds more handlers to its object.
class Clicker : public engine::Behaviour, public engine::PointerClickHandler, public engine::PointerEnterHandler {
    ENGINE_COMPONENT(Clicker, engine::Behaviour)
public:
    int clicks = 0;
    int enters = 0;
    // Number of handlers the next event adds. The test sets it from outside, and grow spends it,
    // so it has to be set again before each event.
    int toAdd = 0;
    void onPointerClick(const engine::PointerEventData&) override {
        ++clicks;
        grow();
    }
    void onPointerEnter(const engine::PointerEventData&) override {
        ++enters;
        grow();
    }

private:
    // Runs inside the delivery of an event, so the object's component list grows while the sender
    // may still be walking it. The added handlers start with toAdd at 0 and therefore add none of
    // their own when an event reaches them.
    void grow() {
        for (int i = 0; i < toAdd; ++i) sceneObject().addComponent<Clicker>();
        toAdd = 0;
    }
};
void Clicker::describe(engine::TypeBuilder<Clicker>&) {}

class ScriptTest : public support::EngineTest {
protected:
    // Turns one script line into its action. A failed parse is recorded but does not stop the
    // test, so an empty action is returned instead of reading the front of an empty list.
    session::ScriptAction parseOne(const std::string& line) {
        session::ScriptError err;
        auto script = session::parseScript(line, err);
        EXPECT_TRUE(script.has_value()) << line << ": " << err.message;
        if (!script || script->actions.empty()) return {};
        return script->actions.front();
    }
};

// The click reaches the first handler, which adds 40 more. The hover then reaches those 41, and
// the first adds another 40, giving 1 + 40 + 40 = 81. Index 1 came with the click, so it has no
// click but one enter; index 80 came with the hover and has neither.
TEST_F(ScriptTest, ScriptedClickAndHoverSurviveAHandlerThatAddsComponents) {
    Clicker* first = nullptr;
    startWith([&](engine::Scene& s) { first = s.createObject("Target")->addComponent<Clicker>(); });
    for (const char* line : {"at 0 click Target\n", "at 0 hover Target\n"}) {
        first->toAdd = 40;  // enough to move the component list
        std::string error;
        // run carries the action out at once, whatever time its line names, so the counts can be
        // read without stepping a frame.
        ASSERT_TRUE(session::ScriptDriver::run(rt(), parseOne(line), error)) << error;
    }
    EXPECT_EQ(first->clicks, 1);
    EXPECT_EQ(first->enters, 1);
    auto all = first->sceneObject().getComponents<Clicker>();
    ASSERT_EQ(all.size(), 81u);
    // Handlers added during a delivery are not part of it.
    EXPECT_EQ(all.at(1)->clicks, 0);
    EXPECT_EQ(all.at(1)->enters, 1);
    EXPECT_EQ(all.at(80)->enters, 0);
}

// The parent is turned 90 degrees about y, so local and world angles of the joint differ. A y near
// 0 after the turn shows that the numbers were applied relative to the parent.
TEST_F(ScriptTest, TurnSetsLocalEulerAnglesAndRefusesBadAngles) {
    engine::SceneObject* joint = nullptr;
    startWith([&](engine::Scene& s) {
        engine::SceneObject* parent = s.createObject("Pierna");
        parent->transform().setEulerAngles(engine::Vec3(0, 90, 0));
        joint = s.createObject("Rodilla", parent);
    });
    std::string error;
    ASSERT_TRUE(session::ScriptDriver::run(rt(), parseOne("at 0 turn Pierna/Rodilla 30 0 0\n"), error)) << error;
    const engine::Vec3 e = joint->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 30.0f, 1e-3f);
    EXPECT_NEAR(e.y, 0.0f, 1e-3f);
    // Each line fails for its own reason: x is no number, nan is no usable angle, and no object is
    // called Nadie. The message is cleared on each pass so that an old one cannot satisfy the
    // check for a new one.
    for (const char* line : {"at 0 turn Pierna/Rodilla 30 x 0\n", "at 0 turn Pierna/Rodilla nan 0 0\n",
                             "at 0 turn Nadie 0 0 0\n"}) {
        error.clear();
        EXPECT_FALSE(session::ScriptDriver::run(rt(), parseOne(line), error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    EXPECT_NEAR(joint->transform().localEulerAngles().x, 30.0f, 1e-3f) << "refused lines change nothing";
}

// A pair of quotes with nothing between them still counts as an argument. Stop works with none,
// and has to refuse the empty one just as it refuses a plain word, not treat it as absent.
TEST_F(ScriptTest, ACallRefusesAnEmptyQuotedArgument) {
    startWith([&](engine::Scene& s) { s.createObject("Lamp")->addComponent<engine::AudioSource>(); });
    std::string error;
    EXPECT_TRUE(session::ScriptDriver::run(rt(), parseOne("at 0 call Lamp AudioSource.Stop\n"), error)) << error;
    for (const char* line : {"at 0 call Lamp AudioSource.Stop \"\"\n", "at 0 call Lamp AudioSource.Stop now\n"}) {
        error.clear();
        EXPECT_FALSE(session::ScriptDriver::run(rt(), parseOne(line), error)) << line;
        // rfind with start position 0 can match only at the very beginning, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(error.rfind("bad argument '", 0), 0u) << line << ": " << error;
    }
}

// ---- one grammar for every line kind -----------------------------------------------------------

session::ScriptError parseError(const std::string& text) {
    session::ScriptError err;
    // The parse is expected to fail. If it succeeds, that is recorded and the untouched error goes
    // back, so the caller's comparison still runs.
    EXPECT_FALSE(session::parseScript(text, err).has_value()) << text;
    return err;
}

// The parser knows how many words each kind takes, for example a name and three numbers for move
// and turn. It names the first word too many: hover A B C complains about B, not C. Lines are
// counted from 1.
TEST(ScriptGrammar, EveryActionRefusesExtraWords) {
    struct Case {
        const char* line;
        const char* message;
    };
    for (Case c : {Case{"at 1 move A 1 2 3 4", "unexpected '4' after 'move'"},
                   Case{"at 1 click A B", "unexpected 'B' after 'click'"},
                   Case{"at 1 hover A B C", "unexpected 'B' after 'hover'"},
                   Case{"at 1 key Q down now", "unexpected 'now' after 'key'"},
                   Case{"at 1 turn A 1 2 3 4", "unexpected '4' after 'turn'"}}) {
        auto err = parseError(c.line);
        EXPECT_EQ(err.line, 1) << c.line;
        EXPECT_EQ(err.message, c.message) << c.line;
    }
}

// For a call, rest is the argument as one piece: the two blanks in the unquoted text survive
// there, while words is split at them. A quoted argument is a single word without its quotes, with
// escaped quotes and backslashes resolved. The other kinds leave rest empty. A hash inside a word,
// as in Panel#2, belongs to the word.
TEST(ScriptGrammar, AHashAfterBlanksStartsACommentOnEveryKindAndQuotesKeepOne) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
        std::string rest;
    };
    for (const Case& c : {Case{"at 1 key Q down # press", {"Q", "down"}, ""},
                          Case{"at 1 move A 1 2 3\t# there", {"A", "1", "2", "3"}, ""},
                          Case{"at 1 click A #x", {"A"}, ""},
                          Case{"at 1 call A B.C # note", {"A", "B.C"}, ""},
                          Case{"at 1 call A B.Say some  text # note", {"A", "B.Say", "some", "text"}, "some  text"},
                          Case{"at 1 call A B.Say \"a # b\" # note", {"A", "B.Say", "a # b"}, "a # b"},
                          Case{"at 1 call A B.Say \"say \\\"hi\\\" \\\\ bye\"", {"A", "B.Say", "say \"hi\" \\ bye"},
                               "say \"hi\" \\ bye"},
                          Case{"at 1 click Panel#2", {"Panel#2"}, ""}}) {
        session::ScriptError err;
        auto script = session::parseScript(c.line, err);
        ASSERT_TRUE(script.has_value()) << c.line << ": " << err.message;
        ASSERT_EQ(script->actions.size(), 1u) << c.line;
        EXPECT_EQ(script->actions[0].words, c.words) << c.line;
        EXPECT_EQ(script->actions[0].rest, c.rest) << c.line;
    }
    EXPECT_EQ(parseError("at 1 call A B.Say \"open").message, "unterminated quote");
    EXPECT_EQ(parseError("at 1 call A B.Say \"a\"b").message, "unexpected text after a closing quote");
}

TEST(ScriptGrammar, CrLfAndCrlfAllEndLines) {
    session::ScriptError err;
    auto script = session::parseScript("at 1 click A\rat 2 click B\r\nat 3 click C\n\rat 4 click D", err);
    ASSERT_TRUE(script.has_value()) << err.message;
    ASSERT_EQ(script->actions.size(), 4u);
    std::vector<int> lines;
    for (auto& a : script->actions) lines.push_back(a.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 5}));
}

TEST(ScriptGrammar, WordsSplitOnTheSameBlanksEverywhere) {
    session::ScriptError err;
    auto script = session::parseScript("at\f1 call\vA\tB.Say\fhello world", err);
    ASSERT_TRUE(script.has_value()) << err.message;
    ASSERT_EQ(script->actions.size(), 1u);
    EXPECT_EQ(script->actions[0].words, (std::vector<std::string>{"A", "B.Say", "hello", "world"}));
    EXPECT_EQ(script->actions[0].rest, "hello world");
}

TEST(ScriptGrammar, ErrorsShowUnprintableBytesEscaped) {
    // The literal is split after \x01 because a hex escape takes in as many hex digits as follow,
    // and the c and e of the next letters would be read as part of it.
    EXPECT_EQ(parseError("at 1 dan\x01" "ce A").message, "unknown action 'dan\\x01ce'");
    EXPECT_EQ(parseError("at 1\x7f click A").message, "bad time '1\\x7f'");
    // The bytes ff and fe cannot occur in UTF-8, so each is escaped by itself. The pair c3 a9 in
    // the next case is a valid sequence and stays as it is.
    EXPECT_EQ(parseError("at 1 t\xff\xfe A").message, "unknown action 't\\xff\\xfe'");
    EXPECT_EQ(parseError("at 1 caf\xc3\xa9 A").message, "unknown action 'caf\xc3\xa9'");  // UTF-8 stays
}

}  // namespace
