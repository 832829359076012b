#!/usr/bin/env bash
# scripts/lint over a small repository of its own: a changed line is checked with
# clang-format and clang-tidy, a line outside the change (an old one, or one of a
# moved file) is not, --fix rewrites the change, and a missing base is refused.
# Usage: lint_test.sh SOURCE_ROOT
set -euo pipefail
src="$1"
for tool in git clang-format-diff clang-tidy-diff python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/bootstrap.sh installs it)"; exit 77; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/zemfo-lint-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
repo="$work/repo"
mkdir -p "$repo/scripts" "$repo/.ci" "$repo/build" "$repo/old"
cp "$src/scripts/lint" "$repo/scripts/"
cp "$src/.clang-format" "$src/.clang-tidy" "$repo/"
cd "$repo"
git init -q
git config user.email lint@test
git config user.name lint
# Old lines in the tree's own style break .clang-format's rules; they stay as they are.
printf '#include <string>\nint  Old() { return 1; }\nstd::size_t Length(std::string s) { return s.size(); }\n' > a.cpp
printf '#include <string>\nint  Moved() { return 2; }\n' > old/b.cpp
cat > build/compile_commands.json <<JSON
[{"directory": "$repo", "file": "a.cpp", "command": "clang++ -std=c++20 -c a.cpp"},
 {"directory": "$repo", "file": "new/b.cpp", "command": "clang++ -std=c++20 -c new/b.cpp"}]
JSON
git add -A
git commit -qm base
git rev-parse HEAD > .ci/lint-base

# The lint reads ZEMFO_BUILD; the suite may run with the caller's build folder in it.
export ZEMFO_BUILD="$repo/build"
failures=0
# expect NAME WANTED_EXIT [ARGS...]: runs the lint of the repository as it stands.
expect() {
  local name="$1" want="$2" got=0
  shift 2
  scripts/lint "$@" > "$work/out" 2>&1 || got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL $name: exit $got, wanted $want" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# shows PATTERN WHAT: the last lint's output (or FILE's lines, with a third
# argument) holds PATTERN.
shows() {
  local file="${3:-$work/out}"
  if ! grep -q -- "$1" "$file"; then
    echo "FAIL $2" >&2
    cat "$file" >&2
    failures=$((failures + 1))
  fi
}

expect "no change passes" 0
echo 'int  Added() { return 3; }' >> a.cpp
expect "a new unformatted line fails" 1
shows 'int Added' "the format diff shows the line"
expect "--fix rewrites it" 0 --fix
shows '^int Added() { return 3; }$' "--fix rewrites the new line" a.cpp
shows '^int  Old()' "--fix leaves an old line" a.cpp
expect "after --fix it passes" 0
git mv old new
expect "a moved file's old lines are not looked at" 0
echo 'std::size_t Size(std::string t) { return t.size(); }' >> new/b.cpp
expect "a tidy finding on a changed line fails" 1
shows 'performance-unnecessary-value-param' "the tidy finding is shown"
git checkout -q -- new/b.cpp 2>/dev/null || git show HEAD:old/b.cpp > new/b.cpp
expect "the old finding of a.cpp is not looked at" 0
expect "a base not in the clone is refused" 2 0123456789abcdef0123456789abcdef01234567
exit $((failures > 0))
