/*
 * Keeps sliders, labels, the mock-up's transform and the stored preferences in step. start sets
 * ranges, then values, applies them once and only then listens for changes. From there each slider
 * change runs UpdateTextAndTransform, which writes the transform, and then SaveTransformMockup,
 * which reads the transform back and stores it. The transform is therefore the source of what is
 * saved, not the sliders.
 */
#include "showcase/TransformManager.hpp"

#include <algorithm>

#include "engine/prefs.hpp"
#include "showcase/MockupPreferences.hpp"

using engine::log::debug;
using engine::log::info;

namespace {

// Both ends are inclusive, and start is the value used when no preference is stored. For scale it
// is the middle of the range: (0.5 + 3.0) / 2 = 1.75.
struct Range {
    float min, max, start;
};
constexpr Range kScaleRange{0.5f, 3.0f, 1.75f};
constexpr Range kXRange{-3.0f, 3.0f, 0.0f};
constexpr Range kYRange{-3.0f, 3.0f, 0.0f};
constexpr Range kZRange{-3.0f, 1.0f, -1.0f};

void setRange(engine::Slider* slider, const Range& r) {
    if (!slider) return;
    slider->setMinValue(r.min);
    slider->setMaxValue(r.max);
}

// Shows the slider's own value with two decimals, before any clamping or sign change. The X label
// therefore has the opposite sign to the mock-up's position.
void setLabel(engine::Text* label, const engine::Slider& slider) {
    if (label) label->text = engine::text::fixed(slider.value(), 2);
}

}  // namespace

void TransformManager::describe(engine::TypeBuilder<TransformManager>& b) {
    b.field("scaleSlider", &TransformManager::scaleSlider)
        .field("posXSlider", &TransformManager::posXSlider)
        .field("posYSlider", &TransformManager::posYSlider)
        .field("posZSlider", &TransformManager::posZSlider)
        .field("scaleText", &TransformManager::scaleText)
        .field("posXText", &TransformManager::posXText)
        .field("posYText", &TransformManager::posYText)
        .field("posZText", &TransformManager::posZText)
        .field("objectToTransform", &TransformManager::objectToTransform)
        .op("SaveTransformMockup", &TransformManager::SaveTransformMockup)
        .op("LoadTransformMockup", &TransformManager::LoadTransformMockup);
}

void TransformManager::start() {
    // Ranges go in before the values, so each stored value meets the range meant for it and not
    // the one left in the scene.
    setRange(scaleSlider.get(), kScaleRange);
    setRange(posXSlider.get(), kXRange);
    setRange(posYSlider.get(), kYRange);
    setRange(posZSlider.get(), kZRange);

    engine::Preferences& prefs = engine::preferences();
    if (engine::Slider* s = scaleSlider.get()) s->setValue(prefs.getFloat(showcase::kScale, kScaleRange.start));
    // The apply step negates X, so the slider holds the negated stored position.
    if (engine::Slider* s = posXSlider.get()) s->setValue(-prefs.getFloat(showcase::kPosX, kXRange.start));
    if (engine::Slider* s = posYSlider.get()) s->setValue(prefs.getFloat(showcase::kPosY, kYRange.start));
    if (engine::Slider* s = posZSlider.get()) s->setValue(prefs.getFloat(showcase::kPosZ, kZRange.start));

    UpdateTextAndTransform();

    // Only now, so the values set above store nothing. The listener holds a handle, not this:
    // a slider may outlive the panel.
    engine::Ref<TransformManager> self(this);
    for (engine::Slider* s : {scaleSlider.get(), posXSlider.get(), posYSlider.get(), posZSlider.get()})
        if (s)
            s->onValueChanged.addListener([self](float) {
                if (TransformManager* m = self.get()) m->OnSliderValueChanged();
            });
}

void TransformManager::UpdateTextAndTransform() {
    engine::Slider* scale = scaleSlider.get();
    engine::Slider* x = posXSlider.get();
    engine::Slider* y = posYSlider.get();
    engine::Slider* z = posZSlider.get();
    engine::Transform* mockup = objectToTransform.get();
    // All or nothing: with one slider missing, neither the labels nor the mock-up change. Missing
    // labels do not count, since setLabel skips them.
    if (!scale || !x || !y || !z || !mockup) {
        debug("TransformManager: a slider or the mock-up is missing, apply skipped", this);
        return;
    }
    setLabel(scaleText.get(), *scale);
    setLabel(posXText.get(), *x);
    setLabel(posYText.get(), *y);
    setLabel(posZText.get(), *z);

    // The floor of 0.3 lies below the slider's own minimum of 0.5, so it matters only for a slider
    // that reports less than its range; 0.2 would become 0.3. There is no upper limit here.
    const float s = std::max(scale->value(), kMinScale);
    mockup->setLocalScale(engine::Vec3(s));
    // X runs the other way: a slider at 1.2 puts the mock-up at -1.2. That is what gets stored,
    // and start negates it again, so the slider returns to 1.2. Both negations must stay or go
    // together.
    const float px = -std::clamp(x->value(), kXRange.min, kXRange.max);
    const float py = std::clamp(y->value(), kYRange.min, kYRange.max);
    const float pz = std::clamp(z->value(), kZRange.min, kZRange.max);
    mockup->setPosition(engine::Vec3(px, py, pz));
    info("Position Values - posX: " + engine::text::general(px) + ", posY: " + engine::text::general(py) +
             ", posZ: " + engine::text::general(pz),
         this);
    info("Object Position - " + engine::text::vec(mockup->position()), this);
}

// Applying comes first because the save reads the mock-up. If the apply step was skipped for a
// missing slider, the mock-up's current pose is still stored.
void TransformManager::OnSliderValueChanged() {
    UpdateTextAndTransform();
    SaveTransformMockup();
}

void TransformManager::SaveTransformMockup() {
    engine::Transform* mockup = objectToTransform.get();
    if (!mockup) {
        debug("TransformManager: no mock-up, save skipped", this);
        return;
    }
    const engine::Vec3 position = mockup->position();
    const engine::Vec3 scale = mockup->localScale();
    engine::Preferences& prefs = engine::preferences();
    prefs.setFloat(showcase::kPosX, position.x);
    prefs.setFloat(showcase::kPosY, position.y);
    prefs.setFloat(showcase::kPosZ, position.z);
    // One component is enough, because UpdateTextAndTransform and loadMockup both set the same
    // scale on all three axes.
    prefs.setFloat(showcase::kScale, scale.x);
    prefs.save();
    info("TransformMockup guardado:", this);
    info("Posición guardada: " + engine::text::vec(position), this);
    info("Escala guardada: " + engine::text::vec(scale), this);
}

// Sets the mock-up alone; the sliders and labels keep the values they had.
void TransformManager::LoadTransformMockup() {
    engine::Transform* mockup = objectToTransform.get();
    if (!mockup) {
        debug("TransformManager: no mock-up, load skipped", this);
        return;
    }
    showcase::loadMockup(*mockup, this);
}
