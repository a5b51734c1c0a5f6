/*
 * libciphora: the Ciphora cipher for other programs.
 *
 * Every byte of a text becomes a three-digit code from 000 to 255 that
 * depends on the byte, its position and a key of five values; the codes stand
 * twenty to a line, each line ended by CR LF, the last one too. These
 * functions give exactly the bytes the ciphora program writes, and read
 * cipher text as leniently as it does.
 *
 * The interface is C99 and C++ alike; no exception and no C++ type crosses
 * it. Every function may be called from any thread at the same time as any
 * other, except that one ciphora_stream, ciphora_checker or ciphora_output
 * must not be used by two threads at once. Pointers that a function takes are
 * only read or written during the call.
 *
 * Functions that return int return CIPHORA_OK (0) or one of the error codes
 * below; ciphora_error_text names them.
 */
#ifndef CIPHORA_CIPHORA_H
#define CIPHORA_CIPHORA_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(CIPHORA_BUILDING_LIBRARY)
#define CIPHORA_API __declspec(dllexport)
#elif defined(CIPHORA_STATIC)
#define CIPHORA_API
#else
#define CIPHORA_API __declspec(dllimport)
#endif
#else
#define CIPHORA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results. */
#define CIPHORA_OK 0
#define CIPHORA_ERROR_ARGUMENT 1       /* a null pointer, or a value out of range */
#define CIPHORA_ERROR_KEY 2            /* not fifteen digits in five groups from 001 to 255 */
#define CIPHORA_ERROR_CAPACITY 3       /* the output has too little room; *written says how much it needs */
#define CIPHORA_ERROR_NO_CIPHER_TEXT 4 /* deciphering found not a single code in a text that is not empty */
#define CIPHORA_ERROR_MEMORY 5         /* memory ran out */
#define CIPHORA_ERROR_INPUT 6          /* an input file could not be opened or read */
#define CIPHORA_ERROR_OUTPUT 7         /* an output file could not be written; an old one is kept */
#define CIPHORA_ERROR_STATE 8          /* a stream, checker or output used after it was finished */

/* A key: its five values, each from 1 to 255. A small value that may live on
 * the stack; fill it with ciphora_key_parse. */
typedef struct ciphora_key {
    unsigned char values[5];
} ciphora_key;

/* Reads a key as the ciphora program reads a key file: fifteen digits, five
 * groups of three each from 001 to 255, with what editors put around them
 * ignored (blanks and tabs, a UTF-8 byte-order mark, CR, LF or CR LF line
 * ends, empty lines below it).
 * Returns CIPHORA_OK and fills *key, CIPHORA_ERROR_KEY for any other text
 * (leaving *key as it was), CIPHORA_ERROR_ARGUMENT when a pointer is null. */
CIPHORA_API int ciphora_key_parse(const char* text, ciphora_key* key);

/* A new key from the system's random source (getrandom, BCryptGenRandom; in
 * WebAssembly the host's): five values, each uniform in 1 to 255.
 * CIPHORA_ERROR_INPUT when the random source fails. */
CIPHORA_API int ciphora_key_new(ciphora_key* key);

/* The fifteen digits of a key and a NUL, into digits[16], as key files hold
 * them. CIPHORA_ERROR_KEY for a key with a group of 0. */
CIPHORA_API int ciphora_key_digits(const ciphora_key* key, char digits[16]);

/* The exact size of the cipher text of plain_size bytes: three bytes a byte,
 * and CR LF after every twentieth code and after the last one. SIZE_MAX when
 * it would not fit in a size_t (on a 32-bit system, from about 1.3 GiB of
 * plain text on). */
CIPHORA_API size_t ciphora_enciphered_size(uint64_t plain_size);

/* The most bytes that cipher_size bytes of cipher text decipher to
 * (cipher_size / 3): enough capacity for ciphora_decipher. */
CIPHORA_API size_t ciphora_deciphered_bound(size_t cipher_size);

