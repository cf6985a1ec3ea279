#include "StateText.h"

#include <cstring>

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

} // namespace tesk
