#!/usr/bin/env python3
"""The layering check on small trees of its own: each planted fault fails it
with a line that names the fault, and a tree in layers passes."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "check_layering.py")
sys.path.insert(0, os.path.dirname(CHECK))
import check_layering  # noqa: E402


def plant(folder, modules, bracketed=(), undeclared=()):
    """Writes `modules` (name, [dep, ...]) in the order given: one header per
    module that includes one header of each dep, in angle brackets for those in
    `bracketed`, and the module list, which leaves the deps in `undeclared` out."""
    lines = []
    for name, deps in modules:
        path = f"{name}/{name}.h"
        os.makedirs(os.path.join(folder, name), exist_ok=True)
        with open(os.path.join(folder, path), "w", encoding="utf-8") as header:
            header.writelines(f"#include <{dep}/{dep}.h>\n" if dep in bracketed else f'#include "{dep}/{dep}.h"\n'
                              for dep in deps)
        declared = [dep for dep in deps if dep not in undeclared]
        lines.append(f"{name} {path} {','.join(declared)}\n")
    with open(os.path.join(folder, "modules.txt"), "w", encoding="utf-8") as listing:
        listing.writelines(lines)
    return os.path.join(folder, "modules.txt")


class CheckLayeringTest(unittest.TestCase):
    def problems(self, modules, **includes):
        with tempfile.TemporaryDirectory() as folder:
            return check_layering.main(folder, plant(folder, modules, **includes), ["."])

    def test_modules_in_layers_pass(self):
        self.assertEqual(self.problems([("posix", []), ("com", ["posix"]), ("app", ["com", "posix"])]), [])

    def test_each_planted_fault_is_named(self):
        later = "which is declared after it"
        cases = [
            # The lowest module reaching up to the transport: a cycle as well.
            ("a module depends on one declared after it, in a cycle",
             [("posix", ["someip"]), ("someip", ["posix"])],
             [f"posix: DEPS name someip, {later}", "cycle: posix -> someip -> posix"]),
            ("a module depends on one declared after it, no cycle",
             [("com", ["posix"]), ("posix", [])],
             [f"com: DEPS name posix, {later}"]),
            ("a cycle through three modules",
             [("a", ["c"]), ("b", ["a"]), ("c", ["b"])],
             [f"a: DEPS name c, {later}", "cycle: a -> c -> b -> a"]),
            ("a module names itself",
             [("a", ["a"])],
             ["a: DEPS name a itself", "a: DEPS name a, but no file of a includes it"]),
        ]
        for what, modules, expected in cases:
            with self.subTest(what):
                found = "\n".join(self.problems(modules))
                for line in expected:
                    self.assertIn(line, found)
                self.assertEqual(len(found.splitlines()), len(expected), found)

    def test_includes_in_angle_brackets_count_as_quoted_ones(self):
        layers = [("posix", []), ("log", ["posix"]), ("com", ["log", "posix"])]
        self.assertEqual(self.problems(layers, bracketed={"log", "posix"}), [])
        # The platform's lowest module reaching up to the log, which compiles
        # because every module sees every include root.
        self.assertEqual(self.problems([("log", []), ("posix", ["log"])], bracketed={"log"}, undeclared={"log"}),
                         ["posix/posix.h: includes <log/log.h> of log, missing from DEPS of posix"])
        self.assertEqual(self.problems([("posix", ["log"]), ("log", [])], bracketed={"log"}),
                         ["posix: DEPS name log, which is declared after it: a module depends only on modules "
                          "declared before it (lower layers first)"])

    def test_a_fault_fails_the_command(self):
        with tempfile.TemporaryDirectory() as folder:
            listing = plant(folder, [("posix", ["someip"]), ("someip", ["posix"])])
            run = subprocess.run([sys.executable, CHECK, folder, listing, "."], capture_output=True, text=True,
                                 check=False)
        self.assertEqual(run.returncode, 1)
        self.assertIn("cycle: posix -> someip -> posix", run.stdout)


if __name__ == "__main__":
    unittest.main()
