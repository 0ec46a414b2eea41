#!/usr/bin/env bash
# scripts/check-benches on small builds of its own: each case lists stand-in
# bench programs (shell scripts that answer as a bench program might) and
# compares the check's verdict, and a piece of its message, with the expected
# ones; the seconds the check prints are compared as "N s" (check_verdict.sh).
#   check_benches_test.sh <path of check-benches>
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check_verdict.sh"

# A report as Google Benchmark writes it, with the benchmarks given as JSON
# objects.
report() {
  printf '{"context": {"num_cpus": 1}, "benchmarks": [%s]}\n' "$1"
}
ran='{"name": "BM_Fine", "iterations": 1, "real_time": 1.0, "time_unit": "ms"}'
broken='{"name": "BM_Broken/iterations:1", "error_occurred": true, "error_message": "our recording failed"}'

# A stand-in that prints its report only when run as the check runs it: a
# quick run, asked for JSON.
good="#!/usr/bin/env bash
[ \"\$ORBISK_BENCH_QUICK\" = 1 ] && [ \"\$QT_QPA_PLATFORM\" = offscreen ] || exit 3
[[ \" \$* \" == *' --benchmark_format=json '* ]] || exit 4
echo '$(report "$ran")'"

# case <name> <expected exit> <expected text> <program>=<script>...
# A program whose script is "-" is listed but not built.
case_() {
  local name="$1" want_rc="$2" want_text="$3" spec program
  shift 3
  local build="$work/$name"
  mkdir -p "$build/bin"
  : >"$build/bench_programs.txt"
  for spec in "$@"; do
    program="${spec%%=*}"
    echo "$program" >>"$build/bench_programs.txt"
    if [ "${spec#*=}" != "-" ]; then
      printf '%s\n' "${spec#*=}" >"$build/bin/$program"
      chmod +x "$build/bin/$program"
    fi
  done
  expect_verdict "$name" "$want_rc" "$want_text" "$build"
}

case_ all_run 0 "2 programs, 2 benchmarks" "a_bench=$good" "b_bench=$good"
case_ an_error_fails_although_the_program_exits_0 1 \
  "BM_Broken/iterations:1: our recording failed" \
  "a_bench=$good" "b_bench=echo '$(report "$ran, $broken")'"
case_ a_table_before_the_json 1 "b_bench (N s): its standard output is not one JSON report" \
  "a_bench=$good" "b_bench=echo '| row | right |'; echo '$(report "$ran")'"
case_ a_table_after_the_json 1 "its standard output is not one JSON report" \
  "b_bench=echo '$(report "$ran")'; echo 'template: x.tpl'"
case_ no_output 1 "its standard output is not one JSON report" "b_bench=exit 0"
case_ no_benchmark_ran 1 "no benchmark ran" "b_bench=echo '$(report "")'"
case_ an_exit_status 1 "exit status 2" \
  "b_bench=echo 'unknown option' >&2; exit 2"
case_ its_errors_are_shown 1 "no template at /x.tpl" \
  "b_bench=echo 'no template at /x.tpl' >&2; exit 1"
case_ not_built 1 "not built" "a_bench=$good" "b_bench=-"
case_ every_program_is_run_after_a_failure 1 "2 programs, 1 benchmarks in" \
  "a_bench=exit 1" "b_bench=$good"

# No list at all: nothing was built to check.
mkdir -p "$work/empty"
expect_verdict no_list 2 "no bench programs listed" "$work/empty"

if [ "$failed" -gt 0 ]; then
  echo "check_benches_test: $failed failed"
  exit 1
fi
echo "check_benches_test: all passed"
