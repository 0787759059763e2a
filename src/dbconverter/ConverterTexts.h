#pragma once
// The converter's texts: it has no resource file of its own, so every text
// its dialog shows (apart from the dialog's template) comes from one fixed
// table keyed by id. Texts with tags are markup of the toolkit's XAML
// subset; "%s" and "%02d" are filled by the caller with printf-style
// formatting, "{icon}", "{sec}" and "{lf}" replaced by the caller.
#include "win32/WinString.h"

// The text of the first row whose id equals the id exactly (case counts);
// empty for an unknown id.
CString LoadConverterString(LPCTSTR id);

// A value (a name, a path, a connection's message) as an error text of the
// run carries it into the protocol view's markup: its markup characters as
// entities, so that a name cannot break the view or put a link into it.
// Protocol file lines keep the value plain.
CString ProtocolMarkupValue(const CString& value);

// The program's string resources (the system menu's about item, 101), as
// a program registers them when it starts.
void RegisterConverterStringResources();
