/*
 * Turns the first trigger contact into one pop and ignores further contacts while touched is set.
 * onTriggerEntered starts TouchBubble, which runs without a pause through sound, colour and effect
 * and then raises blow. IsActive and NotActive change colour and touched together, so white goes
 * with armed and grey with disarmed.
 */
#include "showcase/BubbleButton.hpp"

using engine::log::debug;

void BubbleButton::describe(engine::TypeBuilder<BubbleButton>& b) {
    b.field("touched", &BubbleButton::touched)
        .field("bubblePopSound", &BubbleButton::bubblePopSound)
        .field("effectCorrect", &BubbleButton::effectCorrect)
        .field("spriteImage", &BubbleButton::spriteImage)
        .field("blow", &BubbleButton::blow)
        .op("IsActive", &BubbleButton::IsActive)
        .op("NotActive", &BubbleButton::NotActive);
}

void BubbleButton::setColor(const engine::Color& c) {
    if (engine::SpriteRenderer* picture = spriteImage.get()) picture->color = c;
    else debug("BubbleButton: no spriteImage, colour skipped", this);
}

void BubbleButton::IsActive() {
    setColor(kWhite);
    touched = false;
}

void BubbleButton::NotActive() {
    setColor(kGrey);
    touched = true;
}

void BubbleButton::onTriggerEntered(engine::Collider&) {
    if (touched) return;
    startRoutine(TouchBubble(), "TouchBubble");
    // After blow has run: an IsActive from inside it does not stay in force.
    touched = true;
}

engine::Routine BubbleButton::TouchBubble() {
    if (engine::AudioSource* sound = bubblePopSound.get()) {
        sound->setTime(0.0f);  // from the start of its clip, also when paused
        sound->play();
    } else {
        debug("BubbleButton: no bubblePopSound, skipped", this);
    }
    setColor(kGrey);
    if (engine::SceneObject* effect = effectCorrect.get()) effect->setActive(true);
    else debug("BubbleButton: no effectCorrect, skipped", this);
    // Raised last, so its listeners find the picture already grey and the effect shown. A missing
    // sound, picture or effect is skipped above and does not stop this raise.
    blow.raise();
    co_return;
}
