/*
 * Animates a window through its local scale and hides its object once the shrink has finished.
 * awake() records the authored scale, start() sets the scale to zero, and Open() tweens up to the
 * recorded value. The closing methods share shrink() and differ in what its completion does: only
 * hide the window, or also show another one. The completions capture engine references, not raw
 * pointers, so they can test whether an object still exists when the tween ends.
 */
#include "shell/SettingsWindowsAnimation.hpp"

#include "engine/ui.hpp"

using engine::Ref;
using engine::SceneObject;

void SettingsWindowsAnimation::describe(engine::TypeBuilder<SettingsWindowsAnimation>& b) {
    using S = SettingsWindowsAnimation;
    // The recorded scale and the source are the window's own, taken when it wakes.
    b.field("playOnAwake", &S::playOnAwake)
        .privateField("startScale", &S::startScale)
        .field("openSound", &S::openSound)
        .field("closeSound", &S::closeSound)
        .privateField("audioSource", &S::audioSource)
        .op("Open", static_cast<void (S::*)()>(&S::Open))
        .op("Close", static_cast<void (S::*)()>(&S::Close))
        .op("Close", static_cast<void (S::*)(SceneObject*)>(&S::Close))
        .op("CloseAndOpenWindow", &S::CloseAndOpenWindow)
        .op("CloseWindowWithoutOpeningAnother", &S::CloseWindowWithoutOpeningAnother)
        .op("OpenPopup", &S::OpenPopup)
        .op("SetInteractuableButtons", &S::SetInteractuableButtons);
}

void SettingsWindowsAnimation::awake() {
    // Has to be read before start() or a close brings the scale to zero; otherwise Open() would
    // grow the window to nothing.
    startScale = transform().localScale();
    auto* source = getComponent<engine::AudioSource>();
    if (!source) source = sceneObject().addComponent<engine::AudioSource>();
    audioSource = Ref<engine::AudioSource>(source);
    // Comes last because Open() uses both the scale and the audio source set above.
    if (playOnAwake) Open();
}

void SettingsWindowsAnimation::start() {
    transform().setLocalScale(engine::Vec3(0.0f));
    audioSource = Ref<engine::AudioSource>(getComponent<engine::AudioSource>());
}

void SettingsWindowsAnimation::PlaySound(const engine::Asset<engine::AudioClip>& clip) {
    // Clip and source are both optional; without either one the window animates silently.
    if (clip && audioSource) audioSource->playOneShot(clip);
}

void SettingsWindowsAnimation::Open() {
    PlaySound(openSound);
    if (!playOnAwake) sceneObject().setActive(true);
    engine::tween::scaleLocal(transform(), startScale, kOpenDuration).setEase(engine::Ease::Linear);
}

// Only shrinks: the hiding is left to the completion that each caller attaches to the returned
// handle. InBack first moves a little the wrong way, so the window swells slightly before it
// vanishes.
engine::TweenHandle SettingsWindowsAnimation::shrink() {
    return engine::tween::scaleLocal(transform(), engine::Vec3(0.0f), kCloseDuration).setEase(engine::Ease::InBack);
}

void SettingsWindowsAnimation::Close() {
    PlaySound(closeSound);
    Ref<SceneObject> self(&sceneObject());
    shrink().onComplete([self] {
        if (self) self->setActive(false);
    });
}

// The popup opens only after this window has shrunk, and a null popup makes this a plain close.
// The component is captured instead of its object because the completion calls OpenPopup() on it.
void SettingsWindowsAnimation::Close(SceneObject* popup) {
    PlaySound(closeSound);
    Ref<SettingsWindowsAnimation> self(this);
    Ref<SceneObject> target(popup);
    shrink().onComplete([self, target] {
        if (!self) return;
        if (target) self->OpenPopup(target.get());
        self->sceneObject().setActive(false);
    });
}

// The next window is only activated, after the shrink; unlike OpenPopup(), this does not call its
// Open().
void SettingsWindowsAnimation::CloseAndOpenWindow(SceneObject* _window) {
    PlaySound(closeSound);
    Ref<SceneObject> self(&sceneObject());
    Ref<SceneObject> window(_window);
    shrink().onComplete([self, window] {
        // Without a window to open the close still hides this one.
        if (window) window->setActive(true);
        else engine::log::debug("CloseAndOpenWindow: no window to open");
        if (self) self->setActive(false);
    });
}

// The sound plays at once, but the shrink starts kCloseDelay later, so the window is hidden after
// about 1 + 1 = 2 s.
void SettingsWindowsAnimation::CloseWindowWithoutOpeningAnother() {
    PlaySound(closeSound);
    startRoutine(CloseWindowAfterDelay(), "CloseWindowAfterDelay");
}

engine::Routine SettingsWindowsAnimation::CloseWindowAfterDelay() {
    co_await engine::waitSeconds(kCloseDelay);
    Ref<SceneObject> self(&sceneObject());
    shrink().onComplete([self] {
        if (self) self->setActive(false);
    });
}

void SettingsWindowsAnimation::OpenPopup(SceneObject* popup) {
    if (!popup) return;
    popup->setActive(true);
    // An object without this component is still shown, just without the opening animation and
    // sound.
    if (auto* w = popup->getComponent<SettingsWindowsAnimation>()) w->Open();
}

void SettingsWindowsAnimation::SetInteractuableButtons(bool _state) {
    for (engine::Button* button : getComponentsInChildren<engine::Button>(true))
        if (button->interactable != _state) button->interactable = _state;
}
