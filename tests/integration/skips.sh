# shellcheck shell=bash
# Sourced by the shell tests (through common.sh, or alone before it): the
# skip of a part or of the whole test. Where CI is set (CI=true, as CI runs),
# a skip whose reason docs/development.md does not list under "Skips CI
# allows" fails the test instead, so that a part skipped for a new reason is
# seen and not counted as passed. A reason is listed as it stands, or given
# after what it skips ("late mount: <reason>").
fail=${fail:-0}
skips_doc="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/docs/development.md"

ci_run() { case "${CI:-}" in "" | false | 0) return 1 ;; esac; }

# skip_allowed REASON: whether REASON may be skipped where CI is set.
skip_allowed() {
  local listed
  while IFS= read -r listed; do
    if [ "$1" = "$listed" ] || [[ "$1" == *": $listed" ]]; then return 0; fi
  done < <(awk '/^#/ { inside = ($0 == "### Skips CI allows") }
    inside && /^\| `[^`]+` \|/ { sub(/^\| `/, ""); sub(/` \|.*/, ""); print }' "$skips_doc")
  return 1
}

# skip REASON: reports a part of the test skipped, or, where CI is set and
# REASON is not listed, fails the test (fail=1).
skip() {
  if ci_run && ! skip_allowed "$1"; then
    echo "FAIL: skipped under CI: $1 (make it run here, or list its reason with why under \"Skips CI allows\" in $skips_doc)"
    fail=1
  else
    echo "SKIP: $1"
  fi
}

# skip_test REASON: ends the whole test as skipped (77), or as failed where
# skip refuses it.
skip_test() {
  skip "$1"
  [ "$fail" -eq 0 ] && exit 77
  exit 1
}
