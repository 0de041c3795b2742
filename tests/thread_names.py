"""The names the code gives its threads, read as text for the architecture
map check: each posix::NamedThread made (constructed, assigned, emplaced into a
container of them, made by make_unique or make_shared) and each
posix::NameThisThread call, with the name it is given followed back to where
it is written: a literal, posix::NumberedThreadName("prefix", n) (the threads
"prefix0", "prefix1", ...), or a parameter of the function or constructor
around it (or a member a constructor sets from its parameter), whose callers
give it. A name given otherwise cannot be read and is said so; so is a
thread named by pthread_setname_np or prctl outside the helpers.
"""
import re

from cpp_source import code_only

HELPERS = ("platform/posix/named_thread.h", "platform/posix/thread_name.h")
IDENTIFIER = r"[A-Za-z_]\w*"
LITERAL = r'"(?:\\.|[^"\\\n])*"'
MADE = re.compile(rf"\bNamedThread\s*(?:{IDENTIFIER}\s*)?[({{]|\bNameThisThread\s*\("
                  r"|\bmake_(?:unique|shared)\s*<\s*(?:::\s*)?(?:posix\s*::\s*)?NamedThread\s*>\s*\(")
CONTAINER = re.compile(rf"<[^;{{}}()]*\bNamedThread\b[^;{{}}()]*>\s*({IDENTIFIER})\s*[;{{=]")
RAW = re.compile(r"\bpthread_setname_np\b|\bPR_SET_NAME\b")
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "new", "throw", "delete"}
# What follows a function's parameter list before its body or its initializers.
QUALIFIERS = r"(?:\s|const\b|noexcept\b|override\b|final\b|mutable\b|->\s*[\w:<>*&, ]+)*"
HEAD = re.compile(rf"(~?{IDENTIFIER}(?:\s*::\s*~?{IDENTIFIER})*)\s*(\((?:[^()]|\([^()]*\))*\)){QUALIFIERS}"
                  rf"(?::(?!:)(?:[^;{{}}]|\{{[^{{}}]*\}})*)?$")
# A constructor's head up to one of its initializers.
INITIALIZERS = re.compile(rf"({IDENTIFIER})\s*(\((?:[^()]|\([^()]*\))*\)){QUALIFIERS}:(?!:)"
                          rf"(?:[^;{{}}]|\{{[^{{}}]*\}})*$")
# A parameter: a type, then its name (and a default).
PARAMETER = re.compile(rf"(?:const\s+)?(?:{IDENTIFIER}\s*::\s*)*{IDENTIFIER}\s*(?:<.*>)?(?:\s*const\b)?"
                       rf"\s*(?:[*&]+\s*|\s+)(?:{IDENTIFIER})?\s*(?:=.*)?", re.DOTALL)


class Name:
    """A thread name: its text (a prefix when numbered), the files it passed
    through, and the line where it is written."""

    def __init__(self, text, numbered, files, line):
        self.text, self.numbered, self.files, self.line = text, numbered, files, line

    def shown(self):
        return f"{self.text}0" if self.numbered else self.text

    def matches(self, token):
        return re.fullmatch(re.escape(self.text) + r"\d+", token) is not None if self.numbered else token == self.text


def closing(code, at):
    """The index after the bracket that closes the one at `at`."""
    depth = 0
    for index in range(at, len(code)):
        depth += 1 if code[index] in "([{" else -1 if code[index] in ")]}" else 0
        if depth == 0:
            return index + 1
    return len(code)


def arguments(code, text, opening):
    """The arguments (code, text) of the call or parameter list whose bracket
    opens at `opening`, split at the commas outside brackets."""
    end = closing(code, opening) - 1
    parts, depth, start = [], 0, opening + 1
    for index in range(opening + 1, end):
        char = code[index]
        if char == ">" and code[index - 1] == "-":
            continue  # ->
        depth += 1 if char in "<([{" else -1 if char in ">)]}" else 0
        if char == "," and depth == 0:
            parts.append((start, index))
            start = index + 1
    parts.append((start, end))
    return [(code[a:b].strip(), text[a:b].strip()) for a, b in parts if code[a:b].strip()]


