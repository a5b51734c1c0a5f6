#pragma once

#include <string>
#include <string_view>

namespace ciphora {

// Removes blanks (code 32) from both ends; tabs and line breaks stay.
inline std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

inline bool IsBlank(std::string_view text) { return TrimBlanks(text).empty(); }

// The length of the well-formed UTF-8 sequence that starts `text` (1 for
// ASCII), or 0 when none does: a stray continuation byte, an overlong form,
// a surrogate, a code point past U+10FFFF, or a sequence cut short.
inline std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;  // the range of the byte after the lead
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return length;
}

namespace detail {

// Escapes control characters (\n, \r, \t, \xHH), bytes that are no UTF-8
// and the control characters of UTF-8 (U+0080 to U+009F), and double quotes
// when `quotes` is set.
inline std::string Escaped(std::string_view text, bool quotes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    const auto escape = [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length > 1) {
            const bool control = byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
            if (control) {
                escape(text[i]);
                escape(text[i + 1]);
            } else {
                shown.append(text.substr(i, length));
            }
            i += length;
            continue;
        }
        ++i;
        switch (c) {
            case '\n': shown += "\\n"; break;
            case '\r': shown += "\\r"; break;
            case '\t': shown += "\\t"; break;
            default:
                if (c == '"' && quotes)
                    shown += "\\\"";
                else if (length == 0 || byte < 0x20 || byte == 0x7F)
                    escape(c);
                else
                    shown += c;
        }
    }
    return shown;
}

}  // namespace detail

// A file name as messages show it: control characters, double quotes and
// bytes that are no UTF-8 escaped (\n, \r, \t, \", \xHH), and so are the
// control characters of UTF-8 (U+0080 to U+009F), which some terminals act
// on; so that a message, and the log entry that quotes it, stays one line
// that says what it says.
inline std::string ShownName(std::string_view name) { return detail::Escaped(name, true); }

// A message as one line, escaped as ShownName escapes but for double quotes:
// whatever went into it, no part of it starts a line of its own or acts on
// a terminal. What ShownName made comes out as it went in.
inline std::string OneLine(std::string_view message) { return detail::Escaped(message, false); }

}  // namespace ciphora
