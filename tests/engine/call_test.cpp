// One call by name: the table of argument conversions (call.hpp) and the operation it picks.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/call.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// Clip and Texture have the same layout, so an asset can be refused for its type alone.
struct Clip {
    std::string name;
};
struct Texture {
    std::string name;
};
enum class Mode { Off, On, Blink };

// One operation per parameter kind; each notes what it got.
class Taker : public Behaviour {
    ENGINE_COMPONENT(Taker, Behaviour)
public:
    // Tells several Takers apart in the text that Pair notes.
    std::string label = "t";
    // Written by each operation that completes; still empty after a call means that nothing was
    // noted.
    std::string got;
    void None() { got = "none"; }
    void Flag(bool v) { got = v ? "bool true" : "bool false"; }
    void Number(int v) { got = "int " + std::to_string(v); }
    void SetMode(Mode m) { got = "enum " + std::to_string(static_cast<int>(m)); }
    void Amount(float v) { got = "float " + std::to_string(v); }
    void Say(std::string v) { got = "string " + v; }
    // A null object or component is a valid argument and is noted as such. A binding whose object
    // has been destroyed ends up here.
    void Aim(SceneObject* o) { got = std::string("object ") + (o ? o->name() : "null"); }
    void Pair(Taker* t) { got = "component " + (t ? t->label : std::string("null")); }
    void Play(Asset<Clip> c) { got = "asset " + (c ? c->name : std::string("null")); }
    // Throws before noting anything, to show that callByName turns an exception into a status.
    void Fail() { throw std::runtime_error("broken on purpose"); }
};
void Taker::describe(TypeBuilder<Taker>& b) {
    // These strings are the names that callByName looks up. The parameter type of each method
    // decides which arguments it takes.
    b.op("None", &Taker::None)
        .op("Flag", &Taker::Flag)
        .op("Number", &Taker::Number)
        .op("SetMode", &Taker::SetMode)
        .op("Amount", &Taker::Amount)
        .op("Say", &Taker::Say)
        .op("Aim", &Taker::Aim)
        .op("Pair", &Taker::Pair)
        .op("Play", &Taker::Play)
        .op("Fail", &Taker::Fail);
}

// Overloads by name across a base and a subclass.
class PickBase : public Behaviour {
    ENGINE_COMPONENT(PickBase, Behaviour)
public:
    std::string got;
    void PickInt(int v) { got = "base int " + std::to_string(v); }
    void PickNone() { got = "base none"; }
};
// Both methods go under one name, so just the kind of the argument can tell them apart.
void PickBase::describe(TypeBuilder<PickBase>& b) { b.op("Pick", &PickBase::PickInt).op("Pick", &PickBase::PickNone); }

class PickDerived : public PickBase {
    ENGINE_COMPONENT(PickDerived, PickBase)
public:
    void PickFloat(float v) { got = "derived float " + std::to_string(v); }
};
// Adds a third Pick of its own; the two of the base stay reachable through a PickDerived.
void PickDerived::describe(TypeBuilder<PickDerived>& b) { b.op("Pick", &PickDerived::PickFloat); }

class CallTest : public support::EngineTest {
public:
    Taker* taker = nullptr;  // on "A"
    Taker* first = nullptr;  // the two on "B"
    Taker* second = nullptr;
    SceneObject* b = nullptr;
    void SetUp() override {
        startWith([&](Scene& s) {
            taker = s.createObject("A")->addComponent<Taker>();
            b = s.createObject("B");
            // The order matters: turning an object into a component takes the first Taker on it,
            // so this one has to be added before second.
            first = b->addComponent<Taker>();
            second = b->addComponent<Taker>();
        });
        first->label = "first";
        second->label = "second";
    }
};

// One row of the conversion table: the call to make, what the target must note and the status to
// return. arg is a function of the fixture because some arguments point at objects of its scene.
struct Cell {
    const char* op;
    std::function<Arg(CallTest&)> arg;
    CallMatch match;
    const char* got;  // empty: refused
    CallStatus status;
};

