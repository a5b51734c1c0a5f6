/* The C interface used from C, as its users use it: every function, its
 * results and its errors. Compiled as C99. */
#include <ciphora/ciphora.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Counts failed checks across every test function; no failure stops the run, and main turns the
   count into the exit status. */
static int failures = 0;

/* Records a failure with its file, line and condition text and carries on; the do-while wrapper
   makes it one statement, so it can follow an unbraced if or for as the loops below use it. */
#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            (void)fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)

/* "Dear Bob,\r\n" under the key 117032209004188, as the program writes it. */
static const char kLetter[] = "Dear Bob,\r\n";
/* Thirty-three digits, three for each of the eleven letter bytes, then the CR LF that closes the
   only line. */
static const char kLetterCipher[] = "101073232035112074035230119148205\r\n";

/* Parses the fixed key the tests share; a parse failure is counted but the key is still returned,
   so later checks fail rather than the run stopping. */
static ciphora_key Key(void) {
    ciphora_key key;
    const int result = ciphora_key_parse("117032209004188", &key);
    CHECK(result == CIPHORA_OK);
    return key;
}

/* The cases allow only fifteen digits, and blanks, a UTF-8 mark and line ends may only surround
   them. A zero first group, a group of 256, fourteen or sixteen digits, a tab between digits, an
   empty text and a second key line are all refused. */
static void KeysAreReadAsTheProgramReadsThem(void) {
    struct {
        const char* text;
        int result;
    } cases[] = {
        {"117032209004188", CIPHORA_OK},
        {"  117032209004188  ", CIPHORA_OK},
        {"001255001255001", CIPHORA_OK},
        {"000032209004188", CIPHORA_ERROR_KEY},
        {"117256209004188", CIPHORA_ERROR_KEY},
        {"11703220900418", CIPHORA_ERROR_KEY},
        {"1170322090041880", CIPHORA_ERROR_KEY},
        {"117032209\t004188", CIPHORA_ERROR_KEY},
        {"", CIPHORA_ERROR_KEY},
        /* As editors save a key file. */
        {"\xef\xbb\xbf"
         "117032209004188\r\n",
         CIPHORA_OK},
        {"117032209004188\t\n\n", CIPHORA_OK},
        {"117032209004188\n117032209004188\n", CIPHORA_ERROR_KEY},
    };
    ciphora_key key;
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        (void)memset(&key, 0, sizeof key);
        CHECK(ciphora_key_parse(cases[i].text, &key) == cases[i].result);
        if (cases[i].result == CIPHORA_OK) CHECK(key.values[0] != 0);
    }
    /* The groups go to values in order with leading zeros dropped: 032 becomes 32 and 004 becomes
       4. */
    key = Key();
    CHECK(key.values[0] == 117 && key.values[1] == 32 && key.values[2] == 209 && key.values[3] == 4 &&
          key.values[4] == 188);
    /* Either pointer being NULL is an argument error, not a crash. */
    CHECK(ciphora_key_parse(NULL, &key) == CIPHORA_ERROR_ARGUMENT);
    CHECK(ciphora_key_parse("117032209004188", NULL) == CIPHORA_ERROR_ARGUMENT);
}

/* Enciphered size is three digits per byte plus CR LF for each line of up to twenty codes: 1 byte
   gives 3+2=5, 20 bytes 60+2=62, 21 bytes 63+2×2=67. The deciphered bound is a third of the size,
   rounded down: 62 gives 20 and 2 gives 0. */
static void SizesAndBounds(void) {
    CHECK(ciphora_enciphered_size(0) == 0);
    CHECK(ciphora_enciphered_size(1) == 5);
    CHECK(ciphora_enciphered_size(20) == 62);
    CHECK(ciphora_enciphered_size(21) == 67);
    /* A result a size_t cannot hold saturates to SIZE_MAX instead of wrapping. */
    CHECK(ciphora_enciphered_size(UINT64_MAX) == SIZE_MAX);
    CHECK(ciphora_deciphered_bound(62) == 20);
    CHECK(ciphora_deciphered_bound(2) == 0);
}

/* Sizes that a size_t cannot hold (on a 32-bit system, a cipher text past
 * 4 GiB) saturate or are refused before anything is read; they never wrap
 * round to a small size. */
