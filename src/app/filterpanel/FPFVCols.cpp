// CFPFVCols and CFCPCols: the collections filter form and its panel (see
// FPFVCols.h).
#include "src/app/filterpanel/FPFVCols.h"

#include <algorithm>
#include <functional>
#include <set>

#include "engine/query/RKQueryCollections.h"
#include "src/app/filterpanel/FPFVTreeParts.h"
#include "src/app/panes/RKCollectionTreeCtrl.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Edits the collections filter through a tree of marks, an OR/AND pair and an invert box.
// LoadFromQuery clears the tree and sets the marks from the filter's items; ApplyToQuery walks the
// tree and rebuilds the item list from the marks. User changes go only as far as Modified, which
// tells the panel. The m_loading flag separates the user's marks from those set while the form
// loads or is being destroyed.
constexpr const char16_t* kColsDialogId = u"VXRMDLG_FILTERPANEL_COLS";

// Anchors are fractions of the form's size, 0 for left or top and 1 for right or bottom. The reset
// button thus moves with the right edge, the tree grows both ways, and the invert box stays at the
// bottom and widens.
struct ColsAnchor {
  int id;
  float left, top, right, bottom;
};
const ColsAnchor kColsAnchors[] = {
    {CFPFVCols::eCtrlReset, 1, 0, 1, 0},  {CFPFVCols::eCtrlTree, 0, 0, 1, 1},
    {CFPFVCols::eCtrlModeOr, 0, 0, 1, 0}, {CFPFVCols::eCtrlModeAnd, 0, 0, 1, 0},
    {CFPFVCols::eCtrlInvert, 0, 1, 1, 1},
};

// Every item below the item (the whole tree for null), parents first.
void ColsVisit(CRKCollectionTreeCtrl& tree, HTREEITEM item, const std::function<void(HTREEITEM)>& visit) {
  // The next sibling is asked for after the visit and the recursion, so the visitor must not
  // delete the item it is given.
  for (HTREEITEM child = item ? tree.GetChildItem(item) : tree.GetRootItem(); child;
       child = tree.GetNextSiblingItem(child)) {
    visit(child);
    ColsVisit(tree, child, visit);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CFPFVCols, CFilterContainerFormView)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFPFVCols::CFPFVCols(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kColsDialogId, panel), m_tree(std::make_unique<CRKCollectionTreeCtrl>()) {}

CFPFVCols::~CFPFVCols() = default;

BOOL CFPFVCols::OnInitDialog() {
  m_loading = true;
  CWaitCursor wait;
  const BOOL done = CFilterContainerFormView::OnInitDialog();
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  m_btnReset.SubclassDlgItem(eCtrlReset, this);
  SetupResetButton(m_btnReset);
  m_btnInvert.SubclassDlgItem(eCtrlInvert, this);
  CreateTree();
  // The tree is among the anchored controls and is made by CreateTree, so the anchors are set
  // after that call.
  for (const ColsAnchor& a : kColsAnchors)
    SetResize(a.id, XTP_RESIZEPOINT(a.left, a.top), XTP_RESIZEPOINT(a.right, a.bottom));
  // Until a filter is loaded the join is OR, as a new filter's is.
  CheckRadioButton(eCtrlModeOr, eCtrlModeAnd, eCtrlModeOr);
  // From here on a mark notice counts as a change by the user.
  m_loading = false;
  return done;
}

void CFPFVCols::CreateTree() {
  const CRect place = treeforms::PlaceOf(*this, eCtrlPlace);
  // If creation fails the tree has no window; LoadFromQuery, ApplyToQuery and OnAppEvent test for
  // that and then do nothing.
  if (!m_tree->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, eCtrlTree)) return;
  m_tree->SetOwner(this);
  treeforms::ColorTree(*m_tree, Palette());
  m_tree->ApplyColorsAndImages();
  m_tree->Load(treeforms::ScopeOf(*this));
}

