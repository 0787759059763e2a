// The program's variable contexts through the real parser, over a real
// settings database and a catalogue of three files:
// - one table of expansions: the database name without and with an open
//   database, the time zone under three zones, the user's alias, a text
//   variable and a plain number; the monitor's resolution on two desktop sizes;
// - the offset's text for zones east and west of UTC, also one less than an
//   hour west;
// - a running number used three times in one text counts on and is stored;
//   a preview between a snapshot and its restore leaves the counter as it
//   was, and an unknown snapshot number changes nothing;
// - a variable added to the list is known after the application context is
//   refreshed;
// - the e-mail and slide-show contexts with and without their objects; the
//   renamer's project codes;
// - the contexts of a mask in flag order (the print context among them), and start-up's context cloned by
//   an engine-side job.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"
#include "gdi/WindowPaint.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintVarContext.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/settings/RKVarParserContextApp.h"
#include "src/app/settings/RKVarParserContextImpExpEmail.h"
#include "src/app/settings/RKVarParserContextRenamer.h"
#include "src/app/settings/RKVarParserContextSlideShow.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr DWORD kVarContextTestsAuto = SAppVariable::kFlagAutoIncrement;

// Members are destroyed in reverse order, so the engine goes before the log, file system and
// folder it was opened with.
class VarContextTest : public ::testing::Test {
 public:
  // The settings database is opened before the variables are loaded, because they are kept in it.
  void SetUp() override {
    app_.GetLog()->Open(dir_.Win(u"log.txt"), 10);
    ASSERT_TRUE(Store().Open(dir_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"Ann the Archivist");
    ASSERT_TRUE(app_.LoadAppVariablesForTesting());
    auto& list = app_.GetAppVariables()->Variables();
    list.push_back(Variable(SAppVariable::eTypeNumber, kVarContextTestsAuto, u"count", 5, 1));
    list.push_back(Variable(SAppVariable::eTypeNumber, 0, u"plain", 41, 1));
    SAppVariable title = Variable(SAppVariable::eTypeText, 0, u"title", 0, 1);
    title.strText = u"Summer";
    list.push_back(title);
    // Writes the three variables to the settings database, so a second CAppVariables finds "count"
    // at 5 before any test expands it.
    app_.GetAppVariables()->Store();
  }
  // The engine is closed first, while the settings database and the log are still open.
  void TearDown() override {
    engine_.reset();
    Store().Close();
    app_.GetLog()->Close();
  }
  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }
  // Fills what both kinds share; for a text variable the caller sets strText afterwards.
  static SAppVariable Variable(LONG type, DWORD flags, const char16_t* name, __int64 number, __int64 increment) {
    SAppVariable v;
    v.nType = type;
    v.dwFlags = flags;
    v.strName = name;
    v.nNumber = number;
    v.nIncrement = increment;
    return v;
  }

  // A catalogue of three files in C:\Fixture\, open.
  CRKEngine5* OpenCatalogue() {
    // The fixture owns the engine. The pointer returned is borrowed and ends with TearDown or with
    // another call of this method.
    engine_ = apptest::OpenFixtureCatalogue(&log_, &fs_, dir_, u"Holiday Pictures", 3);
    return engine_.get();
  }
  std::u16string Catalogue() const { return dir_.Win(u"Holiday Pictures.rkd5"); }

  // The counter as a second object loads it from the settings database.
  __int64 StoredCount() {
    CAppVariables stored;
    stored.Load();
    SAppVariable* count = nullptr;
    // -1 means that no variable "count" was found; the tests' own values start at 5.
    return stored.Find(u"count", count) ? count->nNumber : -1;
  }
  // The counter as the running program holds it. It differs from StoredCount after a preview,
  // which counts in memory without storing.
  __int64 CountInMemory() {
    SAppVariable* count = nullptr;
    return app_.GetAppVariables()->Find(u"count", count) ? count->nNumber : -1;
  }

  // A failed parse is reported as a test failure, and the text produced so far is still returned.
  // With skipUnknown false, an unknown variable stays in the result as it was written.
  static std::u16string Expand(CRKVarContext& bundle, const char16_t* text, bool skipUnknown = true) {
    CString out;
    EXPECT_TRUE(bundle.m_parser->Parse(text, out, skipUnknown, false, false)) << plat::ToUtf8(text);
    return out.GetString();
  }

  testsupport::TestFolder dir_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
};

