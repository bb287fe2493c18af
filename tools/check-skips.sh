#!/usr/bin/env bash
# Reads the per-case results the test programs wrote (GoogleTest XML, one file per ctest entry in
# BUILD/test-results), prints every skipped case with its reason, and fails when a case skipped
# that tests/skips.txt does not allow, or allows for another reason.
#   tools/check-skips.sh BUILD_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
results="${1:?usage: tools/check-skips.sh BUILD_FOLDER}/test-results"
allowed=tests/skips.txt

if ! compgen -G "$results/*.xml" >/dev/null; then
  echo "check-skips: no test results in $results" >&2
  exit 1
fi

# One line per skipped case: "Suite.Case<TAB>reason". GoogleTest writes a skipped case as a
# <testcase ... result="skipped" ... classname="Suite"> line followed by
# <skipped message="FILE:LINE&#x0A;REASON">.
skipped=$(awk '
  function attr(line, key,   m) {
    if (match(line, " " key "=\"[^\"]*\"")) { m = substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4); return m }
    return ""
  }
  function unescape(s) {
    gsub(/&#x0A;/, " ", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  /<testcase / { pending = (attr($0, "result") == "skipped") ? attr($0, "classname") "." attr($0, "name") : ""; next }
  /<skipped / && pending != "" {
    reason = unescape(attr($0, "message"))
    sub(/^[^ ]*:[0-9]+ /, "", reason)   # the FILE:LINE GoogleTest puts first
    print pending "\t" reason
    pending = ""
  }
' "$results"/*.xml | sort -u)

if [ -z "$skipped" ]; then
  echo "check-skips: no case skipped"
  exit 0
fi

# tests/skips.txt: "PATTERN | REASON" per line; PATTERN is a shell pattern over Suite.Case, and the
# case's skip message must contain REASON.
unlisted=0
count=0
while IFS=$'\t' read -r name reason; do
  count=$((count + 1))
  ok=0
  while IFS='|' read -r pattern text; do
    pattern="${pattern%"${pattern##*[![:space:]]}"}"
    text="${text#"${text%%[![:space:]]*}"}"
    [ -n "$pattern" ] || continue
    # shellcheck disable=SC2053  # the pattern is matched as a pattern on purpose
    if [[ $name == $pattern && $reason == *"$text"* ]]; then ok=1; break; fi
  done < <(grep -v '^[[:space:]]*\(#\|$\)' "$allowed")
  if [ "$ok" -eq 1 ]; then
    echo "skipped: $name: $reason"
  else
    echo "skipped, not allowed by $allowed: $name: $reason" >&2
    unlisted=$((unlisted + 1))
  fi
done <<<"$skipped"
echo "check-skips: $count case(s) skipped, $unlisted not allowed"
[ "$unlisted" -eq 0 ]
