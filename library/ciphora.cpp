// The C interface of the cipher in memory: keys, one-call functions, streams,
// checks and verdicts (the file functions are in ciphora_files.cpp). Every
// entry point turns exceptions into result codes, and nothing is written to
// a caller's buffer before it is known to fit.

#include "ciphora/ciphora.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "LibraryCalls.h"
#include "cipher/CipherKernel.h"
#include "cipher/CipherText.h"
#include "cipher/CipherTextCheck.h"
#include "cipher/CipherTextDecoder.h"
#include "cipher/ReencodedCipherText.h"
#include "cipher/TextLikeness.h"
#include "library/Reports.h"
#include "support/SystemRandom.h"

namespace ciphora {
namespace {

// The size of the cipher text that `count` bytes give, by `sizeOf`, as a
// size_t; SIZE_MAX when it does not fit one (past 4 GiB on a 32-bit system).
template <typename SizeOf>
std::size_t CipherSizeOrMax(std::uint64_t count, SizeOf sizeOf) {
    // 3.1 bytes a byte at most: below this, the size does not overflow.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max() / 4;
    // At most a quarter of the 64-bit range is let through, so sizeOf, at about 3.1 bytes per
    // byte, cannot overflow.
    if (count > kLargest) return SIZE_MAX;
    const std::uint64_t size = sizeOf(count);
    // On a 32-bit system a size past SIZE_MAX is clamped, and callers read SIZE_MAX as "does not
    // fit".
    return size > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(size);
}

// Whether `needed` bytes fit; says how many are needed when they do not.
bool Fits(std::size_t needed, std::size_t capacity, std::size_t* written) {
    // On success *written is left untouched; only a refusal reports the needed size.
    if (needed <= capacity) return true;
    *written = needed;
    return false;
}

int EncodingCode(CipherTextEncoding encoding) {
    switch (encoding) {
        case CipherTextEncoding::Bytes: return CIPHORA_ENCODING_BYTES;
        case CipherTextEncoding::Utf8WithMark: return CIPHORA_ENCODING_UTF8_MARK;
        case CipherTextEncoding::Utf16LittleEndian: return CIPHORA_ENCODING_UTF16LE;
        case CipherTextEncoding::Utf16BigEndian: return CIPHORA_ENCODING_UTF16BE;
    }
    // Reached only for a value outside the enumerators, which then reads as plain bytes.
    return CIPHORA_ENCODING_BYTES;
}

// Room for deciphered text that the thread keeps between calls, so that the
// pages of a large result are not faulted in afresh every time.
std::string& ScratchText(std::size_t room) {
    // Each thread has its own buffer. Clearing keeps its capacity and reserve only grows it, and
    // the returned reference is reused by that thread's next call.
    thread_local std::string text;
    text.clear();
    text.reserve(room);
    return text;
}

// More than 64 MiB of it is given back after use.
void ReleaseScratch(std::string& text) {
    // 64 << 20 is 67,108,864 bytes; a larger capacity is freed by swapping with an empty string.
    constexpr std::size_t kKept = 64u << 20;
    if (text.capacity() > kKept) std::string().swap(text);
}

std::size_t DigitsIn(const void* text, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(text);
    // Only ASCII digits count, since nothing else can become part of a code.
    return static_cast<std::size_t>(
        std::count_if(bytes, bytes + size, [](unsigned char c) { return c >= '0' && c <= '9'; }));
}

// Deciphers cipher text as the cipher wrote it (ciphora_decipher); raises
// what allocation raises.
int DecipherText(const ciphora_key& key, std::string_view cipher, void* out, size_t capacity, size_t* written,
                 uint64_t* reduced_codes) {
    const std::size_t size = cipher.size();
    const CipherKernel kernel = KernelOf(key);
    const auto* text = reinterpret_cast<const Byte*>(cipher.data());
    // With room for the most the text can give, the canonical lines at
    // its start go straight into `out`; they hold no code above 255.
    std::size_t direct = 0;
    // The direct path is taken only when the whole bound fits. For 3000 cipher bytes that bound is
    // 3000 / kDigitsPerCode, and no intermediate copy is made.
    if (out != nullptr && capacity >= ciphora_deciphered_bound(size))
        direct = kernel.DecipherCanonicalLines(text, size, 0, ciphora_deciphered_bound(size), static_cast<Byte*>(out));
    // taken is the number of cipher bytes that the direct output spans from position 0.
    const std::size_t taken = static_cast<std::size_t>(SpanCipherSize(0, direct));
    // The rest the lenient way, as if those codes had been read by it.
    ReducedCodeTally reduced;
    // The decoder starts at plain position direct, so its line and group state continues where the
    // direct pass stopped.
    CipherTextDecoder decoder(kernel, direct, reduced.Observer());
    std::string& rest = ScratchText(ciphora_deciphered_bound(size - taken));
    decoder.Feed(text + taken, size - taken, rest);
    // Finish is given the whole input size, not only the rest.
    decoder.Finish(rest, size);
    const std::size_t total = direct + rest.size();
    // Input that yields not one byte is reported as no cipher text before any capacity check.
    if (total == 0 && size > 0) return CIPHORA_ERROR_NO_CIPHER_TEXT;
    // Checking capacity before the null test lets a caller pass a null out with capacity 0 to
    // learn the needed size.
    if (!Fits(total, capacity, written)) return CIPHORA_ERROR_CAPACITY;
    if (total > 0 && out == nullptr) return CIPHORA_ERROR_ARGUMENT;
    // The lenient part goes after the direct part already in out.
    std::copy(rest.begin(), rest.end(), static_cast<char*>(out) + direct);
    ReleaseScratch(rest);
    *written = total;
    if (reduced_codes != nullptr) *reduced_codes = reduced.Count();
    return CIPHORA_OK;
}

}  // namespace
}  // namespace ciphora

