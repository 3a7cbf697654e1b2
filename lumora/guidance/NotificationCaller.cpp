/*
 * Opens, closes and fills two message panels and eases them toward their focus points on a
 * repeating timer. Closing acts at once, with the options' exit, the close state and the sound,
 * while opening, changing a focus and activating an object run as routines that wait first. The
 * panels share the audio source, the glide timer and the pending object activations; the look-away
 * sensor is switched with the normal panel alone. start() looks up the source and the sensor that
 * the later calls use.
 */
#include "guidance/NotificationCaller.hpp"

#include "blocks/ObjectAnimator.hpp"

using engine::Ref;
using engine::SceneObject;
using engine::Transform;

void NotificationCaller::describe(engine::TypeBuilder<NotificationCaller>& b) {
    using N = NotificationCaller;
    b.field("animatorPanelNormal", &N::animatorPanelNormal)
        .field("animatorPanelTitle", &N::animatorPanelTitle)
        .field("targetOptionsTittle", &N::targetOptionsTittle)
        .field("targetOptionsNormal", &N::targetOptionsNormal)
        .field("titleText", &N::titleText)
        .field("messageTittle", &N::messageTittle)
        .field("messageNormal", &N::messageNormal)
        .field("audioClipOpen", &N::audioClipOpen)
        .field("audioClipClose", &N::audioClipClose)
        .privateField("audioSource", &N::audioSource)
        .privateField("lookAwayDetector", &N::lookAwayDetector)
        .field("focusCurrentTittle", &N::focusCurrentTittle)
        .field("focusCurrentNormal", &N::focusCurrentNormal)
        .op("CloseTitle", &N::CloseTitle)
        .op("CloseNormal", &N::CloseNormal)
        .op("CloseAndShowTextTitle", &N::CloseAndShowTextTitle)
        .op("CloseAndShowMessageNormal", &N::CloseAndShowMessageNormal)
        .op("SetPositionTittlePanel", &N::SetPositionTittlePanel)
        .op("SetPositionNormalPanel", &N::SetPositionNormalPanel)
        .op("SetTittleMessage", &N::SetTittleMessage)
        .op("ActivateTargetObject", &N::ActivateTargetObject)
        .op("PlayCustomClip", &N::PlayCustomClip)
        .op("ShowTitleText", &N::ShowTitleText)
        .op("ShowMessageNormal", &N::ShowMessageNormal)
        .op("DesactiveUIOptionsTittle", &N::DesactiveUIOptionsTittle)
        .op("DesactiveUIOptionsNormal", &N::DesactiveUIOptionsNormal)
        .op("UpdatePositionPanels", &N::UpdatePositionPanels);
}

// Both focus points become this object's own transform, replacing whatever was set before, so the
// panels glide here until a SetPosition call names another target. The two hide calls send off
// options that the scene left showing.
void NotificationCaller::start() {
    focusCurrentNormal = Ref<Transform>(&transform());
    focusCurrentTittle = Ref<Transform>(&transform());
    audioSource = Ref<engine::AudioSource>(getComponent<engine::AudioSource>());
    lookAwayDetector = Ref<LookAwayDetector>(getComponentInChildren<LookAwayDetector>());
    // The timer is given the method as a string, so this name, the one in onDisabled() and the
    // registered operation have to be changed together.
    invokeRepeating("UpdatePositionPanels", kGlideStart, kGlidePeriod);
    DesactiveUIOptionsTittle();
    DesactiveUIOptionsNormal();
}

// The glide is scheduled only at start: once disabled, the panels stay where they are.
void NotificationCaller::onDisabled() { cancelInvoke("UpdatePositionPanels"); }

// Leaves the hiding to the option's ObjectAnimator, which gets the chance to play an exit first.
// An empty reference or an object without that component is logged and stays as it is, and the
// loop goes on with the next.
void NotificationCaller::hideOptions(const std::vector<Ref<SceneObject>>& options) {
    // A copy: an option's exit may reach back into this component.
    const auto list = options;
    for (const Ref<SceneObject>& option : list) {
        ObjectAnimator* animator = option ? option->getComponent<ObjectAnimator>() : nullptr;
        if (animator) animator->AnimateAndDisable();
        else engine::log::debug("NotificationCaller: an option without an ObjectAnimator is skipped", this);
    }
    // No option activated by ActivateTargetObject may pop up after the close.
    stopRoutines("DelayActivateObject");
}

void NotificationCaller::DesactiveUIOptionsTittle() { hideOptions(targetOptionsTittle); }

void NotificationCaller::DesactiveUIOptionsNormal() { hideOptions(targetOptionsNormal); }

void NotificationCaller::playState(const Ref<engine::Animator>& animator, const char* state) {
    if (engine::Animator* a = animator.get()) a->play(state);
}

void NotificationCaller::playSound(const engine::Asset<engine::AudioClip>& clip) {
    if (engine::AudioSource* source = audioSource.get()) source->playOneShot(clip);
}

// Called for the normal panel only: off when it closes, on when a message is requested.
void NotificationCaller::setSensor(bool enabled) {
    if (LookAwayDetector* sensor = lookAwayDetector.get()) sensor->setEnabled(enabled);
    else engine::log::debug("NotificationCaller: no look-away sensor to switch", this);
}

