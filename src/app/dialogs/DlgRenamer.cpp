// The batch renamer dialog (see DlgRenamer.h): its start, the presets, the
// step list and the runs.
#include "src/app/dialogs/DlgRenamer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMDialogData.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/CommonCtrls.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

using RenamerDlgOp = CRenamer::SOperation;

constexpr const char16_t* kRenamerDlgSource = u"DlgRenamer";
// The largest 32-bit signed value, as the spin controls hold their range and position as int.
constexpr int kRenamerDlgSpinMax = 2147483647;
constexpr double kRenamerDlgCardFontSize = 9.5;
constexpr LONG kRenamerDlgDarken = 10;

// Each row is the kind, its category and its flags. The category indexes kRenamerDlgCategoryColors
// without a check, so it must stay within 0 to 7; {10000, 7, 0x03} takes the last colour. The row
// order is also the order in which ChooseStepKind offers the kinds.
const std::vector<SRenamerStepKind> kRenamerDlgKinds = {
    {1000, 0, 0x01}, {1010, 0, 0x01}, {10, 5, 0x02},    {20, 6, 0x02},    {5000, 6, 0x09}, {5010, 6, 0},
    {5020, 6, 0x09}, {5030, 6, 0},    {100, 4, 0x02},   {110, 4, 0x02},   {120, 4, 0x18},  {121, 4, 0x18},
    {200, 4, 0x01},  {210, 4, 0x01},  {250, 4, 0x01},   {260, 4, 0x01},   {300, 4, 0},     {310, 4, 0},
    {320, 4, 0},     {2000, 1, 0},    {2001, 1, 0},     {2010, 1, 0},     {2011, 1, 0},    {2020, 2, 0},
    {2021, 2, 0},    {2030, 2, 0},    {2031, 2, 0},     {2040, 2, 0},     {2050, 2, 0},    {2060, 2, 0},
    {2070, 2, 0},    {2200, 3, 0},    {2210, 3, 0},     {2220, 3, 0},     {2230, 3, 0},    {2240, 3, 0},
    {2250, 3, 0},    {2260, 3, 0},    {3000, 2, 0},     {3010, 2, 0},     {3020, 2, 0},    {3030, 2, 0},
    {3040, 2, 0},    {3050, 2, 0},    {10000, 7, 0x03}, {10010, 7, 0x02},
};

// One entry per category, in category order; a new category in the table above needs a colour here
// as well.
constexpr COLORREF kRenamerDlgCategoryColors[] = {RGB(0xeb, 0xf9, 0xff), RGB(0xe1, 0xf0, 0xd3), RGB(0xe1, 0xf0, 0xd3),
                                                  RGB(0xea, 0xef, 0xac), RGB(0xc6, 0xea, 0xda), RGB(0xff, 0xe4, 0xa9),
                                                  RGB(0xf2, 0xdc, 0xf8), RGB(0xbf, 0xe6, 0xf3)};
constexpr COLORREF kRenamerDlgUnknownColor = RGB(0xef, 0xef, 0xef);

// The braces are placeholders that StepCard replaces. {params} receives either nothing or the
// block below, which brings the {bg2} placeholder with it.
constexpr const char16_t* kRenamerDlgCard =
    u"<Border BorderThickness='1' BorderBrush='#888888' Margin='2,2,2,2'><StackPanel><Border Background='{bg}' "
    u"Padding='4,2,4,2'><TextBlock TextWrapping='Wrap' VerticalAlignment='Top' HorizontalAlignment='Left' "
    u"FontSize='{fs9}'>{caption}</TextBlock></Border>{params}</StackPanel></Border>";
constexpr const char16_t* kRenamerDlgParams =
    u"<Border Background='{bg2}' Padding='2,2,2,2' ><TextBlock  TextWrapping='Wrap' VerticalAlignment='Top' "
    u"HorizontalAlignment='Left'>%s</TextBlock></Border>";

// Set at the end of OnInitDialog and cleared in OnDestroy, with the destructor as a second chance.
CDlgRenamer* g_pRenamerDlgOpen = nullptr;

CTZLLogfile* RenamerDlgLog() { return COrvidaApp::CurrentLog(); }

// An engine that exists but is not open counts as none, so callers need just the null test.
CRKEngine5* RenamerDlgEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

const VXNLSLocale& RenamerDlgLocale() {
  static const VXNLSLocale locale;
  return locale;
}

CString RenamerDlgNumber(int value) { return RenamerDlgLocale().Number(value, LOCALE_USER_DEFAULT); }

CString RenamerDlgNewID() {
  CString id;
  VXGUID::GenerateGUID(id, false, false);
  return id;
}

// Every step made here gets an id of its own, by which StepsChanged finds it again after the steps
// were reordered.
RenamerDlgOp RenamerDlgStep(int kind, const char16_t* text = u"", int number1 = 0) {
  RenamerDlgOp step(kind);
  step.strID = RenamerDlgNewID();
  step.strText = text;
  step.nNumber1 = number1;
  return step;
}

// Without a resource manager the id itself is shown, so a prompt is never blank for that reason.
CString RenamerDlgResString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString(id);
}

}  // namespace

// ---- the step kinds

const std::vector<SRenamerStepKind>& CDlgRenamer::StepKinds() { return kRenamerDlgKinds; }

// The pointer leads into the constant table, so it stays valid for the life of the program; null
// means the kind is not in the table.
const SRenamerStepKind* CDlgRenamer::FindStepKind(int nKind) {
  const auto found = std::find_if(kRenamerDlgKinds.begin(), kRenamerDlgKinds.end(),
                                  [nKind](const SRenamerStepKind& kind) { return kind.nKind == nKind; });
  return found == kRenamerDlgKinds.end() ? nullptr : &*found;
}

COLORREF CDlgRenamer::StepKindColor(int nKind) {
  const SRenamerStepKind* kind = FindStepKind(nKind);
  return kind ? kRenamerDlgCategoryColors[kind->nCategory] : kRenamerDlgUnknownColor;
}

