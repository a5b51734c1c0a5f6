/*
 * Enciphers and deciphers strings and files with a CipherKernel built from the object's
 * substitution tables and the key taken from KKey. Every operation first trims and checks the key
 * through AcceptKey, which logs a refusal and yields no key; the string methods then return empty
 * text and the file methods return kKeyRefused. File runs pass a read-only input through RunPass
 * into an OutputFile that is committed only after a successful pass. Read and write failures
 * become FileResult codes. After a run, stringLen_, sseconds_ and secsPerMeg_ hold the count, the
 * elapsed seconds and the seconds per million characters.
 */
#include "clsEncrypt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "EncipherYields.h"
#include "cipher/CipherKernel.h"
#include "cipher/CipherText.h"
#include "cipher/CipherTextDecoder.h"
#include "legacy/runtime/Platform.h"
#include "legacy/runtime/mdlFWriteLog.h"
#include "legacy/runtime/mdlFileExist.h"
#include "pass/FileStreams.h"
#include "support/LargeMemory.h"
#include "support/OutputFile.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// The reduction callback given to the decoder and to RunPass. It logs the code and ignores the
// count.
void LogReduction(int code, std::uint64_t) { FWriteLog("lngascii>255" + std::to_string(code), ""); }

// Unreadable, blank and codeless inputs all report kInputBlank.
FileResult LoadFailed(const std::string& in) {
    FWriteLog("Error loading file to RichTextBox: " + in, "");
    return kInputBlank;
}

FileResult SaveFailed(const std::string& out) {
    FWriteLog("Error saving file from RichTextBox: " + out, "");
    return kOutputNotSaved;
}

const Byte* Bytes(std::string_view text) { return reinterpret_cast<const Byte*>(text.data()); }

}  // namespace

// NaN gives 0. Other values are floored, then clamped: 3.9 gives 3, -0.5 gives -1, and 3e9 gives
// 2147483647.
std::int32_t SaturatedLong(double value) {
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::floor(value), lowest, highest));
}

clsEncrypt::clsEncrypt() : clsEncrypt(DefaultSubstitutionTables()) {}

clsEncrypt::clsEncrypt(const SubstitutionTables& tables) : tables_(tables) {}

namespace {

// A cell of the described 257 x 6 shape, the unused ones 0.
std::int32_t DescribedCell(const StageTables& stages, int value, int stage) {
    // Indexes outside 0..256 by 0..5 throw. Inside that shape, value 256 and stages at or above
    // kStages read 0.
    if (value < 0 || value > 256 || stage < 0 || stage > 5) throw std::out_of_range("Subscript out of range");
    return value < 256 && stage < kStages ? stages[stage][value] : 0;
}

}  // namespace

std::int32_t clsEncrypt::lngKE(int value, int stage) const { return DescribedCell(tables_.forward, value, stage); }

std::int32_t clsEncrypt::lngKD(int value, int stage) const { return DescribedCell(tables_.inverse, value, stage); }

std::optional<CipherKey> clsEncrypt::AcceptKey() {
    // The trim is written back to kKey_, so KKey() returns the trimmed text afterwards.
    kKey_ = std::string(TrimBlanks(kKey_));
    KeyCheck check = ParseKeyGroups(kKey_);
    if (!check.key) FWriteLog(check.refusal, "");
    return check.key;
}

void clsEncrypt::RecordFigures(double started, double characters) {
    const double elapsed = CurrentPlatform().MonotonicSeconds() - started;
    sseconds_ = SaturatedLong(elapsed);
    // A zero count leaves secsPerMeg_ as it was. Example: 2 seconds for 500,000 characters stores
    // 4.
    if (characters != 0) secsPerMeg_ = SaturatedLong(elapsed * 1000000.0 / characters);
}

std::string clsEncrypt::EncryptString(std::string_view StringIn) {
    const std::optional<CipherKey> key = AcceptKey();
    if (!key) return {};
    const double started = CurrentPlatform().MonotonicSeconds();
    const std::uint64_t count = StringIn.size();
    stringLen_ = SaturatedLong(static_cast<double>(count));

    const CipherKernel kernel(tables_, *key);
    std::string cipherText;
    ReserveLargeString(cipherText, CipherTextSize(count));
    // Each piece between two yields goes through a small buffer that stays
    // in the cache, so the text itself is written once.
    std::vector<Byte> piece(LargestSpanCipherSize(EncipherYields::kFirst));
    std::uint64_t done = 0;
    const auto encipherUpTo = [&](std::uint64_t end) {
        // Each span starts where the previous one stopped, and its starting position `done` is
        // passed to the kernel as well.
        const Byte* pieceEnd = kernel.Encipher(Bytes(StringIn) + done, end - done, done, piece.data());
        cipherText.append(reinterpret_cast<const char*>(piece.data()), pieceEnd - piece.data());
        done = end;
    };
    // After each span, yields.After(done) runs DoEvents once for every yield point passed.
    for (EncipherYields yields; yields.Next() <= count; yields.After(done)) encipherUpTo(yields.Next());
    encipherUpTo(count);
    // When the count is not a multiple of kCodesPerLine, the last partial line gets its CR LF
    // here.
    if (count % kCodesPerLine != 0) cipherText += "\r\n";
    RecordFigures(started, static_cast<double>(count));
    return cipherText;
}

