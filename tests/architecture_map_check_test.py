#!/usr/bin/env python3
"""The map check on small trees of its own: a mutex the map leaves out, a
name it gives that the code lacks and a member of a class that has none fail
it; a map that names every mutex beside its file passes. Likewise a thread's
name in every form the code gives one, and the thread table of the project's
own map with its own code, each planted fault failing it."""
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
    "shared/src/queue.cpp": """void Queue::Start() {
    m_worker = posix::NamedThread("job-queue", [this] { Run(); });
}
""",
}

MAP = """# Architecture

`ServerCore::m_in_flight` counts the requests.

## Threads

```console
      1 job-queue
```

| Name | Started in | How many | Its job |
|---|---|---|---|
| `job-queue` | `shared/src/queue.cpp` | 1 | The jobs. |
| `dlt_housekeeper` | libdlt | 1 | Its own. |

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
              f"{doc}:20: `Router::m_mutex` is not a mutex declared in router.h",
              f"{doc}:20: `Router::m_mutex`: Router declares no m_mutex"]),
            ("a mutex beside another file",
             MAP.replace("(`keep.cpp`)", "(`storage_folder.cpp`)"), None,
             ["shared/src/keep.cpp:2: g_flush_mutex is not named in the map",
              "shared/src/keep.cpp:5: KeepForGood::mutex is not named in the map",
              f"{doc}:22: `g_flush_mutex` is not a mutex declared in storage_folder.cpp",
              f"{doc}:22: `KeepForGood::mutex` is not a mutex declared in storage_folder.cpp"]),
            ("a member named in the text that the class lacks",
             MAP.replace("`ServerCore::m_in_flight`", "`ServerCore::m_requests`"), None,
             [f"{doc}:3: `ServerCore::m_requests`: ServerCore declares no m_requests"]),
            ("a mutex gone from the code",
             MAP, {"shared/src/keep.cpp": "std::mutex g_flush_mutex;\n"},
             [f"{doc}:22: `KeepForGood::mutex` is not a mutex declared in keep.cpp",
              f"{doc}:22: `KeepForGood::mutex`: KeepForGood declares no mutex"]),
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

    def test_every_form_of_thread_name_is_read(self):
        missing = "is not named in the thread table"
        timer_h = """class Timer {
public:
    Timer(std::string thread_name, std::function<void()> due);
    void Arm();
private:
    const std::string m_thread_name;
    std::function<void()> m_due;
    posix::NamedThread m_thread;
};
"""
        timer_cpp = """Timer::Timer(std::string thread_name, std::function<void()> due)
    : m_thread_name(std::move(thread_name)), m_due{std::move(due)} {}

