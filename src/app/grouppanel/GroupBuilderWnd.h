#pragma once
// CGroupBuilderWnd: the category builder, the only child (id 1000) of the
// database view's builder pane. Categories dragged in from a category tree
// become rows, in formula order; each row has the operator buttons OR, AND
// and NOT (hidden on the first row), "(" and ")" with a count of 0 to 5
// set from a menu, and, while hovered, the tools up, down and remove. The
// rows make a formula text that the read-only display at the bottom shows;
// APPLY stores it as the formula of the catalogue's builder category and
// selects that category in the category tree. COPY and NEW only check it.
//
// Names go into the formula quoted, in the form the engine's parser reads
// back to the same category; a category whose name the language cannot
// carry (a double quote) is refused at the drop with a message. A category
// renamed while a row shows it rebuilds the formula at once, so the
// display and APPLY never name a category by a name it no longer has.
//
// Row and button rectangles are placed by the layout (PlaceRows), which
// painting and hit-testing share.
//
// GUI thread only. Error rule: an invalid formula on APPLY, COPY or NEW
// shows the engine's result code and changes nothing; a builder category
// that cannot be read stores nothing, silently; a drag that is not a
// category payload, or that holds the builder category, is refused;
// nothing throws.
#include <array>
#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "src/app/dataexchange/VXDropTarget.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "ui/AfxCtrls.h"

class CCmdUI;
class CRKEngine5;
class VXRMHotKeyManager;
struct SAppEvent;

class CGroupBuilderWnd : public CRKCommandBarsSiteBase {
 public:
  enum EKind : int { eKindOr = 0, eKindAnd, eKindNot, eKindOpen, eKindClose, eKindUp, eKindDown, eKindRemove };
  static constexpr int kKinds = 8, kMaxParens = 5;
  static constexpr UINT kDisplayId = 100;
  static constexpr LONG kMenuToolbar = 40081, kMenuParensLeft = 40082, kMenuParensRight = 40083, kMenuEdit = 40133;
  enum ECommand : UINT {
    eCmdApply = 45599,
    eCmdCopy = 45600,
    eCmdNew = 45601,
    eCmdReset = 45602,
    eCmdParensLeftNone = 45603,   // to 45608: "(" count 0 to 5
    eCmdParensRightNone = 45609,  // to 45614: ")" count 0 to 5
  };
  static constexpr const char16_t* kHint = u"VXR_CATEGORY_BUILDERPANEL_HINT";
  static constexpr int kGap = 4;

  struct SGroup;
  // One button of a row.
  struct SEntry {
    int Kind = eKindOr;
    const char16_t* Caption = u"";
    bool Active = false;
    bool Hovered = false;
    bool Visible = true;
    CRect Rect;
    SGroup* Owner = nullptr;
    int Parens = 0;
  };
  // One row: a category and its eight buttons in kind order.
  struct SGroup {
    UINT Id = 0;
    std::array<std::unique_ptr<SEntry>, kKinds> Entries;
    CString Name;  // the full name, each "|" followed by a blank
    CRect Rect;
    int InsertMark = 0;  // -1 above, +1 below
    bool Hovered = false;
    SEntry& Entry(int kind) const { return *Entries[static_cast<size_t>(kind)]; }
    // The one active operator (kinds 0-2).
    int Operator() const;
  };

  // The formula display: copy and select-all, its own menu.
  class CInnerEdit : public CEdit {
   public:
    CInnerEdit();
    ~CInnerEdit() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

   protected:
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnEditCopy();
    void OnEditSelectAll();
    DECLARE_MESSAGE_MAP()

   private:
    std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  };

  class CDropTarget : public VXDropTarget {
   public:
    explicit CDropTarget(CGroupBuilderWnd* pBuilder) : m_pBuilder(pBuilder) {}
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;
    // A point near the list's bottom or top scrolls one line.
    void OnDragScroll(CPoint point);
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

   private:
    // Category payload without the builder category.
    bool Acceptable() const;
    // Marks the row under the point (-1 above its middle, else +1).
    void Mark(CPoint point);
    CGroupBuilderWnd* m_pBuilder;
    SGroup* m_pRow = nullptr;
    int m_nPosition = 1;
  };

  CGroupBuilderWnd();
  ~CGroupBuilderWnd() override;

  void UpdateColors();
  void OnAppEvent(const SAppEvent& event);
  void RecalcLayout();

  // ---- the rows
  std::unique_ptr<SGroup> CreateGroup(UINT categoryId) const;
  // The dropped categories before (-1) or after (+1) the row, or at the end
  // without one; false when a name was refused (nothing is added then).
  bool InsertGroups(const std::vector<UINT>& ids, SGroup* pRow, int nPosition);
  void SetParens(int kind, int count);
  void BuildFormula();
  bool ValidateFormula();
  void OnApply();
  const std::vector<std::unique_ptr<SGroup>>& Rows() const { return m_rows; }
  SGroup* ContextRow() const { return m_pContextRow; }
  CString GetFormulaText() const;
  CEdit& GetDisplay() { return m_display; }
  CRect GetListRect() const { return m_rcList; }
  int GetScrollPosition() const { return m_nScrollPos; }

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The row and its visible button at the point (null when none).
  SGroup* RowAt(CPoint point) const;
  SEntry* EntryAt(const SGroup& row, CPoint point) const;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnCommandRange(UINT nID);
  void OnUpdateCommandRange(CCmdUI* pCmdUI);
  // Shows a parenthesis menu at the point (screen coordinates); its
  // commands come back to this window.
  virtual void TrackParensMenu(LONG nMenu, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  friend class CDropTarget;
  CRKEngine5* Engine() const;
  bool Writable() const;
  // ---- layout and painting (GroupBuilderWndPaint.cpp)
  void MeasureButtons(CDC& dc);
  void PlaceRows();
  void PlaceRow(SGroup& row, const CRect& rect, bool first, bool last);
  void PaintRow(CDC& dc, const SGroup& row, bool first, bool last);
  void PaintButton(CDC& dc, const SEntry& entry, bool rowHovered);
  void PaintTools(CDC& dc, const SGroup& row);
  void PaintMark(CDC& dc, const SGroup& row);
  int ScrollMax() const;
  void ScrollTo(int position);
  // ---- input (GroupBuilderWndInput.cpp)
  void ClearHover();
  void ClickEntry(SEntry& entry, CPoint point);
  void MoveRow(SGroup& row, int delta);
  void RemoveRow(SGroup& row);
  void ClearMarks();
  // The display name of a category ("|" followed by a blank); empty when unknown.
  CString DisplayName(UINT categoryId) const;

  std::vector<std::unique_ptr<SGroup>> m_rows;
  CInnerEdit m_display;
  CRect m_rcList;
  int m_nGap = kGap;
  int m_nDisplayHeight = 0;
  int m_nRowHeight = 20;
  int m_nMinButtonWidth = 20;
  std::array<int, 5> m_buttonWidths{};
  CSize m_toolCell{16, 16};
  int m_nScrollPos = 0;
  COLORREF m_crBack{}, m_crText{}, m_crHighlight{}, m_cr3DLight{}, m_cr3DDark{}, m_crActiveText{}, m_crDisplayBack{};
  CBrush m_brush;
  SEntry* m_pPressed = nullptr;
  SEntry* m_pHovered = nullptr;
  SGroup* m_pHoveredRow = nullptr;
  SGroup* m_pContextRow = nullptr;
  CPoint m_ptPressed;
  bool m_bTrackingLeave = false;
  std::unique_ptr<CDropTarget> m_pDropTarget;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
};