// Puts the steps in their lasting order: ordinary steps first, then the move, then the copies,
// each group in its former order. Copy A, Text, Move, Sequence becomes Text, Sequence, Move, Copy
// A. There is room for one move: of several, the last one stays. The elements are moved out of the
// vector, which is then replaced as a whole.
void CDlgRenamer::ReorderSteps(std::vector<CRenamer::SOperation>& steps) {
  std::vector<RenamerDlgOp> normal, copies;
  std::optional<RenamerDlgOp> move;
  for (RenamerDlgOp& step : steps) {
    if (step.nType == RenamerDlgOp::eTypeMove)
      move = std::move(step);
    else if (step.nType == RenamerDlgOp::eTypeCopy)
      copies.push_back(std::move(step));
    else
      normal.push_back(std::move(step));
  }
  if (move) normal.push_back(std::move(*move));
  for (RenamerDlgOp& copy : copies) normal.push_back(std::move(copy));
  steps = std::move(normal);
}

// ---- the step list

BEGIN_MESSAGE_MAP(CDlgRenamer::CLB, CMarkupListCtrl)
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CDlgRenamer::CLB::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The list box handles the click first, so that the selection read below is the entry under the
  // pointer.
  Default();
  (void)nFlags;
  (void)point;
  // Sent as a click of the edit button, so the double click and the button share one handler.
  if (GetCurSel() != LB_ERR) GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(kIDStepEdit, BN_CLICKED), 0);
}

void CDlgRenamer::CLB::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt;
  (void)nFlags;
  // The keys take the same path as the add and delete buttons. Insert needs no selection, as
  // OnStepAdd then appends at the end.
  if (nChar == VK_INSERT) GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(kIDStepAdd, BN_CLICKED), 0);
  if (nChar == VK_DELETE && GetCurSel() != LB_ERR)
    GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(kIDStepDelete, BN_CLICKED), 0);
  Default();
}

// ---- the dialog

BEGIN_MESSAGE_MAP(CDlgRenamer, CRKDialogBase)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(CDlgRenamer::kIDPresetAdd, OnPresetAdd)
ON_BN_CLICKED(CDlgRenamer::kIDPresetDelete, OnPresetDelete)
ON_CBN_SELENDOK(CDlgRenamer::kIDPresets, OnPresetSelected)
ON_CBN_SELENDOK(CDlgRenamer::kIDSort, OnSortSelected)
ON_BN_CLICKED(CDlgRenamer::kIDStepAdd, OnStepAdd)
ON_BN_CLICKED(CDlgRenamer::kIDStepEdit, OnStepEdit)
ON_BN_CLICKED(CDlgRenamer::kIDStepUp, OnStepUp)
ON_BN_CLICKED(CDlgRenamer::kIDStepDown, OnStepDown)
ON_BN_CLICKED(CDlgRenamer::kIDStepDelete, OnStepDelete)
ON_BN_CLICKED(CDlgRenamer::kIDPreview, OnPreview)
ON_EN_CHANGE(CDlgRenamer::kIDSampleSource, OnTypingChanged)
ON_EN_CHANGE(CDlgRenamer::kIDSequence, OnTypingChanged)
ON_UPDATE_COMMAND_UI(CDlgRenamer::kIDPresetDelete, OnUpdatePresetDelete)
ON_UPDATE_COMMAND_UI(CDlgRenamer::kIDStepEdit, OnUpdateStepEdit)
ON_UPDATE_COMMAND_UI(CDlgRenamer::kIDStepUp, OnUpdateStepUp)
ON_UPDATE_COMMAND_UI(CDlgRenamer::kIDStepDown, OnUpdateStepDown)
ON_UPDATE_COMMAND_UI(CDlgRenamer::kIDStepDelete, OnUpdateStepDelete)
END_MESSAGE_MAP()

CDlgRenamer::CDlgRenamer(const std::vector<CRenamer::SFileRec>& files, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_TOOLS_RENAMER", pParent),
      m_files(files),
      m_givenFiles(files),
      m_renamer(RenamerDlgEngine(), nullptr) {
  m_strPlacementKey = kKeyPlacement;
  m_bStorePlacement = true;
  m_bToolTips = true;
  m_bUpdateDialogControls = true;
  // An empty id means that no preset is current; WriteBackCurrentPreset does nothing until one has
  // been selected.
  m_currentPreset.strID.Empty();
}

CDlgRenamer::~CDlgRenamer() {
  if (g_pRenamerDlgOpen == this) g_pRenamerDlgOpen = nullptr;
}

CDlgRenamer* CDlgRenamer::OpenForTesting() { return g_pRenamerDlgOpen; }

// No window for no files: the close would store a counter that was never
// loaded over the user's.
INT_PTR CDlgRenamer::DoModal() {
  // Later code relies on this test too: OnInitDialog and RunSample take m_files.front() without
  // asking whether there is one.
  if (m_files.empty()) return IDCANCEL;
  return CRKDialogBase::DoModal();
}

// The order matters. The globals are loaded before SetSpins shows the counter, the controls are
// subclassed before they are filled, and the sort list is filled before a preset is selected,
// because the selection looks up the preset's sort definition in that list.
BOOL CDlgRenamer::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  m_renamer.SetParentWindow(this);
  CString caption;
  GetWindowText(caption);
  // The title's placeholder takes the number of files, formatted for the user's locale.
  caption.Replace(u"{0}", RenamerDlgNumber(static_cast<int>(m_files.size())));
  SetWindowText(caption);
  m_renamer.LoadGlobals();
  m_renamer.LoadPresets();
  TakeControls();
  SetSpins();
  SetAnchors();
  CString select = VXSettingsStore::Instance()->GetStringU(kKeyLastPreset, u"");
  // This replaces the stored id with that of the first new preset, since a stored id cannot match
  // presets made just now.
  if (m_renamer.Presets().empty()) MakeDefaultPresets(select);
  FillSortDefinitions();
  SelectPresetByID(select);
  // The first file serves as the sample until the user types another path.
  SetDlgItemTextW(kIDSampleSource, ShownPath(m_files.front().strPath));
  StartSampleTimer();
  LoadWindowPlacement();
  // Brings the buttons to their proper state at once through the OnUpdate handlers.
  UpdateDialogControls(this, FALSE);
  g_pRenamerDlgOpen = this;
  return TRUE;
}

