#include "GitFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "GitCommand.h"
#include "KeptAsItStands.h"
#include "options/PassWarnings.h"
#include "pass/CheckedSource.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// Up to this much of a file's content is read before it is converted; a
// file that ends within it is converted in memory in one piece, a longer one
// streams through the cipher while the rest arrives.
constexpr std::size_t kHeldContent = std::size_t{1} << 20;

// The start of a content, held in memory, read anywhere.
class HeldText final : public PositionedSource {
public:
    explicit HeldText(std::string_view text) : text_(text) {}
    std::uint64_t Length() const override { return text_.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override {
        if (offset >= text_.size()) return 0;
        const std::size_t piece = std::min<std::size_t>(size, text_.size() - static_cast<std::size_t>(offset));
        std::memcpy(buffer, text_.data() + offset, piece);
        return piece;
    }

private:
    std::string_view text_;
};

// The start held in memory, then the rest of the content as it comes.
class HeldThenRest final : public ByteSource {
public:
    HeldThenRest(std::string_view held, ByteSource& rest) : held_(held), rest_(rest) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        const std::size_t fromHeld = std::min(size, held_.size());
        std::memcpy(buffer, held_.data(), fromHeld);
        held_.remove_prefix(fromHeld);
        return fromHeld + (fromHeld < size ? rest_.Read(static_cast<char*>(buffer) + fromHeld, size - fromHeld) : 0);
    }

private:
    std::string_view held_;
    ByteSource& rest_;
};

// A short text says little of itself: what a wrong key leaves of 20 bytes
// holds no control character about one time in twenty, and passes for text.
// The filter, which writes into work trees unasked, wants more of a short
// one: well-formed UTF-8 (ASCII included), or at most a quarter of its bytes
// above 127, as Latin-1 and the like have them. Random bytes are neither, but
// one time in a hundred at 12 bytes and hardly ever at 30.
constexpr std::size_t kShortText = 256;

bool ShortTextHoldsUp(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text.substr(at));
        if (length == 0) {
            const auto high = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
            return static_cast<std::size_t>(high) * 4 <= text.size();
        }
        at += length;
    }
    return true;
}

// The plain text held, when it is short.
std::optional<std::string> ShortText(const Spool& spool) {
    if (spool.Size() >= kShortText) return std::nullopt;
    std::string text;
    spool.Replay(kShortText, [&text](const char* data, std::size_t size) { text.append(data, size); });
    return text;
}

// Whether what a file deciphered to, held in `plain`, passes for text.
bool LooksLikeText(const PassReport& report, const Spool& plain) {
    if (!report.text.looksLikeText) return false;
    const std::optional<std::string> shortText = ShortText(plain);
    return !shortText || ShortTextHoldsUp(*shortText);
}

// Cipher text is digits and line ends; anything else in its first bytes
// tells a text that was never enciphered from one that was damaged.
bool IsCipherTextByte(char c) { return (c >= '0' && c <= '9') || c == '\r' || c == '\n'; }

// Eight bytes at a time, each tested without a branch (a byte at a time was
// a tenth of the filter's work in a checkout): every byte below 128, and its
// top bit set by one of the three tests, which carry nothing into the next.
bool HoldsWhatNoCipherTextHolds(std::string_view start) {
    constexpr std::uint64_t kEach = 0x0101010101010101;
    constexpr std::uint64_t kTop = 0x80 * kEach;
    const auto equal = [](std::uint64_t word, char c) { return ~((word ^ (c * kEach)) + 0x7F * kEach); };
    std::size_t at = 0;
    for (; start.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, start.data() + at, sizeof word);
        if ((word & kTop) != 0) return true;
        const std::uint64_t digit = (word + (0x80 - '0') * kEach) & ~(word + (0x80 - '9' - 1) * kEach);
        if (((digit | equal(word, '\r') | equal(word, '\n')) & kTop) != kTop) return true;
    }
    return !std::all_of(start.begin() + static_cast<std::ptrdiff_t>(at), start.end(), IsCipherTextByte);
}

std::string ValueOf(std::string_view line, std::string_view key) {
    return line.starts_with(key) && line.size() > key.size() && line[key.size()] == '='
               ? std::string(line.substr(key.size() + 1))
               : std::string();
}

std::string Expected(PacketReader& in, std::string_view what) {
    const std::optional<std::string> line = in.NextText();
    if (!line || *line != what)
        throw ProtocolError("git said \"" + (line ? *line : std::string("(flush)")) + "\" where \"" +
                            std::string(what) + "\" belongs");
    return *line;
}

}  // namespace

GitFilter::GitFilter(PacketReader& in, PacketWriter& out, const std::optional<CipherKey>& key, bool checkText,
                     Messages& messages, RepositoryKey::CheckReader readCheck)
    : in_(in), out_(out), checkText_(checkText), messages_(messages) {
    if (!key) return;
    key_.emplace(*key, std::move(readCheck));
    kernel_.emplace(DefaultSubstitutionTables(), *key);
}

