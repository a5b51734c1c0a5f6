/*
 * Holds the program-wide trap level and logs each trapped error under clsFileRead.
 */
#include "ErrorTrap.h"

#include "legacy/runtime/mdlFWriteLog.h"

namespace ciphora {

std::int32_t ErrTrapLevel = 0;

void ErrorTrap::Trap(const RuntimeError& error) {
    trapped_ = error.Number();
    LogTrappedError("clsFileRead", procedure_, error.Number(), error.Description());
}

}  // namespace ciphora
