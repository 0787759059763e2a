// CFPFVCats and CFCPCats: the categories filter form and its panel (see
// FPFVCats.h).
#include "src/app/filterpanel/FPFVCats.h"

#include <algorithm>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryCollections.h"
#include "src/app/filterpanel/FPFVTreeParts.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Presents the categories as a tree whose check marks are the items of the query's category
// filter. LoadFromQuery turns item kinds into marks, and ApplyToQuery gathers the marks back into
// a list sorted by category. Clicks, the reset button and the join buttons merely mark the panel
// as modified, while m_loading holds back the tree's notices when code sets the marks. The tree is
// created in OnInitDialog, and much of the form checks for its window before using it. Typing in
// the search field starts a short timer that runs the same search as the find-next button.
constexpr const char16_t* kCatsDialogId = u"VXRMDLG_FILTERPANEL_CATS";
constexpr UINT kCatsMenuFlags = 2;

// The tree's marks 4 to 7 and the filter's kinds 1 to 4, in step.
constexpr int kCatsFirstMark = CRKObjectTreeBase::eStateIncluded;
constexpr int kCatsLastMark = CRKObjectTreeBase::eStateExcludedBelow;
// The offset is 1 - 4 = -3. Saving adds it, so mark 5 becomes kind 2; loading subtracts it, so
// kind 2 becomes mark 5 again.
constexpr int kCatsKindOfMark = CRKQueryCats::eKindEvaluated - kCatsFirstMark;

// Fractions of the form's size for the two corners of a control: 0 stays at the left or top, 1
// follows the right or bottom. The tree with 0, 0, 1, 1 grows both ways; the menu button with 1,
// 0, 1, 0 moves with the right edge and keeps its size.
struct CatsAnchor {
  int id;
  float left, top, right, bottom;
};
const CatsAnchor kCatsAnchors[] = {
    {CFPFVCats::eCtrlMenu, 1, 0, 1, 0},     {CFPFVCats::eCtrlTree, 0, 0, 1, 1},
    {CFPFVCats::eCtrlModeOr, 0, 0, 1, 0},   {CFPFVCats::eCtrlModeAnd, 0, 0, 1, 0},
    {CFPFVCats::eCtrlSearch, 0, 1, 1, 1},   {CFPFVCats::eCtrlFindPrev, 1, 1, 1, 1},
    {CFPFVCats::eCtrlFindNext, 1, 1, 1, 1}, {CFPFVCats::eCtrlReset, 1, 1, 1, 1},
};

}  // namespace

BEGIN_MESSAGE_MAP(CFPFVCats, CFilterContainerFormView)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFPFVCats::CFPFVCats(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kCatsDialogId, panel),
      m_tree(std::make_unique<CRKGroupTreeCtrl>(u"shared")) {}

CFPFVCats::~CFPFVCats() = default;

BOOL CFPFVCats::OnInitDialog() {
  // Held until the end of the set-up so that notices from the tree do not mark the panel as
  // modified.
  m_loading = true;
  const BOOL done = CFilterContainerFormView::OnInitDialog();
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  SetUpControls();
  {
    // The block ends the wait cursor as soon as the tree is loaded.
    CWaitCursor wait;
    CreateTree();
  }
  // Comes after CreateTree because the table also names the tree, which is not there before.
  for (const CatsAnchor& a : kCatsAnchors)
    SetResize(a.id, XTP_RESIZEPOINT(a.left, a.top), XTP_RESIZEPOINT(a.right, a.bottom));
  // Until a filter is loaded the join is OR, as a new filter's is.
  CheckRadioButton(eCtrlModeOr, eCtrlModeAnd, eCtrlModeOr);
  m_loading = false;
  return done;
}

