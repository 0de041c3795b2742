#!/usr/bin/env python3
"""The check of what the build leaves out, on small trees of its own and on
the project's own targets: a folder no module names, with its tests, a C++
file named otherwise than *.cpp or *.h, a file of two targets, a test script
no CTest test runs and a disabled CTest test each fail it; a build tree in a
folder and the folders a configuration leaves out do not count.

Usage: check_unbuilt_test.py <source folder> <targets file of a configured build>
"""
import os
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "check_unbuilt.py")
sys.path.insert(0, os.path.dirname(CHECK))
import check_unbuilt  # noqa: E402

if len(sys.argv) < 3:
    sys.exit(__doc__)
PROJECT, PROJECT_TARGETS = sys.argv.pop(1), sys.argv.pop(1)

# A feature and its failing test in a folder that no module's DIRS name.
EXPORT = ["src/Adapter/statistics_export/export.h", "src/Adapter/statistics_export/export.cpp",
          "tests/src/Adapter/statistics_export/export_test.cpp"]
OWNED = {
    "src/Adapter/delegate.h": "adapter_app", "src/Adapter/delegate.cpp": "adapter_app",
    "tests/src/Adapter/delegate_test.cpp": "adapter_app_test", "tests/src/Adapter/fixture.h": "adapter_app_test",
    "tests/support/log_capture.h": "zul_test_support",
}


def plant(folder, files):
    for path in files:
        os.makedirs(os.path.join(folder, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(folder, path), "w", encoding="utf-8") as out:
            out.write("int x;\n")


class CheckUnbuiltTest(unittest.TestCase):
    def problems(self, extra=(), owned=None, unchecked=()):
        owned = OWNED if owned is None else owned
        with tempfile.TemporaryDirectory() as folder:
            plant(folder, list(OWNED) + list(extra))
            with open(os.path.join(folder, "targets.txt"), "w", encoding="utf-8") as out:
                out.writelines(f"{target}\t{path}\n" for path, targets in owned.items()
                               for target in targets.split(","))
            return check_unbuilt.source_problems(check_unbuilt.project_files(folder, unchecked),
                                                 check_unbuilt.read_targets(os.path.join(folder, "targets.txt")))

    def test_a_tree_whose_files_each_belong_to_one_target_passes(self):
        self.assertEqual(self.problems(["src/Adapter/README.md", "tests/integration/common.sh"]), [])

    def test_each_planted_fault_is_named(self):
        cases = [
            ("a folder no module names, and its tests", EXPORT, None,
             [f"{path}: no target builds it" for path in sorted(EXPORT)]),
            ("C++ files named otherwise, even where a target takes them",
             ["src/Adapter/export.cc", "platform/posix/socket.hpp", "shared/src/Queue.CPP"],
             dict(OWNED, **{"src/Adapter/export.cc": "adapter_app"}),
             [f"{path}: a C++ file is named *.cpp or *.h" for path in
              ("src/Adapter/export.cc", "platform/posix/socket.hpp", "shared/src/Queue.CPP")]),
            ("a file of two targets", [], dict(OWNED, **{"src/Adapter/delegate.cpp": "adapter_app,bf_ecs"}),
             ["src/Adapter/delegate.cpp: in 2 targets (adapter_app, bf_ecs)"]),
        ]
        for what, extra, owned, expected in cases:
            with self.subTest(what):
                found = self.problems(extra, owned)
                self.assertEqual(len(found), len(expected), "\n".join(found))
                for line, problem in zip(expected, found):
                    self.assertTrue(problem.startswith(line), f"{problem!r} is not {line!r}")

    def test_build_trees_hidden_and_unchecked_folders_do_not_count(self):
        self.assertEqual(self.problems(["tests/b/CMakeCache.txt", "tests/b/CMakeFiles/CompilerIdCXX/id.cpp",
                                        "src/CMakeFiles/3.25.1/CompilerIdCXX/CMakeCXXCompilerId.cpp",
                                        "src/.cache/clangd.h", "src/.#delegate.cpp", "tests/fuzz/new_fuzz.cpp"],
                                       unchecked=["tests/fuzz"]), [])

    def test_test_scripts_each_run_by_a_test_and_none_disabled(self):
        with tempfile.TemporaryDirectory() as folder:
            scripts = ["tests/integration/rest_test.sh", "tests/integration/new_test.sh", "tests/markdown_check.py",
                       "tests/cmake/check_x_test.py", "tests/integration/common.sh", "tests/integration/peer.py"]
            plant(folder, scripts)
            tests = [
                {"name": "rest_integration", "command": [os.path.join(folder, scripts[0]), "/build/app"]},
                {"name": "markdown", "command": ["/usr/bin/python3", os.path.join(folder, "tests", "markdown_check.py")],
                 "properties": [{"name": "DISABLED", "value": True}]},
                {"name": "x_check", "command": ["/usr/bin/python3", os.path.join(folder, "tests/cmake/../cmake/"
                                                                                 "check_x_test.py")]},
            ]
            found = check_unbuilt.test_problems(folder, check_unbuilt.project_files(folder), tests)
        self.assertEqual(found, ["tests/integration/new_test.sh: no CTest test runs it: add_test it in the "
                                 "CMakeLists.txt beside it",
                                 "CTest test markdown is disabled: a test CTest does not run passes unseen; run it or "
                                 "remove it"])

    def test_the_projects_own_modules_leave_out_a_folder_none_of_them_names(self):
        files = check_unbuilt.project_files(PROJECT, ["tests/fuzz", "tests/tsan", "bench"])
        owners = check_unbuilt.read_targets(PROJECT_TARGETS)
        self.assertEqual(check_unbuilt.source_problems(files, owners), [])
        found = check_unbuilt.source_problems(files + EXPORT, owners)
        self.assertEqual([problem.split(":")[0] for problem in found], EXPORT, "\n".join(found))


if __name__ == "__main__":
    unittest.main()
