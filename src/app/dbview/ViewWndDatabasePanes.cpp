// CViewWndDatabase: the pane table, the default arrangement, the pane
// windows made on first show and the binding of the side panes.
#include <iterator>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/importexport/RKPaneImportExport.h"
#include "src/app/filewnd/ViewPaneFileWndContainerAttr.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "src/app/filewnd/ViewPaneFileWndContainerChart.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filewnd/ViewPaneFileWndContainerGeo.h"
#include "src/app/filewnd/ViewPaneFileWndContainerGroups.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHistory.h"
#include "src/app/filewnd/ViewPaneFileWndContainerMetadata.h"
#include "src/app/filewnd/ViewPaneFileWndContainerHTML.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/filewnd/ViewPaneFileWndContainerStacks.h"
#include "src/app/filewnd/ViewPaneFileWndContainerVersions.h"
#include "src/app/filewnd/ViewPaneFileWndKeywords.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneDBInfo.h"
#include "src/app/panes/RKPaneFavs.h"
#include "src/app/panes/RKPaneOutput.h"
#include "src/app/panes/RKPaneOutputWnd.h"
#include "src/app/panes/RKPaneViewer.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKPaneScriptManager.h"

namespace {

constexpr const char16_t* kPanesSource = u"ViewWndDatabase";

// How a pane is made when a toggle or ShowPanel creates it: its size and
// side; where it is tabbed onto another pane, that pane's id (0 for none).
struct SPanesRow {
  // Also the key of the pane's window in m_panes and the child window id it is created with.
  int id;
  // Resource id of the title; PanesCaption turns it into text.
  const char16_t* captionID;
  // The pane's window class; null while the class does not exist yet: the
  // docking pane then stays empty, as for an id outside the table.
  CRKPaneBase* (*make)();
  // Used only when ShowPanel makes the pane; the default arrangement passes sizes of its own.
  CSize size;
  XTPDockingPaneDirection side;
  int tabOnto;
  // Second choice, tried when the tabOnto pane does not exist; 0 again means none.
  int tabOntoElse;
};

// The side panes' makers.
template <class T>
CRKPaneBase* MakeSidePane() {
  return new T();
}
// The scope is a template argument because make takes none: the two groups panes share one class
// and differ only in this number.
template <int nScope>
CRKPaneBase* MakeGroupsPane() {
  return new CViewPaneFileWndContainerGroups(nScope);
}
template <int nInstance>
CRKPaneBase* MakeHTMLPane() {
  return new CViewPaneFileWndContainerHTML(nInstance);
}

using V = CViewWndDatabase;
// Found by id, so the order of the rows does not matter but each id may appear once: PanesRow
// would never reach a second row. A pane that also needs a toggle command goes into the toggle
// table of the commands as well.
const SPanesRow kPanesTable[] = {
    {V::ePaneDBInfo, u"VXR_PANEL_DBINFO", MakeSidePane<CRKPaneDBInfo>, {300, 400}, xtpPaneDockRight, 0xF100007, V::ePaneMetadata},
    {V::ePaneFavorites, u"VXR_PANEL_FAVORITES", MakeSidePane<CRKPaneFavs>, {300, 400}, xtpPaneDockRight, V::ePanePreview, 0},
    {V::ePaneViewer, u"VXR_PANEL_VIEWER", [] { return static_cast<CRKPaneBase*>(new CRKPaneViewer); }, {200, 400}, xtpPaneDockTop, 0, 0},
    {V::ePaneImportExport, u"VXR_PANEL_IMPORTEXPORT", MakeSidePane<CRKPaneImportExport>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneOutput, u"VXR_PANEL_OUTPUT", MakeSidePane<CRKPaneOutput>, {300, 400}, xtpPaneDockBottom, 0, 0},
    {V::ePaneScriptManager, u"VXR_PANEL_SCRIPT_MANAGER", MakeSidePane<CRKPaneScriptManager>, {300, 400}, xtpPaneDockRight, V::ePanePreview, 0},
    {V::ePaneMetadata, u"VXR_PANEL_FILEWNDCONTAINER_METADATA", MakeSidePane<CViewPaneFileWndContainerMetadata>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePanePreview, u"VXR_PANEL_FILEWNDCONTAINER_PREVIEW", MakeSidePane<CViewPaneFileWndContainerPreviewDX>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneHistory, u"VXR_PANEL_FILEWNDCONTAINER_HISTORY", MakeSidePane<CViewPaneFileWndContainerHistory>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneFilter, u"VXR_PANEL_FILEWNDCONTAINER_FILTER", MakeSidePane<CViewPaneFileWndContainerFilter>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneVersions, u"VXR_PANEL_FILEWNDCONTAINER_VERSIONS", MakeSidePane<CViewPaneFileWndContainerVersions>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneStacks, u"VXR_PANEL_FILEWNDCONTAINER_STACKS", MakeSidePane<CViewPaneFileWndContainerStacks>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneGroups, u"VXR_PANEL_FILEWNDCONTAINER_GROUPS", MakeGroupsPane<0>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneGeo, u"VXR_PANEL_FILEWNDCONTAINER_GEO", MakeSidePane<CViewPaneFileWndContainerGeo>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneKeywords, u"VXR_PANEL_FILEWNDCONTAINER_KEYWORDS", MakeSidePane<CViewPaneFileWndKeywords>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneGroupsScope, u"VXR_PANEL_FILEWNDCONTAINER_GROUPS_SCOPE", MakeGroupsPane<1>, {300, 400}, xtpPaneDockRight, 0, 0},
    {V::ePaneChart, u"VXR_PANEL_FILEWNDCONTAINER_CHART", MakeSidePane<CViewPaneFileWndContainerChart>, {500, 300}, xtpPaneDockRight, 0, 0},
    {V::ePaneAttr, u"VXR_PANEL_FILEWNDCONTAINER_ATTR", MakeSidePane<CViewPaneFileWndContainerAttr>, {500, 350}, xtpPaneDockBottom, 0, 0},
    {V::ePaneHTML1, u"VXR_PANEL_FILEWNDCONTAINER_HTML1", MakeHTMLPane<1>, {500, 350}, xtpPaneDockBottom, 0, 0},
    {V::ePaneHTML2, u"VXR_PANEL_FILEWNDCONTAINER_HTML2", MakeHTMLPane<2>, {500, 350}, xtpPaneDockBottom, 0, 0},
    {V::ePaneHTML3, u"VXR_PANEL_FILEWNDCONTAINER_HTML3", MakeHTMLPane<3>, {500, 350}, xtpPaneDockBottom, 0, 0},
    {V::ePaneHTML4, u"VXR_PANEL_FILEWNDCONTAINER_HTML4", MakeHTMLPane<4>, {500, 350}, xtpPaneDockBottom, 0, 0},
};

// Null for an id outside the table; such a pane gets no title from here and no window is made for
// it.
const SPanesRow* PanesRow(int id) {
  for (const SPanesRow& row : kPanesTable)
    if (row.id == id) return &row;
  return nullptr;
}

// Meant for use inside a catch block, where there is a current exception to log.
void PanesLogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kPanesSource);
}

