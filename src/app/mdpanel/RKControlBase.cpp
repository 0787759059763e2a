// CRKControlBase (see RKControlBase.h): the base behaviour of the control
// interface, the tag information, the edit state and the drawing every tag
// row shares.
#include "src/app/mdpanel/RKControlBase.h"

#include <algorithm>

#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"

namespace {

// The tag flags of the metadata configuration and the control flags they
// become; a tag flag only ever adds its control flag.
constexpr struct {
  DWORD tag, control;
} kControlBaseTagFlags[] = {
    {0x4000, CRKControlBase::eFlagMWG},          {0x20000, CRKControlBase::eFlagKeywordMapped},
    {0x40000, CRKControlBase::eFlagWarnUnsafe},  {0x80000, CRKControlBase::eFlagXmpFromEXIF},
    {0x100000, CRKControlBase::eFlagXmpFromIPTC}, {0x200000, CRKControlBase::eFlagXmpFromGPS},
    {0x400000, CRKControlBase::eFlagXmpFromPDF},
};

// The state icon's slices.
enum : int {
  kControlBaseSliceReadOnly = 1,
  kControlBaseSliceMixed = 2,
  kControlBaseSliceEditable = 3,
  kControlBaseSliceRole1 = 11,
  kControlBaseSliceRole0 = 12,
  kControlBaseSliceBothRoles = 13,
  kControlBaseSliceComposite = 14,
  kControlBaseSliceProtected = 15,
  kControlBaseSliceWarning = 16,
};

// The application's icon size; 16 without a program or settings.
int ControlBaseIconSize() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const int size = settings ? settings->GetIconSize() : 0;
  return size >= 16 ? size : 16;
}

CRKPaintManager::EFontType ControlBaseLabelFont() {
  return static_cast<CRKPaintManager::EFontType>(CRKControlBase::kLabelFont);
}

int ControlBaseEditAlpha(int nEditState) {
  switch (nEditState) {
    case CRKControlBase::eEditChanged: return 192;
    case CRKControlBase::eEditKept: return 255;
    default: return 64;
  }
}

}  // namespace

CRKControlBase::CRKControlBase(CRKControlPanel* pPanel) : m_pPanel(pPanel) {}

int CRKControlBase::GetIconSize() { return ControlBaseIconSize(); }

CRKControlBase::~CRKControlBase() = default;

CRKControlContainerWnd* CRKControlBase::GetContainer() const { return m_pPanel ? m_pPanel->GetContainer() : nullptr; }

// ---- the base behaviour of the control interface
void CRKControlBase::OnAppEvent(const SAppEvent&) {}
void CRKControlBase::OnSettingsChanged() {}
bool CRKControlBase::OnKeyDown(UINT, UINT, UINT) { return false; }
bool CRKControlBase::OnLButtonDown(UINT, CPoint) { return false; }
void CRKControlBase::OnLButtonUp(UINT, CPoint) {}
bool CRKControlBase::OnLButtonDblClk(UINT, CPoint) { return false; }
bool CRKControlBase::OnRButtonDown(UINT, CPoint) { return false; }
void CRKControlBase::OnRButtonUp(UINT, CPoint) {}
void CRKControlBase::OnRButtonDblClk(UINT, CPoint) {}
void CRKControlBase::Layout() {}

void CRKControlBase::SetPos(POINT pt) {
  m_x = pt.x;
  m_y = pt.y;
}

void CRKControlBase::SetSize(SIZE size) {
  m_cx = size.cx;
  m_cy = size.cy;
}

CSize CRKControlBase::GetLineSize() { return CSize(0, 0); }
bool CRKControlBase::HasEditState() { return false; }

CSize CRKControlBase::GetLabelExtent() {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  CSize text(0, 0);
  if (m_pPanel && m_pPanel->GetSafeHwnd()) {
    CClientDC dc(m_pPanel);
    text = paint.GetTextWidth(m_strLabel, ControlBaseLabelFont(), DT_SINGLELINE | DT_NOPREFIX, &dc);
  } else {
    text = paint.GetTextWidth(m_strLabel, ControlBaseLabelFont(), DT_SINGLELINE | DT_NOPREFIX);
  }
  const int icon = ControlBaseIconSize();
  return CSize(text.cx + icon + 16, std::max<LONG>(text.cy, icon + 2) + 2);
}

