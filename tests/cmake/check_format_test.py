#!/usr/bin/env python3
"""The format check on a small repository of its own: a file clang-format
would change fails it whether tracked or not yet added; one git ignores, and
one removed but still tracked, do not count."""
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
    def problems(self, untracked):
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
            return check_format.main(folder, PROGRAM)

    def test_formatted_files_pass(self):
        self.assertEqual(self.problems({"src/new.cpp": GOOD, "build/generated.cpp": BAD}), [])

    def test_a_file_not_as_clang_format_leaves_it_fails_tracked_or_not(self):
        for path in ("tracked.cpp", "src/new.h"):
            with self.subTest(path):
                found = self.problems({path: BAD})
                self.assertEqual(len(found), 1, found)
                self.assertIn(path, found[0])


if __name__ == "__main__":
    unittest.main()
