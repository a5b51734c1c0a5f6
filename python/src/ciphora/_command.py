"""python -m ciphora: the options form of the ciphora program for -e, -d, -t
and --new-key, on files and pipes, with its messages and exit statuses, over
the package. The program's other options (in place, folders, a log) are
refused; the program has them."""
from __future__ import annotations

import errno
import getpass
import os
import signal
import stat
import sys
from dataclasses import dataclass, field
from typing import BinaryIO, Callable, Dict, Iterator, List, Optional, Sequence, Tuple, Union

from . import _ciphora
from ._cipher import Checker, Decipherer, Encipherer, Key, new_key, parse_key
from ._ciphora import InvalidKeyError, NoCipherTextError

# Exit statuses, in the sysexits tradition.
DONE = 0
USAGE = 64  # command line or key refused
DATA_ERROR = 65  # input unreadable, not sound, or not text
NO_INPUT = 66  # input file missing
CANT_CREATE = 73  # output not written
IO_ERROR = 74  # help or version not shown

KEY_VARIABLE = "CIPHORA_KEY"
# A key file is fifteen digits and a line break; anything much longer is not one.
LONGEST_KEY_FILE = 1024
PIECE = 1 << 20

HELP = """\
Usage: python -m ciphora -e [-k KEYFILE] [-o OUTPUT] [INPUT]    encipher
       python -m ciphora -d [-k KEYFILE] [-o OUTPUT] [INPUT]    decipher
       python -m ciphora -t [-k KEYFILE] [FILE...]              check cipher text
       python -m ciphora --new-key FILE                         make a key

Enciphers a text into three-digit codes, twenty to a line, or deciphers
such codes back into the text, as the ciphora program does.

  -e, --encrypt         encipher INPUT
  -d, --decrypt         decipher INPUT
  -t, --test            check that each FILE is sound cipher text, and with
                        a key that it deciphers to text; writes nothing
      --new-key FILE    write a new random key to FILE, which must not
                        exist yet ("-": standard output)
  -k, --key-file FILE   read the key from FILE ("-": standard input, when
                        INPUT is a file)
  -o, --output FILE     write FILE instead of standard output: a file
                        whole or not at all, a device or pipe in place
  -q, --quiet           no warnings
  -h, --help            show this help
  -V, --version         show the version

INPUT missing or "-" is standard input; OUTPUT "-" is standard output.
The key is fifteen digits, five groups from 001 to 255; it comes from
-k FILE, else from the environment variable CIPHORA_KEY, else it is
asked for on the terminal.
The ciphora program also writes files in place (-i), walks folders (-r)
and keeps a log (--log).

Exit status: 0 done, 64 command line or key refused, 65 input unreadable
or unsound, 66 input missing, 73 output not written.
"""


class Refusal(Exception):
    """A command line refused, with the message that says why."""


@dataclass
class Options:
    action: str = ""  # "encipher", "decipher", "test", "new-key", "help", "version"
    inputs: List[str] = field(default_factory=list)
    output: Optional[str] = None
    key_file: Optional[str] = None
    new_key_file: str = ""
    quiet: bool = False


# The options as the program knows them: the actions by their letters; long
# names with the option they stand for and whether it takes a value (None: it
# may); short letters and whether they take one.
_ACTIONS = {"e": "encipher", "d": "decipher", "t": "test", "h": "help", "V": "version"}
_LONG = {
    "encrypt": ("e", False), "decrypt": ("d", False), "test": ("t", False), "new-key": ("new-key", True),
    "in-place": ("i", False), "force": ("f", False), "keep": ("keep", False), "recursive": ("r", False),
    "one-file-system": ("x", False), "no-check": ("no-check", False),
    "suffix": ("S", True), "key-file": ("k", True), "output": ("o", True), "quiet": ("q", False),
    "log": ("log", True), "help": ("h", False), "version": ("V", False), "key": ("key", None),
}
_SHORT = {"e": False, "d": False, "t": False, "k": True, "o": True, "q": False, "h": False, "V": False,
          "i": False, "f": False, "r": False, "x": False, "S": True}
# What only the ciphora program does.
_PROGRAM_ONLY = {"i": "-i", "f": "-f", "keep": "--keep", "r": "-r", "x": "-x", "no-check": "--no-check", "S": "-S",
                 "log": "--log"}


