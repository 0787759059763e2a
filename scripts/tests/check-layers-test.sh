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
rm "$tree/dll/base/Testing.cpp" "$tree/platform/win32/include/win32/Testing.h"
expect "the tree again without its faults" 0 "rules hold"

put platform/imgsdk/include/imaging/Sdk.h '#pragma once'
expect "a platform layer publishing under another prefix" 1 "^platform/imgsdk/include/imaging: platform/imgsdk publishes"
rm -r "$tree/platform/imgsdk"

put platform/imaging/include/imaging/Sdk.h '#pragma once'
put dll/imaging/Image.h '#pragma once' '#include "imaging/Sdk.h"'
expect "a library sharing a platform layer's prefix" 1 "^dll/imaging: the prefix \"imaging/\" names two layers"
rm -r "$tree/platform/imaging" "$tree/dll/imaging"

put dll/base/Inside.cpp '#include "platform/win32/src/files/Internal.h"'
expect "a platform layer's internal header by its path" 1 "^dll/base/Inside.cpp:1: a layer's internal header"
rm "$tree/dll/base/Inside.cpp"

put dll/engine/catalog/RKCollection.cpp '#include "engine/core/RKEngine5.h"' '#include "engine/RKEngineExport.h"' \
  '#include "engine/catalog/RKGroup5.h"' '#include "engine/metabase/VXMetabase.h"'
expect "the catalogue's own, the core's and a listed arrow" 0 "rules hold"
put dll/engine/catalog/RKGroup5.cpp '#include "engine/catalog/RKGroup5.h"' '#include "engine/scan/RKEngineFolderSweeper.h"'
expect "a new arrow out of the catalogue" 1 "^dll/engine/catalog/RKGroup5.cpp:2: the catalogue reaches into the engine's scan/ folder"
rm "$tree/dll/engine/catalog/RKGroup5.cpp"

# The floor: nothing under platform/ includes dll/ or src/; a layer's own area
# that shares a library's name is still its own.
put dll/base/RKException.h '#pragma once'
put platform/win32/src/base/Fail.h '#pragma once'
put platform/win32/src/files/Own.cpp '#include "base/Fail.h"'
expect "a platform layer's own area named like a library above it" 0 "rules hold"
put platform/xml/src/dom/Up.cpp '#include "base/RKException.h"'
expect "a platform layer including the base library" 1 "^platform/xml/src/dom/Up.cpp:1: the platform includes a header of dll/ or src/"
rm "$tree/platform/xml/src/dom/Up.cpp"
put platform/xml/tests/dom/UpTests.cpp '#include "src/app/mainframe/MainFrame.h"'
expect "a platform test including the program" 1 "^platform/xml/tests/dom/UpTests.cpp:1: the platform includes a header of dll/ or src/"
rm "$tree/platform/xml/tests/dom/UpTests.cpp"

# The library layers of dll/: their src/ may include their library, others
# reach only their public headers, and a new one must join the list.
put dll/sq/include/sq/Db.h '#pragma once'
put dll/sq/src/connection/Db.cpp '#include "sq/Db.h"' '#include <sqlite3.h>' '#include "base/RKException.h"'
put dll/engine/Uses.cpp '#include "sq/Db.h"'
expect "a library layer of dll/ with its library in its src/" 0 "rules hold"
put dll/engine/Hidden.cpp '#include "sq/Hidden.h"'
expect "a library layer's non-public header" 1 "^dll/engine/Hidden.cpp:1: not a public header of dll/sq"
rm "$tree/dll/engine/Hidden.cpp"
put dll/engine/Inside2.cpp '#include "dll/sq/src/connection/Instance.h"'
expect "a library layer's internal header by its path" 1 "^dll/engine/Inside2.cpp:1: a layer's internal header"
rm "$tree/dll/engine/Inside2.cpp"
put dll/newlib/include/newlib/N.h '#pragma once'
expect "a layer of dll/ that the list does not name" 1 "^dll/newlib: a layer under dll/ that the list"
rm -r "$tree/dll/newlib"

# The rooms: no source at the top of the program or the web services but the
# one each keeps, and no room that the list does not name.
put src/app/OrvidaMain.cpp 'int main() {}'
put src/app/mainframe/MainFrame.cpp '// the frame'
put dll/webservices/RKWSExport.h '#pragma once'
put dll/webservices/http/RKWSServer.cpp '// the server'
put docs/development.md '| room | what |' '| mainframe/ | the main frame |' '| http/ | the HTTP server |'
expect "sources in their rooms" 0 "rules hold"
put src/app/tasks/Task.cpp '// a listed room'
expect "a listed room the table of rooms does not name" 1 "^src/app/tasks: a room of src/app that the table of rooms in docs/development.md"
rm -r "$tree/src/app/tasks"
while IFS='|' read -r what path pattern; do
  put "$path" '// planted'
  expect "$what" 1 "$pattern"
  rm "$tree/$path"
  find "$tree" -depth -type d -empty -delete
done <<'CASES'
a new source at the top of the program|src/app/NewDialog.cpp|^src/app/NewDialog.cpp: a source at the top of src/app
a new header at the top of the program|src/app/NewDialog.h|^src/app/NewDialog.h: a source at the top of src/app
a new source at the top of the web services|dll/webservices/RKWSNew.cpp|^dll/webservices/RKWSNew.cpp: a source at the top of dll/webservices
a room the program's list does not name|src/app/unlisted/X.cpp|^src/app/unlisted: a room of src/app that its list
a room the web services' list does not name|dll/webservices/unlisted/X.h|^dll/webservices/unlisted: a room of dll/webservices
CASES
expect "the rooms again without their faults" 0 "rules hold"

exit $status
