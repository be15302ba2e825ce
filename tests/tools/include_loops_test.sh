#!/bin/bash
# The folder include-loop check: it finds a loop through three folders in a small tree,
# passes a tree whose folders include each other one way only, and passes the repository.
set -u
check="python3 ${KILN_ROOT}/tools/include_loops.py"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/module/a" "$tree/module/b" "$tree/module/c" "$tree/engine/core"
echo '#include "module/b/B.h"' > "$tree/module/a/A.h"
echo '#include "module/c/C.h"' > "$tree/module/b/B.cpp"
echo '#include "engine/core/Core.h"' > "$tree/module/c/C.h"
echo '#include <vector>' > "$tree/engine/core/Core.h"

out=$($check --root "$tree")
[ $? -eq 0 ] || { echo "a one-way tree was reported: $out"; exit 1; }

echo '#include "module/a/A.h"' >> "$tree/module/c/C.h"
out=$($check --root "$tree")
[ $? -eq 1 ] || { echo "the loop a -> b -> c -> a was not reported"; exit 1; }
for part in "module/a, module/b, module/c" "module/c -> module/a (module/c/C.h)"; do
  grep -qF "$part" <<<"$out" || { echo "the report lacks '$part': $out"; exit 1; }
done

$check --root "${KILN_ROOT}" || exit 1
