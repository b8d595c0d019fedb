#!/usr/bin/env bash
# The acceptance run in English and in Chinese: every check holds in both, each against the texts
# of its language, and the same session leaves the same config.json in both but for the names
# applications show (what is stored never depends on the language).
set -uo pipefail
build=$(cd "${1:?build directory}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-languages.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

for lang in en_US.UTF-8 zh_CN.UTF-8; do
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=$lang ACCEPTANCE_OUT="$scratch/$lang" \
    bash "$root/scripts/acceptance" "$build" >"$scratch/$lang.log" 2>&1
  status=$?
  if [ "$status" -ne 0 ]; then
    cat "$scratch/$lang.log" >&2
    echo "FAIL: the acceptance run under LANG=$lang ended with $status" >&2
    exit 1
  fi
  grep -q "texts in $([ "$lang" = en_US.UTF-8 ] && echo English || echo Chinese)" "$scratch/$lang.log" \
    || { echo "FAIL: LANG=$lang did not choose its language" >&2; exit 1; }
done

python3 - "$scratch/en_US.UTF-8/config.json" "$scratch/zh_CN.UTF-8/config.json" <<'PY'
import json, re, sys

def without_names(value):
    """The names applications show set aside, and each run's own scratch folder."""
    if isinstance(value, dict):
        return {k: ("<name>" if k == "name" else without_names(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [without_names(v) for v in value]
    if isinstance(value, str):
        return re.sub(r"/tolvane-e2e\.[^/]+/", "/<scratch>/", value)
    return value

english, chinese = (json.load(open(path, encoding="utf-8")) for path in sys.argv[1:3])
if not english.get("pinned"):
    sys.exit("FAIL: the session pinned nothing, so there was nothing to compare")
if list(english) != list(chinese) or without_names(english) != without_names(chinese):
    print(json.dumps(english, ensure_ascii=False, indent=2), file=sys.stderr)
    print(json.dumps(chinese, ensure_ascii=False, indent=2), file=sys.stderr)
    sys.exit("FAIL: config.json differs between English and Chinese")
print(f"ok: both languages pass; config.json the same in both ({len(english['pinned'])} pinned, keys {list(english)})")
PY
