// The HTML template descriptors as one table of folders the test writes
// (a user and a system folder under the app-panel folder the setting
// "app.shfhtmlpanel" names), read in English and in German: which records
// stay, in which order, with what they say, which template a file gets,
// and what the log says of the descriptors that do not load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "src/app/panes/RKHTMLTemplateManager.h"
#include "engine/query/RKVarParser.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "win32/TextConv.h"

namespace {

// A null text means that DescriptorText supplies the content under the same file name. Only the
// two descriptors that don't fit the usual form carry their text here.
struct Descriptor {
  const char* file;  // below the app-panel folder
  const char* xml;   // the whole file
};

// Wraps the given elements in a well-formed file with the expected root element, so each record
// spells out just what matters for it.
std::string Record(const std::string& inner) {
  return "<?xml version='1.0' encoding='utf-8'?>\n<orvida_html_template version='1'>" + inner +
         "</orvida_html_template>\n";
}

// The names are chosen for their order: within a folder the records follow the file names, and
// user records come before system ones. That order decides which of two matching templates wins.
// The broken file lacks its closing root tag; the one with the other root is well formed, but is
// not a template.
const Descriptor kDescriptors[] = {
    // user folder, in name order
    {"user/a_info.xml", nullptr},
    {"user/b_viewer.xml", nullptr},
    {"user/c_broken.xml", "<?xml version='1.0'?><orvida_html_template><name>Broken</name>"},
    {"user/d_nohtml.xml", nullptr},
    {"user/e_later.xml", nullptr},
    {"user/f_default.xml", nullptr},
    // system folder
    {"system/a_info_en.xml", nullptr},
    {"system/b_default_en.xml", nullptr},
    {"system/c_viewer.xml", nullptr},
    {"system/d_other_root.xml", "<?xml version='1.0'?><other><html_file>page.html</html_file></other>"},
};

// The texts mix in the irregular input that the manager has to tidy: blanks around values, an
// empty mask, a language of one character, an unknown kind, mixed case. A name that isn't listed
// gives an empty text.
std::string DescriptorText(const std::string& file) {
  if (file == "user/a_info.xml") return Record("<name>Info</name><html_file>page.html</html_file><file_mask>\\.TIF</file_mask>");
  if (file == "user/b_viewer.xml")
    return Record("<name>Viewer</name><app_type>App </app_type><lang>x</lang><html_file>page.html</html_file>"
                  "<file_mask> \\.jpg </file_mask><file_mask></file_mask><description>Lists files</description>");
  // Names a page that the fixture never writes, so the record has to be dropped and logged.
  if (file == "user/d_nohtml.xml") return Record("<name>No page</name><html_file>missing.html</html_file>");
  // The mask \.JP.? matches ".JPG", as \.JPG in the viewer's record does, so IMG_1.jpg has two
  // candidates and their order has to decide.
  if (file == "user/e_later.xml")
    return Record("<name>Later</name><app_type>template</app_type><html_file>later.html</html_file>"
                  "<file_mask>\\.JP.?</file_mask><format_tag> jpeg </format_tag><class>image</class>");
  if (file == "user/f_default.xml")
    return Record("<name>Plain default</name><default>yes</default><html_file>page.html</html_file>");
  if (file == "system/a_info_en.xml")
    return Record("<name>Info</name><lang> en </lang><app_type>odd</app_type><html_file>info.html</html_file>");
  if (file == "system/b_default_en.xml")
    return Record("<name>Default</name><default> 1 </default><lang>EN</lang><lang>fr</lang><html_file>default.html</html_file>");
  if (file == "system/c_viewer.xml") return Record("<name>Viewer</name><html_file>sub\\viewer.html</html_file>");
  return {};
}

class HTMLTemplateManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside the fresh process nothing is built and program_ stays null, which TearDown relies
    // on.
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
    for (const Descriptor& d : kDescriptors) Write(d.file, d.xml ? d.xml : DescriptorText(d.file));
    // Every page that a kept record needs is written. system/page.html exists too, so the
    // descriptor with the other root can't be dropped merely for a missing page.
    for (const char* page : {"user/page.html", "user/later.html", "system/info.html", "system/default.html",
                             "system/sub/viewer.html", "system/page.html"})
      Write(page, "<html><body>page</body></html>");
    program_->Setting(CAppSettings::ePrefHtmlPanelFolder)->SetString(CString(folder_.Win(u"apppanel").c_str()));
    // The callback renames file 2 only; file 1 keeps its name, IMG_1.jpg. The two extensions are
    // what the masks are tried on.
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"templates", 2, 1, [](CRKCatFile5& file) {
      if (file.Oid() == 2) file.Properties().Name = u"IMG_2.tif";
    });
    ASSERT_NE(engine_, nullptr);
    // The program gets a plain pointer, while the fixture goes on owning the engine.
    program_->App().LendEngineForTesting(engine_.get());
  }
  // The program is made to forget the engine before it is closed, so that it never holds a pointer
  // to a closed one.
  void TearDown() override {
    if (!program_) return;
    program_->App().LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
  }
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = folder_.Posix("apppanel/" + relative);
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the line ends as given. The stream is a temporary that closes at the end
    // of the statement, so the file is complete when the manager reads it. An existing file is
    // overwritten.
    std::ofstream(path, std::ios::binary) << text;
  }
  // Builds the expected Windows path: "user/page.html" gets a backslash in place of its slash and
  // goes below the app-panel folder.
  std::string Win(const std::string& relative) {
    std::string path = plat::ToUtf8(folder_.Win(u"apppanel\\"));
    for (char c : relative) path += c == '/' ? '\\' : c;
    return path;
  }
  // Joins the records in order, marking user and system ones, for instance "Viewer(u)|Later(u)".
  // The mark is needed because both folders hold a "Viewer".
  static std::string Names(const CRKHTMLTemplateManager& manager) {
    std::string names;
    for (const SHTMLTemplate& t : manager.GetTemplates())
      names += (names.empty() ? "" : "|") + plat::ToUtf8(t.m_strName.GetString()) + (t.IsUser() ? "(u)" : "(s)");
    return names;
  }
  // Returns a pointer into the manager's own list, to be used only until the manager is closed or
  // opened again. The name alone would be ambiguous, hence the user flag.
  static const SHTMLTemplate* Find(const CRKHTMLTemplateManager& manager, const char* name, bool user) {
    for (const SHTMLTemplate& t : manager.GetTemplates())
      if (plat::ToUtf8(t.m_strName.GetString()) == name && t.IsUser() == user) return &t;
    return nullptr;
  }
  std::string Selected(CRKHTMLTemplateManager& manager, UINT fileID) {
    // The preset text tells two failures apart: "none:untouched" means the path was left alone,
    // "none:" that it was emptied.
    CString path(u"untouched");
    SHTMLTemplate chosen;
    if (!manager.SelectTemplate(fileID, path, &chosen)) return "none:" + plat::ToUtf8(path.GetString());
    EXPECT_EQ(chosen.m_strHTMLFile, path);
    return plat::ToUtf8(path.GetString());
  }

  // Members are destroyed from the last to the first. The engine goes before the log and the file
  // system whose addresses it was given, and the folder outlasts everything that has files in it.
  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

}  // namespace

