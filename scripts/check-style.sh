#!/usr/bin/env bash
# The style checks that `make test` runs (as the ctest tests check_format and check_naming):
#   scripts/check-style.sh format              clang-format over every C++ file of ours
#   scripts/check-style.sh naming BUILD_DIR    clang-tidy's naming rules (.clang-tidy) over the
#                                              lines changed since the merge base with main
# Exits 1 and lists the places when a check fails; 2 when it cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."

cpp_files=('*.cpp' '*.h' '*.c' '*.cc' '*.hpp')

# Every C++ file of ours: tracked, or new and not ignored; NUL-separated.
our_files() {
  git ls-files -z --cached --others --exclude-standard -- "${cpp_files[@]}"
}

check_format() {
  command -v clang-format >/dev/null || { echo "clang-format is missing: run scripts/install-deps.sh"; exit 2; }
  local report
  report=$(our_files |
    xargs -0 -r -n 100 -P "$(nproc)" clang-format --dry-run 2>&1 | grep -E '^[^ ].*: (warning|error):' || true)
  if [[ -n "$report" ]]; then
    echo "$report"
    echo "These files are not as clang-format writes them: run clang-format -i on them."
    exit 1
  fi
  echo "clang-format: every file as it writes it."
}

# The commit the change started from: the merge base with main (or origin/main). On main itself
# (a fresh clone, as CI has) and without either, the commit before HEAD: the last commit is the
# change, and a merge brings its whole branch.
change_base() {
  local ref base
  for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$ref")
      if [[ "$base" != "$(git rev-parse HEAD)" ]]; then
        echo "$base"
        return
      fi
      break
    fi
  done
  git rev-parse -q --verify 'HEAD~1^{commit}' || true
}

# The change as a diff with no context: committed and uncommitted edits since the base, and new
# files not yet added.
change_diff() {
  local base=$1
  git diff -U0 --no-color "$base" -- "${cpp_files[@]}"
  local file
  while IFS= read -r -d '' file; do
    git diff -U0 --no-color --no-index /dev/null "$file" || true
  done < <(git ls-files -z --others --exclude-standard -- "${cpp_files[@]}")
}

check_naming() {
  local build_dir=$1
  command -v clang-tidy-diff >/dev/null || { echo "clang-tidy is missing: run scripts/install-deps.sh"; exit 2; }
  [[ -f "$build_dir/compile_commands.json" ]] || { echo "no $build_dir/compile_commands.json: configure the build first"; exit 2; }
  local base
  base=$(change_base)
  if [[ -z "$base" ]]; then
    echo "clang-tidy naming: no earlier commit to compare with."
    return
  fi
  # clang cannot read GCC's precompiled headers (cmake/PrecompiledHeaders.cmake), and fails on
  # every file that names one: it reads the commands without them, as with -DTK_PCH=OFF.
  local commands
  commands=$(mktemp -d)
  trap "rm -rf '$commands'" EXIT
  sed -E 's# -include [^ "]*/cmake_pch\.hxx##g' "$build_dir/compile_commands.json" \
    >"$commands/compile_commands.json"
  # Only the lines the change writes count: older names stay until their lines are rewritten.
  local report
  report=$(change_diff "$base" |
    clang-tidy-diff -p1 -path "$commands" -j "$(nproc)" -quiet 2>/dev/null |
    grep -E '\[readability-identifier-naming\]$' | sort -u || true)
  if [[ -n "$report" ]]; then
    echo "$report"
    echo "Names that break the rules of .clang-tidy (free functions are camelBack)."
    exit 1
  fi
  echo "clang-tidy naming: the lines changed since $(git rev-parse --short "$base") follow the rules."
}

case "${1:-}" in
  format) check_format ;;
  naming) check_naming "${2:?the build folder}" ;;
  *) echo "usage: $0 format | naming BUILD_DIR"; exit 2 ;;
esac
