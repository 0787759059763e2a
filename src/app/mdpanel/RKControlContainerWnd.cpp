// The palette, label column, protection and stored layouts of
// CRKControlContainerWnd (see RKControlContainerWnd.h).
#include "src/app/mdpanel/RKControlContainerWnd.h"

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/RKControlBase.h"
#include "src/app/mdpanel/RKControlContainerWndMerge.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"

namespace {

// The colours of a program without settings: a dark panel with light text.
constexpr COLORREF kContainerFallbackBack = RGB(0x30, 0x30, 0x30);
constexpr COLORREF kContainerFallbackSelected = RGB(0x40, 0x50, 0x70);
constexpr COLORREF kContainerFallbackText = RGB(0xD0, 0xD0, 0xD0);
constexpr COLORREF kContainerFallbackHighlight = RGB(0xF0, 0xA0, 0x30);
constexpr COLORREF kContainerFallbackDimmed = RGB(0x90, 0x90, 0x90);

constexpr UINT kContainerLayoutsInitial = 8192, kContainerLayoutsGrowth = 4096;

// Without a current log the message is dropped, so callers need no test of their own.
void ContainerLog(const CString& strText, int nLine) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(strText.GetString(), nLine, u"RKControlContainerWnd");
}

}  // namespace

CRKControlContainerWnd::CRKControlContainerWnd() { LoadColors(); }

CRKControlContainerWnd::CRKControlContainerWnd(int nOwner, CRKEngine5* pEngine, int nKind)
    : m_nOwner(nOwner), m_pEngine(pEngine), m_nKind(nKind) {
  // A container without an engine has no metabase either, and the steps below that need one are
  // skipped.
  m_pMetabase = pEngine ? &pEngine->Metabase() : nullptr;
  if (m_pMetabase) m_strDisplayLanguage = m_pMetabase->LangID();
  m_pOwnedLayout = RKCreatePanelLayout(m_pMetabase, nKind != 10, nKind == 10);
  // A plain layout stands in if none can be made, so the working layout is not null after
  // construction.
  if (!m_pOwnedLayout) m_pOwnedLayout = std::make_unique<CRKPanelLayout>(m_pMetabase);
  if (nKind == 10) m_pOwnedLayout->m_strName = u"keywords";
  // The working pointer does not own the layout; it points at the owned one, which is filled in
  // place below and not replaced.
  m_pWorkingLayout = m_pOwnedLayout.get();
  CLayouts layouts;
  // This needs the owner and the kind set above, since both are part of the settings key. The
  // result is not tested: if no stored layout has the same name, the one just made stays in use.
  LoadLayouts(layouts);
  for (const auto& layout : layouts) {
    if (layout->m_strName != m_pOwnedLayout->m_strName) continue;
    m_pOwnedLayout->CopyFrom(*layout);
    break;
  }
  LoadColors();
  if (m_pMetabase) m_displayValues.emplace(m_pMetabase);
}

// The panels go before the members, because their controls read the palette and brushes while they
// exist.
CRKControlContainerWnd::~CRKControlContainerWnd() { DestroyPanels(); }

void CRKControlContainerWnd::LoadColors() {
  using PM = CRKPaintManager;
  // Background, selected background and text must be read before the shades derived from them. The
  // derived shades have no settings of their own here, so they follow whenever this runs again.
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
  // All three panel entries get the same pair of colours.
  for (int i = 0; i < 3; ++i) {
    p.crPanelBack[i] = PM::LightenColor(p.crBackground, 32);
    p.crPanelText[i] = PM::LightenColor(p.crText, 32);
  }
  // A brush object must give up its old handle before it can hold a new one, which lets this
  // method run again. Handles taken from these brushes earlier are invalid afterwards and must be
  // fetched again.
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
  // Until a language is set, the metabase's current one is looked up at each call and not stored.
  if (!m_strDisplayLanguage.IsEmpty() || !m_pMetabase) return m_strDisplayLanguage;
  return m_pMetabase->LangID();
}

CString CRKControlContainerWnd::GetValueSeparator() const {
  const CString separator = m_pMetabase ? m_pMetabase->SepChar() : CString();
  // The result is not empty, so several values joined with it stay apart.
  return separator.IsEmpty() ? CString(u";") : separator;
}