CString PanesCaption(const SPanesRow& row) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without a resource manager the resource id itself becomes the title, so the pane can still be
  // told apart.
  return resources ? resources->GetString(row.captionID) : CString(row.captionID);
}

}  // namespace

// Builds the arrangement once; the flag holds back further calls until DestroyAllPanes clears it.
void CViewWndDatabase::CreateDefaultPanes() {
  // Returning here without a manager window leaves the flag clear, so a later call can still build
  // the panes.
  if (m_bDefaultPanesCreated || !m_pPaneManager->m_hWnd) return;
  CWnd* main = AfxGetMainWnd();
  CRect mainClient;
  // With no main window the rectangle stays empty and DefaultPaneWidth is given 0.
  if (main && main->m_hWnd) main->GetClientRect(&mainClient);
  CreateDefaultPaneSet(DefaultPaneWidth(mainClient.Width()));
  // Set last: if building throws, the next call starts over, and the panes already made are then
  // found rather than made twice.
  m_bDefaultPanesCreated = true;
}

// The Part's order: create, tab together, close, then show three.
void CViewWndDatabase::CreateDefaultPaneSet(int nWidth) {
  CRKDPManager& m = *m_pPaneManager;
  // A pane made by an earlier series keeps its place; the stored layout
  // that follows arranges it.
  auto make = [&](int id, int cx, int cy, XTPDockingPaneDirection side, CXTPDockingPaneBase* neighbour = nullptr) {
    // A pane found here is returned as it is, without a new size, side or title.
    if (CXTPDockingPane* known = m.FindPane(id)) return known;
    CXTPDockingPane* pane = m.CreatePane(static_cast<UINT>(id), CRect(0, 0, cx, cy), side, neighbour);
    if (const SPanesRow* row = PanesRow(id); pane && row) pane->SetTitle(PanesCaption(*row));
    return pane;
  };
  // Kept because it is both the neighbour the preview is docked against and the host of a tab
  // group; it must therefore be made first.
  CXTPDockingPane* filter = make(ePaneFilter, nWidth, 300, xtpPaneDockRight);
  for (int id : {ePaneHistory, ePaneMetadata, ePaneKeywords}) make(id, nWidth, 300, xtpPaneDockRight);
  for (int id : {ePaneVersions, ePaneStacks, ePaneGroups, ePaneGroupsScope, ePaneGeo, ePaneChart, ePaneAttr, ePaneHTML1,
                 ePaneHTML2, ePaneHTML3, ePaneHTML4})
    make(id, nWidth, 300, xtpPaneDockBottom);
  make(ePaneDBInfo, 300, 400, xtpPaneDockRight);
  make(ePaneFavorites, 300, 400, xtpPaneDockRight);
  make(ePaneScriptManager, 300, 300, xtpPaneDockRight);
  CXTPDockingPane* preview = make(ePanePreview, 300, 300, xtpPaneDockBottom, filter);
  // Either end may be missing, as when CreatePane gave null; that pane then stays where it was
  // docked.
  auto onto = [&](std::initializer_list<int> ids, CXTPDockingPane* target) {
    for (int id : ids)
      if (CXTPDockingPane* pane = m.FindPane(id); pane && target) m.AttachPane(pane, target);
  };
  onto({ePaneMetadata, ePaneDBInfo, ePaneHTML1}, filter);
  onto({ePaneStacks}, m.FindPane(ePaneVersions));
  // The second large tab group gathers on the preview, so this has to follow the preview's
  // creation.
  onto({ePaneGeo, ePaneHistory, ePaneGroups, ePaneFavorites, ePaneChart, ePaneHTML2, ePaneHTML3, ePaneHTML4,
        ePaneScriptManager, ePaneKeywords},
       preview);
  // Of the 19 panes made above, these 11 end closed. Still open are the filter, metadata, database
  // info and first HTML pane in one tab group, and the preview, groups, favourites and keywords in
  // the other. The viewer, import/export and output panes are not made here; ShowPanel makes them
  // on demand.
  for (int id : {ePaneVersions, ePaneStacks, ePaneAttr, ePaneGeo, ePaneChart, ePaneHTML2, ePaneHTML3, ePaneHTML4,
                 ePaneScriptManager, ePaneHistory, ePaneGroupsScope})
    m.ClosePane(id);
  // The order counts: database info and filter share a tab group, and the filter is shown after
  // it.
  for (int id : {ePaneDBInfo, ePanePreview, ePaneFilter}) m.ShowPane(id, FALSE);
}

