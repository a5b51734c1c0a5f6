// The program:
//   ciphora ENC<15 key digits> | DENC<15 key digits>   beside input.txt and output.txt
//   ciphora -e|-d [options] [INPUT]                    any file or pipe (ciphora --help)

#include <string>
#include <vector>

#include "legacy/batch/BatchEntry.h"
#include "options/OptionsMode.h"
#include "support/Process.h"

int main(int argc, char** argv) {
    ciphora::LetWritesFail();
    const std::vector<std::string> arguments = ciphora::ProcessArguments(argc, argv);
    if (ciphora::IsOptionsCommandLine(arguments)) return ciphora::RunOptions(arguments);
    return ciphora::RunBatchProgram(arguments);
}
