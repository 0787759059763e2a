// The Application object's view members on the offscreen platform, over
// the main frame's database view of a real catalogue with its real tabs:
// the go-to members switch the tab and select in its tree (read back from
// the tree), a file argument that is no object selects no file, an object
// of another kind is refused without a switch; the focused and selected
// items of each tree with two and with no items selected; Result tabs
// opened with and without activation and closed; the Result file window by
// its instance; the same answers for a worker thread's calls; and every
// member without the database view.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/catalog/RKCollectionManager.h"
#include "engine/query/RKQuery.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/Category.h"
#include "src/app/atlclasses/CollectionScript.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/atlclasses/RKQueryScript.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dbview/ViewWndClientCollections.h"
#include "src/app/dbview/ViewWndClientFolders.h"
#include "src/app/dbview/ViewWndClientGroups.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"

namespace {

using ViewsTabs = CViewWndDatabaseClient;

// The frame showing the database view of a catalogue of twelve files in
// the folders 1 (the root), 2 and 3 (file n in folder (n - 1) % 3 + 1) and
// the categories 4 to 6, with the view's own tabs.
struct Views {
  // Builds the fixture in dependent steps. A failed step returns early and leaves ready false,
  // which the test asserts before it touches area. The destructor still runs on such a half-built
  // object, so it must cope with a missing engine or window.
  Views() {
    if (!framed.ready) return;
    engine = apptest::OpenFixtureCatalogue(&log, &fs, framed.folder, u"views", 12, 3, {}, 3);
    if (!engine) return;
    COrvidaApp& app = framed.program.App();
    // The program borrows the engine while this struct keeps owning it, so the destructor has to
    // take it back before the engine is closed.
    app.LendEngineForTesting(engine.get());
    // The trees' models, as opening a database makes them.
    if (!app.GetFolderTree() && !app.CreateTreeModelsForTesting()) return;
    app.GetFolderTree()->InnerLoadFromDB();
    app.GetGroupTree()->LoadFromDB();
    framed.frame.MoveWindow(0, 0, 1200, 800);
    framed.frame.ShowWindow(SW_SHOWNORMAL);
    framed.frame.SwitchViews(true, false);
    CViewWndDatabase* view = framed.frame.GetDatabaseView();
    // The order of this chain matters: the first wait assigns area inside its condition, and
    // Folders(), Groups() and Collections() dereference it. The last wait pumps messages until the
    // folder tree has at least one item. The other two tabs are checked for their class alone,
    // because the first step wants them still unloaded.
    ready = view && testsupport::PumpUntil([&] { return (area = view->GetDatabaseClient()) != nullptr; }) &&
            Folders() && Groups() && Collections() &&
            testsupport::PumpUntil([&] { return Folders()->Tree() && Folders()->Tree()->GetNodeItemCount() > 0; });
  }
  // Leaves the view and destroys the window while the engine is still lent, then withdraws the
  // engine and closes it. Closing first would leave the window and the program with a closed
  // catalogue.
  ~Views() {
    framed.frame.SwitchViews(false, false);
    if (framed.frame.m_hWnd) framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  // The cast gives null when the tab at this index is of another class, which turns ready false in
  // the constructor. It needs area to be set.
  CViewWndClientFolders* Folders() const { return dynamic_cast<CViewWndClientFolders*>(area->GetClient(0)); }
  CViewWndClientGroups* Groups() const { return dynamic_cast<CViewWndClientGroups*>(area->GetClient(1)); }
  CViewWndClientCollections* Collections() const {
    return dynamic_cast<CViewWndClientCollections*>(area->GetClient(ViewsTabs::eTabCollections));
  }
  // Finds the active tab by comparing pointers, so the answer is its current index, or -1 when no
  // tab matches.
  int SelectedTab() const {
    for (int i = 0; i < area->GetClientCount(); ++i)
      if (area->GetClient(i) == area->GetActiveClient()) return i;
    return -1;
  }

  // Members are destroyed in reverse order: the engine goes before the fs and log whose addresses
  // it was opened with, and framed goes last.
  appevents::Framed framed;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  // Not owned here; null until the constructor's first wait has found it.
  ViewsTabs* area = nullptr;
  bool ready = false;
};

// The first item selected alone (and focused), the others added to it.
template <class Tree>
bool ViewsPick(Tree& tree, const std::vector<HTREEITEM>& items) {
  // A null item, from a lookup that found nothing, gives false and so fails the caller's
  // assertion. An empty list gives true and leaves the selection as it was.
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) return false;
    // SelectItem would drop the earlier picks, so it serves the first item alone; the later ones
    // just get their selected bit set, with the mask keeping their other state bits.
    if (i == 0 ? !tree.SelectItem(items[i]) : !tree.SetItemState(items[i], TVIS_SELECTED, TVIS_SELECTED)) return false;
  }
  return true;
}

