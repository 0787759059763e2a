#pragma once
// The toolkit's date and time picker and month calendar: CXTDateTimeCtrl
// and CXTMonthCalCtrl are the system's controls (ui/AfxDtCtl.h) under the
// toolkit's names, with the same members and notifications.
#include "ui/AfxDtCtl.h"

class UIP_API CXTDateTimeCtrl : public CDateTimeCtrl {};

class UIP_API CXTMonthCalCtrl : public CMonthCalCtrl {};
