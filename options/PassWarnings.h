#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Messages.h"
#include "Options.h"
#include "ProgressMeter.h"
#include "pass/FilePass.h"

namespace ciphora {

// The progress of a run on the terminal, when standard error is one and -q
// was not given; a run of many files counts all their bytes.
class RunProgress {
public:
    RunProgress(const Options& options, std::optional<std::uint64_t> total);
    // For the file whose bytes start `before` bytes into the run.
    StreamProgress From(std::uint64_t before);
    // Wipes the line, if one was shown.
    void Finish() { meter_.Finish(); }

private:
    bool shown_;
    ProgressMeter meter_;
};

// What a text that does not look like text says of the key that deciphered
// it: "the key may be wrong", and how far its first group looks off when the
// text looks shifted; or that it is binary data, which the right key gives.
std::string WhyNotTextWords(const TextVerdict& verdict, const CipherKey& key);

// What a pass found that the cipher text lost: a last code cut short, or
// codes above 255 that no cipher writes; nothing when it is whole.
std::optional<std::string> Damage(const PassReport& report);

// The warnings a pass with `key` deserves, each prefixed with `prefix` (a
// file's name and ": ", or nothing).
void WarnAbout(const PassReport& report, const CipherKey& key, const std::string& prefix, Messages& messages);

}  // namespace ciphora
