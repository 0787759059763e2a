// The panels of CRKControlContainerWnd: building them from a layout for the
// focused file, their tag controls, stacking and scrolling, painting, the
// timers, the application events and the clipboard (see
// RKControlContainerWnd.h).
#include <algorithm>
#include <cmath>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXGUID.h"
#include "base/VXLangString.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "gui/VXGUIOffScreenDC.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlBool.h"
#include "src/app/mdpanel/RKControlComboBox.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKControlPanelAll.h"
#include "src/app/mdpanel/RKControlPanelCamDashboard.h"
#include "src/app/mdpanel/RKControlPanelHistogram.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/mdpanel/RKControlPanelRLI.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "ui/Dialogs.h"
#include "ui/WinUser.h"

namespace {

// Milliseconds, each handed to SetTimer. Setting a running timer again restarts it, so a burst of
// events or size changes ends in one reload or layout after the last of them.
constexpr UINT kPanelsReloadDelay = 1000, kPanelsGroupReloadDelay = 500, kPanelsBusyDelay = 5000,
               kPanelsSaveBusyDelay = 2000, kPanelsPendingDelay = 2000, kPanelsResizeDelay = 500;
constexpr UINT kPanelsMetadataGroup = 10000;
constexpr UINT kPanelsTemplateInitial = 4096, kPanelsTemplateGrowth = 4096;
// One running counter numbers the panels and their tag controls, so no two children built together
// share an id.
constexpr int kPanelsFirstID = 1000;
// The most the panels' heights add up to: however many there are, the
// scroll range and every position stay an int.
constexpr int kPanelsMaxTotalHeight = 1 << 28;
bool g_panelsFailTemplateStore = false;

// Adds in 64 bits before clamping, so the sum cannot overflow: 268435000 + 1000 gives 268435456,
// the cap, and a negative sum gives 0.
int PanelsAddHeight(int nTotal, int nHeight) {
  return static_cast<int>(std::clamp<long long>(static_cast<long long>(nTotal) + nHeight, 0, kPanelsMaxTotalHeight));
}

void PanelsLog(const CString& strText, int nLine) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(strText.GetString(), nLine, u"RKControlContainerWnd");
}

// The store's tags the special sections read from the chosen files.
struct PanelsSpecialTag {
  int kind;
  VXMetabase::ETagCacheID slot;
};
constexpr PanelsSpecialTag kPanelsSpecialTags[] = {
    {SPanelRecord::eKindKeywords, mbslot::kSubject},
    {SPanelRecord::eKindRLI, mbslot::kRating},
    {SPanelRecord::eKindRLI, mbslot::kLabel},
};

// The default stands in for a missing engine, a missing option and a null one; otherwise a nonzero
// integer means on.
bool PanelsOptionOn(CRKEngine5* pEngine, int nOption, bool bDefault) {
  const VXProperty* property = pEngine ? pEngine->VXPGetProperty(nOption) : nullptr;
  return property && !property->IsNull() ? property->GetInt() != 0 : bDefault;
}

}  // namespace

void CRKControlContainerWnd::FailTemplateStoreForTesting(bool bFail) { g_panelsFailTemplateStore = bFail; }

void CRKControlContainerWnd::SetLanguage(const CString& strLangID) {
  SetDisplayLanguage(strLangID);
  // An empty m_visibleIds counts as a change in BuildPanels, which would otherwise keep the
  // existing panels with their old labels when the same ids are visible.
  if (m_pWorkingLayout && GetSafeHwnd()) {
    // The labels and value names are the language's: every panel anew.
    m_visibleIds.clear();
    CRKPanelLayout copy(m_pWorkingLayout->m_pMetabase);
    copy.CopyFrom(*m_pWorkingLayout);
    BuildPanels(copy);
  }
}

