// The info tip templates over the program's settings store and a presets
// folder of the test:
// - the stream read back as written (reserved words too), version words 7
//   read like 1, a stream cut inside a line and a count of 2^31 refused
//   with an empty set;
// - the tip of an empty set (none, width 400), of lines that are all empty
//   (the hint box alone), the template chosen by the format's extensions
//   without regard to case (a format template without lines never), the
//   font size kept between 4 and 100 points, no Background without one;
// - a variable's value shown as written (escaped), the template's own
//   markup kept, and the parser's live mode as it came after a variable
//   that throws;
// - the first run: the presets' file stored as the blob, else the built-in
//   template; the high-resolution file on a wide screen; the templates
//   read again after the configuration changed; and a new database's
//   set-up storing the presets' templates.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/VarParserTestSupport.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"
#include "gdi/WindowPaint.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/filewnd/VXFileGroupPaintManager.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/filewnd/FileWndCellsTestSupport.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/SetEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

typedef VXFileWndInfoTip Tip;
// The hint as the resource file writes it, which is also the markup the
// tips hold: its "&" stays text.
constexpr char kInfoTipHint[] = "Choose the lines &amp; fonts";

Tip::STemplate InfoTipTemplate(int formatId, int width, const std::vector<std::u16string>& lines) {
  Tip::STemplate tip;
  tip.FormatId = formatId;
  tip.Width = width;
  for (const std::u16string& markup : lines) {
    Tip::SLine line;
    line.Markup = CString(markup.c_str());
    tip.Lines.push_back(line);
  }
  return tip;
}

std::string InfoTipUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

// The stream of the set, as bytes.
std::vector<BYTE> InfoTipBytes(const Tip& set) {
  CRKMemFile stream(false, 4096, 4096);
  EXPECT_TRUE(set.Store(stream));
  const LONGLONG size = stream.GetFileSize();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  stream.Seek(0, CRKFile::eSeekBegin);
  if (size > 0) stream.Read(bytes.data(), static_cast<UINT>(size));
  return bytes;
}

bool InfoTipLoadBytes(Tip& set, const std::vector<BYTE>& bytes) {
  CRKMemFile stream(false, 4096, 4096);
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  stream.Seek(0, CRKFile::eSeekBegin);
  return set.Load(stream);
}

