// The layout editor's page base (see PPMDPanelBase.h).
#include "src/app/mdpanel/PPMDPanelBase.h"

#include "base/RKException.h"
#include "base/VXLangString.h"
#include "base/VXStringHelper.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "resources/VXResManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/PSMDPanelLayout.h"

namespace {

// Moves panel data between one node of the layout tree and a page's controls. SetPanelData keeps a
// private copy of the panel, and leaving the page runs OnKillActive, which lets GetPanelData
// overwrite a second copy and hands the result to the editor. Pages that have the show-mode combo
// and extension list call LoadShowModeControls and StoreShowModeControls. FillShowModeCombo must
// run before GetShowMode, because it builds the row-to-class map that GetShowMode reads.
constexpr const char16_t* kPanelBaseSource = u"PPMDPanelBase";

// Without a resource manager the string's id itself becomes the text, so the combo rows still
// exist and keep their positions.
CString PanelBaseText(VXResManager* resources, const char16_t* id) {
  return resources ? resources->GetString(id) : CString(id);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPPMDPanelBase, CRKPropertyPageBase)
ON_CBN_SELCHANGE(CPPMDPanelBase::kIDShowMode, OnShowModeChanged)
END_MESSAGE_MAP()

CPPMDPanelBase::CPPMDPanelBase(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID)
    : CRKPropertyPageBase(nTemplateID, pResManager, strResManagerID) {}

CPPMDPanelBase::~CPPMDPanelBase() = default;

// Null when the parent sheet is of another type; OnKillActive then skips the hand-over but still
// lets the page go.
CPSMDPanelLayout* CPPMDPanelBase::GetEditor() const { return dynamic_cast<CPSMDPanelLayout*>(GetParentSheet()); }

// The page does not own the node. With the pointer cleared, OnKillActive stores nothing and never
// touches a node that has been deleted.
void CPPMDPanelBase::ForgetNode() {
  m_pNode = nullptr;
  m_pPanelCopy.reset();
}

bool CPPMDPanelBase::SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) {
  m_pNode = pNode;
  if (pPanel)
    m_pPanelCopy = std::make_unique<SPanelDef>(*pPanel);
  else
    m_pPanelCopy.reset();
  return true;
}

bool CPPMDPanelBase::GetPanelData(SLayoutTreeItem*, SPanelDef&) { return true; }

BOOL CPPMDPanelBase::OnKillActive() {
  // No node means nothing to store, so only the base class decides whether the page may be left.
  if (!m_pNode) return CRKPropertyPageBase::OnKillActive();
  try {
    // Fields the page does not show keep the node's values.
    SPanelDef panel = m_pPanelCopy ? *m_pPanelCopy : SPanelDef();
    // Called on the local copy, so a refusal leaves both m_pPanelCopy and the editor's data as
    // they were.
    if (!GetPanelData(m_pNode, panel)) return FALSE;
    if (CPSMDPanelLayout* editor = GetEditor()) editor->ApplyPanelData(m_pNode, panel);
    // The base class runs last, after the editor has the values; both catch blocks fall through to
    // FALSE and keep the page active.
    return CRKPropertyPageBase::OnKillActive();
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, e.GetErrorMessage(), __LINE__, kPanelBaseSource);
  } catch (...) {
    COrvidaApp::LogToProgram(true, u"A page of the layout editor could not store its values.", __LINE__,
                             kPanelBaseSource);
  }
  return FALSE;
}

BOOL CPPMDPanelBase::OnInitDialog() {
  CRKPropertyPageBase::OnInitDialog();
  // Derived templates need not contain these two controls. One that is absent stays unsubclassed,
  // and its accessor below then returns null, which the load, store and update methods test.
  if (::GetDlgItem(m_hWnd, kIDShowMode)) m_wndShowMode.SubclassDlgItem(kIDShowMode, this);
  if (::GetDlgItem(m_hWnd, kIDExtensions)) m_wndExtensions.SubclassDlgItem(kIDExtensions, this);
  return TRUE;
}

CComboBox* CPPMDPanelBase::ShowModeCombo() { return m_wndShowMode.m_hWnd ? &m_wndShowMode : nullptr; }

CEdit* CPPMDPanelBase::ExtensionsEdit() { return m_wndExtensions.m_hWnd ? &m_wndExtensions : nullptr; }

