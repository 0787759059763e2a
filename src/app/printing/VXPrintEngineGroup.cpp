// VXPrintEngineGroup: a group of the print set (see VXPrintEngineGroup.h).
#include "src/app/printing/VXPrintEngineGroup.h"

VXPrintEngineGroup::~VXPrintEngineGroup() = default;
