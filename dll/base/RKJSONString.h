#pragma once
// RKEscapeJSONString: a text made fit to stand between the double quotes of
// a JSON string value, for every JSON writer of the system (the program's
// and the web services' JSON nodes: file names, captions and other texts
// they put in their output). Any thread may call it; it keeps no state.
#include "base/RKLibExport.h"
#include "win32/WinString.h"

// Backslash, double quote, carriage return and line feed become \\, \",
// \r and \n; every other character below U+0020 becomes the escape JSON
// requires of it (\t, \b, \f, else \u00xx), since Linux lets a file name
// hold a tab or any other control character and a JSON reader refuses
// them raw. Everything else is copied unchanged.
RKLIB_API CString RKEscapeJSONString(const CString& text);
