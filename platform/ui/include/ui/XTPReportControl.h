#pragma once
// The toolkit's report control, our own window drawn through the drawing
// layer: records of items in memory, shown as rows under a header row of
// columns that the control draws itself.
//
// Records and items: a record holds its items (cells) by item index; the
// n-th column shows the item of its item index of every record. Items are
// text, number or date kinds; their captions and their order are virtuals
// (GetCaption, Compare) that a program's classes override. Populate builds
// the rows from the records, sorted by the columns of the sort order with
// Compare (equal records keep their order), and keeps the focused and
// selected records where they are still shown.
//
// Only the rows in the window are measured and painted (and, for the
// scroll bar's range, those of the last page): the vertical scroll position
// is a row index. With the paint manager's fixed row height off, a row is
// as high as its tallest word-wrapped cell; heights are kept per record and
// measured again when an item of the record or a column changes.
//
// Editing: EditItem (or Enter, F2, a click on the focused cell) opens the
// control's in-place edit (CXTPReportInplaceEdit, a CEdit) over one cell;
// Enter applies (a new line with ES_MULTILINE), Escape cancels, losing the
// focus applies. A cell whose edit options allow only their constraints
// (m_bConstraintEdit) opens a drop-down list of them (a CComboBox over the
// cell) instead. A cell whose edit options have a combo button shows it at
// its right while focused; a press on it tells the owner
// XTP_NM_REPORT_INPLACEBUTTONDOWN first (a non-zero answer takes it), else
// a cell with constraints opens their list. A check box is turned over by a
// click on it or Space (XTP_NM_REPORT_CHECKED), never edited.
//
// Notifications reach the owner (SetOwner, else the parent) as WM_NOTIFY
// with the control's id; their records begin with NMHDR, as Windows lays
// them out. XTP_NM_REPORT_FOCUS_CHANGING and XTP_NM_REPORT_REQUESTEDIT are
// vetoed by setting bCancel.
//
// Ownership: the control owns its records, columns and rows; a record
// handed to AddRecord from the call on (a refused one is the caller's).
// RemoveRecordEx takes a record out: calls given it afterwards refuse it
// (FALSE, null) until ResetContent or the control's end frees it. Row
// pointers are valid until the next Populate.
//
// The column layout (widths, order, visibility, sort order) is a blob of
// our own form (src/report/ReportState.cpp); a blob that does not read
// whole puts the columns back in the order, widths and visibility AddColumn
// gave them (the sort order stays).
//
// All of it runs on the control's thread. Error rule: members that take a
// record, row or column answer FALSE, null or -1 when it is none of this
// control's; nothing else fails once the window exists.
#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/CommonCtrls.h"
#include "ui/WinCtrls.h"
#include "ui/XTPToolTip.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

class CXTPReportControl;
class CXTPReportRecord;
class CXTPReportRecordItem;
class CXTPReportColumn;
class CXTPReportColumns;
class CXTPReportRow;

// ---- notifications (WM_NOTIFY codes)
#define XTP_NM_REPORT_CHECKED (0U - 1001U)
#define XTP_NM_REPORT_HEADER_RCLICK (0U - 1002U)
#define XTP_NM_REPORT_SELCHANGED (0U - 1003U)
#define XTP_NM_REPORT_FOCUS_CHANGING (0U - 1004U)
#define XTP_NM_REPORT_VALUECHANGED (0U - 1005U)
#define XTP_NM_REPORT_INPLACEBUTTONDOWN (0U - 1006U)
#define XTP_NM_REPORT_LBUTTONDBLCLICK (0U - 1007U)
#define XTP_NM_REPORT_SORTORDERCHANGED (0U - 1008U)
#define XTP_NM_REPORT_BEGINDRAG (0U - 1009U)
#define XTP_NM_REPORT_REQUESTEDIT (0U - 1010U)
// A right click on a row (the row, item and column under the pointer): the
// common controls' code, named here unless ui/CommonCtrls.h names it.
#ifndef NM_RCLICK
#define NM_RCLICK (0U - 5U)
#endif

// The record of most notifications: the row, item and column concerned
// (each may be null) and the point in the control's client area.
struct XTP_NM_REPORTRECORDITEM {
  NMHDR hdr;
  CXTPReportRow* pRow;
  CXTPReportRecordItem* pItem;
  CXTPReportColumn* pColumn;
  int nHyperlink;
  POINT pt;
};

// XTP_NM_REPORT_FOCUS_CHANGING: the row and column about to be focused.
struct XTP_NM_REPORTFOCUSCHANGING {
  NMHDR hdr;
  CXTPReportRow* pNewRow;
  CXTPReportColumn* pNewColumn;
  BOOL bCancel;
};

// XTP_NM_REPORT_REQUESTEDIT: the cell about to be edited.
struct XTP_NM_REPORTREQUESTEDIT {
  NMHDR hdr;
  CXTPReportRow* pRow;
  CXTPReportRecordItem* pItem;
  CXTPReportColumn* pColumn;
  BOOL bCancel;
};