void GitFilter::Handshake() {
    Expected(in_, "git-filter-client");
    bool versionTwo = false;
    while (const std::optional<std::string> line = in_.NextText()) versionTwo = versionTwo || *line == "version=2";
    if (!versionTwo) throw ProtocolError("git offers no version 2 of the filter protocol");
    out_.Text("git-filter-server");
    out_.Text("version=2");
    out_.FlushPacket();
    out_.Send();
    std::vector<std::string> offered;
    while (const std::optional<std::string> line = in_.NextText()) offered.push_back(*line);
    for (const char* capability : {"capability=clean", "capability=smudge"})
        if (std::find(offered.begin(), offered.end(), capability) != offered.end()) out_.Text(capability);
    out_.FlushPacket();
    out_.Send();
}

std::optional<GitFilter::Request> GitFilter::NextRequest() {
    const PacketReader::Packet first = in_.Next();
    if (first.kind == PacketReader::Packet::Kind::End) return std::nullopt;
    if (first.kind == PacketReader::Packet::Kind::Flush) throw ProtocolError("a request without a command");
    std::string_view line = first.data;
    if (line.ends_with('\n')) line.remove_suffix(1);
    Request request;
    const std::string command = ValueOf(line, "command");
    request.command = command == "clean" ? Command::Clean : command == "smudge" ? Command::Smudge : Command::Other;
    while (const std::optional<std::string> more = in_.NextText())
        if (more->starts_with("pathname=")) request.path = ValueOf(*more, "pathname");
    return request;
}

GitFilter::Outcome GitFilter::Convert(const Request& request, PacketContent& content) {
    const Direction direction = request.command == Command::Clean ? Direction::Encipher : Direction::Decipher;
    spool_.Clear();
    if (held_.empty()) held_.resize(kHeldContent);
    const std::string_view held(held_.data(), content.Read(held_.data(), held_.size()));
    if (KeptAsItStands(request.path)) return Unchanged(held, content);
    const bool whole = content.Ended();
    CipherTextCheck check;
    if (direction == Direction::Decipher) {
        if (HoldsWhatNoCipherTextHolds(held))
            return PassThrough(request, held, content, "it holds what no cipher text holds");
        check.Feed(held.data(), held.size());
    }
    const RepositoryKey::Standing standing = key_->Look();
    if (standing == RepositoryKey::Standing::Wrong || standing == RepositoryKey::Standing::CheckUnusable)
        return RefuseForTheKey(request, standing);
    if (direction == Direction::Encipher && whole) WarnOfCipherTextEncipheredAgain(request, held);
    PassReport report;
    try {
        if (whole) {
            const HeldText heldText(held);
            SourceFrom inOrder(heldText);
            report = RunPass(*kernel_, direction, {inOrder, &heldText, spool_, &spool_}, {});
        } else {
            CheckedSource checked(content, check);
            ByteSource& rest = direction == Direction::Decipher ? static_cast<ByteSource&>(checked) : content;
            HeldThenRest source(held, rest);
            report = RunPass(*kernel_, direction, {source, nullptr, spool_, nullptr}, {});
        }
    } catch (const NoCipherText&) {
        // Said below: a text without a code is no sound cipher text either.
    }
    if (direction == Direction::Encipher) return Outcome::Done;
    check.Finish();
    // Digits that are no sound cipher text (a number committed without the
    // filter, or cipher text damaged) are checked out as they stand too,
    // when they are held whole; a longer one has streamed through the cipher.
    if (!check.Sound() && whole) {
        spool_.Clear();
        return PassThrough(request, held, content,
                           "it is not cipher text as ciphora writes it" + WhereItDeparts(check));
    }
    return Judge(request, report, check, checkText_ && standing == RepositoryKey::Standing::Unchecked);
}

GitFilter::Outcome GitFilter::Unchanged(std::string_view held, PacketContent& rest) {
    spool_.Write(held.data(), held.size());
    std::vector<char> piece(kLargestPacketData);
    while (const std::size_t got = rest.Read(piece.data(), piece.size())) spool_.Write(piece.data(), got);
    return Outcome::Done;
}

// A blob that was never enciphered (committed before the filter, or from a
// clone without it) is readable in the repository as it is: it is checked
// out as it stands, and said, rather than lock everyone out of the files
// after it.
GitFilter::Outcome GitFilter::PassThrough(const Request& request, std::string_view held, PacketContent& rest,
                                          const std::string& why) {
    Unchanged(held, rest);
    messages_.Caution(ShownName(request.path) + ": checked out as it stands: " + why +
                      ", so it was committed without the filter and is readable as it is");
    return Outcome::Done;
}

