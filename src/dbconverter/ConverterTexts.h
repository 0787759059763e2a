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
