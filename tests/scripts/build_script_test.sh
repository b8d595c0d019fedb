#!/usr/bin/env bash
# scripts/build run on a scratch project: a compile error must fail it, a clean build and a rebuild with nothing to do must pass.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-build-script.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/scripts"
cp "$root/scripts/build" "$scratch/scripts/build"
cat >"$scratch/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(scratch CXX)
add_executable(scratch main.cpp)
CMAKE
echo 'int main() { return undeclared_name; }' >"$scratch/main.cpp"

fail() { echo "FAIL: $*" >&2; exit 1; }
build() { TABULO_BUILD_DIR="$scratch/build" "$scratch/scripts/build" >"$scratch/out.log" 2>&1; }

build && fail "scripts/build exited 0 although the compile failed: $(cat "$scratch/out.log")"
grep -q undeclared_name "$scratch/out.log" || fail "the compiler's message was not shown"
echo 'int main() { return 0; }' >"$scratch/main.cpp"
build || fail "scripts/build failed on a sound file: $(cat "$scratch/out.log")"
build || fail "scripts/build failed when there was nothing to do: $(cat "$scratch/out.log")"
[ -x "$scratch/build/scratch" ] || fail "no program was built"
echo "build script: 3 passed, 0 failed"