class InfoTipTest : public filewndtest::FileWndTest {
 public:
  void SetUp() override {
    FileWndTest::SetUp();
    testsupport::ResourceFileContents contents;
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5, &contents);
    file.Set("string_table",
             std::string("<string_group><str resid=\"VXR_PANEL_FILEWNDTIP_CONFIGURE_HINT\"><s xml:lang=\"x-default\">") +
                 kInfoTipHint + "</s></str></string_group>");
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(folder_, "tips.xml").c_str(), error, false));
    // The presets folder is the test's own (a shared folder that does not
    // exist would leave the program with the user's).
    std::filesystem::create_directories(folder_.Posix("share"));
    testsupport::SetEnv("XDG_DATA_DIRS", folder_.Posix("share").c_str());
    presets_ = app_.GetPresetsFolder();
    ASSERT_EQ(PresetsPosix().rfind(folder_.Posix("share"), 0), 0u) << PresetsPosix();
    std::filesystem::create_directories(PresetsPosix());
  }
  void TearDown() override {
    plat::gdi::SetScreenSize(0, 0);
    FileWndTest::TearDown();
  }
  std::string PresetsPosix() const {
    std::string path = InfoTipUtf8(presets_).substr(2);
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  void WritePreset(const char* name, const Tip& set) {
    const std::vector<BYTE> bytes = InfoTipBytes(set);
    std::ofstream(PresetsPosix() + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The templates the settings blob holds now.
  std::vector<Tip::STemplate> Stored() {
    CRKMemFile stream(false, 4096, 4096);
    Tip stored;
    if (VXSettingsStore::Instance()->GetFileU(Tip::kSettingsKey, &stream)) {
      stream.Seek(0, CRKFile::eSeekBegin);
      EXPECT_TRUE(stored.Load(stream));
    }
    return stored.GetTemplates();
  }

 protected:
  CString presets_;
};

void ExpectSameTemplates(const std::vector<Tip::STemplate>& a, const std::vector<Tip::STemplate>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t t = 0; t < a.size(); ++t) {
    EXPECT_EQ(a[t].Reserved, b[t].Reserved);
    EXPECT_EQ(a[t].FormatId, b[t].FormatId);
    EXPECT_EQ(a[t].Width, b[t].Width);
    ASSERT_EQ(a[t].Lines.size(), b[t].Lines.size());
    for (size_t l = 0; l < a[t].Lines.size(); ++l) {
      const Tip::SLine &x = a[t].Lines[l], &y = b[t].Lines[l];
      EXPECT_EQ(x.Reserved1, y.Reserved1);
      EXPECT_EQ(x.Reserved2, y.Reserved2);
      EXPECT_EQ(x.Reserved3, y.Reserved3);
      EXPECT_EQ(x.Reserved4, y.Reserved4);
      EXPECT_EQ(InfoTipUtf8(x.Markup), InfoTipUtf8(y.Markup));
    }
  }
}

TEST_F(InfoTipTest, TheStreamReadsBackWhatWasWrittenAndRefusesWhatDoesNotFit) {
  Tip set;
  set.Templates() = {InfoTipTemplate(0, 320, {u"{File.FullName}", u""}), InfoTipTemplate(7, 250, {u"<Bold>x</Bold>"})};
  set.Templates()[1].Reserved = 0xA5A5A5A5u;
  set.Templates()[1].Lines[0].Reserved1 = 1, set.Templates()[1].Lines[0].Reserved2 = 2;
  set.Templates()[1].Lines[0].Reserved3 = -3, set.Templates()[1].Lines[0].Reserved4 = 4;
  const std::vector<BYTE> bytes = InfoTipBytes(set);

  Tip read;
  ASSERT_TRUE(InfoTipLoadBytes(read, bytes));
  ExpectSameTemplates(read.GetTemplates(), set.GetTemplates());

  // Every version word (list, template, line) 7: read like 1.
  Tip plain;
  plain.Templates() = {InfoTipTemplate(3, 300, {u"a"})};
  std::vector<BYTE> small = InfoTipBytes(plain);
  // The list's version at 0, the template's at 6, the line's at 6 + 18;
  // the template's line count at 20.
  for (size_t at : {size_t(0), size_t(6), size_t(24)}) small[at] = 7;
  Tip fromSeven;
  ASSERT_TRUE(InfoTipLoadBytes(fromSeven, small));
  ExpectSameTemplates(fromSeven.GetTemplates(), plain.GetTemplates());

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> huge = bytes;
  huge[2] = 0, huge[3] = 0, huge[4] = 0, huge[5] = 0x80;  // 2^31 templates
  std::vector<BYTE> manyLines = small;
  manyLines[20] = 0xFF, manyLines[21] = 0xFF, manyLines[22] = 0xFF, manyLines[23] = 0x7F;
  const Case cases[] = {
      {"cut inside the second template's line", std::vector<BYTE>(bytes.begin(), bytes.end() - 5)},
      {"a count of 2^31 templates", huge},
      {"a line count beyond the stream", manyLines},
      {"nothing at all", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tip damaged;
    damaged.Templates() = set.GetTemplates();
    EXPECT_FALSE(InfoTipLoadBytes(damaged, c.bytes));
    EXPECT_TRUE(damaged.GetTemplates().empty());
  }
}

TEST_F(InfoTipTest, TipsOfEmptySetsEmptyLinesAndFontSizes) {
  // Loaded, then emptied: as a set stays whose sources all failed.
  Tip empty;
  empty.LoadTemplates();
  empty.Clear();
  CString out = u"untouched";
  EXPECT_EQ(empty.BuildTip(out, 1, nullptr, false), 0);
  EXPECT_EQ(InfoTipUtf8(out), "untouched");
  EXPECT_EQ(empty.GetDefaultWidth(), 400);

  Tip blank;
  blank.LoadTemplates();
  blank.Templates() = {InfoTipTemplate(0, 280, {u"", u""})};
  EXPECT_EQ(blank.BuildTipMarkup(out, 1, RGB(10, 20, 30), RGB(200, 200, 200), nullptr, false), 280);
  const std::string page = InfoTipUtf8(out);
  EXPECT_NE(page.find(kInfoTipHint), std::string::npos) << page;
  EXPECT_EQ(page.find("<Border", page.find("<Border") + 1), std::string::npos) << "the hint box alone: " << page;
  EXPECT_NE(page.find("Width='280'"), std::string::npos) << page;
  EXPECT_EQ(blank.GetLastWidth(), 280);
  EXPECT_EQ(blank.GetDefaultWidth(), 280);

  EXPECT_EQ(blank.BuildTipMarkup(out, 1, RGB(10, 20, 30), RGB(200, 200, 200), nullptr, true), 280);
  EXPECT_EQ(InfoTipUtf8(out).find("Background"), std::string::npos) << InfoTipUtf8(out);

  const struct {
    int setting, points;
  } sizes[] = {{2, 4}, {12, 12}, {250, 100}};
  for (const auto& s : sizes) EXPECT_EQ(Tip::FontPoints(s.setting), s.points) << s.setting;
  EXPECT_EQ(InfoTipUtf8(out).find("{fs}"), std::string::npos);
  EXPECT_NE(InfoTipUtf8(blank.BuildTextTip(u"<Bold>t</Bold>")).find("<Bold>t</Bold>"), std::string::npos);
}

TEST_F(InfoTipTest, TheTemplateOfTheFilesFormatIsChosenByItsExtensionWithoutRegardToCase) {
  vxpimgrtest::PlugInFolder plugIns;
  plugIns.Configure(vxpimgrtest::Format("JPEG", 7, "", ".JPG .JPEG") + vxpimgrtest::Format("TIFF", 9, "", ".TIF"));
  vxpimgrtest::TestManager manager;
  ASSERT_TRUE(manager.Startup(&plugIns.log, plugIns.Win(), nullptr));
  CTZLLogfile log;
  VXFileSystem files;
  auto engine = apptest::OpenFixtureCatalogue(&log, &files, folder_, u"tips", 2);
  ASSERT_NE(engine, nullptr);
  engine->SetPlugInManager(&manager);
  app_.LendEngineForTesting(engine.get());
  struct Case {
    const char* what;
    std::vector<Tip::STemplate> templates;
    int chosenWidth;
  };
  const Case cases[] = {
      {"the jpeg template for IMG_1.jpg",
       {InfoTipTemplate(9, 101, {u"t"}), InfoTipTemplate(7, 102, {u"j"}), InfoTipTemplate(0, 103, {u"g"})}, 102},
      {"a jpeg template without lines is passed over: the first",
       {InfoTipTemplate(9, 111, {u"t"}), InfoTipTemplate(7, 112, {}), InfoTipTemplate(0, 113, {u"g"})}, 111},
      {"no template of the format: the first, even of another format",
       {InfoTipTemplate(9, 121, {u"t"}), InfoTipTemplate(0, 122, {u"g"})}, 121},
      {"a format the plug-ins do not know", {InfoTipTemplate(0, 131, {u"g"}), InfoTipTemplate(44, 132, {u"x"})}, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tip set;
    set.LoadTemplates();
    set.Templates() = c.templates;
    const Tip::STemplate* chosen = nullptr;
    ASSERT_TRUE(set.SelectTemplate(1, chosen));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Width, c.chosenWidth);
  }
  app_.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
}

// A variable whose value holds markup characters, and one that throws.
class InfoTipProbeContext : public varparsertest::TextContext {
 public:
  using TextContext::TextContext;
  void PrepareProperty(VXProperty* property) override {
    if (property && property == VXPGetProperty(u"Probe.Throws")) throw std::runtime_error("probe");
  }
};

TEST_F(InfoTipTest, VariableValuesShowAsWrittenAndTheParserKeepsItsMode) {
  CRKVarContext context(nullptr, 0);
  InfoTipProbeContext probe(context.m_parser.get());
  probe.Set(u"Probe.Title", u"A & B <i>");
  probe.Set(u"Probe.Throws", u"never shown");
  Tip set;
  set.LoadTemplates();
  set.Templates() = {InfoTipTemplate(0, 300, {u"<Bold>{Probe.Title}</Bold>", u"{Probe.Throws}"})};
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live mode on before" : "live mode off before");
    context.m_parser->SetLiveMode(live);
    CString out;
    ASSERT_EQ(set.BuildTip(out, 1, &context, false), 300);
    const std::string page = InfoTipUtf8(out);
    EXPECT_NE(page.find("<Bold>A &amp; B &lt;i&gt;</Bold>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<i>"), std::string::npos) << page;
    EXPECT_EQ(context.m_parser->GetLiveMode(), live);
  }
}

TEST_F(InfoTipTest, AFirstRunStoresThePresetsTemplatesElseTheBuiltInOne) {
  ASSERT_TRUE(Stored().empty());
  Tip builtIn;
  builtIn.LoadTemplates();
  ASSERT_EQ(builtIn.GetTemplates().size(), 1u);
  EXPECT_EQ(builtIn.GetTemplates()[0].Width, 300);
  ASSERT_EQ(builtIn.GetTemplates()[0].Lines.size(), 2u);
  EXPECT_EQ(InfoTipUtf8(builtIn.GetTemplates()[0].Lines[0].Markup), "{File.FullName}");
  EXPECT_EQ(InfoTipUtf8(builtIn.GetTemplates()[0].Lines[1].Markup), kInfoTipHint);
  ExpectSameTemplates(Stored(), builtIn.GetTemplates());

  Tip normal, highRes;
  normal.Templates() = {InfoTipTemplate(0, 333, {u"normal"})};
  highRes.Templates() = {InfoTipTemplate(0, 444, {u"high"})};
  WritePreset("system.rkfwt", normal);
  const struct {
    const char* what;
    int screenWidth;
    bool highResFile;
    int width;
  } cases[] = {
      {"1920 pixels: the normal file", 1920, true, 333},
      {"2560 pixels with the high-resolution file: that file", 2560, true, 444},
      {"2560 pixels without it: the normal file", 2560, false, 333},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(PresetsPosix() + "system-high-res.rkfwt");
    if (c.highResFile) WritePreset("system-high-res.rkfwt", highRes);
    VXSettingsStore* store = VXSettingsStore::Instance();
    ASSERT_TRUE(store->Delete(Tip::kSettingsKey, nullptr, store->GetUserName().GetString()));
    plat::gdi::SetScreenSize(c.screenWidth, 1080);
    Tip set;
    set.LoadTemplates();
    ASSERT_EQ(set.GetTemplates().size(), 1u);
    EXPECT_EQ(set.GetTemplates()[0].Width, c.width);
    EXPECT_TRUE(set.IsLoaded());
    ExpectSameTemplates(Stored(), set.GetTemplates());
  }
  // From now on the blob is the source, whatever the presets hold.
  WritePreset("system.rkfwt", highRes);
  Tip again;
  again.LoadTemplates();
  ASSERT_EQ(again.GetTemplates().size(), 1u);
  EXPECT_EQ(again.GetTemplates()[0].Width, 333);
}

// The preference page stores its templates and raises event 36: every
// file window reads them again at its next tip.
TEST_F(InfoTipTest, AChangedConfigurationMakesTheWindowsReadTheTemplatesAgain) {
  auto window = MakeWindow();
  Tip* tips = window->GetGroupPaintManager() ? window->GetGroupPaintManager()->GetInfoTip() : nullptr;
  ASSERT_NE(tips, nullptr);
  tips->LoadTemplates();
  EXPECT_EQ(tips->GetDefaultWidth(), 300);
  Tip edited;
  edited.Templates() = {InfoTipTemplate(0, 222, {u"{File.Name}"})};
  edited.SaveTemplates();
  window->OnAppEvent(SAppEvent(VXFileWnd::kAppEventSharedSettings, 0, 0));
  EXPECT_EQ(tips->GetDefaultWidth(), 222);
}

TEST(FileWndInfoTipSetup, ANewDatabaseStartsWithThePresetsTemplates) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder shared;
  std::filesystem::create_directories(shared.Posix("share"));
  testsupport::SetEnv("XDG_DATA_DIRS", shared.Posix("share").c_str());
  cellstest::Catalogue db;
  ASSERT_TRUE(db.ready);
  std::string presets = InfoTipUtf8(db.App().GetPresetsFolder()).substr(2);
  for (char& c : presets)
    if (c == '\\') c = '/';
  ASSERT_EQ(presets.rfind(shared.Posix("share"), 0), 0u) << presets;
  std::filesystem::create_directories(presets);
  Tip system;
  system.Templates() = {InfoTipTemplate(0, 360, {u"{File.Name}"}), InfoTipTemplate(7, 380, {u"{File.Size}"})};
  const std::vector<BYTE> bytes = InfoTipBytes(system);
  std::ofstream(presets + "system.rkfwt", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  db.Frame().SetupNewDatabaseDefaults();
  CRKMemFile stream(false, 4096, 4096);
  ASSERT_TRUE(VXSettingsStore::Instance()->GetFileU(Tip::kSettingsKey, &stream));
  stream.Seek(0, CRKFile::eSeekBegin);
  Tip stored;
  ASSERT_TRUE(stored.Load(stream));
  ExpectSameTemplates(stored.GetTemplates(), system.GetTemplates());
}

}  // namespace
