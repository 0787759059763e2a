#pragma once
// CRKControlIconsWnd: the clickable row of a file's state icons in the
// metadata panel: read-only (optional), flag (on, off, none), colour dot
// (red, green, blue, none), bookmark and the red, green and blue pins.
// Each icon is an entry of the bitmap strip 84 (85 when the application's
// icons are larger than 16); a cycle group shares one cell and shows one
// icon of it at a time, a single toggle has a cell of its own. A click
// changes an icon, marks it changed and sends "CRKControlIconsWndMsg"
// (wParam 1, lParam 0) to the notification window; a double click makes the
// same change without mark or notice, so that it takes the first click's
// change back. The row knows nothing of files: CRKControlIcons loads and
// stores the states; the preferences reuse the row for option icons.
//
// User-interface thread only. The notification window is not owned; null
// sends the notices to the owner, else the parent. A missing strip draws
// nothing and lays the cells out 16 pixels wide.
#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "win32/Gdi.h"

class CXTPToolTipContext;
class VXPIP;

class CRKControlIconsWnd : public CWnd {
 public:
  // Entry flags.
  enum : DWORD { eIconOn = 0x1, eIconHidden = 0x2, eIconHot = 0x4, eIconPressed = 0x8, eIconChanged = 0x10 };
  // Entry kind: the icon reacts to clicks.
  static constexpr int kKindClickable = 2;
  struct SIcon {
    int nKind = kKindClickable;
    UINT nCommand = 0;
    CRect rect;
    DWORD nFlags = 0;
    // The strip's item, also the icon's identity.
    int nImage = -1;
    // The image index of the next icon of its cycle group; -1 for a toggle.
    int nNext = -1;
    // The icon stands for its group's "none".
    bool bOffIcon = false;
  };
  // The image indexes of the row.
  enum : int {
    eImageReadOnly = 0,
    eImageFlagOn = 6,
    eImageFlagOff = 7,
    eImageFlagNone = 8,
    eImageDotRed = 9,
    eImageDotGreen = 10,
    eImageDotBlue = 11,
    eImageDotNone = 12,
    eImageBookmark = 13,
    eImagePinRed = 14,
    eImagePinGreen = 15,
    eImagePinBlue = 16,
  };
  static constexpr LONG kStripSmall = 84, kStripLarge = 85;
  static constexpr BYTE kNormalAlpha = 96;

  CRKControlIconsWnd(CWnd* pNotifyWnd, bool bReadOnlyIcon);
  ~CRKControlIconsWnd() override;

  // The registered "CRKControlIconsWndMsg".
  static UINT NotifyMessage();

  // Fills the client with the background colour.
  virtual void DrawBackground(CDC* pDC, const CRect& rect);
  // Every entry (hidden ones too) x (w + 4) + 4 by the strip's height + 12.
  CSize GetIdealSize() const;
  // The first visible entry whose cell, moved by (1, 1), holds the point,
  // which lies inside the client shrunk by 4; null otherwise.
  SIcon* HitTest(CPoint point);

  std::vector<SIcon>& Icons() { return m_icons; }
  const std::vector<SIcon>& Icons() const { return m_icons; }
  SIcon* FindIcon(int nImage);
  const SIcon* FindIcon(int nImage) const;
  bool IsOn(int nImage) const;
  bool IsChanged(int nImage) const;
  // The entry's flags changed; nothing for an image the row lacks.
  void ModifyIcon(int nImage, DWORD nRemove, DWORD nAdd);
  // The click's change of the entry: a toggle flips, a cycle icon hands
  // over to its next; the entry that changed, marked changed with bMark.
  SIcon* Change(SIcon& icon, bool bMark);
  COLORREF GetBackColor() const { return m_crBack; }
  void SetBackColor(COLORREF crBack) { m_crBack = crBack; }
  CWnd* GetNotifyWnd() const { return m_pNotifyWnd; }
  int GetItemWidth() const { return m_nItemWidth; }
  // The command text of the entry under the point, as its tool tip.
  bool GetToolTipAt(CPoint point, CRect& rect, CString& strText);
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  // The tip context sees the mouse's messages first.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void AddIcon(int nCell, UINT nCommand, int nImage, int nNext, bool bOffIcon, DWORD nFlags);
  void Paint(CDC* pDC);
  void DrawIcon(CDC* pDC, const SIcon& icon);
  void TrackLeave();
  void Notify();

  CWnd* m_pNotifyWnd;
  COLORREF m_crBack;
  // Owned by the resource manager.
  VXPIP* m_pStrip = nullptr;
  int m_nItemWidth = 16;
  int m_nStripHeight = 16;
  std::vector<SIcon> m_icons;
  // Indexes into the entries; -1: none.
  int m_nPressed = -1;
  int m_nHot = -1;
  bool m_bCapturing = false;
  // With the application's tool-tip settings.
  std::unique_ptr<CXTPToolTipContext> m_pToolTipContext;
};
