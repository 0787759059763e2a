// The FileWindow object on the offscreen platform, over the main frame's
// database view of a real catalogue: a Media & Folders tab whose file
// window shows files sorted descending, a Categories tab never opened and
// two Result tabs. One table of steps, each checked against the file
// window's own state: the categories object opening its tab once, the
// current object following the selected tab, the focused file, the files
// in ascending order and the selection in display order, focusing with and
// without a reset, an empty selection, foreign arguments, a closed Result
// tab, and no database view at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/query/RKQuery.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FileWindow.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "engine/catalog/RKFileGroup.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "win32/TextConv.h"

namespace {

using Area = CViewWndDatabaseClient;

// The object as a script gets it: through the application object's
// GetFileWindow (an instance of -1 is left out, as a script leaves it).
_com_ptr_t<IFileWindow> FileWindowObject(FileWindowType type, LONG instance = -1) {
  // Stays empty when there is no application object or when GetFileWindow hands out nothing, so
  // callers test the returned pointer before they use it.
  _com_ptr_t<IFileWindow> object;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CApplication* application = app ? app->GetApplicationObject() : nullptr;
  if (application == nullptr) return object;
  IFileWindow* made = nullptr;
  // Automation marks an omitted optional argument with an error variant holding
  // DISP_E_PARAMNOTFOUND. Because -1 is turned into that form, this helper cannot pass an explicit
  // -1. Cases that need another kind of instance call GetFileWindow directly.
  const HRESULT hr = application->GetFileWindow(
      type, instance == -1 ? _variant_t::Error(DISP_E_PARAMNOTFOUND) : _variant_t(instance), &made);
  // Success is expected even when no object comes back: asking for Result tab 99 while the view
  // exists must give S_OK with a null pointer. A request that should fail with an error code
  // therefore cannot go through this helper.
  EXPECT_EQ(hr, S_OK) << type << " " << instance;
  // Attach takes over the reference GetFileWindow handed out without adding another, so the smart
  // pointer's release balances it.
  object.Attach(made);
  return object;
}

// Reads the ids straight from the implementing object instead of through Item, so the order is
// exactly the collection's own. A null pointer or a foreign object also gives an empty list, which
// is why callers check the call's HRESULT separately.
std::vector<UINT> FileWindowIdsOf(IFiles* files) {
  CFilesScript* collection = nullptr;
  if (files == nullptr || RKGetScriptObject(files, IID_IFiles, &collection) != S_OK) return {};
  return collection->List();
}

// Answers 0 for a null pointer or for an object that is not this program's File. The test uses 0
// for "no file" as well, and none of its ids is 0.
UINT FileWindowIdOf(IFile* file) {
  CFileScript* object = nullptr;
  if (file == nullptr || RKGetScriptObject(file, IID_IFile, &object) != S_OK) return 0;
  return object->FileId();
}

_com_ptr_t<IFiles> FileWindowFiles(const std::vector<UINT>& ids) {
  _com_ptr_t<IFiles> files;
  RKHandOut(CFilesScript::Create(ids), IID_IFiles, &files);
  return files;
}

_com_ptr_t<IFile> FileWindowFile(UINT id) {
  _com_ptr_t<IFile> file;
  RKHandOut(CFileScript::Create(id), IID_IFile, &file);
  return file;
}

// The window's items in display order.
std::vector<UINT> FileWindowDisplayOrder(const VXFileWnd& window) {
  std::vector<UINT> ids;
  for (size_t i = 0; i < window.GetItems().size(); ++i) ids.push_back(window.GetItems().FileIdAt(i));
  return ids;
}

std::vector<UINT> FileWindowSelection(const VXFileWnd& window) {
  std::vector<UINT> ids;
  window.GetSelectedFileIds(ids, false);
  return ids;
}

// No error information was left by the last call.
bool FileWindowNoErrorInfo() {
  // GetErrorInfo returns S_FALSE when the thread has no error object. When there is one, the call
  // moves it to the caller and clears the thread's slot, so it is released here and a second call
  // would find nothing.
  IErrorInfo* info = nullptr;
  const HRESULT hr = GetErrorInfo(0, &info);
  if (info != nullptr) info->Release();
  return hr == S_FALSE;
}

// One row of the test's table: the text names the step in failure messages, and the function does
// the work on state it captured from the test body.
struct FileWindowStep {
  const char* what;
  std::function<void()> run;
};

}  // namespace