// In English IMG_2.tif gets the default page, because the user "Info" with the \.TIF mask has
// given way to the English record. IMG_1.jpg goes to "Later" in both languages.
TEST_F(HTMLTemplateManagerTest, DescriptorsAreListedFilteredAndChosenInEachLanguage) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* language;
    const char* names;        // the kept records in order
    const char* defaultFile;  // below the app-panel folder
    const char* jpg;          // what file 1 (IMG_1.jpg) gets
    const char* tif;          // what file 2 (IMG_2.tif) gets
  };
  const Case cases[] = {
      // The neutral user "Info" gives way to the English one, the neutral
      // user default to the English default; both neutral "Viewer"s stay.
      {"en", "Viewer(u)|Later(u)|Info(s)|Default(s)|Viewer(s)", "system/default.html", "user/later.html",
       "system/default.html"},
      // In German the language-bound records are not loaded at all.
      {"de", "Info(u)|Viewer(u)|Later(u)|Plain default(u)|Viewer(s)", "user/page.html", "user/later.html",
       "user/page.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The language has to be set before Open, which chooses the records by it; each round
    // therefore uses a new manager.
    program_->App().SetLanguageForTesting(CString(plat::FromUtf8(c.language).c_str()));
    CRKHTMLTemplateManager manager;
    manager.Open();
    EXPECT_EQ(Names(manager), c.names);
    EXPECT_EQ(plat::ToUtf8(manager.GetDefaultHTMLFile().GetString()), Win(c.defaultFile));
    EXPECT_EQ(Selected(manager, 1), Win(c.jpg)) << "the later of two matching masks wins";
    EXPECT_EQ(Selected(manager, 2), Win(c.tif));
    EXPECT_EQ(Selected(manager, 999999), "none:untouched") << "an unknown file leaves the outputs as they were";
  }

  // What the English records say.
  program_->App().SetLanguageForTesting(u"en");
  // The loop ended in German, so the English records are read again by a manager of their own.
  CRKHTMLTemplateManager manager;
  manager.Open();
  const SHTMLTemplate* viewer = Find(manager, "Viewer", true);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->m_nKind, SHTMLTemplate::eKindApp) << "\"App \" is an HTML application";
  EXPECT_TRUE(viewer->m_languages.empty()) << "a one-character language is dropped";
  // The mask " \.jpg " comes back without its blanks and in capitals, and the empty mask beside it
  // is gone. Format tags and classes are treated alike, whereas languages keep their case.
  EXPECT_EQ(viewer->m_fileMasks, std::vector<CString>{u"\\.JPG"});
  EXPECT_EQ(viewer->m_strDescription, u"Lists files");
  EXPECT_EQ(plat::ToUtf8(viewer->m_strDescriptor.GetString()), Win("user/b_viewer.xml"));
  const SHTMLTemplate* later = Find(manager, "Later", true);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->m_nKind, SHTMLTemplate::eKindText);
  EXPECT_EQ(later->m_formatTags, std::vector<CString>{u"JPEG"});
  EXPECT_EQ(later->m_classes, std::vector<CString>{u"IMAGE"});
  const SHTMLTemplate* info = Find(manager, "Info", false);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_nKind, SHTMLTemplate::eKindText) << "an unknown kind stays a text template";
  EXPECT_EQ(info->m_languages, std::vector<CString>{u"en"});
  const SHTMLTemplate* fallback = Find(manager, "Default", false);
  ASSERT_NE(fallback, nullptr);
  EXPECT_TRUE(fallback->IsDefault());
  EXPECT_EQ(fallback->m_languages, (std::vector<CString>{u"EN", u"fr"})) << "the language matches ignoring case";
  // The descriptor names its page with a subfolder, which is resolved below the descriptor's own
  // folder.
  EXPECT_EQ(plat::ToUtf8(Find(manager, "Viewer", false)->m_strHTMLFile.GetString()), Win("system/sub/viewer.html"));
  SHTMLTemplate chosen;
  CString path;
  ASSERT_TRUE(manager.SelectTemplate(2, path, &chosen));
  EXPECT_EQ(chosen.m_strName, u"Default") << "the fallback's record is the default one";

  // The log writes the paths in the form of the system it runs on.
  const std::string log = program_->Log();
  // The patterns write a dot where the path separator stands, so they match a slash as well as a
  // backslash.
  const auto logged = [&](const std::string& pattern) { return std::regex_search(log, std::regex(pattern)); };
  EXPECT_TRUE(logged(R"(Parsing HTML template file [^\n]*user.c_broken\.xml)")) << log;
  EXPECT_TRUE(logged(R"(Error -?\d+ at line 1: '[^']+')")) << "the malformed descriptor with its parse error";
  EXPECT_TRUE(logged(R"(Invalid or missing template file: '[^']*user.missing\.html')")) << log;
  EXPECT_TRUE(logged(R"(Invalid <type> in file: '[^']*system.a_info_en\.xml')")) << log;
  EXPECT_TRUE(logged(R"(ignored because of no matching <lang> node was found\.)")) << log;
  // The log covers every Open of this test, and in both languages a default was found.
  EXPECT_EQ(log.find("Missing default template"), std::string::npos) << log;
}

