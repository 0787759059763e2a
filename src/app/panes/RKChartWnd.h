#pragma once
// CRKChartWnd: the chart panel, the content of the file window's chart
// side pane. It charts how the selected files distribute over one tag's
// values, their dates or their folders: a combo box on its tool bar picks
// one of the named layouts (CChartLayout, kept per workspace), the worker
// (CRKChartWndDelegate) counts one second after the last change of the
// files while a darkened overlay says so, and the toolkit's chart control
// draws the result. A right click on a bar or slice selects its files in
// the file window, adds them to the selection or copies their names; the
// data is copied or exported as CSV, the picture as JPEG, PNG or BMP.
//
// The chart keeps the items it was built from until the next BuildChart:
// the right click, the select, copy and context commands read those, never
// the worker's, which a calculation started since may have cleared or be
// filling. Before a calculation and on destruction the worker is stopped
// and awaited, so at most one runs.
//
// The layout class (CChartLayout) and the default layouts live in
// RKChartLayout.cpp; the window in RKChartWnd.cpp, its commands in
// RKChartWndCommands.cpp, its layout storage in RKChartWndLayouts.cpp.
//
// GUI thread only. Error rule: failures of loads and event reactions are
// logged under "RKChartWnd" and leave the panel as it was; a copy or an
// export that fails is logged and shown to the user with the file's name,
// and a partly written export file is removed. Nothing throws.
#include <functional>
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "base/VXPropertySchema.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "ui/XTPChartControl.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKChartOverlayWnd;
class CRKChartWndDelegate;
class CRKEngine5;
class CXTPControlComboBox;
class VXFileWndContainer;
class VXFileWndContainerBase;
class VXPIP;

class CRKChartWnd : public CRKCommandBarsSiteBase {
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

  // One bar or slice as the chart on screen shows it: the bucket's files
  // (empty for folders) and what was drawn for it.
  struct SChartBucket {
    DWORD Flags = 0;
    CString Name;
    std::vector<UINT> Files;
    double Amount = 0;
  };

  // The chart control: it notes the bucket last right-clicked.
  class CRKCWChartCtrl : public CXTPChartControl {
   public:
    int m_nClickedItem = -1;

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    void OnRButtonDown(CPoint point);
  };

  static constexpr UINT kChartID = 1000;
  static constexpr UINT kOverlayID = 1001;
  static constexpr UINT kToolBarID = 0xE800;
  static constexpr LONG kToolBarMenu = 40057;   // VXR_MENU_CHART_PANEL_TB
  static constexpr LONG kExportMenu = 40058;    // VXR_MENU_CHART_PANEL_EXPORT
  static constexpr LONG kContextMenu = 40059;   // VXR_MENU_CHART_PANEL_CONTEXT
  enum ECommand : UINT {
    eCmdCombo = 45213,          // ID_CMD_CHART_PANEL_COMBO
    eCmdConfigure = 45214,      // ID_CMD_CHART_PANEL_CONFIGURE
    eCmdCopy = 45215,           // ID_CMD_CHART_PANEL_COPY
    eCmdCopyFileNames = 45216,  // ID_CMD_CHART_PANEL_COPY_FILENAMES
    eCmdExport = 45217,         // ID_CMD_CHART_PANEL_EXPORT
    eCmdExportJPG = 45218,      // ID_CMD_CHART_PANEL_EXPORT_JPG
    eCmdExportPNG = 45219,      // ID_CMD_CHART_PANEL_EXPORT_PNG
    eCmdExportBMP = 45220,      // ID_CMD_CHART_PANEL_EXPORT_BMP
    eCmdExportCSV = 45221,      // ID_CMD_CHART_PANEL_EXPORT_CSV
    eCmdSelect = 45222,         // ID_CMD_CHART_SELECT
    eCmdSelectAdd = 45223,      // ID_CMD_CHART_SELECTADD
  };
  static constexpr UINT_PTR kTimerCombo = 1, kTimerFiles = 2;
  static constexpr UINT kComboDelayMs = 50, kFilesDelayMs = 1000;
  static constexpr const char16_t* kLayoutsKey = u"panel.chart.layouts";
  static constexpr const char16_t* kLastSelKey = u"panel.chart.lastsel";
  static constexpr const char16_t* kLastFolderKey = u"panel.chart.lastfolder";
  static constexpr WORD kLayoutsVersion = 1;

  // Null: the application's engine when the window is made.
  explicit CRKChartWnd(CRKEngine5* pEngine = nullptr);
  ~CRKChartWnd() override;

