#include "BatchEntry.h"

#include <cstdio>

#include "ConsolePlatform.h"
#include "mdlMain.h"
#include "support/ExitStatuses.h"
#include "support/RuntimeError.h"
#include "text/Text.h"

namespace ciphora {

int RunBatchProgram(const std::vector<std::string>& arguments) {
    ConsolePlatform platform(arguments);
    const ScopedPlatform installed(platform);
    try {
        const int status = Main();
        // Whoever typed nothing at all learns where the other forms are.
        if (IsBlank(platform.CommandLine()))
            static_cast<void>(std::fputs("ciphora: ciphora --help shows every form of the command line\n", stderr));
        return status;
    } catch (const RuntimeError& error) {
        // Standard error is the last place left to report to.
        static_cast<void>(std::fprintf(stderr, "Run-time error %d: %s\n", error.Number(), error.what()));
        return kExitIoError;
    }
}

}  // namespace ciphora
