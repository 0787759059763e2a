#pragma once
// The toolkit's calendar, CXTPDatePickerControl: months of days drawn by
// the control itself through the drawing layer in its paint manager's
// colours (its theme), with the selected days kept as runs of whole days
// (CXTPDatePickerDaysCollection). The user picks a day with a click, a run
// by dragging or with Shift, and, where non-contiguous selection is
// allowed, adds and removes days and runs with Ctrl; the arrows in the
// first and last month's caption scroll by a month. When the user's
// selection changed the parent hears WM_NOTIFY with
// XTP_NC_DATEPICKERSELECTIONCHANGED once the button is let go; what the
// program selects tells nobody.
//
// Days are whole DATE values (days since 1899-12-30; the time of day is
// dropped). The control owns the theme it is given.
//
// As a modal pop-up (GoModal) the calendar runs until the user picks: a day
// let go of, Enter, or its Today button (today) or None button (no day)
// confirm; Escape, a press outside it or the loss of its capture cancel and
// bring back the days selected before.
//
// Not here: the month list the toolkit drops from a caption (its colours
// are kept).
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "win32/OleDateTime.h"

// The selection changed by the user (the toolkit's codes count down from
// NM_FIRST, 0).
#define XTP_NC_DATEPICKERSELECTIONCHANGED (0U - 51U)
// No limit to the days selected at once.
#define XTP_SELECTION_INFINITE -1
// The class a dialog template names for the control.
#define XTPDATEPICKERCTRL_CLASSNAME u"XTPDatePicker"

enum XTPDatePickerBorderStyle {
  xtpDatePickerBorderNone = 0,
  xtpDatePickerBorder3D = 1,
  xtpDatePickerBorderOffice = 2,
  xtpDatePickerBorderStatic = 3,
};

// One run of selected days, first and last inclusive, as whole DATE days.
struct XTP_DAYPICKER_SELECTEDBLOCK {
  LONG nDateBegin;
  LONG nDateEnd;
};

// The selected days: runs kept sorted, none touching another.
class UIP_API CXTPDatePickerDaysCollection {
 public:
  void Clear() { m_blocks.clear(); }
  void Add(const COleDateTime& day);
  void Remove(const COleDateTime& day);
  // Every day from the first to the last (either order).
  void AddBlock(LONG nBegin, LONG nEnd);
  BOOL IsSelected(const COleDateTime& day) const;
  int GetSelectedBlocksCount() const { return static_cast<int>(m_blocks.size()); }
  // The run at the index, earliest first (an index out of range: the
  // last run, or an empty one with none).
  const XTP_DAYPICKER_SELECTEDBLOCK& GetSelectedBlock(int nIndex) const;
  // The number of days selected.
  LONG GetDaysCount() const;
  bool operator==(const CXTPDatePickerDaysCollection& other) const;

  // A day's number (whole DATE), and the day of a number.
  static LONG DayOf(const COleDateTime& day);
  static COleDateTime DateOf(LONG day) { return COleDateTime(static_cast<DATE>(day)); }

 private:
  void AddDays(LONG begin, LONG end);
  std::vector<XTP_DAYPICKER_SELECTEDBLOCK> m_blocks;
};

// The colours the calendar paints in. RefreshMetrics sets them from the
// system's colours; a theme of the program's overrides it and sets its own
// after the base's.
class UIP_API CXTPDatePickerPaintManager {
 public:
  CXTPDatePickerPaintManager() { CXTPDatePickerPaintManager::RefreshMetrics(); }
  virtual ~CXTPDatePickerPaintManager() = default;
  virtual void RefreshMetrics();

  COLORREF m_clrControlBack;     // behind the months
  COLORREF m_clrDayBack;         // a day of the month
  COLORREF m_clrDayText;
  COLORREF m_clrNonMonthDayBack;  // a day of the month before or after
  COLORREF m_clrNonMonthDayText;
  COLORREF m_clrSelectedDayBack;
  COLORREF m_clrSelectedDayText;
  COLORREF m_clrMonthHeaderBack;  // the month's caption, with its arrows
  COLORREF m_clrMonthHeaderText;
  COLORREF m_clrDaysOfWeekText;   // the weekday letters
  COLORREF m_clrWeekNumbersText;
  COLORREF m_clrHighlightToday;   // today's frame and the line under the weekdays
  COLORREF m_clrBorder;           // the one-pixel border
  COLORREF m_clrListControlBack;  // the month list's
  COLORREF m_clrListControlText;
};

