#pragma once
// Changes the tag of its own object (a hand), so that what the arm anchors compare can change
// during the moment.
#include <string>

#include "engine/engine.hpp"

class HandTagManager : public engine::Behaviour {
    ENGINE_COMPONENT(HandTagManager, engine::Behaviour)
public:
    // The tag must be one of the project's tags; the engine refuses any other.
    void ChangeTag(std::string tag);
};