// What the item virtuals are told: the control and the cell.
struct UIP_API XTP_REPORTRECORDITEM_ARGS {
  XTP_REPORTRECORDITEM_ARGS() = default;
  XTP_REPORTRECORDITEM_ARGS(CXTPReportControl* control, CXTPReportRow* row, CXTPReportColumn* column);
  CXTPReportControl* pControl = nullptr;
  CXTPReportRow* pRow = nullptr;
  CXTPReportColumn* pColumn = nullptr;
  CXTPReportRecordItem* pItem = nullptr;
  CRect rcItem;
};

struct XTP_REPORTRECORDITEM_CLICKARGS : XTP_REPORTRECORDITEM_ARGS {
  CPoint ptClient;
};

// Alignment of a column's or an item's text: DT_LEFT, DT_CENTER or DT_RIGHT,
// with DT_WORDBREAK for text that wraps onto more lines.
enum XTPColumnAlignment {
  xtpColumnTextLeft = DT_LEFT,
  xtpColumnTextCenter = DT_CENTER,
  xtpColumnTextRight = DT_RIGHT,
  xtpColumnTextWordBreak = DT_WORDBREAK,
};

enum XTPReportGridStyle { xtpReportGridNoLines = 0, xtpReportGridSolid = 1 };

// ---- edit options: a cell's choice list (constraints) and its buttons
class UIP_API CXTPReportRecordItemConstraint {
 public:
  CString m_strConstraint;
  DWORD_PTR m_dwData = 0;
  int GetIndex() const { return m_nIndex; }

 private:
  friend class CXTPReportRecordItemEditOptions;
  int m_nIndex = -1;
};

class UIP_API CXTPReportRecordItemConstraints {
 public:
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CXTPReportRecordItemConstraint* GetAt(int nIndex) const;
  void RemoveAll() { m_items.clear(); }

 private:
  friend class CXTPReportRecordItemEditOptions;
  std::vector<std::unique_ptr<CXTPReportRecordItemConstraint>> m_items;
};

class UIP_API CXTPReportRecordItemEditOptions {
 public:
  // The list's entry with its data, at the end of the list.
  CXTPReportRecordItemConstraint* AddConstraint(LPCWSTR lpszConstraint, DWORD_PTR dwData = 0);
  CXTPReportRecordItemConstraints* GetConstraints() { return &m_constraints; }
  // The entry whose data (else whose text) matches; null for none.
  CXTPReportRecordItemConstraint* FindConstraint(DWORD_PTR dwData) const;
  CXTPReportRecordItemConstraint* FindConstraint(LPCWSTR lpszConstraint) const;
  // A drop-down button at the cell's right while it is focused.
  void AddComboButton() { m_bComboButton = TRUE; }
  BOOL HasComboButton() const { return m_bComboButton; }
  // TRUE: only the list's entries can be chosen (no typing).
  BOOL m_bConstraintEdit = FALSE;
  // TRUE: the in-place edit takes several lines (Enter makes a new line).
  BOOL m_bAllowEdit = TRUE;
  DWORD m_dwEditStyle = ES_AUTOHSCROLL;

 private:
  CXTPReportRecordItemConstraints m_constraints;
  BOOL m_bComboButton = FALSE;
};

// ---- items
class UIP_API CXTPReportRecordItem : public CCmdTarget {
 public:
  CXTPReportRecordItem();
  ~CXTPReportRecordItem() override;
  CXTPReportRecordItem(const CXTPReportRecordItem&) = delete;
  CXTPReportRecordItem& operator=(const CXTPReportRecordItem&) = delete;
  // Items and records come from the control's pools of small blocks
  // (ReportPool.cpp): a report of 100,000 rows makes 600,000 of them.
  static void* operator new(size_t nSize);
  static void operator delete(void* p, size_t nSize);

  // The text shown: the caption set, else the kind's own text.
  virtual CString GetCaption(CXTPReportColumn* pColumn);
  void SetCaption(LPCWSTR lpszCaption);
  // <0, 0, >0 as this item orders before, with or after the other; here
  // by the captions (case-insensitive, by the user's collation).
  virtual int Compare(CXTPReportColumn* pColumn, CXTPReportRecordItem* pItem);

