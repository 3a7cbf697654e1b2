/*
 * Forwards requests from the moment managers to whichever singleton handles them. Each function
 * looks its singleton up anew at the call, so one that appears or goes between calls is noticed,
 * and a missing one leads to a log line instead of a failure. Arguments are passed on unchecked,
 * leaving range and null handling to the receiver.
 */
#include "dressing/MomentActions.hpp"

#include <string>

#include "dressing/m0/DocDesactive.hpp"
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"
#include "dressing/m6/M6AP2StepManager.hpp"
#include "guidance/GlobalPlayerCustomProperties.hpp"
#include "shell/SceneAsynLoader.hpp"

namespace dressing {

namespace {
// Builds the shared message: calling operation, skipped action, then the absent singleton. The
// caller object is handed to the log as its context.
void missing(const engine::Object* caller, const char* op, const char* action, const char* singleton) {
    engine::log::debug(std::string(op) + ": " + action + " skipped, there is no " + singleton, caller);
}
}  // namespace

void placePlayer(engine::Transform* start, const engine::Object* caller, const char* op) {
    if (GlobalPlayerCustomProperties* rig = GlobalPlayerCustomProperties::Instance->get())
        rig->PlayerSetPosition(start);
    else
        missing(caller, op, "placing the player", "player rig");
}

// Despite its name, Desact takes the wanted active state, so visible is passed on without
// negation.
void showDocument(bool visible, const engine::Object* caller, const char* op) {
    if (DocDesactive* holder = DocDesactive::Instance->get())
        holder->Desact(visible);
    else
        missing(caller, op, visible ? "showing the document" : "hiding the document", "document holder");
}

// An index outside the roster is not refused here; SelectHuman then leaves all characters hidden.
void selectCharacter(int index, const engine::Object* caller, const char* op) {
    if (ManagerMoment0APCaredon2* roster = ManagerMoment0APCaredon2::Instance->get())
        roster->SelectHuman(index);
    else
        missing(caller, op, "choosing the character", "character roster");
}

void hideCharacters(const engine::Object* caller, const char* op) {
    if (ManagerMoment0APCaredon2* roster = ManagerMoment0APCaredon2::Instance->get())
        roster->DesactHumans();
    else
        missing(caller, op, "hiding the characters", "character roster");
}

void loadSceneIndex(int index, const engine::Object* caller, const char* op) {
    if (SceneAsynLoader* loader = SceneAsynLoader::Instance())
        loader->LoadSceneIndex(index);
    else
        missing(caller, op, "the scene load", "scene loader");
}

void unloadSceneIndex(int index, const engine::Object* caller, const char* op) {
    if (SceneAsynLoader* loader = SceneAsynLoader::Instance())
        loader->UnloadSceneIndex(index);
    else
        missing(caller, op, "the scene unload", "scene loader");
}

// Returns a copy of the two flags, so a caller that keeps it does not see a later choice and must
// ask again.
Branch chosenBranch() {
    Branch b;
    if (M6AP2StepManager* record = M6AP2StepManager::Instance->get()) {
        b.m6_1 = record->M6_1;
        b.m6_2 = record->M6_2;
    }
    return b;
}

}  // namespace dressing
