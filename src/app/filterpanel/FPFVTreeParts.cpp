// The shared parts of the tree filter forms (see FPFVTreeParts.h).
#include "src/app/filterpanel/FPFVTreeParts.h"

#include "base/BitVector.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKObjectTreeBase.h"
#include "ui/WinUser.h"

namespace treeforms {

// Gives the tree filter forms their common steps as free functions without state of their own:
// placing and colouring the tree, finding the container's scope and the engine, recognising mark
// notices and running a text search. A form typically uses the place, colours and scope while it
// builds its tree, and the notice test and the search while the user works with it. Missing
// windows, panels or containers are reported through empty or null results.
CRect PlaceOf(CWnd& form, int controlId) {
  CRect place;
  CWnd* child = form.GetDlgItem(controlId);
  if (!child) return place;
  child->GetWindowRect(&place);
  form.ScreenToClient(&place);
  return place;
}

void ColorTree(CRKObjectTreeBase& tree, const SFilterContainerPalette& palette) {
  tree.SetTreeColor(CRKObjectTreeBase::eColorBack, palette.PanelBack);
  tree.SetTreeColor(CRKObjectTreeBase::eColorHostBack, palette.PanelBack);
  tree.SetTreeColor(CRKObjectTreeBase::eColorText, palette.Text);
  tree.SetTreeColor(CRKObjectTreeBase::eColorDotted, palette.Text);
  tree.SetTreeColor(CRKObjectTreeBase::eColorHostText, palette.Text);
}

// The trees only read the set: they take it as the engine's calls do, by a
// plain pointer.
CBitVector* ScopeOf(const CFilterContainerFormView& form) {
  CFilterContainerPanel* panel = form.GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  // The const_cast merely fits the pointer type the trees take; the set still belongs to the
  // container.
  return container ? const_cast<CBitVector*>(&container->GetScope()) : nullptr;
}

bool IsMarkNotice(LPARAM lParam, int treeId) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  return header && header->idFrom == static_cast<UINT_PTR>(treeId) && header->code == TVN_ITEMCHANGEDW;
}

CRKEngine5* AppEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

bool FindInTree(CWnd& form, int editId, CRKTreeBase& tree, bool down) {
  CString text;
  form.GetDlgItemTextW(editId, text);
  if (text.IsEmpty() || !tree.GetSafeHwnd()) return false;
  const HTREEITEM found = tree.FindNext(text, down, false, false);
  // A cancelled search counts as no hit even if an item came back, so the selection stays where it
  // was.
  if (!found || tree.IsFindCancelled()) return false;
  tree.SelectItem(found);
  tree.EnsureVisible(found);
  return true;
}

}  // namespace treeforms
