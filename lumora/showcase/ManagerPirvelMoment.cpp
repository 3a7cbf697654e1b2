/*
 * Carries the point chosen in the main scene over to the scenes that follow, using the stored
 * index as the link. In awake both classes read that index, keep it in selectedPoint and copy a
 * reference pose onto an object found by tag. The first class also activates the point's content,
 * plays an animation for some points and loads or unloads numbered scenes. Each class has its own
 * way back to the main scene: ResetGame at once with the return flag stored, goToMainScene after a
 * short delay and without touching that flag.
 */
#include "showcase/ManagerPirvelMoment.hpp"

#include "engine/prefs.hpp"
#include "showcase/MockupPreferences.hpp"

using engine::log::debug;

namespace {
constexpr const char* kNoPoint = "El punto seleccionadono existe";
constexpr const char* kNoPlayer = "No se encontró el player";

// The negative case is settled before the cast to an unsigned type. For a size of 3, indices 0 to
// 2 pass while -1 and 3 fail; an empty list accepts no index.
bool inRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }
}  // namespace

// ---- point scene ---------------------------------------------------------------------------------

engine::Static<engine::Signal<int>> ManagerPirvelMoment1::OnMomentChange;

void ManagerPirvelMoment1::describe(engine::TypeBuilder<ManagerPirvelMoment1>& b) {
    b.field("selectedPoint", &ManagerPirvelMoment1::selectedPoint)
        .field("pointsReference", &ManagerPirvelMoment1::pointsReference)
        .privateField("playerPositionNew", &ManagerPirvelMoment1::playerPositionNew)
        .field("moments", &ManagerPirvelMoment1::moments)
        .field("animators", &ManagerPirvelMoment1::animators)
        .op("PositionPlayerInPointSelected", &ManagerPirvelMoment1::PositionPlayerInPointSelected)
        .op("LoadMoment", &ManagerPirvelMoment1::LoadMoment)
        .op("UnloadMoment", &ManagerPirvelMoment1::UnloadMoment)
        .op("ResetGame", &ManagerPirvelMoment1::ResetGame);
}

std::string ManagerPirvelMoment1::momentSceneName(int moment) { return "RM-PirvelMoment" + std::to_string(moment); }

void ManagerPirvelMoment1::awake() {
    // A missing key reads 0, so a scene opened without a choice behaves as if the first point had
    // been chosen.
    const int p = engine::preferences().getInt(showcase::kPointSelected, 0);
    selectedPoint = p;
    PositionPlayerInPointSelected(p);
}

// Runs three independent steps: placement, content and animation. pointsReference, moments and
// animators are each checked against their own size, so one list may be shorter than the others
// without stopping the remaining steps.
void ManagerPirvelMoment1::PositionPlayerInPointSelected(int p) {
    if (!inRange(p, pointsReference.size())) {
        engine::log::error(kNoPoint, this);
    } else {
        playerPositionNew = pointsReference.at(static_cast<std::size_t>(p));
        if (engine::Transform* pose = playerPositionNew.get()) {
            if (engine::SceneObject* player = runtime().findWithTag(kPlayerTag)) {
                player->transform().setPosition(pose->position());
                player->transform().setRotation(pose->rotation());
            } else {
                engine::log::error(kNoPlayer, this);
            }
        } else {
            debug("ManagerPirvelMoment1: point " + std::to_string(p) + " has no pose, placement skipped", this);
        }
    }
    // The point's content whatever became of the placement.
    if (inRange(p, moments.size())) {
        if (engine::SceneObject* content = moments.at(static_cast<std::size_t>(p)).get()) content->setActive(true);
    } else {
        debug("ManagerPirvelMoment1: no content for point " + std::to_string(p), this);
    }
    // The animator index equals the point number, so entry 1 of animators is not used here even
    // though its place in the list must exist for point 2 to find entry 2. Other points play
    // nothing.
    if (p == 0) playState(0, "R");
    else if (p == 2) playState(2, "L");
}

