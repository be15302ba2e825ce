#!/usr/bin/env bash
# Checks that every C++ source the repository keeps is formatted with its .clang-format.
# Usage: tools/check_format.sh [--fix] [--help]
#   (no option)  lists the files clang-format would change; exit 1 when there is any
#   --fix        formats those files in place
set -euo pipefail
case "${1:-}" in
  -h | --help)
    sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  "" | --fix) ;;
  *)
    echo "check_format: unknown option $1 (see --help)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check_format: clang-format is not installed (tools/setup.sh installs it)" >&2
  exit 2
fi
changed=()
while IFS= read -r -d '' f; do
  clang-format --style=file "$f" | cmp -s - "$f" || changed+=("$f")
done < <(
  # The files git keeps; outside a checkout, the sources below the repository's folders.
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' '*.hpp' '*.cc'
  else
    find . -path ./build -prune -o -path './build-*' -prune -o -path ./out -prune -o \
      -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0
  fi
)
if [ "${#changed[@]}" -eq 0 ]; then
  echo "check_format: every source is formatted ($(clang-format --version | head -n 1))"
  exit 0
fi
if [ "${1:-}" = --fix ]; then
  clang-format --style=file -i "${changed[@]}"
  echo "check_format: formatted ${#changed[@]} files"
  exit 0
fi
printf 'check_format: not formatted: %s\n' "${changed[@]}"
echo "check_format: ${#changed[@]} files differ from .clang-format (tools/check_format.sh --fix)"
exit 1
