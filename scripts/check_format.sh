#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is as .clang-format writes it; names each file
# that is not and exits 1. Formatting a file: clang-format-14 -i FILE. The version is pinned because
# another clang-format release writes some lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=clang-format-14
if ! command -v "$formatter" > /dev/null; then
  echo "check_format: $formatter is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 -P "$(nproc)" -n 50 "$formatter" --dry-run -Werror --ferror-limit=1
