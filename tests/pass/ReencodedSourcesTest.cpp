/*
 * Tests readers that turn a stored cipher text, whether plain bytes, UTF-8 with a byte-order mark
 * or UTF-16 of either byte order, back into the bytes the cipher wrote. StringSource serves a
 * string as a ByteSource, and ReadAll drains any source through a buffer of a chosen size, so each
 * test can vary where reads end. EncodingOf picks the encoding from the first three bytes, and
 * MarkLength tells how many bytes to skip before ReencodedCipherText reads. UnmarkedCipherText
 * finds and skips the mark itself, and ReencodedCipherPieces does the same for pieces pushed in
 * with Feed and closed with Finish. Each later test holds a reader to the output of the one before
 * it over the same texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/KeyedCipher.h"
#include "pass/ReencodedSources.h"

namespace ciphora {
namespace {

// Reads a source to its end in pieces of `pieceSize`.
std::string ReadAll(ByteSource& source, std::size_t pieceSize) {
    std::string all;
    std::string piece(pieceSize, '\0');
    while (const std::size_t got = source.Read(piece.data(), piece.size())) all.append(piece, 0, got);
    return all;
}

class StringSource : public ByteSource {
public:
    explicit StringSource(std::string text) : text_(std::move(text)) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        // Takes what remains past at_, capped by size; once at_ reaches the end this is 0, which
        // ReadAll treats as the end.
        const std::size_t taken = std::min(size, text_.size() - at_);
        std::copy_n(text_.data() + at_, taken, static_cast<char*>(buffer));
        at_ += taken;
        return taken;
    }
    // Reports the whole text's length, not what is left to read.
    std::optional<std::uint64_t> Size() const override { return text_.size(); }

private:
    std::string text_;
    std::size_t at_ = 0;
};

// Each ASCII character becomes one unit with a zero high byte, after the mark: "1" gives ff fe 31
// 00 little-endian and fe ff 00 31 big-endian.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string units = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const char c : ascii) units += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return units;
}

TEST(ReencodedCipherText, GivesBackTheBytesTheCipherWrote) {
    const std::string cipher = testing::Enciphered("Dear Bob,\r\nall is well.\r\n");
    struct Case {
        std::string stored;
        CipherTextEncoding encoding;
        std::string name;
    };
    const Case cases[] = {
        {cipher, CipherTextEncoding::Bytes, "bytes"},
        {"\xef\xbb\xbf" + cipher, CipherTextEncoding::Utf8WithMark, "UTF-8 with a byte-order mark"},
        {Utf16(cipher, false), CipherTextEncoding::Utf16LittleEndian, "UTF-16LE with a byte-order mark"},
        {Utf16(cipher, true), CipherTextEncoding::Utf16BigEndian, "UTF-16BE with a byte-order mark"},
    };
    for (const Case& stored : cases) {
        // Three bytes cover every mark here: the UTF-8 mark is three bytes long and the UTF-16
        // marks are two.
        ASSERT_EQ(EncodingOf(stored.stored.substr(0, 3)), stored.encoding) << stored.name;
        EXPECT_EQ(EncodingName(stored.encoding), stored.name);
        // Pieces of 1 and 3 end reads inside a UTF-16 unit; 1 << 16 takes the whole text in one
        // read.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1 << 16}}) {
            // ReencodedCipherText is given only what follows the mark, so the test strips
            // MarkLength bytes itself.
            StringSource afterMark(stored.stored.substr(MarkLength(stored.encoding)));
            ReencodedCipherText reencoded(afterMark, stored.encoding);
            EXPECT_EQ(ReadAll(reencoded, piece), cipher) << stored.name << " in pieces of " << piece;
        }
    }
}

TEST(ReencodedCipherText, AUnitOutsideAsciiBecomesAQuestionMark) {
    // Three little-endian units, "1", 0xE4 and "2"; the explicit length of 6 keeps the zero bytes
    // that a C string would stop at.
    StringSource afterMark(
        std::string("1\0\xe4\0"
                    "2\0",
                    6));
    ReencodedCipherText reencoded(afterMark, CipherTextEncoding::Utf16LittleEndian);
    EXPECT_EQ(ReadAll(reencoded, 2), "1?2");
}

TEST(ReencodedCipherText, TooShortForAMarkIsPlainBytes) {
    // Each is empty or only the start of a mark, so none may be taken as one.
    for (const std::string first : {"", "1", "\xff", "\xef\xbb"})
        EXPECT_EQ(EncodingOf(first), CipherTextEncoding::Bytes);
}

// Texts stored in every way, and texts that begin like a mark and are none.
std::vector<std::string> StoredTexts() {
    // Includes texts that only look marked: UTF-16 with one stray byte at the end, a non-ASCII
    // unit with no mark, and partial UTF-8 and UTF-16 marks, alone or followed by cipher text.
    const std::string cipher = testing::Enciphered("Dear Bob,\r\nall is well.\r\n");
    return {cipher,
            "\xef\xbb\xbf" + cipher,
            Utf16(cipher, false),
            Utf16(cipher, true),
            Utf16(cipher, false) + "1",
            std::string("1\0\xe4\0", 4),
            "\xef",
            "\xef\xbb",
            "\xef\xbb" + cipher,
            "\xff" + cipher,
            "\xfe",
            ""};
}

// Reads a stored text with UnmarkedCipherText, as a stream.
std::string Unmarked(const std::string& stored, CipherTextEncoding& encoding) {
    StringSource source(stored);
    UnmarkedCipherText unmarked(source);
    encoding = unmarked.Encoding();
    return ReadAll(unmarked, 5);
}

TEST(UnmarkedCipherText, ReadsWhatReencodedCipherTextReadsAfterTheMark) {
    const std::vector<std::string> texts = StoredTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& stored = texts[i];
        // The expected output comes from the two-step path, EncodingOf and then
        // ReencodedCipherText; reads of 7 and 5 bytes end at different places.
        const CipherTextEncoding encoding = EncodingOf(stored.substr(0, 3));
        StringSource afterMark(stored.substr(MarkLength(encoding)));
        ReencodedCipherText reencoded(afterMark, encoding);
        CipherTextEncoding found = CipherTextEncoding::Bytes;
        EXPECT_EQ(Unmarked(stored, found), ReadAll(reencoded, 7)) << "stored text " << i;
        EXPECT_EQ(found, encoding);
    }
}

TEST(ReencodedCipherPieces, GiveWhatASourceGivesWhereverThePiecesEnd) {
    const std::vector<std::string> texts = StoredTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& stored = texts[i];
        CipherTextEncoding expectedEncoding = CipherTextEncoding::Bytes;
        const std::string expected = Unmarked(stored, expectedEncoding);
        for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
            ReencodedCipherPieces pieces;
            std::string room;
            std::string got;
            // Pieces of 1 or 2 split marks and UTF-16 units across Feed calls, so the pieces must
            // hold partial bytes back until the next one; 1000 passes each text whole.
            for (std::size_t at = 0; at < stored.size(); at += pieceSize) {
                // The view Feed returns is appended at once, before the piece or room is used
                // again.
                got.append(pieces.Feed(std::string_view(stored).substr(at, pieceSize), room));
                // Tried on a copy, a piece leaves the original as it was.
                ReencodedCipherPieces copy = pieces;
                std::string otherRoom;
                // Whatever the copy does with "1" must not show in what `pieces` gives later,
                // which the final comparison checks.
                static_cast<void>(copy.Feed("1", otherRoom));
            }
            // Finish gives what was still held back, such as a lone "\xef" that could not be ruled
            // a mark until the text ended.
            got.append(pieces.Finish(room));
            EXPECT_EQ(got, expected) << "stored text " << i << " in pieces of " << pieceSize;
            // Encoding is optional; after Finish it must be known, even for the empty text.
            ASSERT_TRUE(pieces.Encoding());
            EXPECT_EQ(*pieces.Encoding(), expectedEncoding);
        }
    }
}

TEST(ReencodedCipherPieces, TextAsTheCipherWroteItPassesWithoutACopy) {
    const std::string cipher = testing::Enciphered("Dear Bob,\r\n");
    ReencodedCipherPieces pieces;
    std::string room;
    const std::string_view passed = pieces.Feed(cipher, room);
    // The same data pointer shows that plain bytes are passed through without being copied into
    // room.
    EXPECT_EQ(passed.data(), cipher.data());
    EXPECT_EQ(passed.size(), cipher.size());
    const std::string marked = "\xef\xbb\xbf" + cipher;
    ReencodedCipherPieces afterMark;
    // After a UTF-8 mark the view starts three bytes into the same buffer.
    EXPECT_EQ(afterMark.Feed(marked, room).data(), marked.data() + 3);
}

}  // namespace
}  // namespace ciphora
