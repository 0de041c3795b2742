#!/usr/bin/env python3
"""Checks that every C++ file of the project is as clang-format leaves it, as
CI's format stage does for a fresh clone, in a few parallel batches so that the
edit loop's CTest run takes seconds: the tracked files, and those not yet added
that git does not ignore below the project's folders, outside any build tree
(a folder with a CMakeCache.txt or named CMakeFiles, whatever its name:
`cmake -B out` leaves CMake's own sources there). Each run of clang-format is
bounded in time: a file it cannot finish fails the check, where it once hung.

Usage: check_format.py <source folder> <clang-format program> [<seconds each run may take>]
Names each file that differs, with clang-format's own account of where.
"""
import concurrent.futures
import os
import subprocess
import sys

BATCH = 40
SECONDS = 60
PATTERNS = ("*.cpp", "*.h", "*.c", "*.cc", "*.cxx", "*.hh", "*.hpp", "*.hxx", "*.ipp", "*.inl", "*.tcc", "*.tpp")
# The folders a file not yet added is taken from.
FOLDERS = ("src", "platform", "shared", "tools", "tests", "bench")


def check(program, source, files, seconds):
    try:
        run = subprocess.run([program, "--dry-run", "-Werror", *files], cwd=source, capture_output=True, text=True,
                             check=False, timeout=seconds)
    except subprocess.TimeoutExpired:
        return 1, f"{program} did not finish within {seconds} s on: {' '.join(files)}"
    return run.returncode, run.stderr


def in_build_tree(source, path):
    folder = os.path.dirname(path)
    while folder:
        if os.path.basename(folder) == "CMakeFiles" or os.path.isfile(os.path.join(source, folder, "CMakeCache.txt")):
            return True
        folder = os.path.dirname(folder)
    return False


def git_files(source, *options):
    listed = subprocess.run(["git", "ls-files", "-z", *options, "--", *PATTERNS], cwd=source, capture_output=True,
                            text=True, check=False)
    if listed.returncode != 0:
        raise RuntimeError(f"{source}: git ls-files failed: {listed.stderr.strip()}")
    return {name for name in listed.stdout.split("\0") if name}


def project_files(source):
    """The tracked C++ files, and the new ones below FOLDERS outside build trees."""
    new = {name for name in git_files(source, "--others", "--exclude-standard")
           if name.split("/", 1)[0] in FOLDERS and not in_build_tree(source, name)}
    # A tracked file removed but not yet staged is no file to format.
    return sorted(name for name in git_files(source, "--cached") | new if os.path.isfile(os.path.join(source, name)))


def main(source, program, seconds=SECONDS):
    try:
        files = project_files(source)
    except RuntimeError as error:
        return [str(error)]
    if not files:
        return [f"{source}: no C++ files"]
    batches = [files[at:at + BATCH] for at in range(0, len(files), BATCH)]
    problems = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        for code, errors in pool.map(lambda batch: check(program, source, batch, seconds), batches):
            if code != 0:
                problems.append(errors.strip() or f"{program} failed ({code})")
    return problems


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    found = main(sys.argv[1], sys.argv[2], *(float(arg) for arg in sys.argv[3:]))
    for problem in found:
        print(problem)
    if found:
        print(f"not as {sys.argv[2]} leaves them; `clang-format-14 -i <file>` mends one")
    sys.exit(1 if found else 0)
