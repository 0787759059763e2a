// The automatic stacking dialog's choices and their settings (see
// DlgStackingAutoStack.h).
#include "src/app/dialogs/DlgStackingAutoStack.h"

#include <algorithm>

#include "base/VXNLSLocale.h"
#include "sq/VXSettingsStore.h"
#include "ui/WinCtrls.h"

namespace {

constexpr const char16_t* kAutoStackKeyRule = u"dialogs.stacking.autostack.lastsel";
constexpr const char16_t* kAutoStackKeySliders[] = {
    u"dialogs.stacking.autostack.edt", u"dialogs.stacking.autostack.gdt", u"dialogs.stacking.autostack.garea"};
constexpr const char16_t* kAutoStackKeyKeep = u"dialogs.stacking.autostack.keep";
constexpr const char16_t* kAutoStackKeyRecursive = u"dialogs.stacking.autostack.recursive";
constexpr const char16_t* kAutoStackKeyRating = u"dialogs.stacking.autostack.rbt";
constexpr const char16_t* kAutoStackKeyEmpty = u"dialogs.stacking.autostack.empty";
constexpr const char16_t* kAutoStackKeyColor = u"dialogs.stacking.autostack.color.color";
constexpr const char16_t* kAutoStackKeyVariable = u"dialogs.stacking.autostack.var.last";
constexpr const char16_t* kAutoStackKeyHistory = u"dialogs.stacking.autostack.var.list";

// Each slider's range, page, default position and the value of one step:
// the two time spans in half seconds, the distance in metres.
struct SAutoStackSlider {
  int max, page, position;
  double step;
};
constexpr SAutoStackSlider kAutoStackSliders[] = {{600, 10, 10, 0.5}, {600, 10, 10, 0.5}, {5000, 100, 100, 1.0}};

// The check boxes that are kept as settings, with their flag (0: not a flag).
struct SAutoStackBox {
  int id;
  const char16_t* key;
  DWORD flag;
};
constexpr SAutoStackBox kAutoStackBoxes[] = {
    {CDlgStackingAutoStack::kIDKeep, kAutoStackKeyKeep, CDlgStackingAutoStack::eFlagKeep},
    {CDlgStackingAutoStack::kIDRating, kAutoStackKeyRating, CDlgStackingAutoStack::eFlagRating},
    {CDlgStackingAutoStack::kIDEmpty, kAutoStackKeyEmpty, CDlgStackingAutoStack::eFlagEmpty},
    {CDlgStackingAutoStack::kIDRecursive, kAutoStackKeyRecursive, 0},
};

VXSettingsStore& AutoStackSettings() { return *VXSettingsStore::Instance(); }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgStackingAutoStack, CRKDialogBase)
ON_WM_HSCROLL()
ON_BN_CLICKED(1202, OnChoiceClicked)
ON_BN_CLICKED(1203, OnChoiceClicked)
ON_BN_CLICKED(1204, OnChoiceClicked)
ON_BN_CLICKED(1205, OnChoiceClicked)
ON_BN_CLICKED(1206, OnChoiceClicked)
ON_BN_CLICKED(CDlgStackingAutoStack::kIDColorBox, OnChoiceClicked)
END_MESSAGE_MAP()

CDlgStackingAutoStack* CDlgStackingAutoStack::s_pOpen = nullptr;

CDlgStackingAutoStack::CDlgStackingAutoStack(bool bFolders, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_STACKING_AUTOSTACK", pParent), m_bFolders(bFolders) {}

CDlgStackingAutoStack::~CDlgStackingAutoStack() {
  if (s_pOpen == this) s_pOpen = nullptr;
}

BOOL CDlgStackingAutoStack::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  VXSettingsStore& settings = AutoStackSettings();
  if (CWnd* recursive = GetDlgItem(kIDRecursive)) {
    recursive->EnableWindow(m_bFolders ? TRUE : FALSE);
    recursive->ShowWindow(m_bFolders ? SW_SHOW : SW_HIDE);
  }
  for (int i = 0; i < 3; ++i) {
    if (!m_sliders[i].SubclassDlgItem(kIDSliders[i], this)) continue;
    m_sliders[i].SetRange(0, kAutoStackSliders[i].max);
    m_sliders[i].SetPageSize(kAutoStackSliders[i].page);
    m_sliders[i].SetPos(settings.GetInt32U(kAutoStackKeySliders[i], kAutoStackSliders[i].position));
    ShowThreshold(i);
  }
  for (const SAutoStackBox& box : kAutoStackBoxes)
    CheckDlgButton(box.id, settings.GetInt32U(box.key, 0) ? BST_CHECKED : BST_UNCHECKED);
  m_wndColor.SubclassDlgItem(kIDColor, this);
  const bool colored = settings.HasU(kAutoStackKeyColor);
  m_wndColor.SetColor(colored ? settings.GetColorU(kAutoStackKeyColor, kNoColor) : kNoColor);
  CheckDlgButton(kIDColorBox, colored ? BST_CHECKED : BST_UNCHECKED);
  // The variable browser is not part of this program yet: its button stays off.
  if (CWnd* browse = GetDlgItem(kIDVariableBrowse)) browse->EnableWindow(FALSE);
  ReadVariableHistory();
  // A stored rule outside the table checks no button; OK then takes rule 0.
  m_nRule = settings.GetInt32U(kAutoStackKeyRule, 0);
  for (int rule = 0; rule < 5; ++rule) CheckDlgButton(kIDRadios[rule], rule == m_nRule ? BST_CHECKED : BST_UNCHECKED);
  UpdateEnabling();
  s_pOpen = this;
  return TRUE;
}

