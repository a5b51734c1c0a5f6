/*
 * Turns the argument list into an Options record or a refusal message. ParseOptions copies the
 * arguments into a writable argv for getopt_long and records each option. It accepts one action
 * option only, though repeating that same one is allowed, and keeps the remaining operands as
 * inputs. Conflict then checks the combination, handing git's modes to GitConflict. Each refusal
 * goes through Refused, which appends a pointer to --help. HelpText and VersionText build the
 * texts that -h and -V print.
 */
#include "Options.h"

#include <getopt.h>

#include <algorithm>

#include "cipher/kernels/KernelPaths.h"

namespace ciphora {

namespace {

// The leading ':' makes getopt_long return ':' instead of '?' when an option lacks its value, so
// the switch can say "needs a value" rather than "unknown option". Here k, o and S take a value.
constexpr char kShortOptions[] = ":edtk:o:qhVifrxS:";
// Long-only options are numbered from 256 up, past every value a short option letter can return,
// so no case in the switch can collide.
enum LongOnly : int {
    kLogOption = 256,
    kKeyOption,
    kKeepOption,
    kNewKeyOption,
    kNoCheckOption,
    kGitFilterOption,
    kGitSetupOption,
    kGitTextconvOption,
    kGitMergeOption,
    kGitCheckOption,
};
// Each long name returns the same value as its short letter where one exists, so both forms reach
// the same case. getopt_long also accepts an unambiguous abbreviation of a long name.
constexpr option kLongOptions[] = {
    {"encrypt", no_argument, nullptr, 'e'},
    {"decrypt", no_argument, nullptr, 'd'},
    {"test", no_argument, nullptr, 't'},
    {"new-key", required_argument, nullptr, kNewKeyOption},
    {"git-filter", no_argument, nullptr, kGitFilterOption},
    {"git-setup", no_argument, nullptr, kGitSetupOption},
    {"git-textconv", no_argument, nullptr, kGitTextconvOption},
    {"git-merge", no_argument, nullptr, kGitMergeOption},
    {"git-check", no_argument, nullptr, kGitCheckOption},
    {"in-place", no_argument, nullptr, 'i'},
    {"force", no_argument, nullptr, 'f'},
    {"keep", no_argument, nullptr, kKeepOption},
    {"recursive", no_argument, nullptr, 'r'},
    {"one-file-system", no_argument, nullptr, 'x'},
    {"no-check", no_argument, nullptr, kNoCheckOption},
    {"suffix", required_argument, nullptr, 'S'},
    {"key-file", required_argument, nullptr, 'k'},
    {"output", required_argument, nullptr, 'o'},
    {"quiet", no_argument, nullptr, 'q'},
    {"log", required_argument, nullptr, kLogOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    // Named only to be refused: without it, "--key" would abbreviate --key-file.
    {"key", optional_argument, nullptr, kKeyOption},
    {nullptr, 0, nullptr, 0},
};

// The empty options is what tells RunOptions to print the refusal and exit with the CommandLine
// status.
ParsedOptions Refused(std::string message) { return {std::nullopt, std::move(message) + " (see ciphora --help)"}; }

// The option a refusal names, as it was given: the long one just scanned,
// or the short letter.
std::string Culprit(const std::vector<char*>& argv) {
    // getopt_long has already stepped optind past the argument it scanned, so optind - 1 is that
    // argument. For "--outpt=x" the part before '=' is shown, "--outpt". For a bundled "-qz",
    // optopt is 'z', so the refusal names "-z" rather than "-qz".
    const std::string scanned = optind > 0 ? argv[static_cast<std::size_t>(optind - 1)] : "";
    if (scanned.starts_with("--") || optopt == 0) return scanned.substr(0, scanned.find('='));
    return std::string("-") + static_cast<char>(optopt);
}

// -t, --new-key and the git modes do not count here, even though some of them use the key.
bool Ciphers(const Options& options) {
    return options.action == Options::Action::Encipher || options.action == Options::Action::Decipher;
}

bool ServesGit(const Options& options) {
    return options.action == Options::Action::GitFilter || options.action == Options::Action::GitSetup ||
           options.action == Options::Action::GitTextconv || options.action == Options::Action::GitMerge ||
           options.action == Options::Action::GitCheck;
}

// What the options of git's modes cannot mean together.
std::optional<std::string> GitConflict(const Options& options) {
    // The checks run in order and the first message found is the one returned.
    if (options.output) return "-o goes with -e or -d";
    // The comparison of an optional with a string is false when no -k was given, so only "-k -" is
    // refused. Git's modes take the key only from a named file or the variable.
    if (options.keyFile == "-") return "the key cannot come from standard input here; give -k KEYFILE or CIPHORA_KEY";
    if (options.action == Options::Action::GitFilter && !options.inputs.empty())
        return "--git-filter takes no operand: git talks to it on standard input and output";
    // --git-textconv takes exactly one operand: "ciphora --git-textconv a b" is refused.
    if (options.action == Options::Action::GitTextconv && options.inputs.size() != 1)
        return "--git-textconv takes one FILE, as git hands it";
    // 4 operands are BASE OURS THEIRS MARKER_SIZE, 7 add the three names, and 8 add PATH. Any
    // other count, such as 5, is refused.
    if (options.action == Options::Action::GitMerge && options.inputs.size() != 4 && options.inputs.size() != 7 &&
        options.inputs.size() != 8)
        return "--git-merge takes BASE OURS THEIRS MARKER_SIZE [OURS_NAME THEIRS_NAME BASE_NAME [PATH]], as git "
               "hands them (%O %A %B %L %X %Y %S %P)";
    // Each pattern is checked. "*.txt" passes, while an empty pattern, one holding CR or LF, or
    // "!secret" is refused.
    if (options.action == Options::Action::GitSetup)
        for (const std::string& pattern : options.inputs)
            if (pattern.empty() || pattern.find_first_of("\r\n") != std::string::npos || pattern.starts_with('!'))
                return "a pattern for .gitattributes holds no line break and does not start with '!'";
    return std::nullopt;
}

// What the options, read one by one, cannot mean together.
std::optional<std::string> Conflict(const Options& options) {
    // Standard input is read when no operand is given, or when any operand is "-".
    const bool standardInput =
        options.inputs.empty() || std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end();
    // -i counts only with -e or -d. With any other action, the next line refuses it.
    const bool inPlace = options.inPlace && Ciphers(options);
    if (options.inPlace && !Ciphers(options)) return "-i goes with -e or -d";
    if (inPlace && options.output) return "-i writes each file beside its input; it takes no -o";
    if (inPlace && standardInput) return "-i needs files to write beside; standard input has no name";
    // The modes that may take many files and walk folders are -i and -t, and -r and -S require one
    // of them.
    const bool walks = inPlace || options.action == Options::Action::Test;
    // Because this tests the combined inPlace, -f or --keep given with -t, or with -i on its own,
    // are refused here.
    if (!inPlace && (options.force || options.keep)) return "-f and --keep go with -i";
    // --no-check is accepted only with -d together with -i, or with --git-filter. So "-e -i
    // --no-check" is refused.
    if (options.noCheck && !(inPlace && options.action == Options::Action::Decipher) &&
        options.action != Options::Action::GitFilter)
        return "--no-check goes with -d -i or --git-filter";
    // -x goes with -r only, so "-t -x" is refused with the -x message even though -t walks.
    if (options.recursive && !walks) return "-r goes with -i or -t";
    if (options.oneFileSystem && !options.recursive) return "-x goes with -r";
    if (options.suffix && !walks) return "-S goes with -i or -t";
    // Suffix() falls back to ".cph", so this refuses only an explicit empty -S "". The check runs
    // whether or not -S was given.
    if (options.Suffix().empty()) return "the suffix must be a name's ending, not empty";
    if (options.Suffix().find_first_of("/\\") != std::string::npos)
        return "the suffix must be a name's ending, without / or \\";
    // Without -i, -e and -d take one input, so "-e a.txt b.txt" is refused. With -i, any number of
    // operands is accepted.
    if (Ciphers(options) && !options.inPlace && options.inputs.size() > 1)
        return "one input at most; -i enciphers or deciphers many files in place";
    // --new-key takes its file as the option's value, never as an operand.
    if (options.action == Options::Action::NewKey && !options.inputs.empty()) return "--new-key takes no input";
    // For git's modes, GitConflict's answer, even an empty one, ends the checks, so the
    // standard-input check below applies only to the other modes.
    if (ServesGit(options)) return GitConflict(options);
    // Both would read from the one standard input. "-t -k - file.cph" passes because the input is
    // then a named file.
    if (options.keyFile == "-" && standardInput && (Ciphers(options) || options.action == Options::Action::Test))
        return "the key and the input cannot both come from standard input";
    return std::nullopt;
}

}  // namespace

// The order is: scan the options, refuse a second action or a bad option at once, then collect the
// operands and check the combination.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    // getopt_long takes the program's name first and moves the operands
    // behind the options, so it gets a copy.
    std::vector<std::string> copies{"ciphora"};
    // argv points into the strings of copies, which is not resized after the pointers are taken,
    // so those pointers stay valid for the whole scan. getopt_long may reorder argv's pointers but
    // not the strings.
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& copy : copies) argv.push_back(copy.data());
    // The trailing null pointer ends argv as convention expects, and the count passed to
    // getopt_long (size - 1) leaves it out.
    argv.push_back(nullptr);

