#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PacketLine.h"
#include "RepositoryKey.h"
#include "Spool.h"
#include "cipher/CipherKernel.h"
#include "cipher/CipherTextCheck.h"
#include "options/ExitStatus.h"
#include "options/Messages.h"
#include "pass/FilePass.h"

namespace ciphora {

// git's long-running filter (filter.<driver>.process), protocol version 2:
// one process for every file of a git command. "clean" enciphers a file of
// the work tree into what the repository keeps, "smudge" deciphers it back,
// each byte for byte as ciphora -e and -d do.
//
// git sends a file's whole content before it reads a byte of the answer, so
// each result is held (Spool: in memory, a large one in a scratch file)
// until it is complete. A blob whose start holds what no cipher text holds,
// or a blob held whole that is no sound cipher text, was committed without
// the filter, and is checked out as it stands, with a warning. Where the
// repository keeps a key check, a key that fails it enciphers and deciphers
// nothing, and with one that passes it every sound cipher blob is
// deciphered, binary or text. Without one, a smudged file's plain text goes
// out only when the blob was sound cipher text and what it deciphers to
// looks like text. Anything else is answered "status=error" with nothing of
// it sent, and git stops or goes on as filter.<driver>.required says. The
// key check and git's own files pass unchanged.
class GitFilter {
public:
    // `key`: none when none could be had, and every file is refused.
    // `checkText`: whether a smudged file must look like text when the
    // repository has no key check. `readCheck`: the repository's key check.
    GitFilter(PacketReader& in, PacketWriter& out, const std::optional<CipherKey>& key, bool checkText,
              Messages& messages, RepositoryKey::CheckReader readCheck);

    // Serves git until it closes the conversation. Fails with FileRefused
    // when a file was refused, InputUnreadable when the conversation broke,
    // OutputUnwritten when an answer could not be written.
    RunStatus Serve();

private:
    enum class Command { Clean, Smudge, Other };
    struct Request {
        Command command = Command::Other;
        std::string path;
    };
    // What a file came to: refused (and said) or held in spool_.
    enum class Outcome { Done, Refused };

    void Handshake();
    // The next request's list; nothing once git has closed the conversation.
    std::optional<Request> NextRequest();
    Outcome Convert(const Request& request, PacketContent& content);
    // Answers the content as it came.
    Outcome Unchanged(std::string_view held, PacketContent& rest);
    Outcome PassThrough(const Request& request, std::string_view held, PacketContent& rest, const std::string& why);
    void WarnOfCipherTextEncipheredAgain(const Request& request, std::string_view held);
    Outcome RefuseForTheKey(const Request& request, RepositoryKey::Standing standing);
    Outcome Judge(const Request& request, const PassReport& report, const CipherTextCheck& check, bool judgeText);
    void AnswerDone();
    void AnswerRefused();

    PacketReader& in_;
    PacketWriter& out_;
    std::optional<RepositoryKey> key_;
    std::optional<CipherKernel> kernel_;
    bool checkText_;
    Messages& messages_;
    Spool spool_;
    std::vector<char> held_;                     // room for the start of a file's content
    std::set<std::string> saidEncipheredAgain_;  // files said to hold cipher text already
    std::uint64_t notLikeText_ = 0;              // files refused as a wrong key would leave them
    std::uint64_t refusedKey_ = 0;               // files refused as the key check refuses the key
    RunStatus status_;
};

}  // namespace ciphora
