#pragma once
// What the moment managers ask of the hub and the shell. Each action reaches a class-wide
// singleton; when that singleton is missing (the hub is not loaded) the action alone is skipped
// with a warning naming the calling operation, and the caller goes on with its other steps.
#include "engine/engine.hpp"

namespace dressing {

// The player rig takes the start point's world pose.
void placePlayer(engine::Transform* start, const engine::Object* caller, const char* op);
// Shows or hides the shared document object.
void showDocument(bool visible, const engine::Object* caller, const char* op);
void selectCharacter(int index, const engine::Object* caller, const char* op);
void hideCharacters(const engine::Object* caller, const char* op);
void loadSceneIndex(int index, const engine::Object* caller, const char* op);
void unloadSceneIndex(int index, const engine::Object* caller, const char* op);

// The moment-6 choice; neither branch while no branch record exists (moment 6 never loaded).
struct Branch {
    bool m6_1 = false;
    bool m6_2 = false;
    bool chosen() const { return m6_1 || m6_2; }
};
Branch chosenBranch();

}  // namespace dressing