/* Enciphers the size bytes at plain into out, exactly as the ciphora program
 * enciphers a file of that content. capacity must be at least
 * ciphora_enciphered_size(size); otherwise nothing is written,
 * CIPHORA_ERROR_CAPACITY is returned and *written holds the size needed.
 * On success *written holds the bytes written. plain may be null when size
 * is 0. A size whose cipher text would not fit in a size_t gives
 * CIPHORA_ERROR_ARGUMENT; a stream takes such a text in pieces. */
CIPHORA_API int ciphora_encipher(const ciphora_key* key, const void* plain, size_t size, char* out, size_t capacity,
                                 size_t* written);

/* Deciphers the size bytes of cipher text at cipher into out, as leniently as
 * the program: text that an editor or a shell re-encoded (see
 * CIPHORA_ENCODING_BYTES below) is read as the bytes the cipher wrote, after
 * its mark; every character that is not a digit is skipped, the digits are
 * taken three at a time, a code above 255 is reduced by 256, and a last code
 * of one or two digits counts when the text has room for it. When
 * reduced_codes is not null it receives the number of codes above 255.
 * A text that is not empty but holds no code gives CIPHORA_ERROR_NO_CIPHER_TEXT
 * and writes nothing. A capacity below what the text needs writes nothing and
 * gives CIPHORA_ERROR_CAPACITY with the size needed in *written;
 * ciphora_deciphered_bound(size) is always enough. */
CIPHORA_API int ciphora_decipher(const ciphora_key* key, const char* cipher, size_t size, void* out, size_t capacity,
                                 size_t* written, uint64_t* reduced_codes);

/* A text enciphered or deciphered in pieces of any size, for data that does
 * not fit in memory: the pieces' outputs, joined, are the bytes the one-call
 * function gives for the whole, a mark split over pieces included. */
typedef struct ciphora_stream ciphora_stream;

#define CIPHORA_ENCIPHER 0
#define CIPHORA_DECIPHER 1

/* Creates a stream in the direction CIPHORA_ENCIPHER or CIPHORA_DECIPHER into
 * *stream, to be freed with ciphora_stream_free. */
CIPHORA_API int ciphora_stream_create(const ciphora_key* key, int direction, ciphora_stream** stream);

/* The most bytes a feed of size bytes may give: enough capacity for
 * ciphora_stream_feed. SIZE_MAX when that would not fit in a size_t. */
CIPHORA_API size_t ciphora_stream_feed_bound(const ciphora_stream* stream, size_t size);

/* Takes the next size bytes of the text and writes what they give to out.
 * With too little capacity nothing is taken or written, and
 * CIPHORA_ERROR_CAPACITY gives the size needed in *written. A piece whose
 * output would not fit in a size_t (on a 32-bit system, more than about
 * 1.3 GiB to encipher) takes nothing and gives CIPHORA_ERROR_ARGUMENT: feed
 * it in smaller pieces. */
CIPHORA_API int ciphora_stream_feed(ciphora_stream* stream, const void* input, size_t size, void* out, size_t capacity,
                                    size_t* written);

/* Ends the text and writes what its end gives: the CR LF after a short last
 * line when enciphering, a last code of one or two digits when deciphering
 * (at most 2 bytes in all). When reduced_codes is not null it receives the
 * number of codes above 255 that deciphering read (0 when enciphering).
 * Deciphering a text that is not empty but held no code gives
 * CIPHORA_ERROR_NO_CIPHER_TEXT. With too little capacity nothing is written
 * and CIPHORA_ERROR_CAPACITY gives the size needed; finish may then be called
 * again. After a finish that succeeded, feed and finish give
 * CIPHORA_ERROR_STATE. */
CIPHORA_API int ciphora_stream_finish(ciphora_stream* stream, void* out, size_t capacity, size_t* written,
                                      uint64_t* reduced_codes);

/* Frees a stream; null is allowed. */
CIPHORA_API void ciphora_stream_free(ciphora_stream* stream);

