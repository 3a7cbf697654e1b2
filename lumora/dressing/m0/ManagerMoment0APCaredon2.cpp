/*
 * Holds the character roster and the player transform behind a shared instance claimed on waking.
 * Selecting a character first hides the whole roster and then activates one entry, so at most one
 * of them is left active by a selection.
 */
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"

#include "shell/Singleton.hpp"

engine::Static<engine::Ref<ManagerMoment0APCaredon2>> ManagerMoment0APCaredon2::Instance;

void ManagerMoment0APCaredon2::describe(engine::TypeBuilder<ManagerMoment0APCaredon2>& b) {
    using S = ManagerMoment0APCaredon2;
    b.privateField("player", &S::player)
        .privateField("humans", &S::humans)
        .op("SelectHuman", &S::SelectHuman)
        .op("DesactHumans", &S::DesactHumans)
        .op("SetPlayerPosition", &S::SetPlayerPosition);
}

void ManagerMoment0APCaredon2::awake() { shell::claimPersistentSingleton(*this, Instance.get()); }

// Gaps in the list are logged and passed over, so the remaining characters are still hidden.
void ManagerMoment0APCaredon2::DesactHumans() {
    for (std::size_t i = 0; i < humans.size(); ++i) {
        if (humans[i]) humans[i]->setActive(false);
        else engine::log::debug("Character " + std::to_string(i) + " is missing", this);
    }
}

// Hiding comes before the range check, so an invalid index such as -1 clears the stage instead of
// keeping the previous character.
void ManagerMoment0APCaredon2::SelectHuman(int index) {
    DesactHumans();
    if (index < 0 || index >= static_cast<int>(humans.size())) {
        engine::log::debug("SelectHuman: no character at " + std::to_string(index) + "; all stay hidden", this);
        return;
    }
    const auto& human = humans.at(static_cast<std::size_t>(index));
    if (!human) return;  // already reported by the hiding pass
    human->setActive(true);
}

// Copies position and rotation only; scale is left as it is.
void ManagerMoment0APCaredon2::SetPlayerPosition(engine::Transform* transform) {
    if (!player || !transform) {
        engine::log::debug("SetPlayerPosition skipped: no player or no reference transform", this);
        return;
    }
    player->setPosition(transform->position());
    player->setRotation(transform->rotation());
}