    Options options;
    std::optional<Options::Action> action;
    // The first action is accepted, and so is the same one again. "-e -e" passes, while "-e -d" or
    // "-e -h" makes choose return false.
    const auto choose = [&](Options::Action chosen) {
        if (action && *action != chosen) return false;
        action = chosen;
        return true;
    };
    // 0 rather than 1 makes glibc's getopt restart fully, including its state within bundled
    // letters, so a second call to ParseOptions in one process scans its own arguments afresh.
    optind = 0;  // a fresh scan, whatever scanned before
    // Zero stops getopt_long from printing its own messages, so each refusal is worded once, by
    // Refused.
    opterr = 0;
    for (;;) {
        // Reset before each call so that Culprit, reading 0, names the scanned argument rather
        // than a letter left over from an earlier option.
        optopt = 0;
        const int found =
            getopt_long(static_cast<int>(argv.size() - 1), argv.data(), kShortOptions, kLongOptions, nullptr);
        // -1 means the options are over: at "--", or when only operands remain. Thanks to
        // reordering, the operands then sit from optind onward.
        if (found == -1) break;
        switch (found) {
            case 'e':
            case 'd':
            case 't':
            case kNewKeyOption:
            case kGitFilterOption:
            case kGitSetupOption:
            case kGitTextconvOption:
            case kGitMergeOption:
            case kGitCheckOption:
            case 'h':
            case 'V': {
                // Every action option funnels into one Options::Action, and choose enforces that
                // one is picked. Help and Version count as actions, so "-e -h" is refused too.
                const Options::Action chosen = found == 'e'                  ? Options::Action::Encipher
                                               : found == 'd'                ? Options::Action::Decipher
                                               : found == 't'                ? Options::Action::Test
                                               : found == kNewKeyOption      ? Options::Action::NewKey
                                               : found == kGitFilterOption   ? Options::Action::GitFilter
                                               : found == kGitSetupOption    ? Options::Action::GitSetup
                                               : found == kGitTextconvOption ? Options::Action::GitTextconv
                                               : found == kGitMergeOption    ? Options::Action::GitMerge
                                               : found == kGitCheckOption    ? Options::Action::GitCheck
                                               : found == 'h'                ? Options::Action::Help
                                                                             : Options::Action::Version;
                if (!choose(chosen))
                    return Refused(
                        "choose one of -e, -d, -t, --new-key, --git-filter, --git-setup, --git-textconv, --git-merge, "
                        "--git-check, -h and -V");
                // --new-key is the only action option that carries a value: the file to write, or
                // "-" for standard output.
                if (found == kNewKeyOption) options.newKeyFile = optarg;
                break;
            }
            case 'i': options.inPlace = true; break;
            case 'f': options.force = true; break;
            case kKeepOption: options.keep = true; break;
            case 'r': options.recursive = true; break;
            case 'x': options.oneFileSystem = true; break;
            case kNoCheckOption: options.noCheck = true; break;
            case 'S': options.suffix = optarg; break;
            case 'k': options.keyFile = optarg; break;
            case 'o': options.output = optarg; break;
            case 'q': options.quiet = true; break;
            case kLogOption: options.logFile = optarg; break;
            // Any use of "--key" or "--key=..." reaches this case, so a key on the command line is
            // refused before it is stored anywhere.
            case kKeyOption:
                return Refused(
                    "the key is never taken from the command line, where others can read it; "
                    "use -k KEYFILE or CIPHORA_KEY");
            // Culprit names the option given, for example "option -k needs a value" for a trailing
            // "-k".
            case ':': return Refused("option " + Culprit(argv) + " needs a value");
            // getopt_long returns '?' both for an unknown option and for an ambiguous abbreviation
            // of a long name.
            default: return Refused("unknown option " + Culprit(argv));
        }
    }
    // Reached when only modifiers are given, such as "-k my.key file".
    if (!action) return Refused("say -e to encipher or -d to decipher");
    options.action = *action;
    // The loop stops before the trailing null pointer. For example, "-e a.txt" gives an argv of 4
    // entries with optind 2, so only argv[2], "a.txt", is read.
    for (std::size_t operand = static_cast<std::size_t>(optind); operand + 1 < argv.size(); ++operand)
        options.inputs.emplace_back(argv[operand]);
    // input keeps "-" when there is no operand, and otherwise takes the first operand, which the
    // single-input runs use.
    if (!options.inputs.empty()) options.input = options.inputs.front();
    if (const std::optional<std::string> conflict = Conflict(options)) return Refused(*conflict);
    return {options, {}};
}