  // The item is editable when it, its record and the control allow it.
  void SetEditable(BOOL bEditable = TRUE);
  BOOL IsEditable() const { return m_bEditable; }
  void HasCheckbox(BOOL bHasCheckbox);
  BOOL GetHasCheckbox() const { return m_bHasCheckbox; }
  void SetChecked(BOOL bChecked);
  BOOL IsChecked() const { return m_bChecked; }
  // CLR_DEFAULT (0xFF000000): the paint manager's.
  void SetTextColor(COLORREF clrText);
  COLORREF GetTextColor() const;
  void SetBackgroundColor(COLORREF clrBackground);
  COLORREF GetBackgroundColor() const;
  // The font is the caller's and must outlive the item's use of it; null: the control's.
  void SetFont(CFont* pFont);
  CFont* GetFont() const { return m_pLook ? m_pLook->font : nullptr; }
  // XTPColumnAlignment flags; -1: the column's.
  void SetAlignment(int nAlignment);
  int GetAlignment() const { return m_pLook ? m_pLook->alignment : -1; }
  void SetTooltip(LPCWSTR lpszTooltip);
  CString GetTooltip() const { return m_pLook ? m_pLook->tooltip : CString(); }
  void SetItemData(DWORD_PTR dwData) { m_dwData = dwData; }
  DWORD_PTR GetItemData() const { return m_dwData; }
  // The item's own edit options, made at the first call; the column's are
  // used where the item has none.
  CXTPReportRecordItemEditOptions* GetEditOptions(CXTPReportColumn* pColumn);
  CXTPReportRecord* GetRecord() const { return m_pRecord; }
  // Its item index in its record; -1 before it is in one.
  int GetIndex() const;

  // ---- what the control calls
  // A double click on the cell (not on its check box).
  virtual void OnDblClick(XTP_REPORTRECORDITEM_CLICKARGS* pClickArgs);
  // The in-place edit opens on the cell (its text set already).
  virtual void OnBeginEdit(XTP_REPORTRECORDITEM_ARGS* pItemArgs);
  // Every edit ends here, with bApply when its text is to be applied
  // (which calls OnValidateEdit, then OnEditChanged with the text).
  virtual void OnCancelEdit(CXTPReportControl* pControl, BOOL bApply);
  // Whether the edit's text may be applied; here TRUE.
  virtual BOOL OnValidateEdit(XTP_REPORTRECORDITEM_ARGS* pItemArgs);
  // An applied text: here it becomes the item's value through SetValueText.
  virtual void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* pItemArgs, LPCWSTR szText);
  // A constraint chosen in the drop-down list: here its text is applied
  // through OnEditChanged.
  virtual void OnConstraintChanged(XTP_REPORTRECORDITEM_ARGS* pItemArgs, CXTPReportRecordItemConstraint* pConstraint);
  // The kind's value from an edited text; the plain item takes it as its caption.
  virtual void SetValueText(LPCWSTR szText);
  // The text the in-place edit starts with: the caption.
  virtual CString GetEditText(CXTPReportColumn* pColumn) { return GetCaption(pColumn); }

 protected:
  // The record's height and the control's picture are out of date.
  void Changed();
  CString m_strCaption;

 private:
  friend class CXTPReportRecord;
  friend class CXTPReportControl;
  // What few items set: kept apart, so that a plain item stays small
  // (a report holds 100,000 rows of them).
  struct Look {
    COLORREF text;
    COLORREF background;
    CFont* font = nullptr;
    int alignment = -1;
    CString tooltip;
  };
  Look& OwnLook();
  CXTPReportRecord* m_pRecord = nullptr;
  bool m_bEditable : 1 = true;
  bool m_bHasCheckbox : 1 = false;
  bool m_bChecked : 1 = false;
  DWORD_PTR m_dwData = 0;
  std::unique_ptr<Look> m_pLook;
  std::unique_ptr<CXTPReportRecordItemEditOptions> m_pEditOptions;
};

// Text: its value is its text.
class UIP_API CXTPReportRecordItemText : public CXTPReportRecordItem {
 public:
  explicit CXTPReportRecordItemText(LPCWSTR szText = u"");
  CString GetCaption(CXTPReportColumn* pColumn) override;
  void SetValue(LPCWSTR szText);
  CString GetValue() const { return m_strText; }
  void SetValueText(LPCWSTR szText) override { SetValue(szText); }

 protected:
  CString m_strText;
};

// A number, shown through its format ("%g" by default, as CString::Format
// takes a double) and ordered by value.
class UIP_API CXTPReportRecordItemNumber : public CXTPReportRecordItem {
 public:
  explicit CXTPReportRecordItemNumber(double dValue = 0, LPCWSTR strFormat = u"%g");
  CString GetCaption(CXTPReportColumn* pColumn) override;
  int Compare(CXTPReportColumn* pColumn, CXTPReportRecordItem* pItem) override;
  void SetValue(double dValue);
  double GetValue() const { return m_dValue; }
  void SetFormatString(LPCWSTR strFormat);
  // A text that is no number leaves the value.
  void SetValueText(LPCWSTR szText) override;

 protected:
  double m_dValue;
  // Empty: "%g".
  CString m_strFormat;
};

// A date and time, shown through its wcsftime format ("%Y-%m-%d %H:%M:%S"
// by default) and ordered in time; an invalid or null value shows nothing
// and orders first.
class UIP_API CXTPReportRecordItemDateTime : public CXTPReportRecordItem {
 public:
  explicit CXTPReportRecordItemDateTime(COleDateTime odtValue = COleDateTime());
  CString GetCaption(CXTPReportColumn* pColumn) override;
  int Compare(CXTPReportColumn* pColumn, CXTPReportRecordItem* pItem) override;
  void SetValue(const COleDateTime& odtValue);
  COleDateTime GetValue() const { return m_odtValue; }
  void SetFormatString(LPCWSTR strFormat);

