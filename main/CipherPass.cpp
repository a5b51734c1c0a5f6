/*
 * Opens an input, detects how its cipher text is encoded, and runs one pass through the cipher,
 * then turns what the pass found into words. CipherInput picks the source. An ordinary file is
 * read in order, and can also be read by position when its cipher text is plain bytes. A stream
 * has its first bytes peeked and handed back ahead of the rest. When deciphering, RunPass wraps
 * both sinks so that one TextLikeness sees every plain byte. It also counts reduced codes and
 * raises NoCipherText when no code is found. Damage and WarnAbout word the resulting PassReport.
 */
#include "CipherPass.h"

#include <chrono>

#include "support/Terminal.h"

namespace ciphora {

namespace {

// Sinks that show the plain text to a TextLikeness on its way out.
template <typename Sink>
class Looking : public Sink {
public:
    Looking(Sink& sink, TextLikeness& likeness) : sink_(sink), likeness_(likeness) {}
    using ByteSink::Write;
    // In-order writes carry no offset, so written_ supplies one, counting only the bytes sent
    // through Write.
    void Write(const void* data, std::size_t size) override {
        likeness_.See(written_, data, size);
        written_ += size;
        sink_.Write(data, size);
    }

protected:
    Sink& sink_;
    TextLikeness& likeness_;

private:
    std::uint64_t written_ = 0;
};

using LookingSink = Looking<ByteSink>;

class LookingPositionedSink final : public Looking<PositionedSink> {
public:
    using Looking::Looking;
    // Each worker's own offset goes to the likeness, and written_ is left alone, so blocks
    // finished out of order still land at their place.
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        likeness_.See(offset, data, size);
        sink_.WriteAt(offset, data, size);
    }
};

// A mark is at most three bytes; a stream gives them up only once.
std::string FirstBytes(ByteSource& source) {
    std::string first(3, '\0');
    // A stream shorter than three bytes yields fewer, and the resize keeps EncodingOf to the bytes
    // actually read.
    first.resize(source.Read(first.data(), first.size()));
    return first;
}

}  // namespace

CipherInput::CipherInput(const std::string& path, bool cipherText)
    // Standard input is nobody's file to take after, even when it is one.
    : CipherInput(path == "-" ? SystemFile::StandardInput() : SystemFile::OpenForReading(path), cipherText,
                  path != "-") {}

CipherInput::CipherInput(SystemFile opened, bool cipherText, bool traitsPassOn) {
    const FileStatus status = opened.Status();
    links_ = status.links;
    if (status.ordinary) {
        if (traitsPassOn) traits_ = status.traits;
        file_.emplace(std::move(opened), status.size);
        source_ = std::make_unique<FileInOrder>(*file_);
        if (cipherText) {
            std::string first(3, '\0');
            // The mark is read by position here, since an ordinary file can be read again.
            first.resize(FileSource(*file_).ReadAt(0, first.data(), first.size()));
            encoding_ = EncodingOf(first);
        }
        // Cipher text as the cipher wrote it keeps its file, and all cores.
        if (encoding_ == CipherTextEncoding::Bytes) {
            // Only byte-encoded cipher text gets a positioned face, so a re-encoded file returns
            // null from Positioned() and is read in order.
            positioned_.emplace(*file_);
            return;
        }
        // The in-order reader starts MarkLength bytes in, which skips the mark.
        Reencode(std::make_unique<FileInOrder>(*file_, MarkLength(encoding_)));
        return;
    }
    // A stream cannot be read twice. The bytes peeked for the mark are pushed back through
    // PeekedSource without the mark's bytes.
    raw_ = std::make_unique<StreamSource>(std::move(opened));
    if (!cipherText) {
        source_ = std::move(raw_);
        return;
    }
    std::string first = FirstBytes(*raw_);
    encoding_ = EncodingOf(first);
    auto peeked = std::make_unique<PeekedSource>(first.substr(MarkLength(encoding_)), *raw_);
    if (encoding_ == CipherTextEncoding::Bytes)
        source_ = std::move(peeked);
    else
        Reencode(std::move(peeked));
}

void CipherInput::Reencode(std::unique_ptr<ByteSource> afterMark) {
    // afterMark_ is declared before source_, so the re-encoder in source_ is destroyed before the
    // source it reads.
    afterMark_ = std::move(afterMark);
    source_ = std::make_unique<ReencodedCipherText>(*afterMark_, encoding_);
}

