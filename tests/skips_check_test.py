#!/usr/bin/env python3
"""Skips planted in a GoogleTest program and in a shell test: where CI is
set, one for a reason not listed, one for a listed reason that its test is
not listed as giving and one with text before a listed reason fail the
program or the test, as a disabled test fails the program; a listed reason
that its test may give, and any skip without CI, passes as a skip. And each
test the list of docs/development.md names exists and gives its reason.

Usage: skips_check_test.py <zul_skip_plant> <tests/integration/skips.sh>
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

PLANT, SKIPS = sys.argv.pop(1), sys.argv.pop(1)
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DOC = os.path.join(SOURCE, "docs", "development.md")
CI_VALUES = {"unset": None, "true": "true", "false": "false"}
# The plant's own list: the reason tied to one GoogleTest test and one script.
PLANT_DOC = """# Plant

### Skips CI allows

| Reason | Given by | Why it may be skipped |
|---|---|---|
| `a raw socket needs root` | `SkipPlant.Listed`, `plant_test.sh` | Planted. |

## After
"""


def environment(ci, doc):
    env = {key: value for key, value in os.environ.items() if key not in ("CI", "ZUL_SKIPS_DOC")}
    if CI_VALUES[ci] is not None:
        env["CI"] = CI_VALUES[ci]
    if doc:
        env["ZUL_SKIPS_DOC"] = doc
    return env


def listed_skips():
    """(reason, [test]) of each row of the list in docs/development.md."""
    with open(DOC, encoding="utf-8") as text:
        section = text.read().split("### Skips CI allows", 1)[1].split("\n#", 1)[0]
    rows = re.findall(r"^\| `([^`]+)` \| ([^|]+) \|", section, re.MULTILINE)
    return [(reason, re.findall(r"`([^`]+)`", tests)) for reason, tests in rows]


class SkipsCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.plant_doc = os.path.join(cls.folder.name, "skips.md")
        with open(cls.plant_doc, "w", encoding="utf-8") as out:
            out.write(PLANT_DOC)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_googletest_skips_and_disabled_tests(self):
        own, listed = "the plant's own reason", "a raw socket needs root"
        disabled = "SkipPlant.Passes:SkipPlant.DISABLED_FlakyOnCi:DISABLED_SkipPlantSuite.Flaky"
        cases = [
            ("SkipPlant.Unlisted", "true", self.plant_doc, [f'SkipPlant.Unlisted skipped for a reason not listed: '
                                                             f'"{own}"']),
            ("SkipPlant.Unlisted", "unset", self.plant_doc, []),
            ("SkipPlant.Unlisted", "false", self.plant_doc, []),
            ("SkipPlant.Listed:SkipPlant.Passes", "true", self.plant_doc, []),
            # The project's list ties the reason to tests of the transport only.
            ("SkipPlant.Listed", "true", None, [f'SkipPlant.Listed skipped: "{listed}", which it is not listed as '
                                                 f'giving']),
            ("SkipPlant.AfterWhatItSkips", "true", self.plant_doc, [f'SkipPlant.AfterWhatItSkips skipped for a reason '
                                                                     f'not listed: "counting: {listed}"']),
            (disabled, "true", self.plant_doc, ["SkipPlant.DISABLED_FlakyOnCi disabled",
                                                "DISABLED_SkipPlantSuite.Flaky disabled"]),
            (disabled, "unset", self.plant_doc, []),
        ]
        for tests, ci, doc, refused in cases:
            with self.subTest(tests=tests, ci=ci, doc=doc):
                run = subprocess.run([PLANT, f"--gtest_filter={tests}"], env=environment(ci, doc), capture_output=True,
                                     text=True, check=False)
                self.assertEqual(run.returncode, 1 if refused else 0, run.stdout + run.stderr)
                found = [line[len("FAILED (under CI) "):] for line in run.stdout.splitlines()
                         if line.startswith("FAILED (under CI) ")]
                self.assertEqual(sorted(found), sorted(refused), run.stdout)
                if refused:
                    self.assertIn("Skips CI allows", run.stdout)

    def test_shell_skips(self):
        own = "the plant's own reason"
        cases = [
            (f'skip "{own}" "late mount"', "true", self.plant_doc, 1, "FAIL: skipped under CI: late mount: the plant"),
            (f'skip "{own}" "late mount"', "unset", self.plant_doc, 0, f"SKIP: late mount: {own}"),
            ('skip "a raw socket needs root" "counting"', "true", self.plant_doc, 0,
             "SKIP: counting: a raw socket needs root"),
            ('skip "a raw socket needs root"', "true", None, 1, "FAIL: skipped under CI: a raw socket"),
            ('skip "counting: a raw socket needs root"', "true", self.plant_doc, 1, "FAIL: skipped under CI"),
            (f'skip_test "{own}"', "true", self.plant_doc, 1, "FAIL: skipped under CI"),
            (f'skip_test "{own}"', "false", self.plant_doc, 77, "SKIP: the plant"),
            ('skip_test "a raw socket needs root"', "true", self.plant_doc, 77, "SKIP: a raw socket"),
        ]
        script = os.path.join(self.folder.name, "plant_test.sh")
        for command, ci, doc, status, output in cases:
            with self.subTest(command=command, ci=ci, doc=doc):
                with open(script, "w", encoding="utf-8") as out:
                    out.write(f'source "{SKIPS}"\n{command}\nexit "$fail"\n')
                run = subprocess.run(["bash", script], env=environment(ci, doc), capture_output=True, text=True,
                                     check=False)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertTrue(run.stdout.startswith(output), run.stdout)

    def test_each_test_listed_exists_and_gives_its_reason(self):
        texts = {}
        for top, _, names in os.walk(os.path.join(SOURCE, "tests")):
            for name in names:
                if name.endswith((".cpp", ".sh")):
                    with open(os.path.join(top, name), encoding="utf-8") as text:
                        texts[os.path.join(top, name)] = text.read()
        rows = listed_skips()
        self.assertGreater(len(rows), 0, f"no list under 'Skips CI allows' in {DOC}")
        for reason, tests in rows:
            self.assertTrue(tests, f"{reason}: no test listed as giving it")
            for test in tests:
                with self.subTest(reason=reason, test=test):
                    self.assertTrue(self.gives(test, reason, texts), f"{test} is no test of tests/ that holds "
                                                                     f"{reason!r}")

    @staticmethod
    def gives(test, reason, texts):
        """Whether `test` is defined in a file that holds `reason`, or a
        script that holds it or sources a helper that does."""
        if test.endswith(".sh"):
            scripts = [path for path in texts if os.path.basename(path) == test]
            helpers = {os.path.basename(path): text for path, text in texts.items() if not path.endswith("_test.sh")}
            for path in scripts:
                seen, waiting = set(), [texts[path]]
                while waiting:
                    text = waiting.pop()
                    if reason in text:
                        return True
                    for helper in re.findall(r"^\s*(?:source|\.) .*?(\w+\.sh)", text, re.MULTILINE):
                        if helper in helpers and helper not in seen:
                            seen.add(helper)
                            waiting.append(helpers[helper])
            return False
        suite, _, name = test.partition(".")
        defined = re.compile(rf"\bTEST(?:_F|_P)?\(\s*{re.escape(suite)}\s*,\s*{re.escape(name)}\s*\)")
        return any(defined.search(text) and f'"{reason}"' in text for text in texts.values())


if __name__ == "__main__":
    unittest.main()