void CRKControlContainerWnd::DestroyPanels() {
  ResetFind();
  for (auto& panel : m_panels) {
    // Guards each panel by itself, so one that throws does not keep the rest alive. The window is
    // destroyed while its object still exists; a panel whose window destruction threw is freed by
    // the clear below.
    try {
      if (panel->GetSafeHwnd()) panel->DestroyWindow();
      panel.reset();
    } catch (...) {
      PanelsLog(u"A panel could not be destroyed.", __LINE__);
    }
  }
  m_panels.clear();
}

CRKControlPanel* CRKControlContainerWnd::MakePanel(const SPanelRecord& record) {
  switch (record.nKind) {
    case SPanelRecord::eKindAll: return new CRKControlPanelAll(this, record.strName, record.strCaption);
    case SPanelRecord::eKindTags: return new CRKControlPanel(this, record.strName, record.strCaption);
    case SPanelRecord::eKindRLI: return new CRKControlPanelRLI(this, record.strName, record.strCaption);
    case SPanelRecord::eKindCamDashboard:
      return new CRKControlPanelCamDashboard(this, record.strName, record.strCaption);
    case SPanelRecord::eKindHistogram: return new CRKControlPanelHistogram(this, record.strName, record.strCaption);
    case SPanelRecord::eKindKeywords: return new CRKControlPanelKW(this, record.strName, record.strCaption);
    default: return nullptr;
  }
}

// Works in two passes over the layout: the first lists the ids of the records shown for the
// focused file, the second creates their windows, and only when that list or the layout name
// differs or no panels exist. Without a focused file the list is empty and all panels go.
void CRKControlContainerWnd::BuildPanels(const CRKPanelLayout& layout) {
  if (!m_pWorkingLayout) return;
  ResetFind();
  // OnAppEvent passes the working layout itself, which needs no copy onto itself. The name is
  // compared before m_strLayoutName takes the new one further down.
  if (&layout != m_pWorkingLayout) m_pWorkingLayout->CopyFrom(layout);
  bool changed = m_strLayoutName != m_pWorkingLayout->m_strName;
  CString extension, formatClass;
  if (m_nFocusedFile && m_pEngine) {
    CRKURI location;
    m_pEngine->GetFileURI(m_nFocusedFile, location);
    extension = CString(location.ExtPart().c_str());
    VXPlugInManager* plugIns = m_pEngine->PlugInManager();
    UINT id = 0;
    CString tag;
    if (plugIns) plugIns->GetFormatTagFromExtension(extension, id, tag, formatClass);
  }
  const bool protect = PanelsOptionOn(m_pEngine, 199, true);
  std::vector<CString> visible;
  for (const auto& record : m_pWorkingLayout->m_panels) {
    if (!m_nFocusedFile) break;
    bool shown = true;
    switch (record->nShowMode) {
      case SPanelRecord::eShowNever: shown = false; break;
      case SPanelRecord::eShowExtensions:
        shown = std::any_of(record->extensions.begin(), record->extensions.end(),
                            [&](const CString& ext) { return ext.CompareNoCase(extension) == 0; });
        break;
      case SPanelRecord::eShowFormatClass: shown = record->strFormatClass.CompareNoCase(formatClass) == 0; break;
      default: break;
    }
    if (shown) visible.push_back(record->strID);
  }
  if (!changed) changed = m_visibleIds.empty() || m_visibleIds != visible;
  m_strLayoutName = m_pWorkingLayout->m_strName;
  // The ids can match while no panel exists, since a call without a window stores the list and
  // returns before building; that case must go on to build. Order counts too: A, B against B, A is
  // a change and rebuilds.
  if (!changed && !m_panels.empty()) {
    RecalcLayout(true);
    if (GetSafeHwnd()) Invalidate(FALSE);
    return;
  }
  m_neededTags.clear();
  m_visibleIds = visible;
  DestroyPanels();
  if (!GetSafeHwnd()) return;
  int nextID = kPanelsFirstID;
  int y = 0;
  const int width = GetPanelsWidth();
  CBitVector needed;
  for (const auto& record : m_pWorkingLayout->m_panels) {
    if (std::find(visible.begin(), visible.end(), record->strID) == visible.end()) continue;
    if (m_pMetabase) {
      VXMetabase::STag tag;
      for (const SControlDef& def : record->controls)
        if (m_pMetabase->GetTag(def.nTagID, tag, nullptr, false)) needed.Set(def.nTagID, 32);
      // The special sections read the store's own tags.
      for (const auto& [kind, slot] : kPanelsSpecialTags)
        if (record->nKind == kind && m_pMetabase->GetTagOid(slot)) needed.Set(m_pMetabase->GetTagOid(slot), 32);
    }
    // Owned from here on, so a record whose window cannot be created frees its panel on the way to
    // the next one.
    std::unique_ptr<CRKControlPanel> panel(MakePanel(*record));
    if (!panel) continue;
    if (!panel->Create(WS_CHILD | WS_VISIBLE, CRect(), this, static_cast<UINT>(nextID++))) continue;
    // Collapsed before the height is taken below, so the panels after it are stacked against the
    // collapsed height.
    if (record->nFlags & SPanelRecord::eFlagCollapsed) panel->Expand(false);
    if (record->nKind == SPanelRecord::eKindTags) AddTagControls(*panel, *record, width, nextID, protect);
    const int height = panel->GetIdealSize().cy;
    panel->MoveWindow(0, y, width, height, FALSE);
    panel->RecalcLayout();
    y = PanelsAddHeight(y, height);
    m_panels.push_back(std::move(panel));
  }
  needed.Convert(m_neededTags);
  // The All section shows every tag of the files: all of them are needed.
  for (const auto& panel : m_panels)
    if (dynamic_cast<CRKControlPanelAll*>(panel.get())) m_neededTags.clear();
  m_bSearchable = std::any_of(m_panels.begin(), m_panels.end(), [](const auto& p) { return p->IsSearchable(); });
  // Rebuilt contents start at the top; the scroll position survives when only the missing windows
  // of an unchanged list were made.
  RecalcLayout(!changed);
}

