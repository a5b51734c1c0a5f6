/*
 * Opens a pass's input, deciding whether a file is read in place or through a decoder, and runs
 * one pass through the cipher. Deciphering wraps both output sinks so that a TextLikeness sees the
 * start of the plain text and every reduced code is tallied, then gathers these into a PassReport
 * that Judged turns into a Decipherment. Enciphering returns an empty report.
 */
#include "FilePass.h"

#include "support/Mutex.h"

namespace ciphora {

namespace {

// Sinks that show the plain text to a TextLikeness on its way out.
template <typename Sink>
class Looking : public Sink {
public:
    Looking(Sink& sink, TextLikeness& likeness) : sink_(sink), likeness_(likeness) {}
    using ByteSink::Write;
    void Write(const void* data, std::size_t size) override {
        // written_ is where this write starts in the plain text, so the likeness sees each byte at
        // its position.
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

// Written from several threads at once: they take turns at the likeness,
// which looks at the start of the text only.
class LookingPositionedSink final : public Looking<PositionedSink> {
public:
    using Looking::Looking;
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        // Writes that start past the looked-at range skip the mutex; the lock only orders
        // concurrent calls to See.
        if (offset < TextLikeness::kLooked) {
            const MutexLock lock(mutex_);
            likeness_.See(offset, data, size);
        }
        sink_.WriteAt(offset, data, size);
    }

private:
    Mutex mutex_;
};

}  // namespace

PassInput::PassInput(const std::string& path, bool cipherText)
    // Standard input is nobody's file to take after, even when it is one.
    : PassInput(path == "-" ? SystemFile::StandardInput() : SystemFile::OpenForReading(path), cipherText, path != "-") {
}

PassInput::PassInput(SystemFile opened, bool cipherText, bool traitsPassOn) {
    const FileStatus status = opened.Status();
    links_ = status.links;
    // Only an ordinary file has a known size and a modification time that ChangedSinceOpened can
    // compare against later.
    if (status.ordinary) {
        if (traitsPassOn) traits_ = status.traits;
        modifiedWhenOpened_ = status.traits.modified;
        file_.emplace(std::move(opened), status.size);
        stored_ = std::make_unique<FileInOrder>(*file_);
        std::string first(3, '\0');
        // The resize trims to what was read, so a file shorter than three bytes gives a shorter
        // string.
        if (cipherText) first.resize(FileSource(*file_).ReadAt(0, first.data(), first.size()));
        // Cipher text as the cipher wrote it keeps its file, and all cores.
        if (!cipherText || EncodingOf(first) == CipherTextEncoding::Bytes) {
            positioned_.emplace(*file_);
            return;
        }
    } else {
        stored_ = std::make_unique<StreamSource>(std::move(opened));
        // A plain stream is read in order as it stands.
        if (!cipherText) return;
    }
    // Re-encoded cipher text goes through UnmarkedCipherText, and Positioned stays null, so the
    // pass reads in order.
    auto unmarked = std::make_unique<UnmarkedCipherText>(*stored_);
    encoding_ = unmarked->Encoding();
    unmarked_ = std::move(unmarked);
}

bool PassInput::ChangedSinceOpened() const {
    if (!file_) return false;
    const FileStatus now = file_->Status();
    // file_->Size() is the size recorded at open; a change in either size or time counts.
    return now.size != file_->Size() || now.traits.modified != modifiedWhenOpened_;
}

PassReport RunPass(const CipherKernel& kernel, Direction direction, const ConversionEnds& ends,
                   const StreamProgress& progress, const CipherTextDecoder::ReductionObserver& onReduction) {
    PassReport report;
    if (direction == Direction::Encipher) {
        WithEnds(ends, [&](auto& input, auto& output) { return EncipherStream(kernel, input, output, progress); });
        return report;
    }
    ReducedCodeTally reduced;
    // The tally counts each reduced code and passes it on to onReduction.
    const CipherTextDecoder::ReductionObserver tally = reduced.Observer(onReduction);
    TextLikeness likeness;
    LookingSink looking(ends.sink, likeness);
    std::optional<LookingPositionedSink> lookingPositioned;
    if (ends.positionedSink != nullptr) lookingPositioned.emplace(*ends.positionedSink, likeness);
    const ConversionEnds looked{ends.source, ends.positionedSource, looking,
                                lookingPositioned ? &*lookingPositioned : nullptr};
    // An empty input has cipherLength 0 and passes; 500 bytes yielding no plain byte are refused
    // below.
    report.deciphered = WithEnds(
        looked, [&](auto& input, auto& output) { return DecipherStream(kernel, input, output, tally, progress); });
    // Not a single code: an empty plain text would only lose a file.
    if (report.deciphered.plainLength == 0 && report.deciphered.cipherLength > 0) throw NoCipherText();
    report.reducedCodes = reduced.Count();
    report.firstReduced = reduced.First();
    report.text = likeness.Verdict();
    return report;
}

Decipherment Judged(const PassReport& report, const CipherKey& key) {
    // The first key value and the plain length go to the likeness judgement; the report's counts
    // are then copied over.
    Decipherment judged = Judged(report.text, key.values[0], report.deciphered.plainLength);
    judged.reducedCodes = report.reducedCodes;
    judged.firstReduced = report.firstReduced;
    judged.unfinishedDigits = report.deciphered.unfinishedDigits;
    return judged;
}

}  // namespace ciphora
