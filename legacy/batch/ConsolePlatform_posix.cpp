#include "ConsolePlatform.h"

#include <cstdio>

namespace ciphora {

ConsolePlatform::ConsolePlatform(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) commandLine_ += ' ';
        commandLine_ += arguments[i];
    }
}

void ConsolePlatform::ShowLogMessage(std::string_view message) {
    // The log keeps the message; standard error only shows it.
    static_cast<void>(std::fwrite(message.data(), 1, message.size(), stderr));
    static_cast<void>(std::fputc('\n', stderr));
}

}  // namespace ciphora
