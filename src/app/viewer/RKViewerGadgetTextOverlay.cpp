// CRKViewerGadgetTextOverlay: the info-text gadget (RKViewerGadgetTextOverlay.h).
#include "src/app/viewer/RKViewerGadgetTextOverlay.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/viewer/RKViewerImageWnd.h"

namespace {

// Used when the setting is missing or null: 25 * 255 / 100 gives an alpha of 63.
constexpr int kTextOverlayDefaultTransparency = 25;

// An owner that is no image window counts as 96 DPI, which leaves every size scaled by dpi / 96
// unchanged.
int TextOverlayDpi(const CWnd* owner, bool vertical) {
  const auto* image = dynamic_cast<const CRKViewerImageWnd*>(owner);
  if (!image) return 96;
  return vertical ? image->GetScreenDpiY() : image->GetScreenDpiX();
}

}  // namespace

CRKViewerGadgetTextOverlay::CRKViewerGadgetTextOverlay(CWnd* owner)
    : CRKViewerGadget(owner, eTextOverlay),
      m_templates(std::make_unique<VXFileWndInfoTip>()),
      m_markupHelper(std::make_unique<CMarkupHelper>()) {
  m_takesOutside = true;
  m_templates->LoadTemplates();
}

CRKViewerGadgetTextOverlay::~CRKViewerGadgetTextOverlay() = default;

// Gives only the room the shadow adds, not the size of the text's rectangle; GetRect is the one
// that returns both together.
void CRKViewerGadgetTextOverlay::GetSize(CSize& size) {
  size = m_hasShadow ? CSize(kShadowMarginX, kShadowMarginY) : CSize(0, 0);
}

void CRKViewerGadgetTextOverlay::GetRect(CRect& rect) {
  rect = m_rect;
  // Only the right and bottom edges grow, so the top-left corner stays where SetPos put it.
  if (m_hasShadow) rect.InflateRect(0, 0, kShadowMarginX, kShadowMarginY);
}

CSize CRKViewerGadgetTextOverlay::Measure(int width) {
  if (m_markup.IsEmpty()) return CSize(width, 0);
  const int dpi = TextOverlayDpi(m_owner, true);
  // Text, width and DPI together are the key of the kept measure; a new owner DPI alone forces a
  // new one. The empty text has returned before this and leaves the kept measure untouched.
  if (width == m_measuredWidth && dpi == m_measuredDpi && m_markup == m_measuredMarkup) return m_measure;
  const CSize size = m_markupHelper->Measure(m_markup, width);
  // Only the height is scaled: 40 at 144 DPI becomes 60, while the width stays as the helper gave
  // it.
  m_measure = CSize(size.cx, size.cy * dpi / 96);
  m_measuredMarkup = m_markup;
  m_measuredWidth = width;
  m_measuredDpi = dpi;
  return m_measure;
}

// Takes the width as given, so callers limit it to the client first. The height is limited here: a
// text 400 high in a client of 300 gets 280, and a client lower than the margin gives 0, which
// Draw skips as an empty rectangle.
void CRKViewerGadgetTextOverlay::FitTo(int width) {
  const CSize client = OwnerClientSize();
  m_measured = Measure(width);
  m_rect.right = m_rect.left + width;
  m_rect.bottom = m_rect.top + std::min<int>(std::max<int>(0, client.cy - kClientMargin), m_measured.cy);
}

void CRKViewerGadgetTextOverlay::Update() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  // Made at the first update that finds an engine, then kept from file to file until OnAppEvent
  // drops it.
  if (!m_context && engine)
    m_context = std::make_unique<CRKVarContext>(engine, CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  const UINT file = OwnerFileId();
  if (m_context && file) m_context->SetFile(file, true);
  m_markup.Empty();
  const int width = m_templates->BuildTip(m_markup, file, file ? m_context.get() : nullptr, true);
  // The template's width counts as 96 DPI pixels: 300 at 144 DPI becomes 450. SetSize uses the
  // scaled value as its lower limit.
  m_templateWidth = width * TextOverlayDpi(m_owner, false) / 96;
  const CSize client = OwnerClientSize();
  FitTo(std::min(m_templateWidth, std::max<int>(0, client.cx - kClientMargin)));
  Repaint();
}

void CRKViewerGadgetTextOverlay::SetSize(int cx, int) {
  const CSize client = OwnerClientSize();
  const CRect before = m_rect;
  // The template's width is the minimum, but the client's limit wins over it: a request of 200
  // with a template of 300 in a client of 250 gives 230.
  FitTo(std::min<int>(std::max<int>(0, client.cx - kClientMargin), std::max(cx, m_templateWidth)));
  // At an unchanged size the shadow and the rendered picture still fit and are kept.
  if (m_rect.Size() == before.Size()) return;
  RenewShadow(m_rect);
  m_pictureStale = true;
}

void CRKViewerGadgetTextOverlay::OnAppEvent(const SAppEvent&) {
  m_templates->Reset();
  // Dropped before Update, which then builds a new context with fresh variables.
  m_context.reset();
  Update();
}

void CRKViewerGadgetTextOverlay::OnMouseEnter(int, int) { Repaint(); }
void CRKViewerGadgetTextOverlay::OnMouseLeave() { Repaint(); }

BYTE CRKViewerGadgetTextOverlay::BlendAlpha() const {
  if (IsHovered()) return kHoveredAlpha;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* setting = settings ? settings->VXPGetProperty(CAppSettings::ePrefViewerTipTransparency) : nullptr;
  const __int64 percent = setting && !setting->IsNull() ? setting->GetInt() : kTextOverlayDefaultTransparency;
  // Clamped before the cast, as a BYTE would wrap: 120 percent gives 306, which would turn into 50
  // instead of 255.
  return BYTE(std::clamp<__int64>(percent * 255 / 100, 0, 255));
}

void CRKViewerGadgetTextOverlay::Draw(CDC* dc) {
  if (!dc || !m_visible || m_rect.IsRectEmpty() || m_markup.IsEmpty()) return;
  // The markup is rendered only for a missing or stale picture; other draws just blend the kept
  // one.
  if (m_pictureStale || !m_picture || !m_picture->HasImage()) {
    if (!m_picture) m_picture = std::make_unique<VXPIP>();
    if (!m_picture->Create(m_rect.Width(), m_rect.Height(), 24, COLORREF(0x000000))) return;
    {
      VXPIPDC memory(m_picture.get(), dc, true);
      m_markupHelper->Render(&memory, CRect(0, 0, m_rect.Width(), m_rect.Height()), m_markup);
      memory.Flush(false);
    }
    // The picture itself is opaque; the translucency comes from BlendAlpha when it is blended
    // below.
    m_picture->FillAlphaMask(255);
    m_picture->SetPreMultiplyAlpha(true);
    PictureDrawn();
  }
  BlendWithShadow(dc, m_rect.TopLeft(), BlendAlpha());
}
