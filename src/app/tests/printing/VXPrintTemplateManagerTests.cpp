// The catalogue of template files, over shared and user folders of the
// test's own with templates it writes (two groups and one differing only in
// case, a sub-folder, a damaged file, one without a name, previews named by
// the template and beside it, first-use templates), with the program in
// German:
// - the groups, their order and each record: kind, dynamic, id (a template
//   without a name uses one up), name and description in the language or the
//   fall-backs, previews in their order, never one outside the template's
//   folder; the group names;
// - the first-use templates put first once, missing files dropped when the
//   list is read, the user's folder made; the recently used list keeping ten,
//   moving repeats, removing and clearing, each change stored;
// - a save under the same name and under a new one;
// - deletion in a process of its own (the trash GIO finds): a user's
//   template and its own pictures go to the trash, a picture it only names
//   and the standard preview stay; the program's templates are refused with
//   nothing changed;
// - the program's own templates as installed: listed, first-use, and loading whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/printing/VXPrintPageTemplateManager.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/printing/VXPrintTemplateManager.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/LogFile.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using Manager = VXPrintTemplateManager;
using Texts = std::vector<std::pair<const char*, const char*>>;  // language, text

// The head of a template file, which is all the catalogue reads.
struct CatalogueTemplate {
  bool system = false;
  bool dynamic = false;
  Texts names, descriptions, groups, previews;
};

std::string CatalogueTexts(const char* element, const Texts& texts) {
  std::string out;
  for (const auto& [language, text] : texts)
    out += std::string("\t<") + element + " xml:lang=\"" + language + "\">" + text + "</" + element + ">\n";
  return out;
}

std::string CatalogueText(const CatalogueTemplate& t) {
  return std::string("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n") +
         "<orvidaprint-document vendor='orvida.org' version='1.0'>\n" + "\t<document-type>" +
         (t.dynamic ? "dynamic" : "static") + "</document-type>\n" + CatalogueTexts("name", t.names) +
         CatalogueTexts("description", t.descriptions) + CatalogueTexts("group", t.groups) +
         CatalogueTexts("preview-image", t.previews) + (t.system ? "\t<system-template>true</system-template>\n" : "") +
         (t.dynamic ? "" : "\t<database-id>{5A1E0000-0000-4000-8000-000000000001}</database-id>\n") +
         "</orvidaprint-document>\n";
}

// One record as the test reads it: paths relative to the test's folder.
struct CatalogueRecord {
  int kind;
  bool dynamic;
  std::string id, path, name, description;
  std::vector<std::string> previews;
  bool operator==(const CatalogueRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CatalogueRecord& r) {
  out << "{" << r.kind << (r.dynamic ? " dynamic" : "") << " #" << r.id << " " << r.path << " '" << r.name << "' '"
      << r.description << "' [";
  for (const std::string& p : r.previews) out << p << ";";
  return out << "]}";
}

class TemplateCatalogue : public ::testing::Test {
 public:
  static void SetUpTestSuite() { ASSERT_TRUE(printtest::LoadProgramResources(u"en")); }
  void SetUp() override {
    // The special folders are found only when they exist.
    fs::create_directories(dir_.Posix("shared"));
    fs::create_directories(dir_.Posix("config"));
    app_.SetLanguageForTesting(u"de");
    ASSERT_TRUE(Store().Open(dir_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"Ann");
  }
  void TearDown() override { Store().Close(); }
  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }

  static std::string SharedFolder() { return "shared/Quelltar/Orvida5/printing/"; }
  static std::string UserFolder() { return "config/Quelltar/Orvida5/printing/"; }
  void WriteFile(const std::string& relative, const std::string& content) const {
    fs::create_directories(fs::path(dir_.Posix(relative)).parent_path());
    std::ofstream(dir_.Posix(relative), std::ios::binary | std::ios::trunc) << content;
  }
  void WriteTemplate(const std::string& relative, const CatalogueTemplate& t) const {
    WriteFile(relative, CatalogueText(t));
  }
  CString Win(const std::string& relative) const {
    std::u16string path = dir_.Win(plat::FromUtf8(relative));
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return CString(path.c_str());
  }
  // A path of the test's folder relative to it, with slashes; others as they are.
  std::string Rel(const CString& path) const {
    std::string text = printtest::Utf8(path);
    const std::string base = printtest::Utf8(CString(dir_.Win().c_str())) + "\\";
    if (text.rfind(base, 0) == 0) text = text.substr(base.size());
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  }
  std::vector<std::string> Rels(const std::vector<CString>& paths) const {
    std::vector<std::string> out;
    for (const CString& p : paths) out.push_back(Rel(p));
    return out;
  }
  std::vector<CatalogueRecord> Group(const Manager& manager, const char16_t* name) const {
    std::vector<CatalogueRecord> out;
    const auto found = manager.GetTemplateGroups().find(name);
    if (found == manager.GetTemplateGroups().end()) return out;
    for (const Manager::STemplateInfo& r : found->second)
      out.push_back({r.Kind, r.Dynamic, printtest::Utf8(r.Id), Rel(r.Path), printtest::Utf8(r.Name),
                     printtest::Utf8(r.Description), Rels(r.Previews)});
    return out;
  }
  std::vector<std::string> StoredRecentlyUsed() const {
    std::vector<CString> stored;
    Store().GetStringVectorU(Manager::kRecentlyUsedKey, stored);
    return Rels(stored);
  }
  CString IdOf(const Manager& manager, const std::string& relative) const {
    Manager::SPosition position;
    return manager.FindTemplateByPath(Win(relative), position) ? manager.GetTemplate(position)->Id : CString();
  }
  // The standard preview as the records hold it (a path outside the test's
  // folder, with slashes), and where it lies.
  std::string StandardPreview() const { return Rel(StandardPreviewWin()); }
  static std::string StandardPreviewFile() { return plat::ToPosixPath(StandardPreviewWin().GetString()).value_or(""); }
  static CString StandardPreviewWin() {
    CString file;
    CRKResManager::Instance()->GetBitmapFileName(Manager::kStandardPreviewBitmap, file);
    return file;
  }

  // The catalogue's templates: three of the program's named first-use or
  // not, one of the shared folder that is not flagged, a user's one, a
  // damaged file and one without a name.
  void WriteCatalogue() const {
    const std::string shared = SharedFolder();
    WriteTemplate(shared + "Calendar.rkptx",
                  {true, false, {{"en", "Calendar"}, {"de", "Kalender"}}, {{"de", "Monate"}}, {{"en", "Calendars"}},
                   {{"de", "Calendar_missing.png"}, {"de", "Calendar_de.png"}, {"en", "Calendar_en.png"}}});
    for (const char* picture : {"Calendar_de.png", "Calendar_en.png", "Calendar.png"}) WriteFile(shared + picture, "p");
    WriteTemplate(shared + "Cards.rkptx", {false, false, {{"fr", "Cartes"}}, {}, {{"", "albums"}}, {}});
    WriteFile(shared + "Cards.jpg", "p");
    WriteFile(shared + "Cards.gif", "p");
    WriteTemplate(shared + "MY_FIRST_A.rkptx", {true, true, {{"en", "Zebra album"}}, {}, {{"en", "Albums"}}, {}});
    WriteFile(shared + "broken.rkptx", "<orvidaprint-document><name>");
    WriteTemplate(shared + "noname.rkptx", {true, false, {{"en", ""}}, {}, {{"en", "Albums"}}, {}});
    WriteTemplate(shared + "sub/My_First_B.rkptx",
                  {true, false, {{"en", "Apple album"}}, {}, {{"en", "Albums"}}, {{"en", "..\\Calendar.png"}}});
    WriteTemplate(UserFolder() + "Mine.rkptx",
                  {false, false, {{"de", "Geburtstag"}}, {}, {{"en", "Albums"}},
                   {{"en", "..\\..\\..\\..\\photos\\holiday.jpg"}, {"en", "Other.png"}}});
    WriteFile("photos/holiday.jpg", "photo");
    WriteFile(UserFolder() + "Other.png", "p");
    WriteFile(UserFolder() + "Mine.gif", "p");
  }

  testsupport::TestFolder dir_;
  testsupport::ScopedEnv shared_{"XDG_DATA_DIRS", dir_.Posix("shared").c_str()};
  testsupport::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.Posix("config").c_str()};
  COrvidaApp app_;
};