CRect CRKControlBase::GetRect() { return CRect(m_x, m_y, m_x + m_cx, m_y + m_cy); }
CRect CRKControlBase::GetValueRect() { return CRect(0, 0, 0, 0); }

COLORREF CRKControlBase::GetTextColor() {
  const CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetPalette().crControlText : GetSysColor(COLOR_WINDOWTEXT);
}

COLORREF CRKControlBase::GetBackColor() {
  const CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetPalette().crControlBackground : GetSysColor(COLOR_WINDOW);
}

CBrush* CRKControlBase::GetBackBrush() {
  CRKControlContainerWnd* container = GetContainer();
  return container ? container->GetControlBrush() : nullptr;
}

void CRKControlBase::LoadValue() {}
bool CRKControlBase::StoreValue() { return false; }
bool CRKControlBase::ToTemplate(VXMDTemplate*) { return true; }
bool CRKControlBase::FromTemplate(VXMDTemplate*) { return true; }
bool CRKControlBase::GetValueText(CString&) { return false; }

void CRKControlBase::DrawBackground(CDC* pDC) {
  const CRKControlContainerWnd* container = GetContainer();
  if (!pDC || !container) return;
  const CRKControlContainerWnd::SPalette& palette = container->GetPalette();
  COLORREF back = palette.crBackground;
  if (m_nFlags & eFlagFindMark) back = CRKPaintManager::BlendColors(back, palette.crFindHighlight, 0.8);
  const CRect rect = GetRect();
  pDC->FillSolidRect(rect, back);
  pDC->Draw3dRect(rect, palette.crFrameLight, palette.crFrameDark);
}

int CRKControlBase::DrawDecorations(CDC* pDC) {
  if (!pDC || !GetContainer()) return 0;
  CRect rect = GetRect();
  rect.DeflateRect(2, 2);
  const int icon = ControlBaseIconSize();
  if (!m_strHint.IsEmpty()) DrawHintIcon(pDC, rect);
  const int height = m_strLabel.IsEmpty() ? 0 : DrawLabel(pDC, rect, icon);
  if (!(m_nFlags & eFlagNoStateIcon)) DrawStateIcon(pDC, icon);
  if (m_nFlags & eFlagFindMark) {
    CRect frame = GetRect();
    frame.DeflateRect(1, 1);
    CBrush brush(GetContainer()->GetPalette().crFindHighlight);
    pDC->FrameRect(frame, &brush);
  }
  return height;
}
// ----

int CRKControlBase::ToggleEditState() {
  switch (m_nEditState) {
    case eEditUnchanged: m_nEditState = eEditChanged; return 0;
    case eEditChanged: m_nEditState = eEditUnchanged; return 0;
    default: return 1;
  }
}

void CRKControlBase::SetTagInfo(DWORD nTagFlags, const CString& strTagKey) {
  m_strTagKey = strTagKey;
  m_strTagKey.MakeUpper();
  for (const auto& flag : kControlBaseTagFlags)
    if (nTagFlags & flag.tag) m_nFlags |= flag.control;
}

bool CRKControlBase::IsProtected() const {
  const CRKControlContainerWnd* container = GetContainer();
  const DWORD protection = container ? container->GetProtectionFlags() : 0;
  using C = CRKControlContainerWnd;
  return ((m_nFlags & eFlagXmpFromEXIF) && (protection & C::kProtectEXIF)) ||
         ((m_nFlags & eFlagXmpFromIPTC) && (protection & ~DWORD(C::kProtectIPTC - 1))) ||
         ((m_nFlags & eFlagXmpFromGPS) && (protection & C::kProtectGPS)) ||
         ((m_nFlags & eFlagXmpFromPDF) && (protection & C::kProtectPDF));
}