def line_of(code, at):
    return code.count("\n", 0, at) + 1


def stem(path):
    return path.rsplit(".", 1)[0]


class Function:
    """A function or constructor that passes a name on: its name, its
    parameters, whether it constructs a class, and the file it is in."""

    def __init__(self, name, params, constructor, path):
        self.name, self.params, self.constructor, self.path = name, params, constructor, path

    def index_of(self, parameter):
        return next((i for i, p in enumerate(self.params) if re.search(rf"\b{parameter}\s*(?:=.*)?$", p)), None)

    def takes(self, count):
        required = sum(1 for p in self.params if "=" not in p)
        return required <= count <= len(self.params)


class Files:
    """The code and text of every file read."""

    def __init__(self, texts):
        self.texts = texts
        self.codes = {path: code_only(text) for path, text in texts.items()}
        self._classes = None

    def is_class(self, name):
        if self._classes is None:
            self._classes = {m.group(1) for code in self.codes.values()
                             for m in re.finditer(rf"\b(?:class|struct)\s+({IDENTIFIER})\s*(?:final\s*)?[:{{]", code)}
        return name in self._classes

    def enclosing_function(self, path, at):
        """The innermost function whose body holds `at`, or None: a brace
        after a parameter list, not a lambda's or a statement's."""
        code = self.codes[path]
        depth, index = 0, at
        while index > 0:
            index -= 1
            if code[index] == "}":
                depth += 1
            elif code[index] == "{" and depth:
                depth -= 1
            elif code[index] == "{":
                found = HEAD.search(code[max(0, index - 3000):index])
                parts = [p.strip() for p in found.group(1).split("::")] if found else []
                if parts and parts[-1] not in KEYWORDS:
                    params = [p for p, _ in arguments(found.group(2), found.group(2), 0)]
                    constructor = (len(parts) > 1 and parts[-2] == parts[-1]) or self.is_class(parts[-1])
                    return Function(parts[-1], params, constructor, path)
        return None

    def member_source(self, path, member):
        """The constructor, in the files of `path`'s name, whose initializers
        set `member` from a parameter, and that parameter's name."""
        for other, code in self.codes.items():
            if stem(other) != stem(path):
                continue
            for match in re.finditer(rf"\b{re.escape(member)}\s*[({{]\s*(?:std\s*::\s*move\s*\(\s*)?({IDENTIFIER})",
                                     code):
                head = INITIALIZERS.search(code[max(0, match.start() - 3000):match.start()])
                if head:
                    params = [p for p, _ in arguments(head.group(2), head.group(2), 0)]
                    constructor = Function(head.group(1).split("::")[-1].strip(), params, True, other)
                    if constructor.index_of(match.group(1)) is not None:
                        return constructor, match.group(1)
        return None

    def calls(self, function):
        """(path, opening bracket) of each call of `function` with as many
        arguments as it takes (a constructor's too: `new Timer(...)`,
        `Timer timer(...)`), not its declarations; a function's in the files
        of its own name, a constructor's in any."""
        found = []
        pattern = re.compile(rf"\b{re.escape(function.name)}\s*(?:{IDENTIFIER}\s*)?[({{]")
        for path, code in self.codes.items():
            if function.name not in code or (not function.constructor and stem(path) != stem(function.path)):
                continue
            for match in pattern.finditer(code):
                before = code[:match.start()].rstrip()
                qualified = re.search(rf"({IDENTIFIER})\s*::\s*$", before)
                if qualified and qualified.group(1) == function.name:
                    continue  # a constructor's definition
                while re.search(rf"{IDENTIFIER}\s*::\s*$", before):
                    before = re.sub(rf"{IDENTIFIER}\s*::\s*$", "", before).rstrip()
                previous = re.search(rf"({IDENTIFIER}|\S)$", before)
                token = previous.group(1) if previous else ""
                variable = match.group(0)[len(function.name):].strip()[:-1].strip()
                if token in ("~", "*", "&", ">") or (re.fullmatch(IDENTIFIER, token) and not variable and
                                                     token not in ("return", "new", "throw")):
                    continue  # a type before the name: a declaration or definition
                given = arguments(code, self.texts[path], match.end() - 1)
                if any(PARAMETER.fullmatch(argument) for argument, _ in given):
                    continue  # a declaration's parameters
                if function.takes(len(given)):
                    found.append((path, match.end() - 1, given))
        return found

    def resolve(self, path, at, argument, seen=()):
        """([Name], [problem]): the names an argument (code, text) at `at` in
        `path` stands for, or why they cannot be read."""
        code, text = argument
        line = line_of(self.codes[path], at)
        literal = re.fullmatch(rf"(?:std\s*::\s*string\s*\(\s*)?({LITERAL})\s*\)?", text)
        if literal:
            return [Name(literal.group(1)[1:-1], False, [path], line)], []
        numbered = re.fullmatch(rf"(?:posix\s*::\s*)?NumberedThreadName\s*\(\s*({LITERAL})\s*,.*", text, re.DOTALL)
        if numbered:
            return [Name(numbered.group(1)[1:-1], True, [path], line)], []
        unread = [f"{path}:{line}: a thread's name the map check cannot read ({text}): give it as a literal, "
                  f"posix::NumberedThreadName(\"prefix\", n) or a parameter whose callers do"]
        variable = re.fullmatch(rf"(?:std\s*::\s*(?:move|string)\s*\(\s*)?({IDENTIFIER})\s*\)?", code)
        function = self.enclosing_function(path, at) if variable and (path, at) not in seen else None
        if function is None:
            return [], unread
        parameter = variable.group(1)
        if function.index_of(parameter) is None:
            source = self.member_source(path, parameter)
            if source is None:
                return [], unread
            function, parameter = source
        index = function.index_of(parameter)
        names, problems = [], []
        for call_path, opening, given in self.calls(function):
            more, failed = self.resolve(call_path, opening, given[index], seen + ((path, at),)) \
                if index < len(given) else ([], [])
            names += [Name(n.text, n.numbered, n.files + [path], n.line) for n in more]
            problems += failed
        return (names, problems) if names or problems else ([], unread)


