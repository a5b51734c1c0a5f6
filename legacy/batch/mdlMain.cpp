/*
 * Turns the batch command line into a BatchCommand and, unless it is refused, runs one file
 * encipherment or decipherment with clsEncrypt in the application directory. ReadCommandLine trims
 * and upper-cases the line, picks the direction from its prefix, then checks length, input
 * presence and key groups in that order, and returns the first refusal it meets. Main writes a
 * refusal's message to the log and returns its status. Otherwise Run shows the busy pointer around
 * the cipher call and turns the engine's FileResult into an exit status.
 */
#include "mdlMain.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "cipher/LenientNumber.h"
#include "legacy/engine/clsEncrypt.h"
#include "legacy/runtime/Platform.h"
#include "legacy/runtime/mdlFWriteLog.h"
#include "legacy/runtime/mdlFileExist.h"
#include "text/Text.h"

namespace ciphora {

namespace {

constexpr std::string_view kGeneralForm =
    "Incorrect Key - should be in the form of ENC123456789012345 or DENC123456789012345 - 15 digits in length";
constexpr std::string_view kEncLength =
    "Incorrect Key - should be in the form of ENC123456789012345 - 15 digits in length";
constexpr std::string_view kDencLength =
    "Incorrect Key - should be in the form of DENC123456789012345 - 15 digits in length";
constexpr std::string_view kInputTxtMissing =
    "Input file input.txt does not exist or is in wrong directory - must be in the same directory as Ciphora.exe";
constexpr std::string_view kOutputTxtMissing =
    "Input file output.txt does not exist or is in wrong directory - must be in the same directory as Ciphora.exe";
constexpr std::string_view kGroupRange =
    "Incorrect Key - should be in the form of ENC001255001255001 or DENC001255001255001 - each of the 5 x 3 digit "
    "code should be between 001 and 255";

// One row per direction holds its prefix, refusal texts and file names, so ReadCommandLine and Run
// take every name from the same row. Decipher reads output.txt and writes input.txt, the reverse
// of encipher.
struct Mode {
    BatchCommand::Mode mode;
    std::string_view prefix;
    std::string_view lengthRefusal;
    std::string_view inputName;
    std::string_view missingRefusal;
    std::string_view outputName;
};

constexpr Mode kEncipher{BatchCommand::Mode::Encipher, "ENC", kEncLength, "input.txt", kInputTxtMissing, "output.txt"};
constexpr Mode kDecipher{
    BatchCommand::Mode::Decipher, "DENC", kDencLength, "output.txt", kOutputTxtMissing, "input.txt"};

// Upper-casing lets "enc" and "denc" match the prefixes. It also applies to the key part before
// the group check.
std::string Normalise(std::string_view commandLine) {
    std::string line(TrimBlanks(commandLine));
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return line;
}

BatchCommand Refusal(std::string_view message, int status) {
    BatchCommand command;
    command.refusal = message;
    command.status = status;
    return command;
}

// kKeyRefused and any other unlisted result fall to kExitUsage.
int StatusOf(std::int32_t fileResult) {
    switch (fileResult) {
        case kFileDone: return kExitDone;
        case kInputMissing: return kExitNoInput;
        case kInputBlank: return kExitDataError;
        case kOutputNotSaved: return kExitCantCreate;
        default: return kExitUsage;
    }
}

int Run(const BatchCommand& command) {
    Platform& platform = CurrentPlatform();
    const bool encipher = command.mode == BatchCommand::Mode::Encipher;
    const Mode& mode = encipher ? kEncipher : kDecipher;
    const std::string input = AppFile(mode.inputName);
    const std::string output = AppFile(mode.outputName);
    platform.SetMousePointer(MousePointer::Busy);
    std::int32_t result;
    {
        clsEncrypt cipher;
        cipher.KKey(command.keyDigits);
        // Only the encipher path stores the file names on the object. Both calls receive the paths
        // as arguments.
        if (encipher) {
            cipher.FileNameIn(input);
            cipher.FileNameOut(output);
            result = cipher.EncryptFile(input, output);
        } else {
            result = cipher.DeEncryptFile(input, output);
        }
        DoEvents();
    }
    platform.SetMousePointer(MousePointer::Default);
    return StatusOf(result);
}

}  // namespace

BatchCommand ReadCommandLine(std::string_view commandLine,
                             const std::function<bool(std::string_view inputName)>& inputPresent) {
    const std::string line = Normalise(commandLine);
    // Example: " denc001255001255001 " normalises to "DENC001255001255001". It does not start with
    // "ENC", so it takes the decipher row.
    const Mode* mode = line.starts_with(kEncipher.prefix)   ? &kEncipher
                       : line.starts_with(kDecipher.prefix) ? &kDecipher
                                                            : nullptr;
    if (!mode) return Refusal(kGeneralForm, kExitUsage);

    // The key is everything after the prefix. "ENC001255001255001" gives "001255001255001", whose
    // length must equal kKeyLength.
    std::string keyDigits = line.substr(mode->prefix.size());
    if (keyDigits.size() != kKeyLength) return Refusal(mode->lengthRefusal, kExitUsage);
    // Presence is tested before the group ranges. A key of the right size with a bad group
    // therefore gets the missing-file refusal when the input is absent.
    if (!inputPresent(mode->inputName)) return Refusal(mode->missingRefusal, kExitNoInput);
    if (!ParseNonZeroKeyGroups(keyDigits)) return Refusal(kGroupRange, kExitUsage);
    BatchCommand command;
    command.mode = mode->mode;
    command.keyDigits = std::move(keyDigits);
    return command;
}

int Main() {
    const BatchCommand command = ReadCommandLine(
        CurrentPlatform().CommandLine(), [](std::string_view inputName) { return FileExist(AppFile(inputName)) == 1; });
    if (command.mode == BatchCommand::Mode::Refused) {
        FWriteLog(command.refusal, "");
        return command.status;
    }
    return Run(command);
}

}  // namespace ciphora
