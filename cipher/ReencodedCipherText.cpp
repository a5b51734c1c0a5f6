/*
 * Detects whether cipher text arrived behind a UTF-8, UTF-16LE or UTF-16BE byte-order mark, and
 * gives back the one-byte text. ReencodedCipherPieces::Feed gathers the first bytes in held_ for
 * as long as they may still begin a mark. It then picks the encoding, strips the mark and hands
 * the rest to Pass. Pass returns non-UTF-16 text unchanged and narrows UTF-16 into room, keeping
 * an odd trailing byte in held_. Finish ends the text.
 */
#include "ReencodedCipherText.h"

#include <algorithm>
#include <cstring>

namespace ciphora {

namespace {

struct Mark {
    CipherTextEncoding encoding;
    std::string_view bytes;
};
constexpr Mark kMarks[] = {{CipherTextEncoding::Utf8WithMark, "\xEF\xBB\xBF"},
                           {CipherTextEncoding::Utf16LittleEndian, "\xFF\xFE"},
                           {CipherTextEncoding::Utf16BigEndian, "\xFE\xFF"}};

}  // namespace

bool IsUtf16(CipherTextEncoding encoding) {
    return encoding == CipherTextEncoding::Utf16LittleEndian || encoding == CipherTextEncoding::Utf16BigEndian;
}

CipherTextEncoding EncodingOf(std::string_view firstBytes) {
    for (const Mark& mark : kMarks)
        if (firstBytes.starts_with(mark.bytes)) return mark.encoding;
    return CipherTextEncoding::Bytes;
}

std::size_t MarkLength(CipherTextEncoding encoding) {
    for (const Mark& mark : kMarks)
        if (mark.encoding == encoding) return mark.bytes.size();
    return 0;
}

std::string EncodingName(CipherTextEncoding encoding) {
    switch (encoding) {
        case CipherTextEncoding::Bytes: return "bytes";
        case CipherTextEncoding::Utf8WithMark: return "UTF-8 with a byte-order mark";
        case CipherTextEncoding::Utf16LittleEndian: return "UTF-16LE with a byte-order mark";
        case CipherTextEncoding::Utf16BigEndian: return "UTF-16BE with a byte-order mark";
    }
    return {};
}

bool BeginsMark(std::string_view firstBytes) {
    return std::any_of(std::begin(kMarks), std::end(kMarks), [&](const Mark& mark) {
        // A proper prefix only: "\xFF" waits for more bytes but "\xFF\xFE" does not, and an empty
        // view begins every mark.
        return firstBytes.size() < mark.bytes.size() && mark.bytes.starts_with(firstBytes);
    });
}

void BytesOfUnits(const char* units, std::size_t count, CipherTextEncoding encoding, char* bytes) {
    // Index of the meaningful byte in each unit, so BE "\0" "7" and LE "7" "\0" both give '7'.
    const std::size_t low = encoding == CipherTextEncoding::Utf16LittleEndian ? 0 : 1;
    for (std::size_t unit = 0; unit < count; ++unit) {
        const char lowByte = units[2 * unit + low];
        const char highByte = units[2 * unit + 1 - low];
        // Only units 0..0x7F map back; 0x00E9 has a zero high byte yet becomes '?'.
        bytes[unit] = highByte == 0 && static_cast<unsigned char>(lowByte) < 0x80 ? lowByte : '?';
    }
}

std::string_view ReencodedCipherPieces::Feed(std::string_view piece, std::string& room) {
    if (encoding_) return Pass(piece, room);
    const std::size_t heldBefore = held_.size();
    // Example: held "\xFF" with piece "\xFE1\0" takes 2 bytes and gives UTF-16LE, mark 2, and
    // afterMark "1\0".
    const std::size_t looked = std::min(piece.size(), kLongestMark - heldBefore);
    held_.append(piece.substr(0, looked));
    if (BeginsMark(held_)) return {};
    encoding_ = EncodingOf(held_);
    const std::size_t mark = MarkLength(*encoding_);
    // Where the piece holds all the first bytes, the text after the mark is
    // the rest of the piece, which passes as it stands.
    if (heldBefore == 0) {
        held_.clear();
        return Pass(piece.substr(mark), room);
    }
    std::string afterMark = held_.substr(mark);
    afterMark.append(piece.substr(looked));
    // Cleared before Pass so that no stale first byte is paired with the text.
    held_.clear();
    if (!IsUtf16(*encoding_)) {
        // afterMark is local, so it moves into room for the returned view to stay valid.
        room = std::move(afterMark);
        return room;
    }
    return Pass(afterMark, room);
}

std::string_view ReencodedCipherPieces::Pass(std::string_view text, std::string& room) {
    if (!IsUtf16(*encoding_)) return text;
    // One byte per whole unit, counting a held byte: 1 held plus 4 gives 2.
    room.resize((held_.size() + text.size()) / 2);
    if (room.empty()) {
        held_.append(text);
        return {};
    }
    char* bytes = room.data();
    // A unit that the last piece began.
    if (!held_.empty()) {
        const char unit[2] = {held_.front(), text.front()};
        BytesOfUnits(unit, 1, *encoding_, bytes++);
        text.remove_prefix(1);
    }
    BytesOfUnits(text.data(), text.size() / 2, *encoding_, bytes);
    // Keeps the odd last byte, or nothing, for the next call.
    held_.assign(text.substr(text.size() - text.size() % 2));
    return room;
}

std::string_view ReencodedCipherPieces::Finish(std::string& room) {
    if (encoding_) {
        // A last byte without its pair is a unit cut short: nothing to read.
        held_.clear();
        return {};
    }
    // held_ is empty or a proper prefix of a mark, and none of these starts with a whole mark, so
    // this gives Bytes.
    encoding_ = EncodingOf(held_);
    room = std::move(held_);
    // A moved-from string holds an unspecified value; clearing it leaves held_ empty.
    held_.clear();
    return room;
}

}  // namespace ciphora