using namespace ciphora;

// What a stream holds between calls.
struct ciphora_stream {
    explicit ciphora_stream(const ciphora_key& key, int direction)
        : kernel(KernelOf(key)), firstGroup(key.values[0]), direction(direction) {
        // Only deciphering streams get a decoder; the decipher-only paths below rely on it.
        if (direction == CIPHORA_DECIPHER) decoder.emplace(kernel, reduced.Observer());
    }
    // Deciphered text, on its way out, to the judge of its start.
    void Judge(std::string_view plain) {
        // The offset lets the likeness judge know where in the whole text this piece lies.
        likeness.See(plainLength, plain.data(), plain.size());
        plainLength += plain.size();
    }
    CipherKernel kernel;
    Byte firstGroup;
    int direction;
    std::uint64_t taken = 0;  // bytes fed so far; when deciphering, of the cipher text as the cipher wrote it
    ReducedCodeTally reduced;
    std::optional<CipherTextDecoder> decoder;
    ReencodedCipherPieces pieces;       // of the cipher text as it was stored
    std::string room;                   // for what the pieces give when re-encoded
    std::uint64_t plainLength = 0;      // deciphered so far
    TextLikeness likeness;              // of what it deciphered
    // The ending is kept once computed, so a finish refused for want of room can be repeated
    // without running the decoder's Finish again.
    std::optional<std::string> ending;  // what finish gives, once worked out
    bool finished = false;
};

// What a checker holds between calls.
struct ciphora_checker {
    ReencodedCipherPieces pieces;
    std::string room;
    CipherTextCheck check;
    bool finished = false;

    void Feed(std::string_view text) {
        // Stored cipher text is first brought back to bytes, undoing any mark or UTF-16, before it
        // is checked.
        const std::string_view bytes = pieces.Feed(text, room);
        check.Feed(bytes.data(), bytes.size());
    }
    void Finish(ciphora_check_result& result) {
        const std::string_view bytes = pieces.Finish(room);
        check.Feed(bytes.data(), bytes.size());
        check.Finish();
        // Zeroing the result first leaves the deviation text NUL-terminated, because at most
        // sizeof - 1 bytes are copied into it.
        result = {};
        result.sound = check.Sound() ? 1 : 0;
        result.encoding = EncodingCode(*pieces.Encoding());
        result.codes = check.Codes();
        result.reduced = check.CodesAbove255();
        if (const auto& deviation = check.FirstDeviation()) {
            result.line = deviation->line;
            result.column = deviation->column;
            const std::size_t length = std::min(deviation->what.size(), sizeof result.deviation - 1);
            std::copy_n(deviation->what.begin(), length, result.deviation);
        }
        finished = true;
    }
};

