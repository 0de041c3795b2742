#!/usr/bin/env python3
"""Checks that every C++ file of the work tree is as clang-format leaves it, as
CI's format stage does for a fresh clone, in a few parallel batches so that the
edit loop's CTest run takes seconds: the tracked files and those not yet added
that git does not ignore.

Usage: check_format.py <source folder> <clang-format program>
Names each file that differs, with clang-format's own account of where.
"""
import concurrent.futures
import os
import subprocess
import sys

BATCH = 40


def check(program, source, files):
    run = subprocess.run([program, "--dry-run", "-Werror", *files], cwd=source, capture_output=True, text=True,
                         check=False)
    return run.returncode, run.stderr


def main(source, program):
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard", "*.cpp", "*.h"],
                            cwd=source, capture_output=True, text=True, check=False)
    if listed.returncode != 0:
        return [f"{source}: git ls-files failed: {listed.stderr.strip()}"]
    # A tracked file removed but not yet staged is no file to format.
    files = sorted({name for name in listed.stdout.split("\0") if name and os.path.isfile(os.path.join(source, name))})
    if not files:
        return [f"{source}: no C++ files"]
    batches = [files[at:at + BATCH] for at in range(0, len(files), BATCH)]
    problems = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        for code, errors in pool.map(lambda batch: check(program, source, batch), batches):
            if code != 0:
                problems.append(errors.strip() or f"{program} failed ({code})")
    return problems


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    found = main(sys.argv[1], sys.argv[2])
    for problem in found:
        print(problem)
    if found:
        print(f"not as {sys.argv[2]} leaves them; `clang-format-14 -i <file>` mends one")
    sys.exit(1 if found else 0)
