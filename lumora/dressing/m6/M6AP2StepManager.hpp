#pragma once
// The branch record of moment 6: which of the two branches the user chose. It survives the
// unloading of moment 6 so that later moments can read it.
#include "engine/engine.hpp"

class M6AP2StepManager : public engine::Behaviour {
    ENGINE_COMPONENT(M6AP2StepManager, engine::Behaviour)
public:
    static engine::Static<engine::Ref<M6AP2StepManager>> Instance;

    bool M6_1 = false;
    bool M6_2 = false;

    void SelectM6_1();
    void SelectM6_2();

protected:
    void awake() override;
    void start() override;
};
