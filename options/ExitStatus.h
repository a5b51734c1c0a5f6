#pragma once

#include <optional>

#include "support/ExitStatuses.h"
#include "support/RuntimeError.h"

namespace ciphora {

// What can go wrong in the options form. Each kind ends a run with its own
// status (StatusOf), whichever form of run meets it; a run of many files
// ends with the first failure's.
enum class Failure {
    CommandLine,      // options that cannot be read, or do not go together
    Key,              // no key to be had, or one refused
    InputMissing,     // no file of that name, or a folder on its way missing
    InputUnreadable,  // an input that cannot be opened or read, no regular file, no cipher text
    FileRefused,      // in place, a file left as it stands: see InPlaceFiles.h
    HeldElsewhere,    // in place, a file another run holds: run again once it is done
    NotSound,         // -t: cipher text that is not sound, or does not decipher to text
    OutputUnwritten,  // an output, a result in place, or the reports of -t
    LogUnwritten,     // the log that --log names
    HelpUnwritten,    // the text of --help or --version
    Conflicts,        // --git-merge: texts that changed in the same place on both sides
};

// The one map from failures to exit statuses.
constexpr int StatusOf(Failure failure) {
    switch (failure) {
        case Failure::CommandLine:
        case Failure::Key: return kExitUsage;
        case Failure::InputMissing: return kExitNoInput;
        case Failure::InputUnreadable:
        case Failure::FileRefused:
        case Failure::NotSound: return kExitDataError;
        case Failure::OutputUnwritten: return kExitCantCreate;
        case Failure::HeldElsewhere: return kExitTempFail;
        case Failure::LogUnwritten:
        case Failure::HelpUnwritten: return kExitIoError;
        case Failure::Conflicts: return kExitConflicts;
    }
    return kExitIoError;
}

// What an input that could not be opened failed by: it is missing (53, or a
// folder on its way: 76), or it cannot be read.
inline Failure OpeningFailure(const RuntimeError& error) {
    return error.Number() == kFileNotFound || error.Number() == kPathNotFound ? Failure::InputMissing
                                                                              : Failure::InputUnreadable;
}

// The status of a run: done, or its first failure's.
class RunStatus {
public:
    void Fail(Failure failure) {
        if (!first_) first_ = failure;
    }
    bool Failed() const { return first_.has_value(); }
    int Status() const { return first_ ? StatusOf(*first_) : kExitDone; }

private:
    std::optional<Failure> first_;
};

}  // namespace ciphora
