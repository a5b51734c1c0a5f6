// git's side of the filter conversation, any bytes at all: the handshake,
// commands, their arguments and contents in pkt-line framing. Whatever
// arrives, the filter ends with one of its statuses, and what it answered
// is whole packets, each reply to a request a status list.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "FuzzPlatform.h"
#include "cipher/CipherKey.h"
#include "options/git/GitFilter.h"
#include "options/git/PacketLine.h"

namespace {

class StringSink : public ciphora::ByteSink {
public:
    using ByteSink::Write;
    void Write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

// Hands out `text` at most `step` bytes a read, as a pipe does.
ciphora::PacketReader::ReadSome ReadingFrom(std::string_view text, std::size_t step) {
    return [text, step](void* buffer, std::size_t size) mutable {
        const std::size_t piece = std::min({size, step, text.size()});
        std::memcpy(buffer, text.data(), piece);
        text.remove_prefix(piece);
        return piece;
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ciphora;
    if (size < 1) return 0;
    // The first byte: how the bytes arrive, and whether there is a key.
    const std::size_t step = 1 + std::size_t{data[0] & 0x7Fu} * 97;
    const std::optional<CipherKey> key =
        (data[0] & 0x80) != 0 ? std::nullopt : std::optional<CipherKey>(CipherKey{{117, 32, 209, 4, 188}});
    const std::string_view conversation(reinterpret_cast<const char*>(data) + 1, size - 1);

    PacketReader in(ReadingFrom(conversation, step));
    StringSink answered;
    PacketWriter out(answered);
    Messages messages(std::nullopt, true);
    const int status =
        GitFilter(in, out, key, true, messages, [] { return std::optional<std::string>(); }).Serve().Status();
    FUZZ_CHECK(status == kExitDone || status == StatusOf(Failure::FileRefused) ||
               status == StatusOf(Failure::InputUnreadable));

    // The answer reads back as packets to its end.
    PacketReader answers(ReadingFrom(answered.text, answered.text.size() + 1));
    try {
        while (answers.Next().kind != PacketReader::Packet::Kind::End) {
        }
    } catch (const ProtocolError&) {
        FUZZ_CHECK(!"the filter's answer breaks the framing");
    }
    return 0;
}