bool CRKControlContainerWnd::IsProtectedTag(const CRKControlBase* pControl) {
  const CRKControlContainerWnd* container = pControl ? pControl->GetContainer() : nullptr;
  // Two things must hold: the container has some protection switched on, and the control has at
  // least one of the four bits in 0xF00000. Flags of 0x100000 qualify, 0x080000 do not.
  return container && (container->m_nProtectionFlags & kProtectAny) && (pControl->GetFlags() & 0xF00000);
}

bool CRKControlContainerWnd::CanWriteTag(const CRKControlBase* pControl) const {
  if (!pControl) return false;
  // The same test as in IsProtectedTag, but with this container's flags instead of those of the
  // control's own container.
  if ((m_nProtectionFlags & kProtectAny) && (pControl->GetFlags() & 0xF00000)) return false;
  const CString& key = pControl->GetTagKey();
  // The family name is looked for anywhere in the key, not only at its start. GPS keys follow the
  // EXIF switch, and a key that names none of the families is writable.
  return (m_bWriteEXIF || (key.Find(u"EXIF::") < 0 && key.Find(u"GPS::") < 0)) &&
         (m_bWriteIPTC || key.Find(u"IPTC::") < 0) && (m_bWritePDF || key.Find(u"PDF::") < 0);
}

void CRKControlContainerWnd::SetWritableFamilies(bool bEXIF, bool bIPTC, bool bPDF) {
  m_bWriteEXIF = bEXIF;
  m_bWriteIPTC = bIPTC;
  m_bWritePDF = bPDF;
}


VXThesaurus* CRKControlContainerWnd::GetThesaurus() const {
  if (m_pThesaurus) return m_pThesaurus;
  return m_pMetabase && m_pMetabase->Engine() ? m_pMetabase->Engine()->Thesaurus() : nullptr;
}








CString CRKControlContainerWnd::GetLayoutName() const {
  return m_pWorkingLayout ? m_pWorkingLayout->m_strName : CString();
}





UINT CRKControlContainerWnd::PanelMessage() {
  // Windows gives the same number for the same name throughout the session, so asking once is
  // enough.
  static const UINT message = RegisterWindowMessageW(u"CRKControlPanelMsg");
  return message;
}

// ---- stored layouts

CString CRKControlContainerWnd::LayoutSettingsKey() const {
  CString key;
  // Each pair of owner and kind has its own entry: owner 3 and kind 10 give
  // "md.panellayouts.3.10".
  key.Format(u"md.panellayouts.%ld.%ld", static_cast<LONG>(m_nOwner), static_cast<LONG>(m_nKind));
  return key;
}

// Tries the settings store, then the presets file, then a freshly made layout. A result from the
// last two is saved, so that the next call can find it in the store; if that save fails, the
// layouts are still returned with true.
bool CRKControlContainerWnd::LoadLayouts(CLayouts& layouts) {
  layouts.clear();
  try {
    VXSettingsStore* store = VXSettingsStore::DBIDInstance();
    CRKMemFile memory(false, kContainerLayoutsInitial, kContainerLayoutsGrowth);
    if (store && store->GetFileU(LayoutSettingsKey(), &memory)) {
      // Filling the memory file moves its position, so reading has to go back to the start.
      memory.Rewind();
      if (RKReadPanelLayouts(memory, m_pMetabase, layouts)) return true;
      // A forged or cut value: what was read is not trusted, the presets are.
      ContainerLog(u"The stored panel layouts under " + LayoutSettingsKey() + u" cannot be read.", __LINE__);
      layouts.clear();
    }
    COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    // Without the application object the path stays empty, and the presets file is skipped.
    const CString path = app ? app->GetPresetsFolder() + u"system.rkmdl" : CString();
    CRKFile file;
    bool opened = false;
    // Caught separately, so that a presets file that cannot be opened counts as missing and the
    // made layout below can still take its place.
    try {
      opened = !path.IsEmpty() && file.Open(std::u16string(path.GetString()), true, 0);
    } catch (const CRKException& e) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKControlContainerWnd");
    }
    if (opened) {
      // Unlike a damaged stored value, a presets file read in part keeps the layouts that were
      // read.
      if (!RKReadPanelLayouts(file, m_pMetabase, layouts))
        ContainerLog(u"The panel layouts of " + path + u" can be read only in part.", __LINE__);
      file.Close();
      CRKResManager* resources = CRKResManager::Instance();
      const CString name = resources ? resources->GetString(u"VXR_MDCONTAINER_LAYOUT_DEFAULT_NAME") : CString();
      if (!name.IsEmpty()) {
        for (auto& layout : layouts) {
          // Only the first layout named "Default" gets the name from the resources. It is saved
          // under that name, so later loads from the store return it already renamed.
          if (layout->m_strName != u"Default") continue;
          layout->m_strName = name;
          break;
        }
      }
    }
    if (layouts.empty()) {
      std::unique_ptr<CRKPanelLayout> made = RKCreatePanelLayout(m_pMetabase, true, false);
      if (made) layouts.push_back(std::move(made));
    }
    SaveLayouts(layouts);
    return true;
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKControlContainerWnd");
  } catch (...) {
    ContainerLog(u"CRKControlContainerWnd::LoadLayouts failed.", __LINE__);
  }
  return false;
}

