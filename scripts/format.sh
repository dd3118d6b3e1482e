#!/usr/bin/env bash
# Formats the C and C++ sources of the tree with clang-format, each file by
# the .clang-format nearest above it (the root one unless a folder pins its
# own). With --check it changes nothing and fails, listing the files, when
# one is not formatted so.
#   scripts/format.sh            format every file in place
#   scripts/format.sh --check    the dry run the test script makes
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
elif [ $# -gt 0 ]; then
  echo "usage: scripts/format.sh [--check]" >&2
  exit 2
fi

# Every C and C++ file of the tree: the tracked ones in a clone, else all
# below the root but the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
else
  mapfile -d '' files < <(find . \( -path './build*' -o -path './out' \) -prune -o \
    -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print0)
fi

if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i --style=file
  exit 0
fi

bad=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run --style=file 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "Not formatted as their .clang-format says (run scripts/format.sh):" >&2
  printf '  %s\n' $bad >&2
  exit 1
fi
echo "Format check: ${#files[@]} files as their .clang-format says."
