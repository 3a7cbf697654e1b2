#pragma once
// A touch zone on the arm of the hand-washing moment: a trigger volume that accepts one kind of
// action at a time. A touching collider counts for every pair whose tag and kind both match; a
// pair that has counted its touches raises its event list. Every counted touch plays the bubble
// sound.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/physics.hpp"

enum class anchorsTypes : std::int32_t { None = 0, Water = 1, Hands = 2, Soap = 3, Towel = 4, Fingers = 5 };

struct TagEventPair {
    anchorsTypes type = anchorsTypes::None;
    std::string tagToTrigger;
    engine::EventList<> onTriggerEnterEvent;
    int triggerCountNeeded = 1;

    // Counts one touch; raises the event list once the count is reached.
    void TryInvokeEvent();
    int currentTriggerCount() const { return currentTriggerCount_; }

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(onTriggerEnterEvent, remap); }

private:
    int currentTriggerCount_ = 0;  // not scene data
};

class ArmAnchor : public engine::Behaviour {
    ENGINE_COMPONENT(ArmAnchor, engine::Behaviour)
public:
    static constexpr float kColliderDelay = 3.0f;

    std::vector<TagEventPair> tagEventPairs;
    anchorsTypes currentType = anchorsTypes::None;

    void ChangeType(anchorsTypes type);
    void ActivateCollider(bool parameter);

    engine::AudioSource* bubbleSound() const { return audioSource.get(); }

protected:
    void onEnabled() override;
    void onDisabled() override;
    void start() override;
    void onTriggerEntered(engine::Collider& other) override;

private:
    engine::Routine DelayActiveCollider();
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::BoxCollider> boxCollider;
};
