// The palette, label column and protection of CRKControlContainerWnd (see
// RKControlContainerWnd.h).
#include "src/app/mdpanel/RKControlContainerWnd.h"

#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlBase.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/settings/AppSettings.h"

namespace {

// The colours of a program without settings: a dark panel with light text.
constexpr COLORREF kContainerFallbackBack = RGB(0x30, 0x30, 0x30);
constexpr COLORREF kContainerFallbackSelected = RGB(0x40, 0x50, 0x70);
constexpr COLORREF kContainerFallbackText = RGB(0xD0, 0xD0, 0xD0);
constexpr COLORREF kContainerFallbackHighlight = RGB(0xF0, 0xA0, 0x30);
constexpr COLORREF kContainerFallbackDimmed = RGB(0x90, 0x90, 0x90);

}  // namespace

CRKControlContainerWnd::CRKControlContainerWnd() { LoadColors(); }

CRKControlContainerWnd::~CRKControlContainerWnd() = default;

void CRKControlContainerWnd::LoadColors() {
  using PM = CRKPaintManager;
  SPalette& p = m_palette;
  p.crBackground = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kContainerFallbackBack);
  p.crBackgroundSelected =
      CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDarkSelected, kContainerFallbackSelected);
  p.crFrameLight = PM::LightenColor(p.crBackground, 32);
  p.crFrameDark = PM::DarkenColor(p.crBackground, 32);
  p.crText = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, kContainerFallbackText);
  p.crHighlight = CAppSettings::ColorOf(CAppSettings::ePrefPanelHighlightDark, kContainerFallbackHighlight);
  p.crTextDimmed = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDarkDimmed, kContainerFallbackDimmed);
  p.crBackgroundSelectedDark = PM::DarkenColor(p.crBackgroundSelected, 16);
  p.crControlBackground = PM::LightenColor(p.crBackground, 16);
  p.crBackgroundLight = PM::LightenColor(p.crBackground, 64);
  p.crControlText = PM::LightenColor(p.crText, 16);
  p.crTextLight = PM::LightenColor(p.crText, 64);
  p.crFindHighlight = p.crHighlight;
  p.crTextDark = PM::DarkenColor(p.crText, 64);
  for (int i = 0; i < 3; ++i) {
    p.crPanelBack[i] = PM::LightenColor(p.crBackground, 32);
    p.crPanelText[i] = PM::LightenColor(p.crText, 32);
  }
  m_brBackground.DeleteObject();
  m_brBackground.CreateSolidBrush(p.crBackground);
  m_brControl.DeleteObject();
  m_brControl.CreateSolidBrush(p.crControlBackground);
}

void CRKControlContainerWnd::SetLayoutForTesting(int nLabelWidth, DWORD nProtectionFlags) {
  m_nLabelWidth = nLabelWidth;
  m_nProtectionFlags = nProtectionFlags;
}

CString CRKControlContainerWnd::GetDisplayLanguage() const {
  if (!m_strDisplayLanguage.IsEmpty() || !m_pMetabase) return m_strDisplayLanguage;
  return m_pMetabase->LangID();
}

CString CRKControlContainerWnd::GetValueSeparator() const {
  const CString separator = m_pMetabase ? m_pMetabase->SepChar() : CString();
  return separator.IsEmpty() ? CString(u";") : separator;
}

bool CRKControlContainerWnd::IsProtectedTag(const CRKControlBase* pControl) {
  const CRKControlContainerWnd* container = pControl ? pControl->GetContainer() : nullptr;
  return container && (container->m_nProtectionFlags & kProtectAny) && (pControl->GetFlags() & 0xF00000);
}

bool CRKControlContainerWnd::CanWriteTag(const CRKControlBase* pControl) const {
  if (!pControl) return false;
  if ((m_nProtectionFlags & kProtectAny) && (pControl->GetFlags() & 0xF00000)) return false;
  const CString& key = pControl->GetTagKey();
  return (m_bWriteEXIF || (key.Find(u"EXIF::") < 0 && key.Find(u"GPS::") < 0)) &&
         (m_bWriteIPTC || key.Find(u"IPTC::") < 0) && (m_bWritePDF || key.Find(u"PDF::") < 0);
}

void CRKControlContainerWnd::SetWritableFamilies(bool bEXIF, bool bIPTC, bool bPDF) {
  m_bWriteEXIF = bEXIF;
  m_bWriteIPTC = bIPTC;
  m_bWritePDF = bPDF;
}

bool CRKControlContainerWnd::MoveFocus(int) { return false; }

VXThesaurus* CRKControlContainerWnd::GetThesaurus() const {
  if (m_pThesaurus) return m_pThesaurus;
  return m_pMetabase && m_pMetabase->Engine() ? m_pMetabase->Engine()->Thesaurus() : nullptr;
}

void CRKControlContainerWnd::RecalcLayout(bool bRepaint) {
  if (!m_pWorkingLayout || !GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  m_nLabelWidth = static_cast<int>(m_pWorkingLayout->m_dRatio * client.Width());
  if (bRepaint) Invalidate(FALSE);
}

bool CRKControlContainerWnd::StoreCurrentLayout(const CString&) { return false; }

void CRKControlContainerWnd::EndEditing(bool) {}

void CRKControlContainerWnd::SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId, bool) {
  m_fileIds = fileIds;
  m_nFocusedFile = nFocusFileId;
}

void CRKControlContainerWnd::ClearValues() {
  m_fileIds.clear();
  m_nFocusedFile = 0;
  m_fileValues.clear();
  m_displayValues.reset();
}

// Without panels there is no modified value to write.
bool CRKControlContainerWnd::WriteBack(int, int) { return true; }

bool CRKControlContainerWnd::SelectLayout(LPCWSTR) { return false; }

CString CRKControlContainerWnd::GetLayoutName() const {
  return m_pWorkingLayout ? m_pWorkingLayout->m_strName : CString();
}

bool CRKControlContainerWnd::LoadLayouts(CLayouts& layouts) {
  layouts.clear();
  return false;
}

bool CRKControlContainerWnd::SaveLayouts(const CLayouts&) { return false; }

bool CRKControlContainerWnd::FindFirst(bool, const CString&) { return false; }

bool CRKControlContainerWnd::FindNext(bool, const CString&) { return false; }

bool CRKControlContainerWnd::AddValuesToTemplate(VXMDTemplate&) { return false; }

int CRKControlContainerWnd::OnAppEvent(const SAppEvent&) { return 0; }

UINT CRKControlContainerWnd::PanelMessage() {
  static const UINT message = RegisterWindowMessageW(u"CRKControlPanelMsg");
  return message;
}
