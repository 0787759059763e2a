#pragma once
// CRKChartWnd::CChartLayout: one chart definition of the chart panel, a
// property set over VXPropertyHandler: what is counted (data source, tag),
// how items are grouped and ordered (substring, letter case, sort order,
// cut-off, the rest item) and how they are drawn (style, colours, legend,
// labels, number format, fonts). Every property is numbered and described
// by a "charts." template of the program's resource file, which also gives
// the choice lists and the built-in charts.
//
// CRKChartWnd here declares only the pieces the panel owns that exist so
// far: the layout class and the building of the default layouts. The panel
// window with its tool bar, chart control and worker joins this class later
// (see RKChartWndDelegate.h for the worker).
//
// A layout is used by one thread at a time; the worker gets a copy (copying
// copies the properties and shares the templates). Error rule: nothing
// throws; a key the resource file lacks still gets its template, captioned
// "#MISSING (key)".
#include <vector>

#include "base/VXPropertyHandler.h"
#include "base/VXPropertySchema.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKChartWnd {
 public:
  class CChartLayout : public VXPropertyHandler {
   public:
    // The property numbers; they are stored in the layouts and never change.
    enum EProperty : int {
      ePropDefaultCharts = 0,
      ePropTitle = 100,
      ePropDataSource = 200,
      ePropTag = 210,
      ePropSortMode = 700,
      ePropCutOff = 800,
      ePropSubstring = 810,
      ePropNormalize = 820,
      ePropShowOther = 900,
      ePropOtherName = 910,
      ePropNumberFormat = 1000,
      ePropStyle = 5000,
      ePropColors = 5100,
      ePropLegendPos = 5200,
      ePropLegendStyle = 5300,
      ePropLegendFont = 5400,
      ePropLegendColumns = 5500,
      ePropLabelStyle = 6000,
      ePropLabelFont = 6100,
      ePropHeadlineFont = 7000,
    };
    // Data source values (ePropDataSource).
    enum EDataSource : int {
      eSourceTag = 0,
      eSourceDay = 100,
      eSourceMonth = 120,
      eSourceYear = 130,
      eSourceHour = 200,
      eSourceHour12 = 210,
      eSourceFolders = 300,
    };
    // Sort modes (ePropSortMode): 40, 50 and 60 are the descending orders.
    enum ESortMode : int {
      eSortNameAsc = 10,
      eSortCountAsc = 20,
      eSortValueAsc = 30,
      eSortNameDesc = 40,
      eSortCountDesc = 50,
      eSortValueDesc = 60,
    };
    // Letter case (ePropNormalize); other values leave the text as it is.
    enum ENormalize : int { eNormUpper = 1, eNormLower = 2, eNormTitle = 3 };
    static constexpr int kDefaultCutOff = 20;
    static constexpr int kMaxLegendColumns = 99;
    static constexpr const char16_t* kOtherNameID = u"VXR_CHARTPANEL_OTHER_NAME";

    // Registers the templates and applies the defaults.
    CChartLayout();

    // Every choice at its template's default choice (else the first), cut-off
    // 20, substring null, no rest item, the standard rest name, legend
    // columns 0 within 0 to 99, the fonts "Tahoma" 8, 8 and 18; each
    // template's default becomes the value set. Title, tag and the built-in
    // chart list stay as they are.
    void SetDefaults();

    // The data of the selected choice of a string-choice property; fallback
    // when the property is missing or has no choice selected.
    DWORD GetSelectedStringChoice(int id, DWORD fallback = 0) const;
    CString GetString(int id) const;
    __int64 GetInt(int id, __int64 fallback = 0) const;
    bool GetBool(int id) const;

    // The rest item's name: the layout's, or the resource text when empty.
    CString OtherName() const;

   private:
    void RegisterTemplates();
  };

  // The 14 built-in charts of "charts.defaultcharts", in place of whatever
  // the list held, sorted by title (locale-aware); the same each time.
  static void CreateDefaultLayouts(std::vector<CChartLayout>& layouts);
};
