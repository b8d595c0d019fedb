#!/usr/bin/env bash
# scripts/ctest_retry runs a failed test once more, fails only on a second failure, and names the
# tests that passed only on their second try.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A project whose tests pass, fail once ("flaky": the first run leaves a mark) or always fail.
project() {
  rm -rf "$dir/src" "$dir/build" "$dir"/mark-*
  mkdir -p "$dir/src"
  {
    echo 'cmake_minimum_required(VERSION 3.20)'
    echo 'project(retry NONE)'
    echo 'enable_testing()'
    echo 'add_test(NAME steady COMMAND true)'
    for name in "$@"; do
      case $name in
      flaky*) echo "add_test(NAME $name COMMAND sh -c \"[ -e $dir/mark-$name ] || { touch $dir/mark-$name; exit 1; }\")" ;;
      broken*) echo "add_test(NAME $name COMMAND false)" ;;
      esac
    done
  } >"$dir/src/CMakeLists.txt"
  cmake -S "$dir/src" -B "$dir/build" >/dev/null || fail "cmake could not configure the sample"
}

project flaky_one flaky_two
out=$("$root/scripts/ctest_retry" "$dir/build" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "a test that passed on its second try failed the run ($status)"
grep -qx "Passed only on their second try:" <<<"$out" || fail "the run did not name the retried tests: $out"
[ "$(sed -n '/^Passed only on their second try:$/,$p' <<<"$out" | tail -n +2 | tr -d ' ' | sort | tr '\n' ' ')" \
  = "flaky_one flaky_two " ] || fail "wrong tests named: $out"

project flaky_one broken
out=$("$root/scripts/ctest_retry" "$dir/build" 2>&1)
[ $? -ne 0 ] || fail "a test that failed twice passed the run"
[ "$(sed -n '/^Passed only on their second try:$/,$p' <<<"$out" | tail -n +2 | tr -d ' ')" = flaky_one ] \
  || fail "only flaky_one passed on its second try: $out"

project
out=$("$root/scripts/ctest_retry" "$dir/build" 2>&1)
[ $? -eq 0 ] || fail "a passing run failed"
grep -q "second try" <<<"$out" && fail "a run without retries named some: $out"
echo "ok: retries once, fails on a second failure, names the tests that passed only on their second try"
