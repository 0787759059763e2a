// CFPFVFileDims and CFCPFileDims: the dimension filter form and its panel
// (see FPFVFileDims.h).
#include "src/app/filterpanel/FPFVFileDims.h"

#include <iterator>

#include "engine/query/RKQueryDimensions.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/filterpanel/FilterFormFilter.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Carries the dimension filter's settings between the query and the dialog, in both directions.
// LoadFromQuery copies the filter's parameters into spin buttons, check boxes and radio buttons;
// ApplyToQuery builds parameters from those controls and hands them back. Three tables tie control
// ids to flags, modes and values, and loading, applying and OnCommand loop over the same rows. A
// user's change ends in Modified, which marks the panel, while m_loading keeps the form's own
// writes from counting as changes.
constexpr const char16_t* kFileDimsDialogId = u"VXRMDLG_FILTERPANEL_DIMS";
constexpr const char16_t* kFileDimsPredefinedList = u"IDC_COMBO_DIM_PREDEF";

// Rows with Aspect false are bits of Orientation, the others bits of AspectMask, so equal bit
// values in the two groups do not clash. The row number is also the index into m_flagBoxes.
const CFPFVFileDims::SFlagBox kFileDimsFlagBoxes[CFPFVFileDims::kFlagBoxCount] = {
    {1272, 1, false},
    {1273, 2, false},
    {1274, 4, false},
    {1249, CRKQueryDimensions::eAR1x1, true},
    {1250, CRKQueryDimensions::eAR3x2, true},
    {1251, CRKQueryDimensions::eAR4x3, true},
    {1252, CRKQueryDimensions::eAR16x9, true},
    {1253, CRKQueryDimensions::eAR5x4, true},
    {1254, CRKQueryDimensions::eAR6x7, true},
    {1255, CRKQueryDimensions::eARUnknown, true},
};

const CFPFVFileDims::SSizeMode kFileDimsSizeModes[CFPFVFileDims::kSizeModeCount] = {
    {1050, CRKQueryDimensions::eModeNone},      {1053, CRKQueryDimensions::eModeSizeClass},
    {1051, CRKQueryDimensions::eModeRanges},    {1052, CRKQueryDimensions::eModeLongSide},
    {1065, CRKQueryDimensions::eModeShortSide},
};
// These ids must stay equal to those in the mode table above: loading checks buttons by the table,
// ApplyToQuery reads them by these names.
constexpr int kFileDimsAbsolute = 1051, kFileDimsPredefined = 1053, kFileDimsLongEdge = 1052,
              kFileDimsShortEdge = 1065;

// Row i belongs to field i of FileDimsValue. Row 4, edit 1062 with spin button 1045, therefore
// carries MinLongSide; reordering one list alone would swap values.
const CFPFVFileDims::SValue kFileDimsValues[CFPFVFileDims::kValueCount] = {
    {1056, 1042}, {1057, 1043}, {1058, 1044}, {1059, 1049}, {1062, 1045}, {1064, 1046}, {1066, 1047}, {1068, 1048},
};

// The eight values of the parameters in their order.
int& FileDimsValue(CRKQueryDimensions::SParams& params, int index) {
  // The pointers lead into the caller's params, so the returned reference can be read or assigned
  // while params lives. The index is not checked and must be 0 to 7.
  int* const fields[] = {&params.MinWidth,    &params.MaxWidth,    &params.MinHeight,    &params.MaxHeight,
                         &params.MinLongSide, &params.MaxLongSide, &params.MinShortSide, &params.MaxShortSide};
  return *fields[index];
}

// The radio button a stored mode checks; 0 for a mode of none. The mode
// that compares with the originals is not offered: it shows as the ranges.
int FileDimsModeButton(int mode) {
  if (mode == CRKQueryDimensions::eModeSimilar) return kFileDimsAbsolute;
  for (const CFPFVFileDims::SSizeMode& sizeMode : kFileDimsSizeModes)
    if (sizeMode.Mode == mode) return sizeMode.ControlId;
  // No button has id 0, so LoadFromQuery then leaves all the size buttons unchecked.
  return 0;
}

}  // namespace

const CFPFVFileDims::SFlagBox* CFPFVFileDims::FlagBoxes() { return kFileDimsFlagBoxes; }
const CFPFVFileDims::SSizeMode* CFPFVFileDims::SizeModes() { return kFileDimsSizeModes; }
const CFPFVFileDims::SValue* CFPFVFileDims::Values() { return kFileDimsValues; }

CFPFVFileDims::CFPFVFileDims(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kFileDimsDialogId, panel) {}

CFPFVFileDims::~CFPFVFileDims() = default;

void CFPFVFileDims::DoDataExchange(CDataExchange* pDX) {
  CFilterContainerFormView::DoDataExchange(pDX);
  for (int i = 0; i < kFlagBoxCount; ++i) DDX_Control(pDX, kFileDimsFlagBoxes[i].ControlId, m_flagBoxes[i]);
  for (int i = 0; i < kSizeModeCount; ++i) DDX_Control(pDX, kFileDimsSizeModes[i].ControlId, m_sizeModes[i]);
  for (int i = 0; i < kValueCount; ++i) DDX_Control(pDX, kFileDimsValues[i].SpinId, m_spins[i]);
  DDX_Control(pDX, ePredefined, m_predefined);
}

