"""The Python package's speed and memory beside the C library's, against the
targets of the package: ciphora.encipher and ciphora.decipher on 64 MiB at
least 0.9 times the C library's one-call speed, two threads at least 1.7
times one, and ciphora.open(..., "rb") reading 1 GiB in pieces of 1 MiB in
less than 64 MiB of memory.

Run by benchmarks/python_speed.sh, which installs the package into a fresh
virtual environment; a Markdown table goes to standard output, every sample
to standard error.

    python_speed.py --c-benchmarks build/benchmarks/cipher_benchmarks --work DIR [--runs 9] [--large-mib 1024]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

import ciphora

KEY = ciphora.parse_key("117032209004188")
SIZE = 64 << 20


def printable_text(size: int) -> bytes:
    return bytes(32 + (i * 7919 + i // 95) % 95 for i in range(1 << 16)) * (size >> 16)


def sample(name: str, seconds: list) -> None:
    print(f"{name}: " + " ".join(f"{s:.6f}" for s in seconds), file=sys.stderr)


def timed(call) -> tuple:
    """The seconds one call takes, on the clock and on the thread's processor
    time (which the machine's other work does not lengthen)."""
    start, start_cpu = time.perf_counter(), time.thread_time()
    call()
    return time.perf_counter() - start, time.thread_time() - start_cpu


def in_threads(call, threads: int, calls: int) -> float:
    """Seconds for `threads` threads to make `calls` calls each, at once."""
    barrier = threading.Barrier(threads + 1)

    def work():
        barrier.wait()
        for _ in range(calls):
            call()

    workers = [threading.Thread(target=work) for _ in range(threads)]
    for worker in workers:
        worker.start()
    barrier.wait()
    start = time.perf_counter()
    for worker in workers:
        worker.join()
    return time.perf_counter() - start


def c_figures(program: str, runs: int) -> dict:
    """The C library's one-call functions on 64 MiB, into a reused buffer and
    into a new one, in one thread and in two, from its Google Benchmark
    program: seconds per call and bytes a second, each sample, by name
    ("BM_LibraryEncipher64MiB/fresh:1/real_time/threads:2")."""
    output = subprocess.run(
        [program, "--benchmark_filter=BM_Library(En|De)cipher64MiB", f"--benchmark_repetitions={runs}",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    seconds, cpu_seconds, rates = {}, {}, {}
    for run in json.loads(output)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        assert run["time_unit"] == "ms"
        seconds.setdefault(run["run_name"], []).append(run["real_time"] / 1000)
        cpu_seconds.setdefault(run["run_name"], []).append(run["cpu_time"] / 1000)
        rates.setdefault(run["run_name"], []).append(run["bytes_per_second"])
    return {"seconds": seconds, "cpu": cpu_seconds, "rates": rates}


# Peak memory is the process's own high-water mark (VmHWM, in KiB): unlike
# ru_maxrss, it does not take over what the parent held before the exec.
PEAK = "int(next(line for line in open('/proc/self/status') if line.startswith('VmHWM')).split()[1])"

LARGE_READER = f"""
import sys, time, ciphora
start = time.perf_counter()
size = 0
with ciphora.open(sys.argv[1], "rb", key="117032209004188") as file:
    while piece := file.read(1 << 20):
        size += len(piece)
print(size, time.perf_counter() - start, {PEAK})
"""

IDLE = f"import ciphora; print({PEAK})"


def large_file(work: Path, mebibytes: int, runs: int):
    plain = work / "large.txt"
    with open(plain, "wb") as file:
        piece = printable_text(64 << 20)
        for _ in range(mebibytes // 64):
            file.write(piece)
    cipher = work / "large.cph"
    ciphora.encipher_file(KEY, plain, cipher)
    plain.unlink()
    idle = int(subprocess.run([sys.executable, "-c", IDLE], check=True, capture_output=True, text=True).stdout)
    seconds, peaks = [], []
    for _ in range(runs):
        size, elapsed, peak = subprocess.run([sys.executable, "-c", LARGE_READER, str(cipher)], check=True,
                                             capture_output=True, text=True).stdout.split()
        assert int(size) == mebibytes << 20
        seconds.append(float(elapsed))
        peaks.append(int(peak))
    cipher.unlink()
    return seconds, peaks, idle


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--c-benchmarks", required=True)
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--large-mib", type=int, default=1024)
    arguments = parser.parse_args()
    runs = arguments.runs

    print(f"Load average before: {' '.join(f'{load:.2f}' for load in os.getloadavg())}", file=sys.stderr)
    plain = printable_text(SIZE)
    cipher = ciphora.encipher(KEY, plain)
    assert ciphora.decipher(KEY, cipher) == plain
    c = c_figures(arguments.c_benchmarks, runs)

    def c_seconds(call, fresh):
        name = f"BM_Library{call}64MiB/fresh:{fresh}/real_time/threads:1"
        return list(zip(c["seconds"][name], c["cpu"][name]))

    rows = []

    def row(name, python, c_reused, c_fresh, target):
        """A line of the table: each figure the best of its samples, on the
        clock and on the processor."""
        for who, samples in (("Python", python), ("C, reused buffer,", c_reused), ("C, new buffer,", c_fresh)):
            sample(f"{who} {name}, clock", [clock for clock, _ in samples])
            sample(f"{who} {name}, processor", [cpu for _, cpu in samples])

        def best(samples):
            return min(clock for clock, _ in samples), min(cpu for _, cpu in samples)

        def ms(samples):
            clock, cpu = best(samples)
            return f"{clock * 1000:.1f} / {cpu * 1000:.1f}"

        def against(c_samples):
            return " / ".join(f"{c / p:.2f} x" for c, p in zip(best(c_samples), best(python)))

        rows.append(f"| {name} | {ms(c_reused)} | {ms(c_fresh)} | {ms(python)} | {against(c_reused)} "
                    f"| {against(c_fresh)} | {target} |")

    # Alternating, so that a slow moment of the machine hits both alike.
    encipher, decipher = [], []
    for _ in range(runs):
        encipher.append(timed(lambda: ciphora.encipher(KEY, plain)))
        decipher.append(timed(lambda: ciphora.decipher(KEY, cipher)))
    row("encipher 64 MiB", encipher, c_seconds("Encipher", 0), c_seconds("Encipher", 1), "at least 0.9 x C")
    row("decipher 64 MiB", decipher, c_seconds("Decipher", 0), c_seconds("Decipher", 1), "at least 0.9 x C")

    print("| call (best ms, clock / processor) | C, reused buffer | C, new buffer | Python | Python against C, "
          "reused | against C, new | target |")
    print("|---|---|---|---|---|---|---|")
    for line in rows:
        print(line)
    print()

    print("| two threads against one, 64 MiB a call | Python, best | Python, median | C, reused buffers "
          "| C, new buffers | target |")
    print("|---|---|---|---|---|---|")
    for name, call in (("encipher", lambda: ciphora.encipher(KEY, plain)),
                       ("decipher", lambda: ciphora.decipher(KEY, cipher))):
        speedups = []
        for _ in range(max(3, runs // 3)):
            one = in_threads(call, 1, 4)
            two = in_threads(call, 2, 4)
            speedups.append(2 * one / two)
        sample(f"Python two threads against one, {name}", speedups)
        c_speedups = []
        for fresh in (0, 1):
            base = f"BM_Library{name.capitalize()}64MiB/fresh:{fresh}/real_time/threads:"
            one, two = statistics.median(c["rates"][base + "1"]), statistics.median(c["rates"][base + "2"])
            sample(f"C {name} bytes a second, {'new' if fresh else 'reused'} buffers, one thread", c["rates"][base + "1"])
            sample(f"C {name} bytes a second, {'new' if fresh else 'reused'} buffers, two threads", c["rates"][base + "2"])
            c_speedups.append(two / one)
        print(f"| {name} | {max(speedups):.2f} x | {statistics.median(speedups):.2f} x | {c_speedups[0]:.2f} x "
              f"| {c_speedups[1]:.2f} x | at least 1.7 x |")
    print()

    seconds, peaks, idle = large_file(arguments.work, arguments.large_mib, max(3, runs // 3))
    sample(f"open(..., 'rb') of {arguments.large_mib} MiB in pieces of 1 MiB, seconds", seconds)
    sample(f"open(..., 'rb') of {arguments.large_mib} MiB in pieces of 1 MiB, peak KiB", peaks)
    print(f"| open(..., \"rb\"), {arguments.large_mib} MiB in pieces of 1 MiB | best s | peak memory | "
          f"Python with ciphora imported, idle | target |")
    print("|---|---|---|---|---|")
    print(f"| reading | {min(seconds):.2f} ({arguments.large_mib / 1024 / min(seconds):.2f} GiB/s) | "
          f"{max(peaks) / 1024:.0f} MiB | {idle / 1024:.0f} MiB | under 64 MiB |")
    print(f"Load average after: {' '.join(f'{load:.2f}' for load in os.getloadavg())}", file=sys.stderr)


if __name__ == "__main__":
    os.environ.setdefault("PYTHONDONTWRITEBYTECODE", "1")
    main()