// Moves a panel a tenth of its remaining gap per tick, so it slows as it gets near: a gap of 1
// becomes 0.9, then 0.81, and falls below the 0.00001 arrival distance after about 110 ticks, a
// little over a second at the 0.01 second period.
void NotificationCaller::UpdatePositionPanels() {
    Transform* title = animatorPanelTitle ? &animatorPanelTitle->transform() : nullptr;
    Transform* normal = animatorPanelNormal ? &animatorPanelNormal->transform() : nullptr;
    Transform* titleFocus = focusCurrentTittle.get();
    Transform* normalFocus = focusCurrentNormal.get();
    // A panel or focus that is missing counts as arrived.
    auto away = [](Transform* panel, Transform* focus) {
        if (!panel || !focus) return false;
        const engine::Vec3 d = focus->position() - panel->position();
        // Compares squared lengths, which avoids a square root. Because the test is negated, a
        // distance that is not a number counts as still away.
        return !(glm::dot(d, d) < kAtFocus);
    };
    // One panel still on its way is enough to go on; the other, if it has arrived, then just
    // closes a tenth of a negligible gap.
    if (!away(title, titleFocus) && !away(normal, normalFocus)) return;
    if (title && titleFocus) {
        const engine::Vec3 t = title->position();
        title->setPosition(t + (titleFocus->position() - t) * kGlideFraction);
    }
    if (normal && normalFocus) {
        const engine::Vec3 n = normal->position();
        normal->setPosition(n + (normalFocus->position() - n) * kGlideFraction);
    }
}

void NotificationCaller::CloseTitle() {
    DesactiveUIOptionsTittle();
    playState(animatorPanelTitle, close);
    playSound(audioClipClose);
}

// Unlike CloseTitle(), this also switches the look-away sensor off, so that it does not watch a
// closed panel.
void NotificationCaller::CloseNormal() {
    setSensor(false);
    DesactiveUIOptionsNormal();
    playState(animatorPanelNormal, close);
    playSound(audioClipClose);
}

// The close starts at once and the new text arrives with the opening one second later, so the old
// text stays on the panel while it closes.
void NotificationCaller::CloseAndShowTextTitle(std::string message) {
    CloseTitle();
    ShowTitleText(std::move(message));
}

// The close has to come first: it switches the sensor off and the show switches it on again. In
// the reverse order the sensor could end up off with the message open.
void NotificationCaller::CloseAndShowMessageNormal(std::string message) {
    CloseNormal();
    ShowMessageNormal(std::move(message));
}

void NotificationCaller::ShowTitleText(std::string message) {
    startRoutine(DelayOpenTitle(std::move(message)), "DelayOpenTitle");
}

void NotificationCaller::ShowMessageNormal(std::string message) {
    startRoutine(DelayOpenNormal(std::move(message)), "DelayOpenNormal");
}

// Takes the message by value because the caller's string may be gone when the wait ends. A missing
// label is logged, and the panel still opens with its sound.
engine::Routine NotificationCaller::DelayOpenTitle(std::string message) {
    co_await engine::waitSeconds(kOpenDelay);
    if (engine::Text* label = titleText.get()) label->text = message;
    else engine::log::debug("NotificationCaller: no title label", this);
    playState(animatorPanelTitle, open);
    playSound(audioClipOpen);
}

engine::Routine NotificationCaller::DelayOpenNormal(std::string message) {
    // The sensor goes on before the wait, not together with the panel, so it is already enabled
    // during the second before the message appears.
    setSensor(true);
    co_await engine::waitSeconds(kOpenDelay);
    if (engine::Text* label = messageNormal.get()) label->text = message;
    else engine::log::debug("NotificationCaller: no message label", this);
    playState(animatorPanelNormal, open);
    playSound(audioClipOpen);
}

// The target is wrapped in a Ref before the wait, so the routine does not carry a bare pointer
// across it. A null target is accepted: the focus becomes empty after the delay and the panel
// stops where it is.
void NotificationCaller::SetPositionTittlePanel(Transform* target) {
    startRoutine(DelayTeleportTittle(Ref<Transform>(target)), "DelayTeleportTittle");
}

void NotificationCaller::SetPositionNormalPanel(Transform* target) {
    startRoutine(DelayTeleportNormal(Ref<Transform>(target)), "DelayTeleportNormal");
}

// Despite the name nothing jumps: only the focus changes, after one second, and the glide timer
// then carries the panel there.
engine::Routine NotificationCaller::DelayTeleportTittle(Ref<Transform> focus) {
    co_await engine::waitSeconds(kFocusDelay);
    focusCurrentTittle = focus;
}

engine::Routine NotificationCaller::DelayTeleportNormal(Ref<Transform> focus) {
    co_await engine::waitSeconds(kFocusDelay);
    focusCurrentNormal = focus;
}

// Writes to the second title label, messageTittle, at once and without animation or sound;
// ShowTitleText() writes to titleText instead.
void NotificationCaller::SetTittleMessage(std::string message) {
    if (engine::Text* label = messageTittle.get()) label->text = std::move(message);
    else engine::log::debug("NotificationCaller: no title message label", this);
}

// Call this after a close, not before it: hideOptions() stops pending activations, whichever of
// the two panels is closing.
void NotificationCaller::ActivateTargetObject(SceneObject* targetObject) {
    startRoutine(DelayActivateObject(Ref<SceneObject>(targetObject)), "DelayActivateObject");
}

engine::Routine NotificationCaller::DelayActivateObject(Ref<SceneObject> obj) {
    // Two seconds against the one second of an opening: requested together with a message, the
    // object appears about a second after its panel starts to open.
    co_await engine::waitSeconds(kActivateDelay);
    if (SceneObject* o = obj.get()) o->setActive(true);
    else engine::log::debug("NotificationCaller: no object to activate", this);
}

// Logs a missing audio source, whereas playSound() passes over it silently.
void NotificationCaller::PlayCustomClip(engine::Asset<engine::AudioClip> clip) {
    if (engine::AudioSource* source = audioSource.get()) source->playOneShot(std::move(clip));
    else engine::log::debug("NotificationCaller: no audio source for the clip", this);
}