void CPPMDPanelBase::FillShowModeCombo(CComboBox& combo, const SPanelDef* pPanel) {
  combo.ResetContent();
  // The map is keyed by row number, so it has to be emptied together with the rows it describes.
  m_classByIndex.clear();
  VXResManager* resources = GetResManager();
  // The order of these three fixes their rows at 0, 1 and 2, which the SetCurSel calls at the end
  // rely on.
  const std::pair<const char16_t*, int> fixed[] = {{u"VXR_MDCONTAINER_LAYOUT_SHOWTYPE_ALWAYS", eEntryAlways},
                                                   {u"VXR_MDCONTAINER_LAYOUT_SHOWTYPE_HIDE", eEntryHidden},
                                                   {u"VXR_MDCONTAINER_LAYOUT_SHOWTYPE_FILEMASK", eEntryExtensions}};
  for (const auto& [id, data] : fixed) combo.SetItemData(combo.AddString(PanelBaseText(resources, id)), data);
  VXPIClassInfoList classes;
  CString language;
  // The class names use the language of the node's own metadata store; without one the language
  // stays empty.
  if (m_pNode && m_pNode->layout && m_pNode->layout->m_pMetabase) language = m_pNode->layout->m_pMetabase->LangID();
  if (VXPlugInManager* plugins = VXPlugInManager::Instance()) plugins->GetClassInfoList(classes, true, language);
  const CString pattern = PanelBaseText(resources, u"VXR_MDCONTAINER_LAYOUT_SHOWTYPE_CLASS");
  int matched = -1;
  for (const SVXPIClassInfo& info : classes) {
    CString text = pattern;
    // The class tag stands in when no name is found for the language.
    text.Replace(u"{0}", VXLangString::FindByLang(info.Names, language, true, info.Tag.GetString()));
    const int index = combo.AddString(text);
    if (index < 0) continue;
    combo.SetItemData(index, eEntryFormatClass);
    m_classByIndex[index] = info.Tag;
    if (pPanel && info.Tag.CompareNoCase(pPanel->strFormatClass) == 0) matched = index;
  }
  // Without a panel the combo is filled but no row is selected, and GetShowMode then leaves a
  // definition unchanged.
  if (!pPanel) return;
  switch (pPanel->nShowMode) {
    case SPanelRecord::eShowNever: combo.SetCurSel(1); break;
    case SPanelRecord::eShowExtensions: combo.SetCurSel(2); break;
    // A class no plug-in offers any more shows as always shown.
    case SPanelRecord::eShowFormatClass: combo.SetCurSel(matched >= 0 ? matched : 0); break;
    default: combo.SetCurSel(0); break;
  }
}

void CPPMDPanelBase::GetShowMode(CComboBox& combo, SPanelDef& panel) {
  const int selected = combo.GetCurSel();
  if (selected < 0) return;
  // The row's item data is stored directly as the show mode, so the eEntry values must stay equal
  // to the values that FillShowModeCombo compares with.
  panel.nShowMode = static_cast<int>(combo.GetItemData(selected));
  // Cleared first so that a class name remains only with the format-class mode.
  panel.strFormatClass.Empty();
  if (panel.nShowMode == eEntryFormatClass) {
    const auto found = m_classByIndex.find(selected);
    if (found != m_classByIndex.end()) panel.strFormatClass = found->second;
  }
}

void CPPMDPanelBase::SetExtensions(CEdit& edit, const SPanelDef& panel) {
  CString text;
  for (size_t i = 0; i < panel.extensions.size(); ++i) {
    if (i) text += u";";
    text += panel.extensions[i];
  }
  edit.SetWindowText(text);
}

// For example, "jpg;;.png" gives ".jpg" and ".png": the first part gains its dot, the empty one is
// dropped and the last is kept as typed.
std::vector<CString> CPPMDPanelBase::NormaliseExtensions(const CString& strText) {
  std::vector<CString> parts;
  VXStringHelper::Split(strText, u";", parts, true);
  std::vector<CString> extensions;
  for (CString& part : parts) {
    // An empty entry would match every file without an extension.
    if (part.IsEmpty()) continue;
    if (part[0] != u'.') part = u"." + part;
    extensions.push_back(part);
  }
  return extensions;
}

void CPPMDPanelBase::GetExtensions(CEdit& edit, SPanelDef& panel) {
  CString text;
  edit.GetWindowText(text);
  panel.extensions = NormaliseExtensions(text);
}

void CPPMDPanelBase::LoadShowModeControls(const SPanelDef& panel) {
  if (CComboBox* combo = ShowModeCombo()) FillShowModeCombo(*combo, &panel);
  if (CEdit* edit = ExtensionsEdit()) SetExtensions(*edit, panel);
  // Selecting a row from code sends no CBN_SELCHANGE, so the extension list's state has to be
  // refreshed here.
  UpdateShowModeControls();
}

void CPPMDPanelBase::StoreShowModeControls(SPanelDef& panel) {
  if (CComboBox* combo = ShowModeCombo()) GetShowMode(*combo, panel);
  if (CEdit* edit = ExtensionsEdit()) GetExtensions(*edit, panel);
}

void CPPMDPanelBase::UpdateShowModeControls() {
  CComboBox* combo = ShowModeCombo();
  if (!combo) return;
  const int selected = combo->GetCurSel();
  // With no row selected this is false, and the list and its label are both disabled.
  const bool byExtension = selected >= 0 && combo->GetItemData(selected) == static_cast<DWORD_PTR>(eEntryExtensions);
  for (UINT id : {UINT(kIDExtensions), UINT(kIDExtensionsLabel)})
    if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::EnableWindow(control, byExtension);
}

void CPPMDPanelBase::OnShowModeChanged() { UpdateShowModeControls(); }