// Ties the members to the template's controls. Most later uses of the sort list, the step list and
// the spins test the handle, so one of these missing from the template is passed over.
void CDlgRenamer::TakeControls() {
  m_wndPresets.SubclassDlgItem(kIDPresets, this);
  m_wndSort.SubclassDlgItem(kIDSort, this);
  m_wndSequenceSpin.SubclassDlgItem(kIDSequenceSpin, this);
  m_wndStepSpin.SubclassDlgItem(kIDStepSpin, this);
  m_wndSteps.SubclassDlgItem(kIDSteps, this);
  const std::pair<CXTPButton*, int> buttons[] = {
      {&m_btnPresetAdd, kIDPresetAdd}, {&m_btnPresetDelete, kIDPresetDelete}, {&m_btnStepAdd, kIDStepAdd},
      {&m_btnStepEdit, kIDStepEdit},   {&m_btnStepUp, kIDStepUp},             {&m_btnStepDown, kIDStepDown},
      {&m_btnStepDelete, kIDStepDelete}, {&m_btnPreview, kIDPreview}};
  for (const auto& [button, id] : buttons) button->SubclassDlgItem(id, this);
}

void CDlgRenamer::SetSpins() {
  // Held down, a spin counts by 1 at first and by 10 after two seconds.
  UDACCEL accel[] = {{0, 1}, {2, 10}};
  const std::pair<CSpinButtonCtrl*, std::pair<int, __int64>> spins[] = {
      {&m_wndSequenceSpin, {kIDSequence, m_renamer.SequenceStart()}},
      {&m_wndStepSpin, {kIDStep, m_renamer.SequenceStep()}}};
  for (const auto& [spin, buddy] : spins) {
    if (!spin->GetSafeHwnd()) continue;
    spin->SetBuddy(GetDlgItem(buddy.first));
    spin->SetAccel(2, accel);
    // The range has to be set before the position: an up-down control starts with a range that
    // ends at 100 and would cut a larger counter down to it.
    spin->SetRange32(1, kRenamerDlgSpinMax);
    spin->SetPos32(static_cast<int>(static_cast<uint32_t>(buddy.second)));
  }
}

void CDlgRenamer::SetAnchors() {
  // The four numbers are fractions of the dialog's size, first for the control's upper left
  // corner, then for its lower right one. 0, 0, 1, 0 keeps a control at the top and lets it grow
  // in width; 1, 1, 1, 1 moves it with the lower right corner. Ids the template lacks are skipped.
  const auto anchor = [this](int id, float l, float t, float r, float b) {
    if (GetDlgItem(id)) SetResize(id, XTP_RESIZEPOINT(l, t), XTP_RESIZEPOINT(r, b));
  };
  anchor(kIDPresets, 0, 0, 1, 0);
  anchor(kIDSort, 0, 0, 1, 0);
  // The step list is the one control that grows in both directions and so takes up the added
  // height.
  anchor(kIDSteps, 0, 0, 1, 1);
  for (int id : {kIDPresetAdd, kIDPresetDelete, kIDStepAdd, kIDStepEdit, kIDStepUp, kIDStepDown, kIDStepDelete})
    anchor(id, 1, 0, 1, 0);
  for (int id : {1120, 1121, kIDPreview}) anchor(id, 0, 1, 0, 1);
  for (int id : {kIDSampleSource, kIDSampleResult}) anchor(id, 0, 1, 1, 1);
  for (int id : {IDOK, IDCANCEL}) anchor(id, 1, 1, 1, 1);
}

// Fills the empty preset list with three presets and hands back the id of the first through
// strSelect, for SelectPresetByID to pick.
void CDlgRenamer::MakeDefaultPresets(CString& strSelect) {
  const struct {
    const char16_t* name;
    std::vector<RenamerDlgOp> steps;
  } defaults[] = {
      {u"preset_name_default", {RenamerDlgStep(1000), RenamerDlgStep(5020, u"-", 1)}},
      {u"preset_name_orgdigitsunique", {RenamerDlgStep(1010), RenamerDlgStep(5020, u"-", 1)}},
      {u"preset_name_datetime",
       {RenamerDlgStep(2011), RenamerDlgStep(10, u" "), RenamerDlgStep(2200), RenamerDlgStep(5020, u".", 1)}},
  };
  for (const auto& preset : defaults) {
    CRenamer::SPreset made;
    made.strID = RenamerDlgNewID();
    // The names come from the dialog's text data; a missing text leaves the key as the name.
    made.strName = Text(preset.name);
    made.operations = preset.steps;
    m_renamer.Presets().push_back(made);
  }
  strSelect = m_renamer.Presets().front().strID;
  // Made, they are kept: else the next dialog makes them anew under other
  // ids, and the preset chosen last is lost.
  m_bModified = true;
}

void CDlgRenamer::FillSortDefinitions() {
  if (!m_wndSort.GetSafeHwnd()) return;
  m_wndSort.ResetContent();
  // The empty entry at index 0 stands for no sort definition. It is added before the engine is
  // asked for, so it is there even without one.
  m_wndSort.AddString(u"");
  CRKEngine5* engine = RenamerDlgEngine();
  if (!engine) return;
  std::vector<CRKSortDefinition*> definitions;
  engine->GetSortDefinitions(definitions);
  // The definitions are released on every way out of the function, which is why the list takes
  // over just their names.
  const auto free = plat::MakeScopeExit([&] { CRKSortDefinition::FreeTVRKPSortDefinition(definitions); });
  // Definitions with a custom order are not offered, nor are null entries.
  for (const CRKSortDefinition* definition : definitions)
    if (definition && (definition->Data().flags & CRKSortDefinition::eFlagCustomOrder) == 0)
      m_wndSort.AddString(definition->Data().name);
}

// Falls back to the key, so a missing text shows up as its key instead of as an empty label.
CString CDlgRenamer::Text(const char16_t* pszKey) const {
  CString text;
  return GetResData().GetTextData(pszKey, text) ? text : CString(pszKey);
}