// An index past the end and an unset entry both end up as null and share one debug line.
void ManagerPirvelMoment1::playState(std::size_t entry, const char* state) {
    engine::Animator* animator = entry < animators.size() ? animators.at(entry).get() : nullptr;
    if (!animator) {
        debug("ManagerPirvelMoment1: no animator " + std::to_string(entry) + ", \"" + state + "\" skipped", this);
        return;
    }
    animator->play(state);
}

// Moment 2 gives the scene name "RM-PirvelMoment2". The signal is raised on every call, also when
// the scene was already loaded, and it does not wait for the asynchronous load to finish.
void ManagerPirvelMoment1::LoadMoment(int moment) {
    const std::string name = momentSceneName(moment);
    if (!runtime().isLoaded(name)) runtime().loadSceneAsync(name, engine::LoadMode::Additive);
    if (!OnMomentChange->empty()) OnMomentChange->raise(moment);
}

// The scene LoadMoment loaded, under the same name.
void ManagerPirvelMoment1::UnloadMoment(int moment) {
    const std::string name = momentSceneName(moment);
    if (runtime().isLoaded(name)) runtime().unloadSceneAsync(name);
}

void ManagerPirvelMoment1::ResetGame() {
    // Stored before the load, so ManagerPirvel::start finds 1 and reopens the 3D interactions.
    engine::preferences().setInt(showcase::kGoback, 1);
    runtime().loadScene(kMainScene, engine::LoadMode::Single);
}

// ---- panel placer --------------------------------------------------------------------------------

void ManagerPirvelMoment2::describe(engine::TypeBuilder<ManagerPirvelMoment2>& b) {
    b.field("selectedPoint", &ManagerPirvelMoment2::selectedPoint)
        .field("positionPanelReferences", &ManagerPirvelMoment2::positionPanelReferences)
        .privateField("positionPanelNew", &ManagerPirvelMoment2::positionPanelNew)
        .op("PositionPanelInPointSelected", &ManagerPirvelMoment2::PositionPanelInPointSelected)
        .op("goToMainScene", &ManagerPirvelMoment2::goToMainScene);
}

void ManagerPirvelMoment2::awake() {
    const int p = engine::preferences().getInt(showcase::kPointSelected, 0);
    selectedPoint = p;
    PositionPanelInPointSelected(p);
}

// Here the steps depend on each other, unlike the player's placement: an index out of range, an
// unset pose or a missing panel ends the method with the panel unmoved.
void ManagerPirvelMoment2::PositionPanelInPointSelected(int p) {
    if (!inRange(p, positionPanelReferences.size())) {
        engine::log::error(kNoPoint, this);
        return;
    }
    positionPanelNew = positionPanelReferences.at(static_cast<std::size_t>(p));
    engine::Transform* pose = positionPanelNew.get();
    if (!pose) {
        debug("ManagerPirvelMoment2: point " + std::to_string(p) + " has no pose, placement skipped", this);
        return;
    }
    engine::SceneObject* panel = runtime().findWithTag(kPanelTag);
    if (!panel) {
        engine::log::error(kNoPlayer, this);
        return;
    }
    panel->transform().setPosition(pose->position());
    panel->transform().setRotation(pose->rotation());
    // The reference also dictates the panel's size, so its local scale matters in the scene; the
    // player takes only position and rotation.
    panel->transform().setLocalScale(pose->localScale());
}

void ManagerPirvelMoment2::goToMainScene() { startRoutine(DelayedSceneLoad(), "DelayedSceneLoad"); }

// Waits kDelay, 0.5 s, before the load. The wait suspends this routine only, so goToMainScene
// returns to its caller straight away.
engine::Routine ManagerPirvelMoment2::DelayedSceneLoad() {
    co_await engine::waitSeconds(kDelay);
    runtime().loadScene(kMainScene, engine::LoadMode::Single);
}