def _refused(message: str) -> Refusal:
    return Refusal(message + " (see ciphora --help)")


def _long_option(argument: str) -> Tuple[str, Optional[bool], Optional[str]]:
    """The option a "--name[=value]" argument names, as getopt_long takes
    abbreviations, whether it takes a value, and the value given with "="."""
    name, equals, value = argument[2:].partition("=")
    if name in _LONG:
        found = name
    else:
        matches = [option for option in _LONG if option.startswith(name)]
        if len(matches) != 1:
            raise _refused("unknown option " + argument.split("=")[0])
        found = matches[0]
    option, takes_value = _LONG[found]
    if equals and takes_value is False:
        raise _refused("unknown option " + argument.split("=")[0])
    return option, takes_value, value if equals else None


class _Parser:
    """The arguments read GNU style, as the program reads them: short options
    may be bundled, long ones take "--name value" or "--name=value" and may
    be abbreviated, operands may stand anywhere, and "--" ends the options."""

    def __init__(self, arguments: Sequence[str]) -> None:
        self.arguments = list(arguments)
        self.options = Options()

    def parse(self) -> Options:
        at = 0
        while at < len(self.arguments):
            argument = self.arguments[at]
            at += 1
            if argument == "--":
                self.options.inputs += self.arguments[at:]
                break
            if argument.startswith("--"):
                option, takes_value, value = _long_option(argument)
                if takes_value and value is None:
                    if at == len(self.arguments):
                        raise _refused(f"option {argument} needs a value")
                    value = self.arguments[at]
                    at += 1
                self._take(option, value)
            elif argument.startswith("-") and argument != "-":
                letters = argument[1:]
                while letters:
                    letter, letters = letters[0], letters[1:]
                    if letter not in _SHORT:
                        raise _refused(f"unknown option -{letter}")
                    value = None
                    if _SHORT[letter]:
                        if letters:
                            value, letters = letters, ""
                        elif at < len(self.arguments):
                            value = self.arguments[at]
                            at += 1
                        else:
                            raise _refused(f"option -{letter} needs a value")
                    self._take(letter, value)
            else:
                self.options.inputs.append(argument)
        if not self.options.action:
            raise _refused("say -e to encipher or -d to decipher")
        self._check_together()
        return self.options

    def _take(self, option: str, value: Optional[str]) -> None:
        options = self.options
        if option in _ACTIONS or option == "new-key":
            action = _ACTIONS.get(option, "new-key")
            if options.action and options.action != action:
                raise _refused("choose one of -e, -d, -t, --new-key, -h and -V")
            options.action = action
            if option == "new-key":
                options.new_key_file = value or ""
        elif option == "key":
            raise _refused("the key is never taken from the command line, where others can read it; "
                           "use -k KEYFILE or CIPHORA_KEY")
        elif option in _PROGRAM_ONLY:
            raise _refused(f"{_PROGRAM_ONLY[option]} is the ciphora program's; python -m ciphora does not have it")
        elif option == "k":
            options.key_file = value
        elif option == "o":
            options.output = value
        elif option == "q":
            options.quiet = True

    def _check_together(self) -> None:
        options = self.options
        ciphers = options.action in ("encipher", "decipher")
        standard_input = not options.inputs or "-" in options.inputs
        if ciphers and len(options.inputs) > 1:
            raise _refused("one input at most; -i enciphers or deciphers many files in place")
        if options.action == "new-key" and options.inputs:
            raise _refused("--new-key takes no input")
        if options.key_file == "-" and standard_input and (ciphers or options.action == "test"):
            raise _refused("the key and the input cannot both come from standard input")


def parse_options(arguments: Sequence[str]) -> Options:
    """The options, or Refusal."""
    return _Parser(arguments).parse()


def shown_name(name: str) -> str:
    """A file name as messages show it: control characters and double quotes
    escaped, so that a message stays one line."""
    escapes = {"\n": "\\n", "\r": "\\r", "\t": "\\t", '"': '\\"'}
    return "".join(escapes.get(c) or (f"\\x{ord(c):02x}" if ord(c) < 0x20 or ord(c) == 0x7F else c) for c in name)