extern "C" {

// The pointers are checked outside Guarded; on a refused text *key is left as it was.
int ciphora_key_parse(const char* text, ciphora_key* key) {
    if (text == nullptr || key == nullptr) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        const std::optional<CipherKey> parsed = ParsePaddedKeyText(text);
        if (!parsed) return CIPHORA_ERROR_KEY;
        std::copy(parsed->values.begin(), parsed->values.end(), key->values);
        return CIPHORA_OK;
    });
}

int ciphora_key_new(ciphora_key* key) {
    if (key == nullptr) return CIPHORA_ERROR_ARGUMENT;
    // Not wrapped in Guarded, because any failure other than allocation means the random source
    // failed and maps to CIPHORA_ERROR_INPUT.
    try {
        const CipherKey made = NewKey(FillFromSystemRandom);
        std::copy(made.values.begin(), made.values.end(), key->values);
        return CIPHORA_OK;
    } catch (const std::bad_alloc&) {
        return CIPHORA_ERROR_MEMORY;
    } catch (...) {
        // The system's random source failed.
        return CIPHORA_ERROR_INPUT;
    }
}

int ciphora_key_digits(const ciphora_key* key, char digits[16]) {
    if (key == nullptr || digits == nullptr) return CIPHORA_ERROR_ARGUMENT;
    if (!IsValidKey(*key)) return CIPHORA_ERROR_KEY;
    return Guarded([&] {
        const std::string text = KeyDigits(ValuesOf(*key));
        // The fifteen digits and the NUL after them fill the 16 bytes of digits.
        std::copy(text.begin(), text.end(), digits);
        digits[text.size()] = '\0';
        return CIPHORA_OK;
    });
}

size_t ciphora_enciphered_size(uint64_t plain_size) { return CipherSizeOrMax(plain_size, CipherTextSize); }

// Every code takes kDigitsPerCode digits, so the plain text can be no longer than this quotient.
size_t ciphora_deciphered_bound(size_t cipher_size) { return cipher_size / kDigitsPerCode; }

int ciphora_encipher(const ciphora_key* key, const void* plain, size_t size, char* out, size_t capacity,
                     size_t* written) {
    if (key == nullptr || written == nullptr || (plain == nullptr && size > 0)) return CIPHORA_ERROR_ARGUMENT;
    if (!IsValidKey(*key)) return CIPHORA_ERROR_KEY;
    const std::size_t needed = ciphora_enciphered_size(size);
    // Sizes that do not fit a size_t are refused as arguments before capacity is weighed.
    if (needed == SIZE_MAX) return CIPHORA_ERROR_ARGUMENT;
    // As in DecipherText, a null out with too little capacity returns CIPHORA_ERROR_CAPACITY and
    // the needed size.
    if (!Fits(needed, capacity, written)) return CIPHORA_ERROR_CAPACITY;
    if (needed > 0 && out == nullptr) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        const CipherKernel kernel = KernelOf(*key);
        Byte* end = kernel.Encipher(static_cast<const Byte*>(plain), size, 0, reinterpret_cast<Byte*>(out));
        // The last line is ended too, when it is short.
        if (size % kCodesPerLine != 0) {
            *end++ = '\r';
            *end++ = '\n';
        }
        *written = static_cast<std::size_t>(end - reinterpret_cast<Byte*>(out));
        return CIPHORA_OK;
    });
}