void CFPFVCols::LoadFromQuery() {
  CRKQueryCols* filter = treeforms::FilterOf<CRKQueryCols>(*this);
  if (!filter || !m_tree->GetSafeHwnd()) return;
  m_loading = true;
  const CRKQueryCols::SParams& params = filter->Params();
  // SetCheckState touches just the collections the filter names, so marks from an earlier load
  // have to be cleared first.
  m_tree->ResetChecks();
  for (const CRKQueryCols::SItem& item : params.Items)
    m_tree->SetCheckState(item.CollectionId,
                          item.Include ? CRKObjectTreeBase::eStateIncluded : CRKObjectTreeBase::eStateExcluded);
  // Any mode other than eModeAny shows as AND, and ApplyToQuery writes it back as eModeAll.
  CheckRadioButton(eCtrlModeOr, eCtrlModeAnd, params.Mode != CRKQueryCols::eModeAny ? eCtrlModeAnd : eCtrlModeOr);
  m_tree->SetCountFilter(treeforms::ScopeOf(*this));
  CheckDlgButton(eCtrlInvert, params.Invert ? BST_CHECKED : BST_UNCHECKED);
  m_loading = false;
}

// A collection shown twice in the tree is one entry of the filter. The
// filter takes its entries in order and an exclusion removes only from what
// came before it: the inclusions go first, wherever the tree shows them.
void CFPFVCols::ApplyToQuery() {
  CRKQueryCols* filter = treeforms::FilterOf<CRKQueryCols>(*this);
  if (!filter || !m_tree->GetSafeHwnd()) return;
  // Starts from a copy of the filter's parameters; only the items, the mode and the invert flag
  // are replaced.
  CRKQueryCols::SParams params = filter->Params();
  params.Items.clear();
  std::set<int> taken;
  ColsVisit(*m_tree, nullptr, [&](HTREEITEM item) {
    const CRKCollectionTreeCtrl::SItemData* record = m_tree->GetItemRecord(item);
    if (!record) return;
    const bool include = record->CheckState == CRKObjectTreeBase::eStateIncluded;
    // The insert succeeds once per collection id, so the first marked occurrence in tree order
    // decides between include and exclude. Unmarked items never reach the insert and cannot block
    // a marked one further down.
    if ((include || record->CheckState == CRKObjectTreeBase::eStateExcluded) && taken.insert(record->CollectionId).second)
      params.Items.emplace_back(record->CollectionId, include);
  });
  // Stable, so both groups keep their tree order: include 7, exclude 3, include 9 becomes include
  // 7, include 9, exclude 3.
  std::stable_partition(params.Items.begin(), params.Items.end(),
                        [](const CRKQueryCols::SItem& item) { return item.Include; });
  params.Mode = IsDlgButtonChecked(eCtrlModeOr) == BST_CHECKED ? CRKQueryCols::eModeAny : CRKQueryCols::eModeAll;
  params.Invert = IsDlgButtonChecked(eCtrlInvert) == BST_CHECKED;
  filter->SetParams(params);
}

void CFPFVCols::OnAppEvent(const SAppEvent& event) {
  if (m_tree->GetSafeHwnd()) m_tree->OnAppEvent(event);
}

void CFPFVCols::Modified() {
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

BOOL CFPFVCols::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case eCtrlReset:
        // Reset clears the marks only; the join mode and the invert box keep their state.
        m_tree->ResetChecks();
        Modified();
        return TRUE;
      case eCtrlModeOr:
      case eCtrlModeAnd:
      case eCtrlInvert: Modified(); return TRUE;
      default: break;
    }
  }
  return CFilterContainerFormView::OnCommand(wParam, lParam);
}

BOOL CFPFVCols::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Mark notices are consumed here even while loading; the flag only keeps them from marking the
  // panel as modified.
  if (treeforms::IsMarkNotice(lParam, eCtrlTree)) {
    if (!m_loading) Modified();
    *pResult = 0;
    return TRUE;
  }
  return CFilterContainerFormView::OnNotify(wParam, lParam, pResult);
}

void CFPFVCols::OnDestroy() {
  // Set before the base class runs, so that notices from the tree during destruction are not taken
  // for changes by the user.
  m_loading = true;
  CFilterContainerFormView::OnDestroy();
}

CFCPCols::CFCPCols(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"COLS") {}

CFPFVCols* CFCPCols::GetColsForm() const { return dynamic_cast<CFPFVCols*>(GetForm()); }

CFilterContainerFormView* CFCPCols::NewForm() { return new CFPFVCols(this); }
