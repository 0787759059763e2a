#pragma once
// CRKViewerGadgetTextOverlay (gadget 102): the file window's info tip of the
// shown file (its template set, VXFileWndInfoTip) rendered as markup over
// the image. The template's width is scaled to the window's DPI; the gadget
// is never wider than the client less 20 nor higher than the client less
// 20. Reload and changed info-tip templates (application events 3 and 36)
// load the templates and the variables again. UI thread only.
#include <memory>

#include "src/app/viewer/RKViewerGadget.h"
#include "win32/WinString.h"

class CMarkupHelper;
class CRKVarContext;
class VXFileWndInfoTip;

class CRKViewerGadgetTextOverlay : public CRKViewerGadget {
 public:
  static constexpr int kClientMargin = 20;
  static constexpr BYTE kHoveredAlpha = 200;

  explicit CRKViewerGadgetTextOverlay(CWnd* owner);
  ~CRKViewerGadgetTextOverlay() override;

  void GetSize(CSize& size) override;
  void GetRect(CRect& rect) override;
  void SetPos(int x, int y) override { m_rect.MoveToXY(x, y); }
  void SetSize(int cx, int cy) override;
  void Update() override;
  void OnAppEvent(const SAppEvent& event) override;
  void OnMouseEnter(int x, int y) override;
  void OnMouseLeave() override;
  void Draw(CDC* dc) override;

  // The size of the markup at the width: its width and its height at the
  // owner's vertical DPI; (width, 0) for no text.
  CSize Measure(int width);
  const CString& GetMarkup() const { return m_markup; }
  int GetTemplateWidth() const { return m_templateWidth; }
  // The alpha the gadget is blended with now.
  BYTE BlendAlpha() const;

 private:
  // The rectangle d wide and as high as the markup at d, within the client.
  void FitTo(int width);

  CRect m_rect{0, 0, 100, 100};
  std::unique_ptr<CRKVarContext> m_context;
  std::unique_ptr<VXFileWndInfoTip> m_templates;
  // Measures the text and then draws it, parsed once.
  std::unique_ptr<CMarkupHelper> m_markupHelper;
  int m_templateWidth = 0;
  CString m_markup;
  CSize m_measured{0, 0};
  // The last measure: each layout sizes the gadget again at the same width.
  CString m_measuredMarkup;
  int m_measuredWidth = -1, m_measuredDpi = 0;
  CSize m_measure{0, 0};
};