void Timer::Arm() {
    m_thread = posix::NamedThread(m_thread_name, [this] { Run(); });
}
"""
        cases = [
            ("a literal, assigned", {"src/a.cpp": 'void A() {\n    t = posix::NamedThread("a-literal", [] {});\n}\n'},
             [f"src/a.cpp:2: thread `a-literal` {missing}"]),
            ("declared with it", {"tools/peer.cpp": 'int main() {\n    posix::NamedThread t("peer-signals", [&] {});\n}\n'},
             [f"tools/peer.cpp:2: thread `peer-signals` {missing}"]),
            ("in braces, made unique, naming itself",
             {"src/b.cpp": 'void B() {\n    posix::NamedThread t{"braced", [] {}};\n'
                           '    auto u = std::make_unique<posix::NamedThread>("made", [] {});\n'
                           '    posix::NameThisThread("self-named");\n}\n'},
             [f"src/b.cpp:2: thread `braced` {missing}", f"src/b.cpp:3: thread `made` {missing}",
              f"src/b.cpp:4: thread `self-named` {missing}"]),
            ("numbered, into a container the header declares",
             {"platform/pool.h": "class Pool {\n    std::vector<posix::NamedThread> m_threads;\n};\n",
              "platform/pool.cpp": 'void Pool::Start(std::size_t n) {\n    for (std::size_t i = 0; i < n; ++i) {\n'
                                   '        m_threads.emplace_back(posix::NumberedThreadName("pool-", i), [] {});\n'
                                   '    }\n}\n'},
             [f"platform/pool.cpp:3: thread `pool-0` {missing}"]),
            ("passed to a function that starts it",
             {"platform/server.h": "class Server {\n    static void Run(Context& c, const std::string& name);\n};\n",
              "platform/server.cpp": 'void Server::Start() {\n    Run(m_context, "rest-accept");\n'
                                     '    Run(m_io, posix::NumberedThreadName("rest-io-", 0));\n}\n'
                                     'void Server::Run(Context& c, const std::string& name) {\n'
                                     '    posix::NamedThread(name, [&c] { c.run(); }).detach();\n}\n'},
             [f"platform/server.cpp:2: thread `rest-accept` {missing} beside platform/server.cpp",
              f"platform/server.cpp:3: thread `rest-io-0` {missing}"]),
            ("a constructor's parameter kept as a member",
             {"src/timer.h": timer_h, "src/timer.cpp": timer_cpp,
              "src/position.cpp": 'Timer& Alarm() {\n    static auto* t = new Timer("position-wait", &Due);\n'
                                  '    return *t;\n}\n'},
             [f"src/position.cpp:2: thread `position-wait` {missing} beside src/position.cpp or src/timer.cpp"]),
            ("a name it cannot read, or named otherwise",
             {"src/c.cpp": 'void C() {\n    posix::NamedThread(MakeName(), [] {}).detach();\n'
                           '    pthread_setname_np(pthread_self(), "raw");\n}\n'},
             ["src/c.cpp:2: a thread's name the map check cannot read (MakeName())",
              "src/c.cpp:3: names a thread with pthread_setname_np"]),
            ("a name longer than the kernel keeps",
             {"src/d.cpp": 'void D() {\n    posix::NamedThread(std::string("sixteen-letters!"), [] {}).detach();\n}\n'},
             ["src/d.cpp:2: thread name `sixteen-letters!` is longer than the 15 characters",
              f"src/d.cpp:2: thread `sixteen-letters!` {missing}"]),
        ]
        for what, code, expected in cases:
            with self.subTest(what):
                self.assert_problems(self.problems(code=code), expected)

    def test_each_planted_fault_of_the_thread_table_is_named(self):
        doc = architecture_map_check.DOCUMENT
        renamed = MAP.replace("| `job-queue` |", "| `job-worker` |")
        cases = [
            ("a row renamed", renamed,
             [f"shared/src/queue.cpp:2: thread `job-queue` is not named in the thread table",
              f"{doc}:13: `job-worker` is no name the code gives a thread in shared/src/queue.cpp",
              f"{doc}:8: thread `job-queue` of the listing is in no row of the thread table"]),
            ("a row beside another file", MAP.replace("`shared/src/queue.cpp`", "`shared/src/application.cpp`"),
             [f"shared/src/queue.cpp:2: thread `job-queue` is not named in the thread table",
              f"{doc}:13: `job-queue` is no name the code gives a thread in shared/src/application.cpp"]),
            ("no thread table", MAP.replace("## Threads", "## Threads of old"),
             [f"{doc}: no table under '## Threads'"]),
        ]
        for what, map_text, expected in cases:
            with self.subTest(what):
                self.assert_problems(self.problems(map_text), expected)

    def test_the_projects_own_thread_table_fails_on_each_plant(self):
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        _, texts = architecture_map_check.read_tree(source)
        with open(os.path.join(source, architecture_map_check.DOCUMENT), encoding="utf-8") as text:
            document = text.read()
        before = set(architecture_map_check.thread_problems(source, texts, document))
        flush = "src/Adapter/persistency_manager/kvs_flush.cpp"
        cases = [
            ("job-queue renamed in the table", document.replace("| `job-queue` |", "| `job-worker` |"), {},
             ["shared/src/async/serial_dispatch_queue.cpp:", "`job-worker` is no name the code gives a thread",
              "thread `job-queue` of the listing is in no row"]),
            ("position-wait renamed in the table", document.replace("| `position-wait` |", "| `position-due` |"), {},
             ["src/Adapter/someip/usercode/Proxy/proxy_positioning_user_code.cpp:",
              "`position-due` is no name the code gives a thread"]),
            ("a thread the table lacks", document, {flush: 'void Flush() {\n    posix::NamedThread("kvs-flush", [] '
                                                           '{}).detach();\n}\n'},
             [f"{flush}:2: thread `kvs-flush` is not named in the thread table"]),
        ]
        for what, planted, code, expected in cases:
            with self.subTest(what):
                found = set(architecture_map_check.thread_problems(source, dict(texts, **code), planted)) - before
                self.assertEqual(len(found), len(expected), "\n".join(found))
                for part in expected:
                    self.assertTrue(any(part in problem for problem in found), f"{part!r} not in {found}")

    def assert_problems(self, found, expected):
        self.assertEqual(len(found), len(expected), "\n".join(found))
        for line in expected:
            self.assertTrue(any(problem.startswith(line) for problem in found), f"{line!r} not in {found}")


if __name__ == "__main__":
    unittest.main()
