#pragma once
// Number and value text shared by the log and every component, so that the same value always
// prints the same way.
#include <string>

#include "engine/math.hpp"

namespace engine::text {

// Shortest text that reads back as the same value, taken from the value's own precision (a float
// is never widened first). Plain notation unless the decimal exponent is >= 15 or < -4, then
// "1.5E+16" / "1E-05". Negative zero is "0"; "NaN", "Infinity", "-Infinity".
std::string general(float v);
std::string general(double v);

// Fixed decimals ("F2"). The exact binary value is rounded half away from zero, so 0.125 gives
// "0.13" while 1.005 (stored just below) gives "1.00". Results that are zero carry no sign.
// decimals < 0 counts as 0.
std::string fixed(double v, int decimals);
std::string fixed(float v, int decimals);

// At least minDigits digits, zero padded, sign first ("D2": -5 -> "-05").
std::string digits(long long v, int minDigits);

// "(1.00, 2.00, 3.00)": each component with two decimals.
std::string vec(const Vec2& v);
std::string vec(const Vec3& v);
std::string vec(const Vec4& v);

std::string boolean(bool v);  // "True" / "False"

}  // namespace engine::text