class Messages:
    """ "ciphora: <message>" on standard error; -q silences warnings."""

    def __init__(self, quiet: bool) -> None:
        self.quiet = quiet

    def error(self, message: str) -> None:
        self._say(message)

    def warning(self, message: str) -> None:
        if not self.quiet:
            self._say("warning: " + message)

    def caution(self, message: str) -> None:
        """A warning that -q does not silence."""
        self._say("warning: " + message)

    @staticmethod
    def _say(message: str) -> None:
        sys.stderr.write(f"ciphora: {message}\n")
        sys.stderr.flush()


def _system_text(error: OSError) -> str:
    return error.strerror or str(error)


def _no_input(error: OSError) -> bool:
    return isinstance(error, (FileNotFoundError, NotADirectoryError))


# ---- Keys ------------------------------------------------------------------

def _who_may_read(bits: int) -> str:
    if bits & 0o070 and bits & 0o007:
        return "its group and others"
    return "its group" if bits & 0o070 else "others"


def _read_key_file(path: str, messages: Messages) -> Optional[bytes]:
    from_standard_input = path == "-"
    try:
        if from_standard_input:
            return _read_up_to(sys.stdin.buffer, LONGEST_KEY_FILE + 1)
        with open(path, "rb") as file:
            status = os.fstat(file.fileno())
            if stat.S_ISREG(status.st_mode) and status.st_mode & 0o077:
                messages.caution(f"the key file {shown_name(path)} can be read by "
                                 f"{_who_may_read(status.st_mode)}; chmod 600 {shown_name(path)}")
            return _read_up_to(file, LONGEST_KEY_FILE + 1)
    except OSError as error:
        where = "from standard input" if from_standard_input else "file " + shown_name(path)
        messages.error(f"cannot read the key {where}: {_system_text(error)}")
        return None


def _read_secret(prompt: str) -> Optional[str]:
    try:
        os.close(os.open("/dev/tty", os.O_RDWR | os.O_NOCTTY))
    except OSError:
        return None
    try:
        return getpass.getpass(prompt)
    except EOFError:
        return None


def obtain_key(options: Options, messages: Messages, may_ask: bool = True) -> Optional[Key]:
    """The key from -k FILE, else CIPHORA_KEY, else the terminal (twice when
    enciphering) where may_ask; None, said, when there is none."""
    text: Union[str, bytes, None]
    if options.key_file is not None:
        text = _read_key_file(options.key_file, messages)
        if text is None:
            return None
        source = "standard input" if options.key_file == "-" else shown_name(options.key_file)
    elif KEY_VARIABLE in os.environ:
        text = os.environ[KEY_VARIABLE]
        source = KEY_VARIABLE
    else:
        text = _read_secret("Key: ") if may_ask else None
        if text is None:
            messages.error("no key: give -k KEYFILE, set CIPHORA_KEY, or run ciphora on a terminal")
            return None
        # A key that enciphers is typed twice, so that a slip does not lock the text away.
        if options.action == "encipher" and _read_secret("Key again: ") != text:
            messages.error("the two keys typed differ")
            return None
        source = "the key typed"
    try:
        return parse_key(text)
    except InvalidKeyError:
        messages.error(f"{source}: the key must be fifteen digits: five groups of three, each from 001 to 255")
        return None


def key_given(options: Options) -> bool:
    return options.key_file is not None or KEY_VARIABLE in os.environ


# ---- Inputs and outputs ----------------------------------------------------

def _read_up_to(source: BinaryIO, size: int) -> bytes:
    """Up to size bytes: fewer only at the end."""
    pieces = []
    while size > 0:
        piece = source.read(size)
        if not piece:
            break
        pieces.append(piece)
        size -= len(piece)
    return b"".join(pieces)


class _ReadFailure(Exception):
    def __init__(self, error: OSError) -> None:
        super().__init__(error)
        self.error = error


class _WriteFailure(Exception):
    def __init__(self, error: OSError) -> None:
        super().__init__(error)
        self.error = error


class Input:
    """A file, or standard input for "-"."""

    def __init__(self, path: str) -> None:
        self.name = "standard input" if path == "-" else shown_name(path)
        self.permission_bits = -1
        if path == "-":
            self.file: BinaryIO = sys.stdin.buffer
            return
        self.file = open(path, "rb")
        status = os.fstat(self.file.fileno())
        # What an output made from it takes over: the bits of a regular file.
        if stat.S_ISREG(status.st_mode):
            self.permission_bits = stat.S_IMODE(status.st_mode)

    def pieces(self) -> Iterator[bytes]:
        while True:
            try:
                piece = _read_up_to(self.file, PIECE)
            except OSError as error:
                raise _ReadFailure(error) from error
            if not piece:
                return
            yield piece


