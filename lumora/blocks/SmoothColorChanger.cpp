/*
 * Fades the object's colour linearly over a set duration, through a sprite renderer if there is
 * one and otherwise through a renderer's property block. awake finds the renderers, ChangeColor
 * and ChangeColorDefault start a fade through begin, and update advances it until the target is
 * reached. While a fade runs, currentColor holds its starting colour, not the one on show.
 */
#include "blocks/SmoothColorChanger.hpp"

#include <algorithm>

using engine::Color;

void SmoothColorChanger::describe(engine::TypeBuilder<SmoothColorChanger>& b) {
    using S = SmoothColorChanger;
    b.field("transitionDuration", &S::transitionDuration)
        .privateField("defaultColor", &S::defaultColor)
        .privateField("newColor", &S::newColor)
        .privateField("currentColor", &S::currentColor)
        .privateField("targetColor", &S::targetColor)
        .privateField("transitionTime", &S::transitionTime)
        .privateField("isTransitioning", &S::isTransitioning)
        .privateField("objRenderer", &S::objRenderer)
        .privateField("spriteRenderer", &S::spriteRenderer)
        .op("ChangeColor", &S::ChangeColor)
        .op("ChangeColorDefault", &S::ChangeColorDefault);
}

void SmoothColorChanger::awake() {
    objRenderer = engine::Ref<engine::Renderer>(getComponent<engine::Renderer>());
    spriteRenderer = engine::Ref<engine::SpriteRenderer>(getComponent<engine::SpriteRenderer>());
    propBlock = engine::MaterialPropertyBlock();
    // The sprite is tried first here, and in the read and write below, so all three address the
    // same renderer.
    if (spriteRenderer) {
        currentColor = spriteRenderer->color;
    } else if (objRenderer) {
        objRenderer->getPropertyBlock(propBlock);
        currentColor = propBlock.getColor("_Color");
    }
}

Color SmoothColorChanger::GetCurrentColor() {
    if (engine::SpriteRenderer* sprite = spriteRenderer.get()) return sprite->color;
    if (engine::Renderer* r = objRenderer.get()) {
        r->getPropertyBlock(propBlock);
        return propBlock.getColor("_Color");
    }
    // White stands in when the object has neither kind of renderer.
    return Color{1.0f, 1.0f, 1.0f, 1.0f};
}

void SmoothColorChanger::ApplyColor(const Color& c) {
    if (engine::SpriteRenderer* sprite = spriteRenderer.get()) {
        sprite->color = c;
    } else if (engine::Renderer* r = objRenderer.get()) {
        // Reads the block before changing it, so its other properties are written back along with
        // the new colour.
        r->getPropertyBlock(propBlock);
        propBlock.setColor("_Color", c);
        r->setPropertyBlock(propBlock);
    }
}

void SmoothColorChanger::begin(const Color& target) {
    // Starts from the colour on show, so a call in mid-fade continues without a jump and takes the
    // full duration again.
    currentColor = GetCurrentColor();
    targetColor = target;
    transitionTime = 0.0f;
    isTransitioning = true;
}

void SmoothColorChanger::ChangeColor() { begin(newColor); }

void SmoothColorChanger::ChangeColorDefault() { begin(defaultColor); }

void SmoothColorChanger::update() {
    if (!isTransitioning) return;
    transitionTime += engine::Time::deltaTime();
    // A zero (or unusable) duration lands on the target at once instead of dividing by zero.
    float t = transitionDuration > 0.0f ? transitionTime / transitionDuration : 1.0f;
    // Limits t to 0..1; a t that is not a number fails both comparisons and becomes 1, which ends
    // the fade.
    t = t >= 0.0f ? std::min(t, 1.0f) : (t < 0.0f ? 0.0f : 1.0f);
    // Red from 0.2 to 1.0 over 2 s: after 0.5 s, t is 0.25 and red is 0.2 + 0.8 * 0.25 = 0.4.
    const Color c{currentColor.r + (targetColor.r - currentColor.r) * t, currentColor.g + (targetColor.g - currentColor.g) * t,
                  currentColor.b + (targetColor.b - currentColor.b) * t, currentColor.a + (targetColor.a - currentColor.a) * t};
    // The last step writes the target itself, so rounding leaves no difference.
    ApplyColor(t >= 1.0f ? targetColor : c);
    if (t >= 1.0f) {
        isTransitioning = false;
        currentColor = targetColor;
    }
}
