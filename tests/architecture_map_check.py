#!/usr/bin/env python3
"""Checks the map of threads and mutexes in docs/architecture.md against the
code, both ways: every mutex declared in src/, shared/, platform/ and tools/ is
named in the first cell of a row of the map's tables, beside its file; every
name in such a cell is a mutex declared in a file of its row; and every
`Class::m_member` (or `Class::...mutex`) the document names anywhere is
declared in that class. Likewise every name the code gives a thread there
(tests/thread_names.py) is in the first cell of a row of the tables under
"## Threads", beside a file it is written or passed in ("Started in"), and
every name such a row gives is one the code gives in a file of the row (a
main thread's: its executable's name, cut to 15, beside its main file), but
for rows that name no file of the project (a library's threads); no name is
longer than the 15 characters the kernel keeps, and every thread of the
listing there is in a table.

Usage: architecture_map_check.py <source folder>
A mutex is named as `name`, or qualified by its classes (and namespaces or
function) as far as wanted, its innermost one always: `Outer::Inner::mutex`,
`Inner::mutex`. A file is named by its path or the end of it (`router.h`).

A mutex is a variable whose type holds one, as a template argument too (an
array, a map or an optional of them): a standard mutex, a pthread mutex,
read-write or spin lock, a class the code names ...Mutex, HeldAcrossSync, or
an alias of any of these; a lock (lock_guard, unique_lock, ...), a pointer or
a reference to one is none. Each declarator of a declaration counts, after
attributes and alignas.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake"))
from cpp_source import code_only  # noqa: E402
from thread_names import Name, thread_names  # noqa: E402

FOLDERS = ("src", "shared", "platform", "tools")
DOCUMENT = "docs/architecture.md"
SECTION = "## Mutexes and their order"
THREADS = "## Threads"
THREAD_NAME_MAX = 15

IDENTIFIER = r"[A-Za-z_]\w*"
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "noexcept"}
# What may follow a function's parameter list before its body.
FUNCTION_HEAD = re.compile(rf"({IDENTIFIER}(?:\s*::\s*~?{IDENTIFIER})*|operator\s*\S+)\s*\((?:.|\n)*\)"
                           r"(?:\s|const|noexcept|override|final|mutable|->\s*[\w:<>*&, ]+)*$")
LAMBDA = re.compile(r"\]\s*(?:\([^()]*\))?\s*(?:mutable\s*)?(?:->[^{]*)?$")
# The last class, struct, union, enum or namespace a head names: (kind, name).
CLASS_HEAD = re.compile(rf"^.*\b(class|struct|union|enum|namespace)\b(?:\s+class|\s+struct)?\s*((?:{IDENTIFIER}"
                        rf"(?:\s*<[^{{;]*?>)?\s*::\s*)*{IDENTIFIER})?[^:]*(?::(?!:).*)?$", re.DOTALL)
ACCESS = re.compile(r"^\s*(?:(?:public|private|protected)\s*:\s*)+")
# What may stand before a declaration's type.
SPECIFIERS = re.compile(r"^(?:\s*(?:(?:static|mutable|inline|thread_local|const|constexpr|extern|volatile)\b"
                        r"|alignas\s*\((?:[^()]|\([^()]*\))*\)|\[\[.*?\]\]))*\s*", re.DOTALL)
# A type: a qualified name with its template arguments, then cv-qualifiers.
MUTEX_NAMES = {"mutex", "recursive_mutex", "timed_mutex", "recursive_timed_mutex", "shared_mutex",
               "shared_timed_mutex", "pthread_mutex_t", "pthread_rwlock_t", "pthread_spinlock_t", "HeldAcrossSync"}
LOCKS = {"lock_guard", "unique_lock", "scoped_lock", "shared_lock"}
SMART_POINTERS = {"shared_ptr", "unique_ptr", "weak_ptr"}
ALIAS = re.compile(rf"\busing\s+({IDENTIFIER})\s*=\s*([^;{{}}]+);|\btypedef\s+([^;{{}}]+?)\s*\b({IDENTIFIER})\s*;")


def split_type(text):
    """(type, rest) of a declaration without its specifiers: the type's
    qualified name with balanced template arguments and cv-qualifiers; None
    when it starts otherwise."""
    at, angles = 0, 0
    while at < len(text):
        match = re.compile(rf"\s*(?:::\s*)?{IDENTIFIER}").match(text, at)
        if not match:
            return None
        at = match.end()
        while True:
            spaces = re.compile(r"\s*").match(text, at).end()
            if spaces < len(text) and text[spaces] == "<":
                angles, at = 0, spaces
                while at < len(text):
                    angles += {"<": 1, ">": -1}.get(text[at], 0)
                    at += 1
                    if angles == 0:
                        break
                continue
            if text.startswith("::", spaces):
                at = spaces + 2
                break
            qualifier = re.compile(r"\s+(?:const|volatile)\b").match(text, at)
            if qualifier:
                at = qualifier.end()
                continue
            return text[:at].strip(), text[at:]
    return None


def top_level_split(text, separator=","):
    """`text` split at each `separator` outside brackets of any kind."""
    parts, depth, start = [], 0, 0
    for at, char in enumerate(text):
        depth += 1 if char in "<([{" else -1 if char in ">)]}" else 0
        if char == separator and depth == 0:
            parts.append(text[start:at])
            start = at + 1
    return parts + [text[start:]]


def variables(head):
    """(type, names) of a declaration of variables, each name with `*` or
    `&` before it left out; None for anything else (a function, an
    expression, a using or typedef)."""
    split = split_type(SPECIFIERS.sub("", head, count=1))
    if not split:
        return None
    type_name, rest = split
    names = []
    for declarator in top_level_split(rest):
        match = re.match(rf"\s*([*&]*)\s*(?:const\s+)?({IDENTIFIER})\s*((?:\[[^]]*\]\s*)*)(.*)$", declarator,
                         re.DOTALL)
        if not match or match.group(4).strip()[:1] not in ("", "=", "{", "("):
            return None
        if match.group(4).strip().startswith("(") and not names and not match.group(3):
            # A name with parameters declares a function.
            if re.match(r"\(\s*(?:\)|[\w:]+(?:<[^()]*>)?[\s*&]+\w+|void\b|[\w:]+(?:<[^()]*>)?\s*[&*])",
                        match.group(4).strip()):
                return None
        if not match.group(1):
            names.append(match.group(2))
    return type_name, names


def holds_mutex(type_name, aliases, in_class):
    """Whether a variable of `type_name` is a mutex or holds some."""
    compact = re.sub(r"\s+", "", type_name)
    outer = components(compact.split("<")[0])
    outer = outer[-1] if outer else ""
    if outer in LOCKS or (outer in SMART_POINTERS and not in_class):
        # A smart pointer outside a class is a handle on a mutex made elsewhere.
        return False
    for match in re.finditer(IDENTIFIER, compact):
        name = match.group(0)
        if (name in MUTEX_NAMES or name in aliases or name.endswith("Mutex")) and \
                compact[match.end():match.end() + 1] not in ("*", "&"):
            return True
    return False


def components(qualified):
    return [part.strip() for part in re.sub(r"<[^<>]*>", "", qualified).split("::") if part.strip()]


def declared_name(statement):
    """The last identifier before a statement's initializer or parameters."""
    head, angles = "", 0
    for char in statement:
        if char == "<":
            angles += 1
        elif char == ">":
            angles -= 1
        elif angles == 0 and char in "{=([":
            break
        head += char if angles == 0 else " "
    found = re.search(rf"({IDENTIFIER})\s*$", head)
    return found.group(1) if found else None