Arg none(CallTest&) { return Arg::none(); }
// Wraps a typed value, whose C++ type fixes the kind of the argument: value(4) is an int and
// value(2.0f) a float.
template <class V>
std::function<Arg(CallTest&)> value(V v) {
    return [v](CallTest&) { return Arg::of(v); };
}
// Text is parsed into whatever the operation takes, unlike a string value, which keeps its kind.
// Text "B" finds the object B for Aim, while the string "B" is refused there.
std::function<Arg(CallTest&)> text(const char* t) {
    return [t](CallTest&) { return Arg::text(t); };
}

TEST_F(CallTest, TheTableOfArgumentConversions) {
    const auto strict = CallMatch::Strict;
    // In this table loose matching gives way twice: an argument is dropped for an operation
    // without parameters, and a missing int becomes 0. A missing float and an int given for a bool
    // are still refused.
    const auto loose = CallMatch::Loose;
    const auto ran = CallStatus::Ran;
    const auto bad = CallStatus::BadArgument;
    const auto objB = [](CallTest& t) { return Arg::of(t.b); };
    // Passed as the base type, so the call has to look at the real type of the component to see
    // that it already is a Taker.
    const auto secondOnB = [](CallTest& t) { return Arg::of(static_cast<Component*>(t.second)); };
    // A component, but not a Taker: the conversion goes by way of its object to the first Taker
    // there.
    const auto transformOfB = [](CallTest& t) { return Arg::of(static_cast<Component*>(&t.b->transform())); };
    const auto clip = [](CallTest&) { return Arg::ofAsset(std::make_shared<Clip>(Clip{"ding"})); };
    // A null asset that still has a type. Play accepts it, while an argument that is missing
    // altogether is refused.
    const auto noClip = [](CallTest&) { return Arg::ofAsset(std::shared_ptr<Clip>()); };
    const auto texture = [](CallTest&) { return Arg::ofAsset(std::make_shared<Texture>(Texture{"wood"})); };
    // Numbers convert one way: int 3 may become 3.0, but 2.0 never becomes an int although nothing
    // would be lost. Text must fit the target type: 99999999999 is above the int limit of
    // 2147483647, and 1e39 is above the largest float, about 3.4e38. Empty text counts as no
    // argument, so None runs with it and Say refuses it.
    const std::vector<Cell> cells = {
        // exact kinds
        {"None", none, strict, "none", ran},
        {"Flag", value(true), strict, "bool true", ran},
        {"Number", value(4), strict, "int 4", ran},
        {"SetMode", value(2), strict, "enum 2", ran},
        {"Amount", value(2.5f), strict, "float 2.500000", ran},
        {"Say", value(std::string("hi")), strict, "string hi", ran},
        {"Aim", objB, strict, "object B", ran},
        {"Pair", secondOnB, strict, "component second", ran},  // itself, not the first on B
        {"Play", clip, strict, "asset ding", ran},
        {"Play", noClip, strict, "asset null", ran},
        // conversions
        {"Amount", value(3), strict, "float 3.000000", ran},
        {"Aim", secondOnB, strict, "object B", ran},
        {"Pair", objB, strict, "component first", ran},
        {"Pair", transformOfB, strict, "component first", ran},
        // refused
        {"None", value(3), strict, "", bad},
        {"Flag", value(1), strict, "", bad},
        {"Number", value(2.0f), strict, "", bad},
        {"Number", none, strict, "", bad},
        {"Say", value(5), strict, "", bad},
        {"Aim", value(std::string("B")), strict, "", bad},
        {"Play", texture, strict, "", bad},
        {"Play", none, strict, "", bad},
        // text from a person
        {"None", text(""), strict, "none", ran},
        {"None", text("x"), strict, "", bad},
        {"Flag", text("True"), strict, "bool true", ran},
        {"Flag", text("false"), strict, "bool false", ran},
        {"Flag", text("yes"), strict, "", bad},
        {"Number", text("-7"), strict, "int -7", ran},
        {"Number", text("7.5"), strict, "", bad},
        {"Number", text("99999999999"), strict, "", bad},
        {"SetMode", text("1"), strict, "enum 1", ran},
        {"Amount", text("7.5"), strict, "float 7.500000", ran},
        {"Amount", text("nan"), strict, "", bad},
        {"Amount", text("1e39"), strict, "", bad},
        {"Say", text("a  b"), strict, "string a  b", ran},
        {"Say", text(""), strict, "", bad},
        {"Aim", text("B"), strict, "object B", ran},
        {"Aim", text("Nobody"), strict, "", bad},
        {"Pair", text("B"), strict, "component first", ran},
        {"Play", text("ding"), strict, "", bad},
        // the loose match of animation events
        {"None", value(3), loose, "none", ran},
        {"Number", none, loose, "int 0", ran},
        {"Amount", value(3), loose, "float 3.000000", ran},
        {"Amount", none, loose, "", bad},
        {"Flag", value(1), loose, "", bad},
        // names
        {"Nope", none, strict, "", CallStatus::NoOperation},
    };
    for (const Cell& c : cells) {
        // A refused call must leave got empty, so text left over from the row before would spoil
        // the check.
        for (Taker* t : {taker, first, second}) t->got.clear();
        Arg arg = c.arg(*this);
        CallResult r = callByName(taker, c.op, arg, "test call", c.match);
        const std::string where = std::string(c.op) + " given " + argKindName(arg.kind) + (c.match == loose ? " (loose)" : "");
        EXPECT_EQ(r.status, c.status) << where << ": " << callStatusName(r.status);
        EXPECT_EQ(taker->got, c.got) << where;
        EXPECT_EQ(r.found(), c.status == ran) << where;
        // The joined text is empty just when both are. This matters for rows whose argument is
        // itself a Taker on B: it is passed along and not called.
        EXPECT_EQ(first->got + second->got, "") << where << ": only the target is called";
    }
    EXPECT_EQ(logTexts(log::Level::Error).size(), 0u) << "the caller decides what to log";
}