void CRKControlContainerWnd::AddTagControls(CRKControlPanel& panel, const SPanelRecord& record, int nWidth,
                                            int& nNextID, bool bProtect) {
  if (!m_pMetabase) return;
  int y = 0;
  for (const SControlDef& def : record.controls) {
    VXMetabase::STag tag;
    if (!m_pMetabase->GetTag(def.nTagID, tag, nullptr, true)) continue;
    const bool writable = (tag.flags & 0x1) != 0;
    // Any one reason locks: the write bit is clear, bit 0x20000 is set, a bit of 0x380000 is set
    // while protection is on, or the container is read-only.
    const bool locked = !writable || (tag.flags & 0x20000) || (bProtect && (tag.flags & 0x380000)) || m_bReadOnly;
    // A record may come from elsewhere than the stored list.
    const int lines = std::clamp(def.nLines, SControlDef::kMinLines, SControlDef::kMaxLines);
    CRKMBControl* control = nullptr;
    if (!tag.valueNames.empty() && writable) {
      auto* combo = new CRKControlComboBox(&panel, nNextID, &def);
      // Item -1 pairs the empty text with an empty key. The others count from 1 in map order, and
      // SetKey ties each number to the stored key, so the text shown can follow the display
      // language while the key stays the same.
      combo->AddItem(CString(), -1);
      combo->SetKey(-1, CString());
      int number = 1;
      for (const auto& [key, names] : tag.valueNames) {
        combo->AddItem(VXLangString::FindByLang(names, GetDisplayLanguage(), true, key), number);
        combo->SetKey(number++, key);
      }
      control = combo;
    } else {
      // A multi-line style replaces ES_AUTOHSCROLL, so long text wraps. A text tag of 3 lines
      // without the scroll flag gets ES_AUTOVSCROLL and Enter as a line break; a numeric tag of 3
      // lines stays a single-line field in a taller control.
      DWORD style = ES_AUTOHSCROLL;
      if (!tag.IsNumeric() && (lines >= 2 || (def.nFlags & SControlDef::eFlagMultiLine)))
        style = (def.nFlags & SControlDef::eFlagVScroll) ? (WS_VSCROLL | ES_WANTRETURN | ES_MULTILINE)
                                                         : (ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE);
      if (locked) style |= ES_READONLY;
      // The boolean control takes no window style, so ES_READONLY cannot reach it; it learns of
      // the lock through eFlagReadOnly below.
      if (tag.dtype == 5)
        control = new CRKControlBool(&panel, nNextID, &def);
      else
        control = new CRKControlEditor(&panel, nNextID, &def, style);
    }
    ++nNextID;
    DWORD flags = 0;
    if (def.nFlags & SControlDef::eFlagLabelAbove)
      flags |= CRKControlBase::eFlagLabelAbove | CRKControlBase::eFlagLabelLeft | CRKControlBase::eFlagLabelTop;
    if (tag.tclass == 3) flags |= CRKControlBase::eFlagComposite;
    control->ModifyFlags(0, flags);
    control->SetTagInfo(tag.flags, m_pMetabase->GetTagKey(tag.oid));
    control->SetLabel(def.strCaption.IsEmpty() ? tag.GetDisplayName(m_pMetabase->LangID()) : def.strCaption);
    control->SetHint(def.strHint);
    control->ModifyFlags(CRKControlBase::eFlagReadOnly, locked ? DWORD{CRKControlBase::eFlagReadOnly} : 0u);
    control->SetPos(CPoint(0, y));
    // Asks for the record's lines times the line height, 3 * 18 = 54 for example. The next control
    // starts after the rectangle Layout arrived at, which need not be the height asked for.
    control->SetSize(CSize(nWidth, lines * control->GetLineSize().cy));
    control->Layout();
    panel.AddControl(control);
    y = PanelsAddHeight(y, control->GetRect().Height());
  }
}

