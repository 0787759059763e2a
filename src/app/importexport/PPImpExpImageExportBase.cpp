// The image export sheet's page base (see PPImpExpImageExportBase.h).
#include "src/app/importexport/PPImpExpImageExportBase.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/VXProperty.h"
#include "imaging/VXPIP.h"
#include "resources/VXResManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgVarSel.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxDlgs.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

// The text as one number in whole, in the "C" form with a comma taken for
// the decimal point; nothing for an empty text, trailing characters or a
// value out of range.
bool ExportBaseParse(CWnd* edit, double& value, bool whole, long long low, long long high) {
  if (!edit || !edit->GetSafeHwnd()) return false;
  CString text;
  edit->GetWindowText(text);
  text.Trim();
  if (text.IsEmpty()) return false;
  std::string bytes = plat::ToUtf8(text.view());
  std::replace(bytes.begin(), bytes.end(), ',', '.');
  errno = 0;
  char* end = nullptr;
  if (whole) {
    const long long parsed = std::strtoll(bytes.c_str(), &end, 10);
    if (errno == ERANGE || end == bytes.c_str() || *end != '\0' || parsed < low || parsed > high) return false;
    value = static_cast<double>(parsed);
    return true;
  }
  const double parsed = std::strtod(bytes.c_str(), &end);
  if (errno == ERANGE || end == bytes.c_str() || *end != '\0' || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

COrvidaApp* ExportBaseApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

}  // namespace

BEGIN_MESSAGE_MAP(CPPImpExpImageExportBase, CRKPropertyPageBase)
ON_BN_CLICKED(CPPImpExpImageExportBase::kIDBrowse, OnBrowseFile)
ON_COMMAND(CPPImpExpImageExportBase::kCmdBrowseFile, OnBrowseFile)
ON_COMMAND(CPPImpExpImageExportBase::kCmdInsertVariable, OnInsertVariable)
END_MESSAGE_MAP()

CPPImpExpImageExportBase::CPPImpExpImageExportBase(UINT nTemplateID, VXResManager* pResManager,
                                                   const CString& strResManagerID, CPPImpExpImageExportPSheet* pSheet)
    : CRKPropertyPageBase(nTemplateID, pResManager, strResManagerID, pSheet), m_pSheet(pSheet) {
  m_bToolTips = true;
  m_bUpdateDialogControls = true;
}

CPPImpExpImageExportBase::~CPPImpExpImageExportBase() {
  if (m_hBrowseIcon) ::DestroyIcon(m_hBrowseIcon);
}

BOOL CPPImpExpImageExportBase::OnInitDialog() {
  CRKPropertyPageBase::OnInitDialog();
  // The tip colours are the base page's; the margins are the plain tips' of 2200.
  COrvidaApp* app = ExportBaseApp();
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr) {
    if (const VXProperty* margins = settings->VXPGetProperty(kToolTipMarginsSetting)) {
      const CRect m = margins->GetRect();
      m_wndToolTip.SetMargins(CSize(std::max<LONG>({m.left, m.right, 0}), std::max<LONG>({m.top, m.bottom, 0})));
    }
  }
  ModifyStyle(0, WS_CLIPCHILDREN | WS_VSCROLL);
  return TRUE;
}

void CPPImpExpImageExportBase::OnUnitChange(float, int, int, int, int, float) {}

CString CPPImpExpImageExportBase::GetUnitName(int nUnit, bool bShort) {
  VXResManager* resources = GetResManager();
  VXRMDialogData data;
  if (!resources || !resources->DialogLoad(kBaseDialogId, data)) return CString();
  std::vector<VXRMDialogData::SListDataItem> items;
  if (!data.GetListData(bShort ? u"SHORTUNITS" : u"UNITS", items)) return CString();
  for (const auto& item : items)
    if (item.nListID == nUnit) return item.strText;
  return CString();
}

void CPPImpExpImageExportBase::SetWindowInt(CWnd* pWnd, int nValue) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  CString text;
  text.Format(u"%d", nValue);
  pWnd->SetWindowText(text);
}

void CPPImpExpImageExportBase::SetWindowDouble(CWnd* pWnd, double dValue) {
  if (!pWnd || !pWnd->GetSafeHwnd()) return;
  CString text;
  text.Format(u"%0.2f", dValue);
  pWnd->SetWindowText(text);
}

