#!/usr/bin/env bash
# The resource-id check passes a tree whose programs' code names only ids
# their own resource files hold, and names the file, line and id of each one
# a program's file lacks.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
check=(python3 "$here/../check-resource-ids")
# shellcheck source=planted-tree.sh
source "$here/planted-tree.sh"

# Each program with its own file; the libraries read the main program's; the
# converter's texts are a table in its code. A prefix of ids built at run
# time and the tests' own ids are out of the check.
put src/app/res/orvida5res.xml '<ressource_file><string_table><string_group>' \
  '<str resid="VXR_APP_BTN_OK"><s xml:lang="x-default">OK</s></str>' \
  '</string_group></string_table><message_table><message_group>' \
  '<msg resid="VXR_MSG_DB_COMPACT_FAILED" typeid="-2"><m xml:lang="x-default"><cap>No.</cap></m></msg>' \
  '</message_group></message_table><bitmap_table><bitmap resid="VXR_BM_PROTECTED_16x16"/></bitmap_table></ressource_file>'
put src/app/Frame.cpp 'void Show() {' '  GetString(u"VXR_APP_BTN_OK");' '  ShowTaskDialog(u"VXR_MSG_DB_COMPACT_FAILED");' \
  '  GetBitmap(u"VXR_BM_PROTECTED_16x16");' '  GetString(u"VXR_ERRMSG_" + code);' '}'
put src/app/tests/FrameTests.cpp 'GetString(u"VXR_IDS_KEPT");'
put dll/gui/Panel.h 'constexpr auto kCaption = u"VXR_APP_BTN_OK";'
put src/packandgo/res/rkpag5res.xml '<ressource_file><str resid="VXR_STEP_INIT"/></ressource_file>'
put src/packandgo/Pack.cpp 'GetString(u"VXR_STEP_INIT");'
put src/dbconverter/ConverterTexts.cpp 'constexpr Row kRows[] = {' '    {u"VXR_DBIMP_BTN_START", u"&Start"},' '};'
put src/dbconverter/Dialog.cpp 'Text(u"VXR_DBIMP_BTN_START");'
expect "a tree whose programs' files hold every id" 0 "every text id the programs' code names is in their resource files"

put src/app/Scan.cpp '// the scan' 'Status(u"VXR_MAINFRAME_STATUSBAR_SCAN");'
expect "an id the program's file lacks" 1 "^src/app/Scan.cpp:2: VXR_MAINFRAME_STATUSBAR_SCAN is not in src/app/res/orvida5res.xml$"
rm "$tree/src/app/Scan.cpp"

put src/app/Pack.cpp 'GetString(u"VXR_STEP_INIT");'
expect "an id only another program's file holds" 1 "^src/app/Pack.cpp:1: VXR_STEP_INIT is not in src/app/res/orvida5res.xml$"
rm "$tree/src/app/Pack.cpp"

put plugins/multimedia/Player.cpp 'GetString(u"VXR_PLAYER_TITLE");'
expect "a plug-in's id the main program's file lacks" 1 "^plugins/multimedia/Player.cpp:1: VXR_PLAYER_TITLE is not in"
rm "$tree/plugins/multimedia/Player.cpp"

put src/dbconverter/Dialog.cpp 'Text(u"VXR_DBIMP_BTN_START");' 'Text(u"VXR_DBIMP_BTN_STOP");'
expect "a converter id its table lacks" 1 "^src/dbconverter/Dialog.cpp:2: VXR_DBIMP_BTN_STOP is not in src/dbconverter/ConverterTexts.cpp$"

exit $status
