// The program:
//   ciphora ENC<15 key digits> | DENC<15 key digits>   beside input.txt and output.txt
//   ciphora -e|-d [options] [INPUT]                    any file or pipe (ciphora --help)

#include <cstdio>

#include "ConsolePlatform.h"
#include "main/Messages.h"
#include "main/OptionsMode.h"
#include "mdlMain.h"
#include "support/Process.h"
#include "support/RuntimeError.h"
#include "support/Text.h"

int main(int argc, char** argv) {
    ciphora::LetWritesFail();
    const std::vector<std::string> arguments = ciphora::ProcessArguments(argc, argv);
    if (ciphora::IsOptionsCommandLine(arguments)) return ciphora::RunOptions(arguments);
    ciphora::ConsolePlatform platform(arguments);
    const ciphora::ScopedPlatform installed(platform);
    try {
        const int status = ciphora::Main();
        // Whoever typed nothing at all learns where the other forms are.
        if (ciphora::IsBlank(platform.CommandLine()))
            ciphora::ShowOnStandardError("ciphora: ciphora --help shows every form of the command line\n");
        return status;
    } catch (const ciphora::RuntimeError& error) {
        // Standard error is the last place left to report to.
        static_cast<void>(std::fprintf(stderr, "Run-time error %d: %s\n", error.Number(), error.what()));
        return ciphora::kExitIoError;
    }
}