 protected:
  COleDateTime m_odtValue;
  // Empty: "%Y-%m-%d %H:%M:%S".
  CString m_strFormat;
};

// ---- records
class UIP_API CXTPReportRecord : public CCmdTarget {
 public:
  CXTPReportRecord();
  ~CXTPReportRecord() override;
  CXTPReportRecord(const CXTPReportRecord&) = delete;
  CXTPReportRecord& operator=(const CXTPReportRecord&) = delete;
  static void* operator new(size_t nSize);
  static void operator delete(void* p, size_t nSize);

  // The item at the next item index; the record owns it (null is refused).
  CXTPReportRecordItem* AddItem(CXTPReportRecordItem* pItem);
  CXTPReportRecordItem* GetItem(int nIndex) const;
  CXTPReportRecordItem* GetItem(CXTPReportColumn* pColumn) const;
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  int IndexOf(const CXTPReportRecordItem* pItem) const;
  void SetEditable(BOOL bEditable = TRUE) { m_bEditable = bEditable; }
  BOOL IsEditable() const { return m_bEditable; }
  // Taken out of its control by RemoveRecordEx.
  BOOL IsRemoved() const { return m_bRemoved; }
  // The program's own value, kept with the record.
  DWORD_PTR m_dwData = 0;

 private:
  friend class CXTPReportControl;
  friend class CXTPReportRecordItem;
  std::vector<std::unique_ptr<CXTPReportRecordItem>> m_items;
  CXTPReportControl* m_pControl = nullptr;
  BOOL m_bEditable = TRUE;
  BOOL m_bRemoved = FALSE;
  BOOL m_bSelected = FALSE;
  // Its row's index after the last Populate (-1: none).
  int m_nRowIndex = -1;
  // The row height measured at the columns' widths (-1: not measured).
  int m_nHeight = -1;
};

class UIP_API CXTPReportRecords {
 public:
  int GetCount() const { return static_cast<int>(m_records.size()); }
  CXTPReportRecord* GetAt(int nIndex) const;

 private:
  friend class CXTPReportControl;
  std::vector<std::unique_ptr<CXTPReportRecord>> m_records;
};

// ---- columns
class UIP_API CXTPReportColumn : public CCmdTarget {
 public:
  CXTPReportColumn(int nItemIndex, LPCWSTR strName, int nWidth, BOOL bAutoSize = TRUE, int nIconID = -1,
                   BOOL bSortable = TRUE, BOOL bVisible = TRUE);
  ~CXTPReportColumn() override;

  CString GetCaption() const { return m_strName; }
  void SetCaption(LPCWSTR strName);
  // The width the column takes (automatic sizing may widen it).
  int GetWidth() const { return m_nWidth; }
  // Never below the minimum width.
  int SetWidth(int nWidth);
  void SetMinWidth(int nMinWidth);
  int GetMinWidth() const { return m_nMinWidth; }
  void SetAutoSize(BOOL bAutoSize) { m_bAutoSize = bAutoSize; }
  BOOL IsAutoSize() const { return m_bAutoSize; }
  void SetSortable(BOOL bSortable) { m_bSortable = bSortable; }
  BOOL IsSortable() const { return m_bSortable; }
  void SetAllowDrag(BOOL bAllowDrag) { m_bAllowDrag = bAllowDrag; }
  BOOL IsAllowDragging() const { return m_bAllowDrag; }
  void EnableResize(BOOL bIsResizable) { m_bResizable = bIsResizable; }
  BOOL IsResizable() const { return m_bResizable; }
  void SetTooltip(LPCWSTR lpszTooltip) { m_strTooltip = lpszTooltip ? lpszTooltip : u""; }
  CString GetTooltip() const { return m_strTooltip; }
  // XTPColumnAlignment flags of its cells; the header is centred
  // vertically on one line with the same horizontal alignment.
  void SetAlignment(int nAlignment);
  int GetAlignment() const { return m_nAlignment; }
  void SetHeaderAlignment(int nAlignment) { m_nHeaderAlignment = nAlignment; }
  int GetHeaderAlignment() const { return m_nHeaderAlignment < 0 ? m_nAlignment : m_nHeaderAlignment; }
  void SetVisible(BOOL bVisible = TRUE);
  BOOL IsVisible() const { return m_bVisible; }
  // Its place in the columns' order (moved columns move it); -1 outside a control.
  int GetIndex() const;
  // Which item of every record it shows.
  int GetItemIndex() const { return m_nItemIndex; }
  // In the sort order, and which way.
  BOOL IsSorted() const;
  BOOL IsSortedIncreasing() const { return m_bSortIncreasing; }
  BOOL IsSortedDecreasing() const { return !m_bSortIncreasing; }
  // The column's edit options, for its cells that have none of their own.
  CXTPReportRecordItemEditOptions* GetEditOptions() { return &m_editOptions; }
  CXTPReportControl* GetControl() const { return m_pControl; }
  // Where the header shows it in the control's client area (empty when hidden).
  CRect GetRect() const { return m_rcColumn; }