bool CRKControlContainerWnd::SaveLayouts(const CLayouts& layouts) {
  try {
    VXSettingsStore* store = VXSettingsStore::DBIDInstance();
    CRKMemFile memory(false, kContainerLayoutsInitial, kContainerLayoutsGrowth);
    // Everything is written to memory first, so a failure while writing leaves the stored value as
    // it was.
    if (!store || !RKWritePanelLayouts(memory, layouts)) return false;
    memory.Rewind();
    return store->SetFileU(LayoutSettingsKey(), &memory);
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKControlContainerWnd");
  } catch (...) {
    ContainerLog(u"CRKControlContainerWnd::SaveLayouts failed.", __LINE__);
  }
  return false;
}

bool CRKControlContainerWnd::SelectLayout(LPCWSTR pszName) {
  // Name, visible IDs and find state are cleared up front, and stay cleared when no layout
  // matches.
  m_strLayoutName.Empty();
  m_visibleIds.clear();
  ResetFind();
  const VXProperty* protect = m_pEngine ? m_pEngine->VXPGetProperty(199) : nullptr;
  // Protection is the default: a missing property, a null one and any number but 0 switch it on;
  // only a stored 0 switches it off.
  m_nProtectionFlags = !protect || protect->IsNull() || protect->GetInt() != 0 ? kProtectAll : 0;
  try {
    CLayouts layouts;
    LoadLayouts(layouts);
    for (const auto& layout : layouts) {
      // A null name asks for the first layout with the default flag.
      const bool match = pszName ? layout->m_strName == CString(pszName)
                                 : (layout->m_nFlags & CRKPanelLayout::eFlagDefault) != 0;
      if (!match) continue;
      // The layout belongs to the local list and is gone on return, so nothing built from it may
      // keep a reference to it.
      BuildPanels(*layout);
      // The IDs are passed as a copy, so that the argument does not change if m_fileIds is altered
      // during the call.
      InnerSetValues(std::vector<UINT>(m_fileIds), m_nFocusedFile);
      return true;
    }
  } catch (...) {
    ContainerLog(CString(u"Tried to load: ") + (pszName ? pszName : u""), __LINE__);
  }
  return false;
}

bool CRKControlContainerWnd::StoreCurrentLayout(const CString& strName) {
  if (!m_pWorkingLayout) return false;
  // An empty name stores under the name of the current layout.
  const CString name = strName.IsEmpty() ? m_strLayoutName : strName;
  try {
    CLayouts layouts;
    // All layouts share one stored value, so the whole list is read, one entry is replaced or
    // added, and the whole list is written back.
    LoadLayouts(layouts);
    CRKPanelLayout* target = nullptr;
    for (const auto& layout : layouts)
      if (layout->m_strName == name) {
        target = layout.get();
        break;
      }
    if (!target) {
      layouts.push_back(std::make_unique<CRKPanelLayout>(m_pMetabase));
      // The list holds pointers, so the layout itself does not move if the list grows.
      target = layouts.back().get();
    }
    target->CopyFrom(*m_pWorkingLayout);
    // Set after the copy, so that the chosen name holds whatever CopyFrom brings along.
    target->m_strName = name;
    return SaveLayouts(layouts);
  } catch (...) {
    ContainerLog(u"CRKControlContainerWnd::StoreCurrentLayout failed.", __LINE__);
  }
  return false;
}