class Output:
    """The file -o names, written whole or not at all (a device or FIFO in
    place), else standard output."""

    def __init__(self, path: Optional[str], permission_bits: int) -> None:
        if path is None or path == "-":
            self.name = "standard output"
            self._file = None
            return
        self.name = shown_name(path)
        self._file = _ciphora.Output(os.fsencode(path), permission_bits)

    def in_place(self) -> bool:
        """Whether what it received stays, whatever happens after."""
        return self._file is None or not self._file.replaces()

    def write(self, data: bytes) -> None:
        try:
            if self._file is None:
                sys.stdout.buffer.write(data)
            else:
                self._file.write(data)
        except OSError as error:
            raise _WriteFailure(error) from error

    def finish(self) -> None:
        try:
            if self._file is None:
                sys.stdout.buffer.flush()
            else:
                self._file.commit()
        except OSError as error:
            raise _WriteFailure(error) from error

    def discard(self) -> None:
        """Leaves a file written whole as it was, unless finished."""
        if self._file is not None:
            self._file.discard()


def _end_as_the_reader_left() -> None:
    """Ends as cat ends when its reader has gone: by SIGPIPE."""
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    os.kill(os.getpid(), signal.SIGPIPE)


# ---- The actions -----------------------------------------------------------

def _wrong_key_words(decipherer: Decipherer) -> str:
    """What a text that does not look like text says of its key."""
    words = "the key may be wrong"
    if decipherer.first_group_off_by:
        words += f": the first group looks off by {decipherer.first_group_off_by}"
    return words


def _run_pass(options: Options, key: Key, source: Input, output: Output) -> Optional[Decipherer]:
    if options.action == "encipher":
        encipherer = Encipherer(key)
        for piece in source.pieces():
            output.write(encipherer.feed(piece))
        output.write(encipherer.finish())
        return None
    decipherer = Decipherer(key)
    for piece in source.pieces():
        output.write(decipherer.feed(piece))
    output.write(decipherer.finish())
    return decipherer


def _warn_about(decipherer: Decipherer, messages: Messages) -> None:
    if decipherer.unfinished_digits:
        messages.warning(f"the cipher text ends inside a code, after {decipherer.unfinished_digits} of its 3 digits")
    if decipherer.reduced:
        messages.warning(f"{decipherer.reduced} code(s) above 255 reduced by 256, "
                         f"the first of them code {decipherer.first_reduced}")
    if not decipherer.looks_like_text:
        messages.warning("the deciphered text does not look like text; " + _wrong_key_words(decipherer))


def _same_file(first: str, second: str) -> bool:
    try:
        return os.path.samefile(first, second)
    except OSError:
        return False


def run_single(options: Options, messages: Messages) -> int:
    """One input into one output."""
    if (options.key_file not in (None, "-") and options.output not in (None, "-")
            and _same_file(options.key_file, options.output)):
        messages.error(f"the output {shown_name(options.output)} is the key file; it would lose the key")
        return USAGE
    key = obtain_key(options, messages)
    if key is None:
        return USAGE
    path = options.inputs[0] if options.inputs else "-"
    try:
        source = Input(path)
    except OSError as error:
        name = "standard input" if path == "-" else shown_name(path)
        messages.error(f"cannot open {name}: {_system_text(error)}")
        return NO_INPUT if _no_input(error) else DATA_ERROR
    try:
        return _through(options, key, source, messages)
    finally:
        if source.file is not sys.stdin.buffer:
            source.file.close()


def _through(options: Options, key: Key, source: Input, messages: Messages) -> int:
    try:
        output = Output(options.output, source.permission_bits)
    except OSError as error:
        messages.error(f"cannot write {shown_name(options.output or '-')}: {_system_text(error)}")
        return CANT_CREATE
    # What an output written in place received so far is all there will be.
    incomplete = "; the output is incomplete" if output.in_place() else ""
    try:
        deciphered = _run_pass(options, key, source, output)
        output.finish()
    except NoCipherTextError as error:
        messages.error(f"cannot read {source.name}: {error.text}")
        return DATA_ERROR
    except _ReadFailure as failure:
        messages.error(f"cannot read {source.name}: {_system_text(failure.error)}{incomplete}")
        return DATA_ERROR
    except _WriteFailure as failure:
        # A pipe's reader that left: standard output's, or that of the pipe -o names.
        if failure.error.errno == errno.EPIPE:
            _end_as_the_reader_left()
            return DONE
        messages.error(f"cannot write {output.name}: {_system_text(failure.error)}{incomplete}")
        return CANT_CREATE
    finally:
        output.discard()
    if deciphered is not None:
        _warn_about(deciphered, messages)
    return DONE