 private:
  friend class CXTPReportControl;
  friend class CXTPReportColumns;
  friend class CXTPReportColumnOrder;
  int m_nItemIndex;
  CString m_strName;
  int m_nWidth;
  int m_nMinWidth = 10;
  BOOL m_bAutoSize;
  BOOL m_bSortable;
  BOOL m_bVisible;
  BOOL m_bAllowDrag = TRUE;
  BOOL m_bResizable = TRUE;
  BOOL m_bSortIncreasing = TRUE;
  int m_nAlignment = DT_LEFT;
  int m_nHeaderAlignment = -1;
  CString m_strTooltip;
  CXTPReportRecordItemEditOptions m_editOptions;
  CXTPReportControl* m_pControl = nullptr;
  CRect m_rcColumn;
  // The width shown (the width, or more with automatic sizing).
  int m_nShownWidth = 0;
};

// The columns the rows are sorted by, first to last.
class UIP_API CXTPReportColumnOrder {
 public:
  int GetCount() const { return static_cast<int>(m_columns.size()); }
  CXTPReportColumn* GetAt(int nIndex) const;
  // At the end (once); FALSE for no column of this control or one not sortable.
  BOOL Add(CXTPReportColumn* pColumn, BOOL bSortIncreasing = TRUE);
  void Clear() { m_columns.clear(); }
  int IndexOf(const CXTPReportColumn* pColumn) const;
  void RemoveAt(int nIndex);

 private:
  friend class CXTPReportControl;
  friend class CXTPReportColumns;
  CXTPReportColumns* m_pColumns = nullptr;
  std::vector<CXTPReportColumn*> m_columns;
};

// The control's columns in their order (left to right as shown).
class UIP_API CXTPReportColumns {
 public:
  CXTPReportColumns();
  int GetCount() const { return static_cast<int>(m_columns.size()); }
  CXTPReportColumn* GetAt(int nIndex) const;
  int GetVisibleColumnsCount() const;
  // The column showing that item index; null for none.
  CXTPReportColumn* Find(int nItemIndex) const;
  int IndexOf(const CXTPReportColumn* pColumn) const;
  // Moves the column to that place of the order (clamped); FALSE for none of these.
  BOOL ChangeColumnOrder(int nNewOrder, CXTPReportColumn* pColumn);
  CXTPReportColumnOrder* GetSortOrder() { return &m_sortOrder; }
  // The columns go (and the sort order with them).
  void Clear();
  CXTPReportControl* GetReportControl() const { return m_pControl; }

 private:
  friend class CXTPReportControl;
  std::vector<std::unique_ptr<CXTPReportColumn>> m_columns;
  CXTPReportColumnOrder m_sortOrder;
  CXTPReportControl* m_pControl = nullptr;
};

// ---- rows
class UIP_API CXTPReportRow {
 public:
  CXTPReportRecord* GetRecord() const { return m_pRecord; }
  // Its place among the rows shown.
  int GetIndex() const { return m_nIndex; }
  BOOL IsSelected() const;
  void SetSelected(BOOL bSelected);
  BOOL IsFocused() const;
  CXTPReportControl* GetControl() const { return m_pControl; }
  // Where it is in the client area; empty when it is not in the window.
  CRect GetRect() const;

 private:
  friend class CXTPReportControl;
  friend class CXTPReportRows;
  CXTPReportControl* m_pControl = nullptr;
  CXTPReportRecord* m_pRecord = nullptr;
  int m_nIndex = 0;
};

class UIP_API CXTPReportRows {
 public:
  int GetCount() const { return static_cast<int>(m_rows.size()); }
  CXTPReportRow* GetAt(int nIndex) const;
  // The row showing the record; null when none does.
  CXTPReportRow* Find(const CXTPReportRecord* pRecord) const;
  // Whether the pointer is one of these rows (nothing is read through it).
  bool Contains(const CXTPReportRow* pRow) const;

 private:
  friend class CXTPReportControl;
  std::vector<CXTPReportRow> m_rows;
};

// The selected rows in the rows' order.
class UIP_API CXTPReportSelectedRows {
 public:
  int GetCount() const;
  CXTPReportRow* GetAt(int nIndex) const;
  BOOL Contains(const CXTPReportRow* pRow) const;
  // Only this row selected.
  void Select(CXTPReportRow* pRow);
  void Add(CXTPReportRow* pRow);
  void Remove(CXTPReportRow* pRow);
  void Clear();

 private:
  friend class CXTPReportControl;
  CXTPReportControl* m_pControl = nullptr;
};

