/*
 * Offers scene events the operations of this moment, most of them single calls to the shared
 * dressing helpers. start() places the player and leaves the document as it is; the document
 * changes through StartMoment or DocDesact. Loading and unloading are separate operations, so
 * moving to another moment takes one call for each.
 */
#include "dressing/m3/MomentCaredonManager.hpp"

#include "dressing/MomentActions.hpp"

void MomentCaredonManager::describe(engine::TypeBuilder<MomentCaredonManager>& b) {
    using S = MomentCaredonManager;
    b.privateField("startPositionPlayer", &S::startPositionPlayer)
        .privateField("OnStartMoment", &S::OnStartMoment)
        .op("StartMoment", &S::StartMoment)
        .op("ExitMoment", &S::ExitMoment)
        .op("ExitMomentCustom", &S::ExitMomentCustom)
        .op("EnterMomentCustom", &S::EnterMomentCustom)
        .op("DocDesact", &S::DocDesact)
        .op("SelectCharacter", &S::SelectCharacter)
        .op("DesactHuman", &S::DesactHuman)
        .op("AutoDestroy", &S::AutoDestroy);
}

void MomentCaredonManager::start() {
    dressing::placePlayer(startPositionPlayer.get(), this, "MomentCaredonManager.start");
}

void MomentCaredonManager::StartMoment() {
    // Listeners run before the document is shown, so one that hides it during this event is
    // overruled by the next line.
    OnStartMoment.raise();
    dressing::showDocument(true, this, "StartMoment");
}

void MomentCaredonManager::ExitMoment() { dressing::unloadSceneIndex(kOwnSceneIndex, this, "ExitMoment"); }

// Unloads whichever index is passed; with 2 it does the same as ExitMoment.
void MomentCaredonManager::ExitMomentCustom(int index) { dressing::unloadSceneIndex(index, this, "ExitMomentCustom"); }

void MomentCaredonManager::EnterMomentCustom(int index) { dressing::loadSceneIndex(index, this, "EnterMomentCustom"); }

void MomentCaredonManager::DocDesact(bool parameter) { dressing::showDocument(parameter, this, "DocDesact"); }

void MomentCaredonManager::SelectCharacter(int index) { dressing::selectCharacter(index, this, "SelectCharacter"); }

void MomentCaredonManager::DesactHuman() { dressing::hideCharacters(this, "DesactHuman"); }

// Destroys the object passed in, which need not be the one that carries this component.
void MomentCaredonManager::AutoDestroy(engine::SceneObject* go) {
    if (!go) {
        engine::log::debug("AutoDestroy skipped: no object", this);
        return;
    }
    runtime().destroy(go);
}
