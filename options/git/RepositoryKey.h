#pragma once

#include <functional>
#include <optional>
#include <string>

#include "KeyCheck.h"
#include "cipher/CipherKey.h"

namespace ciphora {

// A key as the repository's key check judges it. The check is looked for
// until it is found (a fresh clone writes it among its first files), and
// then read and hashed once: one hash for everything the holder does.
class RepositoryKey {
public:
    enum class Standing {
        Unchecked,      // the repository has no key check (yet)
        Right,          // the key passes it
        Wrong,          // the key fails it
        CheckUnusable,  // the check cannot be read or used (Refusal says why)
    };
    // The check's text; nothing while there is none.
    using CheckReader = std::function<std::optional<std::string>()>;

    RepositoryKey(const CipherKey& key, CheckReader readCheck);

    const CipherKey& Key() const { return key_; }
    Standing Look();
    const std::string& Refusal() const { return refusal_; }

private:
    CipherKey key_;
    CheckReader readCheck_;
    Standing standing_ = Standing::Unchecked;
    std::string refusal_;
};

// The text of the key check at `path`, read up to one byte past the longest
// key check there is; nothing when there is no file by that name. A pipe is
// not waited on. Raises RuntimeError when it cannot be read.
std::optional<std::string> ReadKeyCheckFile(const std::string& path);

}  // namespace ciphora
