#include "guidance/ArrowLookAtScreen.hpp"

#include <cmath>

#include "engine/math.hpp"
#include "fixture.hpp"

namespace {

using engine::SceneObject;
using engine::Vec3;

class ArrowTest : public support::EngineTest {
protected:
    ArrowLookAtScreen* arrow = nullptr;
    engine::Camera* camera = nullptr;
    engine::Renderer* graphic = nullptr;
    SceneObject* target = nullptr;

    // A camera at the origin looking along +Z; the arrow graphic one unit ahead, in mid-screen.
    ArrowLookAtScreen* make(engine::Scene& s, const char* name) {
        SceneObject* root = s.createObject(name);
        auto* a = root->addComponent<ArrowLookAtScreen>();
        SceneObject* cameraObj = s.createObject("Camera", root);
        auto* cam = cameraObj->addComponent<engine::Camera>();
        SceneObject* g = s.createObject("Graphic", root);
        g->transform().setPosition(Vec3(0.0f, 0.0f, 1.0f));
        auto* r = g->addComponent<engine::Renderer>();
        r->setSharedMaterial(std::make_shared<engine::Material>("arrow"));
        a->arrow = &g->transform();
        a->cam = cam;
        a->objRenderer = r;
        return a;
    }
    void build() {
        startWith([&](engine::Scene& s) {
            arrow = make(s, "Arrow");
            camera = arrow->cam.get();
            graphic = arrow->objRenderer.get();
            target = s.createObject("Target");
        });
    }
    float alpha() { return graphic->material()->color().a; }
    float turn() const { return arrow->arrow->localEulerAngles().z; }
    void aimAt(Vec3 at) {
        target->transform().setPosition(at);
        arrow->SetTarget(&target->transform());
        frames(1);
    }
};

TEST_F(ArrowTest, FadesAsTheUserFacesTheTarget) {
    build();
    struct Case {
        Vec3 at;
        float alpha;
    };
    for (Case c : {Case{{0.0f, 0.0f, 10.0f}, 0.0f}, Case{{0.0f, 0.0f, -10.0f}, 1.0f}, Case{{10.0f, 0.0f, 0.0f}, 0.5f},
                   Case{{0.0f, 0.0f, 0.000001f}, 0.5f}}) {
        aimAt(c.at);
        EXPECT_NEAR(alpha(), c.alpha, 1e-5f) << c.at.x << " " << c.at.z;
    }
    arrow->minAlpha = 0.2f;
    arrow->maxAlpha = 0.8f;
    aimAt(Vec3(0.0f, 0.0f, 10.0f));
    EXPECT_FLOAT_EQ(alpha(), 0.2f);
    EXPECT_FLOAT_EQ(graphic->material()->color().r, 1.0f);  // only the alpha changes
}

TEST_F(ArrowTest, TurnsTowardTheTargetsScreenPosition) {
    build();
    struct Case {
        Vec3 at;
        float angle;
    };
    // Toward the right, top, left and bottom edges and a corner in front, and behind with a
    // mirrored projection to the right.
    for (Case c : {Case{{5.0f, 0.0f, 10.0f}, 0.0f}, Case{{0.0f, 5.0f, 10.0f}, 90.0f}, Case{{-5.0f, 0.0f, 10.0f}, 180.0f},
                   Case{{0.0f, -5.0f, 10.0f}, 270.0f}, Case{{4.0f, 4.0f, 10.0f}, 45.0f},
                   Case{{-5.0f, 0.0f, -10.0f}, 180.0f}}) {
        aimAt(c.at);
        EXPECT_NEAR(engine::math::deltaAngle(turn(), c.angle), 0.0f, 1e-3f) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    const Vec3 behind = camera->worldToScreenPoint(Vec3(-5.0f, 0.0f, -10.0f));
    EXPECT_LT(behind.z, 0.0f);
    EXPECT_GT(behind.x, 960.0f);  // the case above: mirrored onto the right
}

TEST_F(ArrowTest, WithoutATargetItKeepsItsTurnAndTurnsTransparent) {
    build();
    aimAt(Vec3(0.0f, 5.0f, 10.0f));
    const float kept = turn();
    SceneObject* setter = rt().createObject("Setter");
    setter->addComponent<SetTargetArrowLookAt>()->SetTarget(nullptr);
    frames(1);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);
    EXPECT_FLOAT_EQ(turn(), kept);
    // A destroyed target counts as missing.
    setter->getComponent<SetTargetArrowLookAt>()->SetTarget(&target->transform());
    frames(1);
    EXPECT_GT(alpha(), 0.0f);
    rt().destroy(target);
    frames(2);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);
    // No camera of its own and no main camera: nothing is turned or faded, and nothing breaks.
    SceneObject* other = rt().createObject("Other");
    other->transform().setPosition(Vec3(0.0f, 0.0f, -10.0f));
    arrow->SetTarget(&other->transform());
    arrow->cam.reset();
    frames(2);
    EXPECT_FLOAT_EQ(alpha(), 0.0f);
    // A main camera (a later scene's) takes over.
    SceneObject* main = rt().createObject("Main Camera");
    main->setTag("MainCamera");
    main->addComponent<engine::Camera>();
    frames(1);
    EXPECT_FLOAT_EQ(alpha(), 1.0f);
}

TEST_F(ArrowTest, FirstArrowSurvivesAndALaterCopyDestroysItsOwnObject) {
    scene("First", [&](engine::Scene& s) {
        arrow = make(s, "Arrow");
        target = s.createObject("Target");
        target->transform().setPosition(Vec3(0.0f, 0.0f, -10.0f));
    });
    scene("Second", [&](engine::Scene& s) { make(s, "Arrow2"); });
    start("First");
    engine::Ref<ArrowLookAtScreen> first(arrow);
    SetTargetArrowLookAt* setter = rt().createObject("Setter")->addComponent<SetTargetArrowLookAt>();
    setter->SetTarget(&target->transform());
    frames(1);
    EXPECT_FLOAT_EQ(first->objRenderer->material()->color().a, 1.0f);
    rt().loadScene("Second");
    frames(2);
    ASSERT_TRUE(first);
    EXPECT_EQ(ArrowLookAtScreen::Instance.get().get(), first.get());
    EXPECT_EQ(rt().find("Arrow2"), nullptr);
    // The first scene went, and its target with it: the arrow hides.
    EXPECT_FALSE(first->target);
    EXPECT_FLOAT_EQ(first->objRenderer->material()->color().a, 0.0f);
    EXPECT_TRUE(first->cam);  // its camera came along on its object
}

}  // namespace
