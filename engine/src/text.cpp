/*
 * Turns numbers, vectors and booleans into text. Floating-point digits come from std::to_chars, so
 * the locale does not change the decimal point. There are two forms: general gives the shortest
 * digits that read back as the same value, with an exponent for very large or small ones, and
 * fixed gives a set number of decimals with halves rounded away from zero. Vectors use the fixed
 * form with two decimals.
 */
#include "engine/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace engine::text {
namespace {

// Exponent form outside this window of decimal exponents.
constexpr int kMinPlainExponent = -4;
constexpr int kMaxPlainExponent = 14;

// Splits the scientific text into bare digits and an exponent, then places the point itself.
// 1234.5 gives digits 12345 and exponent 3, so four digits go before the point. T stays float or
// double to the end, because widening a float first would lengthen its shortest digits.
template <class T>
std::string generalOf(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    if (v == 0) return "0";  // also negative zero

    // Shortest round-trip digits of the value at its own precision, as d.ddde[+-]xx.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));

    const bool negative = s.front() == '-';
    if (negative) s.remove_prefix(1);
    const std::size_t ePos = s.find('e');
    std::string mantissa;
    for (char c : s.substr(0, ePos))
        if (c != '.') mantissa += c;
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    std::string_view expText = s.substr(ePos + 1);
    const bool expNegative = expText.front() == '-';
    // std::from_chars does not accept a leading plus, so the sign is removed and applied by hand.
    if (expText.front() == '-' || expText.front() == '+') expText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    if (expNegative) exponent = -exponent;

    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(mantissa.size());
    if (exponent > kMaxPlainExponent || exponent < kMinPlainExponent) {
        out += mantissa[0];
        if (n > 1) {
            out += '.';
            out.append(mantissa, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        const int mag = exponent < 0 ? -exponent : exponent;
        // The exponent has at least two digits.
        if (mag < 10) out += '0';
        out += std::to_string(mag);
    } else if (exponent >= 0) {
        const int intDigits = exponent + 1;
        if (n <= intDigits) {
            out += mantissa;
            // 1500 has digits 15 and exponent 3: four integer digits are needed, so two zeros are
            // added.
            out.append(static_cast<std::size_t>(intDigits - n), '0');
        } else {
            out.append(mantissa, 0, static_cast<std::size_t>(intDigits));
            out += '.';
            out.append(mantissa, static_cast<std::size_t>(intDigits));
        }
    } else {
        out += "0.";
        // 0.0025 has digits 25 and exponent -3, so two zeros come between the point and the
        // digits.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += mantissa;
    }
    return out;
}

}  // namespace

std::string general(float v) { return generalOf(v); }
std::string general(double v) { return generalOf(v); }

std::string fixed(double v, int decimals) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    // A negative count is treated as 0, which also leaves out the point.
    decimals = std::max(decimals, 0);
    const bool negative = std::signbit(v);
    const double magnitude = std::abs(v);

    // Print the exact binary value (a double has at most 53 - exponent fraction digits), then
    // round that text; printing straight to `decimals` would round halves to even.
    int exponent2 = 0;
    std::frexp(magnitude, &exponent2);
    const int exactDigits = std::max(0, 53 - exponent2);
    // At least one digit beyond the kept ones is printed, because the rounding below reads it.
    const int precision = std::max(exactDigits, decimals + 1);
    // The extra room holds the integer part, up to 309 digits for the largest double, and the
    // point.
    std::string buf(static_cast<std::size_t>(precision) + 340, '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                                   std::chars_format::fixed, precision);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));

    const std::size_t dot = buf.find('.');
    const std::size_t keep = static_cast<std::size_t>(decimals);
    std::string digitsText = buf.substr(0, dot) + buf.substr(dot + 1, keep);
    // The text is exact, so its first dropped digit alone decides. A carry runs left through nines
    // and may add a digit: 99.5 without decimals goes from 99 to 00 to 100.
    if (buf[dot + 1 + keep] >= '5') {
        std::size_t i = digitsText.size();
        while (i > 0) {
            --i;
            if (digitsText[i] == '9') {
                digitsText[i] = '0';
            } else {
                ++digitsText[i];
                break;
            }
            if (i == 0) digitsText.insert(digitsText.begin(), '1');
        }
    }

    // A value that rounds to zero loses its sign: -0.001 with two decimals gives 0.00.
    const bool zero = digitsText.find_first_not_of('0') == std::string::npos;
    // Counted from the end, after the carry, so an added leading digit falls in the integer part.
    const std::size_t intDigits = digitsText.size() - keep;
    std::string out = negative && !zero ? "-" : "";
    out.append(digitsText, 0, intDigits);
    if (decimals > 0) {
        out += '.';
        out.append(digitsText, intDigits);
    }
    return out;
}

// Widening a float to double is exact, so this still rounds the float's own value.
std::string fixed(float v, int decimals) { return fixed(static_cast<double>(v), decimals); }

// Pads with zeros to minDigits, not counting the sign: -5 with 3 digits gives -005. Negating as
// unsigned also covers the smallest long long, whose magnitude does not fit the signed type.
std::string digits(long long v, int minDigits) {
    const unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string body = std::to_string(magnitude);
    const std::size_t width = static_cast<std::size_t>(std::max(minDigits, 1));
    if (body.size() < width) body.insert(0, width - body.size(), '0');
    return v < 0 ? "-" + body : body;
}

std::string vec(const Vec2& v) { return "(" + fixed(v.x, 2) + ", " + fixed(v.y, 2) + ")"; }

std::string vec(const Vec3& v) {
    return "(" + fixed(v.x, 2) + ", " + fixed(v.y, 2) + ", " + fixed(v.z, 2) + ")";
}

std::string vec(const Vec4& v) {
    return "(" + fixed(v.x, 2) + ", " + fixed(v.y, 2) + ", " + fixed(v.z, 2) + ", " +
           fixed(v.w, 2) + ")";
}

std::string boolean(bool v) { return v ? "True" : "False"; }

}  // namespace engine::text