void CRKControlContainerWnd::RecalcLayout(bool bKeepScroll) {
  if (!GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  const int width = GetPanelsWidth();
  // Set before the panels lay themselves out, since their controls read it through GetLabelWidth.
  m_nLabelWidth = LabelColumnWidth(width);
  // In the first pass a panel is laid out before MoveWindow gives it the new width; the second
  // pass measures its height at that width and restarts the total at 0.
  for (int pass = 0; pass < 2; ++pass) {
    m_nTotalHeight = 0;
    for (auto& panel : m_panels) {
      panel->RecalcLayout();
      const CSize size = panel->GetIdealSize();
      panel->MoveWindow(0, m_nTotalHeight, width, size.cy, FALSE);
      m_nTotalHeight = PanelsAddHeight(m_nTotalHeight, size.cy);
    }
  }
  // The position is read before the new range is set, because a smaller range can make Windows
  // move it.
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  ::GetScrollInfo(m_hWnd, SB_VERT, &info);
  const int maximum = std::max(0, m_nTotalHeight - 1);
  // SIF_DISABLENOSCROLL greys the bar when everything fits instead of removing it, so the width
  // the panels were laid out at still holds. A total of 1000 in a 300-high client gives nMax 999,
  // page 300 and a largest position of 700.
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = maximum;
  info.nPage = static_cast<UINT>(client.Height());
  const int top = std::max(0, m_nTotalHeight - client.Height());
  info.nPos = bKeepScroll ? std::clamp(info.nPos, 0, top) : 0;
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  PositionPanels();
  for (auto& panel : m_panels) panel->Invalidate(FALSE);
  Invalidate(FALSE);
}

int CRKControlContainerWnd::GetPanelsWidth() const {
  if (!GetSafeHwnd()) return 0;
  CRect client;
  GetClientRect(&client);
  const int bar = (GetStyle() & WS_VSCROLL) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
  return std::max(0, client.Width() - bar);
}

int CRKControlContainerWnd::LabelColumnWidth(int nWidth) const {
  const double ratio = m_pWorkingLayout ? m_pWorkingLayout->LabelRatio() : CRKPanelLayout::kDefaultRatio;
  int need = 0;
  for (const auto& panel : m_panels) need = std::max(need, panel->GetLabelColumnNeed());
  const int most = static_cast<int>(std::floor(CRKPanelLayout::kMaxRatio * nWidth));
  // The cap comes last and wins over the need. At width 400 and ratio 0.3 the share is 120; a
  // widest label of 150 raises it to 150, and one of 380 is held at 360.
  return std::min(std::max(static_cast<int>(nWidth * ratio), need), most);
}

void CRKControlContainerWnd::PositionPanels() {
  if (!GetSafeHwnd()) return;
  const int width = GetPanelsWidth();
  // Scrolled content starts above the client: at position 120 a first panel 200 high lies at -120
  // and the second at 80.
  int y = -::GetScrollPos(m_hWnd, SB_VERT);
  for (auto& panel : m_panels) {
    const int height = panel->GetIdealSize().cy;
    panel->MoveWindow(0, y, width, height, FALSE);
    y += height;
  }
}

void CRKControlContainerWnd::OnSettingsChanged() {
  for (auto& panel : m_panels) panel->OnSettingsChanged();
}

bool CRKControlContainerWnd::IsModified() const {
  return std::any_of(m_panels.begin(), m_panels.end(), [](const auto& panel) { return panel->IsModified(); });
}

bool CRKControlContainerWnd::IsBusy() const {
  return std::any_of(m_panels.begin(), m_panels.end(), [](const auto& panel) { return panel->IsEditing(); });
}

void CRKControlContainerWnd::RefreshPanels() {
  for (auto& panel : m_panels) panel->ResetEditStates();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CRKControlContainerWnd::EndEditing(bool bCancel) {
  for (auto& panel : m_panels) panel->ClearFocus(bCancel);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// ---- the clipboard

bool CRKControlContainerWnd::CollectTemplate(VXMDTemplate& tmpl) {
  // Timer 2 is the delayed save, whose handler calls WriteBack; it is stopped before the panels
  // are read. When a panel fails, the template keeps what the panels before it added, and
  // CopyToClipboard drops it.
  if (GetSafeHwnd()) KillTimer(m_hWnd, kTimerLoad);
  for (auto& panel : m_panels)
    if (!panel->ToTemplate(tmpl)) return false;
  return true;
}

bool CRKControlContainerWnd::CopyToClipboard() {
  try {
    CRKBusyScope busy(false, true, false);
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
      frame->ShowInfoPopupAtCentre(*this, u"VXR_INFOPOPUP_MDPANEL_COPY", false, false);
    VXMDTemplate tmpl;
    CString id;
    VXGUID::GenerateGUID(id);
    tmpl.ID() = id;
    if (!CollectTemplate(tmpl)) return false;
    // The template is stored in memory before the clipboard is opened, so a failure up to there
    // leaves the clipboard as it was.
    CRKMemFile memory(false, kPanelsTemplateInitial, kPanelsTemplateGrowth);
    if (g_panelsFailTemplateStore || !tmpl.Store(m_pEngine, memory)) {
      PanelsLog(u"The copied values could not be stored as a template.", __LINE__);
      return false;
    }
    COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
    if (!clipboard || !clipboard->Open(true)) return false;
    memory.Rewind();
    bool placed = clipboard->SetClipboardData(kClipboardFormat, memory, 0);
    CString text;
    for (auto& panel : m_panels) panel->CopyValues(text, u"{n}\t{v}\r\n");
    // The call stands before && so that the text is offered even when the template was not placed;
    // the result is true only when both were.
    placed = clipboard->SetClipboardText(text) && placed;
    clipboard->Close();
    return placed;
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKControlContainerWnd");
  } catch (...) {
    PanelsLog(u"Copying the values failed.", __LINE__);
  }
  return false;
}

bool CRKControlContainerWnd::PasteFromClipboard() {
  try {
    CRKBusyScope busy(true, true, false);
    COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
    CRKMemFile memory(false, kPanelsTemplateInitial, kPanelsTemplateGrowth);
    DWORD header = 0;
    if (!clipboard || !clipboard->GetClipboardData(kClipboardFormat, memory, header)) return false;
    memory.Rewind();
    VXMDTemplate tmpl;
    bool loaded = false;
    try {
      loaded = tmpl.Load(m_pEngine, memory);
    } catch (const CRKException& e) {
      // Another program's blob that does not hold a template pastes nothing.
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKControlContainerWnd");
    }
    if (!loaded) return false;
    if (GetSafeHwnd()) KillTimer(m_hWnd, kTimerLoad);
    for (auto& panel : m_panels) panel->FromTemplate(tmpl);
    if (GetSafeHwnd()) Invalidate(FALSE);
    return true;
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, u"RKControlContainerWnd");
  } catch (...) {
    PanelsLog(u"Pasting the values failed.", __LINE__);
  }
  return false;
}

// ---- events, timers and messages

int CRKControlContainerWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) {
    // Colours come first, so panels laid out or rebuilt next use the new palette. With the layout
    // name and the visible ids unchanged, BuildPanels only lays out again.
    LoadColors();
    if (m_pWorkingLayout) BuildPanels(*m_pWorkingLayout);
    if (GetSafeHwnd()) Invalidate(FALSE);
  } else if (event.m_nType == eAppEventEngine && event.m_pEvent &&
             event.m_pEvent->Major() == kPanelsMetadataGroup && GetSafeHwnd()) {
    const UINT code = event.m_pEvent->Minor();
    if (code == 600 || code == 602 || code == 603 || code == 650) {
      const UINT file = event.m_pEvent->Data1();
      // A reload would replace values still being edited, so a file event arms the timer only when
      // the file is among the chosen ones and no panel holds an unwritten change.
      if (std::find(m_fileSet.begin(), m_fileSet.end(), file) != m_fileSet.end() && !IsModified()) {
        SetTimer(m_hWnd, kTimerReload, kPanelsReloadDelay, nullptr);
        m_bReloadArmed = true;
      }
    } else if (code == 660 || code == 661 || code == 662 || code == 665) {
      SetTimer(m_hWnd, kTimerReload, kPanelsGroupReloadDelay, nullptr);
      m_bReloadArmed = true;
    }
  }
  // Comes after the container's own handling, so panels built by this event receive it too.
  for (auto& panel : m_panels) panel->OnAppEvent(event);
  return 0;
}

