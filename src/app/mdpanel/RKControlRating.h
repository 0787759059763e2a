#pragma once
// CRKControlRating: the rating row of the rating and label section, five
// stars and a reject symbol in the value column, from the rating strips
// (bitmap 97 up to an icon size of 16, 98 above: the star is item 0, the
// reject symbol item 4); a star is drawn at full strength when the rating
// reaches it, else faint, the reject symbol at full strength only for a
// rejected file. A press on a star or the reject symbol points at that
// rating (on the rating shown: none) and the pointer may move on while
// the button is down; the release sets it, marks the row changed and
// tells the panel, a release left of the symbols clears the rating and
// one elsewhere changes nothing. CRKControlLabel: the colour label row, a
// grid of swatches in the value column, one per colour label of the
// database and then the unmapped and the clear item; a click on a swatch
// sets that label, on the current label's swatch or the clear item none,
// on the unmapped item nothing but a beep (a label the database lacks is
// not the user's pick). The current label's swatch is framed; a label the
// database lacks frames the unmapped item.
//
// User-interface thread only. Each row owns a child window of its panel
// over its value column (CRKControlRatingWnd, CRKControlLabelWnd) that
// draws the value and hands the mouse to the row; the row keeps the value,
// the geometry and the rules, and the panel's own mouse messages reach it
// too. The panel reads their values and writes them into the display
// values.
#include <algorithm>
#include <memory>
#include <vector>

#include "src/app/mdpanel/RKMBControl.h"

class CRKControlLabelWnd;
class CRKControlRatingWnd;
class VXPIP;

class CRKControlRating : public CRKMBControl {
 public:
  static constexpr int kControlID = 1000;
  static constexpr int kMaxRating = 5;
  static constexpr int kRejected = -1;
  static constexpr LONG kStripSmall = 97, kStripLarge = 98;
  static constexpr int kStarSlice = 0, kRejectSlice = 4;
  // The reject symbol's place after the five stars.
  static constexpr int kRejectPlace = kMaxRating + 1;
  // Between two symbols.
  static constexpr int kSymbolGap = 4;
  static constexpr BYTE kAlphaSet = 255, kAlphaUnset = 64;

  // With its value window, made as the panel's child once the panel has a window.
  explicit CRKControlRating(CRKControlPanel* pPanel, int nControlID = kControlID);
  ~CRKControlRating() override;
  // The rating (-1 rejected, 0 none, 1 to 5 stars).
  int GetRating() const { return m_nRating; }
  // Sets the rating (clamped to -1 to 5) and repaints.
  void SetRating(int nRating);
  // The rating drawn: the one the pressed button points at, else the rating.
  int GetShownRating() const { return m_bPressed ? m_nTracked : m_nRating; }
  bool IsPressed() const { return m_bPressed; }
  // The rating a press at the point (panel client) points at: 1 to 5 a
  // star, -1 the reject symbol, 0 past it.
  int RatingAt(CPoint point);
  // Where star 1 to 5 or the reject symbol (kRejectPlace) is drawn, in
  // panel client coordinates.
  CRect SymbolRect(int nPlace);

  // The window over the value column that shows the symbols and takes the
  // mouse; null before the panel has a window.
  CRKControlRatingWnd* GetWnd() const;
  // The symbols over the value column's background, with the panel's
  // coordinates moved by the shift.
  void DrawValue(CDC* pDC, CPoint shift);

  CSize GetLineSize() override;
  bool OnLButtonDown(UINT nFlags, CPoint point) override;
  void OnLButtonUp(UINT nFlags, CPoint point) override;
  void TrackHot(const CPoint* pPoint) override;
  // The value window follows the row wherever it is placed.
  void Layout() override;
  void SetPos(POINT pt) override;
  void SetSize(SIZE size) override;
  void DrawBackground(CDC* pDC) override;

