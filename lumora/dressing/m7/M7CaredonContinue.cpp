/*
 * Works in two steps around the shared next-scene selector: start stores the pair of scene indices
 * in it, and OpenSelection later opens its window. Both read the chosen branch and look the
 * selector up afresh, so neither relies on a pointer kept from the other.
 */
#include "dressing/m7/M7CaredonContinue.hpp"

#include "dressing/MomentActions.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

void M7CaredonContinue::describe(engine::TypeBuilder<M7CaredonContinue>& b) {
    using S = M7CaredonContinue;
    b.privateField("currentSceneNameCustom", &S::currentSceneNameCustom)
        .privateField("nextSceneNameCustomM6_1", &S::nextSceneNameCustomM6_1)
        .privateField("nextSceneNameCustomM6_2", &S::nextSceneNameCustomM6_2)
        .op("OpenSelection", &S::OpenSelection);
}

void M7CaredonContinue::start() {
    dressing::Branch branch = dressing::chosenBranch();
    if (!branch.chosen()) return;  // the selector keeps whatever pair it held
    UnLoadAndLoadNextScene* selector = UnLoadAndLoadNextScene::Instance();
    if (!selector) {
        engine::log::debug("M7CaredonContinue.start: handing the scenes over skipped, there is no next-scene selector",
                           this);
        return;
    }
    // Any choice other than m6_1 takes the M6_2 index. With current 8 and next scenes 9 and 10,
    // choosing M6_2 passes 8 and 10.
    selector->SelectScenes(currentSceneNameCustom, branch.m6_1 ? nextSceneNameCustomM6_1 : nextSceneNameCustomM6_2);
}

void M7CaredonContinue::OpenSelection() {
    // Without a choice start handed over no scenes, so the window is bypassed and this scene is
    // unloaded.
    if (!dressing::chosenBranch().chosen()) {
        dressing::unloadSceneIndex(currentSceneNameCustom, this, "OpenSelection");
        return;
    }
    UnLoadAndLoadNextScene* selector = UnLoadAndLoadNextScene::Instance();
    if (!selector) {
        engine::log::debug("OpenSelection: opening the selection window skipped, there is no next-scene selector",
                           this);
        return;
    }
    selector->OpenInterfaceSelect();
}