// Each control is attached to its member before that member is set up. The search field's help and
// its cue text come from the same resource key.
void CFPFVCats::SetUpControls() {
  m_btnReset.SubclassDlgItem(eCtrlReset, this);
  m_btnFindPrev.SubclassDlgItem(eCtrlFindPrev, this);
  m_btnFindNext.SubclassDlgItem(eCtrlFindNext, this);
  SetupResetButton(m_btnReset);
  SetupFindButton(m_btnFindPrev, true);
  SetupFindButton(m_btnFindNext, false);
  // A picture, not a glyph of a symbol font: such fonts are not everywhere.
  m_btnMenu.SubclassDlgItem(eCtrlMenu, this);
  SetupMenuButton(m_btnMenu);
  m_search.SubclassDlgItem(eCtrlSearch, this);
  AddControlHelp(eCtrlSearch, u"#l_edit_filter");
  CString cue;
  if (GetResData().GetControlHelpData(u"#l_edit_filter", cue)) m_search.SetCueBanner(cue);
}

void CFPFVCats::CreateTree() {
  // A control of the dialog marks the place, so the tree's position follows the dialog layout.
  const CRect place = treeforms::PlaceOf(*this, eCtrlPlace);
  // After a failure the tree has no window. Loading, applying, SetFromFiles and OnAppEvent test
  // for that and leave the tree alone.
  if (!m_tree->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, eCtrlTree)) return;
  treeforms::ColorTree(*m_tree, Palette());
  m_tree->SetStyle(m_tree->Style | kTreeStyleBits);
  m_tree->ApplyColors();
  m_tree->ShowCounts(true);
  m_tree->Load(false, treeforms::ScopeOf(*this), 0);
}

void CFPFVCats::LoadFromQuery() {
  CRKQueryCats* filter = treeforms::FilterOf<CRKQueryCats>(*this);
  if (!filter || !m_tree->GetSafeHwnd()) return;
  m_loading = true;
  const CRKQueryCats::SParams& params = filter->Params();
  // Clears the marks of the query shown before, as the loop below sets marks but removes none.
  m_tree->ResetCheckStates();
  // Items of a kind outside the four are not shown, and since ApplyToQuery rebuilds the list from
  // the marks, they leave the filter at the next apply.
  for (const CRKQueryCats::SItem& item : params.Items)
    if (item.Kind >= CRKQueryCats::eKindEvaluated && item.Kind <= CRKQueryCats::eKindExcludeCalculated)
      m_tree->SetCheckState(item.CategoryId, item.Kind - kCatsKindOfMark);
  // Any mode other than eModeAny shows as AND.
  CheckRadioButton(eCtrlModeOr, eCtrlModeAnd, params.Mode != CRKQueryCats::eModeAny ? eCtrlModeAnd : eCtrlModeOr);
  m_tree->SetCountFilter(treeforms::ScopeOf(*this));
  m_loading = false;
}

// The marks of categories the model no longer holds are not among the
// tree's groups: they leave the filter here.
void CFPFVCats::ApplyToQuery() {
  CRKQueryCats* filter = treeforms::FilterOf<CRKQueryCats>(*this);
  if (!filter || !m_tree->GetSafeHwnd()) return;
  // Starts from the filter's own parameters, so that whatever the form does not set is carried
  // over.
  CRKQueryCats::SParams params = filter->Params();
  params.Items.clear();
  for (int state = kCatsFirstMark; state <= kCatsLastMark; ++state) {
    std::vector<CRKGroupTreeCtrl::NodePtr> nodes;
    m_tree->GetGroupsInState(nodes, state, false);
    for (const CRKGroupTreeCtrl::NodePtr& node : nodes) params.Items.emplace_back(node->CategoryId, state + kCatsKindOfMark);
  }
  // The nodes arrive grouped by mark. Categories 9 and 2 under mark 4 and 5 under mark 5 end up as
  // 2, 5, 9, so the order does not depend on the marks.
  std::sort(params.Items.begin(), params.Items.end(),
            [](const CRKQueryCats::SItem& a, const CRKQueryCats::SItem& b) { return a.CategoryId < b.CategoryId; });
  params.Mode = IsDlgButtonChecked(eCtrlModeOr) == BST_CHECKED ? CRKQueryCats::eModeAny : CRKQueryCats::eModeAll;
  filter->SetParams(params);
}