// ---- the presets

void CDlgRenamer::SelectPresetByID(const CString& strID) {
  m_wndPresets.ResetContent();
  const std::vector<CRenamer::SPreset>& presets = m_renamer.Presets();
  // 0 serves both as the fallback and as the mark for not found yet; with no presets at all it is
  // -1, and nothing gets selected.
  int chosen = presets.empty() ? -1 : 0;
  for (size_t k = 0; k < presets.size(); ++k) {
    m_wndPresets.AddString(presets[k].strName);
    if (chosen == 0 && presets[k].strID == strID && !strID.IsEmpty()) chosen = static_cast<int>(k);
  }
  // Made current before OnPresetSelected runs, whose write-back then stores this preset onto
  // itself and not the former one over it.
  if (chosen >= 0) m_currentPreset = presets[static_cast<size_t>(chosen)];
  m_wndPresets.SetCurSel(chosen);
  // The sort list still shows the preset left behind: written back now, its
  // choice would pass to the preset just selected.
  if (m_wndSort.GetSafeHwnd()) m_wndSort.SetCurSel(-1);
  OnPresetSelected();
}

// Leaves the former preset and takes up the one selected in the list. m_currentPreset is a working
// copy: the steps are edited there and reach the renamer's presets through the write-back, which
// therefore has to come before the copy is replaced.
void CDlgRenamer::OnPresetSelected() {
  WriteBackCurrentPreset();
  const int selected = m_wndPresets.GetCurSel();
  if (selected >= 0 && static_cast<size_t>(selected) < m_renamer.Presets().size())
    m_currentPreset = m_renamer.Presets()[static_cast<size_t>(selected)];
  else
    m_currentPreset.Reset(true);
  RebuildStepList();
  if (m_wndSort.GetSafeHwnd() && m_wndSort.GetCount() > 0) {
    // A definition that is no longer in the list, or was never set, shows as the empty entry at
    // index 0.
    const int found = m_wndSort.FindStringExact(-1, m_currentPreset.strSortDef);
    m_wndSort.SetCurSel(found == CB_ERR ? 0 : found);
  }
}

// A changed sort definition is a change of the preset like any other.
void CDlgRenamer::WriteBackCurrentPreset() {
  if (m_currentPreset.strID.IsEmpty()) return;
  // With nothing selected in the sort list the preset keeps its definition; SelectPresetByID
  // relies on this when it clears the selection.
  if (m_wndSort.GetSafeHwnd() && m_wndSort.GetCurSel() != CB_ERR) {
    CString sort;
    m_wndSort.GetLBText(m_wndSort.GetCurSel(), sort);
    if (sort != m_currentPreset.strSortDef) m_bModified = true;
    m_currentPreset.strSortDef = sort;
  }
  // Matched by id and not by position, as adding a preset sorts the list anew. If the id is gone,
  // nothing is written.
  for (CRenamer::SPreset& preset : m_renamer.Presets())
    if (preset.strID == m_currentPreset.strID) preset = m_currentPreset;
}

void CDlgRenamer::OnSortSelected() {
  // Runs write their results into the records of m_files, so another sort definition starts again
  // from the records as they were given.
  m_files = m_givenFiles;
  // The write-back at its start takes the new definition into the preset; the lists are then shown
  // afresh from it.
  OnPresetSelected();
}

void CDlgRenamer::OnPresetAdd() {
  // The new preset may copy the current steps, and SelectPresetByID will replace the working copy,
  // so its changes are secured first.
  WriteBackCurrentPreset();
  CDlgRKTextinput input(Text(u"ti_cap"), Text(u"ti_prompt"), m_currentPreset.strName, 1, 0, this);
  input.SetInitialInfoText(Text(u"ti_msg"));
  if (input.DoModal() != IDOK) return;
  const CString name = input.GetText();
  std::vector<CRenamer::SPreset>& presets = m_renamer.Presets();
  const auto same = std::find_if(presets.begin(), presets.end(),
                                 [&](const CRenamer::SPreset& preset) { return preset.strName == name; });
  // A name already in use makes no second preset. The current preset's own name changes nothing;
  // another's name overwrites that preset's sort definition and steps, while its id and the
  // selection stay as they are.
  if (same != presets.end()) {
    if (same->strID == m_currentPreset.strID) return;
    same->strSortDef = m_currentPreset.strSortDef;
    same->operations = m_currentPreset.operations;
    m_bModified = true;
    return;
  }
  CRenamer::SPreset made;
  made.Reset(true);
  made.strName = name;
  CRKResManager* resources = CRKResManager::Instance();
  // Yes starts the new preset with the current steps; any other answer, or no resource manager,
  // leaves it without them.
  if (resources && resources->ShowTaskDialog(u"VXR_MSG_RENAMER_NEWPRESET", this,
                                             CRKResManager::kButtonYes | CRKResManager::kButtonNo) == IDYES)
    made.operations = m_currentPreset.operations;
  // Kept aside because made is moved from on the next line and the sort then changes its place;
  // the id is what still finds it.
  const CString id = made.strID;
  presets.push_back(std::move(made));
  std::stable_sort(presets.begin(), presets.end(), [](const CRenamer::SPreset& a, const CRenamer::SPreset& b) {
    // Collate compares by the user's locale, so the names stand in the order a reader expects.
    return a.strName.Collate(b.strName) < 0;
  });
  m_bModified = true;
  SelectPresetByID(id);
}

