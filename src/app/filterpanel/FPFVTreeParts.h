#pragma once
// What the filter forms built around a tree of database objects (the
// categories, collections and folders forms) share: the rectangle of the
// placeholder the tree takes, the container's colours on the tree, the
// container's file set the tree counts in, the filter of the hosting panel
// and the search that selects the next matching item.
//
// GUI thread only. Error rule: a missing window, container or filter gives
// an empty rectangle or null; a search without a text or a match leaves the
// selection as it is.
#include "engine/query/RKQuery.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CBitVector;
class CRKEngine5;
class CRKObjectTreeBase;
class CRKTreeBase;

namespace treeforms {

// The child's rectangle in the form's client coordinates.
CRect PlaceOf(CWnd& form, int controlId);
// The container's panel background as the tree's colours 10 and 40, its
// text colour as 20, 30 and 50.
void ColorTree(CRKObjectTreeBase& tree, const SFilterContainerPalette& palette);
// The container's scope; the trees keep the pointer, which stays valid while
// the container lives (it assigns the set in place).
CBitVector* ScopeOf(const CFilterContainerFormView& form);
// The WM_NOTIFY record is the tree's notice of a changed mark.
bool IsMarkNotice(LPARAM lParam, int treeId);
// The running program's engine; null without one.
CRKEngine5* AppEngine();
// The form's search text, then the tree's text search from the caret
// (without regard to case, wrapping round); a hit is selected and shown.
// False when nothing was searched or found.
bool FindInTree(CWnd& form, int editId, CRKTreeBase& tree, bool down);

// The hosting panel's filter in the container's active query, as its class.
template <typename Filter>
Filter* FilterOf(const CFilterContainerFormView& form) {
  CFilterContainerPanel* panel = form.GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CRKQuery* query = container ? container->GetActiveQuery() : nullptr;
  CRKQueryBase* filter =
      query ? query->GetQuery(static_cast<CRKQueryBase::EQueryID>(panel->GetFilterId())) : nullptr;
  return dynamic_cast<Filter*>(filter);
}

}  // namespace treeforms
