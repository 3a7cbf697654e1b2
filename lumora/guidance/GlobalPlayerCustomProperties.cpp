/*
 * Registers itself as the scene's rig on waking, then copies a reference transform's pose onto its
 * own object whenever PlayerSetPosition is called.
 */
#include "guidance/GlobalPlayerCustomProperties.hpp"

#include "shell/Singleton.hpp"

engine::Static<engine::Ref<GlobalPlayerCustomProperties>> GlobalPlayerCustomProperties::Instance;

void GlobalPlayerCustomProperties::describe(engine::TypeBuilder<GlobalPlayerCustomProperties>& b) {
    b.op("PlayerSetPosition", &GlobalPlayerCustomProperties::PlayerSetPosition);
}

// The claim works on the shared Instance, through which other code can reach the rig.
void GlobalPlayerCustomProperties::awake() { shell::claimSceneSingleton(*this, Instance.get()); }

void GlobalPlayerCustomProperties::PlayerSetPosition(engine::Transform* reference) {
    // With no reference the rig keeps its current pose.
    if (!reference) {
        engine::log::debug("PlayerSetPosition skipped: no reference transform", this);
        return;
    }
    transform().setPosition(reference->position());
    transform().setRotation(reference->rotation());
}
