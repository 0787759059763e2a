#pragma once
// CRKControlRating: the rating row of the rating and label section, five
// stars in the value column; a click on a star sets that rating (on the
// star of the rating shown: none), marks the row changed and tells the
// panel. CRKControlLabel: the colour label row, a grid of swatches in the
// value column, one per colour label of the database and then the
// unmapped and the clear item; a click on a swatch sets that label, on the
// current label's swatch or the clear item none, on the unmapped item
// nothing but a beep (a label the database lacks is not the user's pick).
// The current label's swatch is framed; a label the database lacks frames
// the unmapped item.
//
// User-interface thread only; windowless rows of their panel. The panel
// reads their values and writes them into the display values.
#include <algorithm>
#include <vector>

#include "src/app/mdpanel/RKMBControl.h"

class CRKControlRating : public CRKMBControl {
 public:
  static constexpr int kControlID = 1000;
  static constexpr int kMaxRating = 5;
  static constexpr int kStarWidth = 16;

  explicit CRKControlRating(CRKControlPanel* pPanel, int nControlID = kControlID)
      : CRKMBControl(pPanel, nControlID, nullptr) {}
  // The rating shown (0: none).
  int GetRating() const { return m_nRating; }
  // Sets the rating (0 to 5) and repaints.
  void SetRating(int nRating);
  // The star under the point (panel client), 1 to 5; 0 off the stars.
  int StarAt(CPoint point);

  CSize GetLineSize() override;
  bool OnLButtonDown(UINT nFlags, CPoint point) override;
  void DrawBackground(CDC* pDC) override;

 private:
  CRect StarsRect();
  int m_nRating = 0;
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

  explicit CRKControlLabel(CRKControlPanel* pPanel, int nControlID = kControlID)
      : CRKMBControl(pPanel, nControlID, nullptr) {}
  const CString& GetLabelText() const { return m_strLabelText; }
  // Sets the label and repaints.
  void SetLabelText(const CString& strText);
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

  CSize GetLineSize() override;
  bool OnLButtonDown(UINT nFlags, CPoint point) override;
  void DrawBackground(CDC* pDC) override;

 private:
  // The grid's area: the value column less 2 on every side.
  CRect GridArea();
  // The first row's top below the area's top: a single row is centred.
  int RowOffset();
  void DrawItem(CDC* pDC, const SLabelItem& item, bool bSelected, bool bHot);

  CString m_strLabelText;
  int m_nHot = -1;
  int m_nPerRow = 8;
  int m_nItemSize = 12;
  std::vector<SLabelItem> m_items;
};