BOOL CFPFVFileDims::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  // Runs DoDataExchange, which attaches the members to their controls; the range, list and load
  // calls below need that.
  UpdateData(FALSE);
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  // Each pair is seconds held and step: an arrow moves by 1 at first, by 10 after one second, by
  // 100 after two and by 500 after four.
  UDACCEL steps[] = {{0, 1}, {1, 10}, {2, 100}, {4, 500}};
  for (CSpinButtonCtrl& spin : m_spins) {
    // The range comes before LoadFromQuery because a spin button clamps the position it is given
    // to its range.
    spin.SetRange32(0, kSpinMax);
    spin.SetAccel(static_cast<int>(std::size(steps)), steps);
  }
  // The list must be filled before LoadFromQuery looks for the stored size class in it.
  FillCombo(this, ePredefined, kFileDimsPredefinedList);
  LoadFromQuery();
  // Cleared last, so the edit changes caused by the set-up above do not mark the panel as
  // modified.
  m_loading = false;
  return done;
}

void CFPFVFileDims::UpdatePredefinedState() {
  m_predefined.EnableWindow(IsDlgButtonChecked(kFileDimsPredefined) == BST_CHECKED ? TRUE : FALSE);
}

void CFPFVFileDims::LoadFromQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryDimensions>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Setting the spin buttons changes their edits, which sends EN_CHANGE to OnCommand; with
  // m_loading on, Modified ignores it.
  const CFilterFormLoading loading(m_loading);
  CRKQueryDimensions::SParams params = filter->Params();
  for (int i = 0; i < kValueCount; ++i) m_spins[i].SetPos32(FileDimsValue(params, i));
  for (const SFlagBox& box : kFileDimsFlagBoxes) {
    // With Orientation 5, for example, boxes 1272 (1) and 1274 (4) are checked and 1273 (2) is
    // not.
    const UINT flags = box.Aspect ? params.AspectMask : params.Orientation;
    CheckDlgButton(box.ControlId, (flags & box.Flag) ? BST_CHECKED : BST_UNCHECKED);
  }
  const int checked = FileDimsModeButton(params.Mode);
  for (const SSizeMode& sizeMode : kFileDimsSizeModes)
    CheckDlgButton(sizeMode.ControlId, sizeMode.ControlId == checked ? BST_CHECKED : BST_UNCHECKED);
  // A size class the list lacks shows as the first entry.
  if (!SelectByItemData(&m_predefined, static_cast<DWORD>(params.SizeClass))) m_predefined.SetCurSel(0);
  UpdatePredefinedState();
}

void CFPFVFileDims::ApplyToQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryDimensions>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Starting from the filter's current parameters keeps the fields that this form does not write.
  CRKQueryDimensions::SParams params = filter->Params();
  // The loop only adds bits, so both masks start empty. An Orientation of 7 with just box 1274
  // checked becomes 4.
  params.Orientation = params.AspectMask = 0;
  for (const SFlagBox& box : kFileDimsFlagBoxes)
    if (IsDlgButtonChecked(box.ControlId) == BST_CHECKED) (box.Aspect ? params.AspectMask : params.Orientation) |= box.Flag;
  auto checked = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED; };
  // Stays when button 1050 or no button is checked; the tests below replace it.
  params.Mode = CRKQueryDimensions::eModeNone;
  if (checked(kFileDimsAbsolute)) params.Mode = CRKQueryDimensions::eModeRanges;
  if (checked(kFileDimsLongEdge)) params.Mode = CRKQueryDimensions::eModeLongSide;
  if (checked(kFileDimsShortEdge))
    params.Mode = CRKQueryDimensions::eModeShortSide;
  else if (checked(kFileDimsPredefined))
    params.Mode = CRKQueryDimensions::eModeSizeClass;
  const int selected = m_predefined.GetCurSel();
  // Without a selection the index is negative and the stored size class is kept.
  if (selected >= 0) params.SizeClass = static_cast<int>(m_predefined.GetItemData(selected));
  for (int i = 0; i < kValueCount; ++i) FileDimsValue(params, i) = m_spins[i].GetPos32();
  filter->SetParams(params);
}

void CFPFVFileDims::Modified() {
  if (m_loading) return;
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

// Recognises the form's controls by notification code and table row; other commands go to the base
// class.
BOOL CFPFVFileDims::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  bool ours = false;
  if (code == BN_CLICKED) {
    for (const SFlagBox& box : kFileDimsFlagBoxes) ours = ours || box.ControlId == id;
    for (const SSizeMode& sizeMode : kFileDimsSizeModes) ours = ours || sizeMode.ControlId == id;
    // The click may have moved the radio choice, so the predefined list is enabled or disabled at
    // once.
    if (ours) UpdatePredefinedState();
  } else if (code == EN_CHANGE) {
    for (const SValue& value : kFileDimsValues) ours = ours || value.EditId == id;
  } else if (code == CBN_SELCHANGE) {
    ours = id == ePredefined;
  }
  if (!ours) return CFilterContainerFormView::OnCommand(wParam, lParam);
  Modified();
  return TRUE;
}

CFCPFileDims::CFCPFileDims(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"DIM") {}

// Null when there is no form or it is of another type.
CFPFVFileDims* CFCPFileDims::GetDimsForm() const { return dynamic_cast<CFPFVFileDims*>(GetForm()); }

CFilterContainerFormView* CFCPFileDims::NewForm() { return new CFPFVFileDims(this); }
