#!/usr/bin/env bash
# Fails when lupdate finds a marked text without a finished English translation: it runs over
# the sources into a copy of the translation file, so the checked-in file is left as it is.
set -euo pipefail
root=$1
lupdate=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/translations/tolvane_en.ts" "$work/tolvane_en.ts"
(cd "$root" && "$lupdate" -no-obsolete -locations none base config host native -ts "$work/tolvane_en.ts") >"$work/log" 2>&1 || {
  cat "$work/log"
  exit 1
}
cat "$work/log"
grep -q 'Found [0-9]* source text' "$work/log" || { echo "lupdate found no texts"; exit 1; }
if grep -q 'new and' "$work/log" && ! grep -q '(0 new and' "$work/log"; then
  echo "texts without a translation: run lupdate on translations/tolvane_en.ts and translate them"
  exit 1
fi
if grep -n -B2 'type="unfinished"' "$work/tolvane_en.ts"; then
  echo "unfinished translations above"
  exit 1
fi
echo "all texts translated"
