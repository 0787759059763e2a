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
# converter's texts are a table in its code. An id built at run time counts
# by its fallback; the tests' own ids are out of the check.
put src/app/res/orvida5res.xml '<ressource_file><string_table><string_group>' \
  '<str resid="VXR_APP_BTN_OK"><s xml:lang="x-default">OK</s></str>' \
  '<str resid="VXR_ERRMSG_GENERIC"><s xml:lang="x-default">Error</s></str>' \
  '<str resid="FILEWND_PROGRESSMSG_LOADING"><s xml:lang="x-default">Loading</s></str>' \
  '</string_group></string_table><message_table><message_group>' \
  '<msg resid="VXR_MSG_DB_COMPACT_FAILED" typeid="-2"><m xml:lang="x-default"><cap>No.</cap></m></msg>' \
  '</message_group></message_table><bitmap_table><bitmap resid="VXR_BM_PROTECTED_16x16"/>' \
  '<bitmap resid="IDB_COMMANDS"><bm xml:lang="x-default">commands.png</bm></bitmap></bitmap_table>' \
  '<id_map><rid resid="ID_MENU_PANE_TOOLBAR">40142</rid></id_map>' \
  '<command_table><command_group bmid="IDB_COMMANDS"><cmd resid="ID_PANE_APPLY" bmidx="0"/>' \
  '<cmd resid="ID_PANE_SAVE" bmidx="-1"/></command_group></command_table>' \
  '<menu_table><menu resid="ID_MENU_PANE_TOOLBAR"><item>ID_PANE_APPLY</item></menu></menu_table></ressource_file>'
put src/app/res/strips.tsv '# the command strip' 'commands.png	32	go-next-symbolic'
put src/app/res/panel.html '<p>{VXR_APP_BTN_OK}</p>'
put src/app/panes/Pane.h 'static constexpr UINT kToolBarMenu = 40142;'
put src/app/filewnd/Load.cpp 'SetStatusTextId(u"FILEWND_PROGRESSMSG_LOADING");'
put src/app/Frame.cpp 'void Show() {' '  GetString(u"VXR_APP_BTN_OK");' '  ShowTaskDialog(u"VXR_MSG_DB_COMPACT_FAILED");' \
  '  GetBitmap(u"VXR_BM_PROTECTED_16x16");' '  GetString(u"VXR_ERRMSG_" + code);' '}'
put src/app/tests/FrameTests.cpp 'GetString(u"VXR_IDS_KEPT");'
put dll/gui/Panel.h 'constexpr auto kCaption = u"VXR_APP_BTN_OK";'
put src/packandgo/res/rkpag5res.xml '<ressource_file><str resid="VXR_STEP_INIT"/></ressource_file>'
put src/packandgo/Pack.cpp 'GetString(u"VXR_STEP_INIT");'
put src/dbconverter/ConverterTexts.cpp 'constexpr Row kRows[] = {' '    {u"VXR_DBIMP_BTN_START", u"&Start"},' '};'
put src/dbconverter/Dialog.cpp 'Text(u"VXR_DBIMP_BTN_START");'
expect "a tree whose programs' files hold every id" 0 "every text id the programs' code and data name is in their resource files"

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
put src/dbconverter/Dialog.cpp 'Text(u"VXR_DBIMP_BTN_START");'

put src/app/filewnd/Group.cpp 'SetStatusTextId(u"FILEWND_PROGRESSMSG_LOAD_GROUP");'
expect "an id of another family the file holds" 1 "^src/app/filewnd/Group.cpp:1: FILEWND_PROGRESSMSG_LOAD_GROUP is not in"
rm "$tree/src/app/filewnd/Group.cpp"

put src/app/Sort.cpp 'id.Format(u"VXR_SORT_ORDER_%d", order);'
expect "an id built at run time that names no suffixes" 1 "^src/app/Sort.cpp:1: VXR_SORT_ORDER_\\.\\.\\. is an id built at run time"
rm "$tree/src/app/Sort.cpp"

put src/app/res/panel.html '<p>{VXR_PANEL_TITLE}</p>'
expect "an id in a data file the program's file lacks" 1 "^src/app/res/panel.html:1: VXR_PANEL_TITLE is not in"
put src/app/res/panel.html '<p>{VXR_APP_BTN_OK}</p>'

sed -i 's|<item>ID_PANE_APPLY</item>|<item>ID_PANE_APPLY</item><item>ID_PANE_SAVE</item>|' "$tree/src/app/res/orvida5res.xml"
expect "a tool bar button without a picture" 1 "^src/app/panes/Pane.h:1: kToolBarMenu \\(ID_MENU_PANE_TOOLBAR\\) shows ID_PANE_SAVE without a picture$"

exit $status
