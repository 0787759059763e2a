#pragma once
// What the date widgets (DateWidgets.cpp) share with their test hooks: the
// conversions between Windows' dates and pictures and Qt's.
#include <QDateTime>
#include <QString>

#include <string>

#include "win32/SystemTime.h"

namespace plat::ui::qt {

// Windows' date picture ("dd'.'MM'.'yyyy HH':'mm tt") as Qt's display format.
QString DateWidgetsQtFormat(const std::u16string& picture);
// A SYSTEMTIME as Qt's date-time (UTC: a picker's date has no zone, and no
// local clock change may skip one of its hours), and back.
QDateTime DateWidgetsQt(const SYSTEMTIME& t);
SYSTEMTIME DateWidgetsSystemTime(const QDateTime& at);

}  // namespace plat::ui::qt
