/*
 * Frames git's pkt-line stream in both directions. PacketReader fills a buffer of four largest
 * packets through ReadSome and returns each data packet as a view into that buffer, which the next
 * read may move or overwrite. PacketContent reads the data packets up to a flush as one
 * ByteSource, and NextText reads the lines of a list. PacketWriter appends length-prefixed packets
 * to a pending string and writes it to the sink on Send, or early once enough is waiting. A caller
 * must therefore Send after each answer for git to receive all of it.
 */
#include "PacketLine.h"

#include <algorithm>
#include <cstring>

namespace ciphora {

namespace {

constexpr std::size_t kLengthDigits = 4;
// 65516 + 4 = 65520, which is "fff0" in the four length digits.
constexpr std::size_t kLargestPacket = kLargestPacketData + kLengthDigits;
// Answers are held up to about this much before they go out.
constexpr std::size_t kHeldForSending = 4 * kLargestPacket;

// Reads exactly four characters in either case: "0009" gives 9, a packet with 5 data bytes.
std::size_t ReadLength(const char* digits) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < kLengthDigits; ++i) {
        const char c = digits[i];
        int value = 0;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            throw ProtocolError("a packet's length is no hexadecimal number: \"" + std::string(digits, kLengthDigits) +
                                "\"");
        length = length * 16 + static_cast<std::size_t>(value);
    }
    return length;
}

// Four lowercase digits, high first: 10 gives "000a". Callers pass at most kLargestPacket, which
// four digits can hold.
void AppendLength(std::string& out, std::size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(length >> shift) & 0xF];
}

}  // namespace

// Four largest packets of room mean that, after compacting, Fill can always hold one whole packet
// plus whatever extra was read with it.
PacketReader::PacketReader(ReadSome readSome) : readSome_(std::move(readSome)), buffer_(4 * kLargestPacket) {}

bool PacketReader::Fill(std::size_t size) {
    if (end_ - start_ >= size) return true;
    // When too little room is left after start_, the unread bytes move to the front of the buffer.
    // This is why a view from an earlier packet is no longer valid.
    if (buffer_.size() - start_ < size) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    while (end_ - start_ < size) {
        const std::size_t got = readSome_(buffer_.data() + end_, buffer_.size() - end_);
        if (got == 0) {
            // A clean end is only possible when nothing is buffered; an end after some bytes of a
            // packet breaks the framing.
            if (end_ == start_) return false;
            throw ProtocolError("the input ended inside a packet");
        }
        end_ += got;
    }
    return true;
}

PacketReader::Packet PacketReader::Next() {
    if (!Fill(kLengthDigits)) return {Packet::Kind::End, {}};
    const std::size_t length = ReadLength(buffer_.data() + start_);
    if (length == 0) {
        start_ += kLengthDigits;
        return {Packet::Kind::Flush, {}};
    }
    // Only lengths of 0 or 5 to kLargestPacket are accepted. Lengths 1 to 4 carry no data, and the
    // upper bound keeps every packet within the buffer.
    if (length <= kLengthDigits || length > kLargestPacket)
        throw ProtocolError("a packet of length " + std::to_string(length) + ", which no filter conversation has");
    if (!Fill(length)) throw ProtocolError("the input ended inside a packet");
    const std::string_view data(buffer_.data() + start_ + kLengthDigits, length - kLengthDigits);
    start_ += length;
    return {Packet::Kind::Data, data};
}

std::optional<std::string> PacketReader::NextText() {
    const Packet packet = Next();
    if (packet.kind == Packet::Kind::End) throw ProtocolError("the input ended inside a list");
    if (packet.kind == Packet::Kind::Flush) return std::nullopt;
    std::string_view text = packet.data;
    // One trailing LF is removed: "command=smudge\n" becomes "command=smudge", and a line without
    // an LF is kept whole.
    if (text.ends_with('\n')) text.remove_suffix(1);
    return std::string(text);
}

// Copies across packet boundaries until `size` bytes are done, so it returns fewer only when the
// content ends. After the flush packet it returns 0. A new packet is read only once rest_ is used
// up, so rest_ stays valid until then.
std::size_t PacketContent::Read(void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size && !ended_) {
        if (rest_.empty()) {
            const PacketReader::Packet packet = reader_.Next();
            if (packet.kind == PacketReader::Packet::Kind::End) throw ProtocolError("the input ended inside a file");
            if (packet.kind == PacketReader::Packet::Kind::Flush) {
                ended_ = true;
                break;
            }
            rest_ = packet.data;
        }
        const std::size_t piece = std::min(size - done, rest_.size());
        std::memcpy(out + done, rest_.data(), piece);
        rest_.remove_prefix(piece);
        done += piece;
    }
    return done;
}

// Discards packets up to the flush, so the reader's next packet is the first one after this file's
// content.
void PacketContent::Skip() {
    rest_ = {};
    while (!ended_) {
        const PacketReader::Packet packet = reader_.Next();
        if (packet.kind == PacketReader::Packet::Kind::End) throw ProtocolError("the input ended inside a file");
        ended_ = packet.kind == PacketReader::Packet::Kind::Flush;
    }
}

// The length counts its own four digits: 5 data bytes get "0009".
void PacketWriter::Packet(std::string_view data) {
    AppendLength(pending_, data.size() + kLengthDigits);
    pending_ += data;
    // Pending data can exceed kHeldForSending by up to one packet before it goes out.
    if (pending_.size() >= kHeldForSending) Send();
}

void PacketWriter::Text(std::string_view line) {
    std::string text(line);
    text += '\n';
    Packet(text);
}

void PacketWriter::Data(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // For example, 100000 bytes go out as packets of 65516 and 34484 bytes; a size of 0 writes
        // no packet at all.
        const std::size_t piece = std::min(size, kLargestPacketData);
        Packet(std::string_view(bytes, piece));
        bytes += piece;
        size -= piece;
    }
}

// A flush packet is only appended; it reaches git on the next Send.
void PacketWriter::FlushPacket() { pending_ += "0000"; }

void PacketWriter::Send() {
    if (pending_.empty()) return;
    sink_.Write(pending_);
    pending_.clear();
}

}  // namespace ciphora
