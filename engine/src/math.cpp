#include "engine/math.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Color Color::lerp(const Color& from, const Color& to, float t) {
    return lerpUnclamped(from, to, math::clamp01(t));
}

Color Color::lerpUnclamped(const Color& from, const Color& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

namespace math {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// Rotations are built and read in double so that whole angles survive the float round trip.
glm::dquat toDouble(Quat q) { return glm::dquat(q.w, q.x, q.y, q.z); }
Quat toFloat(const glm::dquat& q) {
    return Quat(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
                static_cast<float>(q.z));
}

glm::dquat axisRotation(double degrees, const glm::dvec3& unitAxis) {
    // Reduce first: sin/cos of a large angle in radians lose the whole degrees.
    const double half = std::fmod(degrees, 360.0) * kDegToRad * 0.5;
    return glm::dquat(std::cos(half), unitAxis * std::sin(half));
}

// An angle in [0, 360). Results within float noise of a full turn read as 0, so that a
// rotation that is really "none" never shows up as 359.99997.
float wrapDegrees(double degrees) {
    constexpr double kSnap = 1e-4;
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) d += 360.0;
    if (d < kSnap || d > 360.0 - kSnap) return 0.0f;
    return static_cast<float>(d);
}

}  // namespace

Quat fromEuler(Vec3 degrees) {
    const glm::dquat qx = axisRotation(degrees.x, {1.0, 0.0, 0.0});
    const glm::dquat qy = axisRotation(degrees.y, {0.0, 1.0, 0.0});
    const glm::dquat qz = axisRotation(degrees.z, {0.0, 0.0, 1.0});
    return toFloat(qy * qx * qz);
}

Vec3 toEuler(Quat q) {
    glm::dquat d = toDouble(q);
    const double len = glm::length(d);
    if (!(len > 0.0)) return Vec3(0.0f);
    d = d / len;

    // For R = Ry * Rx * Rz (rows r, columns c):
    //   R[1][2] = -sin x          R[1][0], R[1][1] = cos x * (sin z, cos z)
    //   R[0][2], R[2][2] = cos x * (sin y, cos y)
    const glm::dmat3 m = glm::mat3_cast(d);  // column-major: m[c][r]
    auto R = [&m](int r, int c) { return m[c][r]; };

    const double cosX = std::hypot(R(1, 0), R(1, 1));
    const double x = std::atan2(-R(1, 2), cosX);

    double y;
    // Below this the yaw/roll split is float noise; treat it as gimbal lock and put it all in yaw.
    constexpr double kLocked = 1e-5;
    if (cosX > kLocked) {
        y = std::atan2(R(0, 2), R(2, 2));
    } else if (-R(1, 2) > 0.0) {
        y = std::atan2(R(0, 1), R(0, 0));   // pitch +90: row 0 is (cos(y-z), sin(y-z))
    } else {
        y = std::atan2(-R(0, 1), R(0, 0));  // pitch -90: row 0 is (cos(y+z), -sin(y+z))
    }
    // Roll solved against the chosen yaw from the rows that stay large near the lock, so the
    // three angles always rebuild the same rotation.
    const double sy = std::sin(y), cy = std::cos(y);
    const double z = std::atan2(sy * R(2, 1) - cy * R(0, 1), cy * R(0, 0) - sy * R(2, 0));

    return Vec3(wrapDegrees(x * kRadToDeg), wrapDegrees(y * kRadToDeg), wrapDegrees(z * kRadToDeg));
}

