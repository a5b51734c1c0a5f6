#include "PassWarnings.h"

#include <chrono>

#include "support/Terminal.h"

namespace ciphora {

RunProgress::RunProgress(const Options& options, std::optional<std::uint64_t> total)
    : shown_(!options.quiet && Terminal::StandardErrorIsTerminal()),
      meter_(
          total,
          [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
          ShowOnStandardError, Terminal::StandardErrorColumns) {}

StreamProgress RunProgress::From(std::uint64_t before) {
    if (!shown_) return {};
    return [this, before](std::uint64_t done) {
        meter_.Update(before + done);
        // Ctrl-C leaves no progress line behind either.
        Terminal::SetWipeOnInterrupt(meter_.Wipe());
    };
}

std::string WhyNotTextWords(const TextVerdict& verdict, const CipherKey& key) {
    // A wrong first group alone keeps the bytes' structure: it shifts them all.
    if (!verdict.shift && !verdict.looksLikeNoise)
        return "it looks like binary data, which the right key gives, or one whose first group alone is wrong";
    std::string words = "the key may be wrong";
    if (verdict.shift)
        words += ": the first group looks off by " + std::to_string(FirstGroupOffBy(key.values[0], *verdict.shift));
    return words;
}

namespace {

std::string UnfinishedCodeWords(const PassReport& report) {
    return "the cipher text ends inside a code, after " + std::to_string(report.deciphered.unfinishedDigits) +
           " of its 3 digits";
}

std::string ReducedCodesWords(const PassReport& report) {
    return std::to_string(report.reducedCodes) + " code(s) above 255 reduced by 256, the first of them code " +
           std::to_string(report.firstReduced);
}

}  // namespace

std::optional<std::string> Damage(const PassReport& report) {
    if (report.deciphered.unfinishedDigits > 0) return UnfinishedCodeWords(report);
    if (report.reducedCodes > 0) return ReducedCodesWords(report);
    return std::nullopt;
}

void WarnAbout(const PassReport& report, const CipherKey& key, const std::string& prefix, Messages& messages) {
    if (report.deciphered.unfinishedDigits > 0) messages.Warning(prefix + UnfinishedCodeWords(report));
    if (report.reducedCodes > 0) messages.Warning(prefix + ReducedCodesWords(report));
    if (!report.text.looksLikeText)
        messages.Warning(prefix + "the deciphered text does not look like text; " + WhyNotTextWords(report.text, key));
}

}  // namespace ciphora