TEST_F(TemplateCatalogue, GroupsHoldTheirTemplatesInOrderWithNamesAndPreviews) {
  WriteCatalogue();
  Manager manager;
  ASSERT_TRUE(manager.LoadTemplates(nullptr));
  const std::string shared = SharedFolder(), user = UserFolder();
  const std::string standard = StandardPreview();
  ASSERT_TRUE(fs::exists(StandardPreviewFile())) << standard;

  // Listed by path: Calendar 1, Cards 2, MY_FIRST_A 3, the damaged file
  // none, the nameless 4, the sub-folder's 5, then the user's 6.
  EXPECT_EQ(Group(manager, u"Albums"),
            (std::vector<CatalogueRecord>{
                {1, false, "5", shared + "sub/My_First_B.rkptx", "Apple album", "", {standard}},
                {1, true, "3", shared + "MY_FIRST_A.rkptx", "Zebra album", "", {standard}},
                {2, false, "6", user + "Mine.rkptx", "Geburtstag", "", {user + "Other.png", user + "Mine.gif"}},
            }));
  EXPECT_EQ(Group(manager, u"Calendars"),
            (std::vector<CatalogueRecord>{{1, false, "1", shared + "Calendar.rkptx", "Kalender", "Monate",
                                           {shared + "Calendar_de.png", shared + "Calendar.png"}}}));
  EXPECT_EQ(Group(manager, u"albums"),
            (std::vector<CatalogueRecord>{{2, false, "2", shared + "Cards.rkptx", "Cartes", "", {shared + "Cards.jpg"}}}));
  EXPECT_EQ(manager.GetTemplateGroups().size(), 3u);

  std::vector<CString> groups;
  manager.GetGroups(groups);
  EXPECT_EQ(Rels(groups), (std::vector<std::string>{"Albums", "Calendars", "albums"}));

  Manager::SPosition position;
  EXPECT_FALSE(manager.FindTemplate(u"4", position)) << "the nameless template is not listed";
  ASSERT_TRUE(manager.FindTemplate(u"6", position));
  EXPECT_EQ(printtest::Utf8(position.Group), "Albums");
  EXPECT_EQ(position.Index, 2u);
  EXPECT_FALSE(manager.FindTemplateByPath(Win(shared + "broken.rkptx"), position));
  EXPECT_FALSE(manager.FindTemplateByPath(Win(shared + "cards.rkptx"), position)) << "paths compare exactly";
  EXPECT_FALSE(manager.FindTemplate(u"06", position));
}

TEST_F(TemplateCatalogue, FirstUseTemplatesGoFirstOnceAndMissingFilesDropOut) {
  WriteCatalogue();
  const std::string shared = SharedFolder();
  const std::vector<std::string> firstUse{shared + "sub/My_First_B.rkptx", shared + "MY_FIRST_A.rkptx"};
  {
    Manager manager;
    ASSERT_TRUE(manager.LoadTemplates(nullptr));
    EXPECT_EQ(Rels(manager.GetRecentlyUsed()), firstUse);
    EXPECT_EQ(StoredRecentlyUsed(), firstUse);
  }
  {
    Manager manager;
    ASSERT_TRUE(manager.LoadTemplates(nullptr));
    EXPECT_EQ(Rels(manager.GetRecentlyUsed()), firstUse) << "the stored list is not added to again";
    manager.RemoveLRU(IdOf(manager, shared + "sub/My_First_B.rkptx"));
    manager.RemoveLRU(IdOf(manager, shared + "MY_FIRST_A.rkptx"));
    EXPECT_TRUE(StoredRecentlyUsed().empty());
  }
  {
    Manager manager;
    ASSERT_TRUE(manager.LoadTemplates(nullptr));
    EXPECT_TRUE(manager.GetRecentlyUsed().empty()) << "an empty stored list is no first use";
    manager.AddLRU(IdOf(manager, shared + "Calendar.rkptx"));
    manager.AddLRU(IdOf(manager, shared + "MY_FIRST_A.rkptx"));
  }
  fs::remove(dir_.Posix(shared + "Calendar.rkptx"));
  Manager manager;
  ASSERT_TRUE(manager.LoadTemplates(nullptr));
  EXPECT_EQ(Rels(manager.GetRecentlyUsed()), (std::vector<std::string>{shared + "MY_FIRST_A.rkptx"}));
}

