// The Database object's print members in the program around its main frame,
// over a catalogue of picture files the test writes, with template folders
// of the test's own (the program's and the user's) and a print queue whose
// target is page image files:
// - each member queues a job of its kind, seen through the pages the queue
//   lays out for it (a page a file of a template that takes one file a
//   page); the pages of a job of three files appear as files; an empty
//   Files is queued like any other; a missing template is E_FAIL without
//   error information;
// - the user's templates as "name|description|file", texts joined as they
//   are; only the program's own give the array type without array.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi/WinSpool.h"
#include "imgsdk/ImagingSdk.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/atlclasses/CollectionsScript.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/Folder.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "src/app/tests/tasks/FileTasksTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using DatabasePrintStrings = std::vector<std::string>;

// A template that takes one file a page, named and described as given.
void DatabasePrintWriteTemplate(const std::string& path, const char16_t* name, const char16_t* description,
                                DWORD flags = 0) {
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.DocumentType = VXPrintTemplateDocument::eDocumentDynamic;
  document->Props.Flags = flags;
  document->Props.PaperId = 0;
  document->Props.Width = 5.8f;
  document->Props.Height = 8.3f;
  document->Props.Names = {VXLangString(u"en", name)};
  document->Props.Descriptions = {VXLangString(u"en", description)};
  auto page = std::make_shared<VXPrintTemplatePage>(document);
  page->Data.Section = VXPrintTemplateDocument::eSectionGroupPage;
  page->Data.Guid = u"{sheet}";
  auto picture = std::make_shared<VXPrintTemplateContainerFile>(page);
  picture->Data.Guid = u"{picture}";
  picture->Data.Flags |= VXPrintTemplateContainer::eFlagConsumesFile;
  EXPECT_TRUE(page->AddContainer(picture, true));
  document->Props.Sections[VXPrintTemplateDocument::eSectionGroupPage].Pages.push_back(page);
  fs::create_directories(fs::path(path).parent_path());
  VXPrintTemplateLoader writer(nullptr);
  const auto windows = plat::ToWindowsPath(path);
  ASSERT_TRUE(windows);
  ASSERT_TRUE(writer.StoreTemplate(windows->c_str(), document, true, nullptr, nullptr));
}

bool DatabasePrintHasErrorInfo() {
  IErrorInfo* info = nullptr;
  const bool has = GetErrorInfo(0, &info) == S_OK && info != nullptr;
  if (info) info->Release();
  return has;
}