TEST_F(CallTest, ExactKindsWinOverConversionsAndTheTypesOwnComeFirst) {
    PickDerived* pick = nullptr;
    rt().activeScene()->createObject("Pick")->addComponent<PickDerived>();
    pick = rt().find("Pick")->getComponent<PickDerived>();
    struct Case {
        Arg arg;
        CallMatch match;
        const char* got;
    };
    // The choice goes by exact kind first, through the whole class chain, and by conversion after
    // that, starting at the derived class. Text has no exact match here, so "3" goes to the float
    // of PickDerived although the int of the base could take it too. With the loose match, true is
    // dropped and the Pick without parameters runs.
    for (const Case& c : {Case{Arg::of(2), CallMatch::Strict, "base int 2"},  // exact in the base over a conversion
                          Case{Arg::of(1.5f), CallMatch::Strict, "derived float 1.500000"},
                          Case{Arg::none(), CallMatch::Strict, "base none"},
                          Case{Arg::text("3"), CallMatch::Strict, "derived float 3.000000"},  // the own type first
                          Case{Arg::of(true), CallMatch::Loose, "base none"}}) {
        pick->got.clear();
        EXPECT_TRUE(callByName(pick, "Pick", c.arg, "test call", c.match).ran()) << c.got;
        EXPECT_EQ(pick->got, c.got);
    }
}

