// The library's streams, fed random pieces, give the one-call result in both
// directions, and say the same about texts that are no cipher text; so does
// its checker. Pieces split the byte-order mark of re-encoded cipher text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzPlatform.h"
#include "ciphora/ciphora.h"

namespace {

// Holds a run's result code, the bytes it gave and its count of reduced codes, so the one-call run
// and the run in pieces compare field by field.
struct Outcome {
    int result = CIPHORA_OK;
    std::vector<char> bytes;
    std::uint64_t reduced = 0;
};

Outcome OneCall(const ciphora_key& key, int direction, const std::uint8_t* input, std::size_t size) {
    Outcome outcome;
    std::size_t written = 0;
    // The header calls these sizes enough, so a capacity refusal is not expected from the one-call
    // functions.
    outcome.bytes.resize(direction == CIPHORA_ENCIPHER ? ciphora_enciphered_size(size)
                                                       : ciphora_deciphered_bound(size));
    outcome.result = direction == CIPHORA_ENCIPHER
                         ? ciphora_encipher(&key, input, size, outcome.bytes.data(), outcome.bytes.size(), &written)
                         : ciphora_decipher(&key, reinterpret_cast<const char*>(input), size, outcome.bytes.data(),
                                            outcome.bytes.size(), &written, &outcome.reduced);
    // Only a success keeps its bytes. A failure compares equal only to another failure with the
    // same code.
    outcome.bytes.resize(outcome.result == CIPHORA_OK ? written : 0);
    return outcome;
}

// Pieces whose sizes come from `sizes`, one byte each, in turn.
Outcome InPieces(const ciphora_key& key, int direction, const std::uint8_t* input, std::size_t size,
                 const std::uint8_t* sizes, std::size_t sizeCount) {
    Outcome outcome;
    ciphora_stream* stream = nullptr;
    FUZZ_CHECK(ciphora_stream_create(&key, direction, &stream) == CIPHORA_OK);
    std::size_t written = 0;
    for (std::size_t at = 0, turn = 0; at < size; ++turn) {
        // A piece is the next size byte plus one (1 to 256), cycling through the sizes, or one
        // byte when there are none. The last piece is cut to what is left: sizes {4, 0} over 9
        // bytes give pieces 5, 1 and 3.
        const std::size_t piece = std::min<std::size_t>(size - at, sizeCount > 0 ? sizes[turn % sizeCount] + 1 : 1);
        const std::size_t bound = ciphora_stream_feed_bound(stream, piece);
        std::vector<char> out(bound);
        // No room at all: a piece that gives nothing is taken, any other
        // is refused whole, with what it needs said.
        const int probed = ciphora_stream_feed(stream, input + at, piece, out.data(), 0, &written);
        // On a refusal, written is the size needed, above 0 and within the bound. Feeding the same
        // piece again with full room only matches the one-call output if the refused probe took
        // nothing.
        if (probed == CIPHORA_ERROR_CAPACITY) {
            FUZZ_CHECK(written > 0 && written <= bound);
            FUZZ_CHECK(ciphora_stream_feed(stream, input + at, piece, out.data(), out.size(), &written) == CIPHORA_OK);
        } else {
            // Any other probe must have taken the piece with no output, so it is not fed again.
            FUZZ_CHECK(probed == CIPHORA_OK && written == 0);
        }
        FUZZ_CHECK(written <= bound);
        outcome.bytes.insert(outcome.bytes.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written));
        at += piece;
    }
    // Finish gives at most two bytes, a CR LF or a short last code.
    char ending[2];
    outcome.result = ciphora_stream_finish(stream, ending, sizeof ending, &written, &outcome.reduced);
    if (outcome.result == CIPHORA_OK)
        outcome.bytes.insert(outcome.bytes.end(), ending, ending + written);
    else
        outcome.bytes.clear();
    ciphora_stream_free(stream);
    return outcome;
}

// The checker's result for the pieces `InPieces` would cut.
ciphora_check_result CheckedInPieces(const std::uint8_t* input, std::size_t size, const std::uint8_t* sizes,
                                     std::size_t sizeCount) {
    ciphora_checker* checker = nullptr;
    FUZZ_CHECK(ciphora_checker_create(&checker) == CIPHORA_OK);
    // Cuts the text exactly as InPieces does, so the checker sees the same piece boundaries.
    for (std::size_t at = 0, turn = 0; at < size; ++turn) {
        const std::size_t piece = std::min<std::size_t>(size - at, sizeCount > 0 ? sizes[turn % sizeCount] + 1 : 1);
        FUZZ_CHECK(ciphora_checker_feed(checker, reinterpret_cast<const char*>(input + at), piece) == CIPHORA_OK);
        at += piece;
    }
    ciphora_check_result result;
    FUZZ_CHECK(ciphora_checker_finish(checker, &result) == CIPHORA_OK);
    ciphora_checker_free(checker);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Seven header bytes come first: five key values, the direction and the count of size bytes.
    if (size < 7) return 0;
    ciphora_key key;
    // A 0 becomes 1, since every key value must lie from 1 to 255.
    for (std::size_t i = 0; i < 5; ++i) key.values[i] = static_cast<unsigned char>(data[i] == 0 ? 1 : data[i]);
    const int direction = data[5] % 2 == 0 ? CIPHORA_ENCIPHER : CIPHORA_DECIPHER;
    // Zero to seven size bytes follow the header, and the input to cipher and check is whatever
    // comes after them.
    const std::size_t sizeCount = data[6] % 8;
    if (size < 7 + sizeCount) return 0;
    const std::uint8_t* sizes = data + 7;
    const std::uint8_t* input = sizes + sizeCount;
    const std::size_t inputSize = size - 7 - sizeCount;

    const Outcome whole = OneCall(key, direction, input, inputSize);
    const Outcome pieces = InPieces(key, direction, input, inputSize, sizes, sizeCount);
    FUZZ_CHECK(whole.result == pieces.result);
    FUZZ_CHECK(whole.bytes == pieces.bytes);
    FUZZ_CHECK(whole.reduced == pieces.reduced);

    ciphora_check_result checked;
    FUZZ_CHECK(ciphora_check(reinterpret_cast<const char*>(input), inputSize, &checked) == CIPHORA_OK);
    const ciphora_check_result checkedInPieces = CheckedInPieces(input, inputSize, sizes, sizeCount);
    // The whole result is compared byte for byte, including all of the deviation array.
    FUZZ_CHECK(std::memcmp(&checked, &checkedInPieces, sizeof checked) == 0);
    return 0;
}
