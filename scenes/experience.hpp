#pragma once
// Experiences the player can run: each sets up its scenes and has a default session, by name.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace scenes {

struct Experience {
    std::string name;
    std::string description;
    // Registers the experience's scenes and build list on a fresh runtime.
    std::function<void(engine::Runtime&)> setup;
    // The built-in session script, used when no --script is given.
    std::string defaultScript;
    // Game seconds played when no --seconds is given.
    double defaultSeconds = 10.0;
    // The summary's extra words (a final score, ...); empty for none.
    std::function<std::string(engine::Runtime&)> summary;
};

// One per experience source file; experiences.cpp lists them all.
Experience bubbleQuizExperience();
Experience coasterExperience();
Experience dressingExperience();
Experience intervalQuizExperience();
Experience labExperience();
Experience scaleModelExperience();
Experience shellExperience();
Experience showcaseExperience();
Experience therapyExperience();
Experience workshopExperience();

// Every experience, sorted by name.
const std::vector<Experience>& experiences();
const Experience* findExperience(const std::string& name);

}  // namespace scenes
