#pragma once

#include <cstddef>

namespace tesk
{

// How deep elements of a state block may nest. A saved state is three levels
// deep; JUCE's XML parser and the value tree recurse once per level, so a
// block nested thousands of levels deep would exhaust a host thread's stack.
inline constexpr int maxStateNesting = 32;

// Checks the XML text of a state block before JUCE's parser sees it. Accepts
// only what a saved state can contain: an optional declaration, comments and
// processing instructions, whitespace, and elements with quoted attributes
// nested at most maxStateNesting deep. Refuses character data, CDATA,
// document type declarations (their entities expand recursively and can read
// files), malformed UTF-8 and anything the parser would not read the same way
// as this check. Reads at most `size` bytes and stops at a zero byte.
bool isPlainStateXml (const char* text, std::size_t size) noexcept;

// Reads a number from the text of a state property, or from a parameter's
// value typed as text, as JUCE's text to double conversion reads it where it
// hands the digits to the C library (everywhere but MinGW, where JUCE uses
// rougher arithmetic of its own): ASCII white space, a sign, "nan" or "inf",
// up to 18 significant digits (further integer digits scale the value,
// further fraction digits are dropped), an exponent, and 0 for text that does
// not start like a number. Unlike JUCE's conversion it is defined for every
// input: an exponent of any length saturates instead of overflowing an int,
// so it reads as infinity or zero. Reads up to the first character that
// cannot continue the number; `text` ends with a zero byte.
double readStateNumber (const char* text) noexcept;

} // namespace tesk