// Shows an existing pane, or makes a missing one from its table row first. An id with neither a
// pane nor a row does nothing.
void CViewWndDatabase::ShowPanel(int nPaneID) {
  CRKDPManager& m = *m_pPaneManager;
  if (!m.m_hWnd) return;
  CXTPDockingPane* pane = m.FindPane(nPaneID);
  const SPanesRow* row = PanesRow(nPaneID);
  if (!pane && row) {
    // Favourites, for example, are tabbed onto the preview when that pane exists; otherwise they
    // stay docked on the right at 300 by 400.
    CXTPDockingPane* target = row->tabOnto ? m.FindPane(row->tabOnto) : nullptr;
    if (!target && row->tabOntoElse) target = m.FindPane(row->tabOntoElse);
    pane = m.CreatePane(static_cast<UINT>(nPaneID), CRect(CPoint(0, 0), row->size), row->side);
    if (pane) pane->SetTitle(PanesCaption(*row));
    if (pane && target) m.AttachPane(pane, target);
  }
  // A new pane has no window yet; OnPaneShowWindow supplies it when the manager sends its show
  // notification.
  if (pane) m.ShowPane(pane);
}

LRESULT CViewWndDatabase::OnPaneNotify(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    // While the view is closing the request is answered without making a window that would have to
    // go at once.
    case XTP_DPN_SHOWWINDOW: return m_bClosing ? 1 : OnPaneShowWindow(reinterpret_cast<CXTPDockingPane*>(lParam));
    case XTP_DPN_CLOSEPANE: RemovePane(reinterpret_cast<CXTPDockingPane*>(lParam)); return 0;
    case XTP_DPN_ACTION: return OnPaneAction(wParam, lParam);
    default: return 0;
  }
}