class Declarations:
    """Every class's members and every mutex of the files read."""

    def __init__(self, aliases=()):
        self.members = {}  # class name -> [(its scope names, member name)]
        self.mutexes = []  # (path, scope names, name, line)
        self.aliases = set(aliases)  # names of mutex types that aliases give

    def read(self, path, text):
        code = code_only(text)
        scopes = []  # (kind, [names]) of each open brace: namespace, class, enum, function or block
        outer_parens = []  # the parentheses open around each brace
        start, parens = 0, 0
        for at, char in enumerate(code):
            if char == "(":
                parens += 1
            elif char == ")":
                parens -= 1
            if char not in "{};" or (char == ";" and parens > 0):
                continue
            head = ACCESS.sub("", code[start:at]).strip()
            start = at + 1
            if char == "}":
                if scopes:
                    scopes.pop()
                    parens = outer_parens.pop()
            elif char == ";":
                self.statement(code, at, path, scopes, head)
            else:
                scopes.append(self.opened(code, at, path, scopes, head))
                outer_parens.append(parens)
                parens = 0

    def names(self, scopes):
        return [name for _, names in scopes for name in names]

    def innermost_class(self, scopes):
        return scopes[-1][1][-1] if scopes and scopes[-1][0] == "class" and scopes[-1][1] else None

    def statement(self, code, at, path, scopes, head):
        if not head or re.match(r"(using|friend|typedef|template|return|static_assert)\b", head):
            return
        kind = scopes[-1][0] if scopes else "namespace"
        if kind == "enum" or (kind == "block" and not any(k == "function" for k, _ in scopes)):
            return
        owner = self.innermost_class(scopes)
        name = declared_name(head)
        if owner and name:
            self.members.setdefault(owner, []).append((self.names(scopes), name))
        declared = variables(head)
        if declared and holds_mutex(declared[0], self.aliases, owner is not None):
            line = code.count("\n", 0, at) + 1
            for variable in declared[1]:
                self.mutexes.append((path, self.names(scopes), variable, line))

    def opened(self, code, at, path, scopes, head):
        function = FUNCTION_HEAD.search(head)
        named = CLASS_HEAD.search(head)
        if LAMBDA.search(head):
            return ("block", [])
        if function and components(function.group(1))[-1] not in KEYWORDS:
            names = components(function.group(1))
            owner = self.innermost_class(scopes)
            if owner:
                self.members.setdefault(owner, []).append((self.names(scopes), names[-1]))
            return ("function", names)
        if named and named.group(1) != "namespace" and named.group(1) != "enum":
            names = components(named.group(2) or "")
            owner = self.innermost_class(scopes)
            if owner and names:
                self.members.setdefault(owner, []).append((self.names(scopes), names[-1]))
            return ("class", names)
        if named:
            return (named.group(1), components(named.group(2) or ""))
        # A brace initializer (`std::size_t limit{512};`) declares a variable.
        if head:
            self.statement(code, at, path, scopes, head)
        return ("block", [])


