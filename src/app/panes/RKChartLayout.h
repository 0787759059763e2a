#pragma once
// CRKChartWnd::CChartLayout: one chart definition of the chart panel, a
// property set over VXPropertyHandler: what is counted (data source, tag),
// how items are grouped and ordered (substring, letter case, sort order,
// cut-off, the rest item) and how they are drawn (style, colours, legend,
// labels, number format, fonts). Every property is numbered and described
// by a "charts." template of the program's resource file, which also gives
// the choice lists and the built-in charts.
//
// The class is declared inside the panel's (RKChartWnd.h); this header is
// the layout's own door for those that need only it (the worker, its tests).
//
// A layout is used by one thread at a time; the worker gets a copy (copying
// copies the properties and shares the templates). Error rule: nothing
// throws; a key the resource file lacks still gets its template, captioned
// "#MISSING (key)".
#include "src/app/panes/RKChartWnd.h"
