#!/usr/bin/env bash
# The test command's short fuzzing (scripts/fuzz --tree), on a stand-in tree whose targets are
# scripts: every target runs for the seconds asked even when one before it fails; a failing
# target's log and crash input stay in the tree's failed/TARGET/, a passing one's go; the run fails
# then, and passes when every target does. A tree given is built, never configured again.
# Usage: fuzz_test.sh [SCRIPT]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runner=${1:-$here/../../scripts/fuzz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAILED: $1"
  if [ -s "$work/out" ]; then sed 's/^/    | /' "$work/out"; fi
  failures=$((failures + 1))
}

# The stand-in tree: ninja "builds" each target by noting it; a target notes its arguments and
# either passes or leaves a crash input at its artifact prefix and fails.
tree=$work/tree
mkdir -p "$tree/fuzz"
cat >"$tree/build.ninja" <<'EOF'
rule note
  command = echo $out >>built.txt
build fuzz_good: note
build fuzz_bad: note
build fuzz_late: note
EOF
for target in fuzz_good fuzz_bad fuzz_late; do
  cat >"$tree/fuzz/$target" <<'EOF'
#!/usr/bin/env bash
name=$(basename "$0")
echo "$name $*" >>"$(dirname "$0")/../ran.txt"
prefix=
for arg in "$@"; do
  case $arg in -artifact_prefix=*) prefix=${arg#-artifact_prefix=} ;; esac
done
if [ "$name" = fuzz_bad ]; then
  echo "crash found" >"${prefix}crash-1"
  echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
  exit 1
fi
echo "Done 100 runs in 1 second(s)"
EOF
  chmod +x "$tree/fuzz/$target"
done

"$runner" --tree "$tree" 3 fuzz_good fuzz_bad fuzz_late >"$work/out" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a failing target did not fail the run"
for target in fuzz_good fuzz_bad fuzz_late; do
  grep -q "^$target -max_total_time=3 " "$tree/ran.txt" 2>/dev/null || fail "$target did not run for 3 seconds"
  grep -qx "$target" "$tree/built.txt" 2>/dev/null || fail "$target was not built in the tree given"
done
[ -f "$tree/failed/fuzz_bad/crash-1" ] || fail "the failing target's crash input is not kept"
grep -q "heap-buffer-overflow" "$tree/failed/fuzz_bad/fuzz.log" 2>/dev/null || fail "the failing target's log is not kept"
[ ! -e "$tree/failed/fuzz_good" ] && [ ! -e "$tree/failed/fuzz_late" ] || fail "a passing target's folder is left"
grep -q "1 failed: fuzz_bad" "$work/out" || fail "the summary does not name the failing target"
[ ! -e "$tree/CMakeCache.txt" ] || fail "the tree given was configured again"

rm -rf "$tree/ran.txt" "$tree/built.txt" "$tree/failed"
"$runner" --tree "$tree" 2 fuzz_good fuzz_late >"$work/out" 2>&1 || fail "passing targets failed the run"
[ ! -e "$tree/failed" ] || fail "the failed folder is left after a clean run"
[ "$(wc -l <"$tree/ran.txt")" -eq 2 ] || fail "not exactly the two targets ran"

"$runner" --tree >"$work/out" 2>&1
[ $? -eq 2 ] || fail "--tree without a folder is not a usage error"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "scripts/fuzz: all cases passed"