// Wraps a newly made script object in a holder of the interface asked for. EXPECT is used since
// ASSERT cannot stand in a function that returns a value.
template <class Object, class I>
_com_ptr_t<I> ViewsObject(Object* made, REFIID iid) {
  _com_ptr_t<I> object;
  EXPECT_EQ(RKHandOut(made, iid, &object), S_OK);
  return object;
}

// The id 99999 belongs to no folder of the catalogue, so a null or foreign collection cannot pass
// for an empty selection, which is an empty vector.
std::vector<UINT> ViewsFolderIds(IRKFolders* folders) {
  CFolders* object = nullptr;
  return folders && RKGetScriptObject(folders, IID_IRKFolders, &object) == S_OK ? object->List()
                                                                               : std::vector<UINT>{99999};
}

std::vector<UINT> ViewsFileSelection(CViewWndClientBase& client) {
  std::vector<UINT> ids;
  client.GetSelectedFileIds(ids);
  return ids;
}

// The text goes into the trace of every failure inside the step, which is how a report tells the
// steps apart.
struct ViewsStep {
  const char* what;
  std::function<void()> run;
};

}  // namespace

// The steps share one frame and run in order, each starting from the tabs and selections the
// earlier ones left. Moving or removing one can change what a later one expects: the folder 3
// selected with file 6, for example, is still expected after the refused calls.
TEST(ApplicationViews, GoToResultTabsAndSelectionsFollowTheDatabaseView) {
  if (!testsupport::InFreshProcess()) return;
  Views views;
  ASSERT_TRUE(views.ready);
  apptest::RegisteredLibrary library(views.framed.folder);
  ASSERT_TRUE(library.Registered());
  views.framed.program.App().CreateApplicationObjectForTesting();
  CApplication& app = *views.framed.program.App().GetApplicationObject();
  // The last step switches the database view off and uses none of these four references, just app.
  // Steps that need them belong before it.
  ViewsTabs& area = *views.area;
  CViewWndClientFolders& folders = *views.Folders();
  CViewWndClientGroups& groups = *views.Groups();
  CViewWndClientCollections& collections = *views.Collections();
  ASSERT_EQ(views.SelectedTab(), 0);

  const auto folder = [](UINT id) { return ViewsObject<CFolder, IRKFolder>(CFolder::Create(id), IID_IRKFolder); };
  const auto category = [](UINT id) {
    return ViewsObject<CCategory, ICategory>(CCategory::Create(id), IID_ICategory);
  };
  const auto collection = [](int id) {
    return ViewsObject<CCollectionScript, ICollection>(CCollectionScript::Create(id), IID_ICollection);
  };
  const auto file = [](UINT id) {
    _com_ptr_t<IFile> object;
    RKHandOut(CFileScript::Create(id), IID_IFile, &object);
    // The variant takes its own reference, so the file outlives the local holder. The cast selects
    // the object form of the variant, the one a script would pass.
    return _variant_t(static_cast<IDispatch*>(object.GetInterfacePtr()));
  };
  const auto filesOf = [](const std::vector<UINT>& ids) {
    _com_ptr_t<IFiles> object;
    RKHandOut(CFilesScript::Create(ids), IID_IFiles, &object);
    return object;
  };
  // Gives the id behind the interface, or 0 when the member returned null or an object of another
  // class. Folder ids start at 1 here, so 0 is free to mean none.
  const auto activeFolder = [&]() -> UINT {
    _com_ptr_t<IRKFolder> active;
    EXPECT_EQ(app.ActiveFolder(&active), S_OK);
    CFolder* object = nullptr;
    return active && RKGetScriptObject(active.GetInterfacePtr(), IID_IRKFolder, &object) == S_OK ? object->FolderId()
                                                                                                  : 0;
  };
  const auto activeCategory = [&]() -> UINT {
    _com_ptr_t<ICategory> active;
    EXPECT_EQ(app.ActiveCategory(&active), S_OK);
    CCategory* object = nullptr;
    return active && RKGetScriptObject(active.GetInterfacePtr(), IID_ICategory, &object) == S_OK
               ? object->CategoryId()
               : 0;
  };
  const auto activeCollection = [&]() -> int {
    _com_ptr_t<ICollection> active;
    EXPECT_EQ(app.ActiveCollection(&active), S_OK);
    CCollectionScript* object = nullptr;
    return active && RKGetScriptObject(active.GetInterfacePtr(), IID_ICollection, &object) == S_OK
               ? object->CollectionId()
               : 0;
  };
  const auto selectedFolders = [&] {
    _com_ptr_t<IRKFolders> selected;
    EXPECT_EQ(app.SelectedFolders(&selected), S_OK);
    return ViewsFolderIds(selected.GetInterfacePtr());
  };
  const auto selectedCategories = [&] {
    _com_ptr_t<ICategories> selected;
    EXPECT_EQ(app.SelectedCategories(&selected), S_OK);
    CCategories* object = nullptr;
    return selected && RKGetScriptObject(selected.GetInterfacePtr(), IID_ICategories, &object) == S_OK
               ? object->Ids()
               : std::vector<UINT>{99999};
  };
  const auto selectedCollections = [&] {
    _com_ptr_t<ICollections> selected;
    EXPECT_EQ(app.SelectedCollections(&selected), S_OK);
    CCollectionsScript* object = nullptr;
    return selected && RKGetScriptObject(selected.GetInterfacePtr(), IID_ICollections, &object) == S_OK
               ? object->Ids()
               : std::vector<int>{99999};
  };
  const auto resultNumbers = [&] {
    std::vector<int> numbers;
    for (const auto& result : area.GetResults()) numbers.push_back(result->GetNumber());
    return numbers;
  };
  const int bookmarks = CRKCollectionManager::eTypeBookmarks, flags = CRKCollectionManager::eTypeFlagRoot;
  // Set by the step that opens a tab for files; the steps after it use the number to look for that
  // tab and for one that is not open.
  LONG opened = 0;

  const ViewsStep steps[] = {
      {"tabs never opened have nothing focused or selected, and asking opens none of them",
       [&] {
         // These checks have to come first, because later steps open both tabs. The loaded state
         // is tested before the questions and, for the categories, again after them.
         EXPECT_FALSE(groups.IsClientLoaded());
         EXPECT_FALSE(collections.IsClientLoaded());
         EXPECT_EQ(activeCategory(), 0u);
         EXPECT_TRUE(selectedCategories().empty());
         EXPECT_EQ(activeCollection(), 0);
         EXPECT_TRUE(selectedCollections().empty());
         EXPECT_EQ(views.SelectedTab(), 0);
         EXPECT_FALSE(groups.IsClientLoaded());
       }},
      {"GotoFolder with a number for the file selects the folder and no file",
       [&] {
         // File 5 really lies in folder 2, as (5 - 1) % 3 + 1 = 2. A member that took plain
         // numbers for file ids would therefore select it and fail the checks below.
         ASSERT_EQ(app.GotoFolder(folder(2), _variant_t(LONG(5))), S_OK);
         EXPECT_EQ(views.SelectedTab(), 0);
         EXPECT_EQ(folders.GetSelectedFolderId(), 2u);
         EXPECT_EQ(activeFolder(), 2u);
         // Folder 2 holds the files 2, 5, 8 and 11: the number is no file.
         ASSERT_TRUE(testsupport::PumpUntil([&] { return folders.GetFileWnd()->GetItems().size() == 4; }));
         // Read after the list has its four files, since 5 would be missing from an unfilled list
         // whatever the member did. Other files may be selected; just 5 must not be.
         const std::vector<UINT> selection = ViewsFileSelection(folders);
         EXPECT_EQ(std::count(selection.begin(), selection.end(), 5u), 0) << selection.size();
         EXPECT_NE(folders.GetFocusedFileId(), 5u);
       }},
      {"GotoFolder with a File selects it in the folder's file window",
       [&] {
         // File 6 is in folder 3, as (6 - 1) % 3 + 1 = 3. Nothing is pumped before the checks, so
         // the selection must be in place when the call returns.
         ASSERT_EQ(app.GotoFolder(folder(3), file(6)), S_OK);
         EXPECT_EQ(folders.GetSelectedFolderId(), 3u);
         EXPECT_EQ(ViewsFileSelection(folders), std::vector<UINT>{6});
         EXPECT_EQ(folders.GetFocusedFileId(), 6u);
       }},
      {"GotoCategory switches to the Categories tab and selects the category",
       [&] {
         // This error value is how automation marks an omitted optional argument; it must count as
         // no file, not as a wrong one.
         ASSERT_EQ(app.GotoCategory(category(5), _variant_t::Error(DISP_E_PARAMNOTFOUND)), S_OK);
         EXPECT_EQ(views.SelectedTab(), 1);
         EXPECT_EQ(groups.GetFocusedCategoryId(), 5u);
         EXPECT_EQ(activeCategory(), 5u);
       }},
      {"a Folder given to GotoCategory, or a Category as the file, is refused and nothing switches",
       [&] {
         area.SelectTab(0);
         // The cast forces an object of the wrong kind through the typed signature, so the member
         // has to find out from the object itself. Tab 0 is selected beforehand to make an
         // unwanted switch visible.
         EXPECT_EQ(app.GotoCategory(reinterpret_cast<ICategory*>(folder(2).GetInterfacePtr()),
                                    _variant_t::Error(DISP_E_PARAMNOTFOUND)),
                   E_POINTER);
         // The folder is valid and just the file is wrong. Folder 3 must stay selected, so both
         // arguments have to be checked before the tree moves to folder 1.
         EXPECT_EQ(app.GotoFolder(folder(1), _variant_t(static_cast<IDispatch*>(category(4).GetInterfacePtr()))),
                   E_POINTER);
         EXPECT_EQ(views.SelectedTab(), 0);
         EXPECT_EQ(folders.GetSelectedFolderId(), 3u);
         EXPECT_EQ(app.GotoFolder(nullptr, _variant_t()), E_INVALIDARG);
       }},
      {"GotoCollection switches to the Collections tab and selects the collection",
       [&] {
         ASSERT_EQ(app.GotoCollection(collection(bookmarks), _variant_t::Error(DISP_E_PARAMNOTFOUND)), S_OK);
         EXPECT_EQ(views.SelectedTab(), ViewsTabs::eTabCollections);
         EXPECT_EQ(collections.GetSelectedCollection(), UINT(bookmarks));
         EXPECT_EQ(activeCollection(), bookmarks);
       }},
      {"two items selected in each tree are the Selected members' two, in the tree's order",
       [&] {
         CViewPaneCollectionsTreeCtrl& collectionTree = *collections.Tree();
         // Picked in the reverse of the tree's order, here and in the two trees below, so that an
         // answer in order of picking would fail: 6 then 4 must come back as 4, 6.
         ASSERT_TRUE(ViewsPick(collectionTree, {collectionTree.FindItemByCollectionId(UINT(flags)),
                                                collectionTree.FindItemByCollectionId(UINT(bookmarks))}));
         EXPECT_EQ(selectedCollections(), (std::vector<int>{bookmarks, flags}));
         area.SelectTab(1);
         CViewPaneGroupTreeCtrl& groupTree = *groups.Tree();
         // The category items may arrive while messages are pumped, so the lookup is repeated
         // until the item exists.
         ASSERT_TRUE(testsupport::PumpUntil([&] { return groupTree.FindItemById(6) != nullptr; }));
         ASSERT_TRUE(ViewsPick(groupTree, {groupTree.FindItemById(6), groupTree.FindItemById(4)}));
         EXPECT_EQ(selectedCategories(), (std::vector<UINT>{4, 6}));
         area.SelectTab(0);
         CDBTreeWndTreeCtrl& folderTree = *folders.Tree();
         ASSERT_TRUE(ViewsPick(folderTree, {folderTree.FindItemById(3), folderTree.FindItemById(2)}));
         EXPECT_EQ(selectedFolders(), (std::vector<UINT>{2, 3}));
       }},
      {"with nothing selected the Selected members are empty",
       [&] {
         for (CXTPTreeCtrlBase* tree : std::initializer_list<CXTPTreeCtrlBase*>{collections.Tree(), groups.Tree(), folders.Tree()}) {
           // Clears the multiple selection first and then the focused item, so neither can supply
           // an answer.
           tree->SelectAll(FALSE);
           tree->SelectItem(nullptr);
         }
         EXPECT_TRUE(selectedCollections().empty());
         EXPECT_TRUE(selectedCategories().empty());
         EXPECT_TRUE(selectedFolders().empty());
       }},
      {"a Result tab for files opened without activation: the tab stays, the instance comes back",
       [&] {
         area.SelectTab(0);
         ASSERT_EQ(app.OpenResultWindowForFiles(filesOf({7, 3, 9}), apptest::Bstr(u"picked"), VARIANT_FALSE, &opened),
                   S_OK);
         EXPECT_EQ(resultNumbers(), std::vector<int>{opened});
         EXPECT_EQ(views.SelectedTab(), 0);
         CViewWndClientResults& result = *area.GetResults().front();
         // The tab was never activated, so the test asks for the file list itself and then waits
         // for its three entries.
         result.ReloadFileWnd(false);
         std::vector<UINT> shown;
         ASSERT_TRUE(testsupport::PumpUntil([&] { return result.GetFileWnd()->GetItems().size() == 3; }));
         _com_ptr_t<IFileWindow> window;
         ASSERT_EQ(app.GetFileWindow(rkfwtResult, _variant_t(opened), &window), S_OK);
         EXPECT_TRUE(window);
         _com_ptr_t<IFiles> files;
         ASSERT_EQ(window->get_Files(&files), S_OK);
         CFilesScript* list = nullptr;
         ASSERT_EQ(RKGetScriptObject(files.GetInterfacePtr(), IID_IFiles, &list), S_OK);
         // The ids come back ascending, not in the order 7, 3, 9 they were given.
         EXPECT_EQ(list->List(), (std::vector<UINT>{3, 7, 9}));
       }},
      {"the Result file window of an instance not open is null with success; none given is refused",
       [&] {
         IFileWindow* none = nullptr;
         // No open tab has this number. Success with a null window means a caller must test the
         // pointer and not just the result, while leaving the instance out is an error.
         EXPECT_EQ(app.GetFileWindow(rkfwtResult, _variant_t(LONG(opened + 40)), &none), S_OK);
         EXPECT_EQ(none, nullptr);
         EXPECT_EQ(app.GetFileWindow(rkfwtResult, _variant_t::Error(DISP_E_PARAMNOTFOUND), &none), E_INVALIDARG);
       }},
      {"a query's Result tab opened by name with its default activation is the selected tab",
       [&] {
         _com_ptr_t<IRKQuery> query;
         // Attach adds no reference: the holder takes over the one the new object comes with.
         query.Attach(RKNewScriptObject<CRKQueryScript>());
         ASSERT_TRUE(query);
         _variant_t instance;
         // Called by name with the query alone, so the activation takes its default value, which
         // an early-bound call would have to spell out.
         ASSERT_EQ(apptest::Call(&app, u"OpenResultWindow", {_variant_t(static_cast<IDispatch*>(query.GetInterfacePtr()))},
                                 &instance),
                   S_OK);
         ASSERT_EQ(instance.vt, VT_I4);
         EXPECT_EQ(resultNumbers(), (std::vector<int>{opened, instance.lVal}));
         EXPECT_EQ(area.GetActiveClient(), area.GetResults().back().get());
         EXPECT_EQ(app.OpenResultWindow(reinterpret_cast<IRKQuery*>(filesOf({1}).GetInterfacePtr()), VARIANT_TRUE,
                                        &opened),
                   E_POINTER);
       }},
      {"CloseResultWindow closes that tab; an unknown instance changes nothing",
       [&] {
         // The numbers are read from the tabs again, because the refused call in the step before
         // was also given opened as its output. With tabs 1 and 2, the unknown instance would be
         // 42, and closing 1 leaves 2.
         const std::vector<int> before = resultNumbers();
         ASSERT_EQ(app.CloseResultWindow(before.back() + 40), S_OK);
         EXPECT_EQ(resultNumbers(), before);
         ASSERT_EQ(app.CloseResultWindow(before.front()), S_OK);
         EXPECT_EQ(resultNumbers(), std::vector<int>{before.back()});
       }},
      {"a worker thread's calls run on the GUI thread with the same answers",
       [&] {
         ASSERT_TRUE(CRKGuiThreadRoad::Open());
         area.SelectTab(0);
         // An empty variant counts as no file, like the omitted argument. The call fixes a known
         // folder to compare the worker's answers with.
         ASSERT_EQ(app.GotoFolder(folder(2), _variant_t()), S_OK);
         const UINT onGui = activeFolder();
         UINT fromWorker = 0;
         HRESULT went = E_FAIL;
         std::vector<UINT> selectedFromWorker;
         bool done = false;
         std::thread worker([&] {
           fromWorker = activeFolder();
           went = app.GotoCollection(collection(flags), _variant_t());
           selectedFromWorker = selectedFolders();
           done = true;
         });
         // The GUI thread must keep pumping here, since the worker's calls are carried out on it.
         // Joining straight away would leave each thread waiting for the other.
         EXPECT_TRUE(testsupport::PumpUntil([&] { return done; }));
         worker.join();
         // Closed after the join, when no call from the worker can still be under way.
         CRKGuiThreadRoad::Close();
         EXPECT_EQ(fromWorker, onGui);
         EXPECT_EQ(went, S_OK);
         EXPECT_EQ(views.SelectedTab(), ViewsTabs::eTabCollections);
         EXPECT_EQ(collections.GetSelectedCollection(), UINT(flags));
         // The Collections tab is active by now, yet folder 2 is still reported: the answer comes
         // from the folder tree and does not depend on the active tab.
         EXPECT_EQ(selectedFromWorker, std::vector<UINT>{2});
       }},
      {"without the database view: go-to and close do nothing, Active is null, Selected empty, Result fails",
       [&] {
         views.framed.frame.SwitchViews(false, false);
         EXPECT_EQ(app.GotoFolder(folder(3), file(3)), S_OK);
         // The same wrong object gave E_POINTER while the view was shown. Success here shows that
         // the missing view is noticed before the argument's kind is judged.
         EXPECT_EQ(app.GotoCategory(reinterpret_cast<ICategory*>(folder(2).GetInterfacePtr()), _variant_t()), S_OK);
         EXPECT_EQ(app.CloseResultWindow(1), S_OK);
         EXPECT_EQ(activeFolder(), 0u);
         EXPECT_EQ(activeCategory(), 0u);
         EXPECT_EQ(activeCollection(), 0);
         EXPECT_TRUE(selectedFolders().empty());
         EXPECT_TRUE(selectedCategories().empty());
         EXPECT_TRUE(selectedCollections().empty());
         // Starts at a value other than 0, so the check below proves that the failing call still
         // writes its output.
         LONG none = 7;
         EXPECT_EQ(app.OpenResultWindowForFiles(filesOf({1}), apptest::Bstr(u"x"), VARIANT_TRUE, &none), E_FAIL);
         EXPECT_EQ(none, 0);
       }},
  };
  for (const ViewsStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    // A failed ASSERT leaves just the step's lambda, so the loop has to stop itself; later steps
    // build on the state the failed one should have left. Failed EXPECTs let the run go on.
    if (HasFatalFailure()) break;
  }
  // Reached after a break as well, and before the destructor of views takes the engine away.
  views.framed.program.App().ReleaseApplicationObjectForTesting();
}
