/*
 * Checks the physics service through small scenes: contact callbacks, the motion of bodies, then
 * ray and overlap queries. The PhysicsTest helpers build objects and advance time by whole fixed
 * steps. In the contact tests ContactRecorder components write callbacks to one shared log, and
 * take() reads and empties it, so the expected lists fix the order of calls as well as their
 * content. Motion and query tests read bodies, transforms and hits directly. Tables of named cases
 * feed the parameterised tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

// One log for all recorders, so the order of calls between different objects can be checked. It
// lives as long as the process, which is why the fixture empties it for each test.
std::vector<std::string>& contactLog() {
    static std::vector<std::string> log;
    return log;
}

// Writes "<label> <callback> <other object>" for every contact callback it gets.
class ContactRecorder : public Behaviour {
    ENGINE_COMPONENT(ContactRecorder, Behaviour)
public:
    // First word of each logged line. Two recorders on one object need different labels to be told
    // apart.
    std::string label = "r";
    std::vector<Collision> collisions;  // what the collision callbacks received, in order
    std::function<void()> onEnter;      // runs inside enter callbacks

protected:
    void onTriggerEntered(Collider& o) override { rec("trigger-enter", o); }
    void onTriggerStaying(Collider& o) override { rec("trigger-stay", o); }
    void onTriggerExited(Collider& o) override { rec("trigger-exit", o); }
    void onCollisionEntered(const Collision& c) override { recCollision("collision-enter", c); }
    void onCollisionStaying(const Collision& c) override { recCollision("collision-stay", c); }
    void onCollisionExited(const Collision& c) override { recCollision("collision-exit", c); }

private:
    void rec(const std::string& what, const Collider& o) {
        contactLog().push_back(label + " " + what + " " + o.objectName());
        // The line is logged before the hook runs, so a hook that switches objects off cannot lose
        // the line of the call it runs in. The suffix test matches trigger-enter and
        // collision-enter alike, and leaves stay and exit alone.
        if (onEnter && what.ends_with("enter")) onEnter();
    }
    void recCollision(const std::string& what, const Collision& c) {
        // Stored ahead of rec(), so that an onEnter hook already finds this collision in the list.
        collisions.push_back(c);
        rec(what, *c.collider);
    }
};
// Registers nothing: tests reach the recorder's members directly in C++, not through the type
// registry.
void ContactRecorder::describe(TypeBuilder<ContactRecorder>&) {}

using V = std::vector<std::string>;

// None leaves a collider static unless a parent object carries the body, as in the child collider
// test.
enum class BodyKind { None, Dynamic, Kinematic };

// Shape of a test collider. dims: sphere x = radius; box = size; capsule x = radius,
// y = height, z = direction; mesh: a flat square of side dims.x facing up.
struct ShapeSetup {
    Collider::Kind kind = Collider::Kind::Sphere;
    Vec3 position{0.0f};
    // Angles in degrees.
    Vec3 euler{0.0f};
    Vec3 dims{0.5f};
};

std::shared_ptr<Mesh> squareMesh(float side) {
    auto m = std::make_shared<Mesh>();
    // Half the side, so that the square is centred on the object's origin.
    float h = side * 0.5f;
    m->vertices = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
    m->triangles = {0, 1, 2, 0, 2, 3};  // clockwise seen from above: facing up
    // u grows with x and v with z, from (0, 0) at the low corner to (1, 1) at the high one. The
    // mesh raycast test derives its expected coordinates from this.
    m->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    return m;
}

void expectNear(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

class PhysicsTest : public support::EngineTest {
protected:
    PhysicsTest() {
        // Emptied before the first scene starts, so that lines left by an earlier test cannot
        // reach this one.
        contactLog().clear();
        startWith([](Scene&) {});
    }

    Physics& physics() { return rt().service<Physics>(); }

    int fixedStepsDone() const {
        // The step count is derived from the clock. The small addition guards against rounding: a
        // clock at 0.0399999 with steps of 0.02 counts as two steps, where a bare floor would give
        // one.
        return static_cast<int>(std::floor((rt_->time() + 1e-6) / static_cast<double>(rt_->fixedDeltaTime())));
    }
    // Runs frames until n more fixed steps have run.
    void physicsSteps(int n) {
        // The target is relative to the steps already done, so successive calls add up. Time
        // advances by whole frames, so exactly n steps are run only while a frame holds no more
        // than one fixed step.
        int target = fixedStepsDone() + n;
        while (fixedStepsDone() < target) rt().step();
    }
    // Reading empties the log, so an expectation covers just the lines written since the previous
    // take(). Tests also call it and drop the result to skip lines they don't care about.
    V take() {
        V t = contactLog();
        contactLog().clear();
        return t;
    }

    Collider* addShape(SceneObject* o, const ShapeSetup& s) {
        // Sets the world pose, so under a parent the numbers in a setup still mean world
        // positions.
        o->transform().setPosition(s.position);
        o->transform().setEulerAngles(s.euler);
        switch (s.kind) {
            case Collider::Kind::Sphere: {
                auto* c = o->addComponent<SphereCollider>();
                c->radius = s.dims.x;
                return c;
            }
            case Collider::Kind::Box: {
                auto* c = o->addComponent<BoxCollider>();
                c->size = s.dims;
                return c;
            }
            case Collider::Kind::Capsule: {
                auto* c = o->addComponent<CapsuleCollider>();
                c->radius = s.dims.x;
                c->height = s.dims.y;
                // The axis travels as a float in dims.z: 0 lays the capsule along X and 1 along Y.
                c->direction = static_cast<int>(s.dims.z);
                return c;
            }
            case Collider::Kind::Mesh: {
                auto* c = o->addComponent<MeshCollider>();
                c->sharedMesh = squareMesh(s.dims.x);
                return c;
            }
        }
        return nullptr;
    }

    // An object with a shape, a recorder labelled with its name, and optionally a body.
    SceneObject* make(const std::string& name, const ShapeSetup& shape, BodyKind body = BodyKind::None,
                      bool trigger = false, SceneObject* parent = nullptr) {
        // The parent is given at creation, before addShape() sets the world pose. Parenting
        // afterwards could move the object away from the position in the setup.
        SceneObject* o = rt().createObject(name, parent);
        // The trigger flag is set before any step can run, so the first contact already has the
        // right kind.
        addShape(o, shape)->isTrigger = trigger;
        if (body != BodyKind::None) addBody(o, body);
        o->addComponent<ContactRecorder>()->label = name;
        return o;
    }
    SceneObject* sphere(const std::string& name, Vec3 pos, float radius, BodyKind body = BodyKind::None,
                        bool trigger = false) {
        // Only the x of the last vector is used for a sphere.
        return make(name, {Collider::Kind::Sphere, pos, Vec3(0.0f), Vec3(radius)}, body, trigger);
    }
    RigidBody* addBody(SceneObject* o, BodyKind kind) {
        auto* rb = o->addComponent<RigidBody>();
        rb->isKinematic = kind == BodyKind::Kinematic;
        // Without this a dynamic body would fall and leave the overlap or the position that a test
        // has set up.
        rb->useGravity = false;
        return rb;
    }
};

// ---- contact rules -------------------------------------------------------------------------------

struct SequenceCase {
    const char* name;
    bool trigger;
    const char* enter;
    const char* stay;
    const char* exit;
};
// GoogleTest finds this overload by the type's namespace and prints the name of the case in its
// messages, instead of the raw bytes of the struct. The other case types do the same.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class ContactSequence : public PhysicsTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ContactSequence, EnterThenStayEachStepThenExitOnce) {
    const auto& c = GetParam();
    // The radii add up to 1.5. At a distance of 5 the two are apart, and the first steps must stay
    // silent.
    sphere("Zone", Vec3(0.0f), 1.0f, BodyKind::None, c.trigger);
    SceneObject* mover = sphere("Mover", Vec3(5, 0, 0), 0.5f, BodyKind::Kinematic);
    physicsSteps(2);
    EXPECT_TRUE(take().empty());

    // Moving the transform moves the body; the next step sees the overlap.
    mover->transform().setPosition(Vec3(1.2f, 0, 0));
    // At 1.2 the centres are closer than 1.5, so this step finds the overlap.
    physicsSteps(1);
    std::string e = c.enter, s = c.stay, x = c.exit;
    // Both sides are told, the object created first before the other.
    EXPECT_EQ(take(), (V{"Zone " + e + " Mover", "Mover " + e + " Zone"}));
    physicsSteps(2);
    // Two steps give two full rounds of stay calls, and no second enter.
    EXPECT_EQ(take(), (V{"Zone " + s + " Mover", "Mover " + s + " Zone", "Zone " + s + " Mover", "Mover " + s + " Zone"}));
    mover->transform().setPosition(Vec3(5, 0, 0));
    physicsSteps(1);
    EXPECT_EQ(take(), (V{"Zone " + x + " Mover", "Mover " + x + " Zone"}));
    // Further steps show that the exit is not repeated.
    physicsSteps(2);
    EXPECT_TRUE(take().empty());
}

// The last argument turns the case name into the suffix of the test name, so names must be unique
// within the table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Physics, ContactSequence,
                         ::testing::Values(SequenceCase{"Trigger", true, "trigger-enter", "trigger-stay", "trigger-exit"},
                                           SequenceCase{"Collision", false, "collision-enter", "collision-stay",
                                                        "collision-exit"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RuleCase {
    const char* name;
    bool aTrigger;
    BodyKind aBody;
    bool bTrigger;
    BodyKind bBody;
    const char* reported;  // "trigger", "collision" or "" for nothing
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class PairRules : public PhysicsTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PairRules, KindOfPairFollowsTriggersAndBodies) {
    const auto& c = GetParam();
    sphere("A", Vec3(0.0f), 0.5f, c.aBody, c.aTrigger);
    // The centres are 0.6 apart and the radii add up to 1, so the spheres overlap in every case.
    // Silence can then only come from the rule under test.
    sphere("B", Vec3(0.6f, 0, 0), 0.5f, c.bBody, c.bTrigger);
    physicsSteps(1);
    std::string kind = c.reported;
    if (kind.empty()) EXPECT_TRUE(take().empty());
    else EXPECT_EQ(take(), (V{"A " + kind + "-enter B", "B " + kind + "-enter A"}));
}

// The table spells out the rule. At least one collider of the pair needs a body, or nothing is
// reported. With a body present, a single trigger makes it a trigger pair, and two solids count as
// a collision even when the only body is kinematic.
INSTANTIATE_TEST_SUITE_P(
    Physics, PairRules,
    ::testing::Values(RuleCase{"StaticTriggerAndStaticSolid", true, BodyKind::None, false, BodyKind::None, ""},
                      RuleCase{"TwoStaticSolids", false, BodyKind::None, false, BodyKind::None, ""},
                      RuleCase{"StaticTriggerAndKinematicSolid", true, BodyKind::None, false, BodyKind::Kinematic, "trigger"},
                      RuleCase{"StaticSolidAndKinematicTrigger", false, BodyKind::None, true, BodyKind::Kinematic, "trigger"},
                      RuleCase{"TriggersOnTwoBodies", true, BodyKind::Dynamic, true, BodyKind::Kinematic, "trigger"},
                      RuleCase{"StaticSolidAndDynamicSolid", false, BodyKind::None, false, BodyKind::Dynamic, "collision"},
                      RuleCase{"StaticSolidAndKinematicSolid", false, BodyKind::None, false, BodyKind::Kinematic, "collision"},
                      RuleCase{"TwoDynamicSolids", false, BodyKind::Dynamic, false, BodyKind::Dynamic, "collision"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ChildColliderReportsToItsObjectAndToTheBodyObject) {
    SceneObject* zone = sphere("Zone", Vec3(0.0f), 1.0f);
    SceneObject* body = rt().createObject("Body");
    body->transform().setPosition(Vec3(3, 0, 0));
    addBody(body, BodyKind::Kinematic);
    // The body object has a recorder but no collider of its own, so whatever it logs has been
    // passed on from a child.
    body->addComponent<ContactRecorder>()->label = "Body";
    // Hand is 1.2 from a zone of radius 1 and has radius 0.5, so they overlap. Palm spans x from
    // 1.55 to 2.05, which meets Hand's reach of 1.7 but not the zone's edge at 1.
    SceneObject* hand = make("Hand", {Collider::Kind::Sphere, Vec3(1.2f, 0, 0), Vec3(0.0f), Vec3(0.5f)},
                             BodyKind::None, false, body);
    // Overlaps the hand but not the zone: parts of one body never pair.
    make("Palm", {Collider::Kind::Box, Vec3(1.8f, 0, 0), Vec3(0.0f), Vec3(0.5f)}, BodyKind::None, false, body);
    physicsSteps(1);
    // The collider's own object is told before the body's object, and the zone hears of the pair
    // once. Palm is absent from the list.
    EXPECT_EQ(take(), (V{"Zone collision-enter Hand", "Hand collision-enter Zone", "Body collision-enter Zone"}));

    // The zone sees the hand's collider, the body and the body's transform.
    const Collision& seen = zone->getComponent<ContactRecorder>()->collisions.at(0);
    // The references taken here point into the recorders' vectors, which grow with later collision
    // callbacks. They are therefore read before the next step and not after it.
    EXPECT_EQ(seen.collider, hand->getComponent<Collider>());
    EXPECT_EQ(seen.rigidbody, body->getComponent<RigidBody>());
    EXPECT_EQ(seen.transform, &body->transform());
    // The hand sees a static collider: no body, the collider's own transform.
    const Collision& handSees = hand->getComponent<ContactRecorder>()->collisions.at(0);
    EXPECT_EQ(handSees.collider, zone->getComponent<Collider>());
    EXPECT_EQ(handSees.rigidbody, nullptr);
    EXPECT_EQ(handSees.transform, &zone->transform());

    // A trigger on the child reports the same way.
    hand->getComponent<Collider>()->isTrigger = true;
    // Moving out and back forces a fresh pair. The step and the take() in between drop what is
    // left of the old contact, so that the last expectation sees only the new trigger enters.
    body->transform().setPosition(Vec3(30, 0, 0));
    physicsSteps(1);
    take();
    body->transform().setPosition(Vec3(3, 0, 0));
    physicsSteps(1);
    EXPECT_EQ(take(), (V{"Zone trigger-enter Hand", "Hand trigger-enter Zone", "Body trigger-enter Zone"}));
}

TEST_F(PhysicsTest, ATriggerTurnedSolidMidOverlapExitsAsATriggerThenEntersAsACollision) {
    SceneObject* zone = sphere("Zone", Vec3(0.0f), 1.0f, BodyKind::None, true);
    sphere("Body", Vec3(1.5f, 0, 0), 1.0f, BodyKind::Kinematic);
    // The enter and the first stay, dropped below, so that the change of kind meets a pair that is
    // already settled.
    physicsSteps(2);
    take();
    zone->getComponent<Collider>()->isTrigger = false;
    physicsSteps(1);
    // Both changes come in one step without any movement. The old kind is closed for both sides
    // before the new one opens.
    EXPECT_EQ(take(), (V{"Zone trigger-exit Body", "Body trigger-exit Zone", "Zone collision-enter Body",
                         "Body collision-enter Zone"}));
}

TEST_F(PhysicsTest, CollisionContactPointsFromTheOtherSideTowardsTheReceiver) {
    SceneObject* a = sphere("A", Vec3(0.0f), 1.0f);
    SceneObject* b = sphere("B", Vec3(1.5f, 0, 0), 1.0f, BodyKind::Kinematic);
    physicsSteps(2);
    // References and not copies, so the checks further down see the entries added by later steps.
    auto& seenByA = a->getComponent<ContactRecorder>()->collisions;
    auto& seenByB = b->getComponent<ContactRecorder>()->collisions;
    ASSERT_EQ(seenByA.size(), 2u);  // enter, stay
    ASSERT_EQ(seenByB.size(), 2u);
    for (const auto* list : {&seenByA, &seenByB})
        for (const Collision& c : *list) ASSERT_EQ(c.contacts.size(), 1u);
    // B lies on the +X side of A, so for A the normal runs from B towards A, along -X. B gets the
    // opposite one.
    expectNear(seenByA[0].contacts[0].normal, Vec3(-1, 0, 0));
    expectNear(seenByB[0].contacts[0].normal, Vec3(1, 0, 0));
    // A ends at x = 1 and B begins at 0.5; the contact point is halfway between them, at 0.75.
    // Both sides get the same point, and it is the same in the stay.
    expectNear(seenByA[0].contacts[0].point, Vec3(0.75f, 0, 0));
    expectNear(seenByB[1].contacts[0].point, Vec3(0.75f, 0, 0));
    b->transform().setPosition(Vec3(9, 0, 0));
    physicsSteps(1);
    ASSERT_EQ(seenByA.size(), 3u);
    EXPECT_TRUE(seenByA[2].contacts.empty());  // an exit has no contact
}

// Ways to take a collider out of a running pair without moving it away. The last one puts it back
// before the next step, so no step sees it missing.
enum class Removal { DisableCollider, DeactivateObject, DestroyObject, ToggleBetweenSteps };

struct RemovalCase {
    const char* name;
    Removal how;
};
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class PairEnding : public PhysicsTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(PairEnding, RemovedColliderEndsPairWithoutExitAndComesBackWithEnter) {
    sphere("Zone", Vec3(0.0f), 1.0f, BodyKind::None, true);
    // Well inside the zone. It is never moved, so whatever ends the pair is the removal alone.
    SceneObject* mover = sphere("Mover", Vec3(0.5f, 0, 0), 0.5f, BodyKind::Kinematic);
    auto* collider = mover->getComponent<Collider>();
    physicsSteps(1);
    ASSERT_EQ(take(), (V{"Zone trigger-enter Mover", "Mover trigger-enter Zone"}));

    // The lines expected once the collider is back, equal to those of the first meeting: the old
    // pair must not be remembered.
    V again{"Zone trigger-enter Mover", "Mover trigger-enter Zone"};
    switch (GetParam().how) {
        case Removal::DisableCollider: collider->setEnabled(false); break;
        case Removal::DeactivateObject: mover->setActive(false); break;
        case Removal::DestroyObject: rt().destroy(mover); break;
        case Removal::ToggleBetweenSteps:
            // Switched off and on again while inside: a new pair, not a stay.
            collider->setEnabled(false);
            collider->setEnabled(true);
            physicsSteps(1);
            EXPECT_EQ(take(), again);
            return;
    }
    // Two steps, so that a late exit or stay would show up as well.
    physicsSteps(2);
    EXPECT_TRUE(take().empty());  // no exit, no stay
    // The object is gone for good, and neither mover nor collider may be used after this.
    if (GetParam().how == Removal::DestroyObject) return;
    if (GetParam().how == Removal::DisableCollider) collider->setEnabled(true);
    else mover->setActive(true);
    physicsSteps(1);
    EXPECT_EQ(take(), again);
}

INSTANTIATE_TEST_SUITE_P(Physics, PairEnding,
                         ::testing::Values(RemovalCase{"DisableCollider", Removal::DisableCollider},
                                           RemovalCase{"DeactivateObject", Removal::DeactivateObject},
                                           RemovalCase{"DestroyObject", Removal::DestroyObject},
                                           RemovalCase{"ToggleBetweenSteps", Removal::ToggleBetweenSteps}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, DisabledBehaviourGetsNothingWhileItsPairGoesOn) {
    sphere("Zone", Vec3(0.0f), 1.0f, BodyKind::None, true);
    SceneObject* mover = sphere("Mover", Vec3(0.5f, 0, 0), 0.5f, BodyKind::Kinematic);
    // A second recorder on the same object. Its label keeps its lines apart from those of the one
    // made by the helper.
    auto* quiet = mover->addComponent<ContactRecorder>();
    quiet->label = "Quiet";
    frames(1);  // both recorders start
    quiet->setEnabled(false);
    physicsSteps(1);
    // The disabled recorder misses the enter, while its neighbour on the same object still gets
    // it.
    EXPECT_EQ(take(), (V{"Zone trigger-enter Mover", "Mover trigger-enter Zone"}));
    quiet->setEnabled(true);
    physicsSteps(1);
    // The pair belongs to the colliders: the behaviour joins it as a stay.
    EXPECT_EQ(take(), (V{"Zone trigger-stay Mover", "Mover trigger-stay Zone", "Quiet trigger-stay Zone"}));
}

TEST_F(PhysicsTest, ColliderSwitchedOffByAnEarlierCallbackMissesTheRestOfTheStep) {
    SceneObject* zone = sphere("Zone", Vec3(0.0f), 1.0f, BodyKind::None, true);
    SceneObject* mover = sphere("Mover", Vec3(0.5f, 0, 0), 0.5f, BodyKind::Kinematic);
    // Zone is told first, so the mover is switched off while its own callback for this pair is
    // still to come.
    zone->getComponent<ContactRecorder>()->onEnter = [&] { mover->setActive(false); };
    physicsSteps(1);
    // The mover's enter is dropped, though the pair was found before it was switched off.
    EXPECT_EQ(take(), (V{"Zone trigger-enter Mover"}));
    physicsSteps(1);
    // No exit follows either, as for other pairs ended by deactivation.
    EXPECT_TRUE(take().empty());
}

TEST_F(PhysicsTest, PairsAreReportedInDispatchOrder) {
    sphere("Zone", Vec3(0.0f), 1.0f, BodyKind::None, true);
    // Created before the movers but filled with children after them, so that depth-first order and
    // creation order differ.
    SceneObject* early = rt().createObject("Early");
    // Placed so that position order differs from creation order.
    sphere("M1", Vec3(0.6f, 0, 0), 0.1f, BodyKind::Kinematic);
    sphere("M2", Vec3(-0.6f, 0, 0), 0.1f, BodyKind::Kinematic);
    sphere("M3", Vec3(0, 0.6f, 0), 0.1f, BodyKind::Kinematic);
    sphere("Zone2", Vec3(10, 0, 0), 1.0f, BodyKind::None, true);
    // Created after Zone2, but depth first they come right after Early.
    make("M0", {Collider::Kind::Sphere, Vec3(0, -0.6f, 0), Vec3(0.0f), Vec3(0.1f)}, BodyKind::Kinematic, false, early);
    make("Late", {Collider::Kind::Sphere, Vec3(20, 0, 0), Vec3(0.0f), Vec3(1.0f)}, BodyKind::None, true, early);
    sphere("M4", Vec3(20.5f, 0, 0), 0.1f, BodyKind::Kinematic);
    sphere("M5", Vec3(10.5f, 0, 0), 0.1f, BodyKind::Kinematic);
    physicsSteps(1);
    // Depth first the objects run Zone, Early, M0, Late, M1, M2, M3, Zone2, M4, M5. Pairs are
    // sorted by their earlier member and then by the other, which puts Late with M4 ahead of Zone2
    // with M5. The movers have a radius of 0.1 and are too far apart to touch one another.
    EXPECT_EQ(take(), (V{"Zone trigger-enter M0", "M0 trigger-enter Zone", "Zone trigger-enter M1",
                         "M1 trigger-enter Zone", "Zone trigger-enter M2", "M2 trigger-enter Zone",
                         "Zone trigger-enter M3", "M3 trigger-enter Zone", "Late trigger-enter M4",
                         "M4 trigger-enter Late", "Zone2 trigger-enter M5", "M5 trigger-enter Zone2"}));
}

// Overlap of every kind of shape against the others, near the edge of touching.
struct OverlapCase {
    const char* name;
    ShapeSetup a;  // carries a kinematic body
    ShapeSetup b;
    bool overlap;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

using K = Collider::Kind;

class ShapeOverlap : public PhysicsTest, public ::testing::WithParamInterface<OverlapCase> {};

// Cases come mostly in twos on either side of a limit. For the capsule above a sphere, the height
// of 2 includes the caps, so the lower cap is centred at y = 1. From there to the sphere at (0.6,
// 0.25) is about 0.96: radii of 0.5 and 0.4 fall short, while 0.5 and 0.5 reach.
TEST_P(ShapeOverlap, ReportsOnlyTrueOverlaps) {
    const auto& c = GetParam();
    // A must have a body, since two static colliders would never be reported whatever their
    // shapes. It is created first and so is told first.
    make("A", c.a, BodyKind::Kinematic);
    make("B", c.b);
    physicsSteps(1);
    if (c.overlap) EXPECT_EQ(take(), (V{"A collision-enter B", "B collision-enter A"}));
    else EXPECT_TRUE(take().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ShapeOverlap,
    ::testing::Values(
        OverlapCase{"SpheresJustApart", {K::Sphere, {0, 0, 0}, {}, Vec3(0.5f)}, {K::Sphere, {1.01f, 0, 0}, {}, Vec3(0.5f)}, false},
        OverlapCase{"SpheresJustTouching", {K::Sphere, {0, 0, 0}, {}, Vec3(0.5f)}, {K::Sphere, {0.99f, 0, 0}, {}, Vec3(0.5f)}, true},
        OverlapCase{"SphereOffBoxCorner", {K::Sphere, {1.5f, 1.5f, 1.5f}, {}, Vec3(0.8f)}, {K::Box, {0, 0, 0}, {}, Vec3(2.0f)}, false},
        OverlapCase{"SphereOnBoxCorner", {K::Sphere, {1.5f, 1.5f, 1.5f}, {}, Vec3(0.9f)}, {K::Box, {0, 0, 0}, {}, Vec3(2.0f)}, true},
        OverlapCase{"SphereInsideBox", {K::Sphere, {0.2f, 0, 0}, {}, Vec3(0.1f)}, {K::Box, {0, 0, 0}, {}, Vec3(4.0f)}, true},
        OverlapCase{"BoxInsideBox", {K::Box, {0, 0, 0}, {0, 30, 0}, Vec3(1.0f)}, {K::Box, {0, 0, 0}, {}, Vec3(3.0f)}, true},
        OverlapCase{"RotatedBoxesDiagonallyApart", {K::Box, {0, 0, 0}, {0, 0, 45}, Vec3(1.0f)},
                    {K::Box, {1.2f, 1.2f, 0}, {0, 0, 45}, Vec3(1.0f)}, false},
        OverlapCase{"RotatedBoxCornerInFace", {K::Box, {1.2f, 0, 0}, {0, 0, 45}, Vec3(1.0f)}, {K::Box, {0, 0, 0}, {}, Vec3(1.0f)}, true},
        // Only the cross product of the two crossed edges separates these.
        OverlapCase{"CrossedBoxEdgesApart", {K::Box, {0, 0, 0}, {30, 0, 45}, Vec3(1.0f)},
                    {K::Box, {0, 1.46f * 0.8660254f, 1.46f * 0.5f}, {75, 0, 0}, Vec3(1.0f)}, false},
        OverlapCase{"CrossedBoxEdgesTouching", {K::Box, {0, 0, 0}, {30, 0, 45}, Vec3(1.0f)},
                    {K::Box, {0, 1.38f * 0.8660254f, 1.38f * 0.5f}, {75, 0, 0}, Vec3(1.0f)}, true},
        OverlapCase{"CapsulesCrossing", {K::Capsule, {0, 0, 0}, {}, {0.25f, 2.0f, 1}}, {K::Capsule, {0, 0, 0.49f}, {}, {0.25f, 2.0f, 0}}, true},
        OverlapCase{"CapsulesCrossingApart", {K::Capsule, {0, 0, 0}, {}, {0.25f, 2.0f, 1}}, {K::Capsule, {0, 0, 0.51f}, {}, {0.25f, 2.0f, 0}}, false},
        OverlapCase{"CapsuleCapBesideSphere", {K::Capsule, {0, 1.5f, 0}, {}, {0.5f, 2.0f, 1}}, {K::Sphere, {0.6f, 0.25f, 0}, {}, Vec3(0.4f)}, false},
        OverlapCase{"CapsuleCapOnSphere", {K::Capsule, {0, 1.5f, 0}, {}, {0.5f, 2.0f, 1}}, {K::Sphere, {0.6f, 0.25f, 0}, {}, Vec3(0.5f)}, true},
        OverlapCase{"CapsuleBesideBox", {K::Capsule, {1.4f, 0, 0}, {}, {0.5f, 4.0f, 1}}, {K::Box, {0, 0, 0}, {}, Vec3(2.0f)}, true},
        OverlapCase{"TiltedCapsuleOffBoxEdge", {K::Capsule, {1.3f, 1.3f, 0}, {0, 0, -45}, {0.4f, 3.0f, 0}}, {K::Box, {0, 0, 0}, {}, Vec3(2.0f)}, false},
        OverlapCase{"TiltedCapsuleOnBoxEdge", {K::Capsule, {1.3f, 1.3f, 0}, {0, 0, -45}, {0.45f, 3.0f, 0}}, {K::Box, {0, 0, 0}, {}, Vec3(2.0f)}, true},
        OverlapCase{"SphereOnMesh", {K::Sphere, {0.5f, 0.45f, 0}, {}, Vec3(0.5f)}, {K::Mesh, {0, 0, 0}, {}, Vec3(4.0f)}, true},
        // Along the normal (-0.5, 0.866, 0) of a mesh tilted by 30 degrees.
        OverlapCase{"SphereNearTiltedMesh", {K::Sphere, {-0.5f * 0.45f, 0.8660254f * 0.45f, 0}, {}, Vec3(0.5f)},
                    {K::Mesh, {0, 0, 0}, {0, 0, 30}, Vec3(4.0f)}, true},
        OverlapCase{"SphereOffTiltedMesh", {K::Sphere, {-0.5f * 0.55f, 0.8660254f * 0.55f, 0}, {}, Vec3(0.5f)},
                    {K::Mesh, {0, 0, 0}, {0, 0, 30}, Vec3(4.0f)}, false},
        OverlapCase{"SphereOverMeshEdge", {K::Sphere, {2.4f, 0.1f, 0}, {}, Vec3(0.5f)}, {K::Mesh, {0, 0, 0}, {}, Vec3(4.0f)}, true},
        OverlapCase{"SphereOffMeshEdge", {K::Sphere, {2.45f, 0.3f, 0}, {}, Vec3(0.5f)}, {K::Mesh, {0, 0, 0}, {}, Vec3(4.0f)}, false},
        OverlapCase{"BoxThroughMesh", {K::Box, {1, 0.49f, 1}, {0, 30, 0}, Vec3(1.0f)}, {K::Mesh, {0, 0, 0}, {}, Vec3(4.0f)}, true},
        // A unit box reaches 0.683 along that normal.
        OverlapCase{"BoxNearTiltedMesh", {K::Box, {-0.5f * 0.65f, 0.8660254f * 0.65f, 0}, {}, Vec3(1.0f)},
                    {K::Mesh, {0, 0, 0}, {0, 0, 30}, Vec3(4.0f)}, true},
        OverlapCase{"BoxOffTiltedMesh", {K::Box, {-0.5f * 0.72f, 0.8660254f * 0.72f, 0}, {}, Vec3(1.0f)},
                    {K::Mesh, {0, 0, 0}, {0, 0, 30}, Vec3(4.0f)}, false},
        OverlapCase{"TiltedMeshesCrossing", {K::Mesh, {2.2f, 0.2f, 0}, {0, 0, 30}, Vec3(2.0f)}, {K::Mesh, {0, 0, 0}, {}, Vec3(4.0f)}, true},
        OverlapCase{"TiltedMeshPastEdge", {K::Mesh, {2.5f, 0.2f, 0}, {0, 0, 30}, Vec3(2.0f)}, {K::Mesh, {0, 0, 0}, {}, Vec3(4.0f)}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Sweep-and-prune against every pair checked by hand, over moves, arrivals and departures.
TEST_F(PhysicsTest, BroadPhaseFindsExactlyTheOverlappingPairs) {
    // What the check by hand needs to know of a sphere; position and active state are read from
    // the object at the time of the check.
    struct Item {
        SceneObject* obj;
        float radius;
        bool body;
    };
    std::vector<Item> items;
    std::set<std::pair<std::string, std::string>> reported;
    // Turns the log lines back into pairs of names: the first word is the receiver and the last is
    // the other object.
    auto recordAll = [&] {
        for (const std::string& line : take()) {
            auto a = line.substr(0, line.find(' '));
            auto b = line.substr(line.rfind(' ') + 1);
            // An exit tells of a pair that no longer overlaps, so only enters and stays count as
            // reported.
            if (line.find("-exit") != std::string::npos) continue;
            // The smaller name goes first, so the lines from both sides fold into one entry of the
            // set. minmax returns references, and insert copies the strings from them within the
            // same statement.
            reported.insert(std::minmax(a, b));
        }
    };
    // Tests every pair directly and applies the same rules as physics: both objects active, at
    // least one body, and centres no farther apart than the sum of the radii.
    auto expected = [&] {
        std::set<std::pair<std::string, std::string>> out;
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                const Item &a = items[i], &b = items[j];
                if (!a.obj->activeSelf() || !b.obj->activeSelf() || (!a.body && !b.body)) continue;
                float d = glm::length(a.obj->transform().position() - b.obj->transform().position());
                if (d <= a.radius + b.radius) out.insert(std::minmax(a.obj->name(), b.obj->name()));
            }
        return out;
    };
    Random& rnd = rt().random();
    for (int i = 0; i < 300; ++i) {
        Vec3 p(rnd.range(-10.0f, 10.0f), rnd.range(-10.0f, 10.0f), rnd.range(-10.0f, 10.0f));
        // A few far bigger than the rest, with and without bodies.
        float r = i % 50 == 7 ? rnd.range(4.0f, 7.0f) : rnd.range(0.2f, 1.5f);
        // Every third sphere has a body. Of the six large ones (7, 57, 107 and so on) numbers 57
        // and 207 have one, so large spheres occur both moving and static.
        bool body = i % 3 == 0;
        items.push_back({sphere("S" + std::to_string(i), p, r, body ? BodyKind::Kinematic : BodyKind::None), r, body});
    }
    for (int round = 0; round < 4; ++round) {
        // Starting empty is right even for pairs from the round before, because a lasting overlap
        // reports a stay in this step.
        reported.clear();
        physicsSteps(1);
        recordAll();
        auto want = expected();
        // Guards against a comparison of two empty sets, which would pass without proving
        // anything.
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(reported, want) << "round " << round;
        for (std::size_t i = 0; i < items.size(); ++i) {
            Transform& t = items[i].obj->transform();
            // Changes made after the comparison are what the next round checks. Spheres without a
            // body stay where they are.
            if (items[i].body) t.setPosition(t.position() + Vec3(rnd.range(-3.0f, 3.0f), 0, rnd.range(-1.0f, 1.0f)));
            // A different group is switched in each round: round 0 takes items 0, 17, 34 and so
            // on, round 1 takes 1, 18, 35.
            if (static_cast<int>(i % 17) == round) items[i].obj->setActive(!items[i].obj->activeSelf());
        }
    }
}

// Shapes are kept between steps while nothing changes: a parent's move, a size change and a
// reparenting must each be seen in the very next step.
TEST_F(PhysicsTest, KeptShapesFollowParentsSizesAndReparenting) {
    sphere("Probe", Vec3(0.0f), 0.5f, BodyKind::Kinematic);
    SceneObject* holder = rt().createObject("Holder");
    holder->transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
    // Ball starts exactly at its parent's position, so its local offset is zero and it ends up
    // wherever its parent goes.
    SceneObject* ball = make("Ball", {Collider::Kind::Sphere, Vec3(10.0f, 0.0f, 0.0f), Vec3(0.0f), Vec3(0.5f)},
                             BodyKind::None, false, holder);
    physicsSteps(2);
    EXPECT_EQ(take(), V{});

    holder->transform().setPosition(Vec3(0.5f, 0.0f, 0.0f));  // only the parent moves
    // Ball is now 0.5 from Probe with radii adding up to 1, though its own transform was never
    // written.
    physicsSteps(1);
    EXPECT_EQ(take(), (V{"Probe collision-enter Ball", "Ball collision-enter Probe"}));

    holder->transform().setPosition(Vec3(3.0f, 0.0f, 0.0f));
    // At a distance of 3 the pair ends; this step and the take() clear away its exit.
    physicsSteps(1);
    take();
    ball->getComponent<SphereCollider>()->radius = 3.0f;  // nothing moves, the size grows
    // The radii now add up to 3.5, more than the distance of 3.
    physicsSteps(1);
    EXPECT_EQ(take(), (V{"Probe collision-enter Ball", "Ball collision-enter Probe"}));

    SceneObject* far = rt().createObject("Far");
    far->transform().setPosition(Vec3(50.0f, 0.0f, 0.0f));
    ball->transform().setParent(&far->transform(), false);  // local pose kept: the world pose jumps
    // With its zero offset Ball jumps to x = 50. It is still enabled, so unlike a removed collider
    // it leaves with an exit.
    physicsSteps(1);
    EXPECT_EQ(take(), (V{"Probe collision-exit Ball", "Ball collision-exit Probe"}));
}

TEST_F(PhysicsTest, StepFromInsideAContactCallbackIsRefused) {
    sphere("A", Vec3(0.0f), 0.5f, BodyKind::Kinematic);
    SceneObject* b = sphere("B", Vec3(0.5f, 0.0f, 0.0f), 0.5f);
    int nested = 0;
    b->getComponent<ContactRecorder>()->onEnter = [&] {
        ++nested;
        // Asks for a step while one is still handing out callbacks. The call must return without
        // doing anything; otherwise the pair would be reported again in the middle of the first
        // report.
        physics().fixedStep();
    };
    physicsSteps(1);
    // Shows that the hook did run, so the log below really covers the refused call.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(take(), (V{"A collision-enter B", "B collision-enter A"}));
    // The refusal must not outlast the step it happened in: the next one runs as usual. The hook
    // is not called this time, because a stay does not trigger it.
    physicsSteps(1);
    EXPECT_EQ(take(), (V{"A collision-stay B", "B collision-stay A"}));
}

// ---- bodies --------------------------------------------------------------------------------------

struct ForceCase {
    const char* name;
    ForceMode mode;
    bool torque;
    // When empty, the expected values divide the torque by the body's mass of 2. With (1, 8, 1)
    // they divide it by 8, the entry for the Y axis the torque turns about.
    std::optional<Vec3> inertia;
    float expected;  // x of the velocity (or y of the angular velocity) after one step of 0.02 s
};
void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityAtTheNextIntegrationOnly) {
    const auto& c = GetParam();
    SceneObject* o = rt().createObject("Body");
    RigidBody* rb = addBody(o, BodyKind::Dynamic);
    rb->mass = 2.0f;
    // Angular drag would shrink the spin in each step and blur the expected numbers.
    rb->angularDrag = 0.0f;
    if (c.inertia) rb->setInertiaTensor(*c.inertia);
    physicsSteps(1);
    if (c.torque) rb->addTorque(Vec3(0, 4, 0), c.mode);
    else rb->addForce(Vec3(10, 0, 0), c.mode);
    // Exact comparison, since a force is only gathered until the next step and the velocity has
    // not been touched yet.
    EXPECT_EQ(rb->velocity, Vec3(0.0f));  // nothing before the step
    EXPECT_EQ(rb->angularVelocity, Vec3(0.0f));
    physicsSteps(1);
    const float dt = 0.02f;
    if (c.torque) {
        expectNear(rb->angularVelocity, Vec3(0, c.expected, 0), 1e-6f);
        // Turned about +Y by the angular velocity over the step.
        Vec3 x = math::rotate(o->transform().rotation(), Vec3(1, 0, 0));
        // Turning +X about +Y by an angle moves its tip to z = -sin(angle). For a spin of 4 that
        // is 0.08 radians in one step.
        EXPECT_NEAR(x.z, -std::sin(c.expected * dt), 1e-6f);
    } else {
        expectNear(rb->velocity, Vec3(c.expected, 0, 0), 1e-6f);
        expectNear(o->transform().position(), Vec3(c.expected * dt, 0, 0), 1e-6f);
    }
    // Used up: the next step keeps the velocity.
    physicsSteps(1);
    // A force used twice would show here as a doubled spin, or as a position beyond two equal
    // moves: 0.4 for a velocity of 10.
    if (c.torque) expectNear(rb->angularVelocity, Vec3(0, c.expected, 0), 1e-6f);
    else expectNear(o->transform().position(), Vec3(2 * c.expected * dt, 0, 0), 1e-6f);
}

// The modes differ in whether mass and step length count. With a push of 10, a mass of 2 and a
// step of 0.02, Force gives 0.1, Impulse 5, Acceleration 0.2 and VelocityChange the full 10.
// Torques follow the same pattern.
INSTANTIATE_TEST_SUITE_P(
    Physics, ForceModes,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, false, {}, 10.0f / 2 * 0.02f},
                      ForceCase{"Impulse", ForceMode::Impulse, false, {}, 10.0f / 2},
                      ForceCase{"Acceleration", ForceMode::Acceleration, false, {}, 10.0f * 0.02f},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, false, {}, 10.0f},
                      ForceCase{"Torque", ForceMode::Force, true, {}, 4.0f / 2 * 0.02f},
                      ForceCase{"TorqueImpulse", ForceMode::Impulse, true, {}, 4.0f / 2},
                      ForceCase{"TorqueAcceleration", ForceMode::Acceleration, true, {}, 4.0f * 0.02f},
                      ForceCase{"TorqueVelocityChange", ForceMode::VelocityChange, true, {}, 4.0f},
                      ForceCase{"TorqueWithInertia", ForceMode::Force, true, Vec3(1, 8, 1), 4.0f / 8 * 0.02f},
                      ForceCase{"ImpulseWithInertia", ForceMode::Impulse, true, Vec3(1, 8, 1), 4.0f / 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, GravityAndDragIntegrateEachFixedStep) {
    SceneObject* falling = rt().createObject("Falling");
    // Left as created, unlike the bodies from addBody(), so gravity acts on it.
    RigidBody* rb = falling->addComponent<RigidBody>();
    SceneObject* floating = rt().createObject("Floating");
    floating->addComponent<RigidBody>()->useGravity = false;
    SceneObject* held = rt().createObject("Held");
    held->addComponent<RigidBody>()->isKinematic = true;
    SceneObject* dragged = rt().createObject("Dragged");
    RigidBody* slow = addBody(dragged, BodyKind::Dynamic);
    slow->drag = 1.0f;
    slow->velocity = Vec3(10, 0, 0);

    physicsSteps(1);
    EXPECT_NEAR(rb->velocity.y, -9.81f * 0.02f, 1e-6f);
    EXPECT_NEAR(falling->transform().position().y, -9.81f * 0.02f * 0.02f, 1e-7f);  // velocity first
    // Drag takes off its share of the velocity per step: 10 times 0.98 leaves 9.8.
    EXPECT_NEAR(slow->velocity.x, 10.0f * (1.0f - 0.02f), 1e-5f);
    physicsSteps(49);  // one second in all
    EXPECT_NEAR(rb->velocity.y, -9.81f, 1e-3f);
    // Velocity is updated before position, so step k moves the body by k times the first move. The
    // sum of 1 to 50 is 1275, which gives about -5.003 and not the -4.905 of the continuous
    // formula.
    EXPECT_NEAR(falling->transform().position().y, -9.81f * 0.02f * 0.02f * (50 * 51 / 2), 1e-3f);
    EXPECT_EQ(floating->transform().position(), Vec3(0.0f));
    // A kinematic body does not fall, even with gravity left on.
    EXPECT_EQ(held->transform().position(), Vec3(0.0f));

    // Gravity is read at the step, so a change takes effect at once and the velocity gained so far
    // is kept. Only z may change, by 0.02.
    physics().gravity = Vec3(0, 0, 1);
    Vec3 before = rb->velocity;
    physicsSteps(1);
    expectNear(rb->velocity - before, Vec3(0, 0, 0.02f), 1e-6f);
}

// A mass or velocity that is not a number would carry NaN into the body's pose for good; the
// body keeps its place instead, with a warning, and a finite state moves on as before.
TEST_F(PhysicsTest, BodiesWithNumbersThatAreNotFiniteKeepAFinitePose) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float mass;
        Vec3 velocity;
        Vec3 angular;
    };
    // A single kind of bad number per case, so that a failure points to the check concerned.
    const Case cases[] = {{"NaN mass", nan, Vec3(1, 0, 0), Vec3(0)},
                          {"NaN velocity", 1.0f, Vec3(nan, 0, 0), Vec3(0)},
                          {"infinite velocity", 1.0f, Vec3(0, -inf, 0), Vec3(0)},
                          {"NaN spin", 1.0f, Vec3(1, 0, 0), Vec3(0, nan, 0)}};
    for (const Case& c : cases) {
        // Emptied for each case, or a warning from the case before would satisfy the count below.
        clearLog();
        SceneObject* o = rt().createObject(c.name);
        o->transform().setPosition(Vec3(0, 5, 0));
        RigidBody* rb = addBody(o, BodyKind::Dynamic);
        rb->useGravity = false;
        rb->mass = c.mass;
        rb->velocity = c.velocity;
        rb->angularVelocity = c.angular;
        // Gives the bad mass a way in: with a finite velocity, it is dividing the force by it that
        // would spread the NaN.
        rb->addForce(Vec3(0, 0, 1));
        physicsSteps(2);
        const Vec3 p = o->transform().position();
        const Quat q = o->transform().rotation();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << c.name;
        EXPECT_TRUE(std::isfinite(rb->velocity.x) && std::isfinite(rb->velocity.y)) << c.name;
        // At least one warning is asked for, not an exact number, because the body may be reported
        // in both steps.
        EXPECT_GT(countLogContaining("not finite", log::Level::Warning), 0) << c.name;
        // Removed so that its warnings cannot appear in the log of the next case.
        destroy(o);
    }
}

TEST_F(PhysicsTest, TransformMovesAndMovePositionPlaceTheBody) {
    SceneObject* o = rt().createObject("Body");
    RigidBody* rb = addBody(o, BodyKind::Dynamic);
    rb->velocity = Vec3(1, 0, 0);
    physicsSteps(1);
    // Written straight to the transform between steps. The body has to take over this pose and not
    // put back the one from its last step.
    o->transform().setPosition(Vec3(10, 0, 0));
    physicsSteps(1);
    expectNear(o->transform().position(), Vec3(10.02f, 0, 0), 1e-5f);  // from the new pose

    SceneObject* k = rt().createObject("Kinematic");
    RigidBody* kb = addBody(k, BodyKind::Kinematic);
    kb->movePosition(Vec3(0, 3, 0));
    kb->addForce(Vec3(100, 0, 0), ForceMode::Impulse);  // a kinematic body drops forces
    EXPECT_EQ(k->transform().position(), Vec3(0.0f));  // placed at the step, not at once
    physicsSteps(1);
    EXPECT_EQ(k->transform().position(), Vec3(0, 3, 0));
    // Being placed 3 units away does not count as speed.
    EXPECT_EQ(kb->velocity, Vec3(0.0f));
    // Turned dynamic to show that the earlier impulse was dropped and not merely kept waiting.
    kb->isKinematic = false;
    physicsSteps(1);
    EXPECT_EQ(kb->velocity, Vec3(0.0f));
}

// ---- queries -------------------------------------------------------------------------------------

class Queries : public PhysicsTest {
protected:
    // Two spheres on the +X axis, 4 and 9 units ahead of the origin's surface.
    void SetUp() override {
        sphere("Near", Vec3(5, 0, 0), 1.0f);
        sphere("Far", Vec3(10, 0, 0), 1.0f);
    }
    // Name of the closest collider hit, or "none". Leaving triggers empty hands that choice to the
    // service's queriesHitTriggers setting; a value given here overrides it.
    std::string firstHit(Vec3 origin, Vec3 dir, float maxDistance = math::kInfinity,
                         int mask = Physics::kDefaultRaycastLayers, std::optional<bool> triggers = {}) {
        auto hit = physics().raycast(origin, dir, maxDistance, mask, triggers);
        return hit ? hit->collider->objectName() : "none";
    }
};

TEST_F(Queries, RaycastGivesTheClosestHit) {
    auto hit = physics().raycast(Vec3(0.0f), Vec3(2, 0, 0));  // any length of direction
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->objectName(), "Near");
    // Distance is in world units, whatever the length of the direction: 4 here, not 2.
    EXPECT_NEAR(hit->distance, 4.0f, 1e-5f);
    expectNear(hit->point, Vec3(4, 0, 0));
    expectNear(hit->normal, Vec3(-1, 0, 0));
    // Near has no body, so the hit names the collider's own transform.
    EXPECT_EQ(hit->transform, &hit->collider->transform());
    // Only a mesh gives texture coordinates; a sphere leaves them at zero.
    EXPECT_EQ(hit->textureCoord, Vec2(0.0f));

    auto all = physics().raycastAll(Vec3(0.0f), Vec3(1, 0, 0));
    // Both spheres are listed, the nearer one first.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->objectName(), "Near");
    EXPECT_EQ(all[1].collider->objectName(), "Far");
    EXPECT_NEAR(all[1].distance, 9.0f, 1e-5f);

    // Near's surface begins at 4, just past the limit.
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0), 3.9f), "none");
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(-1, 0, 0)), "none");
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(0.0f)), "none");  // zero direction
    EXPECT_TRUE(physics().raycastAll(Vec3(0.0f), Vec3(0.0f)).empty());
    // Inside Near: it is not hit, the ray goes on to Far.
    EXPECT_EQ(firstHit(Vec3(5, 0, 0), Vec3(1, 0, 0)), "Far");
    // From x = 5 to Far's surface at 9.
    EXPECT_NEAR(physics().raycast(Vec3(5, 0, 0), Vec3(1, 0, 0))->distance, 4.0f, 1e-5f);
}

TEST_F(Queries, RaycastSkipsMaskedSwitchedOffAndOptionallyTriggerColliders) {
    SceneObject* near = rt().find("Near");
    near->setLayer(8);
    // A mask holds one bit per layer, so layer 8 is bit 1 << 8 and its complement leaves out only
    // that layer.
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0), math::kInfinity, ~(1 << 8)), "Far");
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0), math::kInfinity, 1 << 8), "Near");

    // Closer than Near, so whenever its layer is allowed it must be the first hit.
    SceneObject* skipped = sphere("Skipped", Vec3(2, 0, 0), 0.5f);
    skipped->setLayer(Physics::kIgnoreRaycastLayer);
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0)), "Near");  // the default mask leaves out layer 2
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0), math::kInfinity, Physics::kAllLayers), "Skipped");

    sphere("Trigger", Vec3(3, 0, 0), 0.5f, BodyKind::None, true);
    // Its surface is at 2.5, in front of Near, and by default triggers are hit.
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0)), "Trigger");
    physics().queriesHitTriggers = false;
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0)), "Near");
    // The argument wins over the setting, here against false and below against true.
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0), math::kInfinity, Physics::kDefaultRaycastLayers, true), "Trigger");
    physics().queriesHitTriggers = true;
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0), math::kInfinity, Physics::kDefaultRaycastLayers, false), "Near");

    rt().find("Trigger")->setActive(false);
    near->getComponent<Collider>()->setEnabled(false);
    // An inactive object and a disabled collider are both passed over, and Skipped is still
    // outside the default mask, which leaves Far.
    EXPECT_EQ(firstHit(Vec3(0.0f), Vec3(1, 0, 0)), "Far");
}

TEST_F(Queries, HitTransformIsTheBodysWhenTheColliderHasOne) {
    SceneObject* body = rt().createObject("Body");
    addBody(body, BodyKind::Kinematic);
    // The body's object has no shape itself and sits at the ray's origin; only its child can be
    // hit.
    make("Part", {Collider::Kind::Box, Vec3(2, 0, 0), Vec3(0.0f), Vec3(1.0f)}, BodyKind::None, false, body);
    auto hit = physics().raycast(Vec3(0.0f), Vec3(1, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->objectName(), "Part");
    EXPECT_EQ(hit->transform, &body->transform());
}

struct RayCase {
    const char* name;
    ShapeSetup shape;
    Vec3 origin;
    Vec3 direction;
    float distance;  // < 0: no hit
    Vec3 normal;
};
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

class RaycastShapes : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastShapes, HitDistanceAndNormal) {
    const auto& c = GetParam();
    make("Shape", c.shape);
    auto hit = physics().raycast(c.origin, c.direction);
    if (c.distance < 0.0f) {
        // The message is evaluated only when the expectation fails, so the distance is never read
        // from an empty result.
        EXPECT_FALSE(hit) << "hit at " << hit->distance;
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    expectNear(hit->normal, c.normal);
    // The direction is normalised here because some cases pass a longer one, such as (0, -3, 0).
    expectNear(hit->point, c.origin + glm::normalize(c.direction) * c.distance);
}

// The rotated box has a corner at 5 - sqrt(2) on the X axis; a ray 0.2 to the side meets the
// slanted face 0.2 later, at about 3.786. The upper cap of the standing capsule is centred at y =
// 1, so a ray at 1.25 passes 0.25 above it and hits at 5 - sqrt(0.25 - 0.0625), about 4.567. Rays
// that start inside a shape expect no hit.
INSTANTIATE_TEST_SUITE_P(
    Physics, RaycastShapes,
    ::testing::Values(
        RayCase{"Box", {K::Box, {5, 0, 0}, {}, Vec3(2.0f)}, {0, 0, 0}, {1, 0, 0}, 4.0f, {-1, 0, 0}},
        RayCase{"BoxFromAbove", {K::Box, {5, 0, 0}, {}, Vec3(2.0f)}, {5.5f, 10, 0.5f}, {0, -1, 0}, 9.0f, {0, 1, 0}},
        RayCase{"RotatedBoxFace", {K::Box, {5, 0, 0}, {0, 45, 0}, Vec3(2.0f)}, {0, 0, 0.2f}, {1, 0, 0},
                5.0f - std::sqrt(2.0f) + 0.2f, {-std::sqrt(0.5f), 0, std::sqrt(0.5f)}},
        RayCase{"BoxMissedBeside", {K::Box, {5, 0, 0}, {}, Vec3(2.0f)}, {0, 1.1f, 0}, {1, 0, 0}, -1.0f, {}},
        RayCase{"InsideBox", {K::Box, {0, 0, 0}, {}, Vec3(2.0f)}, {0.5f, 0, 0}, {1, 0, 0}, -1.0f, {}},
        RayCase{"StretchedBox", {K::Box, {5, 0, 0}, {}, {4, 1, 1}}, {0, 0, 0}, {1, 0, 0}, 3.0f, {-1, 0, 0}},
        RayCase{"CapsuleSide", {K::Capsule, {5, 0, 0}, {}, {0.5f, 3.0f, 1}}, {0, 0.9f, 0}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
        RayCase{"CapsuleCap", {K::Capsule, {5, 0, 0}, {}, {0.5f, 3.0f, 1}}, {0, 1.25f, 0}, {1, 0, 0},
                5.0f - std::sqrt(0.25f - 0.0625f), {-std::sqrt(0.75f), 0.5f, 0}},
        RayCase{"CapsuleEnd", {K::Capsule, {5, 0, 0}, {}, {0.5f, 4.0f, 0}}, {0, 0, 0}, {1, 0, 0}, 3.0f, {-1, 0, 0}},
        RayCase{"CapsuleAbove", {K::Capsule, {5, 0, 0}, {}, {0.5f, 3.0f, 1}}, {0, 1.6f, 0}, {1, 0, 0}, -1.0f, {}},
        RayCase{"InsideCapsule", {K::Capsule, {0, 0, 0}, {}, {0.5f, 3.0f, 1}}, {0, 1.1f, 0}, {0, 1, 0}, -1.0f, {}},
        RayCase{"SphereFromAbove", {K::Sphere, {0, 0, 0}, {}, Vec3(1.0f)}, {0, 5, 0}, {0, -3, 0}, 4.0f, {0, 1, 0}},
        RayCase{"SphereBehind", {K::Sphere, {0, 0, 0}, {}, Vec3(1.0f)}, {0, 5, 0}, {0, 1, 0}, -1.0f, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RaycastOnScaledObjectsScalesTheShape) {
    SceneObject* s = sphere("Scaled", Vec3(5, 0, 0), 0.5f);
    s->transform().setLocalScale(Vec3(1, 4, 2));  // the largest axis scales the radius
    auto hit = physics().raycast(Vec3(0.0f), Vec3(1, 0, 0));
    ASSERT_TRUE(hit);
    // The radius of 0.5 becomes 2 through the axis scaled by 4, so the surface is at 5 - 2.
    EXPECT_NEAR(hit->distance, 3.0f, 1e-5f);
    Bounds b = s->getComponent<Collider>()->bounds();
    expectNear(b.center, Vec3(5, 0, 0));
    // The shape stays a sphere under uneven scale: its bounds measure 4 on all three axes.
    expectNear(b.size(), Vec3(4.0f));
}

TEST_F(PhysicsTest, MeshRaycastInterpolatesTextureCoordinatesOnFrontFaces) {
    SceneObject* o = rt().createObject("Quad");
    o->transform().setPosition(Vec3(10, 0, 0));
    o->transform().setLocalScale(Vec3(2.0f));
    auto* mc = o->addComponent<MeshCollider>();
    mc->sharedMesh = squareMesh(1.0f);  // 2 x 2 in the world, from (9, 0, -1) to (11, 0, 1)

    struct Ray {
        Vec3 origin, dir;
        bool hits;
        Vec2 uv;
    };
    // The expected coordinates follow from the position within the 2 x 2 square. For the first ray
    // u = (9.5 - 9) / 2 = 0.25 and v = (0.5 + 1) / 2 = 0.75. The two triangles meet on the
    // diagonal u = v, so this point and (0.8, 0.4) fall on different sides of it.
    const Ray rays[] = {
        {{9.5f, 5, 0.5f}, {0, -1, 0}, true, {0.25f, 0.75f}},   // first triangle
        {{10.6f, 5, -0.2f}, {0, -1, 0}, true, {0.8f, 0.4f}},   // second triangle
        {{9.5f, -5, 0.5f}, {0, 1, 0}, false, {}},             // the back face
        {{12.0f, 5, 0.0f}, {0, -1, 0}, false, {}},            // beside the quad
    };
    for (const Ray& r : rays) {
        auto hit = physics().raycast(r.origin, r.dir);
        // Has to stop the test on a mismatch, since the lines below read the hit.
        ASSERT_EQ(hit.has_value(), r.hits) << r.origin.x;
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, 5.0f, 1e-5f);
        expectNear(hit->normal, Vec3(0, 1, 0));
        EXPECT_NEAR(hit->textureCoord.x, r.uv.x, 1e-5f);
        EXPECT_NEAR(hit->textureCoord.y, r.uv.y, 1e-5f);
    }

    // Without one coordinate per vertex the hit reads (0, 0); a bad index skips only its triangle.
    auto odd = std::make_shared<Mesh>(*mc->sharedMesh);
    // Leaves three coordinates for four vertices.
    odd->uv.pop_back();
    // The mesh has four vertices, so index 7 spoils the first triangle while the second stays
    // whole.
    odd->triangles.at(2) = 7;
    mc->sharedMesh = odd;
    // The same ray hit the first triangle above; now it passes through.
    EXPECT_FALSE(physics().raycast(Vec3(9.5f, 5, 0.5f), Vec3(0, -1, 0)));
    auto hit = physics().raycast(Vec3(10.6f, 5, -0.2f), Vec3(0, -1, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->textureCoord, Vec2(0.0f));
    // Two rays were cast against the odd mesh, but the message is logged just once.
    EXPECT_EQ(countLogContaining("vertex index out of range", log::Level::Debug), 1);

    mc->sharedMesh.reset();
    // A collider without a mesh is simply not hit.
    EXPECT_FALSE(physics().raycast(Vec3(9.5f, 5, 0.5f), Vec3(0, -1, 0)));
}

TEST_F(PhysicsTest, OverlapSphereHonoursShapesMaskAndTriggers) {
    make("Box", {Collider::Kind::Box, Vec3(0.0f), Vec3(0.0f), Vec3(2.0f)});
    SceneObject* ball = sphere("Ball", Vec3(3, 0, 0), 0.5f);
    ball->setLayer(5);
    SceneObject* zone = sphere("Zone", Vec3(0, 3, 0), 0.5f, BodyKind::None, true);
    // Names of the colliders found, in the order the query returns them, so the expectations also
    // fix that order.
    auto names = [&](Vec3 c, float r, int mask = Physics::kDefaultRaycastLayers, std::optional<bool> triggers = {}) {
        V out;
        for (Collider* col : physics().overlapSphere(c, r, mask, triggers)) out.push_back(col->objectName());
        return out;
    };
    // The corner at (1, 1, 1) is about 0.866 away. The bounds alone would overlap here, so the
    // true shape must be tested.
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 1.5f), 0.8f), V{});  // box corner just out of reach
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 1.5f), 0.9f), V{"Box"});
    EXPECT_EQ(names(Vec3(0.0f), 0.1f), V{"Box"});  // a centre inside counts
    // Ball and Zone have their centres about 2.12 away, within 2 plus their radius of 0.5, and the
    // box's nearest edge is about 0.71 away.
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 0), 2.0f), (V{"Box", "Ball", "Zone"}));
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 0), 2.0f, ~(1 << 5)), (V{"Box", "Zone"}));
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 0), 2.0f, 1 << 5), V{"Ball"});
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 0), 2.0f, Physics::kDefaultRaycastLayers, false), (V{"Box", "Ball"}));
    physics().queriesHitTriggers = false;
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 0), 2.0f), (V{"Box", "Ball"}));
    zone->setActive(false);
    // Asking for triggers does not bring back an object that is inactive.
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 0), 2.0f, Physics::kDefaultRaycastLayers, true), (V{"Box", "Ball"}));
    // A negative radius finds nothing, even though the same centre found three colliders above.
    EXPECT_EQ(names(Vec3(1.5f, 1.5f, 0), -1.0f), V{});
}

TEST_F(PhysicsTest, ScenesBuiltWithCollidersGetContactsFromTheFirstStep) {
    // A fresh runtime whose physics comes into being while its first scene wakes.
    rt_.reset();
    RuntimeConfig config;
    config.frameDelta = kFrame;
    rt_ = std::make_unique<Runtime>(config);
    // Emptied after the old runtime is gone and before the new scene starts, so only the new scene
    // can write to the log.
    contactLog().clear();
    startWith([](Scene& s) {
        SceneObject* zone = s.createObject("Zone");
        // Neither object is moved, so box and sphere share the origin and overlap from the start.
        zone->addComponent<BoxCollider>()->isTrigger = true;
        zone->addComponent<ContactRecorder>()->label = "Zone";
        SceneObject* ball = s.createObject("Ball");
        ball->addComponent<SphereCollider>();
        ball->addComponent<RigidBody>()->useGravity = false;
    });
    physicsSteps(1);
    // Ball has no recorder, so the zone's line is the only one.
    EXPECT_EQ(take(), V{"Zone trigger-enter Ball"});
}

}  // namespace
