#pragma once
// When enabled, destroys every other active object of the configured name.
#include <string>

#include "engine/engine.hpp"

class RemoveObjectsWithSameName : public engine::Behaviour {
    ENGINE_COMPONENT(RemoveObjectsWithSameName, engine::Behaviour)
public:
    std::string objectName = "name";

protected:
    void onEnabled() override;
};
