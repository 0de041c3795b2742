#!/usr/bin/env python3
"""The thread check on small trees of its own: a thread started any way but
as a posix::NamedThread fails it at its line, however short its life; the
helper itself, a thread's id and words in comments or literals pass."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "check_threads.py")
sys.path.insert(0, os.path.dirname(CHECK))
import check_threads  # noqa: E402

NAMED = """#include "posix/named_thread.h"
// Not a std::thread: "std::thread" names itself first.
void Start() {
    posix::NamedThread("short-lived", [] { const char* text = "std::async"; (void)text; }).detach();
    std::thread::id id = std::this_thread::get_id();
    (void)std::thread::hardware_concurrency();
    int digits = 1'000; /* std::thread */
}
"""


def plant(folder, files):
    for path, text in files.items():
        os.makedirs(os.path.join(folder, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(folder, path), "w", encoding="utf-8") as out:
            out.write(text)


class CheckThreadsTest(unittest.TestCase):
    def problems(self, files, folders=("src", "platform")):
        with tempfile.TemporaryDirectory() as folder:
            plant(folder, files)
            return check_threads.problems(folder, list(folders))

    def test_named_threads_pass(self):
        helper = {check_threads.HELPER: "class NamedThread { std::thread m_thread; };\n"}
        self.assertEqual(self.problems({"src/start.cpp": NAMED, **helper}), [])

    def test_each_unnamed_start_fails_at_its_line(self):
        cases = [
            ("a short-lived thread", "\nvoid f() { std::thread([] {}).detach(); }\n", 2, "std::thread"),
            ("threads in a vector", "std::vector<std::thread> m_threads;\n", 1, "std::thread"),
            ("a member", "struct A {\n    std :: thread m_worker;\n};\n", 2, "std :: thread"),
            ("std::jthread", "std::jthread t([] {});\n", 1, "std::jthread"),
            ("std::async", "auto f = std::async(std::launch::async, [] {});\n", 1, "std::async"),
            ("pthread_create", "pthread_create(&t, nullptr, body, nullptr);\n", 1, "pthread_create"),
            ("boost::thread", "boost::thread t(body);\n", 1, "boost::thread"),
            ("boost::thread_group", "boost::thread_group group;\n", 1, "boost::thread_group"),
            ("an Asio pool", "static boost::asio::thread_pool pool(2);\n", 1, "boost::asio::thread_pool"),
            ("a notice on a thread", "event.sigev_notify = SIGEV_THREAD;\n", 1, "SIGEV_THREAD"),
        ]
        for what, text, line, token in cases:
            with self.subTest(what):
                self.assertEqual(self.problems({"platform/posix/other.h": text}),
                                 [f"platform/posix/other.h:{line}: starts a thread with {token}; start it as a "
                                  "posix::NamedThread, which names it"])

    def test_only_the_folders_named_are_read(self):
        self.assertEqual(self.problems({"tests/t.cpp": "std::thread t;\n", "src/a.cpp": NAMED}), [])
        self.assertEqual(len(self.problems({"src/a.cpp": NAMED}, folders=("source",))), 1)

    def test_a_fault_fails_the_command(self):
        with tempfile.TemporaryDirectory() as folder:
            plant(folder, {"tools/peer.cpp": "int main() { std::thread([] {}).join(); }\n"})
            run = subprocess.run([sys.executable, CHECK, folder, "src", "tools"], capture_output=True, text=True,
                                 check=False)
        self.assertEqual(run.returncode, 1)
        self.assertIn("tools/peer.cpp:1: starts a thread with std::thread", run.stdout)


if __name__ == "__main__":
    unittest.main()