int ciphora_decipher(const ciphora_key* key, const char* cipher, size_t size, void* out, size_t capacity,
                     size_t* written, uint64_t* reduced_codes) {
    if (key == nullptr || written == nullptr || (cipher == nullptr && size > 0)) return CIPHORA_ERROR_ARGUMENT;
    if (!IsValidKey(*key)) return CIPHORA_ERROR_KEY;
    return Guarded([&] {
        // Cipher text as the cipher wrote it passes as it stands.
        ReencodedCipherPieces pieces;
        std::string room;
        // The whole input is fed at once. When that does not settle the encoding, as with a text
        // too short for its mark, Finish flushes what the pieces held back.
        std::string_view text = pieces.Feed({cipher, size}, room);
        if (!pieces.Encoding()) text = pieces.Finish(room);
        return DecipherText(*key, text, out, capacity, written, reduced_codes);
    });
}

int ciphora_stream_create(const ciphora_key* key, int direction, ciphora_stream** stream) {
    if (key == nullptr || stream == nullptr || (direction != CIPHORA_ENCIPHER && direction != CIPHORA_DECIPHER))
        return CIPHORA_ERROR_ARGUMENT;
    if (!IsValidKey(*key)) return CIPHORA_ERROR_KEY;
    return Guarded([&] {
        *stream = new ciphora_stream(*key, direction);
        return CIPHORA_OK;
    });
}

size_t ciphora_stream_feed_bound(const ciphora_stream* stream, size_t size) {
    if (stream == nullptr) return 0;
    // An enciphering feed's need depends on the stream position, so the bound takes the largest
    // over all positions.
    if (stream->direction == CIPHORA_ENCIPHER) return CipherSizeOrMax(size, LargestSpanCipherSize);
    return stream->decoder->PlainRoom(size);
}

int ciphora_stream_feed(ciphora_stream* stream, const void* input, size_t size, void* out, size_t capacity,
                        size_t* written) {
    if (stream == nullptr || written == nullptr || (input == nullptr && size > 0)) return CIPHORA_ERROR_ARGUMENT;
    // Once an ending has been worked out, feeding stays refused even if that finish was itself
    // refused for want of room.
    if (stream->finished || stream->ending) return CIPHORA_ERROR_STATE;
    return Guarded([&] {
        const auto* bytes = static_cast<const Byte*>(input);
        if (stream->direction == CIPHORA_ENCIPHER) {
            const std::size_t needed =
                CipherSizeOrMax(size, [stream](std::uint64_t count) { return SpanCipherSize(stream->taken, count); });
            if (needed == SIZE_MAX) return CIPHORA_ERROR_ARGUMENT;
            if (!Fits(needed, capacity, written)) return CIPHORA_ERROR_CAPACITY;
            if (needed > 0 && out == nullptr) return CIPHORA_ERROR_ARGUMENT;
            stream->kernel.Encipher(bytes, size, stream->taken, static_cast<Byte*>(out));
            stream->taken += size;
            *written = needed;
            return CIPHORA_OK;
        }
        // Tried on a copy: a feed refused for want of room takes nothing.
        ReencodedCipherPieces pieces = stream->pieces;
        const std::string_view text = pieces.Feed({static_cast<const char*>(input), size}, stream->room);
        // Room for the most the text could give, as ciphora_stream_feed_bound
        // makes, is enough whatever it holds; less is weighed against its
        // digits, counted in a pass of their own.
        const bool roomForTheMost = out != nullptr && capacity >= stream->decoder->PlainRoom(text.size());
        std::size_t needed = 0;
        if (!roomForTheMost) {
            needed = stream->decoder->PlainRoom(DigitsIn(text.data(), text.size()));
            if (!Fits(needed, capacity, written)) return CIPHORA_ERROR_CAPACITY;
            if (needed > 0 && out == nullptr) return CIPHORA_ERROR_ARGUMENT;
        }
        const auto* codes = reinterpret_cast<const Byte*>(text.data());
        std::size_t produced = 0;
        if (roomForTheMost) {
            // Enough room lets the decoder write straight into out; otherwise it writes into a
            // string that is then copied.
            produced = stream->decoder->Feed(codes, text.size(), static_cast<Byte*>(out));
        } else {
            std::string plain;
            plain.reserve(needed);
            stream->decoder->Feed(codes, text.size(), plain);
            produced = static_cast<std::size_t>(std::copy(plain.begin(), plain.end(), static_cast<char*>(out)) -
                                                static_cast<char*>(out));
        }
        // The copied pieces are kept only now, after the output is written, so a refused feed
        // leaves the stream as it was.
        stream->pieces = std::move(pieces);
        // When deciphering, taken counts the bytes after re-encoding, not those the caller passed
        // in.
        stream->taken += text.size();
        stream->Judge({static_cast<const char*>(out), produced});
        *written = produced;
        return CIPHORA_OK;
    });
}

