// The layout editor's pages (see PPMDPanelPages.h).
#include "src/app/mdpanel/PPMDPanelPages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mdpanel/PSMDPanelLayout.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxCmn.h"
#include "ui/AfxDlgs.h"
#include "ui/WinCtrls.h"
#include "win32/FileApi.h"

namespace {

constexpr const char16_t* kPanelRootSource = u"PPMDPanelRoot";
constexpr UINT kPanelRootStreamSize = 4096;

// Without a resource manager the id itself is returned, so a caller still gets a text to show,
// though a raw one.
CString PanelPagesText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

// The line number is a parameter because __LINE__ written in here would name this helper in each
// entry. Callers pass their own __LINE__.
void PanelPagesLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kPanelRootSource); }

// The page's own combo of the id, once subclassed.
CComboBox* PanelPagesCombo(CWnd& page, UINT id) {
  // FromHandlePermanent finds only a window object that is already attached to the handle, so the
  // result is null before OnInitDialog has subclassed the combo, or when the attached object is no
  // CComboBox. Callers test for null and then leave the combo's value alone.
  return page.m_hWnd ? dynamic_cast<CComboBox*>(CWnd::FromHandlePermanent(::GetDlgItem(page.m_hWnd, static_cast<int>(id))))
                     : nullptr;
}

}  // namespace

// ---- the root page

BEGIN_MESSAGE_MAP(CPPMDPanelRoot, CPPMDPanelBase)
ON_BN_CLICKED(CPPMDPanelRoot::kIDAdd, OnAdd)
ON_BN_CLICKED(CPPMDPanelRoot::kIDImport, OnImport)
ON_BN_CLICKED(CPPMDPanelRoot::kIDExport, OnExport)
END_MESSAGE_MAP()

