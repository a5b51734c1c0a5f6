#pragma once

#include "options/ExitStatus.h"
#include "options/Messages.h"
#include "options/Options.h"

namespace ciphora {

// The modes that keep files enciphered in a git repository.

// --git-filter: git's long-running filter on standard input and output
// (GitFilter), with the key from -k or CIPHORA_KEY, never asked for: git
// gives the filter no terminal.
RunStatus RunGitFilter(const Options& options, Messages& messages);

// --git-setup: inside a work tree, writes the filter and the diff driver
// into the repository's own configuration and the patterns (default
// "*.txt") into .gitattributes at its top, and says what it did; outside one
// it changes nothing.
RunStatus RunGitSetup(const Options& options, Messages& messages);

// --git-textconv FILE: what git diff shows of FILE. git hands a textconv the
// file in its work-tree form, which is plain text where the filter is in
// effect and cipher text where it is not: sound cipher text is deciphered,
// anything else shown as it stands.
RunStatus RunGitTextconv(const Options& options, Messages& messages);

// --git-merge BASE OURS THEIRS MARKER_SIZE [OURS_NAME THEIRS_NAME BASE_NAME]:
// git's merge driver for files kept enciphered. git merges what the
// repository keeps, and two changes to one text change its cipher text from
// the first of them on, so that any two would conflict there: the three
// versions are deciphered, merged as texts by git merge-file, and the
// result, conflict markers (with the names git hands, else ours and theirs)
// and all, enciphered into OURS. Exits 0 when the texts merged cleanly, 1 when they conflict;
// OURS stays as it was when a version cannot be deciphered.
RunStatus RunGitMerge(const Options& options, Messages& messages);

// --git-check [REV...]: for a server or CI, in any repository, bare ones
// included. Lists every file of each revision (HEAD by default) that the
// revision's own .gitattributes gives the ciphora filter and whose blob is
// not sound cipher text, and a key check there that cannot be used; with a
// key, also a key that fails the key check. Fails when it listed anything.
RunStatus RunGitCheck(const Options& options, Messages& messages);

}  // namespace ciphora
