/*
 * Writes, reads and tests a repository's key check. MakeKeyCheck draws a fresh salt and hashes the
 * key with PBKDF2, and KeyCheckText lays that out as comment lines followed by one line of method,
 * iterations, salt and hash. ReadKeyCheck parses the same form back, allowing what editors leave
 * behind, and reports any fault as a refusal string rather than throwing. KeyPassesCheck hashes a
 * key again with the salt and iterations it read and compares the result. Making and testing both
 * go through HashOfKey, so they hash the same input.
 */
#include "KeyCheck.h"

#include <span>
#include <vector>

#include "support/RuntimeError.h"
#include "support/SystemRandom.h"

namespace ciphora {

namespace {

// Every line starts with '#', so ReadKeyCheck skips them all as comments when the text is read
// back.
constexpr std::string_view kExplanation =
    "# ciphora key check: a salted, slow hash of the key that enciphers this\n"
    "# repository's files, so that ciphora can tell the right key from a wrong\n"
    "# one. It is not the key, and it is no quicker a way to guess the key\n"
    "# than the enciphered files themselves.\n";

// A UTF-8 byte-order mark that an editor may put first; only one at the very start of the text is
// removed.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Writing uses lowercase only; ReadHex accepts either case.
constexpr char kHexDigits[] = "0123456789abcdef";

// Making a check and testing against one both hash here, so the two hashes match only for the same
// key digits, salt and count.
Sha256Digest HashOfKey(const CipherKey& key, std::span<const unsigned char> salt, std::uint32_t iterations) {
    return Pbkdf2HmacSha256(KeyDigits(key), salt, iterations);
}

// High nibble first, two digits per byte: 0xA7 becomes "a7", and a 16-byte salt becomes 32 digits.
void AppendHex(std::string& out, std::span<const unsigned char> bytes) {
    for (const unsigned char byte : bytes) {
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
    }
}

// -1 marks any character that is not a hex digit; ReadHex turns it into a refusal.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed; CR and LF have already been cut off by the line splitting in
// ReadKeyCheck.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Runs of blanks separate fields, and leading, trailing or repeated blanks make no empty field: "
// a  b " gives "a" and "b".
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        if (at > start) fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// A field as a refusal quotes it: the first few dozen characters, enough to
// recognise it.
std::string Quoted(std::string_view field) {
    // A 50-character field is shown as its first 40 characters followed by "...".
    constexpr std::size_t kShown = 40;
    if (field.size() <= kShown) return "\"" + std::string(field) + "\"";
    return "\"" + std::string(field.substr(0, kShown)) + "...\"";
}

// Reads `field` into `bytes`; the refusal, empty when it reads.
std::string ReadHex(std::string_view field, std::span<unsigned char> bytes, const char* what) {
    // The length is checked before any digit is read: a 16-byte salt needs exactly 32 digits, and
    // a 33-digit field is refused even if it is all hex.
    const std::size_t digits = 2 * bytes.size();
    if (field.size() != digits)
        return "the key check's " + std::string(what) + " must be " + std::to_string(digits) +
               " hexadecimal digits, not " + std::to_string(field.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(field[2 * i]);
        const int low = HexValue(field[2 * i + 1]);
        if (high < 0 || low < 0)
            return "the key check's " + std::string(what) + " is not hexadecimal: " + Quoted(field);
        // For example, "7f" gives 7*16+15 = 127.
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return {};
}

// Reads the count of iterations; the refusal, empty when it reads.
std::string ReadIterations(std::string_view field, std::uint32_t& iterations) {
    // Once value passes the limit, number turns false and stays false, so the value stops growing.
    // A digit string of any length is therefore refused without overflowing 64 bits. Leading zeros
    // are accepted: "0600000" reads as 600000.
    std::uint64_t value = 0;
    bool number = !field.empty();
    for (const char c : field) {
        number = number && c >= '0' && c <= '9' && value <= kKeyCheckMostIterations;
        if (number) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Zero is refused as well as anything over the limit, which is the same range that
    // MakeKeyCheck accepts.
    if (!number || value == 0 || value > kKeyCheckMostIterations)
        return "the key check's iterations must be a number from 1 to " + std::to_string(kKeyCheckMostIterations) +
               ", not " + Quoted(field);
    iterations = static_cast<std::uint32_t>(value);
    return {};
}

KeyCheckReading Refused(std::string refusal) { return {std::nullopt, std::move(refusal)}; }

}  // namespace

// The range matches ReadIterations, so any check made here can be read back.
RepositoryKeyCheck MakeKeyCheck(const CipherKey& key, std::uint32_t iterations) {
    if (iterations == 0 || iterations > kKeyCheckMostIterations)
        throw RuntimeError(kInvalidProcedureCall,
                           "a key check takes 1 to " + std::to_string(kKeyCheckMostIterations) + " iterations");
    RepositoryKeyCheck check;
    check.iterations = iterations;
    // A new salt for each check means two checks of the same key have different hashes.
    FillFromSystemRandom(check.salt.data(), check.salt.size());
    check.hash = HashOfKey(key, check.salt, iterations);
    return check;
}

// With the defaults, the last line reads "pbkdf2-sha256 600000 " followed by 32 salt digits, a
// space and 64 hash digits.
std::string KeyCheckText(const RepositoryKeyCheck& check) {
    std::string text(kExplanation);
    text += kKeyCheckMethod;
    text += ' ';
    text += std::to_string(check.iterations);
    text += ' ';
    AppendHex(text, check.salt);
    text += ' ';
    AppendHex(text, check.hash);
    text += '\n';
    return text;
}

KeyCheckReading ReadKeyCheck(std::string_view text) {
    // The whole text is measured, byte-order mark included, before any parsing is done.
    if (text.size() > kLongestKeyCheck)
        return Refused("the key check is longer than any key check (" + std::to_string(kLongestKeyCheck) + " bytes)");
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::optional<std::string_view> checkLine;
    // Lines end with LF, CR LF or CR, as key files may; the empty lines
    // that CR LF makes here are skipped with the others.
    while (!text.empty()) {
        // At CR LF the line ends at the CR, and the LF then starts an empty line that the next
        // step skips. When no line end is found, the rest of the text is one line.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The line is trimmed first, so a '#' after leading blanks still marks a comment.
        if (line.empty() || line.front() == '#') continue;
        if (checkLine) return Refused("the key check has more than one line that is not a comment");
        checkLine = line;
    }
    if (!checkLine) return Refused("the key check holds no check, only comments or nothing");

    // checkLine is trimmed, not empty and does not start with '#', so it always has at least one
    // field and fields[0] exists.
    const std::vector<std::string_view> fields = Fields(*checkLine);
    // The method is tested before the field count, so a check in an unknown method is reported as
    // unknown rather than as having the wrong number of fields.
    if (fields[0] != kKeyCheckMethod)
        return Refused("the key check's method " + Quoted(fields[0]) + " is unknown; this ciphora knows " +
                       std::string(kKeyCheckMethod));
    if (fields.size() != 4)
        return Refused("the key check must have four fields (method, iterations, salt, hash), not " +
                       std::to_string(fields.size()));
    RepositoryKeyCheck check;
    // Only the first fault is reported, in this order: iterations, then salt, then hash.
    std::string refusal = ReadIterations(fields[1], check.iterations);
    if (refusal.empty()) refusal = ReadHex(fields[2], check.salt, "salt");
    if (refusal.empty()) refusal = ReadHex(fields[3], check.hash, "hash");
    if (!refusal.empty()) return Refused(std::move(refusal));
    return {check, {}};
}

// The cost grows with the iterations stored in the check, which ReadKeyCheck keeps at or below
// kKeyCheckMostIterations.
bool KeyPassesCheck(const CipherKey& key, const RepositoryKeyCheck& check) {
    const Sha256Digest hash = HashOfKey(key, check.salt, check.iterations);
    // Every byte is compared, however early one differs.
    volatile unsigned char difference = 0;
    // The OR of the byte-wise XORs is zero only when every byte pair is equal.
    for (std::size_t i = 0; i < hash.size(); ++i) difference = difference | (hash[i] ^ check.hash[i]);
    return difference == 0;
}

}  // namespace ciphora