std::string HelpText() {
    // The usage lines follow the rules that Conflict enforces, such as -x only inside -r, and -f,
    // --keep and --no-check only in the -i line.
    return "Usage: ciphora -e [-k KEYFILE] [-o OUTPUT] [INPUT]    encipher\n"
           "       ciphora -d [-k KEYFILE] [-o OUTPUT] [INPUT]    decipher\n"
           "       ciphora -e|-d -i [-k KEYFILE] [-f] [--keep] [--no-check] [-r [-x]]\n"
           "                    [-S SUFFIX] FILE...               in place\n"
           "       ciphora -t [-k KEYFILE] [-r [-x]] [-S SUFFIX] [FILE...]\n"
           "                                                      check cipher text\n"
           "       ciphora --new-key FILE                         make a key\n"
           "       ciphora --git-setup [-k KEYFILE] [PATTERN...]  set a git repository up\n"
           "       ciphora --git-filter [-k KEYFILE] [--no-check] git's filter process\n"
           "       ciphora --git-textconv [-k KEYFILE] FILE       show FILE for git diff\n"
           "       ciphora --git-merge [-k KEYFILE] BASE OURS THEIRS N  merge for git\n"
           "       ciphora --git-check [-k KEYFILE] [REV...]     guard a repository\n"
           "       ciphora ENC<key> | DENC<key>   input.txt and output.txt beside ciphora\n"
           "\n"
           "Enciphers a text into three-digit codes, twenty to a line, or deciphers\n"
           "such codes back into the text.\n"
           "\n"
           "  -e, --encrypt         encipher INPUT\n"
           "  -d, --decrypt         decipher INPUT\n"
           "  -t, --test            check that each FILE is sound cipher text, and with\n"
           "                        a key that it deciphers to text; writes nothing\n"
           "      --new-key FILE    write a new random key to FILE, which must not\n"
           "                        exist yet (\"-\": standard output)\n"
           "      --git-setup       in a git repository, set the filter and the diff up\n"
           "                        for each PATTERN (default *.txt)\n"
           "      --git-filter      serve git as filter.ciphora.process: clean enciphers,\n"
           "                        smudge deciphers; a file not sound is refused\n"
           "      --git-textconv    show FILE for git diff: cipher text deciphered\n"
           "      --git-merge       merge the texts of three cipher texts into OURS\n"
           "      --git-check       list each file of REV (HEAD) under a ciphora pattern\n"
           "                        that is not cipher text, for a server or CI\n"
           "  -k, --key-file FILE   read the key from FILE (\"-\": standard input, when\n"
           "                        INPUT is a file)\n"
           "  -o, --output FILE     write FILE instead of standard output: a file\n"
           "                        whole or not at all, a device or pipe in place\n"
           "  -i, --in-place        write each FILE's result beside it, FILE.cph when\n"
           "                        enciphering, FILE without .cph when deciphering,\n"
           "                        then remove FILE\n"
           "  -f, --force           with -i, replace a result that exists already, and\n"
           "                        take a FILE that is a link or has other names\n"
           "      --keep            with -i, keep each FILE\n"
           "      --no-check        with -d -i or --git-filter, keep a result that does\n"
           "                        not look like text (binary files, a key known right)\n"
           "  -r, --recursive       with -i or -t, walk folders (links are skipped)\n"
           "  -x, --one-file-system with -r, stay on each FILE's file system\n"
           "  -S, --suffix SUFFIX   the suffix of cipher text files instead of .cph\n"
           "  -q, --quiet           no progress and no warnings\n"
           "      --log FILE        also append every message to the log FILE\n"
           "  -h, --help            show this help\n"
           "  -V, --version         show the version and the cipher kernel in use\n"
           "\n"
           "INPUT missing or \"-\" is standard input; OUTPUT \"-\" is standard output.\n"
           "The key is fifteen digits, five groups from 001 to 255; it comes from\n"
           "-k FILE, else from the environment variable CIPHORA_KEY, else it is\n"
           "asked for on the terminal.\n"
           "CIPHORA_KERNEL=scalar|avx2|avx512|neon forces a cipher kernel this\n"
           "processor has (the output is the same on all); else the fastest is used.\n"
           "\n"
           "Examples:\n"
           "  ciphora --new-key my.key\n"
           "  ciphora -e -k my.key -o letter.cph letter.txt\n"
           "  ciphora -d -k my.key < letter.cph > letter.txt\n"
           "  ciphora -e -i -r -k my.key letters/     every file to FILE.cph\n"
           "  ciphora -t -k my.key letter.cph          sound, and the right key?\n"
           "\n"
           "Exit status: 0 done, 64 command line or key refused, 65 input unreadable\n"
           "or unsound, 66 input missing, 73 output not written, 74 log not written.\n"
           "With many files, the status is that of the first that failed.\n";
}

// Gives two lines: "ciphora VERSION", then the kernel that DefaultKernelPath picks, followed by a
// parenthesized, space-separated list of every path AvailableKernelPaths returns.
std::string VersionText(std::string_view version) {
    std::string text = "ciphora " + std::string(version) +
                       "\ncipher kernel: " + std::string(KernelPathName(DefaultKernelPath())) + " (this processor has";
    for (KernelPath path : AvailableKernelPaths()) text += " " + std::string(KernelPathName(path));
    return text + ")\n";
}

}  // namespace ciphora
