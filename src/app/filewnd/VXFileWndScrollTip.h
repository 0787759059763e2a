#pragma once
// VXFileWnd::SSTip: the file window's scroll tip. While the scroll bar's
// thumb is dragged it shows two lines about the row at the thumb as a
// markup page, at the window's right edge (placement 1) or at its bottom,
// in the window's tip colours (look settings 10 and 11).
//
// The tip's width follows its text, but a text shorter by less than a
// third of the last width keeps that width, so the tip does not jitter
// while the thumb moves over rows of similar texts.
//
// User-interface thread only; the file window outlives its tip. Error
// rule: a page that does not parse leaves the tip with its background only
// (the markup engine logs why); nothing throws.
#include "gdi/XTPMarkup.h"
#include "gui/VXGUIScrollTip.h"
#include "src/app/filewnd/VXFileWnd.h"

class VXFileWnd::SSTip : public VXGUIScrollTip, public CXTPMarkupContext {
 public:
  enum EPlacement : int { ePlaceBottom = 0, ePlaceRight = 1 };
  static constexpr int kMinHeight = 48, kEdgeGap = 8;

  SSTip(VXFileWnd* owner, int placement);
  ~SSTip() override;
  SSTip(const SSTip&) = delete;
  SSTip& operator=(const SSTip&) = delete;

  // Builds the page of the two texts, sizes and places the tip, and
  // repaints the owner. (A literal second text must be a CString: a bare
  // u"..." would take the one-text form below.)
  void SetText(const CString& first, const CString& second);
  // The base's one text: its first line is the first text, the rest the
  // second; the tip always sizes itself.
  void SetText(const CString& text, bool bResize) override;
  // The gradient background, then the page arranged in the rectangle.
  void Draw(CDC* pDC, const CRect& rect);
  void Render(CDC* pDC, const CRect& rect) override { Draw(pDC, rect); }

  // The page last built, and where the tip is, in the owner's client area.
  const CString& GetPageText() const { return m_strPage; }
  CRect GetTipRect() const { return CRect(m_Anchor, m_Size); }

 private:
  int MaxPageWidth() const;
  CString BuildPage(const CString& first, const CString& second) const;
  void ParsePage();
  void Resize(CSize measured);
  void Place();

  VXFileWnd* m_pOwner;
  int m_nPlacement;
  CString m_strPage;
  CXTPMarkupUIElement* m_pPage = nullptr;  // owned: one reference
  int m_nLastWidth = 0;
};