Quat angleAxis(float degrees, Vec3 axis) {
    const double len = glm::length(glm::dvec3(axis));
    if (!(len > 0.0) || !std::isfinite(len) || !std::isfinite(degrees)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    return toFloat(axisRotation(degrees, glm::dvec3(axis) / len));
}

Quat fromToRotation(Vec3 from, Vec3 to) {
    const glm::dvec3 a(from), b(to);
    const double la = glm::length(a), lb = glm::length(b);
    if (!(la > 0.0) || !(lb > 0.0) || !std::isfinite(la) || !std::isfinite(lb)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::dvec3 u = a / la, v = b / lb;
    const double c = glm::dot(u, v);
    if (c < -1.0 + 1e-12) {
        // Opposite: half a turn about any axis perpendicular to from.
        glm::dvec3 axis = glm::cross(u, glm::dvec3(1.0, 0.0, 0.0));
        if (glm::length(axis) < 1e-6) axis = glm::cross(u, glm::dvec3(0.0, 1.0, 0.0));
        axis = glm::normalize(axis);
        return toFloat(glm::dquat(0.0, axis));
    }
    return toFloat(glm::normalize(glm::dquat(1.0 + c, glm::cross(u, v))));
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    const glm::dvec3 f0(forward);
    const double lf = glm::length(f0);
    if (!(lf > 0.0) || !std::isfinite(lf)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::dvec3 f = f0 / lf;
    glm::dvec3 right = glm::cross(glm::dvec3(up), f);
    const double lr = glm::length(right);
    if (!(lr >= 1e-9) || !std::isfinite(lr)) {
        // Up is zero, not finite or along forward: no roll to honour, take the shortest turn from +Z.
        return fromToRotation(Vec3(0.0f, 0.0f, 1.0f), forward);
    }
    right /= lr;
    const glm::dvec3 u = glm::cross(f, right);
    const glm::dmat3 basis(right, u, f);  // columns: images of +X, +Y, +Z
    return toFloat(glm::normalize(glm::quat_cast(basis)));
}

Quat slerpUnclamped(Quat from, Quat to, float t) {
    const glm::dquat a = toDouble(from);
    glm::dquat b = toDouble(to);
    double c = glm::dot(a, b);
    if (c < 0.0) {  // q and -q are the same rotation; go the short way
        b = -b;
        c = -c;
    }
    glm::dquat r;
    if (c > 1.0 - 1e-9) {
        r = a + (b - a) * static_cast<double>(t);
    } else {
        const double theta = std::acos(std::min(c, 1.0));
        const double s = std::sin(theta);
        r = a * (std::sin((1.0 - t) * theta) / s) + b * (std::sin(t * theta) / s);
    }
    const double len = glm::length(r);
    if (!(len > 0.0)) return from;
    return toFloat(r / len);
}

Quat slerp(Quat from, Quat to, float t) { return slerpUnclamped(from, to, clamp01(t)); }

float angle(Quat a, Quat b) {
    // Angle of the relative rotation; atan2 keeps small angles accurate where acos would not.
    const glm::dquat d = glm::conjugate(toDouble(a)) * toDouble(b);
    const double v = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return static_cast<float>(2.0 * std::atan2(v, std::abs(d.w)) * kRadToDeg);
}

float angle(Vec3 from, Vec3 to) {
    const glm::dvec3 a(from), b(to);
    if (!(glm::length(a) > 0.0) || !(glm::length(b) > 0.0)) return 0.0f;
    return static_cast<float>(std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b)) *
                              kRadToDeg);
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
    const float total = angle(from, to);
    if (total == 0.0f) return to;
    const float t = std::min(1.0f, maxDegrees / total);
    if (t == 1.0f) return to;
    return slerpUnclamped(from, to, t);
}

Vec3 rotate(Quat q, Vec3 v) { return q * v; }

Mat4 trs(Vec3 position, Quat rotation, Vec3 scale) {
    Mat4 m = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(glm::normalize(rotation));
    return glm::scale(m, scale);
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float lerp(float a, float b, float t) { return lerpUnclamped(a, b, clamp01(t)); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return lerpUnclamped(a, b, clamp01(t)); }
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

float inverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return clamp01((value - a) / (b - a));
}

float moveTowards(float current, float target, float maxDelta) {
    const float diff = target - current;
    if (std::abs(diff) <= maxDelta) return target;
    return current + (diff > 0.0f ? maxDelta : -maxDelta);
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
    const Vec3 diff = target - current;
    const float dist = glm::length(diff);
    if (dist == 0.0f || dist <= maxDistanceDelta) return target;
    return current + diff / dist * maxDistanceDelta;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Polynomial stand-in for exp(-x), close enough for the range a frame covers.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    const float change = std::clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the real target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    Vec3 change = current - target;
    const float len = glm::length(change);
    if (len > maxChange) change = change / len * maxChange;
    target = current - change;
    const Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vec3 output = target + (change + temp) * decay;
    if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = Vec3(0.0f);
    }
    return output;
}

float repeat(float t, float length) {
    if (!(length > 0.0f) || !std::isfinite(t)) return 0.0f;
    // In double with fmod, so a huge t over a tiny length still lands inside the length.
    float r = static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(length)));
    // A tiny negative t lands on length after rounding; that is the same place as 0.
    if (r < 0.0f) r += length;
    if (r >= length) r = 0.0f;
    return r;
}

float pingPong(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    const float r = repeat(t, length * 2.0f);
    return length - std::abs(r - length);
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

bool approximately(float a, float b) {
    const float tolerance = std::max(1e-6f * std::max(std::abs(a), std::abs(b)), FLT_EPSILON * 8.0f);
    return std::abs(b - a) < tolerance;
}

}  // namespace math
}  // namespace engine