// The desktop's size for as long as the object lives.
struct VarContextTestsScreen {
  VarContextTestsScreen(int width, int height) { plat::gdi::SetScreenSize(width, height); }
  // The destructor resets the size, so it is also put back when an ASSERT leaves the test early.
  ~VarContextTestsScreen() { plat::gdi::SetScreenSize(0, 0); }
};

}  // namespace

TEST_F(VarContextTest, ExpansionsThroughTheParser) {
  CRKVarContext withoutDatabase(nullptr, CRKVarContext::eContextApp);
  CRKEngine5* engine = OpenCatalogue();
  ASSERT_NE(engine, nullptr);
  // The mask joins two flags, so this bundle holds the engine's context as well as the
  // application's.
  CRKVarContext withDatabase(engine, CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  struct Case {
    const char* name;
    CRKVarContext* bundle;
    const char16_t* text;
    // Null leaves the zone of the environment as it is.
    const char* tz;
    std::u16string expected;
  };
  // Kolkata and Marquesas keep no summer time, so their offsets hold on any day of the year. The
  // plain number is used twice in one text because a counting one would show there: 42/43 instead
  // of 41/41.
  const std::vector<Case> cases = {
      {"no database", &withoutDatabase, u"[{Application.Database.Name}][{Application.Database.QualifiedName}]",
       nullptr, u"[][]"},
      {"a database", &withDatabase, u"{Application.Database.Name}", nullptr, u"Holiday Pictures"},
      {"a database's full name", &withDatabase, u"{Application.Database.QualifiedName}", nullptr,
       Catalogue()},
      {"half an hour east", &withoutDatabase, u"{Application.TimeZone}", "Asia/Kolkata", u"+5:30"},
      {"utc", &withDatabase, u"{Application.TimeZone}", "UTC", u"Z"},
      {"half an hour west", &withoutDatabase, u"{Application.TimeZone}", "Pacific/Marquesas", u"-9:30"},
      {"the user's alias", &withoutDatabase, u"{User.Name}", nullptr, u"Ann the Archivist"},
      {"a text variable", &withDatabase, u"{Application.Variables.title} {Application.Variables.title}", nullptr,
       u"Summer Summer"},
      {"a number that does not count", &withoutDatabase, u"{Application.Variables.plain}/{Application.Variables.plain}",
       nullptr, u"41/41"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so a row's zone ends with the row. Both bundles were built before
    // any zone was set, so the offset has to be worked out at expansion, not when the context is
    // created.
    std::unique_ptr<testsupport::ScopedEnv> tz;
    if (c.tz) tz = std::make_unique<testsupport::ScopedEnv>("TZ", c.tz);
    EXPECT_EQ(Expand(*c.bundle, c.text), c.expected) << c.name;
  }
}

// Numbers expand in the user's locale ("1,920"): the values are read as the
// parser prepares them.
TEST_F(VarContextTest, MonitorResolutionOfTheDesktop) {
  // One bundle serves both sizes, so a resolution remembered from the first pass would fail the
  // second.
  CRKVarContext bundle(nullptr, CRKVarContext::eContextApp);
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1920, 1080}, Case{1280, 1024}}) {
    VarContextTestsScreen screen(c.width, c.height);
    const VXProperty* horizontal = bundle.m_parser->GetVar(u"Application.Monitor.Resolution.Horizontal");
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(horizontal->GetInt(), c.width);
    const VXProperty* vertical = bundle.m_parser->GetVar(u"Application.Monitor.Resolution.Vertical");
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->GetInt(), c.height);
  }
}

TEST(VarContextTimeZone, OffsetTexts) {
  struct Case {
    LONG bias;
    const char16_t* expected;
  };
  // A Windows bias is the minutes to add to local time to reach UTC, so the sign turns round: -330
  // is 5 hours 30 east, "+5:30". A bias of 30 has zero whole hours, yet the text must keep its
  // minus: "-0:30". Hours are not padded, minutes have two digits.
  const Case cases[] = {{0, u"Z"},         {-60, u"+1:00"},  {-330, u"+5:30"}, {-345, u"+5:45"},
                        {210, u"-3:30"},   {30, u"-0:30"},   {600, u"-10:00"}, {-840, u"+14:00"}};
  for (const Case& c : cases)
    EXPECT_EQ(CRKVarParserContextApp::FormatTimeZone(c.bias), CString(c.expected)) << "bias " << c.bias;
}