DatabasePrintStrings DatabasePrintEntries(const std::string& folder) {
  DatabasePrintStrings names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void DatabasePrintPump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace

TEST(DatabasePrint, EachMemberQueuesAJobOfItsKindAndTheUsersTemplatesAreListed) {
  if (!testsupport::InFreshProcess()) return;
  // Template folders of the test's own, set before any thread of the program runs.
  testsupport::TestFolder places;
  testsupport::ScopedEnv shared("XDG_DATA_DIRS", places.Posix("shared").c_str());
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", places.Posix("config").c_str());
  const std::string system = places.Posix("shared/Quelltar/Orvida5/printing/House.rkptx");
  const std::string user = places.Posix("config/Quelltar/Orvida5/printing/Sheets.rkptx");
  DatabasePrintWriteTemplate(system, u"House", u"The program's", VXPrintTemplateDocument::eFlagSystemTemplate);
  DatabasePrintWriteTemplate(user, u"Contact|sheet", u"Three|up");

  filetaskstest::Program program;
  ASSERT_TRUE(program.ready);
  CRegisteredLibraryForTesting library(program.db.Folder().Posix("classes.reg"));
  const UINT folder = program.db.AddFolder("prints");
  const auto png = testsupport::PngBytes(testsupport::Picture::Filled(60, 40, 0xFF3366CCu));
  std::vector<UINT> ids;
  for (const char* name : {"a.png", "b.png", "c.png"})
    ids.push_back(program.db.AddFile(folder, std::string("prints/") + name, std::string(png.begin(), png.end())));
  // A category of two of them.
  CRKGroup5 pair;
  pair.Name() = u"Pair";
  ASSERT_EQ(program.Engine().AddGroup(&pair, false), 10001u);
  ASSERT_EQ(program.Engine().AddGroupFiles(pair.Oid(), std::vector<UINT>{ids[0], ids[2]}, false, 0), 10001u);

  plat::gdi::SetPrintServerForTesting("127.0.0.1:" + std::to_string(testsupport::FreeLoopbackPort()));
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(program.db.Folder().Win(u"queue.txt"), 10));
  VXPrintQueue queue(&log);
  std::vector<UINT> laidOut;  // the pages of each job queued
  const std::string out = program.db.Folder().Posix("out");
  queue.SetTargetChooser([&](CWnd*, UINT pages, std::unique_ptr<VXPERenderContext>& target) {
    laidOut.push_back(pages);
    target = std::make_unique<VXPERenderContext>(&log);
    target->Target = VXPERenderContext::eTargetImageFiles;
    target->Resolution = CSize(50, 50);
    target->OutputFolder = CString((program.db.Folder().Win(u"out\\job") +
                                    plat::FromUtf8(std::to_string(laidOut.size())) + u"\\").c_str());
    target->FileName = u"sheet";
    target->OutputFormat = plat::img::kFormatPNG;
    target->ColorProfile = VXPERenderContext::eProfileNone;
    return IDOK;
  });
  program.framed.program.App().LendPrintQueueForTesting(&queue);
  ASSERT_TRUE(queue.Start());

  _com_ptr_t<IDatabase> database;
  database.Attach(RKNewScriptObject<CDatabase>());
  const auto files = [](const std::vector<UINT>& list) {
    _com_ptr_t<IFiles> made;
    made.Attach(RKNewScriptObject<CFilesScript>(list));
    return made;
  };
  const auto folders = [](const std::vector<UINT>& list) {
    _com_ptr_t<IRKFolders> made;
    made.Attach(RKNewScriptObject<CFolders>(list));
    return made;
  };
  const auto categories = [](const std::vector<UINT>& list) {
    _com_ptr_t<ICategories> made;
    made.Attach(RKNewScriptObject<CCategories>(list));
    return made;
  };
  const auto collections = [] {
    _com_ptr_t<ICollections> made;
    CCollectionsScript* list = RKNewScriptObject<CCollectionsScript>();
    list->SetIds({});
    made.Attach(list);
    return made;
  };
  apptest::Bstr sheets(user);
  apptest::Bstr missing(program.db.Folder().Posix("none.rkptx"));
  struct Case {
    const char* name;
    std::function<HRESULT(BSTR)> call;
    BSTR templateFile;
    HRESULT result;
    std::vector<UINT> pages;  // laid out for the job; none when nothing was queued
  };
  const Case cases[] = {
      {"three files", [&](BSTR t) { return database->PrintFiles(t, files(ids)); }, sheets, S_OK, {3}},
      {"no files", [&](BSTR t) { return database->PrintFiles(t, files({})); }, sheets, S_OK, {0}},
      {"a folder of three", [&](BSTR t) { return database->PrintFolders(t, folders({folder})); }, sheets, S_OK, {3}},
      {"a category of two", [&](BSTR t) { return database->PrintCategories(t, categories({pair.Oid()})); }, sheets,
       S_OK, {2}},
      // Nothing to lay out: the queue takes no job of no group.
      {"no categories", [&](BSTR t) { return database->PrintCategories(t, categories({})); }, sheets, E_FAIL, {}},
      {"no collections", [&](BSTR t) { return database->PrintCollections(t, collections()); }, sheets, E_FAIL, {}},
      {"files, no template", [&](BSTR t) { return database->PrintFiles(t, files(ids)); }, missing, E_FAIL, {}},
      {"folders, no template", [&](BSTR t) { return database->PrintFolders(t, folders({folder})); }, missing, E_FAIL,
       {}},
      {"categories, no template", [&](BSTR t) { return database->PrintCategories(t, categories({pair.Oid()})); },
       missing, E_FAIL, {}},
      {"collections, no template", [&](BSTR t) { return database->PrintCollections(t, collections()); }, missing,
       E_FAIL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    laidOut.clear();
    // The last job's worker may still be taking away its temporary file.
    ASSERT_TRUE(testsupport::Eventually([&] {
      std::error_code failed;
      fs::remove_all(out, failed);
      return !fs::exists(out);
    }));
    EXPECT_EQ(c.call(c.templateFile), c.result);
    if (FAILED(c.result)) {
      EXPECT_FALSE(DatabasePrintHasErrorInfo());
    }
    EXPECT_EQ(laidOut, c.pages);
    if (c.pages.empty() || c.pages.front() == 0) continue;
    // The queue's worker writes the pages after the member returned.
    EXPECT_TRUE(testsupport::Eventually([&] {
      DatabasePrintPump();
      return DatabasePrintEntries(out + "/job1").size() == c.pages.front();
    })) << testsupport::LogFileAsUtf8(program.db.Folder().Posix("queue.txt"));
  }
  queue.Stop();
  program.framed.program.App().LendPrintQueueForTesting(nullptr);
  plat::gdi::SetPrintServerForTesting("");

  // The user's template only, its texts as they are, its file as typed here.
  VARIANT templates;
  ASSERT_EQ(database->PrintGetTemplates(&templates), S_OK);
  EXPECT_EQ(apptest::TextsOf(templates), DatabasePrintStrings{"Contact|sheet|Three|up|" + user});
  fs::remove(user);
  VARIANT none;
  ASSERT_EQ(database->PrintGetTemplates(&none), S_OK);
  EXPECT_EQ(apptest::TextsOf(none), DatabasePrintStrings{"<no array>"});
}