TEST(FileWindowObject, FollowsTheDatabaseViewsTabsSelectionAndFocus) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown(12);
  ASSERT_TRUE(shown.ready);
  apptest::RegisteredLibrary library(shown.framed.folder);
  ASSERT_TRUE(library.Registered());
  shown.framed.program.App().CreateApplicationObjectForTesting();
  CMainFrame& frame = shown.framed.frame;
  Area* area = shown.view->GetDatabaseClient();
  ASSERT_NE(area, nullptr);
  // Checked before the references below are bound, since they dereference entries 0 and 1.
  ASSERT_GE(shown.clients.size(), 2u);
  dbviewframed::Client& folders = *shown.clients[0];
  dbviewframed::Client& categories = *shown.clients[1];
  ASSERT_EQ(area->GetActiveClient(), &folders);
  // The first step is about opening a tab that was never loaded. Had the fixture already loaded
  // it, that step would pass without showing anything.
  ASSERT_FALSE(categories.IsClientLoaded());
  VXFileWnd* window = folders.GetFileWnd();
  ASSERT_NE(window, nullptr);

  // The folder's files, shown sorted descending.
  window->SendMessage(WM_COMMAND, VXFileWnd::kCmdSortOrder, 0);
  // Confirms that the command switched the order to descending before any files are loaded; the
  // steps on order depend on it.
  ASSERT_TRUE(window->GetSettings().GetBool(VXFileWnd::CProperties::ePropSortDescending, false));
  // Nine ids in no particular order. The steps index the display order from 0 to 8, so shortening
  // this list would take display[8] out of range.
  const std::vector<UINT> shownFiles = {3, 1, 7, 5, 2, 8, 4, 6, 10};
  auto group = std::make_unique<CRKFileGroup>();
  group->Oid() = 1;
  group->ID() = 1;
  group->SetFiles(shownFiles, 100.0);
  folders.container.LoadGroup(std::move(group), VXFileWnd::eKindFolder, true, 1);
  // Messages are pumped until all nine items have arrived, because the snapshot below must not be
  // taken from a partly filled window.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window->GetItems().size() == shownFiles.size(); }));
  // Taken once and used by the steps as the reference order. A step that re-sorted or reloaded the
  // folders window would make these positions stale for those after it.
  const std::vector<UINT> display = FileWindowDisplayOrder(*window);
  ASSERT_FALSE(std::is_sorted(display.begin(), display.end())) << "the window's order must not be the ids'";

  // Two Result tabs; the folders tab stays selected.
  CRKQuery query(shown.engine->QueryManager());
  // Both tabs are opened from the same query under the same name, so only their numbers tell them
  // apart.
  query.Name() = u"found";
  CViewWndClientResults* first = frame.OpenResultTab(query, Area::kKindDupes, false);
  CViewWndClientResults* second = frame.OpenResultTab(query, Area::kKindDupes, false);
  ASSERT_TRUE(first && second);
  first->ReloadFileWnd(false);
  second->ReloadFileWnd(false);
  // Opening and reloading the Result tabs must not have moved the selection; the steps begin with
  // the folders tab active.
  ASSERT_EQ(area->GetActiveClient(), &folders);
  // Looks a tab's index up at the moment of use instead of storing it, since SelectTab takes an
  // index while the test holds client pointers. A client that is no longer in the area gives -1.
  const auto tabOf = [&](const CWnd* client) {
    for (int i = 0; i < area->GetClientCount(); ++i)
      if (area->GetClient(i) == client) return i;
    return -1;
  };

  // These three objects are made before the table runs and are kept to its end. The later steps
  // thus show how an existing object reacts when the selected tab changes, its tab closes or the
  // view goes away.
  _com_ptr_t<IFileWindow> media = FileWindowObject(rkfwtMediaAndFolders);
  _com_ptr_t<IFileWindow> current = FileWindowObject(rkfwtCurrent);
  _com_ptr_t<IFileWindow> secondResult = FileWindowObject(rkfwtResult, second->GetNumber());
  ASSERT_TRUE(media && current && secondResult);
  const auto typeOf = [](IFileWindow* object) {
    // Starts from -7, which no expectation uses, so a get_Type that returned S_OK without writing
    // its result would be noticed.
    FileWindowType type = static_cast<FileWindowType>(-7);
    EXPECT_EQ(object->get_Type(&type), S_OK);
    return type;
  };
  const auto selectedOf = [](IFileWindow* object) {
    _com_ptr_t<IFiles> files;
    EXPECT_EQ(object->get_SelectedFiles(&files), S_OK);
    return FileWindowIdsOf(files.GetInterfacePtr());
  };

  // The steps share the window, the selection and the open tabs, and several start from what the
  // one before left. For instance, the step that adds display[7] expects display[3] to be selected
  // already. Moving or removing a row can break those that follow.
  const FileWindowStep steps[] = {
      {"a categories object opens the tab never opened once, and only once",
       [&] {
         _com_ptr_t<IFileWindow> object = FileWindowObject(rkfwtCategories);
         ASSERT_TRUE(object);
         BSTR title = nullptr;
         // A first member call is made before the tab is examined, so the checks below cover
         // making the object and using it together.
         ASSERT_EQ(object->get_Title(&title), S_OK);
         SysFreeString(title);
         EXPECT_EQ(area->GetActiveClient(), &categories);
         EXPECT_TRUE(categories.IsClientLoaded());
         // Going back to the folders tab makes a second switch visible: if get_InstanceID selected
         // the categories tab again, the active client would change.
         area->SelectTab(0);
         ASSERT_EQ(area->GetActiveClient(), &folders);
         LONG instance = 0;
         EXPECT_EQ(object->get_InstanceID(&instance), S_OK);
         // Only Result tabs are asked for by number here; the categories object reports -1 as its
         // instance.
         EXPECT_EQ(instance, -1);
         EXPECT_EQ(area->GetActiveClient(), &folders) << "a loaded tab is used in the background";
         EXPECT_EQ(typeOf(object), rkfwtCategories);
       }},
      {"the current object reports the folders tab",
       [&] {
         EXPECT_EQ(typeOf(current), rkfwtMediaAndFolders);
         BSTR title = nullptr;
         ASSERT_EQ(current->get_Title(&title), S_OK);
         EXPECT_EQ(plat::ToUtf8(title ? title : u""), plat::ToUtf8(folders.container.GetCaption().GetString()));
         SysFreeString(title);
       }},
      {"no focused file is Nothing with success",
       [&] {
         window->ClearFocus(false);
         ASSERT_EQ(window->GetFocusedFileId(), 0u);
         // The pointer starts out non-null, so finding null afterwards proves that the call wrote
         // its result and did not merely leave it alone.
         IFile* focused = FileWindowFile(1).Detach();
         const HRESULT hr = media->get_FocusedFile(&focused);
         EXPECT_EQ(hr, S_OK);
         EXPECT_EQ(focused, nullptr);
       }},
      {"Files lists the shown ids ascending whatever the window's order",
       [&] {
         _com_ptr_t<IFiles> files;
         ASSERT_EQ(media->get_Files(&files), S_OK);
         // Sorts a copy, because display itself must keep the window's order for the later steps.
         std::vector<UINT> ascending = display;
         std::sort(ascending.begin(), ascending.end());
         EXPECT_EQ(FileWindowIdsOf(files), ascending);
       }},
      {"SelectedFiles keeps the display order",
       [&] {
         // The ids are passed as positions 6, 1, 4 and must come back as 1, 4, 6. Neither the
         // order of the request nor ascending ids would generally give that result.
         window->SelectFileIds({display[6], display[1], display[4]}, 0);
         const std::vector<UINT> expected = {display[1], display[4], display[6]};
         ASSERT_EQ(FileWindowSelection(*window), expected);
         EXPECT_EQ(selectedOf(media), expected);
       }},
      {"FocusFile with ResetSelection leaves that file alone selected and focused",
       [&] {
         // display[3] is not among the three files the previous step selected, so a selection
         // holding it alone shows that those were cleared and not merely added to.
         ASSERT_EQ(media->FocusFile(FileWindowFile(display[3]), VARIANT_TRUE, VARIANT_TRUE), S_OK);
         EXPECT_EQ(FileWindowSelection(*window), std::vector<UINT>{display[3]});
         EXPECT_EQ(window->GetFocusedFileId(), display[3]);
         _com_ptr_t<IFile> focused;
         ASSERT_EQ(media->get_FocusedFile(&focused), S_OK);
         EXPECT_EQ(FileWindowIdOf(focused), display[3]);
       }},
      {"FocusFile by name with its defaults adds the file to the selection",
       [&] {
         _com_ptr_t<IFile> file = FileWindowFile(display[7]);
         // Called by name with only the file, which leaves the other two arguments to their
         // defaults. The cast to IDispatch makes the variant carry an object. The selection grows
         // from display[3] to display[3] and display[7], and the focus moves to the new file.
         ASSERT_EQ(apptest::Call(media, u"FocusFile", {_variant_t(static_cast<IDispatch*>(file.GetInterfacePtr()))}),
                   S_OK);
         EXPECT_EQ(FileWindowSelection(*window), (std::vector<UINT>{display[3], display[7]}));
         EXPECT_EQ(window->GetFocusedFileId(), display[7]);
       }},
      {"an empty SelectFiles selects nothing",
       [&] {
         // Two files are still selected at this point, so an empty result means the empty
         // collection replaced the selection and was not ignored.
         ASSERT_EQ(media->SelectFiles(FileWindowFiles({})), S_OK);
         EXPECT_TRUE(FileWindowSelection(*window).empty());
         EXPECT_TRUE(selectedOf(media).empty());
       }},
      {"SelectFiles selects exactly the files; ResetSelection clears them",
       [&] {
         // Passed as positions 8 and 0 and read back as 0 and 8: the window reports its selection
         // in display order, whatever the order of the collection.
         ASSERT_EQ(media->SelectFiles(FileWindowFiles({display[8], display[0]})), S_OK);
         EXPECT_EQ(FileWindowSelection(*window), (std::vector<UINT>{display[0], display[8]}));
         ASSERT_EQ(media->ResetSelection(), S_OK);
         EXPECT_TRUE(FileWindowSelection(*window).empty());
       }},
      {"arguments that are not a File or a Files object are refused",
       [&] {
         _com_ptr_t<IFiles> files = FileWindowFiles({display[0]});
         _com_ptr_t<IFile> file = FileWindowFile(display[0]);
         // The casts hand over live objects of the wrong interface, so the refusal has to come
         // from checking the object's kind. That gives E_POINTER, while a null file gives
         // E_INVALIDARG.
         EXPECT_EQ(media->FocusFile(reinterpret_cast<IFile*>(files.GetInterfacePtr()), VARIANT_TRUE, VARIANT_TRUE),
                   E_POINTER);
         EXPECT_EQ(media->SelectFiles(reinterpret_cast<IFiles*>(file.GetInterfacePtr())), E_POINTER);
         // The previous step ended with nothing selected, so an empty selection shows that the
         // refused calls changed nothing.
         EXPECT_TRUE(FileWindowSelection(*window).empty());
         EXPECT_EQ(media->FocusFile(nullptr, VARIANT_TRUE, VARIANT_TRUE), E_INVALIDARG);
       }},
      {"the current object reports a Result tab while it is selected",
       [&] {
         area->SelectTab(tabOf(first));
         ASSERT_EQ(area->GetActiveClient(), first);
         // Waits until the file window has taken on the query kind; selecting the tab alone does
         // not guarantee that it has by this point.
         ASSERT_TRUE(testsupport::PumpUntil([&] { return first->GetFileWnd()->GetKind() == VXFileWnd::eKindQuery; }));
         // The same object answered rkfwtMediaAndFolders earlier, so it finds its tab at each call
         // and does not keep the one that was selected when it was made.
         EXPECT_EQ(typeOf(current), rkfwtResult);
         _com_ptr_t<IFileWindow> result = FileWindowObject(rkfwtResult, first->GetNumber());
         ASSERT_TRUE(result);
         BSTR title = nullptr;
         ASSERT_EQ(result->get_Title(&title), S_OK);
         EXPECT_EQ(plat::ToUtf8(title ? title : u""), plat::ToUtf8(first->GetContainer()->GetCaption().GetString()));
         SysFreeString(title);
         area->SelectTab(0);
         EXPECT_EQ(typeOf(current), rkfwtMediaAndFolders);
       }},
      {"a closed Result tab fails every member but Type",
       [&] {
         // A successful call while the tab is open shows that the failures below come from closing
         // it and not from an object that never worked.
         BSTR title = nullptr;
         ASSERT_EQ(secondResult->get_Title(&title), S_OK);
         SysFreeString(title);
         area->CloseResultTabs(second, nullptr);
         // Clears any error object an earlier call may have left on this thread, so the check
         // below sees only what the failing get_Title leaves.
         SetErrorInfo(0, nullptr);
         title = nullptr;
         EXPECT_EQ(secondResult->get_Title(&title), E_FAIL);
         EXPECT_TRUE(FileWindowNoErrorInfo());
         // Non-null again beforehand: a failing call must still set its result to null.
         IFile* focused = FileWindowFile(1).Detach();
         EXPECT_EQ(secondResult->get_FocusedFile(&focused), E_FAIL);
         EXPECT_EQ(focused, nullptr);
         EXPECT_EQ(typeOf(secondResult), rkfwtResult);
       }},
      {"no object is made for an unknown type or a Result tab that does not exist; a Result tab needs its number",
       [&] {
         // Both requests succeed with a null object, since the helper also expects S_OK. The calls
         // below expect an error code and therefore go to the application object directly.
         EXPECT_FALSE(FileWindowObject(rkfwtUnknown));
         EXPECT_FALSE(FileWindowObject(rkfwtResult, 99));
         CApplication* application = shown.framed.program.App().GetApplicationObject();
         IFileWindow* none = nullptr;
         EXPECT_EQ(application->GetFileWindow(rkfwtResult, _variant_t::Error(DISP_E_PARAMNOTFOUND), &none), E_INVALIDARG);
         EXPECT_EQ(application->GetFileWindow(rkfwtResult, _variant_t(u"tab"), &none), E_INVALIDARG)
             << "an instance that is no number is -1";
         EXPECT_EQ(application->GetFileWindow(rkfwtMediaAndFolders, _variant_t(LONG(0)), nullptr), E_INVALIDARG)
             << "the result pointer is checked";
       }},
      {"without the database view the current object is of type 0 and every other member fails",
       [&] {
         // Takes the view away from every object made so far, so this step has to stay last: those
         // above need a working folders window.
         frame.SwitchViews(false, false);
         EXPECT_EQ(typeOf(current), rkfwtUnknown);
         BSTR title = nullptr;
         EXPECT_EQ(current->get_Title(&title), E_FAIL);
         _com_ptr_t<IFiles> files;
         // The media object was made while the view existed and worked until now, yet it fails
         // like the current one.
         EXPECT_EQ(media->get_Files(&files), E_FAIL);
         EXPECT_EQ(media->SetFocus(), E_FAIL);
         // The same request for number 99 gave no object in the step above. With no view to look
         // the number up in, the object is made and the failure shows at its first member call.
         _com_ptr_t<IFileWindow> later = FileWindowObject(rkfwtResult, 99);
         ASSERT_TRUE(later) << "made while no view can tell";
         EXPECT_EQ(later->get_Title(&title), E_FAIL);
       }},
  };
  for (const FileWindowStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    // An ASSERT inside a step returns only from that step's lambda. Without this check the loop
    // would go on with later steps on a state they do not expect.
    if (HasFatalFailure()) return;
  }
}