/* How cipher text was stored. Cipher text is ASCII digits and line breaks,
 * so a leading byte-order mark tells that an editor or a shell re-encoded it;
 * deciphering and checking read such text as the bytes the cipher wrote. */
#define CIPHORA_ENCODING_BYTES 0     /* as the cipher writes it */
#define CIPHORA_ENCODING_UTF8_MARK 1 /* UTF-8 with a byte-order mark (as Notepad saves it) */
#define CIPHORA_ENCODING_UTF16LE 2   /* UTF-16LE with a byte-order mark (Windows PowerShell 5.1's ">") */
#define CIPHORA_ENCODING_UTF16BE 3   /* UTF-16BE with a byte-order mark */

/* "UTF-16LE with a byte-order mark" and the like, as ciphora -t names the
 * encodings; "bytes" for CIPHORA_ENCODING_BYTES; never null. */
CIPHORA_API const char* ciphora_encoding_name(int encoding);

/* What deciphering a stream came to, for warnings such as the program's. */
typedef struct ciphora_decipher_notes {
    uint64_t reduced_codes; /* codes above 255, each counted once */
    uint64_t first_reduced; /* the index (from 1) among the codes of the first of them; 0 when none */
    int unfinished_digits;  /* the digits (1 or 2) of a last code the text ended inside; 0 when none */
    int encoding;           /* CIPHORA_ENCODING_...: how the text was stored */
} ciphora_decipher_notes;

/* Fills *notes with what a deciphering stream read so far: all of it after
 * ciphora_stream_finish, which alone learns of unfinished digits and of the
 * encoding of a text shorter than a mark. A stream that enciphers gives
 * zeros. CIPHORA_ERROR_ARGUMENT when a pointer is null. */
CIPHORA_API int ciphora_stream_notes(const ciphora_stream* stream, ciphora_decipher_notes* notes);

/* What deciphered text looks like, as the program judges it before it keeps
 * a result in place (ciphora -d -i) or asks "wrong key?" (ciphora -t): a
 * wrong key deciphers to bytes that are no text, and a wrong first key group
 * to text with every byte shifted by one amount. Only the first 64 KiB are
 * judged. */
typedef struct ciphora_text_verdict {
    int looks_like_text;    /* 1 when the text looks like text, else 0 */
    int first_group_off_by; /* when the bytes look shifted: how far the key's first group looks off
                               from the one that gives text (1 to 254, as the groups' numbers differ); else 0 */
} ciphora_text_verdict;

/* Judges the size bytes at plain, deciphered with key, into *verdict.
 * CIPHORA_ERROR_ARGUMENT when a pointer is null (plain may be null when size
 * is 0), CIPHORA_ERROR_KEY for a key with a group of 0. */
CIPHORA_API int ciphora_judge_text(const ciphora_key* key, const void* plain, size_t size,
                                   ciphora_text_verdict* verdict);

/* Judges what a deciphering stream gave so far, its ending included once it
 * is finished. A stream that enciphers judges nothing and looks like text. */
CIPHORA_API int ciphora_stream_verdict(const ciphora_stream* stream, ciphora_text_verdict* verdict);

/* All that the program weighs before it takes a decipherment: what ciphora
 * -d -i, -t and the git filter decide by, and what their warnings say. */
typedef struct ciphora_judgement {
    int looks_like_text;    /* as in ciphora_text_verdict */
    int first_group_off_by; /* as in ciphora_text_verdict */
    int binary_data;        /* 1 when the text is no text but shows no sign of a wrong key: bytes with a
                               structure of their own, as the right key gives a binary file; else 0 */
    int sure;               /* 1 when the text is long enough (192 bytes, or empty) for a wrong key to show;
                               shorter texts pass for text by chance (ciphora -d -i keeps their cipher text) */
    int unfinished_digits;  /* as in ciphora_decipher_notes */
    int taken;              /* 1 when ciphora -d -i takes the result in place of its cipher text: it looks
                               like text, and no code was cut short or above 255; else 0 */
    uint64_t length;        /* the bytes deciphered */
    uint64_t reduced_codes; /* as in ciphora_decipher_notes */
    uint64_t first_reduced; /* as in ciphora_decipher_notes */
} ciphora_judgement;

