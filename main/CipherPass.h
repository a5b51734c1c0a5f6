#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Messages.h"
#include "Options.h"
#include "ProgressMeter.h"
#include "cipher/CipherKernel.h"
#include "cipher/FileStreams.h"
#include "cipher/ReencodedCipherText.h"
#include "cipher/TextLikeness.h"
#include "support/ByteStreams.h"
#include "support/ReadOnlyFile.h"

namespace ciphora {

// An input of the options form: a file of known size, or a stream (a pipe,
// standard input) read to its end. Cipher text that an editor or a shell
// re-encoded is read as the bytes it was.
class CipherInput {
public:
    // "-" is standard input. Raises RuntimeError when the input cannot be
    // opened, ReadFailure when its first bytes cannot be read.
    CipherInput(const std::string& path, bool cipherText);
    // A file opened already; an output made from it takes over its traits
    // when `traitsPassOn`.
    CipherInput(SystemFile opened, bool cipherText, bool traitsPassOn);
    CipherInput(const CipherInput&) = delete;
    CipherInput& operator=(const CipherInput&) = delete;

    ByteSource& Source() { return *source_; }
    // The file read anywhere, when it is one and read as it stands.
    const PositionedSource* Positioned() const { return positioned_ ? &*positioned_ : nullptr; }
    CipherTextEncoding Encoding() const { return encoding_; }
    // What an output made from it takes over: nothing from a stream.
    NewFileTraits Traits(bool withTime) const { return traits_ && withTime ? *traits_ : Bits(); }
    // The names its file has: 1 unless it is hard linked (or a stream).
    std::uint64_t Links() const { return links_; }

private:
    NewFileTraits Bits() const {
        if (!traits_) return {};
        NewFileTraits bits = *traits_;
        bits.modified.reset();
        return bits;
    }
    void Reencode(std::unique_ptr<ByteSource> afterMark);

    std::optional<ReadOnlyFile> file_;
    std::optional<FileSource> positioned_;
    std::optional<NewFileTraits> traits_;
    std::unique_ptr<ByteSource> raw_;
    std::unique_ptr<ByteSource> afterMark_;
    std::unique_ptr<ByteSource> source_;
    CipherTextEncoding encoding_ = CipherTextEncoding::Bytes;
    std::uint64_t links_ = 1;
};

// What one pass through the cipher found.
struct PassReport {
    DecipherSummary deciphered;
    std::uint64_t reducedCodes = 0;  // codes above 255, each counted once
    std::uint64_t firstReduced = 0;  // the index of the first of them
    TextVerdict text;                // on the plain text, when deciphering
};

// Takes the input through the cipher into the output (their positioned
// faces, where both have one, let every worker read and write where its
// block lies). Raises ReadFailure and WriteFailure, and NoCipherText when
// deciphering finds not a single code, before anything is written.
PassReport RunPass(const CipherKernel& kernel, Options::Action action, const ConversionEnds& ends,
                   const StreamProgress& progress);

class NoCipherText : public ReadFailure {
public:
    NoCipherText() : ReadFailure(kPathFileAccessError, "it is no cipher text, not a code in it") {}
};

// The progress of a run on the terminal, when standard error is one and -q
// was not given; a run of many files counts all their bytes.
class RunProgress {
public:
    RunProgress(const Options& options, std::optional<std::uint64_t> total);
    // For the file whose bytes start `before` bytes into the run.
    StreamProgress From(std::uint64_t before);
    // Wipes the line, if one was shown.
    void Finish() { meter_.Finish(); }

private:
    bool shown_;
    ProgressMeter meter_;
};

// What a text that does not look like text says of the key that deciphered
// it: "the key may be wrong", and how far its first group looks off when the
// text looks shifted.
std::string WrongKeyWords(const TextVerdict& verdict, const CipherKey& key);

// What a pass found that the cipher text lost: a last code cut short, or
// codes above 255 that no cipher writes; nothing when it is whole.
std::optional<std::string> Damage(const PassReport& report);

// The warnings a pass with `key` deserves, each prefixed with `prefix` (a
// file's name and ": ", or nothing).
void WarnAbout(const PassReport& report, const CipherKey& key, const std::string& prefix, Messages& messages);

}  // namespace ciphora