bool CDlgStackingAutoStack::IsChecked(int nID) const { return IsDlgButtonChecked(nID) == BST_CHECKED; }

void CDlgStackingAutoStack::ShowThreshold(int nSlider) {
  CString text = GetControlText(kIDSliderLabels[nSlider]);
  text.Replace(u"{0}", VXNLSLocale().Number(m_sliders[nSlider].GetPos() * kAutoStackSliders[nSlider].step));
  SetDlgItemTextW(kIDSliderLabels[nSlider], text);
}

void CDlgStackingAutoStack::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
  for (int i = 0; i < 3; ++i)
    if (pScrollBar && pScrollBar->m_hWnd == m_sliders[i].m_hWnd) ShowThreshold(i);
}

void CDlgStackingAutoStack::OnChoiceClicked() { UpdateEnabling(); }

void CDlgStackingAutoStack::UpdateEnabling() {
  if (CWnd* empty = GetDlgItem(kIDEmpty)) empty->EnableWindow(IsChecked(kIDRadios[4]) ? TRUE : FALSE);
  if (m_wndColor.m_hWnd) m_wndColor.EnableWindow(IsChecked(kIDColorBox) ? TRUE : FALSE);
}

void CDlgStackingAutoStack::ReadVariableHistory() {
  if (!m_wndVariable.SubclassDlgItem(kIDVariable, this)) return;
  std::vector<CString> history;
  AutoStackSettings().Get(kAutoStackKeyHistory, history, nullptr, AutoStackSettings().GetUserName());
  for (const CString& entry : history) m_wndVariable.AddString(entry);
  const CString last = AutoStackSettings().GetStringU(kAutoStackKeyVariable, u"");
  const int found = last.IsEmpty() ? -1 : m_wndVariable.FindStringExact(-1, last);
  if (m_wndVariable.GetCount() > 0) m_wndVariable.SetCurSel(found >= 0 ? found : 0);
}

// The text typed first, then the entries not yet listed, at most twenty.
void CDlgStackingAutoStack::StoreVariableHistory() {
  std::vector<CString> history;
  if (!m_strVariable.IsEmpty()) history.push_back(m_strVariable);
  for (int i = 0; m_wndVariable.m_hWnd && i < m_wndVariable.GetCount(); ++i) {
    CString entry;
    m_wndVariable.GetLBText(i, entry);
    if (std::find(history.begin(), history.end(), entry) == history.end()) history.push_back(entry);
  }
  if (history.size() > static_cast<size_t>(kHistoryLength)) history.resize(kHistoryLength);
  AutoStackSettings().Set(kAutoStackKeyHistory, history, nullptr, AutoStackSettings().GetUserName());
}

void CDlgStackingAutoStack::OnOK() {
  VXSettingsStore& settings = AutoStackSettings();
  m_nRule = 0;
  for (int rule = 0; rule < 5; ++rule)
    if (IsChecked(kIDRadios[rule])) m_nRule = rule;
  m_dThreshold = m_nRule < 3 ? m_sliders[m_nRule].GetPos() * kAutoStackSliders[m_nRule].step : 0;
  m_dwFlags = 0;
  for (const SAutoStackBox& box : kAutoStackBoxes) {
    if (IsChecked(box.id)) m_dwFlags |= box.flag;
    settings.SetInt32U(box.key, IsChecked(box.id) ? 1 : 0);
  }
  m_bRecursive = IsChecked(kIDRecursive);
  settings.SetInt32U(kAutoStackKeyRule, m_nRule);
  for (int i = 0; i < 3; ++i) settings.SetInt32U(kAutoStackKeySliders[i], m_sliders[i].GetPos());
  if (IsChecked(kIDColorBox)) {
    m_dwFlags |= eFlagColor;
    m_clrColor = m_wndColor.GetColor();
    settings.SetColorU(kAutoStackKeyColor, m_clrColor);
  } else {
    settings.Delete(kAutoStackKeyColor, nullptr, settings.GetUserName());
  }
  GetDlgItemTextW(kIDVariable, m_strVariable);
  settings.SetStringU(kAutoStackKeyVariable, m_strVariable);
  StoreVariableHistory();
  CRKDialogBase::OnOK();
}