class UIP_API CXTPDatePickerControl : public CWnd {
 public:
  CXTPDatePickerControl();
  ~CXTPDatePickerControl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The control takes the theme (null: the system's colours), refreshes its
  // colours and draws again.
  void SetTheme(CXTPDatePickerPaintManager* pPaintManager);
  CXTPDatePickerPaintManager* GetPaintManager() const { return m_paint.get(); }

  // As many months as fit the window (off: one month).
  void SetAutoSize(BOOL bAuto = TRUE);
  // The days of the month before the first and after the last month shown.
  void SetShowNonMonthDays(BOOL bShow = TRUE);
  void SetShowWeekNumbers(BOOL bShow = TRUE);
  void SetBorderStyle(XTPDatePickerBorderStyle style);
  // Ctrl adds and removes days and runs apart from the others.
  void AllowNoncontinuousSelection(BOOL bAllow = TRUE);
  // Days the user may select at once (XTP_SELECTION_INFINITE: any).
  void SetMaxSelCount(int nMax);
  int GetMaxSelCount() const { return m_maxSelection; }

  CXTPDatePickerDaysCollection* GetSelectedDays() const { return m_selected.get(); }
  void ClearSelection();
  void Select(const COleDateTime& day);
  void Deselect(const COleDateTime& day);
  BOOL IsSelected(const COleDateTime& day) const;
  // The first and last selected day; FALSE with none.
  BOOL GetSelRange(COleDateTime& refMinRange, COleDateTime& refMaxRange) const;

  // Scrolls the months so that the day's month shows.
  void EnsureVisible(const COleDateTime& day);
  // The first month shown (its first day), and how many.
  COleDateTime GetFirstShownMonth() const;
  int GetShownMonthsCount() const;
  // Where the day is drawn in the client area; FALSE where it does not show.
  BOOL GetDayRect(const COleDateTime& day, LPRECT lpRect) const;
  // The Today and None buttons under the months.
  void SetButtonsVisible(BOOL bShowToday, BOOL bShowNone);
  // The smallest rectangle that shows one month with its buttons, at 0, 0.
  void GetMinReqRect(RECT* pRect) const;
  // Shows the calendar as a pop-up at the rectangle (screen coordinates,
  // owned by the parent) and runs until the user confirms (TRUE) or
  // cancels (FALSE). For a control object without a window only.
  BOOL GoModal(const RECT& rect, CWnd* pParentWnd = nullptr);
  // The months again from the window's size.
  void AdjustLayout();
  void RedrawControl();

 protected:
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnCaptureChanged(CWnd* pWnd);
  DECLARE_MESSAGE_MAP()

 private:
  struct Layout;
  struct Drag;
  // The layout for the window's size, made again when the window is new to
  // it (a control a dialog made and the program attached to).
  const Layout& CurrentLayout() const;
  void MakeLayout() const;
  void Paint(CDC& dc);
  void PaintMonth(CDC& dc, int index);
  void PaintCaption(CDC& dc, int index);
  void PaintWeekdays(CDC& dc, int index);
  void PaintWeeks(CDC& dc, int index);
  void PaintDay(CDC& dc, LONG day, const RECT& cell, bool inMonth);
  // The day under a client point, or 0 (no day there).
  LONG DayAt(POINT at, bool* inMonth) const;
  // -1, 1: the point is on the caption's arrow back or on; 0 not.
  int ArrowAt(POINT at) const;
  void DragTo(LONG day);
  void Notify();
  // The Today (0) and None (1) buttons' rectangles; empty when hidden.
  RECT ButtonRect(int which) const;
  void PaintButtons(CDC& dc);
  bool PressButton(POINT at);
  void EndModal(bool confirmed);

  std::unique_ptr<CXTPDatePickerPaintManager> m_paint;
  std::unique_ptr<CXTPDatePickerDaysCollection> m_selected;
  std::unique_ptr<Layout> m_layout;
  mutable HWND m_laidOutFor = nullptr;
  mutable bool m_layoutMade = false;
  std::unique_ptr<Drag> m_drag;
  // The first month shown, as year * 12 + month - 1.
  int m_firstMonth = 0;
  struct Modal;
  std::unique_ptr<Modal> m_modal;
  bool m_todayButton = false, m_noneButton = false;
  bool m_autoSize = false, m_nonMonthDays = false, m_weekNumbers = false, m_noncontinuous = false;
  XTPDatePickerBorderStyle m_border = xtpDatePickerBorderStatic;
  int m_maxSelection = XTP_SELECTION_INFINITE;
  // Where a run picked with Shift starts: the day last pressed.
  LONG m_anchor = 0;
};
