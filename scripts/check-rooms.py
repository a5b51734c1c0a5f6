#!/usr/bin/env python3
"""Checks the tree against the table of rooms in docs/architecture.md: every
top-level folder has its row and every row its folder, and every #include of
a C or C++ source lands in its own folder or in one its row allows. A suite
in tests/<folder>/ may include what its folder may, its folder, and the
suites' helpers (tests/common/, and for the wing's suites tests/legacy/common/).
Prints each breach and ends with 1 when there is one."""
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = (".c", ".cpp", ".h", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def rooms_table():
    text = (ROOT / "docs" / "architecture.md").read_text(encoding="utf-8")
    section = text.split("## The rooms", 1)[1].split("\n## ", 1)[0]
    rules = {}
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3 or not cells[0].startswith("`"):
            continue
        allowed = cells[2]
        if allowed == "anything":
            targets = None
        elif allowed == "as their folder":
            targets = "tests"
        else:
            targets = set(re.findall(r"`([^`/]+)/`", allowed))
        for folder in re.findall(r"`([^`/]+)/`", cells[0]):
            rules[folder] = targets
    return rules


def tracked_files():
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                            check=True, capture_output=True, text=True).stdout.splitlines()
    return [Path(name) for name in listed if (ROOT / name).exists()]


def resolve(source, quote, name):
    """The tracked file an include names, relative to the root, or None."""
    candidates = []
    if quote == '"':
        candidates.append(source.parent / name)
    candidates += [Path(name), Path("tests") / name, Path("include") / name]
    for candidate in candidates:
        if (ROOT / candidate).is_file():
            return Path(*(ROOT / candidate).resolve().relative_to(ROOT).parts)
    return None


def room_of(path):
    parts = path.parts
    if parts[0] != "tests":
        return parts[0], None
    if len(parts) > 2 and parts[1] == "legacy" and parts[2] == "common":
        return "tests", "legacy-helpers"
    if parts[1] == "common":
        return "tests", "helpers"
    return "tests", parts[1]


def allowed_for(source, rules):
    """The rooms `source` may include from, as (rooms, may use the wing's test helpers); None: anything."""
    room, suite = room_of(source)
    if room != "tests":
        allowed = rules[room]
        return (None if allowed is None else allowed | {room}), False
    if suite in ("helpers", "legacy-helpers"):
        core = {folder for folder, allowed in rules.items()
                if allowed is not None and allowed != "tests" and folder not in ("legacy", "testbench", "programs")}
        return core | ({"legacy"} if suite == "legacy-helpers" else set()), suite == "legacy-helpers"
    tested = source.parts[1]
    if tested not in rules or rules[tested] is None or rules[tested] == "tests":
        return None, True
    return rules[tested] | {tested}, tested in ("legacy", "testbench")


def main():
    rules = rooms_table()
    files = tracked_files()
    folders = {path.parts[0] for path in files if len(path.parts) > 1 and not path.parts[0].startswith(".")}
    breaches = [f"{folder}/: a folder with no row in docs/architecture.md" for folder in sorted(folders - set(rules))]
    breaches += [f"{folder}/: a row of docs/architecture.md with no folder" for folder in sorted(set(rules) - folders)]
    for source in files:
        if source.suffix not in SOURCES or len(source.parts) < 2 or source.parts[0] not in rules:
            continue
        allowed, wing_helpers = allowed_for(source, rules)
        if allowed is None:
            continue
        for number, line in enumerate((ROOT / source).read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            found = INCLUDE.match(line)
            if not found:
                continue
            target = resolve(source, found.group(1), found.group(2))
            if target is None:
                continue
            room, suite = room_of(target)
            if room == "tests":
                if suite == "helpers" or (suite == "legacy-helpers" and wing_helpers) or target.parent == source.parent:
                    continue
            elif room in allowed:
                continue
            breaches.append(f"{source}:{number}: includes {target}, which its room may not reach")
    for breach in breaches:
        print(breach)
    if breaches:
        print("check-rooms: the tree and docs/architecture.md disagree", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
