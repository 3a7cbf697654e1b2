/*
 * Covers four small placement helpers: a player rig that exists once and can be moved to a point,
 * a follower that copies a player's position and heading, a label that turns away from the viewer,
 * and a canvas that attaches itself to an anchor. Each group builds its scene in code, runs a
 * known number of frames and compares world poses. The number of frames matters, because several
 * checks depend on whether a search ran before or after the turning in the same frame. Tests that
 * need several scenes from scratch call restart between them.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/render.hpp"
#include "fixture.hpp"
#include "registry_table.hpp"
#include "guidance/GlobalPlayerCustomProperties.hpp"
#include "guidance/LumoraLookAt.hpp"
#include "guidance/RotationOfPlayer.hpp"
#include "guidance/VRCanvasInFront.hpp"

using namespace engine;

namespace {

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
    // The tolerance applies to each component separately, not to the distance between the points.
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text::vec(actual) << " is not " << text::vec(expected);
}

class GuidanceTest : public support::EngineTest {
protected:
    // A fresh runtime for the next case of a table (one runtime at a time).
    void restart() {
        // Assigning the new runtime directly would construct it while the old one is still alive,
        // so the old one goes first.
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
    }
};

// Scene data and bindings reach these components by name: fields in declaration order
// ("+" public, "-" private) and the operations.
TEST(GuidanceRegistry, FieldsAndOperationsKeepTheirNamesOrderAndAccess) {
    // Empty lists are checked as well: a field or operation added to one of those types makes its
    // row fail.
    const std::vector<support::Registered> table = {
        {GlobalPlayerCustomProperties::staticType(), {}, {"PlayerSetPosition"}},
        {RotationOfPlayer::staticType(), {"+player"}, {}},
        {Lumora::Utilidades::LumoraLookAt::staticType(), {"+target", "+loockX", "+loockY", "+loockZ"}, {"FindMainCamera"}},
        {VRCanvasInFront::staticType(), {}, {}},
        {VRCanvasParent::staticType(), {}, {}},
    };
    for (const support::Registered& r : table) {
        EXPECT_EQ(support::fieldsOf(r.type), r.fields) << r.type.name;
        EXPECT_EQ(support::operationsOf(r.type), r.operations) << r.type.name;
    }
    Lumora::Utilidades::LumoraLookAt look;
    EXPECT_TRUE(look.loockX && look.loockY && look.loockZ);  // every axis followed unless told
}

// ---- player placement ------------------------------------------------------------------------------

class Placement : public GuidanceTest {};

TEST_F(Placement, ASecondRigInTheSameSceneRemovesItsWholeObject) {
    startWith([](Scene& s) {
        s.createObject("RigA")->addComponent<GlobalPlayerCustomProperties>();
        auto* b = s.createObject("RigB");
        b->addComponent<GlobalPlayerCustomProperties>();
        // A child shows that the whole object goes, not just the component.
        s.createObject("Hand", b);
    });
    frames(1);
    ASSERT_NE(GlobalPlayerCustomProperties::Instance->get(), nullptr);
    EXPECT_EQ(GlobalPlayerCustomProperties::Instance.get()->objectName(), "RigA");
    EXPECT_EQ(rt().findByPath("RigB"), nullptr);
    EXPECT_EQ(rt().findByPath("RigB/Hand"), nullptr);
    EXPECT_FALSE(rt().findByPath("RigA")->persistent());  // lives with its scene
}

TEST_F(Placement, TheRigOfALaterSceneTakesOverOnceTheFirstSceneIsGone) {
    // Stays loaded throughout, so a scene remains when A is unloaded.
    scene("Base", [](Scene&) {});
    scene("A", [](Scene& s) { s.createObject("RigA")->addComponent<GlobalPlayerCustomProperties>(); });
    scene("B", [](Scene& s) { s.createObject("RigB")->addComponent<GlobalPlayerCustomProperties>(); });
    start("Base");
    rt().loadScene("A", LoadMode::Additive);
    frames(1);
    rt().loadScene("B", LoadMode::Additive);
    frames(1);
    EXPECT_EQ(GlobalPlayerCustomProperties::Instance.get()->objectName(), "RigA");
    // The first rig to wake keeps the place as long as it lives, even against a rig from another
    // scene.
    EXPECT_EQ(rt().findByPath("RigB"), nullptr);  // A's rig is alive: B's removed itself

    rt().unloadSceneAsync("A");
    frames(2);
    // The reference empties once the rig is destroyed with its scene, which leaves the place free
    // for the next one.
    EXPECT_FALSE(GlobalPlayerCustomProperties::Instance.get());
    // The rig from the first load of B is gone, so B is loaded again to bring a new one, which now
    // finds no living rig.
    rt().loadScene("B", LoadMode::Additive);
    frames(1);
    ASSERT_TRUE(GlobalPlayerCustomProperties::Instance.get());
    EXPECT_EQ(GlobalPlayerCustomProperties::Instance.get()->objectName(), "RigB");
}

TEST_F(Placement, PlayerSetPositionCopiesTheWorldPoseAndLeavesScaleAndChildren) {
    GlobalPlayerCustomProperties* rig = nullptr;
    Transform* point = nullptr;
    Transform* head = nullptr;
    startWith([&](Scene& s) {
        // Both under turned, scaled parents, so that a local copy would land elsewhere.
        auto* floor = s.createObject("Floor");
        floor->transform().setPosition(Vec3(1.0f, 0.5f, -2.0f));
        floor->transform().setEulerAngles(Vec3(0.0f, 30.0f, 0.0f));
        floor->transform().setLocalScale(Vec3(2.0f));
        auto* rigObj = s.createObject("Rig", floor);
        rig = rigObj->addComponent<GlobalPlayerCustomProperties>();
        // The parent's scale of 2 times 0.5 gives a world scale of 1, while the local scale is
        // what must survive the move.
        rigObj->transform().setLocalScale(Vec3(0.5f));
        head = &s.createObject("Head", rigObj)->transform();
        head->setLocalPosition(Vec3(0.0f, 1.6f, 0.0f));
        auto* room = s.createObject("Room");
        room->transform().setEulerAngles(Vec3(0.0f, -45.0f, 0.0f));
        point = &s.createObject("Start", room)->transform();
        point->setLocalPosition(Vec3(3.0f, 0.0f, 4.0f));
        // The world heading is -45 + 90 = 45 degrees, while the local one is 90. A copy of local
        // values would therefore turn the rig wrongly.
        point->setLocalEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
    });
    Vec3 scaleBefore = rig->transform().localScale();
    Vec3 headLocal = head->localPosition();
    rig->PlayerSetPosition(point);
    EXPECT_TRUE(near(rig->transform().position(), point->position()));
    // Compares by the angle between the rotations, since a quaternion and its negative stand for
    // the same rotation and comparing components could fail.
    EXPECT_NEAR(math::angle(rig->transform().rotation(), point->rotation()), 0.0f, 1e-3f);
    EXPECT_EQ(rig->transform().localScale(), scaleBefore);
    EXPECT_EQ(head->localPosition(), headLocal);
    // The head keeps its local offset and so moves along with the rig in the world.
    EXPECT_TRUE(near(head->position(), rig->transform().transformPoint(headLocal)));

    Vec3 placed = rig->transform().position();
    // A null point leaves the rig where it was and writes one debug line.
    rig->PlayerSetPosition(nullptr);
    EXPECT_EQ(rig->transform().position(), placed);
    EXPECT_EQ(countLogContaining("PlayerSetPosition skipped", log::Level::Debug), 1);
}

// ---- following the player --------------------------------------------------------------------------

class Follower : public GuidanceTest {
protected:
    RotationOfPlayer* follower = nullptr;
    SceneObject* player = nullptr;

    // The player object exists in both cases. Without the flag the follower simply gets no
    // reference to it.
    void boot(bool withPlayer) {
        startWith([&](Scene& s) {
            player = s.createObject("Player");
            player->transform().setPosition(Vec3(4.0f, 1.0f, -3.0f));
            player->transform().setEulerAngles(Vec3(20.0f, 90.0f, 15.0f));  // its pitch and roll are not followed
            auto* own = s.createObject("Belt");
            // Pitch 10 and roll 5 differ from the player's 20 and 15, so a rotation copied whole
            // would show. Only the heading of 200 should be replaced.
            own->transform().setEulerAngles(Vec3(10.0f, 200.0f, 5.0f));
            follower = own->addComponent<RotationOfPlayer>();
            if (withPlayer) follower->player = Ref<SceneObject>(player);
        });
    }
};

TEST_F(Follower, TakesThePlayersHeadingAndPositionKeepingItsPitchAndRoll) {
    boot(true);
    frames(1);
    EXPECT_TRUE(near(follower->transform().eulerAngles(), Vec3(10.0f, 90.0f, 5.0f), 1e-3f));
    EXPECT_TRUE(near(follower->transform().position(), Vec3(4.0f, 1.0f, -3.0f)));
    // A second pose shows that the follower keeps tracking and does not just align once at start.
    player->transform().setPosition(Vec3(0.0f, 0.0f, 7.0f));
    player->transform().setEulerAngles(Vec3(0.0f, 300.0f, 0.0f));
    frames(1);
    EXPECT_TRUE(near(follower->transform().eulerAngles(), Vec3(10.0f, 300.0f, 5.0f), 1e-3f));
    EXPECT_TRUE(near(follower->transform().position(), Vec3(0.0f, 0.0f, 7.0f)));
}

TEST_F(Follower, WithoutAPlayerNothingMoves) {
    boot(false);
    Quat before = follower->transform().rotation();
    frames(2);
    // Exact equality works here because nothing may write the rotation at all.
    EXPECT_EQ(follower->transform().rotation(), before);
    EXPECT_EQ(follower->transform().position(), Vec3(0.0f));
}

// ---- facing the viewer -----------------------------------------------------------------------------

class LookAt : public GuidanceTest {
protected:
    // The label stays at the origin, so the direction away from a viewer is just the viewer's
    // position negated and normalized.
    Lumora::Utilidades::LumoraLookAt* label = nullptr;
    Camera* camera = nullptr;

    void boot(Vec3 cameraAt, bool withCamera = true) {
        startWith([&, cameraAt, withCamera](Scene& s) {
            if (withCamera) {
                auto* c = s.createObject("Camera");
                c->setTag("MainCamera");
                c->transform().setPosition(cameraAt);
                camera = c->addComponent<Camera>();
            }
            label = s.createObject("Label")->addComponent<Lumora::Utilidades::LumoraLookAt>();
        });
    }
};

TEST_F(LookAt, FacesAwayFromTheViewerOnTheChosenAxes) {
    struct Case {
        Vec3 camera;
        bool x, y, z;
        Vec3 forward;
    };
    const float s5 = std::sqrt(5.0f);
    // Negating (0, 1, -2) and dividing by its length, the root of 5, gives the first row. A
    // switched-off axis drops its component before normalizing: (3, 0, -3) without x leaves (0, 0,
    // 3), which becomes (0, 0, 1), and without z it leaves (-3, 0, 0), which becomes (-1, 0, 0).
    for (Case c : {Case{{0, 1, -2}, true, true, true, {0, -1 / s5, 2 / s5}},  // tilts to face the viewer fully
                   Case{{0, 1, -2}, true, false, true, {0, 0, 1}},          // stays upright
                   Case{{3, 0, 0}, true, true, true, {-1, 0, 0}},
                   Case{{3, 0, -3}, false, true, true, {0, 0, 1}},
                   Case{{3, 0, -3}, true, true, false, {-1, 0, 0}}}) {
        restart();
        boot(c.camera);
        // Set before the first frame, so the single frame below already turns with these axes.
        label->loockX = c.x;
        label->loockY = c.y;
        label->loockZ = c.z;
        frames(1);
        EXPECT_TRUE(near(label->transform().forward(), c.forward)) << text::vec(c.camera) << c.x << c.y << c.z;
        // Without the y component the direction is horizontal, so the label must not tilt.
        if (!c.y) {
            EXPECT_TRUE(near(label->transform().up(), Vec3(0, 1, 0)));
        }
    }
}

TEST_F(LookAt, ATargetFromTheSceneIsReplacedByTheMainCameraAtTheFirstSearch) {
    boot({0, 0, -2});
    auto* other = rt().activeScene()->createObject("Elsewhere");
    other->transform().setPosition(Vec3(5, 0, 0));
    label->target = Ref<Transform>(&other->transform());
    frames(1);  // this frame still faces the scene's target; the search runs after the frame's update
    EXPECT_TRUE(near(label->transform().forward(), Vec3(-1, 0, 0)));
    EXPECT_EQ(label->target.get(), &camera->transform());
    // The camera found in the previous frame is used only now, and away from (0, 0, -2) means +Z.
    frames(1);
    EXPECT_TRUE(near(label->transform().forward(), Vec3(0, 0, 1)));
}

TEST_F(LookAt, ADestroyedTargetIsReplacedByTheMainCameraInTheSameFrame) {
    boot({0, 0, -2});
    // Lets the first search pass, which would otherwise replace the target assigned below.
    frames(1);
    auto* other = rt().activeScene()->createObject("Elsewhere");
    other->transform().setPosition(Vec3(5, 0, 0));
    label->target = Ref<Transform>(&other->transform());
    frames(1);
    EXPECT_TRUE(near(label->transform().forward(), Vec3(-1, 0, 0)));
    rt().destroy(other);
    frames(1);  // destroyed at the end of this frame
    frames(1);
    // Only a few frames have passed since the first search, so the periodic one is not due yet. It
    // is the lost target that brings the camera back.
    EXPECT_EQ(label->target.get(), &camera->transform());
    EXPECT_TRUE(near(label->transform().forward(), Vec3(0, 0, 1)));
}

TEST_F(LookAt, ANewMainCameraIsPickedUpByTheSearchEveryFiveSeconds) {
    boot({0, 0, -2});
    frames(1);
    auto* second = rt().activeScene()->createObject("Camera2");
    second->transform().setPosition(Vec3(-4, 0, 0));
    // Marked as main directly, without the tag the first camera uses.
    second->addComponent<Camera>()->isMain = true;
    // With the old camera disabled, the next search can settle on the second one. Its transform
    // still exists, so the label sees no lost target and keeps facing away from it until then.
    camera->setEnabled(false);
    runFor(4.0);  // the old camera's transform is still a live target
    EXPECT_TRUE(near(label->transform().forward(), Vec3(0, 0, 1)));
    runFor(1.0);
    // The search runs after the frame's update, so the label needs one more frame to turn. Away
    // from (-4, 0, 0) is +X.
    frames(1);
    EXPECT_TRUE(near(label->transform().forward(), Vec3(1, 0, 0)));
}

TEST_F(LookAt, WaitsSilentlyWithoutAMainCamera) {
    boot({}, false);
    frames(3);
    // The identity rotation, with w written first: the label has not turned.
    EXPECT_EQ(label->transform().rotation(), Quat(1, 0, 0, 0));
    EXPECT_FALSE(label->target);
    auto* c = rt().activeScene()->createObject("LateCamera");
    c->transform().setPosition(Vec3(0, 0, 3));
    c->addComponent<Camera>()->isMain = true;
    // A missing target is looked for without waiting five seconds, so one frame is enough to find
    // the camera and turn.
    frames(1);
    EXPECT_TRUE(near(label->transform().forward(), Vec3(0, 0, -1)));
}

// ---- canvas anchoring ------------------------------------------------------------------------------

class CanvasAnchor : public GuidanceTest {};

TEST_F(CanvasAnchor, TheCanvasSnapsToTheAnchorKeepsItsWorldScaleAndFollowsIt) {
    SceneObject* anchor = nullptr;
    SceneObject* canvas = nullptr;
    startWith([&](Scene& s) {
        anchor = s.createObject("Anchor");
        anchor->transform().setPosition(Vec3(1, 2, 3));
        anchor->transform().setEulerAngles(Vec3(0, 45, 0));
        // The canvas has a world scale of 1, so under a parent scaled by 2 its local scale has to
        // become 0.5 to look the same size.
        anchor->transform().setLocalScale(Vec3(2.0f));
        anchor->addComponent<VRCanvasParent>();
        canvas = s.createObject("Canvas", nullptr, true);
        canvas->transform().setPosition(Vec3(-5, 0, 0));
        canvas->transform().setEulerAngles(Vec3(10, 20, 30));
        canvas->addComponent<VRCanvasInFront>();
    });
    frames(1);
    Transform& t = canvas->transform();
    EXPECT_EQ(t.parent(), &anchor->transform());
    EXPECT_TRUE(near(t.localPosition(), Vec3(0.0f)));
    EXPECT_TRUE(near(t.localEulerAngles(), Vec3(0.0f)));
    EXPECT_TRUE(near(t.lossyScale(), Vec3(1.0f)));
    EXPECT_TRUE(near(t.localScale(), Vec3(0.5f)));
    // No frame runs before the next check. The canvas follows because it is a child of the anchor,
    // not through an update.
    anchor->transform().setPosition(Vec3(0, 0, 10));
    EXPECT_TRUE(near(t.position(), Vec3(0, 0, 10)));
}

TEST_F(CanvasAnchor, GoesUnderTheFirstAnchorTheSearchFindsAndStaysPutWithoutOne) {
    SceneObject *first = nullptr, *canvas = nullptr, *plain = nullptr;
    startWith([&](Scene& s) {
        first = s.createObject("First");
        first->addComponent<VRCanvasParent>();
        // A second anchor shows that the search settles on the one created first.
        s.createObject("Second")->addComponent<VRCanvasParent>();
        canvas = s.createObject("Canvas", nullptr, true);
        canvas->addComponent<VRCanvasInFront>();
        plain = s.createObject("NotARect");  // no rectangle transform: left alone
        plain->addComponent<VRCanvasInFront>();
    });
    frames(1);
    EXPECT_EQ(canvas->transform().parent(), &first->transform());
    EXPECT_EQ(plain->transform().parent(), nullptr);

    // Pointers into the first scene are dead from here on. The canvas pointer is set again below
    // and the others are not used any more.
    restart();
    startWith([&](Scene& s) {
        canvas = s.createObject("Canvas", nullptr, true);
        canvas->transform().setPosition(Vec3(1, 1, 1));
        canvas->addComponent<VRCanvasInFront>();
    });
    frames(1);
    // Without an anchor the canvas keeps both its place in the hierarchy and its position.
    EXPECT_EQ(canvas->transform().parent(), nullptr);
    EXPECT_EQ(canvas->transform().position(), Vec3(1, 1, 1));
}

}  // namespace
