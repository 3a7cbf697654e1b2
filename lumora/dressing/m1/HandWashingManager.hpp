#pragma once
// One washing step: switches off every arm anchor of the loaded scenes, switches on its own
// anchor objects, and reports once when all of those have been switched off again.
#include <string>
#include <vector>

#include "dressing/m1/ArmAnchor.hpp"

class HandWashingManager : public engine::Behaviour {
    ENGINE_COMPONENT(HandWashingManager, engine::Behaviour)
public:
    std::string DescripcionDelPaso;  // the designers' note; never read
    std::vector<engine::Ref<engine::SceneObject>> armsAnchor;
    engine::EventList<> OnAllAnchorsActivated;
    engine::EventList<> OnAllAnchorsDeactivated;
    // Scene data (registered as private).
    bool isReady = false;
    bool starOnAwake = false;

    void ActivateAnchors();
    void CheckAnchorsDeactivation();
    void OnCompletedWashing();
    void AutoDesactAnchors();

    bool eventTriggered() const { return eventTriggered_; }
    // Every anchor found at start (those destroyed since are skipped).
    const std::vector<engine::Ref<ArmAnchor>>& anchorsInScene() const { return anchorsInScene_; }

protected:
    void start() override;
    void update() override;

private:
    void deactivateAllAnchors();
    bool eventTriggered_ = false;
    bool activating_ = false;
    std::vector<engine::Ref<ArmAnchor>> anchorsInScene_;
};
