#pragma once
// VXImageSelectorWnd: a scrolling grid of equally sized image cells from
// which the user picks one image with the mouse or the keys. It keeps the
// items with their images, the layout, the hot and the selected cell, a
// hover trail that lets a cell the mouse left fade back, tool tips, and
// scrolls by itself while the button is held near the top or bottom edge.
// It tells its owner (the owner window, else its parent) of a choice, a Tab
// or an Escape by posting "VXImageSelectorWndMsg" (wParam 1, 2, 3; lParam
// 0). It does not know where the pictures come from: a subclass loads each
// item's picture (LoadImage) when the grid first draws it.
// VXImageSelectorWnd.cpp holds the items, layout, selection and painting;
// VXImageSelectorWndInput.cpp the mouse, keys, timers and tool tips.
//
// On the user-interface thread only. Error rule: indexes outside the items
// select nothing and answer -1 or null; nothing fails.
#include <map>
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "imaging/VXPIP.h"
#include "ui/AfxWin.h"
#include "win32/WinString.h"

class CXTPToolTipContext;

class VXImageSelectorWnd : public CWnd, public VXPropertyHandler {
 public:
  struct SImage {
    enum EState : DWORD { eStateMarked = 0x1, eStateSelected = 0x2 };
    int m_nID = 0;
    // Set: a plain cell is filled with the colour value 255.
    bool m_bFlag = false;
    CString m_strName;
    DWORD m_dwFileID = 0;
    CString m_strText;
    // No tool tip while empty.
    CString m_strToolTip;
    DWORD m_dwState = 0;
    // Null until the subclass loaded it.
    std::unique_ptr<VXPIP> m_pImage;

    // The item without its picture (the grid keeps that).
    SImage CopyWithoutImage() const;
  };

  // The grid's properties (VXPropertyHandler), colours unless named otherwise.
  enum EProperty {
    ePropBackground = 10,
    ePropMarked = 20,
    ePropSelected = 30,
    ePropHot = 40,
    ePropFrame = 100,
    ePropFrameMarked = 110,
    ePropFrameSelected = 120,
    ePropFrameHot = 130,
    ePropToolTipBack = 180,
    ePropToolTipText = 181,
    ePropHoverTrail = 200,  // bool
    ePropOpacity = 300,     // integer, used within 0..255
  };
  // The codes of "VXImageSelectorWndMsg".
  enum ENotify { eNotifyChosen = 1, eNotifyTab = 2, eNotifyCancel = 3 };
  // Timers: the scrolling up and down while the button is held, the trail.
  enum ETimer : UINT_PTR { eTimerScrollUp = 1, eTimerScrollDown = 2, eTimerTrail = 3 };
  static constexpr int kMargin = 4;
  static constexpr int kEdgeZone = 16;
  static constexpr ULONGLONG kTrailFade = 128, kTrailLife = 250;
  static constexpr UINT kTrailInterval = 100;

  static UINT GetRegisteredMessage();

  explicit VXImageSelectorWnd(CSize szCell);
  ~VXImageSelectorWnd() override;

  // The grid takes the item; recalculating keeps the scroll position.
  virtual void AddImage(SImage* pItem, bool bRecalcLayout);
  virtual void RemoveAllImages();

  void RecalcLayout(bool bKeepScrollPos);
  CRect GetCellRect(int nIndex) const;
  int HitTest(int x, int y) const;
  void Select(int nIndex);
  void SelectById(int nID);
  SImage* GetSelectedItem() const;
  void ClearSelection();
  void EnsureVisible(int nIndex);

  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  SImage* GetItem(int nIndex) const;
  int GetColumns() const { return m_nColumns; }
  int GetRows() const { return m_nRows; }
  int GetVisibleRows() const;
  int GetScrollPosition() const;
  int GetHotIndex() const { return m_nHot; }
  int GetSelectedIndex() const { return m_nSelected; }
  void SetToolTipsOn(bool bOn) { m_bToolTips = bOn; }
  size_t GetHoverTrailSizeForTesting() const { return m_trail.size(); }

  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  // The subclass makes the item's picture, of the cell size or larger.
  virtual void LoadImage(SImage* pItem) = 0;

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  UINT OnGetDlgCode();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  struct SCellLook {
    COLORREF fill;
    COLORREF frame;
  };
  void RegisterProperties();
  COLORREF Color(int nProperty) const;
  int CellWidth() const { return m_szCell.cx + 2 * m_nMarginX; }
  int CellHeight() const { return m_szCell.cy + 2 * m_nMarginY; }
  int Opacity() const;
  void SetScrollPosition(int nPos);
  SCellLook LookOf(int nIndex, bool bHot);
  void DrawCell(CDC* pDC, int nIndex, const CRect& rcCell);
  void DrawPicture(CDC* pDC, VXPIP& image, const CRect& rcCell, bool bHot, COLORREF clrFill) const;
  void Notify(ENotify code);
  int KeyTarget(UINT nChar, int nIndex) const;
  void SelectAtCursor(CPoint point);
  void ScrollByTimer(UINT_PTR nIDEvent);
  void AgeTrail();
  void InitToolTips();

  CSize m_szCell;
  int m_nMarginX = kMargin;
  int m_nMarginY = kMargin;
  int m_nColumns = 0;
  int m_nRows = 0;
  std::vector<std::unique_ptr<SImage>> m_items;
  int m_nHot = -1;
  int m_nSelected = -1;
  bool m_bTracking = false;
  bool m_bAutoScrolling = false;
  std::map<int, ULONGLONG> m_trail;
  std::unique_ptr<CXTPToolTipContext> m_pToolTipContext;
  bool m_bToolTips = true;
};
