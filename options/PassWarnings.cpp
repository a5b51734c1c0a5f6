/*
 * Connects a run's progress display to the terminal and turns a decipherment's warnings into
 * messages. RunProgress decides once whether anything is shown, then gives each file a callback
 * that adds the file's start in the run, so one meter counts every byte of the run.
 */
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
        // A file starting 3000 bytes into the run with 500 bytes done puts the meter at 3500.
        meter_.Update(before + done);
        // Ctrl-C leaves no progress line behind either.
        Terminal::SetWipeOnInterrupt(meter_.Wipe());
    };
}

void WarnAbout(const Decipherment& deciphered, const std::string& prefix, Messages& messages) {
    for (const std::string& warning : DeciphermentWarnings(deciphered)) messages.Warning(prefix + warning);
}

}  // namespace ciphora
