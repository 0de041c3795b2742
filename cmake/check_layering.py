#!/usr/bin/env python3
"""Checks that each module's DEPS are exactly the modules its files include,
and that the modules form layers: each depends only on modules declared
before it, so that none depends on itself through others.

Usage: check_layering.py <source folder> <module list> <include root>...
The module list (written by cmake/ZulModules.cmake) holds one line per module,
in the order of declaration: "<name> <file>,<file>... <dep>,<dep>...". Includes
are resolved as the compiler does: a quoted one beside the including file
first, then below each root; one in angle brackets below each root only (every
module sees every root, so `#include <ara/log/line_rate.h>` compiles as well as
the quoted form). An include of a project file that no module owns fails too.
"""
import graphlib
import os
import re
import sys

# The quote or bracket that opens an include, and its path.
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)


def main(source, module_list, roots):
    owner, files, deps = {}, {}, {}
    problems = []
    with open(module_list, encoding="utf-8") as lines:
        for line in lines:
            fields = line.split(" ")
            if len(fields) != 3:
                continue
            name, owned, declared = (field.strip() for field in fields)
            files[name] = [f for f in owned.split(",") if f]
            deps[name] = {d for d in declared.split(",") if d}
            for path in files[name]:
                if path in owner:
                    problems.append(f"{path}: owned by both {owner[path]} and {name}")
                owner[path] = name
    if not files:
        return [f"{module_list}: no modules"]

    for name, paths in files.items():
        used = set()
        for path in paths:
            with open(os.path.join(source, path), encoding="utf-8") as text:
                includes = INCLUDE.findall(text.read())
            for opening, include in includes:
                written = f'"{include}"' if opening == '"' else f"<{include}>"
                candidates = [os.path.join(os.path.dirname(path), include)] if opening == '"' else []
                candidates += [os.path.join(root, include) for root in roots]
                for candidate in map(os.path.normpath, candidates):
                    if os.path.isfile(os.path.join(source, candidate)):
                        target = owner.get(candidate)
                        if target is None:
                            problems.append(f"{path}: includes {written}, which no module owns")
                        elif target != name:
                            used.add(target)
                            if target not in deps[name]:
                                problems.append(f"{path}: includes {written} of {target}, missing from DEPS of {name}")
                        break
        for unused in sorted((deps[name] & files.keys()) - used):
            problems.append(f"{name}: DEPS name {unused}, but no file of {name} includes it")
    return problems + layering_problems(list(files), {name: deps[name] & files.keys() for name in files})


def layering_problems(order, deps):
    """A dependency on a module declared later (or on itself), then a cycle."""
    problems = []
    position = {name: index for index, name in enumerate(order)}
    for name in order:
        for dep in sorted(deps[name]):
            if dep == name:
                problems.append(f"{name}: DEPS name {name} itself")
            elif position[dep] > position[name]:
                problems.append(f"{name}: DEPS name {dep}, which is declared after it: a module depends only on "
                                "modules declared before it (lower layers first)")
    cycle = first_cycle(order, deps)
    if cycle:
        problems.append("modules depend on each other in a cycle: " + " -> ".join(cycle))
    return problems


def first_cycle(order, deps):
    """A way from a module through its DEPS back to it, beginning at the first
    declared of its modules; None without a cycle (a module naming itself
    is said apart)."""
    graph = {name: deps[name] - {name} for name in order}
    try:
        graphlib.TopologicalSorter(graph).prepare()
    except graphlib.CycleError as error:
        # The sorter's way follows dependants; a dependency's is the reverse.
        way = list(reversed(error.args[1]))[:-1]
        start = min(range(len(way)), key=lambda at: order.index(way[at]))
        way = way[start:] + way[:start]
        return way + [way[0]]
    return None


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    found = main(sys.argv[1], sys.argv[2], sys.argv[3:])
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
