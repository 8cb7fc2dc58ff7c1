#!/usr/bin/env bash
# The long reliability campaign: the monkey over many seeds, the monkey's
# keys through tmux, kills and failing writes at every call of long runs,
# damaged files, signals, kills of backups, the strace sweep over every call
# of the program, of the commands that write files and of a GEDCOM import,
# the fuzz replay
# with many mutations, the reading commands while the program commits and,
# where clang is installed, libFuzzer on every target. Prints the figures at
# the end; exits non-zero on any violation.
#
#   tests/reliability.sh            everything, about half an hour
#   RELIABILITY_SCALE=0.1 tests/reliability.sh   a tenth of it
#
# Settings: KL_BUILD_DIR (default build-reliability), KL_JOBS,
# KL_FUZZ_SECONDS (libFuzzer time per target, default 120 x scale).
set -uo pipefail

cd "$(dirname "$0")/.."
root="$(pwd)"
build="${KL_BUILD_DIR:-build-reliability}"
jobs="${KL_JOBS:-4}"
scale="${RELIABILITY_SCALE:-1}"
n() { awk -v a="$1" -v s="$scale" 'BEGIN { v = int(a * s); print (v < 1 ? 1 : v) }'; }
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

echo "== build ($build)"
KL_BUILD_DIR="$build" KL_JOBS="$jobs" KL_CMAKE_FLAGS="${KL_CMAKE_FLAGS:--DKL_WERROR=ON}" ./run build >"$logs/build" 2>&1 ||
  { tail -40 "$logs/build"; exit 2; }

failed=0
phase() {   # name, log, command...
  local name="$1" log="$2"
  shift 2
  echo "== $name"
  if ! (cd "$build" && env "$@") >"$logs/$log" 2>&1; then
    failed=$((failed + 1))
    grep -E "Failure|Failed|violation|replay" "$logs/$log" | head -20
  fi
  grep -E "^(monkey total|monkey under|crash|faults|damaged|backup kills|strace|fuzz|libfuzzer|readers)[ :]" "$logs/$log" || true
}

phase "monkey" monkey KL_MONKEY_SEEDS="$(n 50)" KL_MONKEY_STEPS=2000 ./monkey_test --gtest_filter=Monkey.Seeded*
phase "monkey under tmux" tmux KL_MONKEY_TMUX_KEYS="$(n 3000)" KL_MONKEY_TMUX_SEED=7 ./monkey_tmux_test
phase "crashes and failing writes" crash KL_CRASH_EVERY=1 KL_CRASH_STEPS="$(n 400)" ./crash_test
phase "damaged files" damaged ./crash_damaged_files_test
phase "signals" signals ./crash_signals_test
phase "backups killed" backup KL_BACKUP_KILLS="$(n 200)" ./backup_test --gtest_filter=Backup.Killed*
phase "strace sweep" strace KL_STRACE_ALL=1 KL_STRACE_EVERY="$(awk -v s="$scale" 'BEGIN { v = int(1 / s); print (v < 1 ? 1 : v) }')" ./crash_strace_test
phase "fuzz replay" fuzz KL_FUZZ_RUNS="$(n 100)" ./fuzz_test
phase "readers while committing" readers KL_READER_ROUNDS="$(n 100)" ./crash_readers_test

# libFuzzer on every target, where clang can build it.
fuzzed=0
if command -v clang++ >/dev/null 2>&1; then
  echo "== libFuzzer"
  fbuild="$build-fuzz"
  targets="setup_strings help_file text_reader data_directory gedcom_import"
  [ -e reports/manual_text.h ] && targets="$targets manual_text"
  if CXX=clang++ cmake -S . -B "$fbuild" -DKL_FUZZ=ON -DKL_SANITIZE=ON >"$logs/fuzzcfg" 2>&1 &&
     cmake --build "$fbuild" -j"$jobs" --target $(printf 'fuzz_%s ' $targets) >"$logs/fuzzbuild" 2>&1; then
    seconds="${KL_FUZZ_SECONDS:-$(n 120)}"
    for t in $targets; do
      corpus="$logs/corpus-$t"
      mkdir -p "$corpus"
      cp "$root/tests/fuzz/corpus/$t/"* "$corpus/"
      if ASAN_OPTIONS=detect_leaks=0 "$fbuild/fuzz_$t" -max_total_time="$seconds" -max_len=4096 \
           -artifact_prefix="$logs/crash-$t-" "$corpus" >"$logs/libfuzzer-$t" 2>&1; then
        runs="$(grep -oE 'Done [0-9]+ runs' "$logs/libfuzzer-$t" | grep -oE '[0-9]+' | tail -1)"
        echo "libfuzzer $t: ${runs:-0} inputs, 0 violations"
        fuzzed=$((fuzzed + ${runs:-0}))
      else
        failed=$((failed + 1))
        echo "libfuzzer $t: a fault; the input that shows it:"
        ls "$logs"/crash-"$t"-* 2>/dev/null && cp "$logs"/crash-"$t"-* "$root/" && echo "(copied to $root)"
        grep -E "fuzz $t:|ERROR" "$logs/libfuzzer-$t" | head -5
      fi
    done
  else
    echo "libFuzzer: clang could not build the targets (see $fbuild); skipped"
  fi
else
  echo "== libFuzzer: clang++ is not installed; only the replay ran"
fi

# The figures, from the lines the tests print.
sum() { cat "$logs"/* 2>/dev/null | grep -E "$1" | grep -oE "$2" | grep -oE '[0-9]+' | awk '{ s += $1 } END { print s + 0 }'; }
keys=$(( $(sum '^monkey total' '[0-9]+ keys') + $(sum '^monkey under' '[0-9]+ keys') ))
commands=$(sum '^monkey total' '[0-9]+ commands')
kills=$(( $(sum '^crash:' '[0-9]+ kills') + $(sum '^strace:' '[0-9]+ kills') + $(sum '^backup kills:' '[0-9]+ runs') ))
faults=$(( $(sum '^faults:' '[0-9]+ runs') + $(sum '^strace:' '[0-9]+ failed calls') ))
damaged=$(sum '^damaged files:' '[0-9]+ runs')
inputs=$(( $(sum '^fuzz ' '[0-9]+ inputs') + fuzzed ))
violations=$(( $(sum '^(monkey total|crash:|faults:|strace:|readers:)' '[0-9]+ violations') + $(sum '^damaged files:' '[0-9]+ failures') ))
readers=$(sum '^readers:' '[0-9]+ runs')

echo
echo "== figures"
echo "keys sent:        $keys"
echo "commands:         $commands"
echo "kills:            $kills"
echo "faults injected:  $faults"
echo "damaged starts:   $damaged"
echo "inputs fuzzed:    $inputs"
echo "reads while committing: $readers"
echo "violations:       $violations"
echo "failed phases:    $failed"
[ "$failed" -eq 0 ] && [ "$violations" -eq 0 ]
