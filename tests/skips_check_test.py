#!/usr/bin/env python3
"""Skips planted in a GoogleTest program and in a shell test: where CI is
set, one for a reason docs/development.md does not list fails the program or
the test; one whose reason is listed, and any without CI, passes as a skip.

Usage: skips_check_test.py <zul_skip_plant> <tests/integration/skips.sh>
"""
import os
import subprocess
import sys
import unittest

PLANT, SKIPS = sys.argv.pop(1), sys.argv.pop(1)
CI_VALUES = {"unset": None, "true": "true", "false": "false"}


def environment(ci):
    env = {key: value for key, value in os.environ.items() if key != "CI"}
    if CI_VALUES[ci] is not None:
        env["CI"] = CI_VALUES[ci]
    return env


class SkipsCheckTest(unittest.TestCase):
    def test_googletest_skips(self):
        cases = [
            ("SkipPlant.Unlisted", "true", 1),
            ("SkipPlant.Unlisted", "unset", 0),
            ("SkipPlant.Unlisted", "false", 0),
            ("SkipPlant.Listed:SkipPlant.ListedAfterWhatItSkips:SkipPlant.Passes", "true", 0),
        ]
        for tests, ci, status in cases:
            with self.subTest(tests=tests, ci=ci):
                run = subprocess.run([PLANT, f"--gtest_filter={tests}"], env=environment(ci), capture_output=True,
                                     text=True, check=False)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                if status:
                    self.assertIn('FAILED (skipped under CI) SkipPlant.Unlisted skipped: "the plant\'s own reason"',
                                  run.stdout)
                    self.assertIn("Skips CI allows", run.stdout)

    def test_shell_skips(self):
        cases = [
            ('skip "late mount: the plant\'s own reason"', "true", 1, "FAIL: skipped under CI"),
            ('skip "late mount: the plant\'s own reason"', "unset", 0, "SKIP: late mount"),
            ('skip "late mount: no file system can be mounted"', "true", 0, "SKIP: late mount"),
            ('skip_test "the plant\'s own reason"', "true", 1, "FAIL: skipped under CI"),
            ('skip_test "the plant\'s own reason"', "false", 77, "SKIP: the plant"),
            ('skip_test "capturing on lo needs root"', "true", 77, "SKIP: capturing"),
        ]
        for command, ci, status, output in cases:
            with self.subTest(command=command, ci=ci):
                script = f'source "{SKIPS}"; {command}; exit "$fail"'
                run = subprocess.run(["bash", "-c", script], env=environment(ci), capture_output=True, text=True,
                                     check=False)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertTrue(run.stdout.startswith(output), run.stdout)


if __name__ == "__main__":
    unittest.main()
