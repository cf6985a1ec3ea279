#include "StateText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace tesk
{

namespace
{
// A cursor over the text that reads a zero byte past the end, as the parser
// sees the end of its string.
class Scanner
{
public:
    Scanner (const char* t, std::size_t n) noexcept : text (t), size (n) {}

    char peek (std::size_t ahead = 0) const noexcept
    {
        const std::size_t at = pos + ahead;
        return at < size ? text[at] : '\0';
    }

    bool atEnd() const noexcept { return peek() == '\0'; }
    void advance (std::size_t n = 1) noexcept { pos += n; }

    bool startsWith (const char* s) const noexcept
    {
        for (std::size_t i = 0; s[i] != '\0'; ++i)
            if (peek (i) != s[i])
                return false;
        return true;
    }

    // Moves past the next occurrence of the terminator; false when it is missing.
    bool skipPast (const char* terminator) noexcept
    {
        const std::size_t length = std::strlen (terminator);
        while (! atEnd())
        {
            if (startsWith (terminator))
            {
                advance (length);
                return true;
            }
            advance();
        }
        return false;
    }

    void skipSpace() noexcept
    {
        while (isSpace (peek()))
            advance();
    }

    static bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The parser's identifier characters, limited to ASCII: a name with any
    // other character is refused rather than second-guessed.
    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    }

    // A name starts with a letter, '_' or ':' as XML requires; the parser
    // would read others but its elements would not be well formed.
    bool skipName() noexcept
    {
        const char first = peek();
        if (! ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_' || first == ':'))
            return false;
        while (isNameChar (peek()))
            advance();
        return true;
    }

private:
    const char* text;
    std::size_t size;
    std::size_t pos = 0;
};

bool isValidUtf8 (const char* text, std::size_t size) noexcept
{
    std::size_t i = 0;
    while (i < size && text[i] != '\0')
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        std::size_t extra = 0;
        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3;
        else
            return false;

        if (extra > size - i - 1)
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char> (text[i + k]) & 0xc0) != 0x80)
                return false;

        // No overlong forms, no surrogates, nothing above U+10FFFF.
        const auto second = static_cast<unsigned char> (extra > 0 ? text[i + 1] : 0);
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90)
            || (lead == 0xf4 && second > 0x8f))
            return false;

        i += extra + 1;
    }
    return true;
}

enum class Tag
{
    open,
    selfClosed,
    refused
};

// Reads a start tag after its '<': name, then attributes name="value" or
// name='value', then '>' or "/>".
Tag readStartTag (Scanner& s) noexcept
{
    if (! s.skipName())
        return Tag::refused;

    for (;;)
    {
        s.skipSpace();

        if (s.peek() == '/' && s.peek (1) == '>')
        {
            s.advance (2);
            return Tag::selfClosed;
        }

        if (s.peek() == '>')
        {
            s.advance();
            return Tag::open;
        }

        if (! s.skipName())
            return Tag::refused;

        s.skipSpace();
        if (s.peek() != '=')
            return Tag::refused;
        s.advance();
        s.skipSpace();

        const char quote = s.peek();
        if (quote != '"' && quote != '\'')
            return Tag::refused;
        s.advance();
        const char terminator[2] = { quote, '\0' };
        if (! s.skipPast (terminator))
            return Tag::refused;
    }
}
} // namespace

bool isPlainStateXml (const char* text, std::size_t size) noexcept
{
    if (text == nullptr || ! isValidUtf8 (text, size))
        return false;

    Scanner s (text, size);
    int depth = 0;

    for (;;)
    {
        s.skipSpace();

        if (s.atEnd())
            return true; // unfinished documents are the parser's to refuse

        if (s.peek() != '<')
            return false; // character data never occurs in a saved state

        if (s.startsWith ("<!--"))
        {
            s.advance (4);
            if (! s.skipPast ("-->"))
                return false;
            continue;
        }

        if (s.startsWith ("<?"))
        {
            s.advance (2);
            if (! s.skipPast ("?>"))
                return false;
            continue;
        }

        if (s.peek (1) == '!')
            return false; // DOCTYPE, CDATA and other declarations

        if (s.peek (1) == '/')
        {
            if (depth == 0 || ! s.skipPast (">"))
                return false;
            if (--depth == 0)
                return true; // the parser reads nothing after the root element
            continue;
        }

        s.advance();
        switch (readStartTag (s))
        {
            case Tag::refused:
                return false;
            case Tag::selfClosed:
                if (depth == 0)
                    return true;
                break;
            case Tag::open:
                if (++depth > maxStateNesting)
                    return false;
                break;
        }
    }
}

namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// JUCE keeps one digit more than a double needs, for the rounding; texts it
// wrote itself never have more.
constexpr int maxSignificantDigits = 18;

// An exponent written with more digits saturates here: far beyond the
// exponent of any finite double and beyond the count of digits any block can
// hold, so that digits beyond the kept ones still scale the value exactly,
// and far below the overflow of the arithmetic.
constexpr long long exponentLimit = 1000000000000000;
} // namespace

double readStateNumber (const char* text) noexcept
{
    constexpr double infinity = std::numeric_limits<double>::infinity();

    if (text == nullptr)
        return 0.0;

    const char* p = text;
    while (Scanner::isSpace (*p))
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    // Each later character is looked at only after the one before it
    // matched, so nothing past the terminating zero is read.
    if (*p == 'n' || *p == 'N')
        return (p[1] == 'a' || p[1] == 'A') && (p[2] == 'n' || p[2] == 'N') ? std::numeric_limits<double>::quiet_NaN()
                                                                            : 0.0;
    if (*p == 'i' || *p == 'I')
        return (p[1] == 'n' || p[1] == 'N') && (p[2] == 'f' || p[2] == 'F') ? (negative ? -infinity : infinity) : 0.0;

    // The text handed to the conversion: sign, kept digits with the point,
    // exponent. Zeros after the point count among the kept digits, as they do
    // for JUCE, so both convert the same digits.
    char kept[1 + maxSignificantDigits + 1 + 1 + 8];
    std::size_t length = 0;
    if (negative)
        kept[length++] = '-';

    int significant = 0;
    long long droppedIntegerDigits = 0;
    bool afterPoint = false;
    bool leadingZeros = false;
    for (;; ++p)
    {
        if (isDigit (*p))
        {
            if (significant >= maxSignificantDigits)
            {
                if (! afterPoint)
                    droppedIntegerDigits = std::min (droppedIntegerDigits + 1, exponentLimit);
                continue;
            }

            if (! afterPoint && significant == 0 && *p == '0')
            {
                leadingZeros = true;
                continue;
            }

            kept[length++] = *p;
            ++significant;
        }
        else if (*p == '.' && ! afterPoint)
        {
            kept[length++] = '.';
            afterPoint = true;
        }
        else
        {
            break;
        }
    }

    if (significant == 0 && ! leadingZeros)
        return 0.0;

    long long exponent = droppedIntegerDigits;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;

        long long written = 0;
        for (; isDigit (*p); ++p)
            written = std::min (written * 10 + (*p - '0'), exponentLimit);
        exponent += negativeExponent ? -written : written;
    }

    // JUCE's limits: outside them the digits do not matter.
    if (exponent < std::numeric_limits<double>::min_exponent10 - 1)
        return negative ? -0.0 : 0.0;
    if (exponent > std::numeric_limits<double>::max_exponent10 + 1)
        return negative ? -infinity : infinity;

    if (exponent != 0)
    {
        kept[length++] = 'e';
        length = static_cast<std::size_t> (std::to_chars (kept + length, kept + sizeof (kept), exponent).ptr - kept);
    }

    // from_chars rounds correctly, as the C library's strtod does, and knows
    // no locale. Where strtod would convert nothing ("0", "-0", ".") it reads 0;
    // where the result leaves the range of a double it reads what strtod
    // returns there, infinity or zero with the sign of the text.
    double value = 0.0;
    const auto result = std::from_chars (kept, kept + length, value);
    if (result.ec == std::errc::result_out_of_range)
        return exponent > 0 ? (negative ? -infinity : infinity) : (negative ? -0.0 : 0.0);
    if (result.ec != std::errc())
        return 0.0;
    return value;
}

} // namespace tesk
