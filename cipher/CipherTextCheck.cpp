/*
 * Checks cipher text, fed in pieces, against the canonical layout: lines of twenty three-digit
 * codes, each ended by CR LF, where only the last line may be shorter. The counters for line,
 * column, digits and codes live in members, so a line may be split across Feed calls. Feed takes
 * whole canonical lines at once where it can and passes other bytes one at a time to Take. Only
 * the first deviation is kept, and a short line waits in shortLine_ until a later line shows it
 * was not the last. Finish must follow the last Feed.
 */
#include "CipherTextCheck.h"

#include <array>

#include "CipherKernel.h"
#include "CipherText.h"

namespace ciphora {

void CipherTextCheck::Deviate(std::string what, std::uint64_t columnsBack) {
    // Only the first deviation is kept. columnsBack moves the report back to the first digit of a
    // code.
    if (!deviation_) deviation_ = Deviation{line_, column_ - columnsBack, std::move(what)};
}

void CipherTextCheck::Take(char c) {
    if (afterCarriageReturn_) {
        afterCarriageReturn_ = false;
        // After a CR, any byte other than LF is reported, and that byte is not read further.
        if (c != '\n') return Deviate("a line feed expected after the carriage return");
        ++line_;
        column_ = 0;  // counted up to 1 for the next byte
        codesInLine_ = 0;
        return;
    }
    if (c >= '0' && c <= '9') {
        // The first digit of a twenty-first code is reported.
        if (codesInLine_ == kCodesPerLine) return Deviate("the line holds more than twenty codes");
        value_ = value_ * 10 + (c - '0');
        if (++digits_ < static_cast<int>(kDigitsPerCode)) return;
        ++codes_;
        ++codesInLine_;
        if (value_ > 255) {
            // Every code above 255 is counted, but only the first is reported, at its first digit:
            // for "300" that is the column of '3'.
            if (codesAbove255_++ == 0) Deviate("code " + std::to_string(value_) + " is above 255", kDigitsPerCode - 1);
        }
        digits_ = 0;
        value_ = 0;
        return;
    }
    if (c == '\r') {
        if (digits_ != 0) return Deviate("the code has " + std::to_string(digits_) + " digit(s), not 3");
        if (codesInLine_ == 0) return Deviate("an empty line");
        // A short line is only a candidate fault until another line follows it.
        if (codesInLine_ < kCodesPerLine && !deviation_)
            shortLine_ = Deviation{line_, column_, "a line before the last holds fewer than twenty codes"};
        afterCarriageReturn_ = true;
        return;
    }
    Deviate(c == '\n' ? "a line feed without a carriage return before it" : "a digit or CR LF expected");
}

void CipherTextCheck::Feed(const char* text, std::size_t size) {
    std::array<Byte, kCodesPerLine> codes{};
    for (std::size_t i = 0; i < size; ++i) {
        // A whole canonical line at once, as the cipher writes nearly all.
        while (column_ == 1 && codesInLine_ == 0 && !afterCarriageReturn_ && !shortLine_ && size - i >= kLineLength &&
               CipherKernel::ParseCanonicalLine(reinterpret_cast<const Byte*>(text + i), codes.data())) {
            codes_ += kCodesPerLine;
            ++line_;
            i += kLineLength;
        }
        // The fast path may have used up the rest of the piece.
        if (i == size) break;
        // A short line is only sound as the last one.
        if (shortLine_ && shortLine_->line < line_) {
            if (!deviation_) deviation_ = std::move(shortLine_);
            shortLine_.reset();
        }
        Take(text[i]);
        ++column_;
    }
}

// A short last line is left in shortLine_ and is never reported.
void CipherTextCheck::Finish() {
    if (afterCarriageReturn_) return Deviate("a line feed expected after the carriage return");
    if (digits_ != 0) return Deviate("the text ends inside a code, after " + std::to_string(digits_) + " digit(s)");
    if (codesInLine_ != 0) Deviate("the last line is not ended by CR LF");
}

}  // namespace ciphora