CRKControlBase::SStateIcon CRKControlBase::GetStateIcon() const {
  int kind = -1;
  if (IsProtected()) kind = kControlBaseSliceProtected;
  else if ((m_nFlags & eFlagCompositeRole0) && (m_nFlags & eFlagCompositeRole1)) kind = kControlBaseSliceBothRoles;
  else if (m_nFlags & eFlagCompositeRole1) kind = kControlBaseSliceRole1;
  else if (m_nFlags & eFlagCompositeRole0) kind = kControlBaseSliceRole0;
  else if (m_nFlags & eFlagComposite) kind = kControlBaseSliceComposite;
  SStateIcon icon;
  if (m_nFlags & eFlagReadOnly) {
    // A read-only row shows that it is read-only, whatever kind of tag it holds, unless protected.
    icon.nSlice = kind == kControlBaseSliceProtected ? kind : kControlBaseSliceReadOnly;
    icon.nAlpha = kind == kControlBaseSliceProtected ? 136 : 128;
    return icon;
  }
  icon.nSlice = kind >= 0 ? kind : kControlBaseSliceEditable;
  icon.nAlpha = static_cast<BYTE>(ControlBaseEditAlpha(m_nEditState));
  if ((m_nValueState & kValueStateMixed) && (m_nEditState == eEditUnchanged || m_nEditState == eEditChanged)) {
    icon.nSlice = kControlBaseSliceMixed;
    icon.nAlpha = m_nEditState == eEditUnchanged ? 128 : 230;
  }
  return icon;
}

void CRKControlBase::DrawHintIcon(CDC* pDC, const CRect& rect) {
  VXPIP picture;
  if (!CRKResManager::Instance()->GetStripImage(kHintPicture, picture) || !picture.HasImage()) return;
  picture.Resize(75.0, VXPIP::eResampleSmooth, true);
  picture.Sharpen(50);
  const int y = rect.top + 1 + std::max(0, (rect.Height() - picture.Height()) / 2);
  picture.AlphaBlend(pDC, rect.left + 4, y, 128, true);
}

int CRKControlBase::DrawLabel(CDC* pDC, const CRect& rect, int nIcon) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const CRKControlContainerWnd* container = GetContainer();
  CRect label = rect;
  if ((m_nFlags & eFlagLabelAbove) && (m_nFlags & eFlagLabelLeft)) {
    label.left = rect.left + 2;
    label.right = rect.right - nIcon - 4;
  } else {
    label.right = rect.left + container->GetLabelWidth() - nIcon - 6;
  }
  UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE;
  if (!(m_nFlags & eFlagLabelLeft)) format |= DT_RIGHT;
  if (!(m_nFlags & eFlagLabelTop)) format |= DT_VCENTER;
  // A row tall enough for more than two lines lets a long label wrap.
  if (const TEXTMETRICW* tm = paint.GetFontMetrics(ControlBaseLabelFont());
      tm && label.Height() > 2 * tm->tmHeight + tm->tmExternalLeading)
    format = (format & ~UINT(DT_SINGLELINE)) | DT_WORDBREAK;
  return paint.DrawTextW(pDC, ControlBaseLabelFont(), label, m_strLabel, container->GetPalette().crText, format);
}

void CRKControlBase::DrawStateIcon(CDC* pDC, int nIcon) {
  VXPIP* strip = nullptr;
  const LONG bitmap = nIcon <= 16 ? kStateIconsSmall : kStateIconsLarge;
  if (!CRKResManager::Instance()->GetBitmap(bitmap, strip) || !strip || !strip->HasImage()) return;
  const int itemWidth = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  CRect row = GetRect();
  row.DeflateRect(2, 0);
  const int right = (m_nFlags & eFlagLabelAbove) ? row.right - 2 : row.left + GetContainer()->GetLabelWidth() - 2;
  const int x = right - itemWidth;
  const int y = (m_nFlags & eFlagLabelTop) ? row.top + 2 : row.top + std::max(0, (row.Height() - strip->Height()) / 2);
  if (m_nFlags & eFlagWarnUnsafe) strip->AlphaBlendSlice(pDC, kControlBaseSliceWarning, itemWidth, x, y, 128, true);
  const SStateIcon icon = GetStateIcon();
  if (icon.nSlice >= 0) strip->AlphaBlendSlice(pDC, icon.nSlice, itemWidth, x, y, icon.nAlpha, true);
}