// Deletes the selected preset after a question; without a resource manager the question cannot be
// put, and nothing is deleted.
void CDlgRenamer::OnPresetDelete() {
  const int selected = m_wndPresets.GetCurSel();
  std::vector<CRenamer::SPreset>& presets = m_renamer.Presets();
  // The last preset cannot be deleted, so presets.size() - 1 below is at least 0 and there is a
  // preset to select next.
  if (selected < 0 || static_cast<size_t>(selected) >= presets.size() || presets.size() < 2) return;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", presets[static_cast<size_t>(selected)].strName);
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || resources->ShowTaskDialog(u"VXR_MSG_RENAMER_DELPRESET", this,
                                              CRKResManager::kButtonYes | CRKResManager::kButtonNo,
                                              &params) != IDYES)
    return;
  presets.erase(presets.begin() + selected);
  // With its id emptied, the deleted preset can no longer be written back.
  m_currentPreset.strID.Empty();
  // The preset that moves into the gap is selected, or the new last one. Of three presets,
  // deleting index 0 selects index 0 again, and deleting index 2 selects min(2, 1) = 1.
  const size_t next = std::min(static_cast<size_t>(selected), presets.size() - 1);
  m_bModified = true;
  SelectPresetByID(presets[next].strID);
}

// The same condition that OnPresetDelete checks for itself.
void CDlgRenamer::OnUpdatePresetDelete(CCmdUI* pCmdUI) { pCmdUI->Enable(m_renamer.Presets().size() > 1); }

// ---- the steps

int CDlgRenamer::SelectedStep() const {
  const int selected = m_wndSteps.GetSafeHwnd() ? m_wndSteps.GetCurSel() : LB_ERR;
  return selected >= 0 && static_cast<size_t>(selected) < m_currentPreset.operations.size() ? selected : -1;
}

// The pointer leads into the working copy and is good only until its steps are changed.
const CRenamer::SOperation* CDlgRenamer::SelectedOperation() const {
  const int selected = SelectedStep();
  return selected < 0 ? nullptr : &m_currentPreset.operations[static_cast<size_t>(selected)];
}

// False for a kind the table does not know. A kind without kKindOnce may be added any number of
// times, one with it only while the preset has no such step.
bool CDlgRenamer::MayAddKind(int nKind) const {
  const SRenamerStepKind* kind = FindStepKind(nKind);
  if (!kind || (kind->dwFlags & kKindOnce) == 0) return kind != nullptr;
  return std::none_of(m_currentPreset.operations.begin(), m_currentPreset.operations.end(),
                      [nKind](const RenamerDlgOp& step) { return step.nType == nKind; });
}

// Stands in for the step selector until it comes: the kinds the preset may
// still take, by name, in a plain drop-down list.
int CDlgRenamer::ChooseStepKind() {
  std::vector<CString> names;
  std::vector<int> kinds;
  for (const SRenamerStepKind& kind : kRenamerDlgKinds) {
    if (!MayAddKind(kind.nKind)) continue;
    CString key;
    // The text data names a kind by its number in decimal: kind 5020 is looked up under the key
    // 5020.
    key.Format(u"%ld", static_cast<LONG>(kind.nKind));
    names.push_back(Text(key.GetString()));
    kinds.push_back(kind.nKind);
  }
  CDlgRKTextinput list(Text(u"opsel_cap"), Text(u"opsel_prompt"), CString(), 1, 0, this);
  list.SetProposals(names, 0);
  if (list.DoModal() != IDOK) return 0;
  // The drop-down can be typed into, so the text may match no name; that counts as no choice. Of
  // two equal names the first one is taken.
  const auto chosen = std::find(names.begin(), names.end(), list.GetText());
  return chosen == names.end() ? 0 : kinds[static_cast<size_t>(chosen - names.begin())];
}

void CDlgRenamer::OnStepAdd() {
  const int kind = ChooseStepKind();
  if (kind == 0 || !MayAddKind(kind)) return;
  RenamerDlgOp step = RenamerDlgStep(kind);
  // A move step starts out with this flag set; every other kind starts without flags being set
  // here.
  if (kind == RenamerDlgOp::eTypeMove) step.dwFlags = RenamerDlgOp::eFlagAddFolderPath;
  // Copied before the step is moved into the vector, where ReorderSteps may shift it further.
  const CString id = step.strID;
  std::vector<RenamerDlgOp>& steps = m_currentPreset.operations;
  const int selected = SelectedStep();
  // The new step goes behind the selected one, or to the end without a selection. With index 1
  // selected it is inserted at index 2.
  steps.insert(selected < 0 ? steps.end() : steps.begin() + selected + 1, std::move(step));
  StepsChanged(id, -1);
  OnStepEdit();
}

// Stands in for the step editors until they come: no kind opens one yet.
void CDlgRenamer::OnStepEdit() {
  if (!SelectedOperation()) return;
}

void CDlgRenamer::OnStepUp() {
  const int selected = SelectedStep();
  if (selected < 1) return;
  std::vector<RenamerDlgOp>& steps = m_currentPreset.operations;
  std::swap(steps[static_cast<size_t>(selected)], steps[static_cast<size_t>(selected) - 1]);
  // The selection follows the step to its new index.
  StepsChanged(CString(), selected - 1);
}

void CDlgRenamer::OnStepDown() {
  const int selected = SelectedStep();
  std::vector<RenamerDlgOp>& steps = m_currentPreset.operations;
  // Written as an addition on the left, because size() - 1 would wrap round for an empty list.
  if (selected < 0 || static_cast<size_t>(selected) + 1 >= steps.size()) return;
  std::swap(steps[static_cast<size_t>(selected)], steps[static_cast<size_t>(selected) + 1]);
  StepsChanged(CString(), selected + 1);
}

void CDlgRenamer::OnStepDelete() {
  const int selected = SelectedStep();
  if (selected < 0) return;
  m_currentPreset.operations.erase(m_currentPreset.operations.begin() + selected);
  WriteBackCurrentPreset();
  // Called without an index, it keeps the list's present selection and limits it to the new count:
  // after the last of three steps is deleted, index 2 becomes 1.
  RebuildStepList();
  m_bModified = true;
}