bool CRKControlContainerWnd::IsPendingFile(UINT nFile, bool bMutableToo) const {
  if (!m_pEngine) return false;
  // The first kind of pending work always counts. The second counts only with its option on, which
  // is off by default, and with bMutableToo only for files the engine reports as mutable.
  if (m_pEngine->IsFilePending(nFile, false)) return true;
  if (!PanelsOptionOn(m_pEngine, 60, false) || !m_pEngine->IsFilePending(nFile, true)) return false;
  return !bMutableToo || m_pEngine->IsFileMutable(nFile);
}

void CRKControlContainerWnd::OnTimerFired(UINT_PTR nID) {
  if (nID == kTimerReload) {
    if (IsBusy()) {
      SetTimer(m_hWnd, kTimerReload, kPanelsBusyDelay, nullptr);
      return;
    }
    bool pending = m_nFocusedFile && IsPendingFile(m_nFocusedFile, true);
    for (size_t k = 0; !pending && k < m_fileIds.size(); ++k) pending = IsPendingFile(m_fileIds[k], true);
    if (!pending) {
      KillTimer(m_hWnd, kTimerReload);
      m_bReloadArmed = false;
      m_bDeferred = false;
      // Passes a copy, because the parameter is a reference and the load may assign m_fileIds
      // itself.
      InnerSetValues(std::vector<UINT>(m_fileIds), m_nFocusedFile);
      return;
    }
    m_bDeferred = true;
    // ClearValues also drops the chosen files, so they are set aside and put back; otherwise the
    // next tick would find no files to test or load.
    const std::vector<UINT> files = m_fileIds, fileSet = m_fileSet;
    const UINT focused = m_nFocusedFile;
    ClearValues();
    // The files stay chosen: only their values wait.
    m_fileIds = files;
    m_fileSet = fileSet;
    m_nFocusedFile = focused;
    UpdateWindow();
    SetTimer(m_hWnd, kTimerReload, kPanelsPendingDelay, nullptr);
  } else if (nID == kTimerLoad) {
    if (IsBusy()) {
      SetTimer(m_hWnd, kTimerLoad, kPanelsSaveBusyDelay, nullptr);
      return;
    }
    WriteBack(0, 0);
  } else if (nID == kTimerRelayout) {
    KillTimer(m_hWnd, kTimerRelayout);
    Relayout();
  }
}

