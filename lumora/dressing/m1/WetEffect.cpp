/*
 * Changes only the alpha of the material's colour: each write starts from the colour just read,
 * which keeps red, green and blue. Because the material is shared, the wetness would outlast this
 * component without the reset in onDisabled.
 */
#include "dressing/m1/WetEffect.hpp"

void WetEffect::describe(engine::TypeBuilder<WetEffect>& b) {
    using S = WetEffect;
    b.field("material", &S::material)
        .field("initialAlpha", &S::initialAlpha)
        .field("summonFactor", &S::summonFactor)
        .op("AddValueWet", &S::AddValueWet);
}

void WetEffect::start() { resetAlpha(); }

void WetEffect::onDisabled() { resetAlpha(); }

void WetEffect::resetAlpha() {
    if (!material) {
        engine::log::warning("Material no asignado.", this);
        return;
    }
    engine::Color c = material->color();
    c.a = initialAlpha;
    material->setColor(c);
}

void WetEffect::AddValueWet(float summonValue) {
    if (!material) {
        engine::log::debug("AddValueWet skipped: no material", this);
        return;
    }
    // Zero means the default step: with 0.05, an alpha of 0.10 becomes 0.15. A negative value
    // lowers the alpha.
    if (summonValue == 0.0f) summonValue = summonFactor;
    engine::Color c = material->color();
    c.a = c.a + summonValue;
    material->setColor(c);
}
