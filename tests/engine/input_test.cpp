/*
 * Checks input state, key names, grabbing and hinge limits by queuing events or moving a hand,
 * running frames and reading what changed. Queued input becomes visible only when a frame runs, so
 * the tests also compare the state just before it. The grab tests follow a Grabbable as it drives
 * its transformers, either through the shared hand trace, which records order, or through the
 * angle and pose that a rotation leaves behind. The hinge test sets a pose, runs a frame and reads
 * the corrected rotation and the stored angle.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/input.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// Shared by the trace types below, so that entries from different components fall into one order.
// It survives from test to test.
std::vector<std::string>& handTrace() {
    static std::vector<std::string> t;
    return t;
}

// Both a component and a grab transformer, so one object sees the ordinary update and the
// transform step. Both entries carry the frame number, which shows that they ran in the same frame
// and which came first.
class TraceTransformer : public Behaviour, public GrabTransformer {
    ENGINE_COMPONENT(TraceTransformer, Behaviour)
public:
    void initialize(Grabbable& g) override { handTrace().push_back("init " + g.objectName()); }
    void beginTransform() override { handTrace().push_back("begin"); }
    void updateTransform() override { handTrace().push_back("transform " + std::to_string(runtime().frameCount())); }
    void endTransform() override { handTrace().push_back("end"); }

protected:
    void update() override { handTrace().push_back("update " + std::to_string(runtime().frameCount())); }
};
void TraceTransformer::describe(TypeBuilder<TraceTransformer>&) {}

// Records each notification with the enum values as numbers. It is deliberately no
// GrabTransformer, which a later test uses as the component to be refused.
class StateListener : public Behaviour {
    ENGINE_COMPONENT(StateListener, Behaviour)
public:
    void changed(InteractableState previous, InteractableState current) {
        handTrace().push_back("state " + std::to_string(static_cast<int>(previous)) + "->" +
                              std::to_string(static_cast<int>(current)));
    }
};
void StateListener::describe(TypeBuilder<StateListener>&) {}

class InputTest : public support::EngineTest {
protected:
    // GoogleTest builds a new fixture for each test, so this empties the static trace every time.
    InputTest() { handTrace().clear(); }
};

// ---- the down / held / up rule -------------------------------------------------------------------

struct FrameStep {
    const char* events;  // queued before the frame: 'd' down, 'u' up, in order
    const char* expect;  // after it: D (down) H (held) U (up), '-' for false
};

struct RuleCase {
    const char* name;
    std::vector<FrameStep> frames;
};

// Down and up report what happened during the frame, while held is the state at its end. So "du"
// reads D-U, with both edges seen and nothing held, and "ud" on a held control reads DHU. A down
// on a control already held, or an up on a released one, sets no edge.
const std::vector<RuleCase> kRuleCases = {
    {"press hold release", {{"d", "DH-"}, {"", "-H-"}, {"", "-H-"}, {"u", "--U"}, {"", "---"}}},
    {"tap inside one frame", {{"du", "D-U"}, {"", "---"}}},
    {"release and press again in one frame", {{"d", "DH-"}, {"ud", "DHU"}, {"", "-H-"}}},
    {"a second down is no new press", {{"d", "DH-"}, {"d", "-H-"}, {"u", "--U"}}},
    {"up without down", {{"u", "---"}, {"", "---"}}},
};

// Wraps queueing and reading, so that the same table of cases runs for keys, mouse buttons and
// controller buttons.
struct ControlKind {
    const char* name;
    std::function<void(Input&, bool)> queue;
    std::function<std::string(const Input&)> read;
};

// Each flag has a fixed position, so the result compares directly with the expect strings of the
// table.
std::string flags(bool d, bool h, bool u) { return std::string(d ? "D" : "-") + (h ? "H" : "-") + (u ? "U" : "-"); }

TEST_F(InputTest, DownHeldAndUpFollowTheFrameRuleForEveryKindOfControl) {
    const std::vector<ControlKind> kinds = {
        {"key", [](Input& in, bool d) { in.queueKey(KeyCode::Space, d); },
         [](const Input& in) {
             return flags(in.getKeyDown(KeyCode::Space), in.getKey(KeyCode::Space), in.getKeyUp(KeyCode::Space));
         }},
        {"mouse", [](Input& in, bool d) { in.queueMouseButton(0, d); },
         [](const Input& in) { return flags(in.getMouseButtonDown(0), in.getMouseButton(0), in.getMouseButtonUp(0)); }},
        {"controller", [](Input& in, bool d) { in.queueButton(ControllerButton::Menu, d); },
         [](const Input& in) {
             return flags(in.getButtonDown(ControllerButton::Menu), in.getButton(ControllerButton::Menu),
                          in.getButtonUp(ControllerButton::Menu));
         }},
    };
    startWith([](Scene&) {});
    for (const ControlKind& kind : kinds) {
        for (const RuleCase& c : kRuleCases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            // The service is the same one for all cases, so what one case leaves behind is the
            // starting state of the next.
            Input& in = rt().service<Input>();
            int n = 0;
            for (const FrameStep& f : c.frames) {
                // Taken from the control instead of assumed to be "---": a case that ended with
                // the control held leaves the up flag set by the release that follows it.
                std::string before = kind.read(in);
                for (const char* e = f.events; *e; ++e) kind.queue(in, *e == 'd');
                EXPECT_EQ(kind.read(in), before) << "queued input waits for the next step, frame " << n;
                frames(1);
                EXPECT_EQ(kind.read(in), f.expect) << "frame " << n;
                ++n;
            }
            kind.queue(in, false);  // leave it released for the next case
            frames(1);
        }
    }
}

TEST_F(InputTest, ControlsOfDifferentKindsAndCodesAreIndependent) {
    startWith([](Scene&) {});
    Input& in = rt().service<Input>();
    in.queueKey(KeyCode::A, true);
    in.queueMousePosition({320.0f, 200.0f});
    frames(1);
    EXPECT_TRUE(in.getKey(KeyCode::A));
    EXPECT_FALSE(in.getKey(KeyCode::B));
    // Uses the numeric value of the same key as a mouse button, and below as a controller button.
    // Neither may read as pressed, so the kind of control has to be part of what identifies it.
    EXPECT_FALSE(in.getMouseButton(static_cast<int>(KeyCode::A)));
    EXPECT_FALSE(in.getButton(static_cast<ControllerButton>(static_cast<int>(KeyCode::A))));
    EXPECT_TRUE(in.anyKey());
    EXPECT_EQ(in.mousePosition(), Vec3(320.0f, 200.0f, 0.0f));
}

TEST_F(InputTest, EverNewCodesKeepOnlyWhatIsHeldOrChangedThisFrame) {
    startWith([](Scene&) {});
    Input& in = rt().service<Input>();
    in.queueKey(KeyCode::Space, true);
    frames(1);
    for (int f = 0; f < 100; ++f) {
        for (int i = 0; i < 50; ++i) {
            // The codes never repeat: frame 2 with i = 3 gives 100103, and the loops make 5000 in
            // all. Each is pressed and released within one frame, so none stays held.
            in.queueKey(static_cast<KeyCode>(100000 + f * 50 + i), true);
            in.queueKey(static_cast<KeyCode>(100000 + f * 50 + i), false);
        }
        frames(1);
        const auto last = static_cast<KeyCode>(100000 + f * 50 + 49);
        EXPECT_TRUE(in.getKeyDown(last) && in.getKeyUp(last)) << "frame " << f;
    }
    // Only the last frame's 50 codes have just changed, and Space is held. The remaining allowance
    // is for entries not yet dropped, and is far below the 5000 codes used.
    EXPECT_LE(in.controlsTracked(), 64u + 50u);
    EXPECT_TRUE(in.getKey(KeyCode::Space));  // held all along, never forgotten
    in.queueKey(KeyCode::Space, false);
    frames(1);
    EXPECT_TRUE(in.getKeyUp(KeyCode::Space));
    EXPECT_FALSE(in.anyKey());
}

// Every listed key must survive the trip to its name and back. Lower-case spellings are accepted
// too, while an unknown or empty name gives an empty optional.
TEST_F(InputTest, KeyNamesReadBackAndUnknownNamesAreRefused) {
    for (KeyCode k : allKeyCodes()) {
        auto back = keyCodeFromName(keyName(k));
        ASSERT_TRUE(back.has_value()) << keyName(k);
        EXPECT_EQ(*back, k) << keyName(k);
    }
    EXPECT_EQ(keyCodeFromName("space"), KeyCode::Space);
    EXPECT_EQ(keyCodeFromName("q"), KeyCode::Q);
    EXPECT_EQ(keyCodeFromName("Alpha7"), KeyCode::Alpha7);
    EXPECT_EQ(keyCodeFromName("UpArrow"), KeyCode::UpArrow);
    EXPECT_FALSE(keyCodeFromName("Alpha10").has_value());
    EXPECT_FALSE(keyCodeFromName("").has_value());
    EXPECT_EQ(controllerButtonFromName("menu"), ControllerButton::Menu);
    EXPECT_FALSE(controllerButtonFromName("Start").has_value());
}

// ---- hand toolkit --------------------------------------------------------------------------------

TEST_F(InputTest, HeldGrabbablesUpdateTheirTransformersAfterUpdate) {
    Grabbable* g = nullptr;
    StateListener* listener = nullptr;
    startWith([&](Scene& s) {
        SceneObject* o = s.createObject("Lid");
        g = o->addComponent<Grabbable>();
        o->addComponent<TraceTransformer>();
        listener = o->addComponent<StateListener>();
    });
    g->stateChanged.add(listener, &StateListener::changed);
    frames(1);
    // The transformer is initialised before its first update, and there is no transform entry
    // because nothing is held yet.
    EXPECT_EQ(handTrace(), (std::vector<std::string>{"init Lid", "update 1"}));
    handTrace().clear();

    g->setState(InteractableState::Hover);
    g->setState(InteractableState::Hover);  // no change, no notification
    g->grab();
    EXPECT_TRUE(g->isGrabbed());
    EXPECT_EQ(g->state(), InteractableState::Select);
    frames(2);
    g->release();
    frames(1);
    // Grabbing reports the new state before it begins the transformers, and releasing ends them
    // before it reports. In frames 2 and 3 the transform follows the update of the same frame;
    // frame 4 has an update only, since the object has been let go.
    EXPECT_EQ(handTrace(), (std::vector<std::string>{"state 0->1", "state 1->2", "begin", "update 2", "transform 2",
                                                     "update 3", "transform 3", "end", "state 2->1", "update 4"}));
    EXPECT_EQ(g->state(), InteractableState::Hover);

    handTrace().clear();
    g->grab();
    // Disabling ends the grab just as a release does, with "end" and then the state change. The
    // grab after it is refused and leaves no entry, so the trace stops there.
    g->setEnabled(false);  // letting go of a switched-off grabbable
    g->grab();
    EXPECT_FALSE(g->isGrabbed());
    EXPECT_EQ(handTrace(), (std::vector<std::string>{"state 1->2", "begin", "end", "state 2->1"}));
}

TEST_F(InputTest, ListedTransformersMustBeGrabTransformers) {
    Grabbable* g = nullptr;
    startWith([&](Scene& s) {
        SceneObject* handle = s.createObject("Handle");
        auto* remote = handle->addComponent<TraceTransformer>();
        g = s.createObject("Door")->addComponent<Grabbable>();
        // The list takes references to any component, so whether an entry is a transformer can
        // only be found out at run time. The valid one sits on another object, and its init entry
        // must name Door, the grabbable it serves, not Handle.
        g->transformers = {Ref<Component>(remote), Ref<Component>(handle->addComponent<StateListener>())};
    });
    frames(1);
    EXPECT_EQ(countLogContaining("'StateListener' on 'Handle' is not a grab transformer", log::Level::Error), 1);
    EXPECT_EQ(handTrace().front(), "init Door");
}

struct RotateCase {
    const char* name;
    // Index of the axis to turn about: in the cases below 0 is x (right) and 1 is y (up).
    int axis;
    Vec3 from, to;  // hand points, relative to the pivot
    bool constrain;
    // Angle in degrees that the transformer should report, after limiting if constrain is set.
    float expected;
    Vec3 forward;  // of the pivot afterwards
};

// Joins the input fixture, with its cleared trace, to the parameter interface that hands each test
// its case.
class OneHandRotate : public InputTest, public ::testing::WithParamInterface<RotateCase> {};

TEST_P(OneHandRotate, TurnsThePivotAboutItsAxis) {
    const RotateCase& c = GetParam();
    Grabbable* g = nullptr;
    OneHandRotateTransformer* t = nullptr;
    SceneObject* lid = nullptr;
    startWith([&](Scene& s) {
        SceneObject* root = s.createObject("Box");
        // Moves the pivot away from the world origin, so that angles measured about the origin
        // instead of the pivot would come out wrong.
        root->transform().setPosition({0, 0, 5});
        lid = s.createObject("Lid", root);
        g = root->addComponent<Grabbable>();
        t = root->addComponent<OneHandRotateTransformer>();
        // The pivot is a child of the grabbed object, which makes it possible to check that the
        // lid turns while the box keeps its rotation.
        t->pivot = Ref<Transform>(&lid->transform());
        t->rotationAxis = c.axis;
        t->constrainAngle = c.constrain;
        t->minAngle = -30.0f;
        t->maxAngle = 45.0f;
    });
    frames(1);
    Vec3 pivot = lid->transform().position();
    // The hand is given in world space, so the case's relative points are added to the pivot's
    // position.
    g->grab(pivot + c.from);
    g->moveHand(pivot + c.to);
    frames(1);
    EXPECT_NEAR(t->angle(), c.expected, 1e-3f);
    Vec3 f = lid->transform().forward();
    EXPECT_NEAR(f.x, c.forward.x, 1e-4f);
    EXPECT_NEAR(f.y, c.forward.y, 1e-4f);
    EXPECT_NEAR(f.z, c.forward.z, 1e-4f);
    EXPECT_EQ(g->sceneObject().transform().rotation(), Quat(1, 0, 0, 0));  // only the pivot turns
}

// About y, a hand going from +z to +x turns by +90 degrees, and to -x by -90; at distance 2 the
// angle is the same. With limits the 90 is cut to maxAngle, 45, so forward becomes (sin 45, 0, cos
// 45). The point (1, 5, 0) counts as (1, 0, 0) because the part along the axis is dropped. About
// x, going from +z to +y is -90 degrees.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneHandRotate,
    ::testing::Values(RotateCase{"UpQuarterTurn", 1, {0, 0, 1}, {1, 0, 0}, false, 90.0f, {1, 0, 0}},
                      RotateCase{"UpOtherWay", 1, {0, 0, 1}, {-2, 0, 0}, false, -90.0f, {-1, 0, 0}},
                      RotateCase{"UpLimited", 1, {0, 0, 1}, {1, 0, 0}, true, 45.0f, {0.70711f, 0, 0.70711f}},
                      RotateCase{"UpIgnoresHandHeight", 1, {0, 0, 1}, {1, 5, 0}, false, 90.0f, {1, 0, 0}},
                      RotateCase{"RightAxis", 0, {0, 0, 1}, {0, 1, 0}, false, -90.0f, {0, 1, 0}}),
    [](const ::testing::TestParamInfo<RotateCase>& info) { return std::string(info.param.name); });

TEST_F(InputTest, ASecondGrabTurnsOnFromWhereTheFirstLeftThePivot) {
    Grabbable* g = nullptr;
    OneHandRotateTransformer* t = nullptr;
    startWith([&](Scene& s) {
        SceneObject* o = s.createObject("Valve");
        g = o->addComponent<Grabbable>();
        // No pivot is set, so the transformer turns the object it sits on, as the last check of
        // this test confirms.
        t = o->addComponent<OneHandRotateTransformer>();
    });
    frames(1);
    g->grab({0, 0, 1});
    g->moveHand({1, 0, 0});
    frames(1);
    g->release();
    g->moveHand({0, 0, 1});  // not held: nothing moves
    frames(1);
    EXPECT_NEAR(t->angle(), 90.0f, 1e-3f);
    // The hand starts at 90 degrees about y and moves to (1, 0, -1), which is at 135. The 45
    // degrees between them are added to the 90 kept from the first grab; starting again from zero
    // would give 45.
    g->grab({1, 0, 0});
    g->moveHand({1, 0, -1});
    frames(1);
    EXPECT_NEAR(t->angle(), 135.0f, 1e-3f);
    EXPECT_NEAR(t->transform().eulerAngles().y, 135.0f, 1e-2f);
}

// ---- hinge limit ---------------------------------------------------------------------------------

struct HingeCase {
    const char* name;
    // Turn in degrees applied on top of the rest pose, not an absolute rotation.
    Vec3 euler;
    bool limits;
    // Expected turn about x after the frame, for both the stored field and the pose.
    float angle;
};

TEST_F(InputTest, HingeLimitKeepsItsAngleInThePrivateLastAngleField) {
    HingeRotationLimit* hinge = nullptr;
    startWith([&](Scene& s) {
        SceneObject* o = s.createObject("Hinge");
        // A rest pose other than identity shows that the limit measures from the starting rotation
        // and not from zero.
        o->transform().setLocalEulerAngles({0, 0, 10});  // the rest pose
        hinge = o->addComponent<HingeRotationLimit>();
    });
    const FieldInfo* field = hinge->type().findField("lastAngle");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isPublic);
    // Points into the component itself, so the reference shows the new value after each frame. The
    // cast is valid only while the field is a float.
    const float& lastAngle = *static_cast<float*>(field->address(*hinge));
    // Read before the first frame, while the limit has not yet had a chance to change the
    // rotation.
    const Quat rest = hinge->transform().localRotation();

    // The test sets no limits, so the component's defaults of -45 and 45 apply: 80 becomes 45 and
    // -60 becomes -45. With limits off, 80 is kept and still recorded.
    for (const HingeCase& c : {HingeCase{"within", {30, 0, 0}, true, 30.0f}, HingeCase{"above", {80, 0, 0}, true, 45.0f},
                               HingeCase{"below", {-60, 0, 0}, true, -45.0f},
                               HingeCase{"no limits", {80, 0, 0}, false, 80.0f}}) {
        SCOPED_TRACE(c.name);
        hinge->useLimits = c.limits;
        hinge->transform().setLocalRotation(rest * math::fromEuler(c.euler));
        frames(1);
        EXPECT_NEAR(lastAngle, c.angle, 1e-3f);
        Quat expected = rest * math::angleAxis(c.angle, {1, 0, 0});
        // A quaternion and its negative describe the same rotation, so the dot product may be near
        // 1 or -1; the absolute value accepts both.
        EXPECT_NEAR(std::abs(glm::dot(hinge->transform().localRotation(), expected)), 1.0f, 1e-5f);
    }

    // A swing away from the axis is dropped: only the turn about the axis survives.
    hinge->useLimits = true;
    hinge->transform().setLocalRotation(rest * math::fromEuler({30, 20, 0}));
    frames(1);
    // Taking out the rest pose leaves the turn made since then. With y and z at zero, what is left
    // is a rotation purely about x.
    Quat q = glm::inverse(rest) * hinge->transform().localRotation();
    EXPECT_NEAR(q.y, 0.0f, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-5f);
    // With a second turn mixed in, the part about x need not be exactly 30, so only a range inside
    // the limit is checked.
    EXPECT_GT(lastAngle, 20.0f);
    EXPECT_LT(lastAngle, 45.0f);
}

}  // namespace
