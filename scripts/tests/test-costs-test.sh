#!/usr/bin/env bash
# The test-cost report adds up a recorded measuring run as scripts/build-times
# prints it: each entry's processor time (user and system) and the phase's,
# the entries with the most first, the set-up time by kind with its share of
# the phase's processor time, the whole lists in the report folder, and the
# budget line, which says plainly when a total is over.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
costs=(bash "$here/../test-costs")

check() {  # check <what> <expected> <actual>
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1"; diff <(echo "$2") <(echo "$3"); status=1
  fi
}

# A run of four entries (one named by its program and arguments, as the
# launcher names a listing) and three kinds of set-up.
mkdir -p "$work/run" "$work/report"
printf '%s\t%s\t%s\t%s\n' \
  engine_tests/1 300.0 500.25 40.5 \
  uiqt_tests/2 120.5 180.0 20.0 \
  'uiqt_tests --gtest_list_tests' 2.0 1.5 0.5 \
  sq_tests/1 30.0 12.0 3.0 > "$work/run/test-rusage.tsv"
printf '%s\t%s\t%s\n' \
  catalogue 0.5 100 catalogue 1.5 101 catalogue 1.0 101 \
  'fresh process' 2.5 200 'fresh process' 3.5 201 \
  'tool exiftool' 0.7 300 > "$work/run/fixture-times.tsv"

out=$("${costs[@]}" phase tests "$work/run" --wall 400 --cores 2 --report "$work/report")
check "the phase's wall and processor time" \
  "tests: 400 s wall, 758 s CPU on 2 cores (95 % of them busy); user 694 s, system 64 s, 4 entries, 453 s of wall in the entries together" \
  "$(sed -n 1p <<<"$out")"
check "the entries, the most processor time first" "$(cat <<'LIST'
tests, entries with the most processor time (seconds: cpu, user, system, wall):
   540.8    500.2     40.5    300.0  engine_tests/1
   200.0    180.0     20.0    120.5  uiqt_tests/2
    15.0     12.0      3.0     30.0  sq_tests/1
     2.0      1.5      0.5      2.0  uiqt_tests --gtest_list_tests
LIST
)" "$(sed -n 2,6p <<<"$out")"
check "the set-up time by kind, the most first, with its share of the processor time" "$(cat <<'LIST'
tests, fixture set-up by kind (count, total s, mean s, share of the phase's CPU):
  fresh process              2       6.0    3.000  0.8 %
  catalogue                  3       3.0    1.000  0.4 %
  tool exiftool              1       0.7    0.700  0.1 %
LIST
)" "$(sed -n '7,$p' <<<"$out")"
check "the report holds every entry and every kind" "4 3" \
  "$(wc -l < "$work/report/tests-cpu.txt") $(wc -l < "$work/report/tests-fixtures.txt")"

# A phase of a commit built without the launcher has no figures to add up.
mkdir -p "$work/none"
check "a run that recorded nothing says so" "$(cat <<'LIST'
tsan tests: no processor times recorded (no test launcher in this commit's build)
tsan tests: no fixture set-up times recorded
LIST
)" "$("${costs[@]}" phase "tsan tests" "$work/none")"

check "a total within the budget" "total 3,456 s of a 3,600 s budget (96 %)" "$("${costs[@]}" budget 3456 3600)"
check "a total over the budget" "total 3,716 s of a 3,600 s budget (103 %): over the budget by 116 s" \
  "$("${costs[@]}" budget 3716 3600)"

exit $status
