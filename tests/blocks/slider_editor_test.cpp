/*
 * Checks an editor that turns five sliders into the position, turn and scale of a model. Moving a
 * slider runs the editor's handler, which adds the slider's difference to a pose the editor keeps,
 * writes that pose to the model, logs a line and raises OnValuesChange. The tests count the log
 * lines and the events to see how often the handler ran. boot must come first, since it creates
 * the scene and runs the frame after which the sliders are at rest.
 */
#include <gtest/gtest.h>

#include "blocks/CustomizableTransformManager.hpp"
#include "blocks_support.hpp"

using namespace engine;
using blocks_test::Trace;

namespace {

const char* kChanged = "Propiedades de la maqueta configuradas. Ejecutando acciones personalizadas...";

class SliderEditor : public support::EngineTest {
protected:
    Trace trace;
    CustomizableTransformManager* editor = nullptr;
    SceneObject* model = nullptr;
    Slider *x = nullptr, *y = nullptr, *z = nullptr, *turn = nullptr, *scale = nullptr;

    void boot(Vec3 defaultScale = Vec3(1.0f), bool withTarget = true) {
        startWith([&](Scene& s) {
            model = s.createObject("Maqueta");
            // Differs from the default position (1, 0, 2) on every axis, so a write to the model
            // shows at once. The pitch of 10 likewise shows whether a turn keeps the other angles.
            model->transform().setLocalPosition(Vec3(9, 9, 9));
            model->transform().setLocalEulerAngles(Vec3(10, 0, 0));
            auto* ui = s.createObject("Sliders", nullptr, true);
            auto slider = [&](const char* name) { return s.createObject(name, ui, true)->addComponent<Slider>(); };
            x = slider("X");
            y = slider("Y");
            z = slider("Z");
            turn = slider("Turn");
            scale = slider("Scale");
            editor = s.createObject("Editor")->addComponent<CustomizableTransformManager>();
            if (withTarget) editor->targetObject = Ref<SceneObject>(model);
            editor->positionXSlider = Ref<Slider>(x);
            editor->positionYSlider = Ref<Slider>(y);
            editor->positionZSlider = Ref<Slider>(z);
            editor->rotationYSlider = Ref<Slider>(turn);
            editor->scaleSlider = Ref<Slider>(scale);
            editor->defaultLocalPosition = Vec3(1, 0, 2);
            editor->defaultRotationY = 30.0f;
            editor->defaultScale = defaultScale;
            trace.on(editor->OnValuesChange, "changed");
        });
        frames(1);
    }
    int changes() const { return trace.count("changed"); }
};

TEST_F(SliderEditor, StartSetsTheSlidersToRestWithoutMovingTheModel) {
    boot();
    EXPECT_EQ(x->value(), 0.5f);
    EXPECT_EQ(scale->value(), 0.015f);
    EXPECT_EQ(model->transform().localPosition(), Vec3(9, 9, 9));
    EXPECT_EQ(changes(), 0);
}

TEST_F(SliderEditor, ChangesApplyAsDifferencesOnTheKeptPose) {
    boot();
    // The slider rests at 0.5, so the difference is 0.3 and x becomes 1 + 0.3 = 1.3, counted from
    // the default position and not from the model's own 9.
    x->setValue(0.8f);
    EXPECT_NEAR(model->transform().localPosition().x, 1.3f, 1e-5f);
    EXPECT_EQ(model->transform().localPosition().y, 0.0f);  // the whole kept position is written
    EXPECT_EQ(model->transform().localPosition().z, 2.0f);
    turn->setValue(0.75f);
    EXPECT_NEAR(model->transform().localEulerAngles().y, 120.0f, 1e-3f);
    EXPECT_NEAR(model->transform().localEulerAngles().x, 10.0f, 1e-3f);  // pitch kept
    EXPECT_EQ(countLog(kChanged), 2);
    EXPECT_EQ(changes(), 2);
}

TEST_F(SliderEditor, TheScaleIsClampedAndMovesOnFromTheLimit) {
    boot();
    struct Step {
        float slider;
        float scale;
    };
    // Scale moves by twice the slider's difference and is held within 0.5 to 2. From rest at
    // 0.015: +0.25 gives 1.5; +0.5 gives 2.5, cut to 2; -0.25 then counts from the limit, 2 - 0.5
    // = 1.5, not from 2.5; -0.515 gives 0.47, raised to 0.5.
    for (Step s : {Step{0.265f, 1.5f}, Step{0.765f, 2.0f}, Step{0.515f, 1.5f}, Step{0.0f, 0.5f}}) {
        scale->setValue(s.slider);
        EXPECT_NEAR(model->transform().localScale().x, s.scale, 1e-5f) << s.slider;
        EXPECT_EQ(model->transform().localScale().y, model->transform().localScale().x);
    }
}

TEST_F(SliderEditor, AResetNotifiesOncePerMovedSliderAndOnceAtTheEnd) {
    boot(Vec3(3.0f, 1.0f, 1.0f));
    x->setValue(0.1f);
    y->setValue(0.2f);
    z->setValue(0.3f);
    turn->setValue(0.4f);
    scale->setValue(0.5f);
    // The five moves above have logged and notified as well, so both records are emptied to count
    // the reset alone.
    clearLog();
    trace.items.clear();
    editor->ResetToDefaults();
    EXPECT_EQ(countLog(kChanged), 6);
    EXPECT_EQ(changes(), 6);
    EXPECT_EQ(model->transform().localPosition(), Vec3(1, 0, 2));
    EXPECT_NEAR(model->transform().localEulerAngles().y, 30.0f, 1e-3f);
    EXPECT_EQ(model->transform().localScale(), Vec3(2.0f));  // uniform from x, clamped

    clearLog();
    // With no slider moving, no handler recomputes the scale, so the default goes in unclamped and
    // not uniform.
    editor->ResetToDefaults();  // every slider at rest: one notification, the scale as set
    EXPECT_EQ(countLog(kChanged), 1);
    EXPECT_EQ(model->transform().localScale(), Vec3(3.0f, 1.0f, 1.0f));
}

TEST_F(SliderEditor, WithoutATargetItStaysInert) {
    boot(Vec3(1.0f), false);
    // Start left the slider at 0 instead of the rest value 0.5, so even the setup step depends on
    // the target.
    EXPECT_EQ(x->value(), 0.0f);
    x->setValue(0.9f);
    editor->ResetToDefaults();
    EXPECT_EQ(changes(), 0);
    EXPECT_EQ(model->transform().localPosition(), Vec3(9, 9, 9));
}

}  // namespace