int ciphora_stream_finish(ciphora_stream* stream, void* out, size_t capacity, size_t* written,
                          uint64_t* reduced_codes) {
    if (stream == nullptr || written == nullptr) return CIPHORA_ERROR_ARGUMENT;
    if (stream->finished) return CIPHORA_ERROR_STATE;
    return Guarded([&] {
        if (!stream->ending) {
            std::string ending;
            if (stream->direction == CIPHORA_ENCIPHER) {
                // An enciphering stream ends a short last line with CR LF, as ciphora_encipher
                // does.
                if (stream->taken % kCodesPerLine != 0) ending = "\r\n";
            } else {
                // The first bytes of a text too short for its mark hold no digit.
                stream->taken += stream->pieces.Finish(stream->room).size();
                stream->decoder->Finish(ending, stream->taken);
            }
            stream->ending = std::move(ending);
            if (stream->direction == CIPHORA_DECIPHER) stream->Judge(*stream->ending);
        }
        const std::string& ending = *stream->ending;
        // Input that gave no plain byte at all ends as no cipher text, and the stream stays
        // unfinished.
        if (stream->direction == CIPHORA_DECIPHER && stream->plainLength == 0 && stream->taken > 0)
            return CIPHORA_ERROR_NO_CIPHER_TEXT;
        if (!Fits(ending.size(), capacity, written)) return CIPHORA_ERROR_CAPACITY;
        if (!ending.empty() && out == nullptr) return CIPHORA_ERROR_ARGUMENT;
        std::copy(ending.begin(), ending.end(), static_cast<char*>(out));
        *written = ending.size();
        if (reduced_codes != nullptr) *reduced_codes = stream->reduced.Count();
        // Only a successful finish closes the stream; every earlier refusal can be retried.
        stream->finished = true;
        return CIPHORA_OK;
    });
}

// Deleting a null stream does nothing.
void ciphora_stream_free(ciphora_stream* stream) { delete stream; }

namespace {

void Fill(ciphora_text_verdict& verdict, const TextVerdict& judged, Byte firstGroup) {
    verdict.looks_like_text = judged.looksLikeText ? 1 : 0;
    // The offset is worked out only when the likeness judge saw a shift; otherwise it is 0.
    verdict.first_group_off_by = judged.shift ? FirstGroupOffBy(firstGroup, *judged.shift) : 0;
}

}  // namespace

int ciphora_judge_text(const ciphora_key* key, const void* plain, size_t size, ciphora_text_verdict* verdict) {
    if (key == nullptr || verdict == nullptr || (plain == nullptr && size > 0)) return CIPHORA_ERROR_ARGUMENT;
    if (!IsValidKey(*key)) return CIPHORA_ERROR_KEY;
    return Guarded([&] {
        TextLikeness likeness;
        // The whole text is judged as one piece starting at offset 0.
        likeness.See(0, plain, size);
        Fill(*verdict, likeness.Verdict(), key->values[0]);
        return CIPHORA_OK;
    });
}

int ciphora_stream_verdict(const ciphora_stream* stream, ciphora_text_verdict* verdict) {
    if (stream == nullptr || verdict == nullptr) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        // It may be called at any time and judges what the stream has deciphered so far.
        Fill(*verdict, stream->likeness.Verdict(), stream->firstGroup);
        return CIPHORA_OK;
    });
}

const char* ciphora_encoding_name(int encoding) {
    switch (encoding) {
        case CIPHORA_ENCODING_BYTES: return "bytes";
        case CIPHORA_ENCODING_UTF8_MARK: return "UTF-8 with a byte-order mark";
        case CIPHORA_ENCODING_UTF16LE: return "UTF-16LE with a byte-order mark";
        case CIPHORA_ENCODING_UTF16BE: return "UTF-16BE with a byte-order mark";
        default: return "unknown encoding";
    }
}

