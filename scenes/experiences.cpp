/*
 * Builds the table of experiences on first use, sorts it once by name and finds entries by linear
 * search. The table never changes afterwards, so pointers handed out by a lookup stay valid.
 */
#include "experience.hpp"

#include <algorithm>

namespace scenes {

// The one list of experiences; a new one is added here.
const std::vector<Experience>& experiences() {
    static const std::vector<Experience> all = [] {
        std::vector<Experience> v = {
            bubbleQuizExperience(), coasterExperience(), dressingExperience(), intervalQuizExperience(),
            labExperience(), scaleModelExperience(), shellExperience(), showcaseExperience(),
            therapyExperience(), workshopExperience(),
        };
        std::sort(v.begin(), v.end(), [](const Experience& a, const Experience& b) { return a.name < b.name; });
        return v;
    }();
    return all;
}

const Experience* findExperience(const std::string& name) {
    for (const Experience& e : experiences())
        if (e.name == name) return &e;
    // Names must match exactly, case included; otherwise the result is null.
    return nullptr;
}

}  // namespace scenes