TEST_F(VarContextTest, RunningNumbersCountOnAndPreviewsArePutBack) {
  CRKVarContext bundle(nullptr, CRKVarContext::eContextApp);
  const char16_t* pattern = u"{Application.Variables.count}-{Application.Variables.count}-{Application.Variables.count}";
  // The counter is raised before it is used: it starts at 5 with an increment of 1, so the three
  // places read 6, 7 and 8, and 8 is what remains stored.
  EXPECT_EQ(Expand(bundle, pattern), u"6-7-8");
  EXPECT_EQ(StoredCount(), 8);

  // Taken while the counter stands at 8; this is the value the restore below brings back.
  const int snapshot = bundle.SaveAppVariables();
  EXPECT_EQ(snapshot, 1);
  EXPECT_EQ(bundle.SaveAppVariables(), 2) << "one more than the largest in use";
  // Outside live mode the counter still runs on in memory, so the preview shows the numbers a real
  // run would give, but the settings database keeps 8.
  bundle.m_parser->SetLiveMode(false);
  EXPECT_EQ(Expand(bundle, pattern), u"9-10-11") << "the preview";
  EXPECT_EQ(StoredCount(), 8) << "a preview stores nothing";
  // No snapshot has the number 42, so the counter stays at the preview's 11.
  bundle.RestoreAppVariables(42);
  EXPECT_EQ(CountInMemory(), 11) << "an unknown snapshot changes nothing";
  bundle.RestoreAppVariables(snapshot);
  EXPECT_EQ(CountInMemory(), 8);
  bundle.RestoreAppVariables(snapshot);
  EXPECT_EQ(CountInMemory(), 8) << "a snapshot is restored once";

  // Live mode has to be switched on again before the real run, or its number would not be stored.
  // The run gives 9, the same number the preview began with, and not 12.
  bundle.m_parser->SetLiveMode(true);
  EXPECT_EQ(Expand(bundle, u"{Application.Variables.count}"), u"9") << "the real run";
  EXPECT_EQ(StoredCount(), 9);
}

TEST_F(VarContextTest, ARefreshedContextKnowsANewVariable) {
  // Built before the variable is added, so its application context knows just the variables of
  // SetUp.
  CRKVarContext bundle(nullptr, CRKVarContext::eContextApp);
  {
    SAppVariable added = Variable(SAppVariable::eTypeText, 0, u"added", 0, 1);
    added.strText = u"new";
    // The list is not stored afterwards, so the refresh has to find the new variable in memory.
    app_.GetAppVariables()->Variables().push_back(added);
  }
  // Unknown names are kept here, which tells "not known" apart from "known but empty".
  EXPECT_EQ(Expand(bundle, u"{Application.Variables.added}", false), u"{Application.Variables.added}");
  bundle.RefreshAppContext();
  EXPECT_EQ(Expand(bundle, u"{Application.Variables.added}", false), u"new");
  // The refresh must not lose the variables that were known before.
  EXPECT_EQ(Expand(bundle, u"{Application.Variables.title}", false), u"Summer");
}

TEST_F(VarContextTest, EmailAndSlideShowContexts) {
  CRKEngine5* engine = OpenCatalogue();
  ASSERT_NE(engine, nullptr);
  CRKVarContext bundle(engine, CRKVarContext::eContextEmail | CRKVarContext::eContextSlideShow);
  auto* email = dynamic_cast<CRKVarParserContextImpExpEmail*>(bundle.GetContext(CRKVarContext::eContextEmail));
  auto* slides = dynamic_cast<CRKVarParserContextSlideShow*>(bundle.GetContext(CRKVarContext::eContextSlideShow));
  ASSERT_TRUE(email && slides);
  const char16_t* all =
      u"[{Email.Message}][{Email.FileList.Count}][{Email.FileList.NamesOnly}][{Email.ExternalFile}]"
      u"[{SlideShow.CurrentSlide}/{SlideShow.TotalSlides}]";
  // The catalogue has no file 99. It still counts among the files, giving 3, but adds no name to
  // the lists, which show two.
  email->SetFileIds({1, 99, 2});
  // Slides are counted from 0 here and from 1 in the text, so this one is shown as "1/12" once
  // there is a slide show.
  slides->SetCurrentSlide(0);
  EXPECT_EQ(Expand(bundle, all), u"[][][][][/]") << "without their objects";

  // The contexts are given the addresses of the mail and the show, so both locals have to live
  // through the expansions below.
  CRKVarParserContextImpExpEmail::SMail mail{u"Hello", u"C:\\Mail\\body.txt"};
  email->SetMail(&mail);
  struct Show : CRKVarParserContextSlideShow::ISlideShow {
    int GetSlideCount() const override { return 12; }
  } show;
  slides->SetSlideShow(&show);
  // The separator is taken from the formatter, since it depends on the locale the test runs in.
  const std::u16string separator = VXNLS::Instance().Formatter().DefListSep().GetString();
  EXPECT_EQ(Expand(bundle, all), u"[Hello][3][IMG_1.jpg" + separator + u"IMG_2.jpg][C:\\Mail\\body.txt][1/12]");
  // The mail is read by a person: the files by their POSIX paths.
  EXPECT_EQ(Expand(bundle, u"{Email.FileList}"), u"/Fixture/IMG_1.jpg" + separator + u"/Fixture/IMG_2.jpg");

  // The caller owns the clone. The original has its mail and three file ids at this point, so a
  // null count shows that the clone did not take them over.
  std::unique_ptr<CRKVarParserContext> clone(email->Clone());
  // No parser is involved here, so the property is prepared by hand before it is read.
  clone->PrepareProperty(clone->VXPGetProperty(CRKVarParserContextImpExpEmail::eVarFileListCount));
  EXPECT_TRUE(clone->VXPGetProperty(CRKVarParserContextImpExpEmail::eVarFileListCount)->IsNull())
      << "a clone starts without the mail";
}

