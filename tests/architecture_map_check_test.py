#!/usr/bin/env python3
"""The map check on small trees of its own: a mutex the map leaves out, a
name it gives that the code lacks and a member of a class that has none fail
it; a map that names every mutex beside its file passes."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import architecture_map_check  # noqa: E402

CODE = {
    "platform/naro/router.h": """namespace naro {
template <typename T> class ServerCore : public Base<T> {
public:
    void Handle() { std::lock_guard<std::mutex> lock(m_mutex); }
private:
    mutable std::mutex m_mutex;  // std::mutex m_commented;
    std::size_t m_in_flight{0};
    struct Routes {
        std::mutex mutex;
    };
};
}  // namespace naro
""",
    "shared/src/keep.cpp": """namespace {
std::mutex g_flush_mutex;
}
void KeepForGood(int x) {
    static std::mutex mutex;
    const std::shared_ptr<std::recursive_mutex> handle = Get();
    for (int i = 0; i < x; ++i) {
        [&](int y) { std::unique_lock<std::mutex> lock{mutex}; };
    }
}
""",
}

MAP = """# Architecture

`ServerCore::m_in_flight` counts the requests.

## Mutexes and their order

| Mutex | Guards | Order |
|---|---|---|
| `ServerCore::m_mutex` (`router.h`) | The requests in flight | Leaf. |
| `naro::ServerCore::Routes::mutex` (`platform/naro/router.h`) | Routes | Leaf. |
| `g_flush_mutex`, `KeepForGood::mutex` (`keep.cpp`) | The flush; kept | Leaves. |

## The way of a request
"""


class ArchitectureMapCheckTest(unittest.TestCase):
    def problems(self, map_text=MAP, code=None):
        with tempfile.TemporaryDirectory() as folder:
            for path, text in dict(CODE, **(code or {})).items():
                os.makedirs(os.path.join(folder, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(folder, path), "w", encoding="utf-8") as out:
                    out.write(text)
            os.makedirs(os.path.join(folder, "docs"))
            with open(os.path.join(folder, architecture_map_check.DOCUMENT), "w", encoding="utf-8") as out:
                out.write(map_text)
            return architecture_map_check.problems(folder)

    def test_a_map_of_every_mutex_passes(self):
        self.assertEqual(self.problems(), [])

    def test_each_planted_fault_is_named(self):
        doc = architecture_map_check.DOCUMENT
        cases = [
            ("a mutex the map leaves out",
             MAP, {"src/Adapter/lifecycle.h": "class Lifecycle {\n    std::mutex m_mutex;\n};\n"},
             ["src/Adapter/lifecycle.h:2: Lifecycle::m_mutex is not named in the map"]),
            ("a class that has no such mutex",
             MAP.replace("`ServerCore::m_mutex`", "`Router::m_mutex`"), None,
             ["platform/naro/router.h:6: naro::ServerCore::m_mutex is not named in the map",
              f"{doc}:9: `Router::m_mutex` is not a mutex declared in router.h",
              f"{doc}:9: `Router::m_mutex`: Router declares no m_mutex"]),
            ("a mutex beside another file",
             MAP.replace("(`keep.cpp`)", "(`storage_folder.cpp`)"), None,
             ["shared/src/keep.cpp:2: g_flush_mutex is not named in the map",
              "shared/src/keep.cpp:5: KeepForGood::mutex is not named in the map",
              f"{doc}:11: `g_flush_mutex` is not a mutex declared in storage_folder.cpp",
              f"{doc}:11: `KeepForGood::mutex` is not a mutex declared in storage_folder.cpp"]),
            ("a member named in the text that the class lacks",
             MAP.replace("`ServerCore::m_in_flight`", "`ServerCore::m_requests`"), None,
             [f"{doc}:3: `ServerCore::m_requests`: ServerCore declares no m_requests"]),
            ("a mutex gone from the code",
             MAP, {"shared/src/keep.cpp": "std::mutex g_flush_mutex;\n"},
             [f"{doc}:11: `KeepForGood::mutex` is not a mutex declared in keep.cpp",
              f"{doc}:11: `KeepForGood::mutex`: KeepForGood declares no mutex"]),
        ]
        for what, map_text, code, expected in cases:
            with self.subTest(what):
                found = self.problems(map_text, code)
                self.assertEqual(len(found), len(expected), "\n".join(found))
                for line, problem in zip(expected, found):
                    self.assertTrue(problem.startswith(line), f"{problem!r} is not {line!r}")


    def test_every_form_of_mutex_is_found(self):
        cases = [
            ("an array", "std::mutex m_locks[4];", ["m_locks"]),
            ("a std::array", "std::array<std::mutex, 4> m_stripes;", ["m_stripes"]),
            ("a map of them", "std::map<int, std::mutex> m_by_key;", ["m_by_key"]),
            ("an optional one", "std::optional<std::mutex> m_maybe;", ["m_maybe"]),
            ("a shared timed mutex", "std::shared_timed_mutex m_timed;", ["m_timed"]),
            ("a pthread mutex", "pthread_mutex_t m_raw = PTHREAD_MUTEX_INITIALIZER;", ["m_raw"]),
            ("a read-write lock", "::pthread_rwlock_t m_rw;", ["m_rw"]),
            ("a type alias", "using Lock = std::mutex;\n    Lock m_aliased;", ["m_aliased"]),
            ("an alias of an alias", "typedef std::recursive_mutex Inner;\n    using Outer = Inner;\n    Outer m_outer{};",
             ["m_outer"]),
            ("two declarators", "std::mutex m_first, m_second;", ["m_first", "m_second"]),
            ("alignas", "alignas(64) std::mutex m_aligned;", ["m_aligned"]),
            ("an attribute", "[[maybe_unused]] static inline std::mutex m_unused{};", ["m_unused"]),
            ("held by a smart pointer", "std::unique_ptr<std::mutex> m_held;", ["m_held"]),
            ("none: locks, pointers, references, functions",
             "std::mutex* m_pointer = nullptr;\n    std::mutex& m_reference;\n    std::mutex& Mutex();\n"
             "    std::function<void(std::mutex&)> m_call;\n    void Lock() { std::lock_guard<std::mutex> lock{m_mutex};"
             " std::unique_lock<std::mutex> other(m_mutex); }\n    std::condition_variable m_changed;", []),
        ]
        for what, members, names in cases:
            with self.subTest(what):
                found = self.problems(code={"src/forms.h": f"class Forms {{\n    {members}\n}};\n"})
                self.assertEqual([problem.split(" ")[1] for problem in found], [f"Forms::{name}" for name in names],
                                 "\n".join(found))
        found = self.problems(code={"src/f.cpp": "void F() {\n    static std::mutex local{};\n}\n",
                                    "tools/peer/peer.h": "struct Peer {\n    std::mutex m_mutex;\n};\n"})
        self.assertEqual([problem.split(" ")[1] for problem in found], ["F::local", "Peer::m_mutex"])


if __name__ == "__main__":
    unittest.main()
