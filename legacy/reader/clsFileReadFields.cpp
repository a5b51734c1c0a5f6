// Field reading and length stripping of clsFileRead.

#include <algorithm>
#include <cctype>

#include "DateText.h"
#include "clsFileRead.h"
#include "legacy/runtime/Platform.h"
#include "legacy/runtime/mdlFWriteLog.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// A field that is exactly this marker is treated as empty, both before and after the prefix is
// removed.
constexpr std::string_view kNullMarker = "]^NULL^[";
// A length prefix has at most four digits.
constexpr std::size_t kMaxCountDigits = 4;
constexpr std::size_t kDateLength = 10;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

enum class FieldClass { None, Date, Numeric };

// Only for the warning: what the field looked like before it was stripped.
FieldClass Classify(std::string_view field) {
    // Counts as a date if it has at least 10 characters and either the whole field or its first 10
    // look like a date. It counts as numeric if it has only digits, dots, commas and blanks.
    if (field.size() >= kDateLength && (LooksLikeDate(field) || LooksLikeDate(field.substr(0, kDateLength))))
        return FieldClass::Date;
    const bool numeric =
        std::all_of(field.begin(), field.end(), [](char c) { return IsDigit(c) || c == '.' || c == ',' || c == ' '; });
    return numeric ? FieldClass::Numeric : FieldClass::None;
}

}  // namespace

std::int32_t clsFileRead::ReadNextField() {
    DoEvents();
    // A blank LineString yields an empty field, sets IsEndOfLine and returns -1, so the caller
    // knows the line is used up.
    if (IsBlank(lineString_)) {
        fieldString_.clear();
        isEndOfLine_ = 1;
        return -1;
    }
    fieldString_.clear();
    lineString_ = std::string(TrimBlanks(lineString_));
    // Example: "a ; b;c" with delimiter ";" gives field "a" and leaves "b;c". With no delimiter,
    // the whole trimmed line becomes the field and LineString ends empty.
    const std::size_t position = lineString_.find(fieldDelimiter_);
    if (position == std::string::npos) {
        fieldString_ = std::move(lineString_);
        lineString_.clear();
        return 0;
    }
    fieldString_ = std::string(TrimBlanks(std::string_view(lineString_).substr(0, position)));
    lineString_ = position + 1 < lineString_.size()
                      ? std::string(TrimBlanks(std::string_view(lineString_).substr(position + 1)))
                      : std::string();
    return 0;
}

std::int32_t clsFileRead::StripLength() {
    DoEvents();
    // The original value is kept only for the warning text.
    const std::string entry = fieldString_;
    if (fieldString_ == kNullMarker) fieldString_.clear();
    if (IsBlank(fieldString_)) return -1;
    // The check comes before trimming, so a field with leading blanks or a leading 0 is refused
    // with -1.
    if (fieldString_[0] < '1' || fieldString_[0] > '9') return -1;
    fieldString_ = std::string(TrimBlanks(fieldString_));
    const std::size_t length = fieldString_.size();
    const FieldClass fieldClass = Classify(fieldString_);

    bool stripped = false;
    std::size_t count = 0;
    // Reads up to four leading digits and stops at the first count that matches the field's
    // length. Example: "5hello" has length 6, and count 5 plus 1 digit is 6, which leaves "hello".
    // Once the field is longer than 9 characters, text one character short is also accepted.
    // "10abcdefghi" has length 11, and 10 plus 2 is 12, which leaves "abcdefghi".
    for (std::size_t digits = 1; digits <= std::min(length, kMaxCountDigits); ++digits) {
        // A non-digit before any match returns -1. A field like "5" also fails, because 5 + 1
        // never equals 1.
        if (!IsDigit(fieldString_[digits - 1])) return -1;
        count = count * 10 + static_cast<std::size_t>(fieldString_[digits - 1] - '0');
        if (count + digits == length || (count + digits == length + 1 && length > 9)) {
            fieldString_ = std::string(TrimBlanks(std::string_view(fieldString_).substr(digits)));
            stripped = true;
            break;
        }
    }
    if (!stripped) return -1;
    if (fieldString_ == kNullMarker) fieldString_.clear();

    // The warning is only logged. The stripped value stays in place and the status is still 0.
    if (fieldClass != FieldClass::None) {
        const char* what = fieldClass == FieldClass::Date ? "Date!" : "Numeric!";
        FWriteLog("WARNING!: clsFileRead.StripLength-Possible try to striplen a " + std::string(what) + entry + "->" +
                      fieldString_,
                  "");
    }
    return 0;
}

}  // namespace ciphora