TEST_F(VarContextTest, RenamerProjectCodes) {
  CRKVarContext bundle(nullptr, CRKVarContext::eContextRenamer);
  auto* renamer = dynamic_cast<CRKVarParserContextRenamer*>(bundle.GetContext(CRKVarContext::eContextRenamer));
  ASSERT_NE(renamer, nullptr);
  // Entries with the number 20 become project codes, in the order given; the one with 5 is left
  // out.
  renamer->SetProjectCodes({{20, u"P-100"}, {5, u"not a code"}, {20, u"P-200"}});
  std::vector<CString> codes;
  renamer->VXPGetProperty(u"Renamer.ProjectCode")->GetStringArray(codes);
  EXPECT_EQ(codes, (std::vector<CString>{u"P-100", u"P-200"}));
}

TEST_F(VarContextTest, ContextsOfAMaskInFlagOrder) {
  CRKEngine5* engine = OpenCatalogue();
  ASSERT_NE(engine, nullptr);
  // 63 has the six lowest bits set, one for each of the six contexts expected below.
  CRKVarContext bundle(engine, 63);
  std::vector<int> ids;
  for (const CRKVarParserContext* context : bundle.m_parser->Contexts()) ids.push_back(context->ID());
  // Comparing whole vectors checks the order as well as the set: a context created out of turn
  // fails the test.
  EXPECT_EQ(ids, (std::vector<int>{0, 10000, 20000, 30000, 40000, 50000}));
  EXPECT_NE(dynamic_cast<VXPrintVarContext*>(bundle.GetContext(CRKVarContext::eContextPrint)), nullptr);
  // The resolution falls back to 72 and the group level is empty, so the result ends with the
  // space between the two.
  EXPECT_EQ(Expand(bundle, u"{Print.Process.DPI.Horizontal} {Print.Group.Level}"), u"72 ")
      << "a print context without engine or page";

  bundle.SetFile(2, true);
  EXPECT_EQ(bundle.GetCurrentFile(), 2u);
  // The file chosen with SetFile reaches the file's context, and the application's context still
  // answers in the same text.
  EXPECT_EQ(Expand(bundle, u"{File.NameExt} in {Application.Database.Name}"), u"IMG_2.jpg in Holiday Pictures");
}

TEST_F(VarContextTest, AnEngineJobClonesTheStandAloneContext) {
  CRKEngine5* engine = OpenCatalogue();
  ASSERT_NE(engine, nullptr);
  // Made without an engine, yet the job below expands the database's name: that comes from the
  // engine its parser belongs to.
  CRKVarParserContextApp prototype(nullptr);
  prototype.Create();
  ASSERT_TRUE(engine->AddAppVarContext(&prototype));
  {
    // The block ends the parser and its contexts before the prototype is revoked. The list is
    // declared after the parser it points to and is therefore destroyed first.
    CRKVarParser parser(engine);
    CRKAppVarContextList scope(&parser);
    CString out;
    ASSERT_TRUE(parser.Parse(u"{Application.Variables.title} {Application.Variables.count} {Application.Database.Name}",
                             out, true, false, false));
    // The counter goes from its stored 5 to 6 with the one use in this text.
    EXPECT_EQ(out, CString(u"Summer 6 Holiday Pictures"));
  }
  // The prototype is a local, while the engine lives on until TearDown, so it is taken back before
  // the function ends.
  engine->RevokeAppVarContext(&prototype);
  EXPECT_EQ(StoredCount(), 6) << "an engine job runs live";
}
