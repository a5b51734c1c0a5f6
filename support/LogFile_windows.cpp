/*
 * Converts a moment to local calendar time, or an all-zero tm when localtime_s fails.
 */
#include "LogFile.h"

namespace ciphora {

std::tm LocalCalendarTime(std::time_t moment) {
    std::tm local{};
    if (localtime_s(&local, &moment) != 0) return {};
    return local;
}

}  // namespace ciphora
