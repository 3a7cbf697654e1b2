#pragma once
// The showcase's preference keys (one table for its three scenes) and the stored mock-up load
// shared by the main scene and the slider editor.
#include "engine/engine.hpp"

namespace showcase {

inline constexpr const char* kPosX = "posXValue";
inline constexpr const char* kPosY = "posYValue";
inline constexpr const char* kPosZ = "posZValue";
inline constexpr const char* kScale = "scaleValue";
inline constexpr const char* kPointSelected = "pointSelected";
inline constexpr const char* kGoback = "Goback";

// No "posYValue" stored: world position (0, 0, 0) and scale 1, no log. Otherwise the stored
// position and uniform scale (a missing key reads 0), logged as "Loaded Position: (...)" and
// "Loaded Scale: (...)".
void loadMockup(engine::Transform& mockup, const engine::Object* context);

}  // namespace showcase