TEST_F(CallTest, AMissingTargetOrAThrowingOperationNeverEscapes) {
    EXPECT_EQ(callByName(nullptr, "None", Arg::none()).status, CallStatus::NoTarget);
    // A Ref reads as null once its target is destroyed. The frame below is needed for that, since
    // destroy just asks for the destruction.
    Ref<Taker> gone(second);
    rt().destroy(second);
    frames(1);
    EXPECT_EQ(callByName(gone.get(), "None", Arg::none()).status, CallStatus::NoTarget);
    CallResult r = callByName(taker, "Fail", Arg::none(), "test call");
    EXPECT_EQ(r.status, CallStatus::Failed);
    // Failed still counts as ran: the operation was found and started, and the exception came from
    // inside it.
    EXPECT_TRUE(r.ran());
    // The log line joins the caller's description, "test call", to the text of the exception.
    EXPECT_EQ(countLogContaining("Skipped test call: broken on purpose", log::Level::Debug), 1);
    // Resolving runs nothing.
    CallResult plan = resolveCall(taker, "Number", Arg::text("12"));
    // The plan holds the argument already converted, an int 12 made from the text, while got shows
    // that Number was not called.
    ASSERT_TRUE(plan.found());
    EXPECT_EQ(plan.argument.kind, ArgKind::Int);
    EXPECT_EQ(plan.argument.i, 12);
    EXPECT_EQ(taker->got, "");
}

// ---- what the one table changed for its callers ------------------------------------------------

TEST_F(CallTest, BindingsPassAComponentConstantItselfAndRefuseAnAssetOfAnotherType) {
    EventList<> list;
    // B holds two Takers, so a constant reduced to its object would arrive as "first".
    EXPECT_TRUE(list.bind(taker, "Pair", Arg::of(static_cast<Component*>(second))));
    list.raise();
    EXPECT_EQ(taker->got, "component second");
    // The type is checked when binding, not when raising: the refused binding is logged and never
    // enters the list, whose size stays 1.
    EXPECT_FALSE(list.bind(taker, "Play", Arg::ofAsset(std::make_shared<Texture>(Texture{"wood"}))));
    EXPECT_EQ(countLogContaining("Event binding refused: Taker has no operation 'Play' taking asset", log::Level::Error), 1);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(CallTest, ARaisedIntReachesAFloatOperationAsItWouldAsAConstant) {
    EventList<int> list;
    // No constant is given, so the operation receives the value raised: int 4 arrives as 4.0.
    EXPECT_TRUE(list.bind(taker, "Amount"));
    list.raise(4);
    EXPECT_EQ(taker->got, "float 4.000000");
    EventList<float> floats;
    // Refused from the declared type of the event alone, before anything is raised.
    EXPECT_FALSE(floats.bind(taker, "Number")) << "a float never becomes an int";
}

TEST_F(CallTest, AnIntAnimationEventReachesAFloatOperation) {
    auto ctrl = std::make_shared<AnimatorController>();
    AnimatorState& st = ctrl->addLayer("Base Layer").addState("Wave", 1.0f, false);
    // The state lasts 1 s and does not loop, so the 32 frames below, 0.5 s, pass the event at 0.25
    // once.
    st.events.push_back({0.25f, "Amount", 7});
    // The Animator sits on the same object as the Taker, which is where its events look for a
    // receiver.
    taker->sceneObject().addComponent<Animator>()->controller = ctrl;
    frames(32);
    EXPECT_EQ(taker->got, "float 7.000000");
    EXPECT_EQ(countLogContaining("has no receiver", log::Level::Debug), 0);
}

TEST_F(CallTest, TextBecomesTheConstantABindingKeeps) {
    EventList<> list;
    // The text is resolved here, once. The binding keeps the object found and not its name, so
    // nothing searches for "B" again when the list is raised.
    EXPECT_TRUE(list.bind(taker, "Aim", Arg::text("B")));
    // Text that cannot be parsed is refused at once instead of failing at the first raise.
    EXPECT_FALSE(list.bind(taker, "Number", Arg::text("many")));
    rt().destroy(b);
    frames(1);
    // The binding outlives its argument: the target still exists, so the operation runs and is
    // given null.
    list.raise();
    EXPECT_EQ(taker->got, "object null") << "the object it named is gone";
}

}  // namespace
