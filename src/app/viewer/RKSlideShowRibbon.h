#pragma once
// CRKSlideShowRibbon: the strip of large image buttons that slides in at
// the bottom edge of the slide-show window (CRKSlideShowWnd). The window
// makes it as its child (control id 1000), places it, slides it in and out
// and asks it to update its buttons; the ribbon posts the window the
// commands of its buttons and shows their enabled and checked states as
// the window's command-update handlers set them.
//
// Its buttons are those of the slide-show commands that the resource file
// knows, in a fixed order, side by side and centred; each is a square of
// 80 pixels (40 with the small-controls option, the pictures then at half
// size and sharpened), cut from the button strip (bitmap 120: a column a
// picture, rows normal, hot and disabled) at the command's picture index.
//
// GUI thread only; nothing throws. A button without picture, or a strip
// that cannot be had, leaves the button's square empty.
#include <memory>
#include <vector>

#include "ui/AfxWin.h"

class CRKSlideShowWnd;
class VXPIP;
namespace plat::ui {
struct WindowMapPart;
}

class CRKSlideShowRibbon : public CWnd {
 public:
  static constexpr UINT kControlId = 1000;
  static constexpr LONG kButtonStrip = 120;
  enum EButtonFlag : DWORD { eFlagHot = 0x1, eFlagDisabled = 0x2, eFlagPressed = 0x4, eFlagChecked = 0x8 };
  struct SButton {
    DWORD flags = 0;
    int x = 0;
    UINT command = 0;
    LONG image = -1;  // the column of the strip, negative for none
    CString text;     // the command's text; not drawn
  };
  // The commands of the buttons, in their order.
  static const UINT kCommands[7];

  // Reads the small-controls option of the window's settings.
  explicit CRKSlideShowRibbon(CRKSlideShowWnd* pWnd);
  ~CRKSlideShowRibbon() override;

  // The child of the window (control id 1000) with an empty rectangle.
  BOOL Create();
  // Runs the window's update handler of every button's command; true when
  // a button's state changed.
  bool UpdateButtons();
  // The index of the button whose square holds the point, or -1.
  int HitTest(CPoint point) const;
  int GetButtonSize() const { return m_nSize; }
  const std::vector<SButton>& GetButtons() const { return m_buttons; }
  // A button's flag changed through an update (CRKSlideShowRibbonCmdUI).
  void SetButtonFlag(size_t index, DWORD flag, bool on);
  bool IsCapturing() const { return m_bCapturing; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  void OnPrintClient(CDC* pDC, UINT nFlags);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  // The keyboard stays with the show (its keys step and play it): a
  // ribbon given the focus by a click hands it on.
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  // The client area through an off-screen picture.
  void Draw(CDC& dc);
  void DrawButton(CDC& dc, const SButton& button, const VXPIP* strip);
  // The strip at the buttons' size: the resource manager's, or its half
  // made once and kept.
  const VXPIP* Strip();
  bool Inside(const SButton& button, CPoint point) const;
  void Redraw();
  // The whole-program tests' map: each button ("ribbonbutton": its text
  // without mnemonic, its command, "disabled" and "checked").
  std::vector<plat::ui::WindowMapPart> MappedButtons() const;

  CRKSlideShowWnd* m_pWnd;
  std::vector<SButton> m_buttons;
  int m_nPressed = -1;
  bool m_bCapturing = false;
  bool m_bSmall = false;
  int m_nSize = 80;
  bool m_bChanged = false;
  std::unique_ptr<VXPIP> m_pHalfStrip;
};

// The update object of one button: Enable clears or sets its disabled
// flag, SetCheck sets or clears its checked flag.
class CRKSlideShowRibbonCmdUI : public CCmdUI {
 public:
  CRKSlideShowRibbonCmdUI(CRKSlideShowRibbon& ribbon, size_t index);
  void Enable(BOOL bOn = TRUE) override;
  void SetCheck(int nCheck = 1) override;

 private:
  CRKSlideShowRibbon& m_ribbon;
  size_t m_index;
};
