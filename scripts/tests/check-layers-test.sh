#!/usr/bin/env bash
# The layering check passes on a tree that keeps the rules and names each
# line of a tree that breaks one.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check=(bash "$here/../check-layers")
# shellcheck source=planted-tree.sh
source "$here/planted-tree.sh"

put platform/win32/include/win32/Pub.h '#pragma once' 'void HookForTesting();'
put platform/win32/src/files/Internal.h '#pragma once'
put platform/win32/src/files/Pub.cpp '#include "win32/Pub.h"' '#include <curl/curl.h>' '#include "posix/Fd.h"' 'void HookForTesting() {}'
put platform/win32/tests/files/PubTests.cpp '#include "files/Internal.h"' 'void T() { HookForTesting(); }'
put dll/base/Good.cpp '#include "win32/Pub.h"' '#include <vector>'
expect "a tree that keeps the rules" 0 "rules hold"

put dll/base/Bad.cpp '#include "win32/Pub.h"' '#include "win32/Internal.h"'
expect "an internal header from above" 1 "^dll/base/Bad.cpp:2: not a public header"
rm "$tree/dll/base/Bad.cpp"

put dll/base/Lib.cpp '#include <unicode/uchar.h>'
expect "a library header above the platform" 1 "^dll/base/Lib.cpp:1: library header"
rm "$tree/dll/base/Lib.cpp"

put platform/win32/include/win32/Heavy.h '#include <gio/gio.h>'
expect "a library header in a public header" 1 "^platform/win32/include/win32/Heavy.h:1: library header"
rm "$tree/platform/win32/include/win32/Heavy.h"

put dll/base/Posix.cpp '' '#include "posix/Fd.h"'
expect "platform/posix from above" 1 "^dll/base/Posix.cpp:2: platform/posix included"
rm "$tree/dll/base/Posix.cpp"

put dll/base/Hook.cpp '#include "win32/Pub.h"' 'void F() {' '  HookForTesting();' '}'
expect "a test hook called outside tests" 1 "^dll/base/Hook.cpp:3: test hook HookForTesting used"
rm "$tree/dll/base/Hook.cpp"

put dll/base/Testing.cpp '#include "win32/Testing.h"'
put platform/win32/include/win32/Testing.h '#pragma once'
expect "a test hook header outside tests" 1 "^dll/base/Testing.cpp:1: test hook header"

exit $status
