#pragma once
// What the context menus built from resource menus share (the file
// window's cells, the viewer's image): naming an entry, finding the label
// sub-menu, appending the open database's labels, and a command's text
// with the desktop's application for a file type.
//
// GUI thread only. Error rule: nothing throws; a menu or text that cannot
// be had is left as it was.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CMenu;

// The entry of the command (in the sub-menus too) gets the text; false when the menu has none.
bool RKMenuSetItemText(CMenu& menu, UINT command, const CString& text);
// The sub-menu whose first entry is the command; null when none.
CMenu* RKMenuSubMenuStartingWith(CMenu& menu, UINT command);
// A separator, then the open database's labels, at most maxLabels, as
// commands 45552 on, each "name<tab>hot key". Nothing without a database.
void RKMenuAppendLabels(CMenu& menu, UINT maxLabels);
// The command's display text with "{0}" as the application's name; empty
// for a text without the place, which would only rename the entry.
CString RKMenuCommandTextNamed(UINT textCommand, const CString& application);
// The extension (lower case) of the catalogued file; empty when unknown.
CString RKMenuFileExtension(UINT fileId);
