// CFPFVAttr and CFCPAttr: the file state filter form and its panel (see
// FPFVAttr.h).
#include "src/app/filterpanel/FPFVAttr.h"

#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryRLI.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

constexpr const char16_t* kAttrDialogId = u"VXRMDLG_FILTERPANEL_ATTR";

// Each row ties a control to a text key and a parameter index. The indexes 0 to 9 each occur once,
// and a row's position is also the position of its button in m_boxes.
const CFPFVAttr::SBox kAttrBoxes[CFPFVAttr::kBoxCount] = {
    {1023, u"#l_hide_rejects", 5},   {1019, u"#l_hide_offline", 1},    {1020, u"#l_hide_readonly", 2},
    {1024, u"#l_hide_wb", 7},        {1097, u"#l_hide_buddy", 0},      {1021, u"#l_hide_versions", 3},
    {1025, u"#l_hide_masters", 8},   {1022, u"#l_hide_stackelems", 4}, {1026, u"#l_stacked_only", 9},
    {1043, u"#l_invert", 6},
};

// The parameters' booleans in their byte order (bytes 10 and 11 have no
// field: the form never touches them).
bool& AttrParamByte(CRKQueryAttr::SParams& params, int index) {
  // The order of this array defines what ParamByte means: 5 is Rejected, so control 1023 drives
  // that field. The index must be 0 to 9. The result refers into the caller's params, so loading
  // reads and applying writes through the same mapping.
  bool* const fields[] = {&params.Buddies,   &params.Offline,  &params.ReadOnly, &params.Versions,
                          &params.StackElements, &params.Rejected, &params.Match,    &params.PendingWB,
                          &params.Masters,   &params.NotStacked};
  return *fields[index];
}

// Null if any link from panel to filter is missing; loading and applying then do nothing.
CRKQueryAttr* AttrFilterOf(CFilterContainerPanel* panel) {
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CRKQuery* query = container ? container->GetActiveQuery() : nullptr;
  return query ? dynamic_cast<CRKQueryAttr*>(query->GetQuery(CRKQueryBase::eQueryAttr)) : nullptr;
}

}  // namespace

const CFPFVAttr::SBox* CFPFVAttr::Boxes() { return kAttrBoxes; }

CFPFVAttr::CFPFVAttr(CFilterContainerPanel* panel) : CFilterContainerFormView(kTemplateId, kAttrDialogId, panel) {}

CFPFVAttr::~CFPFVAttr() = default;

BOOL CFPFVAttr::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  for (int i = 0; i < kBoxCount; ++i) {
    m_boxes[i].SubclassDlgItem(kAttrBoxes[i].ControlId, this);
    SetResize(kAttrBoxes[i].ControlId, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  }
  // Comes last, so the boxes show the filter's state as soon as the form appears.
  LoadFromQuery();
  return done;
}

// Null for an index without a box, such as 10 or 11. The button returned belongs to the form.
CFilterContainerFormView::CFCFVButton* CFPFVAttr::BoxOfParam(int paramByte) {
  for (int i = 0; i < kBoxCount; ++i)
    if (kAttrBoxes[i].ParamByte == paramByte) return &m_boxes[i];
  return nullptr;
}

void CFPFVAttr::LoadFromQuery() {
  CRKQueryAttr* filter = AttrFilterOf(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  CRKQueryAttr::SParams params = filter->Params();
  for (int i = 0; i < kBoxCount; ++i)
    CheckDlgButton(kAttrBoxes[i].ControlId,
                   AttrParamByte(params, kAttrBoxes[i].ParamByte) ? BST_CHECKED : BST_UNCHECKED);
}

void CFPFVAttr::ApplyToQuery() {
  CRKQueryAttr* filter = AttrFilterOf(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Edits a copy and hands it back in one SetParams call, so the filter doesn't see half-changed
  // parameters.
  CRKQueryAttr::SParams params = filter->Params();
  for (int i = 0; i < kBoxCount; ++i)
    AttrParamByte(params, kAttrBoxes[i].ParamByte) = IsDlgButtonChecked(kAttrBoxes[i].ControlId) == BST_CHECKED;
  filter->SetParams(params);
}

BOOL CFPFVAttr::OnCommand(WPARAM wParam, LPARAM lParam) {
  // BN_CLICKED is 0, a value menu commands carry too, so the control ID must match as well. A
  // click only marks the panel as modified; the filter changes when ApplyToQuery runs.
  if (HIWORD(wParam) == BN_CLICKED)
    for (const SBox& box : kAttrBoxes)
      if (box.ControlId == LOWORD(wParam)) {
        if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
        return TRUE;
      }
  return CFilterContainerFormView::OnCommand(wParam, lParam);
}

CFCPAttr::CFCPAttr(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"ATTR") {}

// Null while there is no form or if it is of another type, so callers must test the result.
CFPFVAttr* CFCPAttr::GetAttrForm() const { return dynamic_cast<CFPFVAttr*>(GetForm()); }

CFilterContainerFormView* CFCPAttr::NewForm() { return new CFPFVAttr(this); }