void CRKControlContainerWnd::Paint(HDC hdc) {
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CDC target;
  target.Attach(hdc);
  {
    VXGUIOffScreenDC buffer(&target, client);
    buffer.DC()->FillSolidRect(&client, m_palette.crBackground);
    buffer.DC()->SelectObject(&m_brBackground);
    target.BitBlt(0, 0, client.Width(), client.Height(), buffer.DC(), 0, 0, SRCCOPY);
  }
  // The handle belongs to BeginPaint or to the sender of WM_PRINTCLIENT; left attached, the CDC
  // destructor would delete it.
  target.Detach();
}

BOOL CRKControlContainerWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL;
  cs.dwExStyle |= WS_EX_CONTROLPARENT;
  return CWnd::PreCreateWindow(cs);
}

LRESULT CRKControlContainerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A message number obtained at run time cannot be a case label, so it is tested before the
  // switch. A section that collapsed or expanded moves those below it, hence the new layout at the
  // same scroll position.
  if (message == PanelMessage()) {
    const auto* notice = reinterpret_cast<const SPanelNotify*>(lParam);
    if (notice && (notice->nCode == 0 || notice->nCode == 1)) {
      RecalcLayout(true);
      Invalidate(FALSE);
    }
    return 0;
  }
  switch (message) {
    // Reports the background as erased, because Paint fills the whole client from its buffer and a
    // separate erase would flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = ::BeginPaint(m_hWnd, &ps);
      if (hdc) Paint(hdc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (wParam) Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      // Each further WM_SIZE restarts the half second, so dragging the border lays out once, after
      // it stops.
      SetTimer(m_hWnd, kTimerRelayout, kPanelsResizeDelay, nullptr);
      return result;
    }
    case WM_TIMER:
      if (wParam == kTimerReload || wParam == kTimerLoad || wParam == kTimerRelayout) {
        OnTimerFired(static_cast<UINT_PTR>(wParam));
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (!m_panels.empty() && m_panels.front()->GetSafeHwnd()) m_panels.front()->SetFocus();
      return 0;
    case WM_KEYDOWN: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      OnKeyDownKeys(static_cast<UINT>(wParam));
      return result;
    }
    case WM_VSCROLL: OnVScrollKeys(LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: OnMouseWheelKeys(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    // Without these answers a dialog-style message loop would use Tab and the arrows for itself,
    // and OnKeyDownKeys would not see them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus();
      EndEditing(false);
      return 0;
    case WM_SETCURSOR:
      if (m_bDeferred) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CRKControlContainerWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // Panels get the command first, in layout order, and the first that handles it ends the routing;
  // the container's own handlers come last.
  for (auto& panel : m_panels)
    if (panel->GetSafeHwnd() && panel->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