def qualifies(qualifiers, scope_names):
    """Whether `qualifiers` name, in order, scopes of `scope_names`, the
    innermost one last."""
    if not qualifiers:
        return True
    if not scope_names or qualifiers[-1] != scope_names[-1]:
        return False
    rest = iter(scope_names[:-1])
    return all(any(q == name for name in rest) for q in qualifiers[:-1])


def mutex_aliases(codes):
    """The names that aliases in `codes` give to types that hold mutexes,
    aliases of aliases too."""
    found, grown = set(), True
    targets = [(m.group(1) or m.group(4), m.group(2) or m.group(3)) for code in codes for m in ALIAS.finditer(code)]
    while grown:
        grown = False
        for name, target in targets:
            if name not in found and holds_mutex(target, found, True):
                found.add(name)
                grown = True
    return found


def read_tree(source):
    texts = {}
    for folder in FOLDERS:
        for top, dirs, files in os.walk(os.path.join(source, folder)):
            dirs.sort()
            for file in sorted(files):
                if file.endswith((".h", ".cpp")):
                    path = os.path.relpath(os.path.join(top, file), source)
                    with open(os.path.join(source, path), encoding="utf-8") as text:
                        texts[path] = text.read()
    found = Declarations(mutex_aliases(code_only(text) for text in texts.values()))
    for path, text in texts.items():
        found.read(path, text)
    return found, texts


def map_rows(document):
    """The first cells of the rows of the tables under SECTION: (line, names, files)."""
    rows, inside = [], False
    for number, line in enumerate(document.splitlines(), 1):
        if line.startswith("## "):
            inside = line == SECTION
        elif inside and line.startswith("|") and not re.match(r"^\|\s*(Mutex\s*\||-)", line):
            cell = line.split("|")[1]
            tokens = re.findall(r"`([^`]+)`", cell)
            files = [token for token in tokens if re.search(r"\.(h|cpp)$", token)]
            names = [token for token in tokens if token not in files]
            rows.append((number, names, files))
    return rows


def in_file(path, files):
    return any(path == file or path.endswith("/" + file) for file in files)


def names_mutex(token, mutex):
    path, scope_names, name, _ = mutex
    parts = components(token)
    return parts[-1] == name and qualifies(parts[:-1], scope_names)


def thread_rows(document):
    """The rows of the tables under THREADS: (line, names, files), and the
    names of the listing of a running process there."""
    rows, listed, inside, fenced = [], [], False, False
    for number, line in enumerate(document.splitlines(), 1):
        if line.startswith("## "):
            inside = line == THREADS
        elif inside and line.startswith("```"):
            fenced = not fenced
        elif inside and fenced:
            counted = re.match(r"^\s*\d+\s+(\S+)\s*$", line)
            if counted:
                listed.append((number, counted.group(1)))
        elif inside and line.startswith("|") and not re.match(r"^\|\s*(Name\s*\||-)", line):
            cells = line.split("|")
            tokens = re.findall(r"`([^`]+)`", cells[2] if len(cells) > 2 else "")
            files = [token for token in tokens if re.search(r"\.(h|cpp)$", token)]
            rows.append((number, re.findall(r"`([^`]+)`", cells[1]), files))
    return rows, listed


