/*
 * Gives scene events a set of operations that mostly pass straight on to the shared dressing
 * helpers, along with the calling operation's name. start() prepares the player and the document
 * without raising OnStartMoment; that waits for a call to StartMoment.
 */
#include "dressing/m2/M2CaredonAP2.hpp"

#include "dressing/MomentActions.hpp"

void M2CaredonAP2::describe(engine::TypeBuilder<M2CaredonAP2>& b) {
    using S = M2CaredonAP2;
    b.privateField("startPositionPlayer", &S::startPositionPlayer)
        .field("OnStartMoment", &S::OnStartMoment)
        .op("StartMoment", &S::StartMoment)
        .op("ExitMoment", &S::ExitMoment)
        .op("EnterMomentCustom", &S::EnterMomentCustom)
        .op("DocDesact", &S::DocDesact)
        .op("SelectCharacter", &S::SelectCharacter)
        .op("ActivateItem", &S::ActivateItem);
}

void M2CaredonAP2::start() {
    dressing::placePlayer(startPositionPlayer.get(), this, "M2CaredonAP2.start");
    dressing::showDocument(false, this, "M2CaredonAP2.start");
}

void M2CaredonAP2::StartMoment() { OnStartMoment.raise(); }

void M2CaredonAP2::ExitMoment() {
    dressing::unloadSceneIndex(kOwnSceneIndex, this, "ExitMoment");
    dressing::showDocument(true, this, "ExitMoment");
}

// The index picks the scene to load, and this moment's own scene is not unloaded here; leaving it
// takes a separate ExitMoment. The document is asked to show again because start() hid it.
void M2CaredonAP2::EnterMomentCustom(int index) {
    dressing::loadSceneIndex(index, this, "EnterMomentCustom");
    dressing::showDocument(true, this, "EnterMomentCustom");
}

void M2CaredonAP2::DocDesact(bool parameter) { dressing::showDocument(parameter, this, "DocDesact"); }

void M2CaredonAP2::SelectCharacter(int index) { dressing::selectCharacter(index, this, "SelectCharacter"); }

// Switches an item on and has no counterpart here for switching it off.
void M2CaredonAP2::ActivateItem(engine::SceneObject* item) {
    if (!item) {
        engine::log::debug("ActivateItem skipped: no item", this);
        return;
    }
    item->setActive(true);
}
