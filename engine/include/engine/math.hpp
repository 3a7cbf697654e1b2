#pragma once
// Vector and rotation math on top of glm.
// Conventions: Y up, +Z forward, +X right; angles in degrees. Euler angles apply Z, then X, then Y
// (q = qY * qX * qZ) and read back in [0, 360).
// No GLM_FORCE_* switches: glm's defaults (radians, w-first quaternion constructor) hold
// everywhere, so a file that includes glm directly agrees with this one.
#include <limits>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // constructor order is (w, x, y, z)
using Mat4 = glm::mat4;

struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    bool operator==(const Color&) const = default;

    // t is clamped to [0, 1].
    static Color lerp(const Color& from, const Color& to, float t);
    static Color lerpUnclamped(const Color& from, const Color& to, float t);
};

namespace math {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Rotations
Quat fromEuler(Vec3 degrees);
// Each component in [0, 360). At pitch +-90 the roll reads back as 0 and the yaw carries the rest.
Vec3 toEuler(Quat q);
Quat angleAxis(float degrees, Vec3 axis);  // zero axis -> identity
Quat fromToRotation(Vec3 from, Vec3 to);   // shortest arc; zero input -> identity
// Rotation whose +Z is forward and whose +Y leans towards up. Zero forward -> identity.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3(0.0f, 1.0f, 0.0f));
Quat slerp(Quat from, Quat to, float t);  // t clamped to [0, 1], shortest path
Quat slerpUnclamped(Quat from, Quat to, float t);
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
float angle(Quat a, Quat b);        // degrees, in [0, 180]
float angle(Vec3 from, Vec3 to);    // degrees, in [0, 180]; zero vector -> 0
Vec3 rotate(Quat q, Vec3 v);
Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);

// Scalars and vectors
float clamp01(float v);
float lerp(float a, float b, float t);  // t clamped
float lerpUnclamped(float a, float b, float t);
Vec3 lerp(Vec3 a, Vec3 b, float t);     // t clamped
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t);
float inverseLerp(float a, float b, float value);  // clamped to [0, 1]; a == b -> 0
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistanceDelta);
// Critically damped follow. velocity is carried between calls. deltaTime <= 0 changes nothing.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = kInfinity);
float deltaAngle(float current, float target);  // in (-180, 180]
float repeat(float t, float length);            // in [0, length); length <= 0 -> 0
float pingPong(float t, float length);          // in [0, length]
bool approximately(float a, float b);

}  // namespace math
}  // namespace engine