// ---- the paint manager: texts, fonts, colours and row heights
class UIP_API CXTPReportPaintManager {
 public:
  CXTPReportPaintManager();
  ~CXTPReportPaintManager();
  // TRUE (the default): every row as high as one line of the text font;
  // FALSE: each row as high as its tallest cell's wrapped text.
  void SetFixedRowHeight(BOOL bFixedRowHeight) { m_bFixedRowHeight = bFixedRowHeight; }
  BOOL IsFixedRowHeight() const { return m_bFixedRowHeight; }
  // Copies of the fonts; the caption font is the header's.
  void SetTextFont(const LOGFONTW& lf);
  void SetCaptionFont(const LOGFONTW& lf);
  HFONT GetTextFont() const;
  HFONT GetCaptionFont() const;
  void SetGridStyle(BOOL bVertical, XTPReportGridStyle gridStyle);
  XTPReportGridStyle GetGridStyle(BOOL bVertical) const { return bVertical ? m_verticalGrid : m_horizontalGrid; }
  void SetColumnStyle(int nColumnStyle) { m_nColumnStyle = nColumnStyle; }
  int GetColumnStyle() const { return m_nColumnStyle; }

  // Shown when there are no rows.
  CString m_strNoItems;
  // The header's tip over a sortable column without a tip of its own:
  // "<sort by> <caption> (<increasing or decreasing>)", the direction a
  // click gives.
  CString m_strSortBy;
  CString m_strIncreasing;
  CString m_strDecreasing;
  COLORREF m_clrControlBack;
  COLORREF m_clrWindowText;
  COLORREF m_clrHighlight;
  COLORREF m_clrHighlightText;
  COLORREF m_clrGridLine;
  COLORREF m_clrHeaderControl;
  COLORREF m_clrCaptionText;

 private:
  friend class CXTPReportControl;
  BOOL m_bFixedRowHeight = TRUE;
  CFont m_fontText;
  CFont m_fontCaption;
  XTPReportGridStyle m_verticalGrid = xtpReportGridNoLines;
  XTPReportGridStyle m_horizontalGrid = xtpReportGridSolid;
  int m_nColumnStyle = 0;
  // One line of each font (0: not measured since the font was set).
  int m_nTextHeight = 0;
  int m_nCaptionHeight = 0;
};

// ---- the in-place edit: a CEdit over the edited cell, made for it and
// destroyed when the edit ends; programs derive from it and hand theirs to
// SetInplaceEdit.
class UIP_API CXTPReportInplaceEdit : public CEdit {
 public:
  CXTPReportInplaceEdit();
  ~CXTPReportInplaceEdit() override;
  CXTPReportControl* GetControl() const { return m_pControl; }
  CXTPReportRecordItem* GetItem() const { return m_pItem; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CXTPReportControl;
  CXTPReportControl* m_pControl = nullptr;
  CXTPReportRecordItem* m_pItem = nullptr;
  bool m_bMultiLine = false;
};

// ---- the control
class UIP_API CXTPReportControl : public CWnd {
 public:
  CXTPReportControl();
  ~CXTPReportControl() override;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // ---- columns and records
  // The control owns the column from the call on; null for null or one of
  // another control.
  CXTPReportColumn* AddColumn(CXTPReportColumn* pColumn);
  CXTPReportColumns* GetColumns() { return &m_columns; }
  // Null (the record stays the caller's) for null, one of a control already
  // or one removed.
  CXTPReportRecord* AddRecord(CXTPReportRecord* pRecord);
  CXTPReportRecords* GetRecords() { return &m_records; }
  // Takes the record out (its row goes with bAdjustLayout); FALSE for none
  // of this control's.
  BOOL RemoveRecordEx(CXTPReportRecord* pRecord, BOOL bAdjustLayout = TRUE, BOOL bRemoveFromParent = TRUE);
  // Every record and row goes; the columns stay.
  void ResetContent(BOOL bUpdateControl = TRUE);
  // Builds the rows from the records in the sort order.
  virtual void Populate();
  // No painting or scroll updates until the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();

  // ---- rows, focus and selection
  CXTPReportRows* GetRows() { return &m_rows; }
  CXTPReportSelectedRows* GetSelectedRows() { return &m_selectedRows; }
  CXTPReportRow* GetFocusedRow() const;
  // Asks the owner (XTP_NM_REPORT_FOCUS_CHANGING) first; FALSE when it
  // vetoed or the row is none of these. Without bControlKey the row
  // becomes the only selected one; with it the selection stays.
  BOOL SetFocusedRow(CXTPReportRow* pRow, BOOL bControlKey = FALSE);
  // As a click with the keys: Shift selects from the selection's anchor
  // to the row (with Ctrl added to the selection), Ctrl alone turns the
  // row's selection over; without multiple selection the row alone.
  BOOL SetFocusedRow(CXTPReportRow* pRow, BOOL bShiftKey, BOOL bControlKey);
  CXTPReportColumn* GetFocusedColumn() const { return m_pFocusedColumn; }
  BOOL SetFocusedColumn(CXTPReportColumn* pColumn);
  // Scrolls so the row is in the window; FALSE for none of these.
  BOOL EnsureVisible(CXTPReportRow* pRow);
  int GetTopRowIndex() const { return m_nTopRow; }
  void SetTopRow(int nIndex);
  // The row at the point of the client area (null: none); the column too.
  CXTPReportRow* HitTest(CPoint pt, CXTPReportColumn** ppColumn = nullptr) const;
  void SetMultipleSelection(BOOL bMultipleSelection) { m_bMultipleSelection = bMultipleSelection; }
  BOOL IsMultipleSelection() const { return m_bMultipleSelection; }
  // TRUE: the focus moves between the cells of a row (left and right keys).
  void FocusSubItems(BOOL bFocusSubItems) { m_bFocusSubItems = bFocusSubItems; }
  BOOL IsFocusSubItems() const { return m_bFocusSubItems; }