PassReport RunPass(const CipherKernel& kernel, Options::Action action, const ConversionEnds& ends,
                   const StreamProgress& progress) {
    PassReport report;
    if (action == Options::Action::Encipher) {
        WithEnds(ends, [&](auto& input, auto& output) { return EncipherStream(kernel, input, output, progress); });
        return report;
    }
    std::uint64_t lastReduced = 0;
    // Repeated reports of one index in a row count once. Indices 5, 5, 9 give reducedCodes 2 and
    // firstReduced 5, while 5, 9, 5 gives 3.
    const auto tally = [&](int, std::uint64_t index) {
        if (report.reducedCodes > 0 && index == lastReduced) return;
        if (report.reducedCodes++ == 0) report.firstReduced = index;
        lastReduced = index;
    };
    TextLikeness likeness;
    // Both the in-order and positioned sinks feed the same likeness, so the verdict covers the
    // whole plain text however it was written.
    LookingSink looking(ends.sink, likeness);
    std::optional<LookingPositionedSink> lookingPositioned;
    if (ends.positionedSink != nullptr) lookingPositioned.emplace(*ends.positionedSink, likeness);
    const ConversionEnds looked{ends.source, ends.positionedSource, looking,
                                lookingPositioned ? &*lookingPositioned : nullptr};
    report.deciphered = WithEnds(
        looked, [&](auto& input, auto& output) { return DecipherStream(kernel, input, output, tally, progress); });
    // Not a single code: an empty plain text would only lose a file.
    if (report.deciphered.plainLength == 0 && report.deciphered.cipherLength > 0) throw NoCipherText();
    report.text = likeness.Verdict();
    return report;
}

// The clock hands the meter steady-clock seconds as a double.
RunProgress::RunProgress(const Options& options, std::optional<std::uint64_t> total)
    : shown_(!options.quiet && Terminal::StandardErrorIsTerminal()),
      meter_(
          total,
          [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
          ShowOnStandardError, Terminal::StandardErrorColumns) {}

StreamProgress RunProgress::From(std::uint64_t before) {
    if (!shown_) return {};
    // `before` turns a file's own count into the run's. A file starting 1000 bytes in with 200
    // done shows 1200.
    return [this, before](std::uint64_t done) {
        meter_.Update(before + done);
        // Ctrl-C leaves no progress line behind either.
        Terminal::SetWipeOnInterrupt(meter_.Wipe());
    };
}

std::string WrongKeyWords(const TextVerdict& verdict, const CipherKey& key) {
    std::string words = "the key may be wrong";
    // The offset is added only when the verdict found a shift.
    if (verdict.shift)
        words += ": the first group looks off by " + std::to_string(FirstGroupOffBy(key.values[0], *verdict.shift));
    return words;
}

namespace {

std::string UnfinishedCodeWords(const PassReport& report) {
    return "the cipher text ends inside a code, after " + std::to_string(report.deciphered.unfinishedDigits) +
           " of its 3 digits";
}

std::string ReducedCodesWords(const PassReport& report) {
    return std::to_string(report.reducedCodes) + " code(s) above 255 reduced by 256, the first of them code " +
           std::to_string(report.firstReduced);
}

}  // namespace

std::optional<std::string> Damage(const PassReport& report) {
    // A cut-off code outranks reduced codes, so at most one of them is reported.
    if (report.deciphered.unfinishedDigits > 0) return UnfinishedCodeWords(report);
    if (report.reducedCodes > 0) return ReducedCodesWords(report);
    return std::nullopt;
}

void WarnAbout(const PassReport& report, const CipherKey& key, const std::string& prefix, Messages& messages) {
    // Unlike Damage, each finding here is checked on its own, so up to three warnings can appear.
    if (report.deciphered.unfinishedDigits > 0) messages.Warning(prefix + UnfinishedCodeWords(report));
    if (report.reducedCodes > 0) messages.Warning(prefix + ReducedCodesWords(report));
    if (!report.text.looksLikeText)
        messages.Warning(prefix + "the deciphered text does not look like text; " + WrongKeyWords(report.text, key));
}

}  // namespace ciphora