def thread_names(texts):
    """([Name], [problem]) of the threads the files of `texts` (path: text)
    name."""
    files = Files(texts)
    names, problems = [], []
    containers = {}  # the names of the containers of threads that the files of a name declare
    for path, code in files.codes.items():
        if "NamedThread" in code:
            containers.setdefault(stem(path), set()).update(CONTAINER.findall(code))
    for path, code in files.codes.items():
        if path in HELPERS or not (containers.get(stem(path)) or "NamedThread" in code or
                                   "NameThisThread" in code or "_setname_" in code or "PR_SET_NAME" in code):
            continue
        text = texts[path]
        sites = [(match.end() - 1, False) for match in MADE.finditer(code)]
        for container in sorted(containers.get(stem(path), ())):
            sites += [(m.end() - 1, True) for m in
                      re.finditer(rf"\b{container}\s*(?:\.|->)\s*emplace(?:_back|_front)?\s*\(", code)]
        for opening, emplaced in sorted(sites):
            given = arguments(code, text, opening)
            if not given or PARAMETER.fullmatch(given[0][0]) or \
                    (emplaced and any("NamedThread" in argument for argument, _ in given)):
                continue  # no thread started; a declaration; a thread made in the arguments, read there
            found, unread = files.resolve(path, opening, given[0])
            names += [Name(n.text, n.numbered, n.files if path in n.files else n.files + [path], n.line)
                      for n in found]
            problems += unread
        for match in RAW.finditer(code):
            problems.append(f"{path}:{line_of(code, match.start())}: names a thread with {match.group(0)}: start it as "
                            f"a posix::NamedThread, whose name the map check reads")
    return names, problems
