#!/bin/bash
# Every C++ source of the tree is laid out as .clang-format says: a layout
# change shows as its own commit, not inside another's diff.
# Usage: formatting_test.sh SOURCE_DIR
set -u
root=$(realpath "$1")
cd "$root" || exit 1
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
[ "${#sources[@]}" -gt 0 ] || { echo "FAILED: no sources found"; exit 1; }
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "FAILED: the files above are not laid out as .clang-format says (clang-format -i FILE)"
  exit 1
fi
echo "${#sources[@]} files laid out as .clang-format says"