CPPMDPanelRoot::CPPMDPanelRoot(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_ROOT") {}

void CPPMDPanelRoot::OnAdd() {
  if (CPSMDPanelLayout* editor = GetEditor()) editor->AddLayout();
}

// Reads the folder kept under the key. bPresetsDefault only picks the default handed to the store:
// an empty result, for either key, ends as the presets folder. The result is empty only when the
// presets folder is empty too, for example when the application object is not a COrvidaApp.
CString CPPMDPanelRoot::StartFolder(const char16_t* pszKey, bool bPresetsDefault) const {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CString presets = app ? app->GetPresetsFolder() : CString();
  CString folder = VXSettingsStore::Instance()->GetStringUM(pszKey, bPresetsDefault ? presets.GetString() : u"");
  return folder.IsEmpty() ? presets : folder;
}

CString CPPMDPanelRoot::ChooseFile(bool bOpen) {
  const CString filter = PanelPagesText(u"VXR_MDCONTAINER_IMPEXPLAYOUT_FILTER");
  const CString extension = PanelPagesText(u"VXR_MDCONTAINER_IMPEXPLAYOUT_DEFEXT");
  // The dialog structure takes bare pointers, so title and folder must be named locals that live
  // until DoModal returns. A temporary in the assignments below would leave the dialog with a
  // dangling pointer.
  const CString title =
      PanelPagesText(bOpen ? u"VXR_MDCONTAINER_IMPEXPLAYOUT_IMPCAPTION" : u"VXR_MDCONTAINER_IMPEXPLAYOUT_EXPCAPTION");
  const char16_t* key = bOpen ? kImportFolderKey : kExportFolderKey;
  const CString folder = StartFolder(key, bOpen);
  CFileDialog dialog(bOpen ? TRUE : FALSE, extension.GetString(), nullptr,
                     bOpen ? 0 : OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, filter.GetString(), this);
  dialog.m_ofn.lpstrTitle = title.GetString();
  // With no folder known the field is left unset, and the system's dialog chooses where it starts.
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  if (dialog.DoModal() != IDOK) return CString();
  const CString path = dialog.GetPathName();
  // Stored only after OK, so a cancelled dialog keeps the earlier folder. Import and export have
  // separate keys and do not move each other's start folder.
  VXSettingsStore::Instance()->SetStringUM(key, VXFileSystem::GetPathFromFileName(path).GetString());
  return path;
}

void CPPMDPanelRoot::OnImport() {
  const CString path = ChooseFile(true);
  if (!path.IsEmpty()) ImportFile(path);
}

// Works in two stages: the file is read into a list of its own, and the editor is touched only
// after a whole read and an answer to the question. The returned code tells how the reading went,
// not what the user chose: eCodeDone also comes back for a file without layouts and for a question
// that was closed.
DWORD CPPMDPanelRoot::ImportFile(const CString& strPath) {
  CPSMDPanelLayout* editor = GetEditor();
  if (!editor) return eCodeFailed;
  CRKResManager* resources = CRKResManager::Instance();
  CRKPanelLayoutList imported;
  // The starting value is the outcome for a file that does not open as well as for one that
  // ReadPanelLayouts rejects. Only a whole read changes it to eCodeDone, and only an exception to
  // another code.
  DWORD code = eCodeNotRead;
  try {
    // The metabase handed to the reader is that of the editor's first layout, or null when the
    // editor has no layouts.
    VXMetabase* store = editor->GetLayouts().empty() ? nullptr : editor->GetLayouts().front()->m_pMetabase;
    CRKFile file;
    if (file.Open(strPath.str(), true, FILE_ATTRIBUTE_NORMAL)) {
      // A file read only in part imports nothing: the layouts before the
      // damage would come without those after it.
      if (ReadPanelLayouts(file, store, imported))
        code = eCodeDone;
      else
        ClearPanelLayouts(imported);
      file.Close();
    }
  } catch (const CRKException& e) {
    // The list may already hold layouts read before the exception, so it is emptied here. The
    // return below for a failed code does no clearing of its own.
    ClearPanelLayouts(imported);
    code = e.GetCode();
    PanelPagesLog(e.GetErrorMessage(), __LINE__);
  } catch (...) {
    ClearPanelLayouts(imported);
    code = eCodeFailed;
    PanelPagesLog(u"The layout file could not be read.", __LINE__);
  }
  // Failures leave here, before the question is asked. The path is logged in addition to the
  // exception's own message, which need not name the file.
  if (code != eCodeDone) {
    PanelPagesLog(u"No layouts were read from " + ShownPath(strPath), __LINE__);
    if (resources) resources->ShowErrorMessage(code, nullptr, this);
    return code;
  }
  if (imported.empty()) {
    // A valid file without layouts would leave the editor with none.
    if (resources) {
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", ShownPath(strPath));
      resources->ShowTaskDialog(kImportEmpty, this, CRKResManager::kButtonOK, &params);
    }
    return code;
  }
  // The close box, or any answer but the two, keeps the editor's layouts.
  const int answer = resources ? resources->ShowTaskDialog(kImportQuestion, this, CRKResManager::kButtonCancel) : 0;
  if (answer == eAnswerAppend) {
    // The combined list is built from copies, the editor's layouts first and the file's after
    // them. With 2 layouts in the editor and 3 in the file, ReplaceLayouts receives 5. Working on
    // a separate list avoids changing the editor's own list before it is handed the new one.
    CRKPanelLayoutList merged;
    CopyPanelLayouts(editor->GetLayouts(), merged);
    AppendPanelLayoutCopies(imported, merged);
    editor->ReplaceLayouts(merged);
    ClearPanelLayouts(merged);
  } else if (answer == eAnswerReplace) {
    editor->ReplaceLayouts(imported);
  }
  // Reached after each answer, so the imported list is emptied here whether it was appended, put
  // in place or turned down. A new branch above must not return early without doing the same.
  ClearPanelLayouts(imported);
  return code;
}

void CPPMDPanelRoot::OnExport() {
  const CString path = ChooseFile(false);
  if (!path.IsEmpty()) ExportFile(path);
}

// Serialises the layouts into memory first and writes the file only if that succeeded, so a
// serialising failure never reaches the disk. Each failure, whether a false result, a Windows
// error or an exception, ends in the one message at the bottom.
DWORD CPPMDPanelRoot::ExportFile(const CString& strPath) {
  CPSMDPanelLayout* editor = GetEditor();
  if (!editor) return eCodeFailed;
  // Stays the outcome both when WritePanelLayouts returns false and when the file cannot be
  // written. In the second case the Windows error goes to the log only, and the user sees the
  // message for this code.
  DWORD code = eCodeNotWritten;
  try {
    CRKMemFile stream(false, kPanelRootStreamSize, kPanelRootStreamSize);
    if (WritePanelLayouts(stream, editor->GetLayouts())) {
      // Written aside and moved into place when whole: a failure keeps an
      // earlier file as it was.
      const DWORD error =
          plat::WriteFileAside(strPath.view(), stream.GetBuffer(), static_cast<size_t>(stream.GetFileSize()));
      if (error == ERROR_SUCCESS) {
        code = eCodeDone;
      } else {
        CString text;
        text.Format(u"The layouts could not be written to %s (%lu).", ShownPath(strPath).GetString(), error);
        PanelPagesLog(text, __LINE__);
      }
    }
  } catch (const CRKException& e) {
    code = e.GetCode();
    PanelPagesLog(e.GetErrorMessage(), __LINE__);
  } catch (...) {
    code = eCodeFailed;
    PanelPagesLog(u"The layouts could not be written.", __LINE__);
  }
  if (code != eCodeDone)
    if (CRKResManager* resources = CRKResManager::Instance()) resources->ShowErrorMessage(code, nullptr, this);
  return code;
}

// ---- the layout page

BEGIN_MESSAGE_MAP(CPPMDPanel, CPPMDPanelBase)
ON_BN_CLICKED(CPPMDPanel::kIDAdd, OnAdd)
ON_BN_CLICKED(CPPMDPanel::kIDDelete, OnDelete)
END_MESSAGE_MAP()

CPPMDPanel::CPPMDPanel(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_PANEL") {}

BOOL CPPMDPanel::OnInitDialog() {
  CPPMDPanelBase::OnInitDialog();
  // The test for the control lets the page work with a template that lacks it: nothing is
  // attached, PanelPagesCombo returns null, and the ratio is neither shown nor stored.
  if (::GetDlgItem(m_hWnd, kIDRatio)) m_wndRatio.SubclassDlgItem(kIDRatio, this);
  if (CComboBox* combo = PanelPagesCombo(*this, kIDRatio)) {
    combo->ResetContent();
    for (int ratio : kRatios) {
      CString text;
      text.Format(u"%d%%", ratio);
      // The percentage is kept as item data, so reading it back needs no parsing of the text. The
      // index comes from AddString because a sorting combo may place the entry elsewhere than at
      // the end. SetPanelData relies on the entries rising; as all have two digits, sorting by
      // text keeps that order.
      combo->SetItemData(combo->AddString(text), static_cast<DWORD_PTR>(ratio));
    }
  }
  return TRUE;
}

// This page edits the node's layout, not a panel, so pPanel is only passed on to the base class. A
// node without a layout is accepted and leaves the controls as they are.
bool CPPMDPanel::SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) {
  CPPMDPanelBase::SetPanelData(pNode, pPanel);
  if (!m_hWnd || !pNode || !pNode->layout) return true;
  SetDlgItemTextW(kIDName, pNode->layout->m_strName);
  CComboBox* combo = PanelPagesCombo(*this, kIDRatio);
  if (!combo) return true;
  // The cap equals the largest entry of kRatios, so the search below always has a match in the
  // filled list. A ratio of 0.95 gives 95, is cut to 90 and selects the last entry; without the
  // cap nothing would be selected.
  const int wanted = std::min(static_cast<int>(pNode->layout->LabelRatio() * 100.0), 90);
  combo->SetCurSel(-1);
  for (int i = 0; i < combo->GetCount(); ++i) {
    // Takes the first entry that is not below the wanted value: 0.42 gives 42, passes over 40 and
    // selects 45.
    if (static_cast<int>(combo->GetItemData(i)) >= wanted) {
      combo->SetCurSel(i);
      break;
    }
  }
  return true;
}

// Writes straight into the node's layout and leaves the SPanelDef alone. A name that is empty
// after trimming keeps the old one, and a combo without a selection keeps the old ratio. Selecting
// 45% stores 0.45.
bool CPPMDPanel::GetPanelData(SLayoutTreeItem* pNode, SPanelDef&) {
  if (!m_hWnd || !pNode || !pNode->layout) return true;
  CString name;
  GetDlgItemTextW(kIDName, name);
  name.Trim();
  if (!name.IsEmpty()) pNode->layout->m_strName = name;
  CComboBox* combo = PanelPagesCombo(*this, kIDRatio);
  const int selected = combo ? combo->GetCurSel() : -1;
  if (selected >= 0) pNode->layout->m_dRatio = static_cast<double>(combo->GetItemData(selected)) / 100.0;
  return true;
}

void CPPMDPanel::OnAdd() {
  if (CPSMDPanelLayout* editor = GetEditor()) editor->AddLayout();
}

void CPPMDPanel::OnDelete() {
  CPSMDPanelLayout* editor = GetEditor();
  // The last layout stays, and so do the page's values for it.
  if (!editor || !m_pNode || editor->GetLayouts().size() < 2) return;
  // Copied to a local because the node is still needed for DeleteLayout after the page has let go
  // of it.
  SLayoutTreeItem* node = m_pNode;
  // Forgotten first, so that leaving the page writes nothing into the layout that goes.
  ForgetNode();
  editor->DeleteLayout(node);
}

// ---- the folder pages

BEGIN_MESSAGE_MAP(CPPMDPanelStandardRoot, CPPMDPanelBase)
ON_BN_CLICKED(CPPMDPanelStandardRoot::kIDHideAll, OnHideAll)
ON_BN_CLICKED(CPPMDPanelStandardRoot::kIDShowAll, OnShowAll)
END_MESSAGE_MAP()

CPPMDPanelStandardRoot::CPPMDPanelStandardRoot(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_STANDARDROOT") {}

void CPPMDPanelStandardRoot::OnHideAll() {
  if (CPSMDPanelLayout* editor = GetEditor()) editor->ShowStandardPanels(false);
}

void CPPMDPanelStandardRoot::OnShowAll() {
  if (CPSMDPanelLayout* editor = GetEditor()) editor->ShowStandardPanels(true);
}

BEGIN_MESSAGE_MAP(CPPMDPanelCustomRoot, CPPMDPanelBase)
ON_BN_CLICKED(CPPMDPanelCustomRoot::kIDAdd, OnAdd)
END_MESSAGE_MAP()

CPPMDPanelCustomRoot::CPPMDPanelCustomRoot(VXResManager* pResManager, const CString& strResManagerID)
    : CPPMDPanelBase(kTemplateID, pResManager, strResManagerID) {}

// The page's node is handed to the editor as the place for the new panel, so nothing happens while
// no node is shown.
void CPPMDPanelCustomRoot::OnAdd() {
  if (CPSMDPanelLayout* editor = GetEditor(); editor && m_pNode) editor->AddCustomPanel(m_pNode, nullptr);
}

// ---- the panel pages

CPPMDPanelRLI::CPPMDPanelRLI(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_RLI") {}

bool CPPMDPanelRLI::SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) {
  CPPMDPanelBase::SetPanelData(pNode, pPanel);
  if (pPanel) LoadShowModeControls(*pPanel);
  return true;
}

bool CPPMDPanelRLI::GetPanelData(SLayoutTreeItem*, SPanelDef& panel) {
  StoreShowModeControls(panel);
  return true;
}

CPPMDPanelAll::CPPMDPanelAll(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_ALL") {}

BOOL CPPMDPanelAll::OnInitDialog() {
  CPPMDPanelBase::OnInitDialog();
  if (::GetDlgItem(m_hWnd, kIDGroups)) m_wndGroups.SubclassDlgItem(kIDGroups, this);
  return TRUE;
}

// Ticks the row of each group whose bits occur in the panel's mask. The list is filled again on
// each call, and this has to come before the ticks, since they are set by row.
bool CPPMDPanelAll::SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) {
  CPPMDPanelBase::SetPanelData(pNode, pPanel);
  if (!pPanel) return true;
  LoadShowModeControls(*pPanel);
  if (!m_wndGroups.m_hWnd) return true;
  FillListBox(this, kIDGroups, u"IDC_LIST_GROUPS");
  for (int i = 0; i < m_wndGroups.GetCount(); ++i) {
    const DWORD bits = static_cast<DWORD>(m_wndGroups.GetItemData(i));
    const bool checked = (bits & pPanel->nGroupMask) != 0;
    m_wndGroups.SetCheck(i, checked ? 1 : 0);
    // "Every tag" takes in all the groups after it.
    if (checked && bits == SPanelRecord::eGroupAll) break;
  }
  return true;
}

// Joins the item data of the ticked rows into one mask. If the list was never attached, the
// panel's mask is left untouched rather than read as empty.
bool CPPMDPanelAll::GetPanelData(SLayoutTreeItem*, SPanelDef& panel) {
  StoreShowModeControls(panel);
  if (!m_wndGroups.m_hWnd) return true;
  DWORD mask = 0;
  for (int i = 0; i < m_wndGroups.GetCount(); ++i)
    if (m_wndGroups.GetCheck(i) == 1) mask |= static_cast<DWORD>(m_wndGroups.GetItemData(i));
  // With no row ticked the mask would be 0 and the panel would name no group at all, so eGroupAll
  // is stored instead.
  panel.nGroupMask = mask ? mask : static_cast<DWORD>(SPanelRecord::eGroupAll);
  return true;
}

BEGIN_MESSAGE_MAP(CPPMDPanelCamDashboard, CPPMDPanelBase)
ON_BN_CLICKED(CPPMDPanelCamDashboard::kIDHighlight, UpdateThresholdControls)
END_MESSAGE_MAP()

CPPMDPanelCamDashboard::CPPMDPanelCamDashboard(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_CAMDASH") {}

BOOL CPPMDPanelCamDashboard::OnInitDialog() {
  CPPMDPanelBase::OnInitDialog();
  if (::GetDlgItem(m_hWnd, kIDSpin) && m_wndSpin.SubclassDlgItem(kIDSpin, this)) {
    // Each pair is a delay in seconds and a step: the value moves by 50 at first, and by 100 once
    // the arrow has been held for a second.
    UDACCEL steps[2] = {{0, 50}, {1, 100}};
    m_wndSpin.SetAccel(2, steps);
    m_wndSpin.SetRange32(0, kMaxThreshold);
  }
  return TRUE;
}

bool CPPMDPanelCamDashboard::SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) {
  CPPMDPanelBase::SetPanelData(pNode, pPanel);
  if (!pPanel || !m_hWnd) return true;
  LoadShowModeControls(*pPanel);
  CString text;
  text.Format(u"%ld", static_cast<LONG>(pPanel->nISOWarning));
  SetDlgItemTextW(kIDThreshold, text);
  CheckDlgButton(kIDHighlight, (pPanel->nFlags & kFlagHighlightISO) ? BST_CHECKED : BST_UNCHECKED);
  // CheckDlgButton sends no click notification, so the message map does not run this after the box
  // is set from code. Without the call the threshold controls could keep the state of the panel
  // shown before.
  UpdateThresholdControls();
  return true;
}

// The highlight bit is set or cleared by itself, so the panel's other flags survive. The threshold
// is stored even while the highlight is off, which brings the number back when the box is ticked
// again.
bool CPPMDPanelCamDashboard::GetPanelData(SLayoutTreeItem*, SPanelDef& panel) {
  if (!m_hWnd) return true;
  StoreShowModeControls(panel);
  if (IsDlgButtonChecked(kIDHighlight) == BST_CHECKED)
    panel.nFlags |= kFlagHighlightISO;
  else
    panel.nFlags &= ~kFlagHighlightISO;
  // The number as typed, within the spin's range; a text that is no number
  // keeps the threshold.
  CString text;
  GetDlgItemTextW(kIDThreshold, text);
  text.Trim();
  bool number = !text.IsEmpty();
  long value = 0;
  for (int i = 0; number && i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') {
      number = false;
    } else {
      // Capping at each digit, not at the end, keeps a long text from overflowing: the largest
      // value before a cap is 999999 * 10 + 9, which fits a 32-bit long. "1234567" reaches 123456
      // after six digits, then 1234567, which becomes 999999, and further digits leave it there. A
      // sign, a separator or a space inside the text makes it no number.
      value = std::min<long>(value * 10 + (c - u'0'), kMaxThreshold);
    }
  }
  if (number) panel.nISOWarning = static_cast<int>(value);
  return true;
}

// Runs on each click of the highlight box and from SetPanelData. A control that the template lacks
// is passed over.
void CPPMDPanelCamDashboard::UpdateThresholdControls() {
  const bool on = IsDlgButtonChecked(kIDHighlight) == BST_CHECKED;
  for (UINT id : {UINT(kIDThreshold), UINT(kIDSpin)})
    if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::EnableWindow(control, on);
}

CPPMDPanelHistogram::CPPMDPanelHistogram(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_HISTOGRAM") {}

BOOL CPPMDPanelHistogram::OnInitDialog() {
  CPPMDPanelBase::OnInitDialog();
  if (::GetDlgItem(m_hWnd, kIDMode)) m_wndMode.SubclassDlgItem(kIDMode, this);
  return TRUE;
}

bool CPPMDPanelHistogram::SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) {
  CPPMDPanelBase::SetPanelData(pNode, pPanel);
  if (!pPanel || !m_hWnd) return true;
  LoadShowModeControls(*pPanel);
  CComboBox* combo = PanelPagesCombo(*this, kIDMode);
  if (!combo) return true;
  FillCombo(this, kIDMode, u"IDC_COMBO_MODE");
  // Clears any selection before the panel's mode is looked up. No selection has a meaning of its
  // own here: GetPanelData then keeps the stored mode.
  combo->SetCurSel(-1);
  SelectByItemData(combo, pPanel->nOptions);
  return true;
}

bool CPPMDPanelHistogram::GetPanelData(SLayoutTreeItem*, SPanelDef& panel) {
  if (!m_hWnd) return true;
  StoreShowModeControls(panel);
  CComboBox* combo = PanelPagesCombo(*this, kIDMode);
  const int selected = combo ? combo->GetCurSel() : -1;
  if (selected < 0) return true;
  const DWORD mode = static_cast<DWORD>(combo->GetItemData(selected));
  // Only 0, 1 and 2 are accepted as modes. Any other item data, including the error value -1,
  // which becomes a huge DWORD, leaves the panel's mode unchanged.
  if (mode <= 2) panel.nOptions = mode;
  return true;
}

CPPMDPanelKeywords::CPPMDPanelKeywords(VXResManager* pResManager)
    : CPPMDPanelBase(kTemplateID, pResManager, u"VXRMDLG_MDPANEL_CONFIG_KEYWORDS") {}

bool CPPMDPanelKeywords::SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) {
  CPPMDPanelBase::SetPanelData(pNode, pPanel);
  if (!pPanel || !m_hWnd) return true;
  LoadShowModeControls(*pPanel);
  // kBoxes and kFlags are parallel arrays: the same index joins a box to its flag, for example box
  // 1120 to 0x100. A new switch needs an entry at the same place in both.
  for (size_t i = 0; i < std::size(kBoxes); ++i)
    CheckDlgButton(static_cast<int>(kBoxes[i]), (pPanel->nFlags & kFlags[i]) ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

bool CPPMDPanelKeywords::GetPanelData(SLayoutTreeItem*, SPanelDef& panel) {
  if (!m_hWnd) return true;
  StoreShowModeControls(panel);
  for (size_t i = 0; i < std::size(kBoxes); ++i) {
    // Each flag is cleared first and set again only if its box is ticked, so an unticked box
    // removes its flag. Together the loop touches only the bits 0xF30 and keeps the rest of
    // nFlags.
    panel.nFlags &= ~kFlags[i];
    if (IsDlgButtonChecked(static_cast<int>(kBoxes[i])) == BST_CHECKED) panel.nFlags |= kFlags[i];
  }
  return true;
}
