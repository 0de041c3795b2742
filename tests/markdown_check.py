#!/usr/bin/env python3
"""Checks README.md and docs/*.md as a reader pastes from them.

Code goes in fenced blocks only: an indented block is pasted with its
indentation, so a heredoc's end line never matches and the shell waits for
ever. Every `bash` block is read by `bash -n` without a word, and every
relative link names a file, and a heading in it, that exists.

  tests/markdown_check.py ROOT
"""
import pathlib
import re
import subprocess
import sys


def anchor(heading):
    """The anchor that GitHub gives a heading."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def check(path, root):
    faults = []
    lines = path.read_text(encoding="utf-8").split("\n")
    fence = None  # the info string of the open fence
    block = []
    previous = ""
    for number, line in enumerate(lines, 1):
        where = f"{path.relative_to(root)}:{number}"
        if line.startswith("```"):
            if fence is None:
                fence = line[3:].strip()
                block = []
                start = where
            else:
                if fence == "bash":
                    run = subprocess.run(["bash", "-n"], input="\n".join(block) + "\n", capture_output=True,
                                         text=True, check=False)
                    if run.returncode != 0 or run.stderr:
                        faults.append(f"{start}: bash -n: {run.stderr.strip()}")
                fence = None
            continue
        if fence is not None:
            block.append(line)
        elif line.startswith("    ") and not previous.strip():
            faults.append(f"{where}: an indented code block: fence it")
        else:
            for target in re.findall(r"\]\(([^)\s]+)\)", line):
                if re.match(r"[a-z]+:", target):
                    continue
                file_part, _, fragment = target.partition("#")
                linked = (path.parent / file_part).resolve() if file_part else path
                if not linked.exists():
                    faults.append(f"{where}: {target}: no such file")
                elif fragment and linked.suffix == ".md":
                    headings = [anchor(h) for h in re.findall(r"^#+ (.*)$", linked.read_text(encoding="utf-8"),
                                                              re.MULTILINE)]
                    if fragment not in headings:
                        faults.append(f"{where}: {target}: no such heading")
        previous = line
    if fence is not None:
        faults.append(f"{start}: a fence that is never closed")
    return faults


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = []
    for path in [root / "README.md", *sorted((root / "docs").glob("*.md"))]:
        faults += check(path, root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
