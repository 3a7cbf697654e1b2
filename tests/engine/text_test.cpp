/*
 * Checks how numbers, vectors and booleans are turned into text, and how a log entry gets its
 * context name. The number tests are tables of a value and its expected string, walked by one loop
 * each, with the awkward values kept together: ties, carries, signed zero, exponent limits and
 * non-finite numbers. The float and double tables differ on purpose, since the same decimal is
 * stored differently in each type.
 */
#include "engine/text.hpp"

#include <cfloat>
#include <climits>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio.hpp"
#include "engine/render.hpp"
#include "fixture.hpp"

namespace {

using engine::text::boolean;
using engine::text::digits;
using engine::text::fixed;
using engine::text::general;

// T selects the overload under test. The type matters: 0.9f prints as 0.9 when formatted as a
// float, but as 0.8999999761581421 once widened to double.
template <class T>
struct GeneralCase {
    T value;
    const char* expected;
};

// Kept in variables so the products are float products, as in the components.
const float kScore = 12.345f;
const float kRatio = 0.9f;

TEST(TextGeneral, FloatIsShortestTextOfTheFloatItself) {
    // Shortest means the fewest digits that read back as the same float. 123456789.0f is stored as
    // 123456792, eight digits (12345679) already identify it, and the last place is filled with a
    // zero, giving 123456790.
    const GeneralCase<float> cases[] = {
        {kScore * 100.0f, "1234.5"},  // a widened double would print 1234.50002670288
        {kRatio * 100.0f, "90"},
        {12.5f, "12.5"},
        {0.1f, "0.1"},
        {-12.5f, "-12.5"},
        {123456789.0f, "123456790"},
        {1e14f, "100000000000000"},  // last plain exponent
        {1e15f, "1E+15"},
        {1.5e16f, "1.5E+16"},
        {FLT_MAX, "3.4028235E+38"},
        {0.0001f, "0.0001"},  // last plain negative exponent
        {0.00012345f, "0.00012345"},
        {1e-5f, "1E-05"},
        {-2.5e-7f, "-2.5E-07"},
        {1e-45f, "1E-45"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(general(c.value), c.expected) << c.expected;
}

TEST(TextGeneral, DoubleIsShortestTextOfTheDouble) {
    // Up to seventeen digits are needed here: 0.1 + 0.2 is not the double nearest to 0.3, so its
    // text must not be shortened to that. Plain notation ends at the same exponent as for floats.
    const GeneralCase<double> cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {static_cast<double>(0.9f), "0.8999999761581421"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
        {1e-5, "1E-05"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(general(c.value), c.expected) << c.expected;
}

struct FixedCase {
    double value;
    // Below zero it counts as zero, as the row with 3.7 and -1 shows.
    int decimals;
    const char* expected;
};

TEST(TextFixed, RoundsTheExactValueHalfAwayFromZero) {
    // Rounding looks at the stored binary value, not at the decimal that was typed. 0.125 is
    // exact, so it is a real tie and goes away from zero to 0.13. 1.005 is stored slightly below
    // itself and gives 1.00, while 2.345 is stored slightly above and gives 2.35.
    const FixedCase cases[] = {
        // exact binary ties
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        // decimal ties that are stored above or below the tie
        {2.345, 2, "2.35"},
        {1.005, 2, "1.00"},
        {2.675, 2, "2.67"},
        {0.045, 2, "0.04"},
        {-0.005, 2, "-0.01"},
        // carries
        {999.995, 2, "1000.00"},
        {9.5, 0, "10"},
        // zero and values that round to it carry no sign
        {-0.0, 2, "0.00"},
        {-0.004, 2, "0.00"},
        {-0.4, 0, "0"},
        // plain cases
        {3.0, 2, "3.00"},
        {1234.5678, 2, "1234.57"},
        {-7.25, 1, "-7.3"},
        {1e20, 0, "100000000000000000000"},
        {0.1, 20, "0.10000000000000000555"},
        {3.7, -1, "4"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
        {-std::numeric_limits<double>::infinity(), 2, "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixed(c.value, c.decimals), c.expected) << c.value << " F" << c.decimals;
}

TEST(TextFixed, FloatRoundsTheFloatsOwnValue) {
    struct Case {
        float value;
        int decimals;
        const char* expected;
    };
    // The float is judged by its own value: 0.045f is about 0.0450000018 and rounds up, 0.055f is
    // about 0.0549999997 and rounds down. The doubles of the same decimals go the other way.
    const Case cases[] = {
        {2.345f, 2, "2.35"},
        {1.005f, 2, "1.00"},  // its shortest text "1.005" would round up
        {0.045f, 2, "0.05"},  // the double 0.045 rounds down
        {0.055f, 2, "0.05"},  // the double 0.055 rounds up
        {0.1f, 9, "0.100000001"},
        {kRatio * 100.0f, 2, "90.00"},
        {-0.0f, 0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixed(c.value, c.decimals), c.expected) << c.value << " F" << c.decimals;
}

TEST(TextDigits, PadsToMinimumWithSignFirst) {
    struct Case {
        long long value;
        // Counts digits only; a minus sign comes on top, so -5 with a minimum of 2 becomes -05. A
        // minimum of 0 still prints the single digit of zero.
        int minDigits;
        const char* expected;
    };
    // LLONG_MIN is included because its magnitude is one more than LLONG_MAX: negating it as a
    // long long would overflow.
    const Case cases[] = {
        {7, 2, "07"},
        {-5, 2, "-05"},
        {123, 2, "123"},
        {0, 3, "000"},
        {0, 0, "0"},
        {-42, 1, "-42"},
        {LLONG_MIN, 2, "-9223372036854775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(digits(c.value, c.minDigits), c.expected) << c.expected;
}

TEST(TextValues, VectorsUseTwoDecimalsPerComponent) {
    EXPECT_EQ(engine::text::vec(engine::Vec3(1.0f, 2.0f, 3.0f)), "(1.00, 2.00, 3.00)");
    // Components follow the rules of fixed(): -0.001 rounds to zero and loses its sign, and the
    // exact tie 0.125 becomes 0.13.
    EXPECT_EQ(engine::text::vec(engine::Vec3(-0.001f, 0.125f, -1.5f)), "(0.00, 0.13, -1.50)");
    EXPECT_EQ(engine::text::vec(engine::Vec2(1.0f, 2.0f)), "(1.00, 2.00)");
    EXPECT_EQ(engine::text::vec(engine::Vec4(1.0f, 2.0f, 3.0f, 4.0f)), "(1.00, 2.00, 3.00, 4.00)");
}

TEST(TextValues, BooleansAreCapitalised) {
    EXPECT_EQ(boolean(true), "True");
    EXPECT_EQ(boolean(false), "False");
}

// ---- the log ---------------------------------------------------------------------------------

class LogTest : public support::EngineTest {};

TEST_F(LogTest, TheContextMayBeAnObjectAComponentOrAnAsset) {
    auto* o = rt().createObject("Speaker");
    auto* source = o->addComponent<engine::AudioSource>();
    auto clip = std::make_shared<engine::AudioClip>("chime", 1.0f);
    auto material = std::make_shared<engine::Material>("Glass");
    // Clears what creating the object and its component may have logged, so that the entries line
    // up one to one with the six calls below.
    clearLog();
    engine::log::warning("about an object", o);
    engine::log::info("about a component", source);
    engine::log::error("about a clip", clip);
    engine::log::debug("about a material", material);
    engine::log::info("about nothing");
    engine::log::info("about an absent clip", engine::Asset<engine::AudioClip>());
    std::vector<std::string> contexts;
    for (auto& e : engine::log::entries()) contexts.push_back(e.context);
    // A component is reported under its object's name, an asset under its own. No context and an
    // empty asset both give an empty string.
    EXPECT_EQ(contexts, (std::vector<std::string>{"Speaker", "Speaker", "chime", "Glass", "", ""}));
}

}  // namespace