// The pane's window: the one kept for its id, else a new one of the
// table's class; a side pane is bound to the active container first.
LRESULT CViewWndDatabase::OnPaneShowWindow(CXTPDockingPane* pPane) {
  // A pane that already has its child is finished; going on would attach and announce it a second
  // time.
  if (!pPane || pPane->GetChild()) return 1;
  CRKBusyScope busy(true, false, false);
  const SPanesRow* row = PanesRow(pPane->GetID());
  // A window kept from an earlier show is used again, so the maker below runs only for an id with
  // no entry in m_panes.
  CWnd* window = FindPaneWnd(pPane->GetID());
  if (!window && row && row->make) {
    // Held by a unique_ptr so that a failed CreateEx deletes the object and leaves no entry in
    // m_panes; the next show can try again.
    std::unique_ptr<CRKPaneBase> made(row->make());
    if (auto* side = dynamic_cast<CViewPaneFileWndContainerBase*>(made.get()))
      side->SetFileWndContainer(GetActiveFileWndContainer());
    if (!made->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), this,
                        static_cast<UINT>(pPane->GetID())))
      return 1;
    // Taken before the move, which leaves made empty.
    window = made.get();
    SetPaneWnd(pPane->GetID(), std::move(made));
  }
  if (!window) return 1;
  // The map holds plain CWnd objects, since SetPaneWnd accepts such windows, so the pane calls
  // depend on this cast.
  auto* pane = dynamic_cast<CRKPaneBase*>(window);
  if (pane) pane->SetPane(pPane);
  if (row) pPane->SetTitle(PanesCaption(*row));
  // Attached before OnPaneShow, so the window's handler already finds itself inside its docking
  // pane.
  pPane->Attach(window);
  if (pane) pane->OnPaneShow();
  // Last, because the viewer needs the pane's window to exist before it can move in.
  if (pPane->GetID() == ePaneViewer) MoveViewerIntoPane();
  return 1;
}

LRESULT CViewWndDatabase::OnPaneAction(WPARAM wParam, LPARAM lParam) {
  auto* action = reinterpret_cast<XTP_DOCKINGPANE_ACTION*>(lParam);
  if (!action || !action->pPane) return 0;
  // The pane window hears it first, its state hook the slide's end.
  CRKPaneBase::OnDockingPaneNotify(this, wParam, lParam, nullptr);
  // Other actions end here with 0, after the pane window has heard of them; only a completed close
  // takes the window away.
  if (action->action != xtpPaneActionClosed) return 0;
  // Closing the viewer's pane switches the viewer off rather than leave an
  // empty pane; every other pane's window goes.
  if (action->pPane->GetID() == ePaneViewer)
    OnViewerPaneClosed();
  else
    RemovePane(action->pPane);
  return 1;
}

void CViewWndDatabase::RemovePane(CXTPDockingPane* pPane) {
  if (!pPane) return;
  // The viewer has to leave first: Windows destroys child windows together with their parent, so
  // it would go down with the pane's window.
  if (pPane->GetID() == ePaneViewer) ReleaseViewerFromPane();
  const auto found = m_panes.find(pPane->GetID());
  // Both the close notification and the closed action lead here; whichever comes second finds no
  // entry and does nothing.
  if (found == m_panes.end()) return;
  // Detached only if the pane still holds this very window, so that another child is left alone.
  if (pPane->GetChild() == found->second.get()) pPane->Detach();
  // Out of the map before it is destroyed: a handler running during DestroyWindow no longer finds
  // the window by its id, while this local keeps the object alive until the end.
  std::unique_ptr<CWnd> window = std::move(found->second);
  m_panes.erase(found);
  if (window->m_hWnd) window->DestroyWindow();
}

