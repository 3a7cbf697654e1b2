/*
 * Keeps one list of experiences sorted by name, filled through registerExperience and read either
 * whole or by exact name.
 */
#include "experience.hpp"

#include <algorithm>

namespace scenes {
namespace {
// A function-local static, so the list exists before the first registration even when that runs
// during static initialisation.
std::vector<Experience>& registry() {
    static std::vector<Experience> all;
    return all;
}
}  // namespace

bool registerExperience(Experience experience) {
    auto& all = registry();
    auto pos = std::lower_bound(all.begin(), all.end(), experience.name,
                                [](const Experience& e, const std::string& n) { return e.name < n; });
    all.insert(pos, std::move(experience));
    return true;
}

const std::vector<Experience>& experiences() { return registry(); }

// The pointer leads into the vector, so a later registration, which may move the elements, can
// invalidate it.
const Experience* findExperience(const std::string& name) {
    for (const Experience& e : registry())
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace scenes
