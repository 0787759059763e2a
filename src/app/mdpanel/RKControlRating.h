#pragma once
// CRKControlRating: the rating row of the rating and label section, five
// stars in the value column; a click on a star sets that rating (on the
// star of the rating shown: none), marks the row changed and tells the
// panel. CRKControlLabel: the colour label row, the label's text in the
// value column, its colour labels laid out in rows of a given count.
//
// User-interface thread only; windowless rows of their panel. The panel
// reads their values and writes them into the display values.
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

  explicit CRKControlLabel(CRKControlPanel* pPanel, int nControlID = kControlID)
      : CRKMBControl(pPanel, nControlID, nullptr) {}
  const CString& GetLabelText() const { return m_strLabelText; }
  // Sets the label and repaints.
  void SetLabelText(const CString& strText);
  // The user picked the label: set, marked changed, the panel told.
  void PickLabel(const CString& strText);
  void SetRows(int nPerRow) { m_nPerRow = nPerRow; }
  int GetRows() const { return m_nPerRow; }

  CSize GetLineSize() override;
  void DrawBackground(CDC* pDC) override;

 private:
  CString m_strLabelText;
  int m_nPerRow = 8;
};