// The pointer stays owned by m_panes and is good only until the pane is removed, replaced or
// cleared with the others.
CWnd* CViewWndDatabase::FindPaneWnd(int nPaneID) const {
  const auto found = m_panes.find(nPaneID);
  return found == m_panes.end() ? nullptr : found->second.get();
}

// Takes ownership of the window and retires a former one under the same id.
void CViewWndDatabase::SetPaneWnd(int nPaneID, std::unique_ptr<CWnd> pWnd) {
  std::unique_ptr<CWnd>& slot = m_panes[nPaneID];
  if (slot && slot != pWnd) {
    if (CXTPDockingPane* pane = m_pPaneManager->FindPane(nPaneID); pane && pane->GetChild() == slot.get())
      pane->Detach();
    // The old window is destroyed while its object still exists; the assignment below then deletes
    // the object.
    if (slot->m_hWnd) slot->DestroyWindow();
  }
  slot = std::move(pWnd);
}

CWnd* CViewWndDatabase::GetHTMLPane(int nPanel) const {
  static constexpr int kIds[] = {ePaneHTML1, ePaneHTML2, ePaneHTML3, ePaneHTML4};
  // Panels count from 1: panel 1 reads kIds[0] and panel 4 kIds[3], while 0 or 5 gives null. So
  // does a panel whose window has not been made yet.
  return nPanel >= 1 && nPanel <= 4 ? FindPaneWnd(kIds[nPanel - 1]) : nullptr;
}

// The handle is tested first because IsWindowVisible needs an existing window.
bool CViewWndDatabase::IsDatabaseViewShown() { return m_hWnd && IsWindowVisible(); }

VXFileWndPane* CViewWndDatabase::GetPane(UINT paneId) {
  // Null also for a pane that has a window of another kind.
  return dynamic_cast<VXFileWndPane*>(FindPaneWnd(static_cast<int>(paneId)));
}

// A list of its own, so walking it does not depend on m_panes staying unchanged; the pointers are
// not owned and should not be kept.
std::vector<CViewPaneFileWndContainerBase*> CViewWndDatabase::SidePanes() const {
  std::vector<CViewPaneFileWndContainerBase*> panes;
  for (const auto& [id, window] : m_panes)
    if (auto* side = dynamic_cast<CViewPaneFileWndContainerBase*>(window.get())) panes.push_back(side);
  return panes;
}

// Binds the side panes that already have a window to the active container. One made later gets its
// container in OnPaneShowWindow, so the two together cover every side pane.
void CViewWndDatabase::UpdateSidePanes() {
  VXFileWndContainerBase* container = GetActiveFileWndContainer();
  for (CViewPaneFileWndContainerBase* pane : SidePanes()) pane->SetFileWndContainer(container);
}

// Each window in its own guard: one that fails to go does not keep the
// others.
void CViewWndDatabase::DestroyAllPanes() {
  try {
    std::vector<int> closed;
    // Collects the ids of the panes it closed, which are enabled again once the windows are gone.
    if (m_pPaneManager->m_hWnd) m_pPaneManager->CloseAllPanes(closed);
    for (auto& [id, window] : m_panes) {
      try {
        // The docking pane lets go of the window before it is destroyed, so it is not left holding
        // a deleted child.
        if (CXTPDockingPane* pane = m_pPaneManager->FindPane(id); pane && pane->GetChild() == window.get())
          pane->Detach();
        if (window->m_hWnd) window->DestroyWindow();
        // Only the pointer is emptied; erasing the entry here would break the loop over the map,
        // so the entries go together afterwards.
        window.reset();
      } catch (...) {
        PanesLogCurrent(__LINE__);
      }
    }
    m_panes.clear();
    // Closing disabled them; a layout applied next opens the same pane
    // objects again, which would then ignore input for good.
    for (int id : closed)
      if (CXTPDockingPane* pane = m_pPaneManager->FindPane(id)) pane->SetEnabled(3);
  } catch (...) {
    PanesLogCurrent(__LINE__);
  }
  // Outside the guard, so it is cleared even after a failure and CreateDefaultPanes may build the
  // arrangement again.
  m_bDefaultPanesCreated = false;
}