// After an insertion or a move: the lasting order, the preset written back
// and shown, the step of that id (or at that index) selected.
void CDlgRenamer::StepsChanged(const CString& strSelectID, int nSelectIndex) {
  // Reordering comes first, so that the preset is stored in its lasting order and the index looked
  // up below is the final one.
  ReorderSteps(m_currentPreset.operations);
  WriteBackCurrentPreset();
  m_bModified = true;
  // An id takes precedence over the index, as the caller cannot know where the reordering has put
  // a new step.
  if (!strSelectID.IsEmpty()) {
    const auto& steps = m_currentPreset.operations;
    const auto found = std::find_if(steps.begin(), steps.end(),
                                    [&](const RenamerDlgOp& step) { return step.strID == strSelectID; });
    nSelectIndex = found == steps.end() ? -1 : static_cast<int>(found - steps.begin());
  }
  RebuildStepList(nSelectIndex);
}

// Makes all cards anew from the working copy. nSelect below 0 keeps the present selection; the
// first step is selected if there was none.
void CDlgRenamer::RebuildStepList(int nSelect) {
  if (!m_wndSteps.GetSafeHwnd()) return;
  // Read before ResetContent, which clears the selection.
  const int selected = nSelect >= 0 ? nSelect : m_wndSteps.GetCurSel();
  m_wndSteps.ResetContent();
  for (size_t k = 0; k < m_currentPreset.operations.size(); ++k) {
    SMarkupItem* item = MarkupItemCreate(&m_wndSteps, StepCard(m_currentPreset.operations[k]));
    // The item carries the index of the step it shows.
    item->nValue2 = static_cast<LONG>(k);
    m_wndSteps.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  const int count = m_wndSteps.GetCount();
  if (count > 0) m_wndSteps.SetCurSel(selected < 0 ? 0 : std::min(selected, count - 1));
  // Whatever rebuilt the list may have changed the resulting name, so the sample is due again.
  StartSampleTimer();
}

CString CDlgRenamer::StepCard(const CRenamer::SOperation& step) const {
  CString key;
  key.Format(u"%ld", static_cast<LONG>(step.nType));
  const COLORREF back = StepKindColor(step.nType);
  CString params = StepParameters(step);
  // A step without parameters gets no second block, so its card is just the coloured caption.
  if (!params.IsEmpty()) {
    CString block;
    block.Format(kRenamerDlgParams, params.GetString());
    params = block;
  }
  CString card = kRenamerDlgCard;
  card.Replace(u"{fs9}", CMarkupHelper::FormatFontSize(kRenamerDlgCardFontSize, const_cast<CDlgRenamer*>(this)));
  // The card is markup, so characters such as < or & in a caption have to be escaped. The
  // parameters are inserted as they are, because StepParameters has already escaped the step's own
  // texts.
  card.Replace(u"{caption}", VXXML::EscapeString(Text(key.GetString())));
  card.Replace(u"{params}", params);
  // The parameter block takes the step's colour darkened, which sets it off from the caption. This
  // has to follow the insertion of {params}, as {bg2} stands in that block.
  card.Replace(u"{bg2}", CRKPaintManager::HTMLColor(CRKPaintManager::DarkenColor(back, kRenamerDlgDarken)));
  card.Replace(u"{bg}", CRKPaintManager::HTMLColor(back));
  return card;
}

// Returns the step's settings as markup for its card, or an empty text for kinds that have none to
// show.
CString CDlgRenamer::StepParameters(const CRenamer::SOperation& step) const {
  const auto fill = [this](const char16_t* key, const CString& first, const CString& second) {
    CString text = Text(key);
    text.Replace(u"{0}", first);
    text.Replace(u"{1}", second);
    return text;
  };
  // Escaped once here, for every case below that shows them.
  const CString text1 = VXXML::EscapeString(step.strText), text2 = VXXML::EscapeString(step.strText2);
  switch (step.nType) {
    case RenamerDlgOp::eTypeText:
    case RenamerDlgOp::eTypeProjectCode:
    case RenamerDlgOp::eTypeRemove:
    case RenamerDlgOp::eTypeMove:
    case RenamerDlgOp::eTypeCopy:
      return text1;
    case RenamerDlgOp::eTypeReplace:
      return fill(u"t_replacefrm", text1, text2);
    case RenamerDlgOp::eTypeKeepPart:
    case RenamerDlgOp::eTypeKeepPartFromEnd:
      // A second number below 1 selects the wording of t_substr0. Numbers 3 and 4 give t_substr
      // with 3 for {0} and 4 for {1}; numbers 3 and 0 give t_substr0.
      return fill(step.nNumber2 >= 1 ? u"t_substr" : u"t_substr0", RenamerDlgNumber(step.nNumber1),
                  RenamerDlgNumber(step.nNumber2));
    case RenamerDlgOp::eTypeSequence:
    case RenamerDlgOp::eTypeListPosition:
      return fill(u"t_numfmt", RenamerDlgNumber(step.nNumber1), CString());
    case RenamerDlgOp::eTypeUniqueNumber:
      return fill(u"t_numfmt_unique", RenamerDlgNumber(step.nNumber1), text1);
    default:
      return CString();
  }
}

void CDlgRenamer::OnUpdateStepEdit(CCmdUI* pCmdUI) {
  const RenamerDlgOp* step = SelectedOperation();
  const SRenamerStepKind* kind = step ? FindStepKind(step->nType) : nullptr;
  // Without a selected step, or for a kind the table does not know, the pointer is null and the
  // button is disabled.
  pCmdUI->Enable(kind && (kind->dwFlags & kKindEditable) != 0);
}

void CDlgRenamer::OnUpdateStepUp(CCmdUI* pCmdUI) {
  const RenamerDlgOp* step = SelectedOperation();
  // Move and copy steps cannot be shifted by hand: ReorderSteps would put them back at the end.
  pCmdUI->Enable(step && SelectedStep() >= 1 && step->nType != RenamerDlgOp::eTypeMove &&
                 step->nType != RenamerDlgOp::eTypeCopy);
}

void CDlgRenamer::OnUpdateStepDown(CCmdUI* pCmdUI) {
  const RenamerDlgOp* step = SelectedOperation();
  // The step is tested first, so SelectedStep cannot be -1 when it is converted to size_t.
  pCmdUI->Enable(step && static_cast<size_t>(SelectedStep()) + 1 < m_currentPreset.operations.size() &&
                 step->nType != RenamerDlgOp::eTypeMove && step->nType != RenamerDlgOp::eTypeCopy);
}

void CDlgRenamer::OnUpdateStepDelete(CCmdUI* pCmdUI) { pCmdUI->Enable(SelectedOperation() != nullptr); }

// ---- the sample and the runs

void CDlgRenamer::StartSampleTimer() {
  // Setting a timer that is already running starts its delay again, so a burst of keystrokes ends
  // in a single sample, kTypingDelay after the last one.
  if (m_hWnd) ::SetTimer(m_hWnd, kSampleTimer, kTypingDelay, nullptr);
}

void CDlgRenamer::OnTypingChanged() { StartSampleTimer(); }

void CDlgRenamer::OnTimer(UINT_PTR nIDEvent) {
  // Timers with other ids belong to the base class.
  if (nIDEvent != kSampleTimer) {
    CRKDialogBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kSampleTimer);
  // A question of the file operations runs a loop of its own inside a run:
  // a sample then would run the renamer inside its own run.
  if (m_bRunning) return;
  // Both flags are set: the sample is a preview of one record and touches no file of the list.
  RunProcedure(true, true);
}

// The common way into the sample, the preview and the real run. False means that the user
// cancelled a project code and nothing was run; a run that failed or was stopped still returns
// true.
bool CDlgRenamer::RunProcedure(bool bPreview, bool bSample) {
  CWaitCursor wait;
  // The renamer counts from its own values, so what the spins show has to reach it before each
  // run.
  TakeSpins();
  // The sample does not ask: it runs after every pause in typing and would open a prompt each
  // time.
  if (!bSample && !AskProjectCodes()) return false;
  if (bSample)
    RunSample();
  else
    RunWithProgress(bPreview);
  return true;
}

void CDlgRenamer::TakeSpins() {
  const auto signExtended = [](const CSpinButtonCtrl& spin, __int64 fallback) {
    // A spin missing from the template leaves the renamer's value as it is.
    return spin.GetSafeHwnd() ? static_cast<__int64>(spin.GetPos32()) : fallback;
  };
  m_renamer.SetSequence(signExtended(m_wndSequenceSpin, m_renamer.SequenceStart()),
                        signExtended(m_wndStepSpin, m_renamer.SequenceStep()));
}

// Asks for the text of each project code step in turn and stores it in the step. Returns false as
// soon as one prompt is cancelled; true as well when there is no such step.
bool CDlgRenamer::AskProjectCodes() {
  const CString caption = RenamerDlgResString(u"VXR_TASK_RENAMER_PROJECTCODECAPTION");
  const CString prompt = RenamerDlgResString(u"VXR_TASK_RENAMER_PROJECTCODEPROMPT");
  int asked = 0;
  bool entered = false, going = true;
  for (RenamerDlgOp& step : m_currentPreset.operations) {
    if (step.nType != RenamerDlgOp::eTypeProjectCode) continue;
    CString title = caption;
    // The first prompt has the plain caption; further ones are numbered, so the second is the
    // caption followed by (2).
    if (++asked > 1) title.Format(u"%s (%d)", caption.GetString(), asked);
    // Both lengths are 0, so an empty code is accepted and there is no upper limit. The code given
    // last time is the initial text.
    CDlgRKTextinput input(title, prompt, step.strText, 0, 0, this);
    input.SetInitialInfoText(step.strText2);
    if (input.DoModal() != IDOK) {
      going = false;
      break;
    }
    step.strText = input.GetText();
    entered = true;
    m_bModified = true;
  }
  // Codes entered before a cancel are kept as well. The cards show them, hence the rebuild, which
  // waits until the loop over the steps is over.
  if (entered) {
    WriteBackCurrentPreset();
    RebuildStepList();
  }
  return going;
}

void CDlgRenamer::RunSample() {
  ++m_nSampleRuns;
  m_bSample = true;
  // Reset by scope exit, so m_bSample does not stay set whichever way the function ends.
  const auto done = plat::MakeScopeExit([this] { m_bSample = false; });
  CString typed;
  GetDlgItemTextW(kIDSampleSource, typed);
  // A text that TypedPath cannot turn into a path is used as it was typed.
  m_strSampleSource = TypedPath(typed).value_or(typed);
  // A copy of the first record, with the typed path put in, goes through the renamer, so the
  // sample leaves m_files unchanged.
  std::vector<CRenamer::SFileRec> one{m_files.front()};
  one.front().strPath = m_strSampleSource;
  bool named = false;
  try {
    // Run as a preview, without callback or progress window.
    m_renamer.RunRename(m_currentPreset, one, true, nullptr, 0, nullptr);
    named = one.front().TakesPart();
  } catch (...) {
    if (CTZLLogfile* log = RenamerDlgLog()) log->AddCurrentException(__LINE__, kRenamerDlgSource);
  }
  // The error text appears both after an exception and when the renamer left the record out.
  SetDlgItemTextW(kIDSampleResult, named ? ShownPath(one.front().strNewName) : Text(u"sample_error"));
}

// Runs the renamer over all files, for the preview or for real. An exception is logged and goes no
// further, so the progress window is closed and the focus given back in any case.
void CDlgRenamer::RunWithProgress(bool bPreview) {
  const HWND focus = ::GetFocus();
  ::KillTimer(m_hWnd, kSampleTimer);
  // OnTimer looks at this flag, since a timer started meanwhile can still fire while messages are
  // pumped during the run.
  m_bRunning = true;
  const auto ran = plat::MakeScopeExit([this] { m_bRunning = false; });
  OpenProgress();
  bool finished = false, returned = false;
  try {
    // The dialog's own address travels as the caller value and comes back in ProgressCallback. The
    // progress pointer is null if its window could not be made.
    finished = m_renamer.RunRename(m_currentPreset, m_files, bPreview, &CDlgRenamer::ProgressCallback,
                                   reinterpret_cast<DWORD_PTR>(this), m_progress.get());
    returned = true;
  } catch (...) {
    if (CTZLLogfile* log = RenamerDlgLog()) log->AddCurrentException(__LINE__, kRenamerDlgSource);
  }
  // Shows the counter as the run left it. TakeSpins reads the spin before the next run and at the
  // close, and would otherwise put the old value back.
  if (returned && m_wndSequenceSpin.GetSafeHwnd())
    m_wndSequenceSpin.SetPos32(static_cast<int>(static_cast<uint32_t>(m_renamer.SequenceStart())));
  // Covers a cancelled run and one ended by an exception alike; a preview changes no files and
  // gets no warning.
  if (!bPreview && !finished)
    if (CTZLLogfile* log = RenamerDlgLog())
      log->AddWarning(u"The rename run ended before its end; its results show what was done", 1, __LINE__,
                      kRenamerDlgSource);
  CloseProgress();
  // Done after the progress window is gone; the window that had the focus may have been destroyed
  // in the meantime.
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
}

void CDlgRenamer::OpenProgress() {
  auto progress = std::make_unique<CRKProgressDialog>(this, true);
  progress->ShowProgressBar(true, false);
  progress->EnableEstimate(true);
  progress->EnableMarkup(TRUE);
  // The member is set only for a window that exists, so the other methods take a null m_progress
  // to mean a run without display.
  if (progress->CreateModeless()) m_progress = std::move(progress);
}

void CDlgRenamer::CloseProgress() {
  if (!m_progress) return;
  try {
    // Messages still waiting for the window are handled before it is destroyed.
    m_progress->PumpMessages();
    if (m_progress->GetSafeHwnd()) m_progress->DestroyWindow();
  } catch (...) {
    if (CTZLLogfile* log = RenamerDlgLog()) log->AddCurrentException(__LINE__, kRenamerDlgSource);
  }
  // Stands outside the try block, so the object is released even if closing the window threw.
  m_progress.reset();
}

// Leads the renamer's plain function callback to the dialog whose address RunWithProgress passed
// along. True lets the run go on.
bool CDlgRenamer::ProgressCallback(const CRenamer::SCallbackData* pData) {
  auto* dialog = reinterpret_cast<CDlgRenamer*>(pData->dwCallerValue);
  return dialog ? dialog->OnProgress(*pData) : true;
}

bool CDlgRenamer::OnProgress(const CRenamer::SCallbackData& data) {
  // With m_nThrowAtFile at 0 or above, phase 4 throws from that file on; the index is the record's
  // distance from the start of m_files. RunWithProgress catches the exception.
  if (m_nThrowAtFile >= 0 && data.nPhase == 4 && data.pRecord &&
      data.pRecord - m_files.data() >= m_nThrowAtFile)
    throw CRKException(15001, 0, u"DlgRenamer", __LINE__, false);
  if (!m_progress) return true;
  m_progress->SetPos(static_cast<int>(data.nPercent));
  static constexpr const char16_t* kStages[] = {u"prog_prepare", u"prog_preparemovecopy", u"prog_dupes"};
  // Phases count from 1 and the array from 0, so phase 2 shows prog_preparemovecopy.
  if (data.nPhase >= 1 && data.nPhase <= 3) m_progress->SetMainInstruction(Text(kStages[data.nPhase - 1]));
  if (data.nPhase == 4 && data.pRecord) {
    m_progress->SetMainInstruction(Text(u"prog_processing_cap"));
    CString content = Text(u"prog_processing");
    // The progress window was opened with markup enabled, so the paths are escaped before they go
    // into its text.
    content.Replace(u"{0}", VXXML::EscapeString(ShownPath(data.pRecord->strPath)));
    content.Replace(u"{1}", VXXML::EscapeString(ShownPath(data.pRecord->strNewName)));
    m_progress->SetContent(content);
  }
  // The run holds the GUI thread, so a click on cancel is handled only here; the flag must
  // therefore be read afterwards.
  m_progress->PumpMessages();
  if (m_hWnd) ::UpdateWindow(m_hWnd);
  // False asks the renamer to stop.
  return !m_progress->m_bCancelled;
}

// Stands in for the result list until it comes: how many files the run
// renamed (or would rename) and how many it could not.
void CDlgRenamer::ShowResults(bool bRun) {
  // Counts the records that take part after the run; the rest are reported as not renamed. With 10
  // files of which 7 take part, the message gets 10, 7 and 3.
  const auto good = std::count_if(m_files.begin(), m_files.end(),
                                  [](const CRenamer::SFileRec& file) { return file.TakesPart(); });
  CRKTaskDialogParams params;
  params.SetParamInt(u"{0}", static_cast<__int64>(m_files.size()));
  params.SetParamInt(u"{1}", static_cast<__int64>(good));
  params.SetParamInt(u"{2}", static_cast<__int64>(m_files.size()) - good);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(bRun ? u"VXR_MSG_RENAMER_RESULT" : u"VXR_MSG_RENAMER_PREVIEW", this,
                              CRKResManager::kButtonOK, &params);
}

void CDlgRenamer::OnPreview() {
  // If a project code was cancelled there are no fresh results, so no message is shown.
  if (RunProcedure(true, false)) ShowResults(false);
}

// A run ends the dialog whatever became of it: the records it leaves hold
// the old paths, which a second run would rename from.
void CDlgRenamer::OnOK() {
  RunProcedure(false, false);
  ShowResults(true);
  EndDialog(IDOK);
}

void CDlgRenamer::OnDestroy() {
  g_pRenamerDlgOpen = nullptr;
  ::KillTimer(m_hWnd, kSampleTimer);
  // The controls still exist at this point, so the sort list can be read. This may also set
  // m_bModified, so it has to come before the test below.
  WriteBackCurrentPreset();
  // The counter as the spins show it: a value typed since the last sample
  // would be lost otherwise (the step's edit starts no sample at all).
  TakeSpins();
  // Follows TakeSpins, so that the values just read are the ones stored.
  m_renamer.StoreGlobals();
  // Unchanged presets are not stored again.
  if (m_bModified) m_renamer.StorePresets();
  // OnInitDialog reads this id the next time to select the same preset.
  VXSettingsStore::Instance()->SetStringU(kKeyLastPreset, m_currentPreset.strID);
  CRKDialogBase::OnDestroy();
}
