#pragma once
// The collections tree control's tests over a real catalogue: 5,000 files
// with the marks of the collection tree's fixture (bookmarks 1-3, flags on
// 4 and 5, red dots 1 and 6, a green dot on 7, file 8 protected, ratings,
// the first label definition on 9 and 10, "Custom" on 11) and 50 labels of
// their own ("L0012" ... "L0061"), the program's own resource file (the
// icon strips, the menus), and the tree shown below a host window that
// records the tree's announcements.
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXNLSLocale.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "src/app/tests/panes/CollectionTreeTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"

namespace collectionsviewtest {

constexpr UINT kFiles = 5000, kOwnLabels = 50;

inline std::string Utf8(const CString& text) { return treemodelstest::Utf8(text); }

// The pane's place: when the tree announced its selection, and how often
// it told of files marked.
class Host : public CWnd {
 public:
  std::vector<ULONGLONG> announced;
  int marked = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CViewPaneCollectionsTreeCtrl::NotifyMessage() && wParam == 0) announced.push_back(::GetTickCount64());
    if (message == CViewPaneCollectionsTreeCtrl::NotifyMessage() && wParam == 1) ++marked;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The program, the catalogue and (once Show runs) the tree in its host.
struct Rig {
  // files: the catalogue's size; ownLabels: whether files 12 on get labels
  // of their own; folders: the root folder and its sub-folders.
  explicit Rig(UINT files = kFiles, bool ownLabels = true, UINT folders = 1)
      : program(folder, CSize(1200, 800), {}, grouptreeviewtest::ShippedResources()),
        db(program.App(), folder, files, ownLabels, kOwnLabels, folders) {
    ready = program.Started() && db.ready &&
            host.CreateEx(0, nullptr, u"pane", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 700), nullptr, 0);
  }
  ~Rig() {
    if (tree && tree->GetSafeHwnd()) tree->DestroyWindow();
    tree.reset();
    if (host.GetSafeHwnd()) host.DestroyWindow();
  }
  // A new tree (counts on or off) made and shown.
  bool Show(bool counts = true) {
    if (tree && tree->GetSafeHwnd()) tree->DestroyWindow();
    tree = std::make_unique<CViewPaneCollectionsTreeCtrl>(u"TagDefault");
    tree->SetShowCounts(counts);
    return tree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 700), &host, 1000) != FALSE;
  }
  CRKCollectionManager& Manager() { return db.Manager(); }
  HTREEITEM Item(UINT id) { return tree->FindItemByCollectionId(id); }
  // The label as the tree shows it (the callback asked).
  std::string Text(UINT id) {
    const HTREEITEM item = Item(id);
    return item ? Utf8(tree->GetItemText(item)) : std::string("(no item)");
  }
  std::string Name(UINT id) { return Utf8(Manager().GetCollectionName(static_cast<int>(id), false)); }
  UINT EngineCount(UINT id) {
    CBitVector files;
    return Manager().GetCollectionOids(static_cast<int>(id), files, false) ? files.Count() : 0xFFFFFFFFu;
  }
  // "name (n)" with the engine's count grouped for the user's locale.
  std::string Counted(UINT id) {
    VXNLSLocale locale;
    return Name(id) + " (" + Utf8(locale.Number(static_cast<unsigned __int64>(EngineCount(id)), 1024)) + ")";
  }
  // Every item in the tree's order.
  std::vector<HTREEITEM> Items() {
    std::vector<HTREEITEM> items;
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextItem(item)) items.push_back(item);
    return items;
  }
  // A paint, and the texts of the shown rows as the painter asks for them.
  void Paint() {
    ::RedrawWindow(tree->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect client;
    tree->GetClientRect(&client);
    for (HTREEITEM item = tree->GetFirstVisibleItem(); item; item = tree->GetNextVisibleItem(item)) {
      CRect row;
      if (!tree->GetItemRect(item, &row, FALSE) || row.top >= client.bottom) break;
      (void)tree->GetItemText(item);
    }
  }
  // A click on the item's label with the keys of the flags, as the user makes it.
  bool Click(HTREEITEM item, UINT flags, UINT button = WM_LBUTTONDOWN) {
    CRect label;
    if (!item || !tree->GetItemRect(item, &label, TRUE)) return false;
    const LPARAM at = MAKELPARAM(label.left + 3, (label.top + label.bottom) / 2);
    tree->SendMessage(button, (button == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON) | flags, at);
    // The right button's release would open the context menu at once.
    if (button == WM_LBUTTONDOWN) tree->SendMessage(WM_LBUTTONUP, flags, at);
    return true;
  }
  bool TimerArmed(UINT_PTR id, UINT* elapse = nullptr) {
    plat::ui::WindowTimerStateForTesting state;
    const bool armed = plat::ui::WindowTimerForTesting(tree->m_hWnd, id, &state);
    if (elapse) *elapse = state.elapse;
    return armed;
  }
  std::vector<UINT> Selected() {
    std::vector<UINT> ids;
    tree->GetSelectedCollectionIds(ids);
    return ids;
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  collectiontreetest::Database db;
  Host host;
  std::unique_ptr<CViewPaneCollectionsTreeCtrl> tree;
  bool ready = false;
};

}  // namespace collectionsviewtest
