// The batch command line: every line gets one of the described outcomes.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzPlatform.h"
#include "cipher/LenientNumber.h"
#include "legacy/batch/mdlMain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ciphora;
    // The first byte is needed for its flag, so empty input is skipped.
    if (size < 1) return 0;
    // The low bit of the first byte sets what the existence callback answers, and the remaining
    // bytes form the command line.
    const bool present = data[0] & 1;
    const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool asked = false;
    // The callback may only be asked about the two fixed file names.
    const BatchCommand command = ReadCommandLine(line, [&](std::string_view name) {
        asked = true;
        FUZZ_CHECK(name == "input.txt" || name == "output.txt");
        return present;
    });
    static const std::string kRangeRefusal =
        "Incorrect Key - should be in the form of ENC001255001255001 or DENC001255001255001 - each of the 5 x 3 digit "
        "code should be between 001 and 255";
    static const std::set<std::string> kRefusals = {
        "Incorrect Key - should be in the form of ENC123456789012345 or DENC123456789012345 - 15 digits in length",
        "Incorrect Key - should be in the form of ENC123456789012345 - 15 digits in length",
        "Incorrect Key - should be in the form of DENC123456789012345 - 15 digits in length",
        "Input file input.txt does not exist or is in wrong directory - must be in the same directory as Ciphora.exe",
        "Input file output.txt does not exist or is in wrong directory - must be in the same directory as Ciphora.exe",
        kRangeRefusal,
    };
    // A refusal must match one of the listed texts exactly; file-existence refusals exit with
    // kExitNoInput, and every other refusal exits with kExitUsage.
    if (command.mode == BatchCommand::Mode::Refused) {
        FUZZ_CHECK(kRefusals.count(command.refusal) == 1);
        FUZZ_CHECK(command.status == (command.refusal.starts_with("Input file") ? kExitNoInput : kExitUsage));
        return 0;
    }
    // A command is accepted only after the files were asked about and reported present.
    FUZZ_CHECK(present && asked);
    FUZZ_CHECK(command.keyDigits.size() == 15);
    // The 15 key digits form five 3-digit groups, and each must read as a value from 1 to 255.
    for (std::size_t group = 0; group < 5; ++group) {
        const auto value = ReadKeyGroup(std::string_view(command.keyDigits).substr(3 * group, 3));
        FUZZ_CHECK(value && *value >= 1 && *value <= 255);
    }
    return 0;
}
