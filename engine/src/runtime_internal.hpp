#pragma once
// Shared by the runtime's source files: runtime.cpp, scenes.cpp, objects.cpp, lifecycle.cpp,
// routine.cpp, invoke.cpp and frame.cpp.
#include <algorithm>
#include <cmath>
#include <queue>
#include <sstream>
#include <unordered_map>

#include "engine/runtime.hpp"

namespace engine {

namespace runtime_detail {
extern Runtime* g_current;  // the runtime being played (set by its constructor)
constexpr double kDueEpsilon = 1e-6;
constexpr int kMaxSceneRequestsPerFrame = 64;
constexpr int kTeardownRounds = 8;  // rounds of teardown that still wake what callbacks add
}  // namespace runtime_detail

using namespace runtime_detail;

}  // namespace engine