TEST_F(HTMLTemplateManagerTest, WithoutADefaultAFileNoMaskSelectsGetsNothingAndTheGapIsLoggedOncePerOpen) {
  if (!testsupport::InFreshProcess()) return;
  program_->App().SetLanguageForTesting(u"en");
  // Both default descriptors go before the first Open, the user's and the system's, as either one
  // would serve as the fallback in English.
  std::filesystem::remove(folder_.Posix("apppanel/user/f_default.xml"));
  std::filesystem::remove(folder_.Posix("apppanel/system/b_default_en.xml"));
  CRKHTMLTemplateManager manager;
  manager.Open();
  EXPECT_TRUE(manager.GetDefaultHTMLFile().IsEmpty());
  // File 2 is known but no mask matches it, so the path is emptied. That differs from an unknown
  // file id, which leaves it as it was.
  EXPECT_EQ(Selected(manager, 2), "none:") << "the path is emptied, nothing is found";
  EXPECT_EQ(Selected(manager, 1), Win("user/later.html"));
  // A second Open of the same manager reads the folders again and has to log the gap again.
  // Exactly two entries are then expected, so the selections in between must not add one.
  manager.Open();
  const std::string log = program_->Log();
  const std::string missing = "HTML Template Manager: Missing default template";
  const size_t first = log.find(missing);
  ASSERT_NE(first, std::string::npos) << log;
  const size_t second = log.find(missing, first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_EQ(log.find(missing, second + 1), std::string::npos) << "once per Open";
  manager.Close();
  EXPECT_TRUE(manager.GetTemplates().empty());
}

// The two templates installed with the program: a default text template
// whose variables all expand for a file of the catalogue, and an HTML
// application.
TEST_F(HTMLTemplateManagerTest, TheProgramsOwnTemplatesLoadAndTheTextTemplateExpands) {
  if (!testsupport::InFreshProcess()) return;
  const std::optional<std::u16string> installed =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/apppanel");
  ASSERT_TRUE(installed);
  // Replaces the folder that SetUp had set; the catalogue and its two files stay in use.
  program_->Setting(CAppSettings::ePrefHtmlPanelFolder)->SetString(CString(installed->c_str()));
  program_->App().SetLanguageForTesting(u"de");
  CRKHTMLTemplateManager manager;
  manager.Open();
  EXPECT_EQ(Names(manager), "File information(s)|Selected files(s)");
  const SHTMLTemplate* info = Find(manager, "File information", false);
  const SHTMLTemplate* list = Find(manager, "Selected files", false);
  ASSERT_TRUE(info && list);
  EXPECT_TRUE(info->IsDefault());
  EXPECT_EQ(info->m_nKind, SHTMLTemplate::eKindText);
  EXPECT_EQ(list->m_nKind, SHTMLTemplate::eKindApp);
  CString path;
  // The third argument may be null when only the path is wanted.
  ASSERT_TRUE(manager.SelectTemplate(1, path, nullptr));
  EXPECT_EQ(path, info->m_strHTMLFile);

  CString text, page;
  ASSERT_TRUE(CRKFile::ReadTextFile(info->m_strHTMLFile.GetString(), text, 0, true));
  CRKVarContext context(engine_.get(), CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  // The file has to be set before parsing, since the template's file variables take their values
  // from it.
  context.SetFile(1, true);
  ASSERT_TRUE(context.m_parser->Parse(text, page, false, true, false));
  const std::string expanded = plat::ToUtf8(page.GetString());
  // The file's name in the result shows that the variables were filled from file 1; the next check
  // looks for file placeholders left unexpanded.
  EXPECT_NE(expanded.find("IMG_1.jpg"), std::string::npos) << expanded;
  EXPECT_EQ(expanded.find("{File."), std::string::npos) << "every variable is known: " << expanded;
}