def _test_one(path: str, key: Optional[Key], messages: Messages) -> Tuple[int, Optional[str]]:
    """The status and the report line of one input of -t."""
    name = "standard input" if path == "-" else shown_name(path)
    checker = Checker()
    decipherer = Decipherer(key) if key is not None else None
    try:
        source = Input(path)
    except OSError as error:
        messages.error(f"{name}: {_system_text(error)}")
        return (NO_INPUT if _no_input(error) else DATA_ERROR), None
    try:
        for piece in source.pieces():
            checker.feed(piece)
            if decipherer is not None:
                decipherer.feed(piece)
        looks_like_text: Optional[bool] = None
        if decipherer is not None:
            try:
                decipherer.finish()
                looks_like_text = decipherer.looks_like_text
            except NoCipherTextError:
                pass  # the check tells why
    except _ReadFailure as failure:
        messages.error(f"{name}: {_system_text(failure.error)}")
        return DATA_ERROR, None
    finally:
        if source.file is not sys.stdin.buffer:
            source.file.close()
    result = checker.finish()
    report = f"{name}: {result}"
    if looks_like_text:
        report += "; deciphers to text"
    elif looks_like_text is not None and decipherer is not None:
        report += "; deciphers to bytes that do not look like text: wrong key?"
        if decipherer.first_group_off_by:
            report += f" the first group looks off by {decipherer.first_group_off_by}"
    status = DONE if result.sound and looks_like_text is not False else DATA_ERROR
    return status, report


def run_test(options: Options, messages: Messages) -> int:
    """-t: one report line per input on standard output; 0 when every input
    is sound (and, with a key, looks like text), 65 otherwise."""
    key = None
    if key_given(options):
        key = obtain_key(options, messages, may_ask=False)
        if key is None:
            return USAGE
    status = DONE
    for path in options.inputs or ["-"]:
        tested, report = _test_one(path, key, messages)
        if report is not None:
            sys.stdout.write(report + "\n")
        if status == DONE:
            status = tested
    try:
        sys.stdout.flush()
    except OSError:
        return CANT_CREATE
    return status


def write_new_key(path: str, messages: Messages) -> int:
    """A new key into a new file that its owner alone may read ("-":
    standard output); an existing file is refused, never replaced."""
    text = (str(new_key()) + "\n").encode("ascii")
    if path == "-":
        try:
            sys.stdout.buffer.write(text)
            sys.stdout.buffer.flush()
            return DONE
        except OSError as error:
            messages.error(f"cannot write the new key to standard output: {_system_text(error)}")
            return CANT_CREATE
    created = False
    try:
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o600)
        created = True
        with os.fdopen(descriptor, "wb") as file:
            file.write(text)
        return DONE
    except OSError as error:
        # No half key is left behind.
        if created:
            try:
                os.remove(path)
            except OSError:
                pass
        messages.error(f"cannot write the new key {shown_name(path)}: {_system_text(error)}")
        return CANT_CREATE


_RUN: Dict[str, Callable[[Options, Messages], int]] = {
    "encipher": run_single,
    "decipher": run_single,
    "test": run_test,
}


def main(arguments: Optional[Sequence[str]] = None) -> int:
    """Runs the command line (the arguments after the program's name); returns
    the exit status."""
    try:
        options = parse_options(sys.argv[1:] if arguments is None else arguments)
    except Refusal as refusal:
        Messages._say(str(refusal))
        return USAGE
    if options.action in ("help", "version"):
        text = HELP if options.action == "help" else (
            f"ciphora {_ciphora.__version__} (python -m ciphora)\nlibciphora {_ciphora.library_version()}\n")
        try:
            sys.stdout.write(text)
            sys.stdout.flush()
            return DONE
        except OSError:
            return IO_ERROR
    messages = Messages(options.quiet)
    if options.action == "new-key":
        return write_new_key(options.new_key_file, messages)
    return _RUN[options.action](options, messages)
