"""Talks git's filter protocol to ciphora --git-filter the way git does, with
one file of SIZE MiB generated on the way: cleans it, smudges the result
back, checks both answers, and prints the filter's peak memory in KiB.

    python3 FilterDriver.py CIPHORA KEYFILE SIZE_MIB
"""
import hashlib
import os
import resource
import subprocess
import sys
import tempfile

LARGEST = 65516


def packet(data):
    return b"%04x" % (len(data) + 4) + data


def text(line):
    return packet(line.encode() + b"\n")


FLUSH = b"0000"


class Filter:
    def __init__(self, command, env):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)

    def send(self, data):
        self.process.stdin.write(data)

    def read_packet(self):
        head = self.process.stdout.read(4)
        if len(head) < 4:
            raise SystemExit("the filter ended the conversation")
        length = int(head, 16)
        return None if length == 0 else self.process.stdout.read(length - 4)

    def read_list(self):
        lines = []
        while (data := self.read_packet()) is not None:
            lines.append(data.decode().rstrip("\n"))
        return lines

    def request(self, command, path, pieces, keep):
        self.send(text("command=" + command) + text("pathname=" + path) + FLUSH)
        for piece in pieces:
            for at in range(0, len(piece), LARGEST):
                self.send(packet(piece[at:at + LARGEST]))
        self.send(FLUSH)
        self.process.stdin.flush()
        status = self.read_list()
        if status != ["status=success"]:
            raise SystemExit(f"{command}: {status}")
        while (data := self.read_packet()) is not None:
            keep(data)
        if self.read_list() != []:
            raise SystemExit(f"{command}: the status changed after the content")


def plain_pieces(mib):
    line = b"".join(b"Line %06d of a letter, with words and blanks.\n" % n for n in range(20000))
    for n in range(mib):
        yield (line * (1 + (1 << 20) // len(line)))[: 1 << 20]


def main():
    program, key, mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
    work = tempfile.mkdtemp()
    # The key comes from the file alone; scratch files go where they are counted.
    env = {name: value for name, value in os.environ.items() if name != "CIPHORA_KEY"}
    env["TMPDIR"] = work
    filter_ = Filter([program, "--git-filter", "-k", key], env)
    filter_.send(text("git-filter-client") + text("version=2") + FLUSH)
    filter_.process.stdin.flush()
    if filter_.read_list() != ["git-filter-server", "version=2"]:
        raise SystemExit("no handshake")
    filter_.send(text("capability=clean") + text("capability=smudge") + text("capability=delay") + FLUSH)
    filter_.process.stdin.flush()
    if filter_.read_list() != ["capability=clean", "capability=smudge"]:
        raise SystemExit("capabilities")
    sent = hashlib.sha256()
    for piece in plain_pieces(mib):
        sent.update(piece)
    cipher_path = os.path.join(work, "cipher")
    with open(cipher_path, "wb") as cipher:
        filter_.request("clean", "big.txt", plain_pieces(mib), cipher.write)
    size = mib << 20
    expected = size * 3 + ((size + 19) // 20) * 2
    if os.path.getsize(cipher_path) != expected:
        raise SystemExit(f"clean gave {os.path.getsize(cipher_path)} bytes, not {expected}")

    def cipher_pieces():
        with open(cipher_path, "rb") as cipher:
            while block := cipher.read(1 << 20):
                yield block

    back = hashlib.sha256()
    filter_.request("smudge", "big.txt", cipher_pieces(), back.update)
    filter_.process.stdin.close()
    if filter_.process.wait() != 0:
        raise SystemExit("the filter failed")
    os.remove(cipher_path)
    os.rmdir(work)
    if back.digest() != sent.digest():
        raise SystemExit("smudge did not give the text back")
    print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)


if __name__ == "__main__":
    main()