static void SizesPastASizeTSaturateOrAreRefused(void) {
    const ciphora_key key = Key();
    char out[64];
    size_t written = 0;
    ciphora_stream* stream = NULL;
    /* 2^32 bytes give 3×4294967296 = 12884901888 digits. There are 214748365 lines (2^32/20
       rounded up), whose line ends add 429496730 bytes, for 13314398618 in all. A 32-bit size_t
       cannot hold that, so there it must be SIZE_MAX. */
    CHECK((uint64_t)ciphora_enciphered_size((uint64_t)1 << 32) ==
          (sizeof(size_t) >= 8 ? UINT64_C(13314398618) : (uint64_t)SIZE_MAX));
    CHECK(ciphora_enciphered_size(SIZE_MAX / 2) == SIZE_MAX);
    /* kLetter is far shorter than the size claimed, so this passes only if the size is refused
       before any byte is read. */
    CHECK(ciphora_encipher(&key, kLetter, SIZE_MAX / 2, out, sizeof out, &written) == CIPHORA_ERROR_ARGUMENT);

    CHECK(ciphora_stream_create(&key, CIPHORA_ENCIPHER, &stream) == CIPHORA_OK);
    /* The bound of a stream feed saturates just as the one-call size does. */
    CHECK(ciphora_stream_feed_bound(stream, SIZE_MAX / 2) == SIZE_MAX);
    CHECK(ciphora_stream_feed(stream, kLetter, SIZE_MAX / 2, out, sizeof out, &written) == CIPHORA_ERROR_ARGUMENT);
    /* The refused feed left the stream usable: one byte gives its three digits at once, and no
       line end follows because the line is not full. */
    CHECK(ciphora_stream_feed(stream, kLetter, 1, out, sizeof out, &written) == CIPHORA_OK && written == 3);
    ciphora_stream_free(stream);

    /* Two digits of a code begun, and the most bytes there can be. */
    CHECK(ciphora_stream_create(&key, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
    /* Two digits are held until a third completes the code, so nothing comes out yet. */
    CHECK(ciphora_stream_feed(stream, "10", 2, out, sizeof out, &written) == CIPHORA_OK && written == 0);
    /* With two digits held, SIZE_MAX more bytes give at most (SIZE_MAX + 2) / 3 codes, rounded
       down. Since SIZE_MAX + 1 is a power of two, that equals SIZE_MAX / 3, and the bound must
       reach it without the sum wrapping. */
    CHECK(ciphora_stream_feed_bound(stream, SIZE_MAX) == SIZE_MAX / 3);
    ciphora_stream_free(stream);
}

static void EncipheringGivesTheProgramsBytes(void) {
    const ciphora_key key = Key();
    char out[64];
    size_t written = 0;
    (void)memset(out, 'x', sizeof out);
    CHECK(ciphora_encipher(&key, kLetter, strlen(kLetter), out, sizeof out, &written) == CIPHORA_OK);
    CHECK(written == strlen(kLetterCipher));
    CHECK(memcmp(out, kLetterCipher, written) == 0);
    /* The byte after the cipher text is untouched, so no terminating NUL is added. */
    CHECK(out[written] == 'x');

    /* Too little room: nothing written, the size needed said. */
    (void)memset(out, 'x', sizeof out);
    CHECK(ciphora_encipher(&key, kLetter, strlen(kLetter), out, 10, &written) == CIPHORA_ERROR_CAPACITY);
    /* On too little room the call still reports the size it needs and writes nothing. */
    CHECK(written == strlen(kLetterCipher));
    CHECK(out[0] == 'x');

    /* An empty input needs no buffers: NULL with size 0 is accepted. */
    CHECK(ciphora_encipher(&key, NULL, 0, NULL, 0, &written) == CIPHORA_OK && written == 0);
    CHECK(ciphora_encipher(NULL, kLetter, 1, out, sizeof out, &written) == CIPHORA_ERROR_ARGUMENT);
    /* A NULL input with a non-zero size is refused. */
    CHECK(ciphora_encipher(&key, NULL, 1, out, sizeof out, &written) == CIPHORA_ERROR_ARGUMENT);
    {
        /* A key with a zero first group is refused when used, not only when parsed. */
        ciphora_key zero = {{0, 1, 2, 3, 4}};
        CHECK(ciphora_encipher(&zero, kLetter, 1, out, sizeof out, &written) == CIPHORA_ERROR_KEY);
    }
}

static void DecipheringIsLenient(void) {
    const ciphora_key key = Key();
    char plain[64];
    size_t written = 0;
    /* Set to 99 so the check below shows that the call stores zero. */
    uint64_t reduced = 99;
    CHECK(ciphora_decipher(&key, kLetterCipher, strlen(kLetterCipher), plain, sizeof plain, &written, &reduced) ==
          CIPHORA_OK);
    /* The program's cipher text comes back to the letter exactly. */
    CHECK(written == strlen(kLetter) && memcmp(plain, kLetter, written) == 0);
    CHECK(reduced == 0);

    /* Codes above 255 are reduced, each counted once; blanks are skipped. */
    CHECK(ciphora_decipher(&key, "999 300\r\n", 9, plain, sizeof plain, &written, &reduced) == CIPHORA_OK);
    /* 999 and 300 both exceed 255, so each gives one byte and counts once; the space and CR LF
       between them give nothing. */
    CHECK(written == 2 && reduced == 2);

    /* Too little room, no code at all, nothing at all. */
    (void)memset(plain, 'x', sizeof plain);
    CHECK(ciphora_decipher(&key, kLetterCipher, strlen(kLetterCipher), plain, 3, &written, NULL) ==
          CIPHORA_ERROR_CAPACITY);
    /* written again reports the eleven bytes needed, and plain[0] still holds 'x'. */
    CHECK(written == strlen(kLetter) && plain[0] == 'x');
    /* A text without a single digit is an error, while the empty text below deciphers to an empty
       plain text. */
    CHECK(ciphora_decipher(&key, "Dear Bob", 8, plain, sizeof plain, &written, NULL) == CIPHORA_ERROR_NO_CIPHER_TEXT);
    CHECK(ciphora_decipher(&key, "", 0, plain, sizeof plain, &written, NULL) == CIPHORA_OK && written == 0);
}

/* A text in pieces of every size from 1 to 7 gives the one-call bytes; its
 * short last line ends at finish. */
static void StreamsGiveTheOneCallBytes(void) {
    const ciphora_key key = Key();
    unsigned char plain[1001];
    char cipher[4000], streamed[4000];
    unsigned char back[1001];
    size_t cipherSize = 0, at, written = 0, total = 0;
    int direction;
    /* A fixed pattern covering many byte values; 1001 = 50×20 + 1, so the cipher text has fifty
       full lines and a last line of one code. */
    for (at = 0; at < sizeof plain; ++at) plain[at] = (unsigned char)(at * 7 + 3);
    CHECK(ciphora_encipher(&key, plain, sizeof plain, cipher, sizeof cipher, &cipherSize) == CIPHORA_OK);

    /* Runs once each way, relying on CIPHORA_ENCIPHER and CIPHORA_DECIPHER being consecutive with
       ENCIPHER first. Enciphering is compared with the one-call cipher, and deciphering must turn
       that cipher back into plain. */
    for (direction = CIPHORA_ENCIPHER; direction <= CIPHORA_DECIPHER; ++direction) {
        const unsigned char* input = direction == CIPHORA_ENCIPHER ? plain : (const unsigned char*)cipher;
        const size_t size = direction == CIPHORA_ENCIPHER ? sizeof plain : cipherSize;
        unsigned char* out = direction == CIPHORA_ENCIPHER ? (unsigned char*)streamed : back;
        ciphora_stream* stream = NULL;
        size_t piece = 1;
        uint64_t reduced = 99;
        CHECK(ciphora_stream_create(&key, direction, &stream) == CIPHORA_OK);
        total = 0;
        /* Piece sizes run 1, 2, up to 7, then 1 again, since piece % 7 + 1 wraps 7 to 1; the last
           piece is cut to what is left. */
        for (at = 0; at < size; at += piece, piece = piece % 7 + 1) {
            const size_t now = at + piece > size ? size - at : piece;
            /* The bound must fit in what remains of the 4000-byte buffers, and the feed must
               succeed when given exactly that bound as its capacity. */
            CHECK(ciphora_stream_feed_bound(stream, now) <= 4000 - total);
            CHECK(ciphora_stream_feed(stream, input + at, now, out + total, ciphora_stream_feed_bound(stream, now),
                                      &written) == CIPHORA_OK);
            total += written;
        }
        /* Finishing with no room: enciphering still owes the CR LF that ends the one-code last
           line, while deciphering has nothing left to give. */
        CHECK(ciphora_stream_finish(stream, out + total, 0, &written, NULL) ==
              (direction == CIPHORA_ENCIPHER ? CIPHORA_ERROR_CAPACITY : CIPHORA_OK));
        if (direction == CIPHORA_ENCIPHER) {
            CHECK(written == 2);
            /* With room for those two bytes the same stream finishes, so the refused finish took
               nothing. */
            CHECK(ciphora_stream_finish(stream, out + total, 2, &written, &reduced) == CIPHORA_OK);
        }
        /* written holds the finish's output: 2 bytes when enciphering, 0 when deciphering. */
        total += written;
        /* After finish, the stream refuses any further feed and a second finish. */
        CHECK(ciphora_stream_feed(stream, input, 1, out, 100, &written) == CIPHORA_ERROR_STATE);
        CHECK(ciphora_stream_finish(stream, out, 100, &written, NULL) == CIPHORA_ERROR_STATE);
        ciphora_stream_free(stream);
        if (direction == CIPHORA_ENCIPHER)
            CHECK(total == cipherSize && memcmp(streamed, cipher, cipherSize) == 0);
        else
            CHECK(total == sizeof plain && memcmp(back, plain, sizeof plain) == 0);
    }

    {
        /* A feed with too little room takes nothing. */
        ciphora_stream* stream = NULL;
        CHECK(ciphora_stream_create(&key, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
        /* Two digits with no room are taken, since they give no byte yet. */
        CHECK(ciphora_stream_feed(stream, "10", 2, back, 0, &written) == CIPHORA_OK && written == 0);
        /* With 10 held, 1101 makes 101101, two codes and so two bytes. One byte of room refuses
           the whole piece and reports 2 needed. */
        CHECK(ciphora_stream_feed(stream, "1101", 4, back, 1, &written) == CIPHORA_ERROR_CAPACITY && written == 2);
        /* The same piece with room for two succeeds, so the refused call consumed nothing, not
           even the held digits. */
        CHECK(ciphora_stream_feed(stream, "1101", 4, back, 2, &written) == CIPHORA_OK && written == 2);
        /* No room at all, however large its capacity is said to be: only a
         * piece that gives nothing is taken. */
        CHECK(ciphora_stream_feed(stream, "  ", 2, NULL, SIZE_MAX, &written) == CIPHORA_OK && written == 0);
        /* No digits are held now, so these three form a code that needs output; a NULL buffer is
           then refused, whatever capacity is claimed. */
        CHECK(ciphora_stream_feed(stream, "110", 3, NULL, SIZE_MAX, &written) == CIPHORA_ERROR_ARGUMENT);
        ciphora_stream_free(stream);
        /* 2 is refused as a direction. */
        CHECK(ciphora_stream_create(&key, 2, &stream) == CIPHORA_ERROR_ARGUMENT);
        /* Freeing NULL must be harmless. */
        ciphora_stream_free(NULL);
    }

    {
        /* Room for what a piece gives, though less than the most its size
         * could give: taken, and deciphered as without the blanks. */
        unsigned char spaced[2], packed[2];
        ciphora_stream* stream = NULL;
        CHECK(ciphora_stream_create(&key, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
        /* The bound is the input size over three, rounded down: 10 gives 3, though this piece
           holds only two codes. */
        CHECK(ciphora_stream_feed_bound(stream, 10) == 3);
        /* Room for the two bytes this piece actually gives is enough; the capacity need not reach
           the bound. */
        CHECK(ciphora_stream_feed(stream, "110  111  ", 10, spaced, 2, &written) == CIPHORA_OK && written == 2);
        ciphora_stream_free(stream);
        CHECK(ciphora_stream_create(&key, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
        CHECK(ciphora_stream_feed(stream, "110111", 6, packed, 2, &written) == CIPHORA_OK && written == 2);
        ciphora_stream_free(stream);
        /* Blanks between codes change nothing: the spaced and packed texts give the same bytes. */
        CHECK(memcmp(spaced, packed, 2) == 0);
    }
}

/* Writes the text without its NUL in binary mode, and reports success only when both the open and
   the close succeed. */
static int WriteFile(const char* path, const char* text) {
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    (void)fputs(text, file);
    return fclose(file) == 0;
}

/* Reads up to size bytes in binary mode; a file that cannot be opened reads as 0 bytes, which the
   output tests use to tell that nothing is at the path yet. */
static size_t ReadFile(const char* path, char* buffer, size_t size) {
    FILE* file = fopen(path, "rb");
    size_t got;
    if (!file) return 0;
    got = fread(buffer, 1, size, file);
    (void)fclose(file);
    return got;
}

/* Files as the program writes them; `folder` must exist and be writable. */
static void FilesAsTheProgramWritesThem(const char* folder) {
    const ciphora_key key = Key();
    char plainPath[1024], cipherPath[1024], missing[1024], nowhere[1024], buffer[256];
    size_t got;
    uint64_t reduced = 99;
    (void)snprintf(plainPath, sizeof plainPath, "%s/letter.txt", folder);
    (void)snprintf(cipherPath, sizeof cipherPath, "%s/letter.cph", folder);
    (void)snprintf(missing, sizeof missing, "%s/no such file", folder);
    (void)snprintf(nowhere, sizeof nowhere, "%s/no such folder/out", folder);
    CHECK(WriteFile(plainPath, kLetter));
    /* The cipher file holds exactly the one-call bytes, CR LF included, with nothing added. */
    CHECK(ciphora_encipher_file(&key, plainPath, cipherPath) == CIPHORA_OK);
    got = ReadFile(cipherPath, buffer, sizeof buffer);
    CHECK(got == strlen(kLetterCipher) && memcmp(buffer, kLetterCipher, got) == 0);
    /* Input and output may be the same path: the cipher file is replaced by its plain text. */
    CHECK(ciphora_decipher_file(&key, cipherPath, cipherPath, &reduced) == CIPHORA_OK && reduced == 0);
    got = ReadFile(cipherPath, buffer, sizeof buffer);
    CHECK(got == strlen(kLetter) && memcmp(buffer, kLetter, got) == 0);

    /* A missing input and an output in a missing folder give different errors, input and output. */
    CHECK(ciphora_encipher_file(&key, missing, cipherPath) == CIPHORA_ERROR_INPUT);
    CHECK(ciphora_encipher_file(&key, plainPath, nowhere) == CIPHORA_ERROR_OUTPUT);
    /* Not a code in it: the output stays as it was. */
    CHECK(ciphora_decipher_file(&key, plainPath, plainPath, NULL) == CIPHORA_ERROR_NO_CIPHER_TEXT);
    got = ReadFile(plainPath, buffer, sizeof buffer);
    CHECK(got == strlen(kLetter) && memcmp(buffer, kLetter, got) == 0);
    (void)remove(plainPath);
    (void)remove(cipherPath);
}

/* kLetterCipher as an editor or a shell stores it. */
static size_t Stored(int encoding, unsigned char* out) {
    /* The UTF-8 mark goes in front of the digits unchanged. */
    static const unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
    const size_t length = strlen(kLetterCipher);
    size_t size = 0, at;
    if (encoding == CIPHORA_ENCODING_UTF8_MARK)
        for (at = 0; at < sizeof kUtf8Mark; ++at) out[size++] = kUtf8Mark[at];
    /* UTF-16 starts with its byte-order mark: FF FE for little-endian, FE FF for big-endian. */
    if (encoding == CIPHORA_ENCODING_UTF16LE || encoding == CIPHORA_ENCODING_UTF16BE) {
        out[size++] = encoding == CIPHORA_ENCODING_UTF16LE ? 0xFF : 0xFE;
        out[size++] = encoding == CIPHORA_ENCODING_UTF16LE ? 0xFE : 0xFF;
    }
    /* Each character becomes one unit, with its zero high byte before it for big-endian and after
       it for little-endian. The 35 characters then take 70 bytes plus the mark, well inside the
       256-byte buffer. */
    for (at = 0; at < length; ++at) {
        if (encoding == CIPHORA_ENCODING_UTF16BE) out[size++] = 0;
        out[size++] = (unsigned char)kLetterCipher[at];
        if (encoding == CIPHORA_ENCODING_UTF16LE) out[size++] = 0;
    }
    return size;
}

/* Cipher text that was re-encoded deciphers as the program deciphers it, in
 * one call and in pieces of one byte, which split the mark. */
static void ReencodedCipherTextDeciphersAsInTheProgram(void) {
    const ciphora_key key = Key();
    unsigned char stored[256];
    char plain[64];
    size_t size, written = 0, total, at;
    int encoding;
    /* Walks every encoding from BYTES to UTF16BE, relying on their values being consecutive in
       that order. */
    for (encoding = CIPHORA_ENCODING_BYTES; encoding <= CIPHORA_ENCODING_UTF16BE; ++encoding) {
        ciphora_stream* stream = NULL;
        ciphora_decipher_notes notes;
        size = Stored(encoding, stored);
        CHECK(ciphora_decipher(&key, (const char*)stored, size, plain, sizeof plain, &written, NULL) == CIPHORA_OK);
        CHECK(written == strlen(kLetter) && memcmp(plain, kLetter, written) == 0);

        CHECK(ciphora_stream_create(&key, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
        /* One byte per feed splits the mark and each UTF-16 unit across calls, so the stream must
           carry partial marks and units between feeds. */
        for (at = 0, total = 0; at < size; ++at) {
            CHECK(ciphora_stream_feed(stream, stored + at, 1, plain + total, sizeof plain - total, &written) ==
                  CIPHORA_OK);
            total += written;
        }
        CHECK(ciphora_stream_finish(stream, plain + total, sizeof plain - total, &written, NULL) == CIPHORA_OK);
        total += written;
        CHECK(total == strlen(kLetter) && memcmp(plain, kLetter, total) == 0);
        /* The stream notes which encoding it found, and that must be the one stored. */
        CHECK(ciphora_stream_notes(stream, &notes) == CIPHORA_OK && notes.encoding == encoding);
        ciphora_stream_free(stream);
    }

    /* The start of a mark alone is a text without a code; a whole mark is
     * an empty cipher text. */
    CHECK(ciphora_decipher(&key, "\xEF", 1, plain, sizeof plain, &written, NULL) == CIPHORA_ERROR_NO_CIPHER_TEXT);
    /* A whole UTF-8 mark with nothing after it is recognised and leaves an empty text, unlike its
       first byte alone. */
    CHECK(ciphora_decipher(&key, "\xEF\xBB\xBF", 3, plain, sizeof plain, &written, NULL) == CIPHORA_OK && written == 0);
    /* A last code of one or two digits counts only when the text, as the
     * cipher wrote it, has room for it: here it has not, and half a UTF-16
     * unit at the end is nothing. */
    CHECK(ciphora_decipher(&key,
                           "\xEF\xBB\xBF"
                           "10112",
                           8, plain, sizeof plain, &written, NULL) == CIPHORA_OK);
    /* The 101 after the mark gives one byte; the trailing 12 gives none. */
    CHECK(written == 1);
    CHECK(ciphora_decipher(&key,
                           "\xFF\xFE"
                           "1\0"
                           "0\0"
                           "1\0"
                           "1\0"
                           "2\0"
                           "5",
                           13, plain, sizeof plain, &written, NULL) == CIPHORA_OK);
    /* The same in UTF-16LE: a mark, five digits as units, then a lone byte, 2 + 10 + 1 = 13 bytes
       in all, and still one byte comes out. */
    CHECK(written == 1);
}

/* What a deciphering stream notes for the program's warnings. */
static void StreamsNoteWhatTheProgramWarnsAbout(void) {
    const ciphora_key key = Key();
    /* Codes 300, 101 and 999, then two loose digits: the first and third codes are above 255, and
       12 is unfinished. */
    const char text[] = "300101 999\r\n12";
    char plain[16];
    size_t written = 0;
    ciphora_decipher_notes notes;
    ciphora_stream* stream = NULL;
    CHECK(ciphora_stream_create(&key, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
    CHECK(ciphora_stream_feed(stream, text, strlen(text), plain, sizeof plain, &written) == CIPHORA_OK);
    CHECK(ciphora_stream_finish(stream, plain, sizeof plain, &written, NULL) == CIPHORA_OK);
    CHECK(ciphora_stream_notes(stream, &notes) == CIPHORA_OK);
    /* first_reduced counts codes from 1, so the leading 300 is code 1. */
    CHECK(notes.reduced_codes == 2 && notes.first_reduced == 1);
    CHECK(notes.unfinished_digits == 2);
    /* A text without a mark is noted as plain bytes. */
    CHECK(notes.encoding == CIPHORA_ENCODING_BYTES);
    ciphora_stream_free(stream);

    CHECK(ciphora_stream_create(&key, CIPHORA_ENCIPHER, &stream) == CIPHORA_OK);
    /* An enciphering stream has notes too, with no reduced codes. */
    CHECK(ciphora_stream_notes(stream, &notes) == CIPHORA_OK && notes.reduced_codes == 0);
    /* A NULL place for the notes is refused. */
    CHECK(ciphora_stream_notes(stream, NULL) == CIPHORA_ERROR_ARGUMENT);
    ciphora_stream_free(stream);
}

/* A text deciphered with a first key group off by one comes back with every
 * byte one lower: judged as the program judges it, in one call and as a
 * stream gives it. */
static void WrongKeysAreJudgedAsTheProgramJudgesThem(void) {
    const char letter[] = "Dear Anna,\nthe meeting moves to Thursday at ten; bring the letters.\n";
    char shifted[sizeof letter];
    char cipher[512];
    char plain[512];
    size_t i, cipherSize = 0, written = 0, ending = 0;
    ciphora_text_verdict verdict;
    ciphora_stream* stream = NULL;
    ciphora_key typo = Key();
    const ciphora_key key = Key();
    /* Lowers each byte of the letter by one; only strlen(letter) bytes are filled, and only those
       are judged. */
    for (i = 0; i + 1 < sizeof letter; ++i) shifted[i] = (char)(letter[i] - 1);
    CHECK(ciphora_judge_text(&key, letter, strlen(letter), &verdict) == CIPHORA_OK);
    /* The right text looks like text and needs no shift. */
    CHECK(verdict.looks_like_text == 1 && verdict.first_group_off_by == 0);
    CHECK(ciphora_judge_text(&key, shifted, strlen(letter), &verdict) == CIPHORA_OK);
    /* Lowered by one, it no longer looks like text, and the judge finds the first group off by
       one. */
    CHECK(verdict.looks_like_text == 0 && verdict.first_group_off_by == 1);
    /* An empty text counts as text. */
    CHECK(ciphora_judge_text(&key, NULL, 0, &verdict) == CIPHORA_OK && verdict.looks_like_text == 1);
    CHECK(ciphora_judge_text(&key, letter, 4, NULL) == CIPHORA_ERROR_ARGUMENT);

    /* Only the first group is wrong; the rest of the key matches. */
    typo.values[0] = 118; /* 117 is right */
    CHECK(ciphora_encipher(&key, letter, strlen(letter), cipher, sizeof cipher, &cipherSize) == CIPHORA_OK);
    CHECK(ciphora_stream_create(&typo, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
    /* Fed in two halves that may cut a code in two, so the verdict must carry across feeds. */
    CHECK(ciphora_stream_feed(stream, cipher, cipherSize / 2, plain, sizeof plain, &written) == CIPHORA_OK);
    CHECK(ciphora_stream_feed(stream, cipher + cipherSize / 2, cipherSize - cipherSize / 2, plain + written,
                              sizeof plain - written, &ending) == CIPHORA_OK);
    /* The plain bytes are not examined here, only the verdict the stream has built. */
    CHECK(ciphora_stream_finish(stream, plain, sizeof plain, &written, NULL) == CIPHORA_OK);
    CHECK(ciphora_stream_verdict(stream, &verdict) == CIPHORA_OK);
    CHECK(verdict.looks_like_text == 0 && verdict.first_group_off_by == 1);
    CHECK(ciphora_stream_verdict(NULL, &verdict) == CIPHORA_ERROR_ARGUMENT);
    ciphora_stream_free(stream);
}

/* Checking reports what ciphora -t reports, in one call and in pieces. */
static void CheckingAsTheTestModeDoes(void) {
    /* Each case gives a text, and its size is explicit so that NULs inside UTF-16 count. It also
       gives what the check must report: soundness, encoding, the line and column of the first
       deviation (both 0 when sound), codes read, codes above 255, and the deviation's words. */
    struct {
        const char* text;
        size_t size;
        int sound, encoding;
        uint64_t line, column, codes, reduced;
        const char* deviation;
    } cases[] = {
        {kLetterCipher, sizeof kLetterCipher - 1, 1, CIPHORA_ENCODING_BYTES, 0, 0, 11, 0, ""},
        {"", 0, 1, CIPHORA_ENCODING_BYTES, 0, 0, 0, 0, ""},
        {"\xEF\xBB\xBF"
         "100101\r\n",
         11, 1, CIPHORA_ENCODING_UTF8_MARK, 0, 0, 2, 0, ""},
        {"\xFE\xFF\0"
         "1\0"
         "0\0"
         "1\0\r\0\n",
         12, 1, CIPHORA_ENCODING_UTF16BE, 0, 0, 1, 0, ""},
        {"100999\r\n", 8, 0, CIPHORA_ENCODING_BYTES, 1, 4, 2, 1, "code 999 is above 255"},
        {"1001x1\r\n", 8, 0, CIPHORA_ENCODING_BYTES, 1, 5, 1, 0, "a digit or CR LF expected"},
        {"100\r\n101\r\n", 10, 0, CIPHORA_ENCODING_BYTES, 1, 4, 2, 0,
         "a line before the last holds fewer than twenty codes"},
        {"100101", 6, 0, CIPHORA_ENCODING_BYTES, 1, 7, 2, 0, "the last line is not ended by CR LF"},
        {"\xEF\xBB", 2, 0, CIPHORA_ENCODING_BYTES, 1, 1, 0, 0, "a digit or CR LF expected"},
    };
    size_t i, at;
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        ciphora_check_result whole, pieces;
        ciphora_checker* checker = NULL;
        (void)memset(&whole, 'x', sizeof whole);
        CHECK(ciphora_check(cases[i].text, cases[i].size, &whole) == CIPHORA_OK);
        /* Prints every field on a mismatch rather than failing one CHECK per field. */
        if (whole.sound != cases[i].sound || whole.encoding != cases[i].encoding || whole.line != cases[i].line ||
            whole.column != cases[i].column || whole.codes != cases[i].codes || whole.reduced != cases[i].reduced ||
            strcmp(whole.deviation, cases[i].deviation) != 0) {
            (void)fprintf(stderr, "case %u: sound %d, encoding %d, line %u, column %u, %u codes, %u reduced: %s\n",
                          (unsigned)i, whole.sound, whole.encoding, (unsigned)whole.line, (unsigned)whole.column,
                          (unsigned)whole.codes, (unsigned)whole.reduced, whole.deviation);
            ++failures;
        }
        CHECK(ciphora_checker_create(&checker) == CIPHORA_OK);
        for (at = 0; at < cases[i].size; ++at)
            CHECK(ciphora_checker_feed(checker, cases[i].text + at, 1) == CIPHORA_OK);
        CHECK(ciphora_checker_finish(checker, &pieces) == CIPHORA_OK);
        /* The two results must match byte for byte, deviation pointer included, so feeding one
           byte at a time can change nothing. */
        CHECK(memcmp(&whole, &pieces, sizeof whole) == 0);
        CHECK(ciphora_checker_feed(checker, "1", 1) == CIPHORA_ERROR_STATE);
        CHECK(ciphora_checker_finish(checker, &pieces) == CIPHORA_ERROR_STATE);
        ciphora_checker_free(checker);
    }
    /* A NULL text with a non-zero size and no place for the result is refused. */
    CHECK(ciphora_check(NULL, 1, NULL) == CIPHORA_ERROR_ARGUMENT);
    CHECK(strcmp(ciphora_encoding_name(CIPHORA_ENCODING_UTF16LE), "UTF-16LE with a byte-order mark") == 0);
    CHECK(strcmp(ciphora_encoding_name(CIPHORA_ENCODING_BYTES), "bytes") == 0);
    ciphora_checker_free(NULL);
}

/* Outputs written in pieces appear whole on commit, or not at all. */
static void OutputsAppearWholeOrNotAtAll(const char* folder) {
    char path[1024], nowhere[1024], buffer[64];
    const char* text = NULL;
    ciphora_output* output = NULL;
    (void)snprintf(path, sizeof path, "%s/output.txt", folder);
    (void)snprintf(nowhere, sizeof nowhere, "%s/no such folder/output.txt", folder);
    (void)remove(path);

    /* 0600 is given as the permission bits for the created file. */
    CHECK(ciphora_output_open(path, 0600, &output) == CIPHORA_OK);
    CHECK(ciphora_output_replaces(output) == 1);
    CHECK(ciphora_output_write(output, "Dear ", 5) == CIPHORA_OK);
    CHECK(ciphora_output_write(output, "Bob", 3) == CIPHORA_OK);
    /* Nothing is visible at the path before the commit. */
    CHECK(ReadFile(path, buffer, sizeof buffer) == 0);
    CHECK(ciphora_output_commit(output) == CIPHORA_OK);
    CHECK(ReadFile(path, buffer, sizeof buffer) == 8 && memcmp(buffer, "Dear Bob", 8) == 0);
    /* A committed output takes no more writes and no second commit. */
    CHECK(ciphora_output_write(output, "!", 1) == CIPHORA_ERROR_STATE);
    CHECK(ciphora_output_commit(output) == CIPHORA_ERROR_STATE);
    ciphora_output_free(output);

    /* Freed before its commit: the old file stays. */
    CHECK(ciphora_output_open(path, -1, &output) == CIPHORA_OK);
    CHECK(ciphora_output_write(output, "Dear Alice", 10) == CIPHORA_OK);
    ciphora_output_free(output);
    /* The uncommitted Dear Alice never appears. */
    CHECK(ReadFile(path, buffer, sizeof buffer) == 8 && memcmp(buffer, "Dear Bob", 8) == 0);
    (void)remove(path);

    /* An output in a missing folder fails when opened and leaves the system's words for why. */
    CHECK(ciphora_output_open(nowhere, -1, &output) == CIPHORA_ERROR_OUTPUT);
    CHECK(ciphora_system_error(&text) != 0 && text != NULL && text[0] != '\0');
    /* 010000 is one bit past the 07777 permission bits and is refused. */
    CHECK(ciphora_output_open(path, 010000, &output) == CIPHORA_ERROR_ARGUMENT);
    ciphora_output_free(NULL);
}

/* The system's words for a file that could not be read or written. */
static void FileFailuresSayWhy(const char* folder) {
    const ciphora_key key = Key();
    char missing[1024], out[1024];
    const char* text = NULL;
    (void)snprintf(missing, sizeof missing, "%s/no such file", folder);
    (void)snprintf(out, sizeof out, "%s/out", folder);
    CHECK(ciphora_encipher_file(&key, missing, out) == CIPHORA_ERROR_INPUT);
    CHECK(ciphora_system_error(&text) != 0);
#ifndef _WIN32
    CHECK(strcmp(text, "No such file or directory") == 0);
#endif
    /* A NULL place for the text is accepted. */
    CHECK(ciphora_system_error(NULL) != 0);
}

static void TextsAndVersion(void) {
    int code;
    /* Every code from OK to one past STATE must have a text, the value past the last included;
       this relies on the codes between being consecutive. */
    for (code = CIPHORA_OK; code <= CIPHORA_ERROR_STATE + 1; ++code) CHECK(ciphora_error_text(code) != NULL);
    CHECK(strcmp(ciphora_error_text(CIPHORA_ERROR_CAPACITY), "the output has too little room") == 0);
    CHECK(strcmp(ciphora_version(), CIPHORA_EXPECTED_VERSION) == 0);
}

/* The path named by CIPHORA_KERNEL when the processor has it: scalar always. */
static void KernelPathAsChosen(void) {
    /* Only a forced scalar can be checked exactly; with any other setting, or none, any of the
       four path names may come back. */
    const char* forced = getenv("CIPHORA_KERNEL");
    const char* path = ciphora_kernel_path();
    if (forced != NULL && strcmp(forced, "scalar") == 0) {
        CHECK(strcmp(path, "scalar") == 0);
    } else {
        CHECK(strcmp(path, "scalar") == 0 || strcmp(path, "avx2") == 0 || strcmp(path, "avx512") == 0 ||
              strcmp(path, "neon") == 0);
    }
}

/* The folder given, else the system's folder for temporary files. */
/* The program's own words on a decipherment and a check, and the judgement
 * they are built from: a first key group off by one on a short letter, a
 * damaged cipher text, and the -t lines. */
static void JudgementsInTheProgramsWords(void) {
    const char letter[] = "Dear Anna,\nthe meeting moves to Thursday at ten; bring the letters.\n";
    const char damaged[] = "300101 999\r\n12";
    char cipher[512];
    char plain[512];
    char words[512];
    char expected[512];
    size_t cipherSize = 0, written = 0, needed = 0;
    ciphora_judgement judgement;
    ciphora_check_result check;
    ciphora_stream* stream = NULL;
    ciphora_key typo = Key();
    const ciphora_key key = Key();
    typo.values[0] = 118; /* 117 is right */

    CHECK(ciphora_encipher(&key, letter, strlen(letter), cipher, sizeof cipher, &cipherSize) == CIPHORA_OK);
    CHECK(ciphora_stream_create(&typo, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
    CHECK(ciphora_stream_feed(stream, cipher, cipherSize, plain, sizeof plain, &written) == CIPHORA_OK);
    CHECK(ciphora_stream_finish(stream, plain, sizeof plain, &written, NULL) == CIPHORA_OK);
    /* Built after finish, from the same stream that produced the verdict and notes. */
    CHECK(ciphora_stream_judgement(stream, &judgement) == CIPHORA_OK);
    ciphora_stream_free(stream);
    CHECK(judgement.looks_like_text == 0 && judgement.first_group_off_by == 1 && judgement.binary_data == 0);
    /* sure and taken are 0 for this decipherment, and length is the number of bytes deciphered,
       the letter's length. */
    CHECK(judgement.sure == 0 && judgement.taken == 0 && judgement.length == strlen(letter));
    CHECK(ciphora_judgement_warnings(&judgement, words, sizeof words, &needed) == CIPHORA_OK);
    CHECK(strcmp(words,
                 "the deciphered text does not look like text; the key may be wrong: the first group looks off "
                 "by 1\n") == 0);
    /* needed counts the terminating NUL. */
    CHECK(needed == strlen(words) + 1);
    /* Eight bytes is too few; needed still reports the full size. */
    CHECK(ciphora_judgement_warnings(&judgement, words, 8, &needed) == CIPHORA_ERROR_CAPACITY);
    CHECK(needed == strlen(words) + 1);
    CHECK(ciphora_judgement_warnings(NULL, words, sizeof words, &needed) == CIPHORA_ERROR_ARGUMENT);

    CHECK(ciphora_check(cipher, cipherSize, &check) == CIPHORA_OK);
    /* With a judgement, the report puts the decipherment's verdict after a semicolon, following
       the check's own words. */
    CHECK(ciphora_check_report(&check, &judgement, words, sizeof words, &needed) == CIPHORA_OK);
    (void)snprintf(expected, sizeof expected,
                   "sound cipher text, %u code(s); deciphers to bytes that do not look like text: wrong key? the first "
                   "group looks off by 1",
                   (unsigned)strlen(letter));
    CHECK(strcmp(words, expected) == 0);
    CHECK(ciphora_check_report(&check, NULL, words, sizeof words, &needed) == CIPHORA_OK);
    /* Without a judgement only the check's part is given: a leading part of the full report, with
       no semicolon. */
    CHECK(strncmp(words, expected, strlen(words)) == 0 && strchr(words, ';') == NULL);

    CHECK(ciphora_stream_create(&key, CIPHORA_DECIPHER, &stream) == CIPHORA_OK);
    CHECK(ciphora_stream_feed(stream, damaged, strlen(damaged), plain, sizeof plain, &written) == CIPHORA_OK);
    CHECK(ciphora_stream_finish(stream, plain, sizeof plain, &written, NULL) == CIPHORA_OK);
    CHECK(ciphora_stream_judgement(stream, &judgement) == CIPHORA_OK);
    ciphora_stream_free(stream);
    /* The same notes as the stream test found for this text, gathered into the judgement. */
    CHECK(judgement.reduced_codes == 2 && judgement.first_reduced == 1 && judgement.unfinished_digits == 2);
    CHECK(judgement.taken == 0);
    CHECK(ciphora_judgement_warnings(&judgement, words, sizeof words, &needed) == CIPHORA_OK);
    /* Compares only the leading part, so more warning lines may follow. */
    CHECK(strncmp(words,
                  "the cipher text ends inside a code, after 2 of its 3 digits\n"
                  "2 code(s) above 255 reduced by 256, the first of them code 1\n",
                  119) == 0);
    CHECK(ciphora_check(damaged, strlen(damaged), &check) == CIPHORA_OK);
    CHECK(ciphora_check_report(&check, NULL, words, sizeof words, &needed) == CIPHORA_OK);
    /* The check names only the first deviation, code 300 at column 1, then counts every code above
       255. */
    CHECK(strcmp(words,
                 "not sound: line 1, column 1: code 300 is above 255; 2 code(s) above 255 that deciphering "
                 "reduces") == 0);

    CHECK(ciphora_stream_create(&key, CIPHORA_ENCIPHER, &stream) == CIPHORA_OK);
    CHECK(ciphora_stream_judgement(stream, &judgement) == CIPHORA_OK);
    ciphora_stream_free(stream);
    CHECK(judgement.looks_like_text == 1 && judgement.taken == 1);
    /* The judgement of an enciphering stream gives no warnings: the words are an empty string. */
    CHECK(ciphora_judgement_warnings(&judgement, words, sizeof words, &needed) == CIPHORA_OK && words[0] == '\0');
}

/* New keys, their digits, and key files as the program reads and writes
 * them: a written file reads back, an existing one is never replaced, and a
 * missing one says why. */
static void KeyFilesAsTheProgramKeepsThem(const char* folder) {
    char path[1024], missing[1024], digits[16];
    const char* why = NULL;
    ciphora_key made, read, zero;
    FILE* file;
    int i, differing = 0;
    (void)memset(&zero, 0, sizeof zero);
    (void)snprintf(path, sizeof path, "%s/new.key", folder);
    (void)snprintf(missing, sizeof missing, "%s/no such key", folder);
    (void)remove(path);

    CHECK(ciphora_key_new(&made) == CIPHORA_OK);
    /* A new key has no zero among its five values. */
    for (i = 0; i < 5; ++i) CHECK(made.values[i] != 0);
    CHECK(ciphora_key_new(&read) == CIPHORA_OK);
    for (i = 0; i < 5; ++i) differing |= made.values[i] != read.values[i];
    CHECK(differing); /* two keys of 40 random bits alike: once in a trillion runs */
    CHECK(ciphora_key_new(NULL) == CIPHORA_ERROR_ARGUMENT);

    read = Key();
    /* digits must hold fifteen digits and a NUL; leading zeros are written back, so the text
       matches the parsed one. */
    CHECK(ciphora_key_digits(&read, digits) == CIPHORA_OK && strcmp(digits, "117032209004188") == 0);
    CHECK(ciphora_key_digits(&zero, digits) == CIPHORA_ERROR_KEY);

    CHECK(ciphora_key_write_file(path, &made) == CIPHORA_OK);
    CHECK(ciphora_key_read_file(path, &read) == CIPHORA_OK);
    CHECK(memcmp(&read, &made, sizeof made) == 0);
    /* Never replaced: the key in it stays. */
    CHECK(ciphora_key_write_file(path, &zero) == CIPHORA_ERROR_KEY);
    read = Key();
    /* Even a valid key cannot replace the existing file: the write fails as output and leaves the
       system's words for why. */
    CHECK(ciphora_key_write_file(path, &read) == CIPHORA_ERROR_OUTPUT);
    CHECK(ciphora_system_error(&why) != 0 && why != NULL && why[0] != '\0');
    /* The file still holds the first key. */
    CHECK(ciphora_key_read_file(path, &read) == CIPHORA_OK && memcmp(&read, &made, sizeof made) == 0);

    CHECK(ciphora_key_read_file(missing, &read) == CIPHORA_ERROR_INPUT);
    CHECK(ciphora_system_error(&why) != 0);
    /* The remove succeeds only if the key file is still there, so the refused writes did not
       delete it. */
    CHECK(remove(path) == 0);
    file = fopen(path, "wb");
    CHECK(file != NULL);
    if (file != NULL) {
        (void)fputs("\xef\xbb\xbf  117032209004188\r\n\r\n", file);
        (void)fclose(file);
    }
    /* A mark, leading blanks, CR LF and an empty last line are all accepted, as in key parsing. */
    CHECK(ciphora_key_read_file(path, &read) == CIPHORA_OK && read.values[0] == 117 && read.values[4] == 188);
    file = fopen(path, "wb");
    if (file != NULL) {
        (void)fputs("117032209004188\nnotes\n", file);
        (void)fclose(file);
    }
    /* Any further non-blank line makes the file refused. */
    CHECK(ciphora_key_read_file(path, &read) == CIPHORA_ERROR_KEY);
    CHECK(remove(path) == 0);
}

int main(int argc, char** argv) {
    /* The folder comes from the first argument, else from the TEMP environment variable; with
       neither, usage is printed and the exit code 2 sets this apart from a pass or a fail. */
    const char* folder = argc > 1 ? argv[1] : getenv("TEMP");
    if (folder == NULL) {
        (void)fprintf(stderr, "usage: %s WRITABLE_FOLDER\n", argv[0]);
        return 2;
    }
    /* Each test adds to failures and none stops the run; those given the folder create and remove
       their own files in it. */
    KeysAreReadAsTheProgramReadsThem();
    KeyFilesAsTheProgramKeepsThem(folder);
    SizesAndBounds();
    SizesPastASizeTSaturateOrAreRefused();
    EncipheringGivesTheProgramsBytes();
    DecipheringIsLenient();
    StreamsGiveTheOneCallBytes();
    FilesAsTheProgramWritesThem(folder);
    ReencodedCipherTextDeciphersAsInTheProgram();
    StreamsNoteWhatTheProgramWarnsAbout();
    WrongKeysAreJudgedAsTheProgramJudgesThem();
    CheckingAsTheTestModeDoes();
    JudgementsInTheProgramsWords();
    OutputsAppearWholeOrNotAtAll(folder);
    FileFailuresSayWhy(folder);
    TextsAndVersion();
    KernelPathAsChosen();
    (void)printf("%d failure(s)\n", failures);
    /* Succeeds only when no check failed. */
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