TEST_F(TemplateCatalogue, TheRecentlyUsedListKeepsTenAndEveryChangeIsStored) {
  // Twelve templates of the shared folder, not flagged as the program's.
  std::vector<std::string> paths;
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "T" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    paths.push_back(SharedFolder() + "set/" + name + ".rkptx");
    WriteTemplate(paths.back(), {false, true, {{"en", name.c_str()}}, {}, {{"en", "Set"}}, {}});
  }
  ASSERT_FALSE(fs::exists(dir_.Posix(UserFolder())));
  Manager manager;
  ASSERT_TRUE(manager.LoadTemplates(nullptr));
  EXPECT_TRUE(fs::is_directory(dir_.Posix(UserFolder()))) << "the user's folder is made when missing";
  EXPECT_TRUE(manager.GetRecentlyUsed().empty());

  for (const std::string& path : paths) manager.AddLRU(IdOf(manager, path));
  const std::vector<std::string> newest{paths[11], paths[10], paths[9], paths[8], paths[7],
                                        paths[6],  paths[5],  paths[4], paths[3], paths[2]};
  EXPECT_EQ(Rels(manager.GetRecentlyUsed()), newest);
  EXPECT_EQ(StoredRecentlyUsed(), newest);

  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> list;
  };
  const std::vector<Step> steps = {
      {"a template in the list moves to the front", [&] { manager.AddLRU(IdOf(manager, paths[4])); },
       {paths[4], paths[11], paths[10], paths[9], paths[8], paths[7], paths[6], paths[5], paths[3], paths[2]}},
      {"an unknown id changes nothing", [&] { manager.AddLRU(u"99"); },
       {paths[4], paths[11], paths[10], paths[9], paths[8], paths[7], paths[6], paths[5], paths[3], paths[2]}},
      {"one is removed", [&] { manager.RemoveLRU(IdOf(manager, paths[9])); },
       {paths[4], paths[11], paths[10], paths[8], paths[7], paths[6], paths[5], paths[3], paths[2]}},
      {"one not in the list is not removed", [&] { manager.RemoveLRU(IdOf(manager, paths[0])); },
       {paths[4], paths[11], paths[10], paths[8], paths[7], paths[6], paths[5], paths[3], paths[2]}},
      {"a dropped one comes back first", [&] { manager.AddLRU(IdOf(manager, paths[0])); },
       {paths[0], paths[4], paths[11], paths[10], paths[8], paths[7], paths[6], paths[5], paths[3], paths[2]}},
      {"cleared", [&] { manager.ClearLRU(); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(Rels(manager.GetRecentlyUsed()), step.list);
    EXPECT_EQ(StoredRecentlyUsed(), step.list);
  }
}

TEST_F(TemplateCatalogue, SavingKeepsOneRecordUnderANewIdAndANewNameAddsOne) {
  const std::string user = UserFolder();
  WriteTemplate(user + "Zoo.rkptx", {false, true, {{"en", "Zoo"}}, {}, {{"en", "Trips"}}, {}});
  auto document = std::make_shared<VXPrintTemplateDocument>();
  document->Props.DocumentType = VXPrintTemplateDocument::eDocumentDynamic;
  document->Props.Names = {VXLangString(u"en", u"Zebra trip")};
  document->Props.Groups = {VXLangString(u"en", u"Trips")};
  VXPrintTemplateLoader writer(nullptr);
  ASSERT_TRUE(writer.StoreTemplate(Win(user + "Trip.rkptx"), document, true, nullptr, nullptr));
  document->FilePath = Win(user + "Trip.rkptx");

  Manager manager;
  ASSERT_TRUE(manager.LoadTemplates(nullptr));
  const CString before = IdOf(manager, user + "Trip.rkptx");
  ASSERT_FALSE(before.IsEmpty());
  const auto names = [&](const char16_t* group) {
    std::vector<std::string> out;
    for (const CatalogueRecord& r : Group(manager, group)) out.push_back(r.name + "@" + r.path);
    return out;
  };
  EXPECT_EQ(names(u"Trips"), (std::vector<std::string>{"Zebra trip@" + user + "Trip.rkptx", "Zoo@" + user + "Zoo.rkptx"}));

  // Saved under its own name with a new name: re-sorted, one record, a new id, first in the list.
  document->Props.Names = {VXLangString(u"en", u"Alpine trip")};
  ASSERT_TRUE(writer.StoreTemplate(document->FilePath, document, true, nullptr, nullptr));
  ASSERT_TRUE(manager.UpdateTemplate(document, true));
  EXPECT_EQ(names(u"Trips"), (std::vector<std::string>{"Alpine trip@" + user + "Trip.rkptx", "Zoo@" + user + "Zoo.rkptx"}));
  const CString after = IdOf(manager, user + "Trip.rkptx");
  EXPECT_NE(after, before);
  Manager::SPosition position;
  EXPECT_FALSE(manager.FindTemplate(before, position));
  EXPECT_EQ(Rels(manager.GetRecentlyUsed()), (std::vector<std::string>{user + "Trip.rkptx"}));

  // Saved under a new name into another group, then added once more: one record.
  document->Props.Groups = {VXLangString(u"en", u"Holidays")};
  document->FilePath = Win(user + "Trip copy.rkptx");
  ASSERT_TRUE(writer.StoreTemplate(document->FilePath, document, true, nullptr, nullptr));
  ASSERT_TRUE(manager.AddTemplate(false, document));
  ASSERT_TRUE(manager.AddTemplate(true, document));
  EXPECT_EQ(names(u"Holidays"), (std::vector<std::string>{"Alpine trip@" + user + "Trip copy.rkptx"}));
  EXPECT_EQ(names(u"Trips").size(), 2u);
  EXPECT_EQ(Rels(manager.GetRecentlyUsed()), (std::vector<std::string>{user + "Trip copy.rkptx", user + "Trip.rkptx"}));

  // An update of a path the catalogue does not hold adds it; a file that cannot be read is not.
  document->FilePath = Win(user + "Later.rkptx");
  ASSERT_TRUE(writer.StoreTemplate(document->FilePath, document, true, nullptr, nullptr));
  EXPECT_TRUE(manager.UpdateTemplate(document, false));
  EXPECT_EQ(names(u"Holidays").size(), 2u);
  document->FilePath = Win(user + "Gone.rkptx");
  EXPECT_FALSE(manager.AddTemplate(false, document));
}

// The trash GIO finds under the process's XDG_DATA_HOME: where the trashed
// files came from, relative to the test's folder.
std::vector<std::string> CatalogueTrashed(const std::string& home, const std::string& base) {
  std::vector<std::string> out;
  const fs::path info = home + "/Trash/info";
  if (!fs::exists(info)) return out;
  for (const auto& entry : fs::directory_iterator(info)) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Path=", 0) == 0 && line.compare(5, base.size() + 1, base + "/") == 0)
        out.push_back(line.substr(5 + base.size() + 1));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(TemplateCatalogue, DeletingTakesTheTemplateAndItsOwnPicturesOnlyAndNeverTheProgramsOwn) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv trash("XDG_DATA_HOME", dir_.Posix("data").c_str());
  app_.GetLog()->Open(dir_.Win(u"app.log").c_str(), 10);
  WriteCatalogue();
  const std::string shared = SharedFolder(), user = UserFolder();
  WriteTemplate(user + "Plain.rkptx", {false, true, {{"en", "Plain"}}, {}, {}, {}});
  Manager manager;
  ASSERT_TRUE(manager.LoadTemplates(nullptr));
  manager.AddLRU(IdOf(manager, user + "Mine.rkptx"));
  const std::vector<std::string> listed = Rels(manager.GetRecentlyUsed());
  ASSERT_EQ(listed.size(), 3u);

  // The program's templates, flagged or only in its folder, and an unknown id.
  for (const std::string& refused : {shared + "MY_FIRST_A.rkptx", shared + "Cards.rkptx"}) {
    SCOPED_TRACE(refused);
    const CString id = IdOf(manager, refused);
    ASSERT_FALSE(id.IsEmpty());
    EXPECT_FALSE(manager.DeleteTemplate(id));
    Manager::SPosition position;
    EXPECT_TRUE(manager.FindTemplate(id, position));
    EXPECT_TRUE(fs::exists(dir_.Posix(refused)));
  }
  EXPECT_FALSE(manager.DeleteTemplate(u"99"));
  EXPECT_EQ(Rels(manager.GetRecentlyUsed()), listed);
  EXPECT_TRUE(CatalogueTrashed(dir_.Posix("data"), dir_.Posix("")).empty());

  // The user's template: it and the picture beside it go; the picture in its
  // folder under another name and the photo it names elsewhere stay.
  const CString mine = IdOf(manager, user + "Mine.rkptx");
  ASSERT_TRUE(manager.DeleteTemplate(mine));
  Manager::SPosition position;
  EXPECT_FALSE(manager.FindTemplate(mine, position));
  EXPECT_EQ(Rels(manager.GetRecentlyUsed()), (std::vector<std::string>{listed[1], listed[2]}));
  EXPECT_EQ(StoredRecentlyUsed(), (std::vector<std::string>{listed[1], listed[2]}));
  EXPECT_TRUE(fs::exists(dir_.Posix("photos/holiday.jpg")));
  EXPECT_TRUE(fs::exists(dir_.Posix(user + "Other.png")));
  // A template with the standard preview leaves it where it is.
  ASSERT_TRUE(manager.DeleteTemplate(IdOf(manager, user + "Plain.rkptx")));
  EXPECT_TRUE(fs::exists(StandardPreviewFile()));
  EXPECT_EQ(CatalogueTrashed(dir_.Posix("data"), dir_.Posix("")),
            (std::vector<std::string>{user + "Mine.gif", user + "Mine.rkptx", user + "Plain.rkptx"}));
  EXPECT_EQ(Group(manager, u"Albums").size(), 2u);
  app_.GetLog()->Close();
  const std::string log = testsupport::LogFileAsUtf8(dir_.Posix("app.log"));
  EXPECT_NE(log.find("is not the template's own and stays"), std::string::npos) << log;
}

TEST_F(TemplateCatalogue, TheProgramsOwnTemplatesAreListedFirstUsedAndLoadWhole) {
  const std::string share = testsupport::OwnProgramFolder() + "/../share";
  testsupport::ScopedEnv installed("XDG_DATA_DIRS", share.c_str());
  app_.GetLog()->Open(dir_.Win(u"app.log").c_str(), 10);
  Manager manager;
  ASSERT_TRUE(manager.LoadTemplates(nullptr));
  ASSERT_FALSE(manager.GetRecentlyUsed().empty());
  size_t system = 0;
  for (const auto& [group, records] : manager.GetTemplateGroups())
    for (const Manager::STemplateInfo& record : records) {
      SCOPED_TRACE(printtest::Utf8(record.Path));
      EXPECT_EQ(record.Kind, Manager::eKindSystem);
      EXPECT_FALSE(record.Previews.empty());
      ++system;
      auto document = std::make_shared<VXPrintTemplateDocument>();
      ASSERT_TRUE(Manager::LoadDocument(record.Path, document)) << (app_.GetLog()->Close(), testsupport::LogFileAsUtf8(dir_.Posix("app.log")));
      std::vector<std::shared_ptr<VXPrintTemplatePage>> pages;
      document->GetAllPages(pages);
      ASSERT_FALSE(pages.empty());
      EXPECT_FALSE(pages.front()->Containers.empty());
    }
  EXPECT_GE(system, 1u);
  // The contact sheet in German, its picture and caption repeated over its 4 x 3 grid.
  Manager::SPosition position;
  const CString sheet = manager.GetRecentlyUsed().front();
  ASSERT_TRUE(manager.FindTemplateByPath(sheet, position));
  EXPECT_EQ(printtest::Utf8(manager.GetTemplate(position)->Name), "Kontaktbogen");
  EXPECT_TRUE(manager.GetTemplate(position)->Dynamic);
  auto document = std::make_shared<VXPrintTemplateDocument>();
  ASSERT_TRUE(Manager::LoadDocument(sheet, document));
  const auto& pages = document->Props.Sections[VXPrintTemplateDocument::eSectionGroupPage].Pages;
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]->Containers.size(), 24u);
  // The manager's page layouts are loaded with it.
  ASSERT_NE(manager.GetPageTemplateManager(), nullptr);
  EXPECT_EQ(manager.GetPageTemplateManager()->GetTemplates().size(), 43u);
}