std::string clsEncrypt::DeEncryptString(std::string_view StringIn) {
    const std::optional<CipherKey> key = AcceptKey();
    if (!key) return {};
    const double started = CurrentPlatform().MonotonicSeconds();
    const std::uint64_t length = StringIn.size();
    // Line-break characters are counted in `length`. For example, 62 characters (20 three-digit
    // codes plus CR LF) give 20.
    const std::uint64_t wholeCodes = length / kDigitsPerCode;  // rounded down, line breaks counted
    stringLen_ = SaturatedLong(static_cast<double>(wholeCodes));

    const CipherKernel kernel(tables_, *key);
    CipherTextDecoder decoder(kernel, LogReduction);
    std::string plain;
    // The reserve allows one plain character per whole code, plus one.
    ReserveLargeString(plain, length / kDigitsPerCode + 1);
    decoder.Feed(Bytes(StringIn), StringIn.size(), plain);
    decoder.Finish(plain, length);
    RecordFigures(started, static_cast<double>(length) / kDigitsPerCode);
    return plain;
}

std::int32_t clsEncrypt::EncryptFile(const std::string& FileNameIn, const std::string& FileNameOut) {
    return CipherFile(FileNameIn, FileNameOut, Direction::Encipher);
}

std::int32_t clsEncrypt::DeEncryptFile(const std::string& FileNameIn, const std::string& FileNameOut) {
    return CipherFile(FileNameIn, FileNameOut, Direction::Decipher);
}

std::int32_t clsEncrypt::CipherFile(const std::string& in, const std::string& out, Direction direction) {
    // Existence is tested before blankness and before the key. A blank input with a bad key
    // therefore reports kInputBlank.
    if (FileExist(in) == 0) {
        FWriteLog("input file does not exist!: " + in, "");
        return kInputMissing;
    }
    try {
        const ReadOnlyFile input(in);
        if (IsBlankFile(input)) return LoadFailed(in);
        const std::optional<CipherKey> key = AcceptKey();
        if (!key) return kKeyRefused;

        // The output opens only after the key is accepted. Any return before Commit leaves the
        // existing output file unchanged.
        OutputFile output(out);
        const CipherKernel kernel(tables_, *key);
        const double started = CurrentPlatform().MonotonicSeconds();
        const auto length = static_cast<double>(input.Size());
        const FileSource positioned(input);
        FileInOrder inOrder(input);
        // The event loop has its turns as the characters are enciphered.
        EncipherYields yields;
        StreamProgress yieldAfter;
        // Only enciphering yields to the event loop. Deciphering runs with an empty
        // StreamProgress.
        if (direction == Direction::Encipher)
            yieldAfter = [&yields](std::uint64_t enciphered) { yields.After(enciphered); };
        bool noCode = false;
        try {
            RunPass(kernel, direction, {inOrder, &positioned, output.Sink(), output.Positioned()}, yieldAfter,
                    LogReduction);
        } catch (const NoCipherText&) {
            noCode = true;
        }
        // For encipher this is the plain length; for decipher it is the number of codes. It is
        // floored into stringLen_.
        const double characters = direction == Direction::Encipher ? length : length / kDigitsPerCode;
        stringLen_ = SaturatedLong(std::floor(characters));
        RecordFigures(started, characters);
        // A text without a single code is no cipher text, and an empty plain
        // text in its place would lose the file.
        if (noCode) return LoadFailed(in);
        output.Commit();
    } catch (const ReadFailure&) {
        return LoadFailed(in);
    } catch (const WriteFailure&) {
        return SaveFailed(out);
    }
    // Even after a commit, an output file that cannot be found counts as not saved.
    if (FileExist(out) == 0) return SaveFailed(out);
    return kFileDone;
}

}  // namespace ciphora
