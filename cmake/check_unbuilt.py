#!/usr/bin/env python3
"""Checks that the build leaves no code or test out: every C++ file below the
project's folders belongs to exactly one target of the configuration (a
module owns its headers too, a test program the headers beside its tests), and
every C++ file is named *.cpp or *.h, which the modules, their tests and the
format check take. Given the build folder, it also checks that every test
script below tests/ is run by a CTest test, and that no CTest test is disabled.

Usage: check_unbuilt.py <source folder> <targets file> [--unchecked <folder>]... [--ctest <ctest> <build folder>]
The targets file (written by cmake/ZulModules.cmake when it configures) holds
a line "<target>\t<path>" for each file a target owns. Folders in --unchecked
are those whose targets this configuration leaves out (tests/fuzz without
ZUL_BUILD_FUZZ, say): another preset checks them. CMake runs it at the end of
each configuration and refuses one that leaves a file out; the CTest test
`unbuilt` runs it again, with the build folder, for files added since.
"""
import fnmatch
import json
import os
import subprocess
import sys

FOLDERS = ("src", "platform", "shared", "tools", "tests", "bench")
NAMED = (".cpp", ".h")
# What else a C or C++ file may be called, which nothing here builds or formats.
OTHER_NAMES = (".c", ".cc", ".cp", ".cxx", ".c++", ".hh", ".hpp", ".hxx", ".h++", ".ipp", ".inl", ".tcc", ".tpp",
               ".ixx", ".cppm")
# The test scripts that a CTest test must run, below tests/.
SCRIPTS = ("*_test.sh", "*_test.py", "*_check.py")


def build_tree(folder):
    return os.path.basename(folder) == "CMakeFiles" or os.path.isfile(os.path.join(folder, "CMakeCache.txt"))


def project_files(source, unchecked=()):
    """The files below FOLDERS, relative to `source`, outside hidden folders,
    build trees and the `unchecked` folders."""
    skipped = {os.path.normpath(folder) for folder in unchecked}
    found = []
    for folder in FOLDERS:
        for top, dirs, names in os.walk(os.path.join(source, folder)):
            relative = os.path.relpath(top, source)
            if relative in skipped or build_tree(top):
                dirs[:] = []
                continue
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            found += [os.path.join(relative, name) for name in sorted(names) if not name.startswith(".")]
    return found


def read_targets(path):
    owners = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            target, _, owned = line.rstrip("\n").partition("\t")
            if owned:
                owners.setdefault(os.path.normpath(owned), set()).add(target)
    return owners


def where_to_add(path):
    """How a file left out is taken into the build."""
    if path.startswith("tests/"):
        return (f"a module's tests are tests/<folder>/*_test.cpp and the headers beside them for a folder in its DIRS "
                f"(CMakeLists.txt): is {os.path.dirname(path)[len('tests/'):]} one? Else add it to the target that "
                f"uses it in the CMakeLists.txt beside it")
    return ("add its folder to a module's DIRS in CMakeLists.txt, or the file to its FILES (see "
            "cmake/ZulModules.cmake)")


def source_problems(files, owners):
    problems = []
    for path in files:
        extension = os.path.splitext(path)[1].lower()
        if extension in OTHER_NAMES or (extension in NAMED and not path.endswith(NAMED)):
            problems.append(f"{path}: a C++ file is named *.cpp or *.h here, which the build and the format check "
                            f"take: rename it")
        elif extension in NAMED:
            targets = sorted(owners.get(path, ()))
            if not targets:
                problems.append(f"{path}: no target builds it: {where_to_add(path)}")
            elif len(targets) > 1:
                problems.append(f"{path}: in {len(targets)} targets ({', '.join(targets)}): give it to one")
    return problems


def ctest_tests(ctest, build):
    """CTest's tests of the build folder, as `ctest --show-only=json-v1` gives them."""
    run = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=False,
                         timeout=120)
    if run.returncode != 0:
        raise RuntimeError(f"{ctest} --show-only=json-v1 in {build} failed: {run.stderr.strip()}")
    return json.loads(run.stdout)["tests"]


def test_problems(source, files, tests):
    """Test scripts no CTest test runs, and tests CTest does not run."""
    problems = []
    arguments = {os.path.normpath(argument) for test in tests for argument in test.get("command", [])}
    for path in files:
        if path.startswith("tests/") and any(fnmatch.fnmatch(os.path.basename(path), s) for s in SCRIPTS):
            if os.path.normpath(os.path.join(source, path)) not in arguments:
                problems.append(f"{path}: no CTest test runs it: add_test it in the CMakeLists.txt beside it")
    for test in tests:
        if any(p.get("name") == "DISABLED" and p.get("value") for p in test.get("properties", [])):
            problems.append(f"CTest test {test['name']} is disabled: a test CTest does not run passes unseen; run it "
                            f"or remove it")
    return problems


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    source, targets = os.path.abspath(argv[0]), argv[1]
    unchecked, ctest = [], None
    rest = argv[2:]
    while rest:
        if rest[0] == "--ctest" and len(rest) >= 3:
            ctest, rest = rest[1:3], rest[3:]
        elif rest[0] == "--unchecked" and len(rest) >= 2:
            unchecked.append(rest[1])
            rest = rest[2:]
        else:
            sys.exit(__doc__)
    files = project_files(source, unchecked)
    problems = source_problems(files, read_targets(targets))
    if ctest:
        problems += test_problems(source, files, ctest_tests(*ctest))
    return problems


if __name__ == "__main__":
    found = main(sys.argv[1:])
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