TEST(TemplateCatalogueProgress, TheProgressDialogHandlesItsMessagesWhileTheFilesAreRead) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  fs::create_directories(dir.Posix("shared/Quelltar/Orvida5/printing"));
  fs::create_directories(dir.Posix("config"));
  testsupport::ScopedEnv shared("XDG_DATA_DIRS", dir.Posix("shared").c_str());
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.Posix("config").c_str());
  dir.Write("shared/Quelltar/Orvida5/printing/One.rkptx",
            CatalogueText({true, true, {{"en", "One"}}, {}, {{"en", "Set"}}, {}}));
  busytest::Program program(dir);
  ASSERT_TRUE(program.Started());
  CRKProgressDialogHelper helper(true, false, 500, true, &program.Frame());
  ASSERT_NE(helper.GetDialog(), nullptr);
  const HWND dialog = helper.GetDialog()->GetSafeHwnd();
  const UINT probe = ::RegisterWindowMessageW(u"TemplateCatalogueProbe");
  ASSERT_TRUE(::PostMessageW(dialog, probe, 0, 0));
  MSG msg;
  ASSERT_TRUE(::PeekMessageW(&msg, dialog, probe, probe, PM_NOREMOVE));

  Manager manager;
  ASSERT_TRUE(manager.LoadTemplates(&helper));
  EXPECT_EQ(manager.GetTemplateGroups().size(), 1u);
  EXPECT_FALSE(::PeekMessageW(&msg, dialog, probe, probe, PM_NOREMOVE)) << "the dialog's message waits still";
}

}  // namespace