  // ---- editing
  void AllowEdit(BOOL bAllowEdit) { m_bAllowEdit = bAllowEdit; }
  BOOL IsAllowEdit() const { return m_bAllowEdit; }
  // Opens the cell's editor (null arguments end the edit in progress,
  // applying it); FALSE when the cell cannot be edited or the owner vetoed.
  BOOL EditItem(XTP_REPORTRECORDITEM_ARGS* pItemArgs);
  // The cell being edited, else null.
  CXTPReportRecordItem* GetActiveItem() const { return m_editing.pItem; }
  // Ends the edit in progress: applies or cancels it.
  void EndEditItem(BOOL bApply);
  // The program's own editor (the control owns it); null gives back the plain one.
  void SetInplaceEdit(CXTPReportInplaceEdit* pEdit);
  CXTPReportInplaceEdit* GetInplaceEdit() const { return m_pInplaceEdit.get(); }
  // The drop-down list of a cell's constraints while it is open, else null.
  CComboBox* GetInplaceList() const;
  // What a press on the focused row's combo button in the column (null:
  // the focused column) does: the owner is told first
  // (XTP_NM_REPORT_INPLACEBUTTONDOWN; a non-zero answer takes the press),
  // else a cell with constraints opens their list. FALSE when the cell
  // has no button.
  BOOL PressInplaceButton(CXTPReportColumn* pColumn = nullptr);

  // ---- painting and layout
  CXTPReportPaintManager* GetPaintManager() { return &m_paintManager; }
  void SetAutoColumnSizing(BOOL bAutoColumnSizing);
  BOOL IsAutoColumnSizing() const { return m_bAutoColumnSizing; }
  // The records' children are not shown: the flag is kept.
  void SetSortRecordChilds(BOOL bSortRecordChilds) { m_bSortRecordChilds = bSortRecordChilds; }
  // Measures again, lays the columns and scroll bar out and repaints.
  void AdjustLayout();
  void RedrawControl();
  int GetHeaderHeight() const;
  // The height of the row at the control's column widths (measured once
  // and kept with its record until the record or a width changes).
  int GetRowHeight(CXTPReportRow* pRow);
  // How many records have a measured height kept.
  int GetMeasuredRecordsForTesting() const;

  // ---- tips: the cells' and the columns' tool tips through the context
  void EnableToolTips(BOOL bEnable = TRUE) { m_bToolTips = bEnable; }
  CXTPToolTipContext* GetToolTipContext() { return &m_toolTips; }

  // ---- the column layout (the toolkit's SerializeState, as a blob: there
  // is no archive class here)
  std::vector<BYTE> SaveStateBlob() const;
  // FALSE (and the columns as AddColumn gave them) for a blob that does not
  // read whole or names other columns.
  BOOL LoadStateBlob(const BYTE* pData, size_t nSize);

  // ---- copying: the selected rows' captions, tabs between, a line each
  BOOL CanCopy() const { return m_selectedRows.GetCount() > 0; }
  CString GetSelectedRowsText();
  void Copy();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

