/*
 * Drives three components that change a visible value over game time: a blend shape weight moved
 * to a target, a weight that sinks by itself, and a colour fade on a sprite or a renderer. Each
 * test builds its scene inside startWith, keeps raw pointers to the components, then mixes
 * component calls with frames and runFor. A frame lasts 1/64 s, so every span used here maps to a
 * known number of steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/BlendShapeController.hpp"
#include "blocks/BlendShapeControllerAutoIncrease.hpp"
#include "blocks/SmoothColorChanger.hpp"
#include "blocks_support.hpp"

using namespace engine;
using blocks_test::Trace;

namespace {

class Shapes : public support::EngineTest {
protected:
    Trace trace;
    SkinnedMeshRenderer* mesh(Scene& s, const char* name) {
        auto* r = s.createObject(name)->addComponent<SkinnedMeshRenderer>();
        r->sharedMesh = std::make_shared<Mesh>();
        r->sharedMesh->blendShapeNames = {"Inflado", "Arrugado"};
        return r;
    }
};

TEST_F(Shapes, ATransitionIsLinearAndExactlyAtItsTargetAfterItsDuration) {
    BlendShapeController* ctrl = nullptr;
    SkinnedMeshRenderer* r = nullptr;
    startWith([&](Scene& s) {
        r = mesh(s, "Face");
        ctrl = r->sceneObject().addComponent<BlendShapeController>();
        ctrl->skinnedMeshRenderer = Ref<SkinnedMeshRenderer>(r);
        ctrl->blendShapeIndex = 1;
    });
    frames(1);
    ctrl->SetBlendShapeSmooth(100.0f);
    EXPECT_FLOAT_EQ(r->getBlendShapeWeight(1), 100.0f / 64.0f);  // moved within the call
    // The call itself was step 1 of 64, so 31 more frames make 32 steps: 32 * 100 / 64 = 50. The
    // next half second supplies the other 32.
    runFor(0.5 - kFrame);
    EXPECT_FLOAT_EQ(r->getBlendShapeWeight(1), 50.0f);
    runFor(0.5);
    EXPECT_EQ(r->getBlendShapeWeight(1), 100.0f);
    EXPECT_EQ(r->getBlendShapeWeight(0), 0.0f);

    ctrl->SetBlendShapeSmooth(0.0f);
    runFor(0.5 - kFrame);
    ctrl->SetBlendShapeSmooth(100.0f);  // turns back from the half-way weight over a full second
    EXPECT_NEAR(r->getBlendShapeWeight(1), 50.0f + 50.0f / 64.0f, 1e-3f);
    // After the call's own step, 62 frames bring the count to 63 of 64, still short of the target;
    // the one frame after that lands on it.
    runFor(1.0 - 2 * kFrame);
    EXPECT_LT(r->getBlendShapeWeight(1), 100.0f);
    frames(1);
    EXPECT_EQ(r->getBlendShapeWeight(1), 100.0f);

    ctrl->transitionDuration = 0.0f;
    ctrl->SetBlendShapeSmooth(30.0f);
    EXPECT_EQ(r->getBlendShapeWeight(1), 30.0f);
    EXPECT_FALSE(ctrl->transitioning());
}

TEST_F(Shapes, TheAutoIncreaseSinksReportsEveryFrameAndIsCappedAt100) {
    BlendShapeControllerAutoIncrease* balloon = nullptr;
    SkinnedMeshRenderer* r = nullptr;
    startWith([&](Scene& s) {
        r = mesh(s, "Balloon");
        balloon = r->sceneObject().addComponent<BlendShapeControllerAutoIncrease>();
        balloon->skinnedMeshRenderer = Ref<SkinnedMeshRenderer>(r);
        trace.on(balloon->onMaxBlendShape, "max");
        trace.on(balloon->onMinBlendShape, "min");
    });
    // The weight loses 5 a second, so 128 frames take it from 100 to 90 with one report in each.
    // The 64 frames after that are all below 90 and report min.
    runFor(2.0);  // 100 down to 90: high all along, 90 included
    EXPECT_FLOAT_EQ(balloon->value(), 90.0f);
    EXPECT_EQ(trace.count("max"), 128);
    EXPECT_EQ(trace.count("min"), 0);
    runFor(1.0);
    EXPECT_FLOAT_EQ(balloon->value(), 85.0f);
    EXPECT_FLOAT_EQ(r->getBlendShapeWeight(0), 85.0f);
    EXPECT_EQ(trace.count("min"), 64);
    // From 85 the raise stops at the cap of 100. The call changes the value without reporting, so
    // the last trace entry is still the previous frame's.
    balloon->IncreaseBlendShape();
    EXPECT_EQ(balloon->value(), 100.0f);
    EXPECT_EQ(trace.items.back(), "min");  // the next frame reports
    frames(1);
    EXPECT_EQ(trace.items.back(), "max");
    runFor(25.0);
    EXPECT_EQ(balloon->value(), 0.0f);
    EXPECT_EQ(trace.items.back(), "min");

    // A NaN speed must not spread into the value, which stays at 0.
    balloon->decaySpeed = std::nanf("");
    frames(3);
    EXPECT_EQ(balloon->value(), 0.0f);
}

class Colours : public support::EngineTest {
protected:
    SmoothColorChanger* changer = nullptr;
    SpriteRenderer* sprite = nullptr;
    Renderer* renderer = nullptr;
    Asset<Material> shared = std::make_shared<Material>("Shared");
    // Adds either a sprite or a plain renderer, never both, so each test exercises one of the
    // changer's two outputs.
    void boot(bool withSprite) {
        startWith([&](Scene& s) {
            auto* o = s.createObject("Tile");
            if (withSprite) {
                sprite = o->addComponent<SpriteRenderer>();
            } else {
                renderer = o->addComponent<Renderer>();
                renderer->setSharedMaterial(shared);
            }
            changer = o->addComponent<SmoothColorChanger>();
        });
        frames(1);
    }
    static ::testing::AssertionResult same(const Color& a, const Color& b, float tol = 1e-5f) {
        if (std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
            std::fabs(a.a - b.a) <= tol)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << text::vec(Vec4(a.r, a.g, a.b, a.a)) << " vs "
                                             << text::vec(Vec4(b.r, b.g, b.b, b.a));
    }
};

TEST_F(Colours, ASpriteFadesToRedAndTurnsBackFromHalfWayOverAFullDuration) {
    boot(true);
    changer->ChangeColor();
    runFor(0.5);
    EXPECT_TRUE(same(sprite->color, {1.0f, 0.5f, 0.5f, 1.0f}));
    // The way back starts from the current 0.5 and takes a full second, so half a second covers
    // half of what is left: 0.5 + 0.5 * 0.5 = 0.75.
    changer->ChangeColorDefault();
    runFor(0.5);
    EXPECT_TRUE(same(sprite->color, {1.0f, 0.75f, 0.75f, 1.0f}));
    runFor(0.5);
    EXPECT_EQ(sprite->color, (Color{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(changer->transitioning());
}

TEST_F(Colours, ARendererFadesThroughItsBlockFromWhatTheBlockReports) {
    boot(false);
    changer->ChangeColor();  // the block has no colour yet: the fade starts from (0, 0, 0, 0)
    runFor(0.5);
    MaterialPropertyBlock block;
    renderer->getPropertyBlock(block);
    EXPECT_TRUE(same(block.getColor("_Color"), {0.5f, 0.0f, 0.0f, 0.5f}));
    runFor(0.5);
    renderer->getPropertyBlock(block);
    EXPECT_EQ(block.getColor("_Color"), (Color{1.0f, 0.0f, 0.0f, 1.0f}));
    // The fade stays in the renderer's own block; the shared material keeps its white.
    EXPECT_EQ(shared->color(), (Color{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(Colours, AZeroDurationLandsOnTheTargetEvenWhenTimeStands) {
    for (float scale : {1.0f, 0.0f}) {
        boot(true);
        rt().setTimeScale(scale);
        changer->transitionDuration = 0.0f;
        changer->ChangeColor();
        frames(1);
        EXPECT_EQ(sprite->color, (Color{1.0f, 0.0f, 0.0f, 1.0f})) << scale;
        EXPECT_FALSE(changer->transitioning());
        RuntimeConfig config;
        config.frameDelta = kFrame;
        // The reset destroys the old runtime before the new one is constructed; a direct
        // assignment would have both alive for a moment.
        rt_.reset();
        rt_ = std::make_unique<Runtime>(config);
    }
}

}  // namespace
