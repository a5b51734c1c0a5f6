#include "TextLikeness.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace ciphora {

namespace {

bool RareInText(unsigned byte) { return byte <= 8 || (byte >= 14 && byte <= 31) || byte == 127; }

// A text shorter than this says too little about itself to be judged shifted.
constexpr std::uint64_t kShortestJudged = 32;
// From this length on, a text is expected to hold line ends in proportion.
constexpr std::uint64_t kLinesExpectedFrom = 500;

// The shares of the bytes that tell text from other bytes, in the text with
// every byte shifted up by one amount.
struct Shares {
    std::uint64_t lineEnds = 0;  // LF
    std::uint64_t blanks = 0;
    std::uint64_t controls = 0;  // RareInText
    std::uint64_t high = 0;      // 128 and above
    std::uint64_t digits = 0;
    int digitKinds = 0;               // how many of the ten digits occur
    std::uint64_t continuations = 0;  // 0x80-0xBF, which UTF-8 puts after a lead byte
    std::uint64_t leads = 0;          // 0xC2-0xF4, which start a UTF-8 sequence
    std::uint64_t neverInUtf8 = 0;    // 0xC0, 0xC1, 0xF5-0xFF
    std::uint64_t letters = 0;        // A-Z, a-z, and bytes of other scripts (128 and above)
};

// The counts of every byte value, to be read as if every byte were shifted
// up by one amount, a range of values at a time.
class ShiftedCounts {
public:
    explicit ShiftedCounts(const std::array<std::uint64_t, 256>& counts) : counts_(counts) {
        // Twice round, so that a range that wraps past 255 is one span.
        for (unsigned i = 0; i < 512; ++i) sums_[i + 1] = sums_[i] + counts[i & 255u];
    }
    // How many bytes become `value` when shifted up by `shift`.
    std::uint64_t Of(unsigned value, unsigned shift) const { return counts_[(value - shift) & 255u]; }
    // How many become one of the values `first` to `last`.
    std::uint64_t Between(unsigned first, unsigned last, unsigned shift) const {
        const unsigned from = (first - shift) & 255u;
        return sums_[from + last - first + 1] - sums_[from];
    }

private:
    const std::array<std::uint64_t, 256>& counts_;
    std::array<std::uint64_t, 513> sums_{};
};

Shares SharesShiftedBy(const ShiftedCounts& counts, unsigned shift) {
    Shares shares;
    shares.lineEnds = counts.Of('\n', shift);
    shares.blanks = counts.Of(' ', shift);
    shares.controls = counts.Between(0, 8, shift) + counts.Between(14, 31, shift) + counts.Of(127, shift);
    shares.high = counts.Between(128, 255, shift);
    shares.digits = counts.Between('0', '9', shift);
    for (unsigned digit = '0'; digit <= '9'; ++digit) shares.digitKinds += counts.Of(digit, shift) > 0 ? 1 : 0;
    shares.continuations = counts.Between(0x80, 0xBF, shift);
    shares.leads = counts.Between(0xC2, 0xF4, shift);
    shares.neverInUtf8 = counts.Between(0xC0, 0xC1, shift) + counts.Between(0xF5, 0xFF, shift);
    shares.letters = counts.Between('A', 'Z', shift) + counts.Between('a', 'z', shift) + shares.high;
    return shares;
}

// Whether `text`, every byte shifted up by `shift`, is well-formed UTF-8 (a
// sequence cut by the end of what was seen aside).
bool IsUtf8ShiftedBy(std::string_view text, unsigned shift) {
    std::string shifted(text);
    for (char& c : shifted) c = static_cast<char>((static_cast<unsigned char>(c) + shift) & 255u);
    for (std::size_t at = 0; at < shifted.size();) {
        const std::size_t length = Utf8SequenceLength(std::string_view(shifted).substr(at));
        if (length == 0) return shifted.size() - at < 4;
        at += length;
    }
    return true;
}

// Lines of words or numbers, or words between blanks, mostly of letters.
bool WordsOrLines(const Shares& s, std::uint64_t n) {
    const bool lines = n >= kLinesExpectedFrom ? s.lineEnds * 1000 >= 2 * n : s.lineEnds > 0;
    const bool prose = s.blanks * 10 >= n && s.letters * 2 >= n;
    return (lines && (s.blanks * 100 >= 3 * n || s.digits * 4 >= n)) || prose;
}

// Text beyond doubt: next to no controls, words or lines of them, digits
// that use all ten when there are many (numbers, tables), and few bytes
// above ASCII, or else well-formed UTF-8 (a script other than Latin).
bool ClearlyText(const Shares& s, std::uint64_t n, std::string_view text, unsigned shift) {
    if (s.controls * 1000 > 5 * n || !WordsOrLines(s, n)) return false;
    if (s.digits * 10 >= n && s.digitKinds < 10) return false;
    if (s.high * 100 <= 8 * n) return true;
    return s.neverInUtf8 == 0 && s.continuations >= s.leads && IsUtf8ShiftedBy(text, shift);
}

// Whether `text` lacks what `shifted` has: its line ends, its blanks, its
// share of ASCII, its want of controls, or the full range of its digits.
bool Lacks(const Shares& text, const Shares& shifted, std::uint64_t n) {
    return text.lineEnds * 4 < shifted.lineEnds ||
           (text.blanks * 4 < shifted.blanks && shifted.blanks * 100 >= 3 * n) ||
           (text.high > shifted.high && (text.high - shifted.high) * 100 > 5 * n) ||
           (text.controls > shifted.controls && (text.controls - shifted.controls) * 1000 > 5 * n) ||
           (shifted.digits * 10 >= n && text.digitKinds < shifted.digitKinds);
}

// The shift that turns the bytes into clear text they are not, if any.
std::optional<int> ShiftToText(const std::array<std::uint64_t, 256>& histogram, std::string_view text) {
    const std::uint64_t n = text.size();
    if (n < kShortestJudged) return std::nullopt;
    const ShiftedCounts counts(histogram);
    const Shares asTheyAre = SharesShiftedBy(counts, 0);
    if (ClearlyText(asTheyAre, n, text, 0)) return std::nullopt;
    std::optional<int> best;
    std::int64_t bestScore = 0;
    for (unsigned shift = 1; shift < 256; ++shift) {
        const Shares shifted = SharesShiftedBy(counts, shift);
        if (!Lacks(asTheyAre, shifted, n) || !ClearlyText(shifted, n, text, shift)) continue;
        const auto score =
            static_cast<std::int64_t>(shifted.blanks + shifted.lineEnds) - static_cast<std::int64_t>(shifted.high);
        if (!best || score > bestScore) {
            best = static_cast<int>(shift);
            bestScore = score;
        }
    }
    return best;
}

// Whether `n` bytes counted by value spread as evenly as random bytes: the
// chi-square of their counts against an even spread within eight of its
// standard deviations (sqrt(2 * 255)) of its mean (255).
bool SpreadLikeNoise(const std::array<std::uint64_t, 256>& counts, std::uint64_t n) {
    if (n == 0) return true;
    double squares = 0;
    for (const std::uint64_t count : counts) squares += static_cast<double>(count) * static_cast<double>(count);
    const double chiSquare = 256.0 * squares / static_cast<double>(n) - static_cast<double>(n);
    return chiSquare <= 255.0 + 8.0 * 22.59;
}

}  // namespace

