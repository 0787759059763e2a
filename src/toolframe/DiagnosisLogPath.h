#pragma once
// Where a program's database diagnosis writes its report: beside the
// program's protocol file, named after it. The converter and pack-and-go
// both link their dialog's link to this path, so both take it from here.
#include "win32/WinString.h"

namespace toolframe {

// The protocol file's path with "_diag" put before its extension:
// "C:\tmp\j.doe\OrvidaDBConverter.txt" gives
// "C:\tmp\j.doe\OrvidaDBConverter_diag.txt". Dots in the folders stay as
// they are, so the report lands in the protocol's own folder; a name
// without an extension gets "_diag" at its end, never the protocol's path.
CString DiagnosisLogPath(const CString& protocolPath);

}  // namespace toolframe
