#include "dressing/m6/M6AP2StepManager.hpp"

#include "shell/Singleton.hpp"

engine::Static<engine::Ref<M6AP2StepManager>> M6AP2StepManager::Instance;

void M6AP2StepManager::describe(engine::TypeBuilder<M6AP2StepManager>& b) {
    using S = M6AP2StepManager;
    b.field("M6_1", &S::M6_1).field("M6_2", &S::M6_2).op("SelectM6_1", &S::SelectM6_1).op("SelectM6_2", &S::SelectM6_2);
}

void M6AP2StepManager::awake() { shell::claimPersistentSingleton(*this, Instance.get()); }

// Only the instance that stays gets here: a later copy destroys itself at wake-up and never starts.
void M6AP2StepManager::start() {
    M6_1 = false;
    M6_2 = false;
}

void M6AP2StepManager::SelectM6_1() {
    M6_1 = true;
    M6_2 = false;
}

void M6AP2StepManager::SelectM6_2() {
    M6_1 = false;
    M6_2 = true;
}
