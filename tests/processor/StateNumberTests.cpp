// Numbers in the text of a state block: read as JUCE's own conversion reads
// them, but defined for every text, including those whose digits would
// overflow JUCE's int arithmetic.

#include "StateText.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

using tesk::readStateNumber;

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0 || (std::isnan (a) && std::isnan (b));
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// What the processor read from this text before: JUCE's conversion.
double juceReading (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str()).getDoubleValue();
}

// How this processor writes a value into its state: a float parameter or
// depth as a double property, in JUCE's text form.
std::string writtenText (float value)
{
    return juce::var (static_cast<double> (value)).toString().toStdString();
}

std::string digits (std::mt19937& rng, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char> ('0' + rng() % 10);
    return s;
}

// Number texts of every shape JUCE's conversion reads without overflowing:
// signs, white space, leading zeros, up to 40 digits on either side of the
// point, exponents of up to eight digits, and text after the number.
std::string randomNumberText (std::mt19937& rng)
{
    static const char* const spaces[] = { "", "", "", " ", "\t", "\n " };
    static const char* const signs[] = { "", "", "-", "+" };
    static const char* const tails[] = { "", "", "", "x", " 5", ".5", "e" };

    std::string s = spaces[rng() % std::size (spaces)];
    s += signs[rng() % std::size (signs)];
    if (rng() % 4 == 0)
        s += std::string (rng() % 4, '0');
    s += digits (rng, static_cast<int> (rng() % 41));
    if (rng() % 3 != 0)
        s += "." + digits (rng, static_cast<int> (rng() % 41));
    if (rng() % 2 == 0)
    {
        s += rng() % 2 == 0 ? "e" : "E";
        s += signs[rng() % std::size (signs)];
        // Mostly near the limits of a double, sometimes far beyond them.
        const int exponentDigits = rng() % 5 == 0 ? 1 + static_cast<int> (rng() % 8) : 3;
        s += digits (rng, exponentDigits);
    }
    return s + tails[rng() % std::size (tails)];
}

TEST (StateNumber, ReadsWellFormedTextAsJuceDoes)
{
#if JUCE_MINGW
    GTEST_SKIP() << "JUCE's MinGW build converts text with its own, approximate arithmetic; here the reading rounds "
                    "correctly (every value this program writes reads the same: see the next test)";
#endif

    std::vector<std::string> texts {
        "0",
        "-0",
        "-0.0",
        ".",
        "-.",
        ".5",
        "5.",
        "5.e3",
        "1e",
        "1e-",
        "e5",
        "-e5",
        "0e400",
        "-0e400",
        "0e-400",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "-1e309",
        "1e310",
        "2.2250738585072014e-308",
        "4.9406564584124654e-324",
        "0.00000000000000000000000000000000000000001e-290",
        "123456789012345678901234567890",
        "1234567890123456789.5",
        "0.1234567890123456789012",
        "-0.000012345678901234567",
        "nan",
        "NaN",
        "-nan",
        "inf",
        "-Infinity",
        "INF",
        "in",
        "n",
        "na",
        "x1",
        "",
        " \t\r\n 42",
        "+-1",
        "- 1",
        "1" + std::string (400, '0'),
        "-1" + std::string (400, '0'),
        "0." + std::string (400, '0') + "1",
        "1" + std::string (400, '0') + "e-390",
    };

    std::mt19937 rng (20261214);
    for (int i = 0; i < 20000; ++i)
        texts.push_back (randomNumberText (rng));

    // Doubles in JUCE's own text form, with all the digits it writes.
    for (int i = 0; i < 20000; ++i)
    {
        const auto bits = (static_cast<uint64_t> (rng()) << 32) | rng();
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        if (std::isfinite (value))
            texts.push_back (juce::var (value).toString().toStdString());
    }

    int mismatches = 0;
    for (const auto& text : texts)
        if (! sameBits (readStateNumber (text.c_str()), juceReading (text)) && ++mismatches <= 10)
            ADD_FAILURE() << '"' << text << "\" reads " << readStateNumber (text.c_str()) << ", JUCE reads "
                          << juceReading (text);
    EXPECT_EQ (mismatches, 0);
}

TEST (StateNumber, EveryFloatThisProcessorWritesReadsBackAsBefore)
{
    std::vector<float> values { 0.0f,
                                -0.0f,
                                1.0f,
                                -1.0f,
                                0.1f,
                                0.34f,
                                1.0f / 3.0f,
                                0.22f,
                                -6.0f,
                                1800.0f,
                                20000.0f,
                                16777216.0f,
                                1.0e-7f,
                                1.0e-5f,
                                9.99999e-6f,
                                1.0e-4f,
                                999999.94f,
                                1.0e6f,
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::lowest(),
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(),
                                -std::numeric_limits<float>::denorm_min(),
                                std::nextafter (std::numeric_limits<float>::min(), 0.0f),
                                std::nextafter (1.0f, 0.0f),
                                std::nextafter (1.0f, 2.0f) };

    // A stride through every finite float, denormals included.
    for (uint64_t bits = 7; bits <= 0xffffffffu; bits += 40009)
    {
        const auto b = static_cast<uint32_t> (bits);
        float value;
        std::memcpy (&value, &b, sizeof (value));
        if (std::isfinite (value))
            values.push_back (value);
    }

    int mismatches = 0;
    for (const float value : values)
    {
        const auto text = writtenText (value);
        const auto read = static_cast<float> (readStateNumber (text.c_str()));
        const auto before = static_cast<float> (juceReading (text));
        if ((! sameBits (read, value) || ! sameBits (read, before)) && ++mismatches <= 10)
            ADD_FAILURE() << value << " written as \"" << text << "\" reads " << read << ", JUCE reads " << before;
    }
    EXPECT_EQ (mismatches, 0);
}

// Texts whose digits overflow the int arithmetic of JUCE's conversion: they
// read as the limit their exponent points to.
TEST (StateNumber, OverflowingTextsReadAsTheirLimits)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        std::string text;
        double expected;
    } rows[] = {
        { "1e2147483648", inf },
        { "1e99999999999999999999", inf },
        { "-1e99999999999999999999", -inf },
        { "1e+" + std::string (5000, '9'), inf },
        { "1e-99999999999999999999", 0.0 },
        { "-1e-99999999999999999999", -0.0 },
        { "0.5e-2147483649", 0.0 },
        { "1e-" + std::string (30, '0') + "5", 1.0e-5 },
        { "1" + std::string (5000, '0'), inf },
        { "-1" + std::string (5000, '0'), -inf },
        { "1" + std::string (4999, '0') + "e-4990", 1.0e9 },
        { "25" + std::string (3000, '0') + "e-3000", 25.0 },
        { "1" + std::string (199999, '0') + "e-199990", 1.0e9 },
        { "0." + std::string (5000, '0') + "1", 0.0 },
        { std::string (3000, '9') + "e-99999999999999999999", 0.0 },
    };

    for (const auto& row : rows)
        EXPECT_TRUE (sameBits (readStateNumber (row.text.c_str()), row.expected))
            << row.text.substr (0, 40) << "... reads " << readStateNumber (row.text.c_str());
}

} // namespace
