#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FileStreams.h"
#include "ReencodedSources.h"
#include "cipher/CipherKernel.h"
#include "cipher/CipherTextDecoder.h"
#include "cipher/Decipherment.h"
#include "cipher/TextLikeness.h"
#include "support/ByteStreams.h"
#include "support/ReadOnlyFile.h"

namespace ciphora {

// One pass of a text through the cipher, as every form that reads a file or
// a stream makes it: the input opened, re-encoded cipher text recognised,
// the file read where its blocks lie or the stream in order, a text without
// a single code refused, each reduced code counted once, and the start of
// what deciphering gives judged.

enum class Direction { Encipher, Decipher };

// The input of a pass: a file of known size, or a stream (a pipe, standard
// input) read to its end. Cipher text that an editor or a shell re-encoded
// is read as the bytes it was.
class PassInput {
public:
    // "-" is standard input. Raises RuntimeError when the input cannot be
    // opened, ReadFailure when its first bytes cannot be read.
    PassInput(const std::string& path, bool cipherText);
    // A file opened already; an output made from it takes over its traits
    // when `traitsPassOn`.
    PassInput(SystemFile opened, bool cipherText, bool traitsPassOn);
    PassInput(const PassInput&) = delete;
    PassInput& operator=(const PassInput&) = delete;

    ByteSource& Source() { return unmarked_ ? *unmarked_ : *stored_; }
    // The file read anywhere, when it is one and read as it stands.
    const PositionedSource* Positioned() const { return positioned_ ? &*positioned_ : nullptr; }
    CipherTextEncoding Encoding() const { return encoding_; }
    // What an output made from it takes over: nothing from a stream.
    NewFileTraits Traits(bool withTime) const { return traits_ && withTime ? *traits_ : Bits(); }
    // The names its file has: 1 unless it is hard linked (or a stream).
    std::uint64_t Links() const { return links_; }
    // Whether its file was written to since it was opened (its size or its
    // modification time is not what it was): what was read is not all it
    // holds. False for a stream.
    bool ChangedSinceOpened() const;

private:
    NewFileTraits Bits() const {
        if (!traits_) return {};
        NewFileTraits bits = *traits_;
        bits.modified.reset();
        return bits;
    }

    std::optional<ReadOnlyFile> file_;
    std::optional<FileSource> positioned_;
    std::optional<NewFileTraits> traits_;
    std::unique_ptr<ByteSource> stored_;    // the bytes as they are stored
    std::unique_ptr<ByteSource> unmarked_;  // cipher text that needs its mark taken off, or its encoding
    CipherTextEncoding encoding_ = CipherTextEncoding::Bytes;
    std::uint64_t links_ = 1;
    std::optional<FileTime> modifiedWhenOpened_;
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
// block lies); every code above 255 goes to `onReduction` too, in order.
// Raises ReadFailure and WriteFailure, and NoCipherText when deciphering
// finds not a single code, before anything is written.
// The decipherment a pass with `key` gave, as every mode judges it.
Decipherment Judged(const PassReport& report, const CipherKey& key);

PassReport RunPass(const CipherKernel& kernel, Direction direction, const ConversionEnds& ends,
                   const StreamProgress& progress, const CipherTextDecoder::ReductionObserver& onReduction = {});

class NoCipherText : public ReadFailure {
public:
    NoCipherText() : ReadFailure(kPathFileAccessError, "it is no cipher text, not a code in it") {}
};

}  // namespace ciphora
