// The C interface of the cipher on files: one pass from file to file, and
// outputs written whole or not at all, as the program writes them. Failures
// of the system are kept for ciphora_system_error.

#include <algorithm>
#include <optional>
#include <string>

#include "LibraryCalls.h"
#include "ciphora/ciphora.h"
#include "library/KeyFiles.h"
#include "pass/FilePass.h"
#include "support/OutputFile.h"
#include "support/ReadOnlyFile.h"
#include "support/RuntimeError.h"

namespace ciphora {
namespace {

// The system's error behind the last failed file operation of this thread.
struct SystemFailure {
    long error = 0;
    std::string text;
};
thread_local SystemFailure lastSystemFailure;

// Returns `result` for a file operation that failed with `error`, which the
// caller can ask about.
int FailedWith(int result, const RuntimeError& error) noexcept {
    try {
        lastSystemFailure = {error.SystemError(), error.SystemText()};
    } catch (...) {
        lastSystemFailure = {error.SystemError(), {}};
    }
    return result;
}

// Runs `body` as Guarded does, and turns what the system refuses into
// CIPHORA_ERROR_INPUT or CIPHORA_ERROR_OUTPUT.
template <typename Body>
int GuardedFiles(Body body) noexcept {
    return Guarded([&] {
        try {
            return body();
        } catch (const ReadFailure& failure) {
            return FailedWith(CIPHORA_ERROR_INPUT, failure);
        } catch (const WriteFailure& failure) {
            return FailedWith(CIPHORA_ERROR_OUTPUT, failure);
        } catch (const RuntimeError& error) {
            // What else the system refuses happens on the way out.
            return FailedWith(CIPHORA_ERROR_OUTPUT, error);
        }
    });
}

// Opens, runs one pass from the input into the output and commits; nothing
// is replaced when the pass fails.
int ThroughFiles(const ciphora_key* key, const char* input_path, const char* output_path, Direction direction,
                 PassReport& report) {
    if (key == nullptr || input_path == nullptr || output_path == nullptr) return CIPHORA_ERROR_ARGUMENT;
    if (!IsValidKey(*key)) return CIPHORA_ERROR_KEY;
    return GuardedFiles([&] {
        std::optional<PassInput> input;
        try {
            input.emplace(SystemFile::OpenForReading(input_path), direction == Direction::Decipher, false);
        } catch (const RuntimeError& error) {
            return FailedWith(CIPHORA_ERROR_INPUT, error);
        }
        const CipherKernel kernel = KernelOf(*key);
        OutputFile output(output_path);
        try {
            report = RunPass(kernel, direction,
                             {input->Source(), input->Positioned(), output.Sink(), output.Positioned()}, {});
        } catch (const NoCipherText&) {
            // An empty plain text would only lose the output.
            return CIPHORA_ERROR_NO_CIPHER_TEXT;
        }
        output.Commit();
        return CIPHORA_OK;
    });
}

}  // namespace
}  // namespace ciphora

using namespace ciphora;

// What an output holds: the file, until it fails or is committed.
struct ciphora_output {
    ciphora_output(const std::string& path, const NewFileTraits& traits)
        : file(std::in_place, path, traits), replaces(file->Replaces()) {}
    std::optional<OutputFile> file;
    const bool replaces;
};

extern "C" {

int ciphora_encipher_file(const ciphora_key* key, const char* input_path, const char* output_path) {
    PassReport report;
    return ThroughFiles(key, input_path, output_path, Direction::Encipher, report);
}

int ciphora_decipher_file(const ciphora_key* key, const char* input_path, const char* output_path,
                          uint64_t* reduced_codes) {
    PassReport report;
    const int result = ThroughFiles(key, input_path, output_path, Direction::Decipher, report);
    if (result == CIPHORA_OK && reduced_codes != nullptr) *reduced_codes = report.reducedCodes;
    return result;
}

int ciphora_output_open(const char* path, int permission_bits, ciphora_output** output) {
    if (path == nullptr || output == nullptr || permission_bits < -1 || permission_bits > 07777)
        return CIPHORA_ERROR_ARGUMENT;
    return GuardedFiles([&] {
        NewFileTraits traits;
        if (permission_bits >= 0) traits.permissionBits = static_cast<unsigned>(permission_bits);
        *output = new ciphora_output(path, traits);
        return CIPHORA_OK;
    });
}

int ciphora_output_write(ciphora_output* output, const void* data, size_t size) {
    if (output == nullptr || (data == nullptr && size > 0)) return CIPHORA_ERROR_ARGUMENT;
    if (!output->file) return CIPHORA_ERROR_STATE;
    const int result = GuardedFiles([&] {
        output->file->Sink().Write(data, size);
        return CIPHORA_OK;
    });
    // A temporary file that failed is gone; a device keeps what it took.
    if (result != CIPHORA_OK) output->file.reset();
    return result;
}

int ciphora_output_commit(ciphora_output* output) {
    if (output == nullptr) return CIPHORA_ERROR_ARGUMENT;
    if (!output->file) return CIPHORA_ERROR_STATE;
    const int result = GuardedFiles([&] {
        output->file->Commit();
        return CIPHORA_OK;
    });
    output->file.reset();
    return result;
}

int ciphora_output_replaces(const ciphora_output* output) { return output != nullptr && output->replaces ? 1 : 0; }

void ciphora_output_free(ciphora_output* output) { delete output; }

int ciphora_key_read_file(const char* path, ciphora_key* key) {
    if (path == nullptr || key == nullptr) return CIPHORA_ERROR_ARGUMENT;
    return Guarded([&] {
        std::string text;
        try {
            SystemFile file = SystemFile::OpenForReading(path);
            text = ReadKeyFileText(file);
        } catch (const RuntimeError& error) {
            return FailedWith(CIPHORA_ERROR_INPUT, error);
        }
        const std::optional<CipherKey> parsed = ParsePaddedKeyText(text);
        if (!parsed) return CIPHORA_ERROR_KEY;
        std::copy(parsed->values.begin(), parsed->values.end(), key->values);
        return CIPHORA_OK;
    });
}

int ciphora_key_write_file(const char* path, const ciphora_key* key) {
    if (path == nullptr || key == nullptr) return CIPHORA_ERROR_ARGUMENT;
    if (!IsValidKey(*key)) return CIPHORA_ERROR_KEY;
    return Guarded([&] {
        try {
            WriteNewKeyFile(path, ValuesOf(*key));
        } catch (const RuntimeError& error) {
            return FailedWith(CIPHORA_ERROR_OUTPUT, error);
        }
        return CIPHORA_OK;
    });
}

long ciphora_system_error(const char** text) {
    if (text != nullptr) *text = lastSystemFailure.text.c_str();
    return lastSystemFailure.error;
}

}  // extern "C"