int ciphora_stream_notes(const ciphora_stream* stream, ciphora_decipher_notes* notes) {
    if (stream == nullptr || notes == nullptr) return CIPHORA_ERROR_ARGUMENT;
    *notes = {};
    if (stream->direction != CIPHORA_DECIPHER) return CIPHORA_OK;
    notes->reduced_codes = stream->reduced.Count();
    notes->first_reduced = stream->reduced.First();
    // The unfinished digits are known only once finish has worked out the ending.
    notes->unfinished_digits = stream->ending ? stream->decoder->UnfinishedDigits() : 0;
    notes->encoding = EncodingCode(stream->pieces.Encoding().value_or(CipherTextEncoding::Bytes));
    return CIPHORA_OK;
}

int ciphora_check(const char* text, size_t size, ciphora_check_result* result) {
    if (result == nullptr || (text == nullptr && size > 0)) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        // A one-shot check runs a local checker through one feed and one finish.
        ciphora_checker checker;
        checker.Feed({text, size});
        checker.Finish(*result);
        return CIPHORA_OK;
    });
}

int ciphora_checker_create(ciphora_checker** checker) {
    if (checker == nullptr) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        *checker = new ciphora_checker;
        return CIPHORA_OK;
    });
}

int ciphora_checker_feed(ciphora_checker* checker, const char* text, size_t size) {
    if (checker == nullptr || (text == nullptr && size > 0)) return CIPHORA_ERROR_ARGUMENT;
    if (checker->finished) return CIPHORA_ERROR_STATE;
    return Guarded([&] {
        checker->Feed({text, size});
        return CIPHORA_OK;
    });
}

int ciphora_checker_finish(ciphora_checker* checker, ciphora_check_result* result) {
    if (checker == nullptr || result == nullptr) return CIPHORA_ERROR_ARGUMENT;
    if (checker->finished) return CIPHORA_ERROR_STATE;
    return Guarded([&] {
        checker->Finish(*result);
        return CIPHORA_OK;
    });
}

void ciphora_checker_free(ciphora_checker* checker) { delete checker; }

const char* ciphora_error_text(int code) {
    switch (code) {
        case CIPHORA_OK: return "done";
        case CIPHORA_ERROR_ARGUMENT: return "a null pointer or a value out of range";
        case CIPHORA_ERROR_KEY: return kWhatAKeyMustBe;
        case CIPHORA_ERROR_CAPACITY: return "the output has too little room";
        case CIPHORA_ERROR_NO_CIPHER_TEXT: return "it is no cipher text, not a code in it";
        case CIPHORA_ERROR_MEMORY: return "out of memory";
        case CIPHORA_ERROR_INPUT: return "the input could not be opened or read";
        case CIPHORA_ERROR_OUTPUT: return "the output could not be written";
        case CIPHORA_ERROR_STATE: return "the stream was finished already";
        default: return "unknown result";
    }
}

const char* ciphora_version(void) { return CIPHORA_LIBRARY_VERSION; }

const char* ciphora_kernel_path(void) { return KernelPathName(DefaultKernelPath()).data(); }

}  // extern "C"

