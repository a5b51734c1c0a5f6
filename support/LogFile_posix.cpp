#include "LogFile.h"

#include <cstdint>

namespace ciphora {

// Time stamps go on past 2038 on a 32-bit system too (_TIME_BITS).
static_assert(sizeof(std::time_t) == sizeof(std::int64_t), "64-bit times");

std::tm LocalCalendarTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

}  // namespace ciphora
