"""What the project's checks read of a C++ file: its code without comments,
literals and preprocessor lines, each blanked so that line numbers hold."""
import functools
import re

# Comments, string and character literals (a quote after a digit separates
# digits: 1'000), and preprocessor lines with their continuations.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|(?<![0-9A-Za-z])\'(?:\\.|[^\'\\\n])*\''
                      r"|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", re.DOTALL | re.MULTILINE)


@functools.lru_cache(maxsize=None)  # the map check reads each file more than once
def code_only(text):
    """`text` with its comments, literals and preprocessor lines blanked (the
    quotes of a literal kept), its lines where they were."""
    def blank(match):
        kept = match.group(0)
        quotes = kept[0] + kept[-1] if kept[:1] in "\"'" else ""
        inner = re.sub(r"[^\n]", " ", kept[len(quotes) // 2:len(kept) - len(quotes) // 2])
        return quotes[:1] + inner + quotes[1:]
    return NOT_CODE.sub(blank, text)