  // The file window's selected files and its focused file; a calculation
  // follows one second after the last call.
  virtual void SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId);
  const std::vector<UINT>& GetFileIds() const { return m_fileIds; }
  UINT GetFocusFileId() const { return m_nFocusFileId; }
  // The container whose selection the select commands change; null: the
  // main frame's active one.
  void SetFileWndContainer(VXFileWndContainerBase* pContainer) { m_pContainer = pContainer; }
  VXFileWndContainerBase* GetFileWndContainer() const { return m_pContainer; }
  // Stops the worker and waits for it.
  void KillAndWait();
  // The combo box's current title under "panel.chart.lastsel" of the workspace.
  void StoreLastSelection();

  // The 14 built-in charts of "charts.defaultcharts", in place of whatever
  // the list held, sorted by title (locale-aware); the same each time.
  static void CreateDefaultLayouts(std::vector<CChartLayout>& layouts);
  // By title (property 100), locale-aware, ascending; equal titles keep their order.
  static void SortLayouts(std::vector<CChartLayout>& layouts);
  // Every layout's record under "panel.chart.layouts" of the workspace.
  bool StoreLayouts();
  // False when nothing is stored or a record does not read (the layouts
  // read before it are kept).
  bool LoadLayouts();
  // The combo box from the layouts, the title's entry selected (else the first).
  void FillChartCombo(const CString& strSelect);

  // The chart's text: an optional name line, a header and one line per
  // point of the first series, fields quoted, quotes doubled.
  CString FormatChartText(LPCWSTR lpszSeparator, LPCWSTR lpszName);
  // The chart drawn at the panel's client size; false when it cannot be.
  bool RenderToImage(VXPIP& image);
  // The exports without their dialogs: true when the file was written; on
  // failure the user is told and no part of the file is left.
  bool ExportData(const CString& strPath);
  bool ExportImage(const CString& strPath, UINT nCommand);
  // The select commands for the bucket (45222 replace, 45223 add).
  bool SelectBucket(int nItem, bool bAdd);

  CRKCWChartCtrl& GetChartCtrl() { return m_chart; }
  CRKChartOverlayWnd* GetOverlay() const { return m_pOverlay.get(); }
  CRKChartWndDelegate* GetDelegate() const { return m_pDelegate.get(); }
  const std::vector<CChartLayout>& GetLayouts() const { return m_layouts; }
  const std::vector<SChartBucket>& GetBuckets() const { return m_buckets; }
  CXTPControlComboBox* GetCombo() const;
  bool IsBusy() const { return m_bBusy; }
  // Calculations started so far.
  int CalculationsForTesting() const { return m_nCalculations; }
  // While set, the save dialogs answer this path ("" a cancel) without opening.
  static void SetSavePathForTesting(const CString* pPath);

  // The chart control first, then the panel's commands; the host passes
  // its commands on through here.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnDelegateFinished(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CRKCWChartCtrl;

  void CreateToolBar();
  void RecalcLayout();
  void CalculateChart(const CChartLayout& layout);
  void BuildChart(const CChartLayout& layout);
  void BuildSeriesStyle(const CChartLayout& layout, CXTPChartSeries& series, bool& bLabelsHidden);
  void BuildLegendAndColors(const CChartLayout& layout);
  void BuildPoints(const CChartLayout& layout, CXTPChartSeries& series, bool bLabelsHidden);
  CString ValueText(const CChartLayout& layout, const SChartBucket& bucket, double total) const;
  void OnRightClick(CPoint ptClient);
  bool ValidClickedItem() const;

  // The commands.
  bool IsCommandEnabled(UINT nID);
  void RunCommand(UINT nID);
  bool HasSeries();
  bool CanUseClicked();
  VXFileWndContainer* SelectionContainer();
  void OnConfigure();
  void OnCopy();
  void OnCopyFileNames();
  void OnExportCSV();
  void OnExportImage(UINT nCommand);
  void OnSelect(bool bAdd);
  // Writes through the call into a file beside the path, then puts it in place.
  bool WriteExport(const CString& strPath, const std::function<bool(const CString&)>& write);
  bool AskSavePath(LPCWSTR lpszExt, LPCWSTR lpszFilterID, CString& strPath);
  void ShowFailure(LPCWSTR lpszTextID, const CString& strFile, const CString& strReason);

  CRKCWChartCtrl m_chart;
  std::unique_ptr<CRKChartOverlayWnd> m_pOverlay;
  std::vector<CChartLayout> m_layouts;
  bool m_bBusy = false;
  std::unique_ptr<CRKChartWndDelegate> m_pDelegate;
  std::vector<UINT> m_fileIds;
  UINT m_nFocusFileId = 0;

  CRKEngine5* m_pEngine;
  VXFileWndContainerBase* m_pContainer = nullptr;
  std::vector<SChartBucket> m_buckets;
  // The layout of the last calculation started, and the worker's reports still to come.
  CChartLayout m_calcLayout;
  int m_nPendingReports = 0;
  int m_nCalculations = 0;
};
