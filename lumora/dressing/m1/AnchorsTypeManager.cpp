/*
 * Sets one action kind on all listed anchors, taking it as a plain number and logging any missing
 * anchor without stopping.
 */
#include "dressing/m1/AnchorsTypeManager.hpp"

#include <string>

void AnchorsTypeManager::describe(engine::TypeBuilder<AnchorsTypeManager>& b) {
    b.field("AnchorList", &AnchorsTypeManager::AnchorList).op("SetAnchorsType", &AnchorsTypeManager::SetAnchorsType);
}

void AnchorsTypeManager::SetAnchorsType(int TypeIndex) {
    // The check accepts None to Fingers inclusive, so these must stay the lowest and highest
    // enumerators; a kind added outside them would be refused.
    if (TypeIndex < static_cast<int>(anchorsTypes::None) || TypeIndex > static_cast<int>(anchorsTypes::Fingers)) {
        engine::log::debug("SetAnchorsType skipped: " + std::to_string(TypeIndex) + " is not a kind of action", this);
        return;
    }
    const auto type = static_cast<anchorsTypes>(TypeIndex);
    for (std::size_t i = 0; i < AnchorList.size(); ++i) {
        if (ArmAnchor* anchor = AnchorList[i].get()) anchor->currentType = type;
        else engine::log::debug("SetAnchorsType: anchor " + std::to_string(i) + " is missing", this);
    }
}
