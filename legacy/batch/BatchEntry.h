#pragma once

#include <string>
#include <vector>

namespace ciphora {

// The described program on the console: Main() with `arguments` as its
// command line (ENC or DENC and the key, beside input.txt and output.txt).
// Returns its exit status.
int RunBatchProgram(const std::vector<std::string>& arguments);

}  // namespace ciphora
