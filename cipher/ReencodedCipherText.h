#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ciphora {

// How cipher text came to be stored. It is ASCII digits and line breaks, so
// a byte-order mark tells unambiguously that an editor (Notepad: UTF-8 with
// a mark) or a shell (Windows PowerShell 5.1's ">": UTF-16LE) re-encoded it.
enum class CipherTextEncoding { Bytes, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };

// The encoding that the first bytes of a text show, and the length of its
// mark; at least three bytes are needed when the text has them.
CipherTextEncoding EncodingOf(std::string_view firstBytes);
std::size_t MarkLength(CipherTextEncoding encoding);
inline constexpr std::size_t kLongestMark = 3;
bool IsUtf16(CipherTextEncoding encoding);
// "UTF-16LE with a byte-order mark" and the like.
std::string EncodingName(CipherTextEncoding encoding);
// Whether `firstBytes` begin a mark without holding it whole yet: only more
// bytes can tell the encoding.
bool BeginsMark(std::string_view firstBytes);

// Turns `count` UTF-16 units of cipher text into the bytes the cipher wrote,
// one each: a unit outside ASCII becomes "?", which deciphering skips like
// any other character that is no digit.
void BytesOfUnits(const char* units, std::size_t count, CipherTextEncoding encoding, char* bytes);

// What ReencodedCipherText (pass/ReencodedSources.h) reads, for a text that is handed over in pieces
// instead: the bytes the cipher wrote, after a mark that may arrive split
// over several pieces. Copies are cheap, so a piece can be tried on a copy
// that is kept only when what it gives is taken.
class ReencodedCipherPieces {
public:
    // The cipher text that `piece` gives: a view of the piece itself where it
    // passes unchanged, else of `room`; valid until either changes.
    std::string_view Feed(std::string_view piece, std::string& room);
    // At the end of the text: the first bytes of a text too short to hold
    // the mark they began, which stand for themselves.
    std::string_view Finish(std::string& room);
    // Known once the first bytes of the text tell it, and after Finish.
    std::optional<CipherTextEncoding> Encoding() const { return encoding_; }

private:
    // The rest of the text once its encoding is known.
    std::string_view Pass(std::string_view text, std::string& room);

    std::optional<CipherTextEncoding> encoding_;
    // The first bytes while they may begin a mark; then the first half of
    // a UTF-16 unit that a piece cut.
    std::string held_;
};

}  // namespace ciphora
