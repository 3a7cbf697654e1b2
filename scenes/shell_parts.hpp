#pragma once
// The shell's hub objects that every additive experience starts from: the persistent scene
// loader, the next-scene selector with its selection window (Continue and Exit buttons) and an
// event system.
#include <string>
#include <vector>

#include "engine/engine.hpp"

class SceneAsynLoader;
class UnLoadAndLoadNextScene;

namespace scenes {

struct ShellObjects {
    SceneAsynLoader* loader = nullptr;
    UnLoadAndLoadNextScene* selector = nullptr;
};

ShellObjects buildShellObjects(engine::Scene& s, std::vector<std::string> sceneNames);

}  // namespace scenes