 private:
  // The strip of the icon size; null when the resource file lacks it.
  VXPIP* Strip(int* pItemWidth);
  CSize SymbolSize();
  // The value column less 2 on every side, no wider than the symbols and
  // their margins; the symbols lie 2 inside it.
  CRect ValueArea();
  // Where the pointer moves and the button is released over the symbols:
  // the value area less 4 on every side.
  CRect SensitiveArea();
  void Repaint();

  int m_nRating = 0;
  bool m_bPressed = false;
  int m_nTracked = 0;
  std::unique_ptr<CRKControlRatingWnd> m_pWnd;
};

class CRKControlLabel : public CRKMBControl {
 public:
  static constexpr int kControlID = 1001;
  static constexpr int kCellGap = 4;

  // One swatch of the grid: a label of the database (kind 0), the
  // "unmapped" item that marks a label the database does not define (1),
  // or the item that clears the label (2).
  struct SLabelItem {
    enum : int { eKindLabel = 0, eKindUnmapped = 1, eKindClear = 2 };
    int nKind = eKindLabel;
    CString strText;
    COLORREF crColor = RGB(255, 255, 255);
    // Filled with its colour; a label without a colour of its own is hatched.
    bool bFilled = true;
    CRect rcCell;
  };

  // With its value window, made as the panel's child once the panel has a window.
  explicit CRKControlLabel(CRKControlPanel* pPanel, int nControlID = kControlID);
  ~CRKControlLabel() override;
  const CString& GetLabelText() const { return m_strLabelText; }
  // Sets the label and repaints; tells no one.
  void SetLabelText(const CString& strText);
  CString GetLabel() const { return m_strLabelText; }
  void SetLabel(const CString& strText) { SetLabelText(strText); }
  // The user picked the label: set, marked changed, the panel told.
  void PickLabel(const CString& strText);
  // The swatches after the first row's two extra ones, per row.
  void SetRows(int nPerRow) { m_nPerRow = std::max(1, nPerRow); }
  int GetRows() const { return m_nPerRow; }
  // The swatches made again from the database's label definitions, the
  // unmapped and the clear item last; their size from the icon size.
  void BuildItems();
  const std::vector<SLabelItem>& GetItems() const { return m_items; }
  int GetItemSize() const { return m_nItemSize; }
  // Rows of the grid: the first holds two swatches more than the others.
  int GetGridRows() const;
  // The swatch's cell in panel client coordinates, and the swatch under
  // the point (-1: none).
  CRect CellRect(int nItem);
  int ItemAt(CPoint point);
  // The swatch under the mouse (-1: none): drawn 1 pixel up and left
  // (unless selected) and lightened.
  int GetHotItem() const { return m_nHot; }
  void TrackHot(const CPoint* pPoint) override;

  // The window over the value column that shows the swatches and takes the
  // mouse; null before the panel has a window.
  CRKControlLabelWnd* GetWnd() const;
  // The swatches, with the panel's coordinates moved by the shift; records
  // each swatch's cell (unshifted).
  void DrawValue(CDC* pDC, CPoint shift);

  CSize GetLineSize() override;
  bool OnLButtonDown(UINT nFlags, CPoint point) override;
  // The value window follows the row wherever it is placed.
  void Layout() override;
  void SetPos(POINT pt) override;
  void SetSize(SIZE size) override;
  void DrawBackground(CDC* pDC) override;

 private:
  // The grid's area: the value column less 2 on every side.
  CRect GridArea();
  // Where the value window lies: the row less 2 on every side, right of the
  // label column and 2 more.
  CRect WindowArea();
  // The first row's top below the area's top: a single row is centred.
  int RowOffset();
  void DrawItem(CDC* pDC, const SLabelItem& item, CRect cell, bool bSelected, bool bHot);
  void Repaint();

  CString m_strLabelText;
  int m_nHot = -1;
  int m_nPerRow = 8;
  int m_nItemSize = 12;
  std::vector<SLabelItem> m_items;
  std::unique_ptr<CRKControlLabelWnd> m_pWnd;
};