// A work tree that holds cipher text where its plain text belongs (a clone
// made without the filter) would be enciphered twice by git add; it is, as
// a text of digits may be meant so, but said.
void GitFilter::WarnOfCipherTextEncipheredAgain(const Request& request, std::string_view held) {
    if (HoldsWhatNoCipherTextHolds(held)) return;
    CipherTextCheck check;
    check.Feed(held.data(), held.size());
    check.Finish();
    if (check.Sound() && check.Codes() > 0 && saidEncipheredAgain_.insert(request.path).second)
        messages_.Caution(ShownName(request.path) +
                          ": holds cipher text already, as a clone without the filter has it, which git takes for a "
                          "text to encipher again; if that is what it is, check it out again (git checkout HEAD -- "
                          "FILE) before adding it");
}

// A key that the repository's key check refuses, or a check that cannot be
// used, is said once: every file after the first meets the same.
GitFilter::Outcome GitFilter::RefuseForTheKey(const Request& request, RepositoryKey::Standing standing) {
    if (refusedKey_++ > 0) return Outcome::Refused;
    const std::string done = request.command == Command::Clean ? "not enciphered: " : "not deciphered: ";
    if (standing == RepositoryKey::Standing::Wrong)
        messages_.FileError(ShownName(request.path),
                            done + "the key is not this repository's: it fails the key check in " +
                                std::string(kKeyCheckFileName) +
                                ". No file is enciphered or deciphered with it: give the right key (-k KEYFILE or "
                                "CIPHORA_KEY in filter.ciphora.process)");
    else
        messages_.FileError(ShownName(request.path), done + "the key check in " + std::string(kKeyCheckFileName) +
                                                         " cannot be used: " + key_->Refusal() +
                                                         ". No file is enciphered or deciphered until it can");
    return Outcome::Refused;
}

GitFilter::Outcome GitFilter::Judge(const Request& request, const PassReport& report, const CipherTextCheck& check,
                                    bool judgeText) {
    const std::string name = ShownName(request.path);
    if (!check.Sound()) {
        messages_.FileError(name, "not deciphered: it is not cipher text as ciphora writes it" + WhereItDeparts(check));
        return Outcome::Refused;
    }
    if (judgeText && !LooksLikeText(report, spool_)) {
        // A wrong key leaves every file so: what to do is said once.
        if (notLikeText_++ == 0)
            messages_.FileError(name, "not deciphered: it does not look like text; " +
                                          WhyNotTextWords(Judged(report, key_->Key())) +
                                          ". No file is written with it: give the right key (-k KEYFILE or "
                                          "CIPHORA_KEY in filter.ciphora.process) and check the files out again");
        return Outcome::Refused;
    }
    return Outcome::Done;
}

void GitFilter::AnswerDone() {
    out_.Text("status=success");
    out_.FlushPacket();
    try {
        spool_.Replay(kLargestPacketData, [this](const char* data, std::size_t size) { out_.Data(data, size); });
    } catch (const ReadFailure& failure) {
        // git drops what it got of the file when the answer ends in an error.
        messages_.Error("cannot read back a result: " + failure.SystemText());
        out_.FlushPacket();
        out_.Text("status=error");
        out_.FlushPacket();
        out_.Send();
        status_.Fail(Failure::OutputUnwritten);
        return;
    }
    out_.FlushPacket();
    out_.FlushPacket();  // the status stays
    out_.Send();
}

void GitFilter::AnswerRefused() {
    out_.Text("status=error");
    out_.FlushPacket();
    out_.Send();
    status_.Fail(Failure::FileRefused);
}

RunStatus GitFilter::Serve() {
    try {
        Handshake();
        while (const std::optional<Request> request = NextRequest()) {
            PacketContent content(in_);
            Outcome outcome = Outcome::Refused;
            if (request->command != Command::Other && kernel_) {
                try {
                    outcome = Convert(*request, content);
                } catch (const WriteFailure& failure) {
                    messages_.FileError(ShownName(request->path), "cannot hold the result: " + failure.SystemText());
                }
            }
            content.Skip();
            if (outcome == Outcome::Done)
                AnswerDone();
            else
                AnswerRefused();
        }
    } catch (const ProtocolError& error) {
        messages_.Error(std::string("git filter protocol: ") + error.what());
        status_.Fail(Failure::InputUnreadable);
    } catch (const ReadFailure& failure) {
        messages_.Error("cannot read from git: " + failure.SystemText());
        status_.Fail(Failure::InputUnreadable);
    } catch (const WriteFailure& failure) {
        if (!IsReaderGone(failure.SystemError())) messages_.Error("cannot answer git: " + failure.SystemText());
        status_.Fail(Failure::OutputUnwritten);
    }
    if (notLikeText_ > 1)
        messages_.Error(std::to_string(notLikeText_) + " files not deciphered, as they did not look like text");
    if (refusedKey_ > 1)
        messages_.Error(std::to_string(refusedKey_) +
                        " files refused, as the key check refuses the key or cannot be used");
    return status_;
}

}  // namespace ciphora