void TextLikeness::See(std::uint64_t offset, const void* data, std::size_t size) {
    if (offset >= kLooked) return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const auto looked = static_cast<std::size_t>(std::min<std::uint64_t>(size, kLooked - offset));
    std::array<std::uint64_t, 256> counts{};
    for (std::size_t i = 0; i < looked; ++i) ++counts[bytes[i]];
    for (std::size_t value = 0; value < counts.size(); ++value) counts_[value] += counts[value];
    if (start_.size() < offset + looked) start_.resize(static_cast<std::size_t>(offset) + looked);
    std::copy_n(bytes, looked, start_.begin() + static_cast<std::ptrdiff_t>(offset));
    seen_ += looked;
}

TextVerdict TextLikeness::Verdict() const {
    std::uint64_t controls = 0;
    for (unsigned value = 0; value < 256; ++value)
        if (RareInText(value)) controls += counts_[value];
    TextVerdict verdict;
    verdict.shift = ShiftToText(counts_, std::string_view(start_).substr(0, static_cast<std::size_t>(seen_)));
    verdict.looksLikeText = 100 * controls <= seen_ && !verdict.shift;
    verdict.sure = seen_ == 0 || seen_ >= kSurelyJudged;
    verdict.looksLikeNoise = SpreadLikeNoise(counts_, seen_);
    return verdict;
}

int FirstGroupOffBy(Byte used, int shift) {
    const int fitting = (used - shift + 256) % 256;
    if (fitting == 0) return std::min(shift, 256 - shift);
    return std::abs(used - fitting);
}

}  // namespace ciphora