/* Judges what a deciphering stream gave so far, its ending included once it
 * is finished. A stream that enciphers judges nothing: text, taken. */
CIPHORA_API int ciphora_stream_judgement(const ciphora_stream* stream, ciphora_judgement* judgement);

/* The program's warnings on a judgement, in its words, each line ended by
 * "\n" ("" when there is none): what ciphora -d says after a file's name.
 * The words and their NUL go to out when capacity holds them; *needed gets
 * their size with the NUL either way, and CIPHORA_ERROR_CAPACITY says that
 * out was too small. */
CIPHORA_API int ciphora_judgement_warnings(const ciphora_judgement* judgement, char* out, size_t capacity,
                                           size_t* needed);

/* Checking cipher text as ciphora -t does: whether it is laid out as the
 * cipher writes it (lines of twenty three-digit codes from 000 to 255, each
 * line ended by CR LF, the last one holding one to twenty codes; an empty
 * text is the cipher text of an empty one), and where it first departs from
 * that. Re-encoded text is checked as the bytes the cipher wrote, after its
 * mark, and lines and columns count those bytes. */
typedef struct ciphora_check_result {
    int sound;          /* 1 when the text is sound cipher text, else 0 */
    int encoding;       /* CIPHORA_ENCODING_...: how the text was stored */
    uint64_t line;      /* where the text first departs from the layout, from 1; 0 when it does not */
    uint64_t column;    /* the byte in that line, from 1; 0 when the text does not depart */
    uint64_t codes;     /* the codes of three digits read */
    uint64_t reduced;   /* codes above 255, which deciphering reduces by 256 */
    char deviation[96]; /* how the text first departs ("a digit or CR LF expected"); "" when it does not */
} ciphora_check_result;

/* Checks the size bytes at text into *result. CIPHORA_ERROR_ARGUMENT when
 * result is null, or text is null while size is not 0. */
CIPHORA_API int ciphora_check(const char* text, size_t size, ciphora_check_result* result);

/* The line ciphora -t reports on a checked text, after its name ("sound
 * cipher text, 40 code(s)", "not sound: line 2, column 7: ..."), with what
 * it deciphers to when judgement is not null. Written as
 * ciphora_judgement_warnings writes. */
CIPHORA_API int ciphora_check_report(const ciphora_check_result* result, const ciphora_judgement* judgement, char* out,
                                     size_t capacity, size_t* needed);

/* A text checked in pieces of any size: the result is the one-call result
 * for the whole. */
typedef struct ciphora_checker ciphora_checker;

/* Creates a checker into *checker, to be freed with ciphora_checker_free. */
CIPHORA_API int ciphora_checker_create(ciphora_checker** checker);

/* Takes the next size bytes of the text. */
CIPHORA_API int ciphora_checker_feed(ciphora_checker* checker, const char* text, size_t size);

/* Ends the text and fills *result. After a finish that succeeded, feed and
 * finish give CIPHORA_ERROR_STATE. */
CIPHORA_API int ciphora_checker_finish(ciphora_checker* checker, ciphora_check_result* result);

/* Frees a checker; null is allowed. */
CIPHORA_API void ciphora_checker_free(ciphora_checker* checker);

/* Enciphers or deciphers the file at input_path into output_path (paths in
 * UTF-8) as the program does: large files through all cores in fixed memory;
 * a regular output file written to a temporary file beside it and renamed
 * over it once complete, so that it is whole or, on any failure, left as it
 * was; a device or FIFO written in place. The output may be the input.
 * CIPHORA_ERROR_INPUT or CIPHORA_ERROR_OUTPUT on failure (ciphora_system_error
 * tells why). Deciphering reads re-encoded cipher text and counts
 * reduced_codes as ciphora_decipher does. */
