/*
 * Reads numbers leniently. Spaces, tabs and LF are dropped first. A leading "&H" or "&O" reads a
 * hex or octal integer up to its first invalid digit, and anything else reads the longest decimal
 * prefix, exponent included, with 0 when there are no digits. RoundToLong turns the result into an
 * int32 when it is finite and in range, and ReadKeyGroup chains the two.
 */
#include "LenientNumber.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace ciphora {

namespace {

struct Decimal {
    // This is the parsed value, which is only used when outOfRange is false.
    double value;
    bool outOfRange;
};

// The value of a decimal number in the C locale's form ("-12.5e+3").
Decimal DecimalValue(const std::string& number) {
#if defined(__wasi__)
    // The C++ library of the WebAssembly build reads no floating point with
    // from_chars; its C library knows no locale but C's.
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    return {value, errno == ERANGE};
#else
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return {value, error == std::errc::result_out_of_range};
#endif
}

// CR is not skipped, so "1\r2" reads as 1.
bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string WithoutSkippedCharacters(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (!IsSkipped(c)) kept += c;
    return kept;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // 99 is above every radix used here, so it stops ReadRadixInteger at the first character that
    // is not a digit.
    return 99;
}

double ReadRadixInteger(std::string_view digits, int radix) {
    double value = 0;
    for (char c : digits) {
        const int digit = DigitValue(c);
        // For example, "&HFF" reads 255 and "&O19" reads 1, because 9 stops the octal reading. An
        // empty rest reads 0.
        if (digit >= radix) break;
        value = value * radix + digit;
    }
    return value;
}

// Collects the longest prefix that forms a decimal number and converts it
// with correct rounding.
double ReadDecimal(std::string_view text) {
    std::string number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // A '+' is accepted but not copied, since it changes nothing.
        if (text[i] == '-') number += '-';
        ++i;
    }
    bool anyDigit = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        number += text[i++];
        anyDigit = true;
    }
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            number += text[i++];
            anyDigit = true;
        }
    }
    // Text such as "-", "." or "e5" has no mantissa digit and reads 0.
    if (!anyDigit) return 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        const std::size_t digitsStart = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) exponent += text[j++];
        // An exponent without digits is ignored, so "12e" and "12e+" read 12.
        if (j > digitsStart) number += exponent;
    }
    const auto [value, outOfRange] = DecimalValue(number);
    if (outOfRange) {
        // Only an exponent can leave the range: far above it is infinite,
        // far below it is zero.
        const bool negativeExponent = number.find("e-") != std::string::npos;
        // For example, "1e999" gives +infinity, "-1e999" gives -infinity and "1e-999" gives 0.
        const bool negative = number.starts_with('-');
        if (negativeExponent) return 0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return value;
}

}  // namespace

double LenientNumber(std::string_view text) {
    const std::string kept = WithoutSkippedCharacters(text);
    const std::string_view rest(kept);
    if (rest.size() >= 2 && rest[0] == '&') {
        const char radix = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[1])));
        if (radix == 'H') return ReadRadixInteger(rest.substr(2), 16);
        if (radix == 'O') return ReadRadixInteger(rest.substr(2), 8);
    }
    return ReadDecimal(rest);
}

std::optional<std::int32_t> RoundToLong(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // In the default rounding mode, halves go to even: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // The range is checked before the cast, because converting an out-of-range double to int32 is
    // undefined.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

// For example, "255" gives 255, " 7 " gives 7 and "&HA" gives 10. Non-finite or out-of-range text
// gives nothing.
std::optional<std::int32_t> ReadKeyGroup(std::string_view group) { return RoundToLong(LenientNumber(group)); }

}  // namespace ciphora
