/*
 * Builds the report texts shared by every front end. CheckReport turns check findings and an
 * optional decipherment into one line. DamageWords gives the single most pressing sign of damage,
 * while DeciphermentWarnings lists every warning in a fixed order. Both share the private phrase
 * builders, and the not-like-text warning reuses WhyNotTextWords.
 */
#include "Reports.h"

namespace ciphora {

CheckFindings FindingsOf(const CipherTextCheck& check, CipherTextEncoding encoding) {
    return {check.FirstDeviation(), check.Codes(), check.CodesAbove255(), encoding};
}

std::string CheckReport(const CheckFindings& check, const std::optional<Decipherment>& deciphered) {
    std::string line;
    if (check.deviation) {
        line = "not sound: line " + std::to_string(check.deviation->line) + ", column " +
               std::to_string(check.deviation->column) + ": " + check.deviation->what;
        if (check.codesAbove255 > 0)
            line += "; " + std::to_string(check.codesAbove255) + " code(s) above 255 that deciphering reduces";
    } else {
        line = "sound cipher text, " + std::to_string(check.codes) + " code(s)";
    }
    // Plain bytes get no encoding note; for example, "sound cipher text, 12 code(s), in <name>;
    // deciphers to text".
    if (check.encoding != CipherTextEncoding::Bytes) line += ", in " + EncodingName(check.encoding);
    if (!deciphered) return line;
    // Looking like text is tested before binary data, and the wrong-key words come only when
    // neither holds. The offset is named only when it is above zero.
    if (deciphered->text.looksLikeText) return line + "; deciphers to text";
    if (deciphered->LooksLikeBinaryData()) return line + "; deciphers to binary data, not text";
    line += "; deciphers to bytes that do not look like text: wrong key?";
    if (deciphered->firstGroupOffBy > 0)
        line += " the first group looks off by " + std::to_string(deciphered->firstGroupOffBy);
    return line;
}

std::string WhyNotTextWords(const Decipherment& deciphered) {
    // A wrong first group alone keeps the bytes' structure: it shifts them all.
    if (deciphered.LooksLikeBinaryData())
        return "it looks like binary data, which the right key gives, or one whose first group alone is wrong";
    std::string words = "the key may be wrong";
    if (deciphered.firstGroupOffBy > 0)
        words += ": the first group looks off by " + std::to_string(deciphered.firstGroupOffBy);
    return words;
}

namespace {

std::string UnfinishedCodeWords(const Decipherment& deciphered) {
    return "the cipher text ends inside a code, after " + std::to_string(deciphered.unfinishedDigits) +
           " of its 3 digits";
}

std::string ReducedCodesWords(const Decipherment& deciphered) {
    return std::to_string(deciphered.reducedCodes) + " code(s) above 255 reduced by 256, the first of them code " +
           std::to_string(deciphered.firstReduced);
}

}  // namespace

std::optional<std::string> DamageWords(const Decipherment& deciphered) {
    // A cut-short last code outranks reduced codes here, while DeciphermentWarnings reports both.
    if (deciphered.unfinishedDigits > 0) return UnfinishedCodeWords(deciphered);
    if (deciphered.reducedCodes > 0) return ReducedCodesWords(deciphered);
    return std::nullopt;
}

std::vector<std::string> DeciphermentWarnings(const Decipherment& deciphered) {
    std::vector<std::string> warnings;
    if (deciphered.unfinishedDigits > 0) warnings.push_back(UnfinishedCodeWords(deciphered));
    if (deciphered.reducedCodes > 0) warnings.push_back(ReducedCodesWords(deciphered));
    // This third warning embeds WhyNotTextWords, so it names the offset or binary data just as
    // that function does.
    if (!deciphered.text.looksLikeText)
        warnings.push_back("the deciphered text does not look like text; " + WhyNotTextWords(deciphered));
    return warnings;
}

std::string TooFewBytesWords(std::uint64_t length) {
    return std::to_string(length) + " byte(s) are too few to tell a wrong key from the right one";
}

}  // namespace ciphora
