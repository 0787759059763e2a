#pragma once
// CRKFCButton: a small owner-drawn push button with a flat look that blends
// into the dark panel colours: a two-level 3D frame, a face lit while the
// mouse is over it or it has the focus, sunken only while it is pressed with
// the cursor inside, and a centred image alpha-blended onto the face. The
// host creates it with BS_OWNERDRAW (or subclasses a dialog's button) and
// fills its image.
//
// On the user-interface thread only. Error rule: without a picture only the
// frames and the face are drawn; nothing fails.
#include "imaging/VXPIP.h"
#include "ui/AfxCtrls.h"

class CRKFCButton : public CButton {
 public:
  // The colours a host hands the button: those of its panel.
  struct SStyle {
    COLORREF clrBackground;
  };

  CRKFCButton();
  ~CRKFCButton() override;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  // Null: ResetColors; otherwise the colours from the record's background.
  virtual void SetColors(const SStyle* pStyle);
  // The colours from the application's "panels.colors.backgrounddark".
  virtual void ResetColors();

  bool IsHover() const { return m_bHover; }
  bool IsPressed() const { return m_bPressed; }
  COLORREF GetFaceColor() const { return m_clrFace; }
  COLORREF GetHotFaceColor() const { return m_clrFaceHot; }

  // The picture drawn on the face; the host loads it.
  VXPIP m_Image;

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  void DeriveColors(COLORREF base, LONG outerLight, LONG inner);
  void DrawImage(CDC& dc, const CRect& face, bool focused);

  COLORREF m_clrFace{};
  COLORREF m_clrFaceHot{};
  COLORREF m_clrOuterLight{};
  COLORREF m_clrOuterDark{};
  COLORREF m_clrInnerLight{};
  COLORREF m_clrInnerDark{};
  bool m_bHover = false;
  bool m_bPressed = false;
};
