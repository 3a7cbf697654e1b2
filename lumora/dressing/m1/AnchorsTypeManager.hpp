#pragma once
// Switches the kind of action that a list of arm anchors accepts, all at once.
#include <vector>

#include "dressing/m1/ArmAnchor.hpp"

class AnchorsTypeManager : public engine::Behaviour {
    ENGINE_COMPONENT(AnchorsTypeManager, engine::Behaviour)
public:
    std::vector<engine::Ref<ArmAnchor>> AnchorList;

    // TypeIndex is the kind's value (0 None ... 5 Fingers); any other index changes no anchor.
    void SetAnchorsType(int TypeIndex);
};
