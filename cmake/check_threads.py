#!/usr/bin/env python3
"""Checks that the process and its tools start every thread as a
posix::NamedThread (platform/posix/named_thread.h), which names itself before
it runs its body: a thread started any other way (std::thread, std::jthread,
std::async, pthread_create, boost::thread, Boost.Asio's thread_pool, a notice
on a thread, SIGEV_THREAD) fails the check wherever it is started, however
short its life. The test builds' programs end on any thread started without
its name, however it is written (tests/main/thread_guard.cpp), but only on
the paths that tests run: this reading of the sources sees the others, in
the plain forms.

Usage: check_threads.py <source folder> <folder>...
Reads every *.h and *.cpp below each folder (relative to the source folder);
comments, literals and preprocessor lines do not count.
"""
import os
import re
import sys

from cpp_source import code_only

HELPER = "platform/posix/named_thread.h"
START = re.compile(r"\bstd\s*::\s*(?:j?thread\b(?!\s*::\s*(?:id|hardware_concurrency)\b)|async\b)"
                   r"|\bpthread_create\b|\bboost\s*::\s*(?:asio\s*::\s*)?thread(?:_group|_pool)?\b|\bSIGEV_THREAD\b")


def problems(source, folders):
    found = []
    for folder in folders:
        for top, dirs, names in os.walk(os.path.join(source, folder)):
            dirs.sort()
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(top, name), source)
                if path == HELPER:
                    continue
                with open(os.path.join(source, path), encoding="utf-8") as text:
                    code = code_only(text.read())
                for match in START.finditer(code):
                    line = code.count("\n", 0, match.start()) + 1
                    found.append(f"{path}:{line}: starts a thread with {match.group(0)}; start it as a "
                                 "posix::NamedThread, which names it")
    if not found and not any(os.path.isdir(os.path.join(source, folder)) for folder in folders):
        found.append(f"{source}: none of {', '.join(folders)} is a folder")
    return found


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    result = problems(sys.argv[1], sys.argv[2:])
    for problem in result:
        print(problem)
    sys.exit(1 if result else 0)
