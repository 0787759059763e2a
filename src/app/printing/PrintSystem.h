#pragma once
// Two texts of the system that the print designer shows: the operating
// system's text for a system error code, and the folder of the installed
// colour profiles. Any thread; neither throws, a failure gives an empty text.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

// The system's text for the error code (Win32 numbers, as the platform maps
// errno to them), ending in the line break the system ends it with; empty
// for a code the system has no text for.
CString RKFormatSystemMessage(DWORD code);

// The folder that holds the installed ICC profiles, in folder form (ending
// in a backslash): the system's colour folder, else the user's own "icc"
// folder of the data home when only that one exists; empty when neither does.
CString RKGetColorProfileFolder();