bool CPPImpExpImageExportBase::GetWindowInt(CWnd* pEdit, int& nValue) {
  double value = 0;
  if (!ExportBaseParse(pEdit, value, true, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
    return false;
  nValue = static_cast<int>(value);
  return true;
}

bool CPPImpExpImageExportBase::GetWindowDouble(CWnd* pEdit, double& dValue) {
  return ExportBaseParse(pEdit, dValue, false, 0, 0);
}

CPPImpExpImageExportBase::SMyPreset* CPPImpExpImageExportBase::GetCurrentPreset() const {
  return m_pSheet ? m_pSheet->GetCurrentPreset() : nullptr;
}

int CPPImpExpImageExportBase::GetCurrentUnit() const {
  const SMyPreset* preset = GetCurrentPreset();
  return preset ? preset->options.Unit : eUnitPixels;
}

CWnd* CPPImpExpImageExportBase::Item(int nID) const {
  const HWND item = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr;
  return item ? CWnd::FromHandle(item) : nullptr;
}

bool CPPImpExpImageExportBase::IsChecked(int nID) const {
  const HWND item = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr;
  return item && ::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CPPImpExpImageExportBase::SetChecked(int nID, bool bChecked) {
  if (const HWND item = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr)
    ::SendMessageW(item, BM_SETCHECK, bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int CPPImpExpImageExportBase::SelectedIndex(int nID) const {
  const HWND item = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr;
  return item ? static_cast<int>(::SendMessageW(item, CB_GETCURSEL, 0, 0)) : -1;
}

int CPPImpExpImageExportBase::SelectedValue(int nID) const {
  const HWND item = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr;
  const int index = SelectedIndex(nID);
  if (!item || index < 0) return -1;
  return static_cast<int>(static_cast<DWORD>(::SendMessageW(item, CB_GETITEMDATA, static_cast<WPARAM>(index), 0)));
}

// The first item of the value; the selection stays when none has it.
void CPPImpExpImageExportBase::SelectValue(int nID, DWORD dwValue) {
  const HWND item = m_hWnd ? ::GetDlgItem(m_hWnd, nID) : nullptr;
  if (!item) return;
  const int count = static_cast<int>(::SendMessageW(item, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (static_cast<DWORD>(::SendMessageW(item, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == dwValue) {
      ::SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

CString CPPImpExpImageExportBase::ItemText(int nID) const {
  CString text;
  if (CWnd* item = Item(nID)) item->GetWindowText(text);
  return text;
}

void CPPImpExpImageExportBase::SetItemText(int nID, const CString& text) {
  if (CWnd* item = Item(nID)) item->SetWindowText(text);
}

void CPPImpExpImageExportBase::ShowLength(int nID, double dValue, int nUnit) {
  if (nUnit == eUnitPixels)
    SetWindowInt(Item(nID), static_cast<int>(dValue));
  else
    SetWindowDouble(Item(nID), dValue);
}

bool CPPImpExpImageExportBase::ReadDouble(int nID, double& dValue, bool bWhole) {
  double read = 0;
  if (GetWindowDouble(Item(nID), read)) {
    dValue = bWhole ? std::trunc(read) : read;
    return true;
  }
  // A typo is not a value: the stored one shows again.
  if (bWhole)
    SetWindowInt(Item(nID), static_cast<int>(dValue));
  else
    SetWindowDouble(Item(nID), dValue);
  ::MessageBeep(MB_ICONWARNING);
  return false;
}

bool CPPImpExpImageExportBase::ReadFloat(int nID, float& fValue, bool bWhole) {
  double value = fValue;
  if (!ReadDouble(nID, value, bWhole)) return false;
  fValue = static_cast<float>(value);
  return true;
}

bool CPPImpExpImageExportBase::ReadInt(int nID, int& nValue) {
  int read = 0;
  if (GetWindowInt(Item(nID), read)) {
    nValue = read;
    return true;
  }
  SetWindowInt(Item(nID), nValue);
  ::MessageBeep(MB_ICONWARNING);
  return false;
}

bool CPPImpExpImageExportBase::ReadLength(int nID, float& fValue, int nUnit, bool bCutPixels) {
  double read = 0;
  if (GetWindowDouble(Item(nID), read)) {
    fValue = static_cast<float>(bCutPixels && nUnit == eUnitPixels ? std::trunc(read) : read);
    return true;
  }
  ShowLength(nID, fValue, nUnit);
  ::MessageBeep(MB_ICONWARNING);
  return false;
}

void CPPImpExpImageExportBase::RememberShownUnit(const SMyPreset& preset) {
  m_nShownUnit = preset.options.Unit;
  m_nShownPerCm = preset.options.ResolutionPerCm;
  m_fShownResolution = preset.options.Resolution;
}

bool CPPImpExpImageExportBase::ShowsUnitOf(const SMyPreset& preset) const {
  return preset.options.Unit == m_nShownUnit && preset.options.ResolutionPerCm == m_nShownPerCm &&
         preset.options.Resolution == m_fShownResolution;
}

void CPPImpExpImageExportBase::ShowFileName(int nID, const CString& strStored) {
  SetItemText(nID, strStored.IsEmpty() ? CString() : ShownPath(strStored));
}

CString CPPImpExpImageExportBase::ReadFileName(int nID) const {
  CString typed = ItemText(nID);
  typed.Trim();
  if (typed.IsEmpty()) return typed;
  // A name with variables may not be a path yet: it is kept as typed.
  return TypedPath(typed).value_or(typed);
}

CString CPPImpExpImageExportBase::PageText(const CString& strID) const {
  CString text;
  if (!GetResData().GetTextData(strID, text)) text.Empty();
  return text;
}

void CPPImpExpImageExportBase::SelectAlignment(int nHorizontalID, int nVerticalID, DWORD dwAlign) {
  SelectValue(nHorizontalID, dwAlign & CRKBatchProcessor::eAlignHorizontalMask);
  SelectValue(nVerticalID, dwAlign & CRKBatchProcessor::eAlignVerticalMask);
}

DWORD CPPImpExpImageExportBase::ReadAlignment(int nHorizontalID, int nVerticalID, DWORD dwAlign) const {
  DWORD align = dwAlign & ~static_cast<DWORD>(CRKBatchProcessor::eAlignHorizontalMask |
                                              CRKBatchProcessor::eAlignVerticalMask);
  const int horizontal = SelectedValue(nHorizontalID), vertical = SelectedValue(nVerticalID);
  if (horizontal > 0) align |= static_cast<DWORD>(horizontal);
  if (vertical > 0) align |= static_cast<DWORD>(vertical);
  return align;
}

// ---- the file name and its variables

void CPPImpExpImageExportBase::SetUpBrowseButton(int nEditID, const CString& strFolderKey) {
  m_nFileEditID = nEditID;
  m_strFolderKey = strFolderKey;
  if (!::GetDlgItem(m_hWnd, kIDBrowse) || !m_btnBrowse.SubclassDlgItem(kIDBrowse, this)) return;
  m_btnBrowse.SetPushButtonStyle(xtpButtonSplitDropDown);
  VXPIP picture;
  CRKResManager* resources = CRKResManager::Instance();
  if (resources && resources->GetStripImage(kBrowseBitmap, picture) && picture.HasImage() &&
      picture.CreateIcon(m_hBrowseIcon, 0, 0, 0, 0))
    m_btnBrowse.SetIcon(m_hBrowseIcon);
}

void CPPImpExpImageExportBase::OnBrowseFile() {
  CWnd* edit = m_nFileEditID ? Item(m_nFileEditID) : nullptr;
  if (!edit) return;
  CString shown;
  edit->GetWindowText(shown);
  const CString current = TypedPath(shown).value_or(CString());
  VXSettingsStore* store = VXSettingsStore::Instance();
  CString folder;
  if (!current.IsEmpty()) {
    const int slash = current.ReverseFind(u'\\');
    if (slash > 0) folder = current.Left(slash);
  } else if (store && !m_strFolderKey.IsEmpty()) {
    folder = store->GetStringUM(m_strFolderKey, u"");
  }
  CRKResManager* resources = CRKResManager::Instance();
  const CString filter = resources ? resources->GetString(u"VXR_FILEDIALOG_MASK_IMAGE") : CString();
  CFileDialog dialog(TRUE, nullptr, current.IsEmpty() ? nullptr : current.GetString(),
                     OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.GetString(), this);
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  if (dialog.DoModal() != IDOK) return;
  const CString chosen = dialog.GetPathName();
  edit->SetWindowText(ShownPath(chosen));
  const int slash = chosen.ReverseFind(u'\\');
  if (store && !m_strFolderKey.IsEmpty() && slash > 0) store->SetStringUM(m_strFolderKey, chosen.Left(slash));
}

void CPPImpExpImageExportBase::OnInsertVariable() {
  if (m_nFileEditID) InsertVariableInto(m_nFileEditID);
}

void CPPImpExpImageExportBase::InsertVariableInto(int nEditID) {
  CWnd* edit = Item(nEditID);
  if (!edit) return;
  const std::vector<UINT>* files = m_pSheet ? m_pSheet->GetSourceFiles() : nullptr;
  const UINT sample = files && !files->empty() ? files->front() : 0;
  CDlgVarSel browser(sample, this, kVariableContext, kVarBrowserKey);
  if (browser.DoModal() != IDOK) return;
  ::SendMessageW(edit->m_hWnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(browser.GetVariable().GetString()));
}
