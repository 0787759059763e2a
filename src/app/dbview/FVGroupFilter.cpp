// CFVGroupFilter: the category form's boxes and its way to the category
// tree (see FVGroupFilter.h).
#include "src/app/dbview/FVGroupFilter.h"

#include "src/app/dbview/ViewPaneGroupTree.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"

namespace {

// Binds the inherited form to the category tree: the constructor creates the derived record that
// the base holds, and the static_casts that copy the tree's filter in and hand it back are valid
// only because of that type, so the three must change together.
constexpr CFVFolderFilter::SCheck kGroupFilterChecks[] = {
    {CFVFolderFilter::eHideEmpty, CViewPaneGroupTreeCtrl::eFilterWithFiles},
    {CFVFolderFilter::eUseComment, CViewPaneGroupTreeCtrl::eFilterDescription},
    {CFVFolderFilter::eShowChildren, CViewPaneGroupTreeCtrl::eFilterWithDescendants},
};

}  // namespace

CFVGroupFilter::CFVGroupFilter(CWnd* pParent)
    : CFVFolderFilter(kTemplateId, CString(kDialogId), pParent, std::make_shared<CViewPaneGroupTreeCtrl::SFilter>()) {}

std::span<const CFVFolderFilter::SCheck> CFVGroupFilter::Checks() const { return kGroupFilterChecks; }

CViewPaneGroupTree* CFVGroupFilter::GroupPane() const { return dynamic_cast<CViewPaneGroupTree*>(TreePane()); }

void CFVGroupFilter::TakeTreeFilter() {
  CViewPaneGroupTree* pane = GroupPane();
  // The whole derived record is copied, so fields without a control on this form return to the
  // tree as they came; without a pane or tree the record stays as it is.
  if (CViewPaneGroupTreeCtrl* tree = pane ? pane->GetTree() : nullptr)
    static_cast<CViewPaneGroupTreeCtrl::SFilter&>(Record()) = tree->Filter();
}

void CFVGroupFilter::ApplyToTree() {
  CViewPaneGroupTree* pane = GroupPane();
  CViewPaneGroupTreeCtrl* tree = pane ? pane->GetTree() : nullptr;
  if (!tree || !tree->m_hWnd) return;
  tree->ApplyFilter(&static_cast<const CViewPaneGroupTreeCtrl::SFilter&>(Record()));
}

void CFVGroupFilter::FindInTree(const CString& strText, bool bForward) {
  if (CViewPaneGroupTree* pane = GroupPane()) pane->FindAndSelect(strText, bForward);
}
