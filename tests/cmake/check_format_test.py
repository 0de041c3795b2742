#!/usr/bin/env python3
"""The format check on a small repository of its own: a file clang-format
would change fails it whether tracked or not yet added, by any C++ name; one
git ignores, one in a build tree of any name, and one removed but still
tracked, do not count; a clang-format that does not finish fails it in its
bound."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(SOURCE, "cmake", "check_format.py")
sys.path.insert(0, os.path.dirname(CHECK))
import check_format  # noqa: E402

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else shutil.which("clang-format-14")
GOOD = "int main() {\n    return 0;\n}\n"
BAD = "int main(){return 0;}\n"


def git(folder, *args):
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", *args], cwd=folder, check=True,
                   capture_output=True)


class CheckFormatTest(unittest.TestCase):
    def problems(self, untracked, program=PROGRAM, seconds=check_format.SECONDS):
        with tempfile.TemporaryDirectory() as folder:
            git(folder, "init", "-q")
            shutil.copy(os.path.join(SOURCE, ".clang-format"), folder)
            for path, text in {"tracked.cpp": GOOD, "gone.h": GOOD, ".gitignore": "build/\n"}.items():
                with open(os.path.join(folder, path), "w", encoding="utf-8") as out:
                    out.write(text)
            git(folder, "add", ".")
            git(folder, "commit", "-q", "-m", "files")
            os.remove(os.path.join(folder, "gone.h"))
            for path, text in untracked.items():
                os.makedirs(os.path.join(folder, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(folder, path), "w", encoding="utf-8") as out:
                    out.write(text)
            return check_format.main(folder, program, seconds)

    def test_formatted_files_pass(self):
        self.assertEqual(self.problems({"src/new.cpp": GOOD, "build/generated.cpp": BAD}), [])

    def test_only_the_projects_own_files_count(self):
        # Build folders that .gitignore's build* leaves to git, one configured
        # and one whose first configuration has not yet written its cache.
        compiler_id = "CMakeFiles/3.25.1/CompilerIdCXX/CMakeCXXCompilerId.cpp"
        self.assertEqual(self.problems({"out/CMakeCache.txt": "", f"out/{compiler_id}": BAD, f"b/{compiler_id}": BAD,
                                        f"tests/b/{compiler_id}": BAD, "third_party/lib.cpp": BAD}), [])

    def test_a_file_not_as_clang_format_leaves_it_fails_tracked_or_not(self):
        for path in ("tracked.cpp", "src/new.h", "src/new.hpp", "tests/new_test.cc"):
            with self.subTest(path):
                found = self.problems({path: BAD})
                self.assertEqual(len(found), 1, found)
                self.assertIn(path, found[0])

    def test_a_run_that_does_not_finish_fails_within_its_bound(self):
        with tempfile.TemporaryDirectory() as folder:
            spinning = os.path.join(folder, "clang-format")
            with open(spinning, "w", encoding="utf-8") as out:
                out.write("#!/bin/sh\nexec sleep 60\n")
            os.chmod(spinning, 0o755)
            found = self.problems({"src/new.cpp": GOOD}, program=spinning, seconds=0.5)
        self.assertEqual(len(found), 1, found)
        self.assertIn("did not finish within 0.5 s on: src/new.cpp tracked.cpp", found[0])


if __name__ == "__main__":
    unittest.main()