void CFPFVCats::OnAppEvent(const SAppEvent& event) {
  if (m_tree->GetSafeHwnd()) m_tree->OnAppEvent(event);
}

void CFPFVCats::Modified() {
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

void CFPFVCats::OnFindPrev() { treeforms::FindInTree(*this, eCtrlSearch, *m_tree, false); }

void CFPFVCats::OnFindNext() { treeforms::FindInTree(*this, eCtrlSearch, *m_tree, true); }

void CFPFVCats::SetFromFiles() {
  CFilterContainerPanel* panel = GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CRKEngine5* engine = treeforms::AppEngine();
  std::vector<UINT> files;
  if (container) container->GetOriginals().Convert(files);
  // Without files, engine or tree, the existing marks stay untouched and the user hears a beep,
  // which m_beeps counts.
  if (files.empty() || !engine || !m_tree->GetSafeHwnd()) {
    ++m_beeps;
    ::MessageBeep(MB_OK);
    return;
  }
  std::vector<UINT> categories;
  engine->GetFileGroups(files, categories, false, false);
  // The files' categories replace all former marks, exclusions included. Files without any
  // category therefore leave the tree unmarked.
  m_tree->ResetCheckStates();
  for (UINT id : categories) m_tree->SetCheckState(id, CRKObjectTreeBase::eStateIncluded);
  Modified();
}

void CFPFVCats::ShowMenu() {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !m_btnMenu.GetSafeHwnd()) return;
  CRect r;
  m_btnMenu.GetWindowRect(&r);
  // Opens at the lower left corner of the button, in screen coordinates.
  resources->TrackPopupMenu(kMenuId, nullptr, nullptr, kCatsMenuFlags, this, 0, r.left, r.bottom);
}

BOOL CFPFVCats::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Checked before the notification codes, because this id is a command and not one of the form's
  // controls.
  if (id == kCmdSetFromFiles) {
    SetFromFiles();
    return TRUE;
  }
  // Every change restarts the delay, so the search runs once typing pauses and not at each letter.
  if (code == EN_CHANGE && id == eCtrlSearch) {
    ::KillTimer(m_hWnd, kSearchTimer);
    ::SetTimer(m_hWnd, kSearchTimer, kSearchDelayMs, nullptr);
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case eCtrlReset:
        m_tree->ResetCheckStates();
        Modified();
        return TRUE;
      case eCtrlModeOr:
      case eCtrlModeAnd: Modified(); return TRUE;
      case eCtrlFindPrev: OnFindPrev(); return TRUE;
      case eCtrlFindNext: OnFindNext(); return TRUE;
      case eCtrlMenu: ShowMenu(); return TRUE;
      default: break;
    }
  }
  return CFilterContainerFormView::OnCommand(wParam, lParam);
}

BOOL CFPFVCats::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (treeforms::IsMarkNotice(lParam, eCtrlTree)) {
    // The notice counts as handled even while loading; just the modified mark is left out.
    if (!m_loading) Modified();
    *pResult = 0;
    return TRUE;
  }
  return CFilterContainerFormView::OnNotify(wParam, lParam, pResult);
}

void CFPFVCats::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kSearchTimer) {
    CFilterContainerFormView::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kSearchTimer);
  // The timer has been stopped by now, so one pause in typing gives one search.
  OnFindNext();
}

void CFPFVCats::OnDestroy() {
  // Stays set, so that notices sent by the tree while it is torn down no longer reach the panel.
  m_loading = true;
  ::KillTimer(m_hWnd, kSearchTimer);
  CFilterContainerFormView::OnDestroy();
}

CFCPCats::CFCPCats(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"CATS") {}

// Null while there is no form, or when the form is of another type.
CFPFVCats* CFCPCats::GetCatsForm() const { return dynamic_cast<CFPFVCats*>(GetForm()); }

CFilterContainerFormView* CFCPCats::NewForm() { return new CFPFVCats(this); }