CIPHORA_API int ciphora_encipher_file(const ciphora_key* key, const char* input_path, const char* output_path);
CIPHORA_API int ciphora_decipher_file(const ciphora_key* key, const char* input_path, const char* output_path,
                                      uint64_t* reduced_codes);

/* An output file written in pieces as the program writes its outputs (see
 * ciphora_encipher_file): a regular file, or a name not yet taken, is
 * written to a temporary file beside it, which ciphora_output_commit renames
 * over it once complete; until then, and whenever the output is freed
 * without a commit, the file stays as it was. A device, a FIFO or a
 * descriptor of this process (/dev/stdout) is written in place. Links are
 * written through. For bindings that hand out file objects. */
typedef struct ciphora_output ciphora_output;

/* Opens path (UTF-8) for writing into *output. permission_bits are the
 * POSIX permission bits a new file gets, or -1 for what the process creates
 * files with; a replaced file keeps its owner, group and bits. An existing
 * file that may not be written is refused. CIPHORA_ERROR_OUTPUT on failure. */
CIPHORA_API int ciphora_output_open(const char* path, int permission_bits, ciphora_output** output);

/* Writes the next size bytes. CIPHORA_ERROR_OUTPUT on failure, after which
 * the output takes nothing more (CIPHORA_ERROR_STATE) and only frees. */
CIPHORA_API int ciphora_output_write(ciphora_output* output, const void* data, size_t size);

/* Completes the output: the file takes the target's place, or the target
 * written in place is closed. CIPHORA_ERROR_OUTPUT on failure; then, and
 * after a commit, writes and commits give CIPHORA_ERROR_STATE. */
CIPHORA_API int ciphora_output_commit(ciphora_output* output);

/* 1 when the output replaces its target whole on commit, 0 when it is
 * written in place (a device, a FIFO, standard output), so that what it
 * received before a failure stays received. */
CIPHORA_API int ciphora_output_replaces(const ciphora_output* output);

/* Frees an output, discarding what was written unless it was committed;
 * null is allowed. */
CIPHORA_API void ciphora_output_free(ciphora_output* output);

/* Reads the key file at path as the program reads -k FILE: its first 1025
 * bytes at most, the fifteen digits padded with what editors put around them (a
 * UTF-8 byte-order mark, blanks, tabs, line ends, empty lines). A file that
 * others may read is read all the same; the program warns of it.
 * CIPHORA_ERROR_INPUT when it cannot be read (ciphora_system_error says
 * why), CIPHORA_ERROR_KEY when it holds no key. */
CIPHORA_API int ciphora_key_read_file(const char* path, ciphora_key* key);

/* Writes key, its fifteen digits and a line break, into a new file at path
 * that its owner alone may read (0600), as ciphora --new-key does; an
 * existing file is refused, never replaced, and a file that could not be
 * written whole is removed. CIPHORA_ERROR_OUTPUT when it cannot be written,
 * CIPHORA_ERROR_KEY for a key with a group of 0. */
CIPHORA_API int ciphora_key_write_file(const char* path, const ciphora_key* key);

/* The operating system's error behind the last CIPHORA_ERROR_INPUT or
 * CIPHORA_ERROR_OUTPUT that a function returned on the calling thread: its
 * number (errno; GetLastError on Windows), 0 when the system gave none, and
 * in *text (when text is not null) its words, as ciphora prints them ("No
 * such file or directory"), or the library's own. *text stays valid until
 * the next call on this thread. */
CIPHORA_API long ciphora_system_error(const char** text);

/* A short English text for a result code; never null. */
CIPHORA_API const char* ciphora_error_text(int code);

/* The library's version, "major.minor.patch". */
CIPHORA_API const char* ciphora_version(void);

/* The kernel path that enciphers and deciphers: "scalar", "avx2", "avx512",
 * "neon" or "simd128" (WebAssembly), the fastest this processor has unless
 * the environment variable CIPHORA_KERNEL names another it has; never null. */
CIPHORA_API const char* ciphora_kernel_path(void);

#ifdef __cplusplus
}
#endif

#endif /* CIPHORA_CIPHORA_H */
