/*
 * Places the player on start through the shared moment actions; StartMoment and ExitMoment are
 * registered operations that run when called.
 */
#include "dressing/m6/M6CaredonAP2.hpp"

#include "dressing/MomentActions.hpp"

void M6CaredonAP2::describe(engine::TypeBuilder<M6CaredonAP2>& b) {
    using S = M6CaredonAP2;
    b.privateField("startPositionPlayer", &S::startPositionPlayer)
        .privateField("OnStartMoment", &S::OnStartMoment)
        .op("StartMoment", &S::StartMoment)
        .op("ExitMoment", &S::ExitMoment);
}

void M6CaredonAP2::start() { dressing::placePlayer(startPositionPlayer.get(), this, "M6CaredonAP2.start"); }

void M6CaredonAP2::StartMoment() {
    // The event list is raised before the request to show the document.
    OnStartMoment.raise();
    dressing::showDocument(true, this, "StartMoment");
}

void M6CaredonAP2::ExitMoment(int index) { dressing::unloadSceneIndex(index, this, "ExitMoment"); }
