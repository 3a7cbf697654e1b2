#include "dressing/m1/ArmAnchor.hpp"

void TagEventPair::TryInvokeEvent() {
    currentTriggerCount_ = currentTriggerCount_ + 1;
    if (currentTriggerCount_ < triggerCountNeeded) return;
    // Reset before raising: a listener may change the anchor's list of pairs, and this pair with it.
    currentTriggerCount_ = 0;
    onTriggerEnterEvent.raise();
}

void ArmAnchor::describe(engine::TypeBuilder<ArmAnchor>& b) {
    b.field("tagEventPairs", &ArmAnchor::tagEventPairs)
        .field("currentType", &ArmAnchor::currentType)
        .op("ChangeType", &ArmAnchor::ChangeType)
        .op("ActivateCollider", &ArmAnchor::ActivateCollider);
}

void ArmAnchor::ChangeType(anchorsTypes type) { currentType = type; }

void ArmAnchor::ActivateCollider(bool parameter) {
    if (!boxCollider) {
        engine::log::debug("ActivateCollider skipped: the anchor has no box collider", this);
        return;
    }
    boxCollider->setEnabled(parameter);
}

void ArmAnchor::onEnabled() {
    boxCollider = engine::Ref<engine::BoxCollider>(getComponent<engine::BoxCollider>());
    startRoutine(DelayActiveCollider(), "DelayActiveCollider");
}

void ArmAnchor::onDisabled() {
    // A disabled anchor's volume stays off: a delay still pending from the last enabling must
    // not switch it back on.
    stopRoutines("DelayActiveCollider");
    if (boxCollider) boxCollider->setEnabled(false);
}

engine::Routine ArmAnchor::DelayActiveCollider() {
    co_await engine::waitSeconds(kColliderDelay);
    ActivateCollider(true);
}

void ArmAnchor::start() {
    engine::SceneObject* fx = runtime().find("BubbleFx");
    audioSource = engine::Ref<engine::AudioSource>(fx ? fx->getComponent<engine::AudioSource>() : nullptr);
}

void ArmAnchor::onTriggerEntered(engine::Collider& other) {
    // By index: a pair's listeners may add or remove pairs.
    for (std::size_t i = 0; i < tagEventPairs.size(); ++i) {
        TagEventPair& pair = tagEventPairs[i];
        if (!other.sceneObject().compareTag(pair.tagToTrigger) || pair.type != currentType) continue;
        pair.TryInvokeEvent();
        if (engine::AudioSource* sound = audioSource.get()) sound->play();
    }
}
