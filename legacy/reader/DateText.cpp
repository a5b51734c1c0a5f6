/*
 * Decides whether a text reads as a numeric date. ThreeNumbers splits the text into exactly three
 * digit runs joined by one kind of separator. LooksLikeDate reads the parts year-first when the
 * first run has four digits. Otherwise it tries day-month and then month-day, with a two- or
 * four-digit year. ValidDay checks the day against the month's length, allowing 29 February only
 * in leap years.
 */
#include "DateText.h"

#include <array>
#include <cctype>
#include <optional>

namespace ciphora {

namespace {

struct Part {
    int value;
    std::size_t digits;
};

// Splits "12.3.2024" into its three numbers; one separator kind throughout.
std::optional<std::array<Part, 3>> ThreeNumbers(std::string_view text) {
    std::array<Part, 3> parts{};
    char separator = 0;
    std::size_t index = 0;
    Part current{0, 0};
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A run of more than four digits refuses the text, which also keeps `value` small.
            if (++current.digits > 4) return std::nullopt;
            current.value = current.value * 10 + (c - '0');
        } else if (c == '.' || c == '/' || c == '-') {
            if (separator != 0 && c != separator) return std::nullopt;
            separator = c;
            // Empty runs such as "1..2", and a third separator, refuse the text.
            if (current.digits == 0 || index == 2) return std::nullopt;
            parts[index++] = current;
            current = {0, 0};
        } else {
            return std::nullopt;
        }
    }
    // "12.3.2024" gives {12,2}, {3,1} and {2024,4}. "12.3" ends with index 1 and is refused.
    if (current.digits == 0 || index != 2) return std::nullopt;
    parts[2] = current;
    return parts;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool ValidDay(int day, int month, int year) {
    static constexpr std::array<int, 12> kDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    return !(month == 2 && day == 29 && !IsLeap(year));
}

bool ShortPart(const Part& part) { return part.digits <= 2; }
bool YearPart(const Part& part) { return part.digits == 2 || part.digits == 4; }

int FullYear(const Part& year) {
    if (year.digits == 4) return year.value;
    // Two-digit years pivot at 30: 29 becomes 2029 and 30 becomes 1930.
    return year.value < 30 ? 2000 + year.value : 1900 + year.value;
}

}  // namespace

bool LooksLikeDate(std::string_view text) {
    const auto parts = ThreeNumbers(text);
    if (!parts) return false;
    const auto& [a, b, c] = *parts;
    // Year-first means month b and day c. "2024-2-30" fails because February has no 30th.
    if (a.digits == 4) return ShortPart(b) && ShortPart(c) && ValidDay(c.value, b.value, a.value);
    if (!ShortPart(a) || !ShortPart(b) || !YearPart(c)) return false;
    const int year = FullYear(c);
    // "02/13/24" fails as day 2 of month 13 but passes as day 13 of February 2024.
    return ValidDay(a.value, b.value, year) || ValidDay(b.value, a.value, year);
}

}  // namespace ciphora
