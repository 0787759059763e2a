#!/usr/bin/env bash
# The unity-name check passes a tree whose targets' files keep their
# file-local names apart and names each name two files of one target share.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check=(python3 "$here/../check-unity-names")
# shellcheck source=planted-tree.sh
source "$here/planted-tree.sh"

# Two files of one target, each with helpers of its own; a third target may
# reuse their names; a name inside a function body or a named namespace is
# not file-local.
put platform/win32/src/files/A.cpp 'namespace plat {' 'namespace {' '' 'int HelperA(int x) { return x; }' \
  'constexpr int kLimitA = 4;' 'struct StateA {' '  int View(int);' '};' '}  // namespace' '' \
  'int Shared(int x) {' '  int View = x;' '  return View;' '}' '}  // namespace plat'
put platform/win32/src/text/B.cpp 'namespace {' 'int HelperB(const char* s) { return *s; }' '}  // namespace' \
  'static int CountB() { return 0; }' 'namespace plat::detail {' 'int Shared2() { return 1; }' '}  // namespace plat::detail'
put platform/win32/tests/files/ATests.cpp 'namespace {' 'int HelperA(int x) { return x; }' '}  // namespace'
expect "a tree whose file-local names stay apart" 0 "no target's files share"

put platform/win32/src/time/C.cpp 'namespace {' 'long HelperA(long x) { return x; }' '}  // namespace'
expect "an overload in an anonymous namespace" 1 "^platform/win32/src: file-local name HelperA in 2 files: platform/win32/src/files/A.cpp platform/win32/src/time/C.cpp"
rm "$tree/platform/win32/src/time/C.cpp"

put platform/win32/src/time/D.cpp 'static int CountB() { return 2; }'
expect "a static function" 1 "file-local name CountB in 2 files"
rm "$tree/platform/win32/src/time/D.cpp"

put platform/win32/src/time/E.cpp 'namespace {' 'const int kLimitA[] = {1};' 'class StateA;' '}  // namespace'
expect "a constant and a type" 1 "file-local name kLimitA in 2 files.*"
expect "a type" 1 "file-local name StateA in 2 files"
rm "$tree/platform/win32/src/time/E.cpp"

put platform/win32/src/time/E.cpp 'namespace {' 'constexpr int kOther = 1, kLimitA = 4;' '}  // namespace'
expect "the second name of a declaration" 1 "file-local name kLimitA in 2 files"
rm "$tree/platform/win32/src/time/E.cpp"

put platform/win32/src/time/F.cpp '#define CHECKED(x) (x)'
put platform/win32/src/time/G.cpp '#define CHECKED(x) (x)' '#undef CHECKED'
put platform/win32/src/time/H.cpp '#define CHECKED(x) (x)'
expect "a macro left defined" 1 "file-local name #define CHECKED in 2 files: platform/win32/src/time/F.cpp platform/win32/src/time/H.cpp"

rm "$tree/platform/win32/src/time/F.cpp" "$tree/platform/win32/src/time/H.cpp"

# Files that bring one entity in by a using-declaration agree in a batch;
# another entity, or a helper of the same name, does not.
put platform/win32/src/time/U.cpp 'namespace {' 'using plat::shared::Take;' '}  // namespace'
put platform/win32/src/time/V.cpp 'namespace {' 'using plat::shared::Take;' '}  // namespace'
expect "one entity brought in twice" 0 "no target's files share"
put platform/win32/src/time/V.cpp 'namespace {' 'using plat::other::Take;' '}  // namespace'
expect "two entities of one name brought in" 1 "file-local name Take in 2 files"
put platform/win32/src/time/V.cpp 'namespace {' 'int Take(int x) { return x; }' '}  // namespace'
expect "a helper beside a name brought in" 1 "file-local name Take in 2 files"
rm "$tree/platform/win32/src/time/U.cpp" "$tree/platform/win32/src/time/V.cpp"

# The rooms of a program build into one library; its tests are apart.
put src/app/mainframe/MainFrameScan.cpp 'namespace {' 'int ScanCount() { return 1; }' '}  // namespace'
put src/app/tests/MainFrameScanTests.cpp 'namespace {' 'int ScanCount() { return 2; }' '}  // namespace'
expect "a program's source beside its tests" 0 "no target's files share"
put src/app/feedback/Progress.cpp 'namespace {' 'int ScanCount() { return 3; }' '}  // namespace'
expect "two rooms of one program" 1 "^src/app: file-local name ScanCount in 2 files: src/app/feedback/Progress.cpp src/app/mainframe/MainFrameScan.cpp"

exit $status