def main_threads(source):
    """The main thread of each executable of the top CMakeLists.txt: its
    name cut as the kernel cuts it, beside its main file."""
    path = os.path.join(source, "CMakeLists.txt")
    if not os.path.isfile(path):
        return []
    with open(path, encoding="utf-8") as text:
        lists = text.read()
    return [Name(match.group(1)[:THREAD_NAME_MAX], False, [match.group(2)], lists.count("\n", 0, match.start()) + 1)
            for match in re.finditer(r"add_executable\(\s*(\w+)\s+([\w/.]+\.cpp)\b", lists)]


def thread_problems(source, texts, document):
    names, found = thread_names(texts)
    rows, listed = thread_rows(document)
    if not rows:
        return found + [f"{DOCUMENT}: no table under {THREADS!r}"]
    for name in names:
        where = f"{name.files[0]}:{name.line}"
        if len(name.text) > THREAD_NAME_MAX:
            found.append(f"{where}: thread name `{name.text}` is longer than the {THREAD_NAME_MAX} characters the "
                         f"kernel keeps")
        beside = [row for row in rows if any(name.matches(token) for token in row[1])]
        if not any(any(in_file(path, files) for path in name.files) for _, _, files in beside):
            found.append(f"{where}: thread `{name.shown()}` is not named in the thread table beside "
                         f"{' or '.join(dict.fromkeys(name.files))} ({DOCUMENT}): add a row `{name.shown()}` | "
                         f"`{name.files[-1]}` | how many | its job, under {THREADS!r}")
    given = names + main_threads(source)
    for number, tokens, files in rows:
        for token in tokens if files else ():
            if not any(name.matches(token) and any(in_file(path, files) for path in name.files) for name in given):
                found.append(f"{DOCUMENT}:{number}: `{token}` is no name the code gives a thread in "
                             f"{', '.join(files)}")
    for number, token in listed:
        if not any(token in row_tokens or any(name.matches(token) for name in given if name.numbered and
                                               any(name.matches(t) for t in row_tokens))
                   for _, row_tokens, _ in rows):
            found.append(f"{DOCUMENT}:{number}: thread `{token}` of the listing is in no row of the thread table")
    return found


def problems(source):
    declared, texts = read_tree(source)
    with open(os.path.join(source, DOCUMENT), encoding="utf-8") as text:
        document = text.read()
    rows = map_rows(document)
    found = thread_problems(source, texts, document)
    if not rows:
        found.append(f"{DOCUMENT}: no table under {SECTION!r}")
    for mutex in declared.mutexes:
        path, scope_names, name, line = mutex
        if not any(in_file(path, files) and any(names_mutex(token, mutex) for token in names)
                   for _, names, files in rows):
            where = "::".join(scope_names + [name])
            found.append(f"{path}:{line}: {where} is not named in the map ({DOCUMENT}), beside its file: add a "
                         f"row `{where}` (`{os.path.basename(path)}`) | what it guards | what is taken under it and "
                         f"it under what, to the table of its folder under {SECTION!r}")
    for number, names, files in rows:
        for token in names:
            if not re.fullmatch(rf"{IDENTIFIER}(?:::{IDENTIFIER})*", token):
                found.append(f"{DOCUMENT}:{number}: `{token}` is no mutex's name")
            elif not any(in_file(m[0], files) and names_mutex(token, m) for m in declared.mutexes):
                found.append(f"{DOCUMENT}:{number}: `{token}` is not a mutex declared in "
                             f"{', '.join(files) or 'a file the row names'}")
    member = re.compile(rf"`((?:{IDENTIFIER}::)+({IDENTIFIER}))`")
    for number, line in enumerate(document.splitlines(), 1):
        for match in member.finditer(line):
            parts = components(match.group(1))
            name = parts[-1]
            if not (name.startswith(("m_", "s_", "g_")) or name.endswith(("mutex", "mutex_"))):
                continue
            if any(names_mutex(match.group(1), mutex) for mutex in declared.mutexes):
                continue  # a function's own, say
            owners = declared.members.get(parts[-2], [])
            if not any(member_name == name and qualifies(parts[:-1], scope_names) for scope_names, member_name in owners):
                found.append(f"{DOCUMENT}:{number}: `{match.group(1)}`: {parts[-2]} declares no {name}")
    return found


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    result = problems(sys.argv[1])
    for problem in result:
        print(problem)
    sys.exit(1 if result else 0)