namespace {

// Writes `text` and its NUL as the calls that give words write them.
int GiveWords(const std::string& text, char* out, size_t capacity, size_t* needed) {
    *needed = text.size() + 1;
    if (capacity < *needed) return CIPHORA_ERROR_CAPACITY;
    if (out == nullptr) return CIPHORA_ERROR_ARGUMENT;
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = '\0';
    return CIPHORA_OK;
}

// The judgement as the C interface gives it, and back: the words are built
// from the one the program itself holds.
ciphora_judgement JudgementOf(const Decipherment& deciphered) {
    ciphora_judgement judgement{};
    judgement.looks_like_text = deciphered.text.looksLikeText ? 1 : 0;
    judgement.first_group_off_by = deciphered.firstGroupOffBy;
    judgement.binary_data = deciphered.LooksLikeBinaryData() ? 1 : 0;
    judgement.sure = deciphered.text.sure ? 1 : 0;
    judgement.unfinished_digits = deciphered.unfinishedDigits;
    judgement.taken = deciphered.Taken() ? 1 : 0;
    judgement.length = deciphered.length;
    judgement.reduced_codes = deciphered.reducedCodes;
    judgement.first_reduced = deciphered.firstReduced;
    return judgement;
}

// The reverse of JudgementOf for the fields the report words read; fields the judgement does not
// carry keep their defaults.
Decipherment DeciphermentOf(const ciphora_judgement& judgement) {
    Decipherment deciphered;
    deciphered.text.looksLikeText = judgement.looks_like_text != 0;
    // Only whether the text looked shifted counts once the distance is known.
    if (judgement.first_group_off_by > 0) deciphered.text.shift = judgement.first_group_off_by;
    deciphered.text.looksLikeNoise = judgement.binary_data == 0;
    deciphered.text.sure = judgement.sure != 0;
    deciphered.firstGroupOffBy = judgement.first_group_off_by;
    deciphered.length = judgement.length;
    deciphered.reducedCodes = judgement.reduced_codes;
    deciphered.firstReduced = judgement.first_reduced;
    deciphered.unfinishedDigits = judgement.unfinished_digits;
    return deciphered;
}

CipherTextEncoding EncodingFromCode(int encoding) {
    switch (encoding) {
        case CIPHORA_ENCODING_UTF8_MARK: return CipherTextEncoding::Utf8WithMark;
        case CIPHORA_ENCODING_UTF16LE: return CipherTextEncoding::Utf16LittleEndian;
        case CIPHORA_ENCODING_UTF16BE: return CipherTextEncoding::Utf16BigEndian;
        // Codes it does not know read as plain bytes.
        default: return CipherTextEncoding::Bytes;
    }
}

}  // namespace

int ciphora_stream_judgement(const ciphora_stream* stream, ciphora_judgement* judgement) {
    if (stream == nullptr || judgement == nullptr) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        if (stream->direction != CIPHORA_DECIPHER) {
            *judgement = JudgementOf(Decipherment{});
            return CIPHORA_OK;
        }
        // The verdict, the key's first group and the deciphered length give the base judgement;
        // the damage counts are added after it.
        Decipherment deciphered = Judged(stream->likeness.Verdict(), stream->firstGroup, stream->plainLength);
        deciphered.reducedCodes = stream->reduced.Count();
        deciphered.firstReduced = stream->reduced.First();
        deciphered.unfinishedDigits = stream->ending ? stream->decoder->UnfinishedDigits() : 0;
        *judgement = JudgementOf(deciphered);
        return CIPHORA_OK;
    });
}

int ciphora_judgement_warnings(const ciphora_judgement* judgement, char* out, size_t capacity, size_t* needed) {
    if (judgement == nullptr || needed == nullptr) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        std::string lines;
        // Each warning ends with a line break, so no warnings give an empty text and needed 1.
        for (const std::string& warning : DeciphermentWarnings(DeciphermentOf(*judgement))) lines += warning + "\n";
        return GiveWords(lines, out, capacity, needed);
    });
}

int ciphora_check_report(const ciphora_check_result* result, const ciphora_judgement* judgement, char* out,
                         size_t capacity, size_t* needed) {
    if (result == nullptr || needed == nullptr) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        CheckFindings findings;
        // A line of 0 means no deviation, as a checker's zeroed result leaves it for sound text.
        if (result->line > 0)
            findings.deviation = CipherTextCheck::Deviation{result->line, result->column, result->deviation};
        findings.codes = result->codes;
        findings.codesAbove255 = result->reduced;
        findings.encoding = EncodingFromCode(result->encoding);
        std::optional<Decipherment> deciphered;
        // Without a judgement the report stops after the check and the encoding.
        if (judgement != nullptr) deciphered = DeciphermentOf(*judgement);
        return GiveWords(CheckReport(findings, deciphered), out, capacity, needed);
    });
}
