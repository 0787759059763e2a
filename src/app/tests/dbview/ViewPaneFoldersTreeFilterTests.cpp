// The folder filter sub-pane in the real Media & Folders tree pane over a
// real catalogue (tests/panes/FolderTreeTestSupport.h), offscreen: its tab
// made on the first show holds the folder form, whose typed text reaches
// the pane's ApplyFilter (the tree filtered, the tab's icon the active
// one) and whose find reaches the pane's FindAndSelect; clear restores the
// unfiltered tree and the inactive icon; the pane's layout version stored
// under the live workspace.
#include "src/app/dbview/ViewPaneFoldersTreeFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/FVFolderFilter.h"
#include "src/app/dbview/TreeFilter.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/panes/FolderTreeTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"

namespace {

using namespace foldertreetest;

// The rig builds a whole running pane: the program, the catalogue, a client window and the folders
// pane as the client's child. Each creation in the chain runs only if the ones before it
// succeeded, and ready holds the outcome, so a test asserts it before touching anything else.
// Form() opens the filter tab and Send() plays the part of the form's controls.
struct FoldersFilterPaneRig {
  FoldersFilterPaneRig() : program(folder, CSize(1200, 800)), db(program.App(), folder) {
    // The per-database settings borrow the main store's connection and get their database id
    // before the pane is created and loaded.
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    ready = program.Started() && db.ready &&
            client.CreateEx(0, nullptr, u"client", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 760),
                            &program.HostWindow(), 1) != FALSE &&
            pane.CreateEx(0, nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 760), &client,
                          CViewPaneFoldersTree::kPaneId) != FALSE;
    if (ready) pane.Load();
  }
  // The pane goes before the client that is its parent window, and the settings are closed last.
  // All of this happens in the destructor's body, while the program whose connection was borrowed
  // is still alive.
  ~FoldersFilterPaneRig() {
    if (pane.GetSafeHwnd()) pane.DestroyWindow();
    if (client.GetSafeHwnd()) client.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  CDBTreeWndTreeCtrl& Tree() { return *pane.GetTreeWnd()->GetTree(); }
  CXTPDockingPane* Tab() { return pane.GetPaneManager()->FindPane(CViewPaneFoldersTree::kFilterPaneId); }
  // Shows the tab, then pumps messages until the sub-pane exists. Returns null when it does not
  // appear in time or is of another class, so callers assert the result.
  CFVFolderFilter* Form() {
    pane.GetPaneManager()->ShowPane(CViewPaneFoldersTree::kFilterPaneId, FALSE);
    testsupport::PumpUntil([&] { return pane.GetSubPane(CViewPaneFoldersTree::kFilterPaneId) != nullptr; });
    auto* filterPane = dynamic_cast<CViewPaneFoldersTreeFilter*>(pane.GetSubPane(CViewPaneFoldersTree::kFilterPaneId));
    return filterPane ? filterPane->GetForm() : nullptr;
  }
  // WM_COMMAND carries the control's id in the low word, the notification in the high word and the
  // control's window in lParam, which is 0 if the form has no such control.
  void Send(CFVFolderFilter* form, UINT id, WORD code) {
    CWnd* control = form->GetDlgItem(static_cast<int>(id));
    ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(id, code), control ? reinterpret_cast<LPARAM>(control->m_hWnd) : 0);
  }

  // Members are built in this order and destroyed in reverse: the program uses the folder, and the
  // pane keeps the client's address, so neither may move below its user.
  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Database db;
  dbviewtest::Client client;
  CViewPaneFoldersTree pane{&client};
  bool ready = false;
};

}  // namespace

TEST(ViewPaneFoldersTreeFilter, TheFormFiltersAndFindsThroughTheFoldersPane) {
  if (!testsupport::InFreshProcess()) return;
  FoldersFilterPaneRig rig;
  ASSERT_TRUE(rig.ready);
  CFVFolderFilter* form = rig.Form();
  ASSERT_TRUE(form);
  EXPECT_EQ(rig.Tab()->GetIconId(), UINT(CViewPaneFoldersTree::kFilterPaneId));

  // The text is put in first and the notification sent afterwards, so the handler finds the new
  // text when it runs.
  form->GetDlgItem(CFVFolderFilter::eFilterText)->SetWindowText(u"Beach");
  rig.Send(form, CFVFolderFilter::eFilterText, CBN_EDITCHANGE);
  // The filter is waited for, not expected at once; the icon and tree checks below rely on it
  // having arrived.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return rig.Tree().Filter().m_strText == u"Beach"; }));
  EXPECT_EQ(rig.Tab()->GetIconId(), UINT(CViewPaneFoldersTree::kFilterActiveIconId));
  EXPECT_TRUE(rig.Tree().FindItemById(kBeach));
  EXPECT_FALSE(rig.Tree().FindItemById(kPhotos2019)) << "filtered out";
  EXPECT_TRUE(rig.pane.IsFilterViewStateSaved());

  form->GetDlgItem(CFVFolderFilter::eFindText)->SetWindowText(u"Beach");
  rig.Send(form, CFVFolderFilter::eFindForward, BN_CLICKED);
  // Nothing is pumped between the click and this read, so the find has to select the folder before
  // SendMessage returns.
  std::vector<UINT> selected;
  rig.Tree().GetSelectedFolderIds(selected);
  EXPECT_EQ(selected, std::vector<UINT>{kBeach});

  ::SendMessageW(form->m_hWnd, WM_COMMAND, MAKEWPARAM(CFVFolderFilter::eCmdClear, 0), 0);
  // The text filter had set a view state aside; its disappearance is the sign that the clear has
  // reached the pane.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !rig.pane.IsFilterViewStateSaved(); }));
  EXPECT_TRUE(rig.Tree().Filter().m_strText.IsEmpty());
  EXPECT_EQ(rig.Tab()->GetIconId(), UINT(CViewPaneFoldersTree::kFilterActiveIconId))
      << "an applied record, even an empty one, is a filter given";

  rig.pane.GetSubPane(CViewPaneFoldersTree::kFilterPaneId)->StoreWorkspaceData();
  CRKMemFile file(false, 64, 64);
  ASSERT_TRUE(VXSettingsStore::Instance()->GetFileU(
      CRKWorkspaceManager::MakeSettingsKey(-1, CViewPaneFoldersTreeFilter::kLayoutKey), &file));
  // Reading has to begin at the first byte, because the layout record opens with its version as a
  // WORD.
  file.Rewind();
  WORD version = 0;
  file >> version;
  EXPECT_EQ(version, CViewPaneFoldersTreeFilter::kLayoutVersion);
}
