#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/ByteStreams.h"

namespace ciphora {

// git's pkt-line framing, in which git talks to a long-running filter: each
// packet is four hexadecimal digits giving its whole length, the four
// included, then its data; "0000" is a flush packet, which ends a list or a
// file's content.

// The most data one packet carries.
inline constexpr std::size_t kLargestPacketData = 65516;

// What breaks the framing: a length that is none, or input that ends inside
// a packet or a conversation.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads packets from a pipe as they come.
class PacketReader {
public:
    // Reads what is there (at least one byte, blocking until then), 0 only
    // at the end of the input.
    using ReadSome = std::function<std::size_t(void* buffer, std::size_t size)>;

    struct Packet {
        enum class Kind { Data, Flush, End };
        Kind kind;
        std::string_view data;  // of a Data packet, valid until the next read
    };

    explicit PacketReader(ReadSome readSome);

    // The next packet; End when the input ended between packets.
    Packet Next();
    // The next packet as a line of text, its line end taken off; nothing at a
    // flush packet. The end of the input here is a ProtocolError.
    std::optional<std::string> NextText();

private:
    // Makes `size` bytes from start_ on readable; false when the input ends
    // before a single one.
    bool Fill(std::size_t size);

    ReadSome readSome_;
    std::vector<char> buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// The content of one file: the data packets up to the flush packet that
// ends them, read as one stream of bytes.
class PacketContent : public ByteSource {
public:
    explicit PacketContent(PacketReader& reader) : reader_(reader) {}
    std::size_t Read(void* buffer, std::size_t size) override;
    // Reads past what is left of the content, to its flush packet.
    void Skip();
    bool Ended() const { return ended_; }

private:
    PacketReader& reader_;
    std::string_view rest_;  // of the packet read last
    bool ended_ = false;
};

// Writes packets, held until Send so that a whole answer goes out in few
// writes; large contents go out whenever enough waits.
class PacketWriter {
public:
    explicit PacketWriter(ByteSink& sink) : sink_(sink) {}

    // A line of text: `line` and a line end.
    void Text(std::string_view line);
    // Content, in as many packets as it takes.
    void Data(const void* data, std::size_t size);
    void FlushPacket();
    // Everything written so far, to the sink.
    void Send();

private:
    void Packet(std::string_view data);

    ByteSink& sink_;
    std::string pending_;
};

}  // namespace ciphora
