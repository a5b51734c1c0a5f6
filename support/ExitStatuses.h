#pragma once

namespace ciphora {

// Exit statuses of the program, in the sysexits tradition; both forms of
// the command line end with them.
enum ExitStatus : int {
    kExitDone = 0,
    kExitConflicts = 1,    // --git-merge: the texts merged with conflicts
    kExitUsage = 64,       // command line or key refused
    kExitDataError = 65,   // input blank, unreadable or unsound; a file refused
    kExitNoInput = 66,     // input file missing
    kExitCantCreate = 73,  // output could not be written
    kExitIoError = 74,     // the log could not be written
    kExitTempFail = 75,    // in place, a file another run was working on, left to it
};

}  // namespace ciphora
