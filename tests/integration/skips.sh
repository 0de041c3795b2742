# shellcheck shell=bash
# Sourced by the shell tests (through common.sh, or alone before it): the
# skip of a part or of the whole test. Where CI is set (CI=true, as CI runs),
# a skip fails the test instead unless docs/development.md lists its reason
# under "Skips CI allows" with the test (its script's name) among those that
# may give it, so that a part skipped for a new reason, or by another test,
# is seen and not counted as passed. ZUL_SKIPS_DOC names another document,
# for the checks that plant skips.
fail=${fail:-0}
skips_doc="${ZUL_SKIPS_DOC:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/docs/development.md}"

ci_run() { case "${CI:-}" in "" | false | 0) return 1 ;; esac; }

# skip_allowed REASON: whether this test may skip for REASON where CI is set.
skip_allowed() {
  local reason test
  while IFS=$'\t' read -r reason test; do
    if [ "$1" = "$reason" ] && [ "$(basename "$0")" = "$test" ]; then return 0; fi
  done < <(awk '/^#/ { inside = ($0 == "### Skips CI allows") }
    inside && /^\| `[^`]+` \| / {
      split($0, cells, " \\| ")
      reason = cells[1]; sub(/^\| `/, "", reason); sub(/`$/, "", reason)
      while (match(cells[2], /`[^`]+`/)) {
        print reason "\t" substr(cells[2], RSTART + 1, RLENGTH - 2)
        cells[2] = substr(cells[2], RSTART + RLENGTH)
      }
    }' "$skips_doc")
  return 1
}

# skip REASON [WHAT]: reports a part of the test (WHAT) skipped for REASON,
# or, where CI is set and this test may not skip for REASON, fails the test
# (fail=1).
skip() {
  local shown="${2:+$2: }$1"
  if ci_run && ! skip_allowed "$1"; then
    echo "FAIL: skipped under CI: $shown (make it run here, or list its reason with $(basename "$0") and why under \"Skips CI allows\" in $skips_doc)"
    fail=1
  else
    echo "SKIP: $shown"
  fi
}

# skip_test REASON: ends the whole test as skipped (77), or as failed where
# skip refuses it.
skip_test() {
  skip "$1"
  [ "$fail" -eq 0 ] && exit 77
  exit 1
}
