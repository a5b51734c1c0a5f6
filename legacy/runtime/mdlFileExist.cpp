/*
 * Decides whether a path names an existing file, in stages. First comes a directory search; if it
 * finds nothing, paths with a wildcard or with more than one colon are refused. The remaining
 * paths are probed by opening them for reading, and the error number of a failed open picks the
 * answer. Odd errors are retried, and after several the file is taken as present. Each doubt or
 * refusal is written through FWriteLog with the same prefix.
 */
#include "mdlFileExist.h"

#include <optional>

#include "DirectorySearch.h"
#include "Platform.h"
#include "mdlFWriteLog.h"
#include "support/RuntimeError.h"
#include "support/SystemFile.h"

namespace ciphora {

namespace {

constexpr std::string_view kOwner = "mdlFileExist";
constexpr std::string_view kProcedure = "FileExist";
constexpr std::string_view kPrefix = "mdlFileExist.FileExist-";
constexpr int kMaxOddFailures = 5;

void Log(std::string_view text, std::string_view path) {
    std::string message(kPrefix);
    message += text;
    message += path;
    FWriteLog(message, "");
}

// Opens the file for reading only, disturbing no other reader or writer. A
// directory is no file, so it fails like any odd failure.
struct OpenAttempt {
    std::optional<SystemFile> file;
    std::int32_t error = 0;
};

OpenAttempt TryOpen(const std::string& path) {
    try {
        return {SystemFile::OpenToProbe(path), 0};
    } catch (const RuntimeError& error) {
        return {std::nullopt, error.Number()};
    }
}

// A RuntimeError from the search is logged and counted as found, so FileExist then returns 1.
bool FoundByDirectorySearch(const std::string& path) {
    try {
        return DirectorySearch(path).Next().has_value();
    } catch (const RuntimeError& error) {
        // Trapped; execution resumes in the success branch.
        LogTrappedError(kOwner, kProcedure, error.Number());
        return true;
    }
}

}  // namespace

std::int32_t FileExist(const std::string& path) {
    DoEvents();
    DoEvents();
    DoEvents();

    // Only paths the search did not find reach the wildcard and colon checks below.
    if (FoundByDirectorySearch(path)) return 1;

    if (path.find('*') != std::string::npos) {
        Log("Man versucht ein wildcard zu benutzen-folgendes quelle macht immer Fehler mit sowie: ", path);
        return 0;
    }
    const auto colon = path.find(':');
    // A second colon after the first refuses the path: "C:\a.txt" passes, while "C:\a:b" returns
    // 0.
    if (colon != std::string::npos && path.find(':', colon + 1) != std::string::npos) {
        Log("Ein Filename mit zwei oder mehr : !! illegal!: ", path);
        return 0;
    }

    // Nothing waits between attempts. The first odd error is logged once, and the sixth in a row
    // ends the loop with 1, because the counter then goes from 5 to 6, which exceeds
    // kMaxOddFailures.
    for (int oddFailures = 0;;) {
        OpenAttempt attempt = TryOpen(path);
        if (attempt.file) {
            try {
                attempt.file->Close();
            } catch (const RuntimeError& error) {
                LogTrappedError(kOwner, kProcedure, error.Number());
                // The error number of a failed close is returned as the result, beside the 0 and 1
                // answers.
                return error.Number();
            }
            return 1;
        }
        switch (attempt.error) {
            case kFileNotFound:
            case kPathNotFound:
            case kBadFileNameOrNumber: return 0;
            // A sharing or locking refusal shows that something is there, so the file counts as
            // present.
            case kPermissionDenied: Log("file open mit error 70-shared/locking error: ", path); return 1;
            default: break;
        }
        const std::string number = std::to_string(attempt.error);
        if (oddFailures == 0) Log("Error nicht 53!Error: " + number + " : ", path);
        if (++oddFailures > kMaxOddFailures) {
            Log("5 Mal Error nicht 53-endlich habe ich gesagt, dass file existiert! Error: " + number + " : ", path);
            return 1;
        }
    }
}

}  // namespace ciphora