  // ---- what items and columns tell their control
  void OnItemChanged(CXTPReportRecord* pRecord);
  void OnColumnsChanged();
  // Sends the notification with the row, item and column to the owner.
  LRESULT SendMessageToParent(CXTPReportRow* pRow, CXTPReportRecordItem* pItem, CXTPReportColumn* pColumn,
                              UINT nMessage, CPoint* pPoint = nullptr);
  LRESULT SendNotifyMessage(UINT nMessage, NMHDR* pNMHDR);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CXTPReportRow;
  friend class CXTPReportSelectedRows;
  friend class CXTPReportInplaceEdit;
  friend class CXTPReportColumns;
  friend class CXTPReportRecordItem;
  class InplaceList;
  struct DefaultColumn {
    int item;
    int width;
    BOOL visible;
  };
  // A press held on the header (a divider or a column) or on a row.
  struct HeaderDrag {
    enum Kind { kResize, kColumn, kRow } kind = kColumn;
    CXTPReportColumn* column = nullptr;
    CPoint start;
    int startWidth = 0;
    // A column moved past the threshold, the place it would take and where
    // that is on the header.
    bool moving = false;
    int target = -1;
    int targetX = 0;
    // A row drag told the owner already.
    bool began = false;
  };
  // ---- the parts (ReportControl.cpp, ReportPaint.cpp, ReportInput.cpp, ReportEdit.cpp)
  bool IsOwnRecord(const CXTPReportRecord* pRecord) const;
  bool IsOwnColumn(const CXTPReportColumn* pColumn) const;
  void SortRows(std::vector<CXTPReportRecord*>& records);
  void BuildRows(const std::vector<CXTPReportRecord*>& order);
  BOOL AskFocusChange(CXTPReportRow* pRow, CXTPReportColumn* pColumn);
  HDC MeasureDC();
  int LineHeight(HFONT font);
  int TextLineHeight();
  int CellAlignment(CXTPReportRecordItem* pItem, CXTPReportColumn* pColumn) const;
  CRect CellTextRect(CXTPReportRecordItem* pItem, const CRect& rcCell) const;
  int MeasureRecord(CXTPReportRecord* pRecord);
  int RowsAreaHeight() const;
  int MaxTopRow();
  void LayoutColumns();
  void UpdateScrollBar();
  CRect CellRect(CXTPReportRow* pRow, CXTPReportColumn* pColumn) const;
  // Painting.
  void Paint(CDC* pDC);
  void PaintHeader(CDC* pDC);
  void PaintRow(CDC* pDC, CXTPReportRow* pRow, const CRect& rcRow);
  void PaintCell(CDC* pDC, CXTPReportRow* pRow, CXTPReportColumn* pColumn, const CRect& rcCell, bool selected);
  CRect CheckboxRect(CXTPReportRecordItem* pItem, CXTPReportColumn* pColumn, const CRect& rcCell) const;
  CRect ComboButtonRect(const CRect& rcCell) const;
  bool ShowsComboButton(CXTPReportRow* pRow, CXTPReportColumn* pColumn);
  // Input.
  LRESULT OnInput(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(CPoint point);
  void OnLButtonDblClk(CPoint point);
  void OnRButtonDown(CPoint point);
  void OnKeyDown(UINT nChar);
  void OnVScroll(UINT nSBCode);
  void OnHeaderClick(CXTPReportColumn* pColumn, bool bAdd);
  int HeaderDividerAt(CPoint point) const;
  CXTPReportColumn* HeaderColumnAt(CPoint point) const;
  void ToggleCheck(CXTPReportRow* pRow, CXTPReportColumn* pColumn);
  CString HeaderTip(const CXTPReportColumn* pColumn) const;
  void MoveFocus(int nIndex);
  void MoveFocusedColumn(int nDelta);
  // Editing.
  bool CanEdit(CXTPReportRow* pRow, CXTPReportColumn* pColumn, CXTPReportRecordItem* pItem) const;
  CXTPReportRecordItemEditOptions* EditOptionsOf(CXTPReportRecordItem* pItem, CXTPReportColumn* pColumn);
  BOOL OpenInplaceList();
  void EndInplaceList(bool bApply);
  // The new selection (ascending row indexes); XTP_NM_REPORT_SELCHANGED
  // when it differs.
  void ChangeSelection(std::vector<int> selection);

  CXTPReportColumns m_columns;
  CXTPReportRecords m_records;
  // Removed records, kept until ResetContent so that calls given them refuse them.
  std::vector<std::unique_ptr<CXTPReportRecord>> m_removed;
  CXTPReportRows m_rows;
  CXTPReportSelectedRows m_selectedRows;
  // The selected rows' indexes, ascending; records carry their selection
  // and the focus so that Populate keeps them.
  std::vector<int> m_selection;
  CXTPReportRecord* m_pFocusedRecord = nullptr;
  CXTPReportColumn* m_pFocusedColumn = nullptr;
  int m_nAnchorRow = -1;
  std::vector<DefaultColumn> m_defaultColumns;
  CXTPReportPaintManager m_paintManager;
  std::unique_ptr<CXTPReportInplaceEdit> m_pInplaceEdit;
  std::unique_ptr<InplaceList> m_pInplaceList;
  XTP_REPORTRECORDITEM_ARGS m_editing;
  // The edit being ended and its text, for the item's OnCancelEdit.
  XTP_REPORTRECORDITEM_ARGS m_ending;
  CString m_endingText;
  // A DC of its own for measuring rows outside painting.
  HDC m_hMeasureDC = nullptr;
  CXTPToolTipContext m_toolTips;
  std::unique_ptr<HeaderDrag> m_drag;
  int m_nTopRow = 0;
  int m_nUpdateCount = 0;
  BOOL m_bMultipleSelection = TRUE;
  BOOL m_bFocusSubItems = FALSE;
  BOOL m_bAllowEdit = FALSE;
  BOOL m_bAutoColumnSizing = TRUE;
  BOOL m_bSortRecordChilds = FALSE;
  BOOL m_bToolTips = FALSE;
  bool m_bEnding = false;
  // The next EditItem opens the cell's list (its combo button was pressed).
  bool m_bListRequested = false;
};
