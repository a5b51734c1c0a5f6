#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Messages.h"
#include "Options.h"
#include "ProgressMeter.h"
#include "library/Reports.h"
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

// Says the warnings a decipherment deserves (library/Reports.h), each
// prefixed with `prefix` (a file's name and ": ", or nothing).
void WarnAbout(const Decipherment& deciphered, const std::string& prefix, Messages& messages);

}  // namespace ciphora
