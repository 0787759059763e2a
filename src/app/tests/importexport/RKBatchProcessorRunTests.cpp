// The image export's run over JPEG, PNG and TIFF files the tests write and
// scan into a real catalogue: target names from templates with tokens,
// counters and variables, collisions by each duplicate mode, the resize
// modes with sizes read by vipsheader and pixels by vips, and the safety
// rules: folders a clean run may not empty, a target that is a source, a
// failing save over an old file, and path characters out of variables;
// the metadata step with the real exiftool: each group, the sizes and dates
// a copy's format takes, sidecar sources and targets.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using Rec = CRKBatchProcessor::SFileRec;
using Data = CRKBatchProcessor::SData;

// A gradient: red grows to the right, green downwards, so that a crop shows where it began.
testsupport::Picture RunGradient(int w, int h) {
  testsupport::Picture p = testsupport::Picture::Filled(w, h, 0);
  // The divisors w - 1 and h - 1 make the last column and row reach exactly 255, so both sides
  // must be at least 2 pixels. At 400 wide, x = 200 gives 200 * 255 / 399 = 127 in red. Blue stays
  // at 64 and alpha is opaque.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.At(x, y) = 0xFF000000u | (static_cast<uint32_t>(x * 255 / (w - 1)) << 16) |
                   (static_cast<uint32_t>(y * 255 / (h - 1)) << 8) | 64u;
  return p;
}

// Asks vipsheader for one header field, so the size comes from the saved file and not from what
// the processor reports about it. atoi turns text that does not start with a number into 0, which
// then fails the size comparison.
int RunSide(const std::string& file, const char* field) {
  return std::atoi(testsupport::ToolOutput({"vipsheader", "-f", field, file}).c_str());
}

// Gives each test its own folder, settings store, catalogue and four scanned source pictures. A
// test shapes the result of Options(), builds records with Source() or Sources(), and hands both
// to Processor().Process(), which fills in the path, status and ids of those records.
class BatchRunTest : public ::testing::Test {
 public:
  void SetUp() override {
    app_.GetLog()->Open(dir_.Win(u"log.txt"), 10);
    // The settings store is a singleton shared by the whole process, so it is opened on a file in
    // this test's folder and closed again in TearDown. The application variables are loaded after
    // it, and SetTitle works on the loaded list.
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_TRUE(app_.LoadAppVariablesForTesting());
    SetTitle(u"Trip");
    fs::create_directories(dir_.Posix("src"));
    fs::create_directories(dir_.Posix("src2"));
    // The pictures are on disk before the scans below. Their sizes and shapes differ on purpose:
    // b.png is portrait, and src2/a.png shares the stem of src/a.jpg, which is what makes two
    // sources collide on one target name.
    WritePicture("src/a.jpg", 400, 300);
    WritePicture("src/b.png", 300, 400);
    WritePicture("src/c.tif", 400, 300);
    WritePicture("src2/a.png", 200, 100);
    // The catalogue is named Export and lies in the test folder. The plug-in test opens the same
    // catalogue a second time as Export.rkd5, with the cache folder beside it, so a change of name
    // or place here must be made there too.
    engine_ = apptest::OpenTestCatalogue(&log_, &fs_, dir_, u"Export", false);
    ASSERT_NE(engine_, nullptr);
    ASSERT_EQ(engine_->ScanFolders(std::vector<CString>{Win("src/"), Win("src2/")}, true, nullptr, nullptr, nullptr,
                                   0),
              10001u);
    // The folder scan is followed by a scan of the four files by name. The check after it stops
    // the test early if the source has no catalogue id, since relations, stacks and cache images
    // are all addressed by that id.
    engine_->ScanFiles(std::vector<CString>{Win("src/a.jpg"), Win("src/b.png"), Win("src/c.tif"), Win("src2/a.png")},
                       false);
    ASSERT_NE(Source("src/a.jpg").FileId, 0u);
  }
  void TearDown() override {
    // The processor was built with a raw pointer to the engine, so it goes first, while the engine
    // is still open. engine_ can be null here, either because SetUp stopped early or because the
    // plug-in test has already closed and released it.
    processor_.reset();
    if (engine_) engine_->Close(nullptr, 0);
    VXSettingsStore::Instance()->Close();
    app_.GetLog()->Close();
  }

  void SetTitle(const std::u16string& text) {
    auto& vars = app_.GetAppVariables()->Variables();
    // Removing earlier entries of this name before adding the new one leaves exactly one variable
    // called title, however often a test changes it. Otherwise a lookup by name would have two
    // candidates.
    vars.erase(std::remove_if(vars.begin(), vars.end(), [](const SAppVariable& v) { return v.strName == u"title"; }),
               vars.end());
    SAppVariable title;
    title.nType = SAppVariable::eTypeText;
    title.strName = u"title";
    title.strText = text.c_str();
    vars.push_back(title);
    // A processor that already exists has its own variable context, which is told to take up the
    // changed list. During SetUp there is no processor yet, hence the test for null.
    if (processor_) processor_->VarContext()->RefreshAppContext();
  }
  // A PNG gradient, turned into JPEG or TIFF by vips for those extensions.
  void WritePicture(const std::string& relative, int w, int h, const char* vipsSuffix = "") {
    // The gradient is first written under the full name plus .png, for example src/a.jpg.png, so
    // that the intermediate file cannot clash with the final one. It is renamed or removed before
    // this method returns and so is not there when SetUp scans the folders.
    const std::string png = dir_.Posix(relative + ".png");
    testsupport::WriteBytes(png, testsupport::PngBytes(RunGradient(w, h)));
    // A plain PNG target needs no conversion and is just renamed. The size test keeps the
    // subtraction below from wrapping around for names of four characters or fewer. With a suffix,
    // even a PNG goes through vips, so that the suffix takes effect.
    if (relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".png") == 0 && !*vipsSuffix) {
      fs::rename(png, dir_.Posix(relative));
      return;
    }
    // vips chooses the output format by the extension of the target. The suffix is appended
    // directly to the path because that is where vips expects save options.
    testsupport::ToolOutput({"vips", "copy", png, dir_.Posix(relative) + vipsSuffix});
    fs::remove(png);
  }
  // Tests write paths relative to the test folder with forward slashes, while the engine and the
  // templates take Windows paths. The argument is taken by value because its slashes are replaced
  // in place.
  CString Win(std::string relative) const {
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return CString(dir_.Win(plat::FromUtf8(relative)).c_str());
  }
  // Builds a record as a caller of the processor would: source path and catalogue id set, the rest
  // left at its defaults. The id is not checked here, so tests that depend on it assert that it is
  // not 0.
  Rec Source(const std::string& relative) const {
    Rec r;
    r.SourcePath = Win(relative);
    r.FileId = engine_->GetFile(r.SourcePath, 0);
    return r;
  }
  std::vector<Rec> Sources(const std::vector<std::string>& names) const {
    std::vector<Rec> out;
    for (const auto& n : names) out.push_back(Source(n));
    return out;
  }
  // The processor is created on first use and then kept. The interactive argument therefore counts
  // only for the call that creates it, and a test that wants other settings or a fresh state must
  // call processor_.reset() first.
  CRKBatchProcessor& Processor(bool interactive = false) {
    if (!processor_) processor_ = std::make_unique<CRKBatchProcessor>(engine_.get(), interactive);
    return *processor_;
  }
  // Writes into out\ under the name of the source by default, as JPEG.
  Data Options() const {
    Data d;
    // KeepName takes the name from the source, so tests that try out NameTemplate clear that flag
    // first. AddFolder has the copy entered in the catalogue, which is what gives a record its
    // NewFileId.
    d.Flags = Data::KeepName | Data::AddFolder;
    d.FolderTemplate = Win("out");
    d.NameTemplate = u"{n}";
    return d;
  }
  // The output's name relative to the test folder, POSIX-style.
  std::string Relative(const CString& windows) const {
    const auto posix = plat::ToPosixPath(windows.view());
    // The question mark stands for a path that cannot be translated, such as the missing one of a
    // run without a target folder. No file of that name exists in the test folder, so a check that
    // nothing was written still works with it.
    if (!posix) return "?";
    return fs::relative(*posix, dir_.Posix()).generic_string();
  }

  // Members are destroyed in reverse order of declaration. The processor therefore goes before the
  // engine, the engine before the log and file system it was given pointers to, and the test
  // folder last, after everything that holds files open in it.
  testsupport::TestFolder dir_;
  COrvidaApp app_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  std::unique_ptr<CRKBatchProcessor> processor_;
};

struct RunAnswer {
  bool answer = true;
  int asked = 0;
};

// The callback's user value is 32 bits: it numbers the answer of the case.
std::vector<RunAnswer> g_runAnswers;

// The user value is an index into g_runAnswers, and at() throws for a number without an entry
// instead of reading past the end. Only the question about an existing target is counted and
// answered from the case. Other notifications get true, so the run goes on.
bool RunAnswerCallback(CRKBatchProcessor::SCallbackData* data) {
  RunAnswer* answer = &g_runAnswers.at(data->User);
  if (data->Kind == CRKBatchProcessor::eNotifyExists) {
    ++answer->asked;
    return answer->answer;
  }
  return true;
}

TEST_F(BatchRunTest, TargetsAreNamedByTemplatesAndCollisionsSettledByTheDuplicateMode) {
  struct Case {
    const char* what;
    std::vector<std::string> sources;
    std::function<void(Data&)> shape;
    std::vector<std::string> existing;  // in out\, written before the run
    bool interactive;
    bool withCallback;
    bool answer;
    // One entry for each source, in the same order. The cases show status 10 for a saved copy, 20
    // for a target that was skipped, 30 for a name that came out empty and 40 for a target folder
    // that cannot be used. A path of "?" is not compared.
    std::vector<std::pair<std::string, int>> expected;  // output (relative) and status
    // The value the counter must have after the run. With {seq} in the name it is the number after
    // the last one used; without it, the start value of the sequence again.
    int counter;
    bool overwritten;  // the existing file now holds a picture
  };
  // Makes a shape function for cases that change nothing but the name. It captures a pointer to
  // the template, which stays valid because the callers pass string literals.
  const auto name = [](const char16_t* tmpl) {
    return [tmpl](Data& d) {
      d.Flags &= ~DWORD(Data::KeepName);
      d.NameTemplate = tmpl;
    };
  };
  // Two cases rest on the default duplicate mode and the extension rule. Both src/a.jpg and
  // src2/a.png lead to out/a.jpg, so the second becomes a-1.jpg. The name my.photo is cut at its
  // dot before the new extension is added, which gives my.jpg and not my.photo.jpg.
  const std::vector<Case> cases = {
      {"sequence of 3 digits from 7",
       {"src/a.jpg", "src/b.png", "src/c.tif"},
       [](Data& d) {
         d.Flags &= ~DWORD(Data::KeepName);
         d.NameTemplate = u"{n}-{seq}";
         // Three files take 7, 8 and 9, padded to three digits as 007, 008 and 009, and the
         // counter is left at 10.
         d.SequenceStart = 7;
         d.SequenceDigits = 3;
       },
       {}, false, false, true,
       {{"out/a-007.jpg", 10}, {"out/b-008.jpg", 10}, {"out/c-009.jpg", 10}}, 10, false},
      {"SequenceDigits 0 counts with one digit",
       {"src/a.jpg", "src/b.png"},
       [](Data& d) {
         d.Flags &= ~DWORD(Data::KeepName);
         d.NameTemplate = u"{seq}";
         d.SequenceDigits = 0;
       },
       {}, false, false, true, {{"out/1.jpg", 10}, {"out/2.jpg", 10}}, 3, false},
      {"SequenceDigits 20 counts with fifteen",
       {"src/a.jpg"},
       [](Data& d) {
         d.Flags &= ~DWORD(Data::KeepName);
         d.NameTemplate = u"{seq}";
         // The digit count is held between 1 and 15. Asking for 20 gives fourteen zeros and a 1,
         // just as asking for 0 in the case above gives plain 1 and 2.
         d.SequenceDigits = 20;
       },
       {}, false, false, true, {{"out/000000000000001.jpg", 10}}, 2, false},
      {"folder token and a variable; no {seq} sets the counter back",
       {"src/a.jpg", "src/b.png"},
       [](Data& d) {
         d.Flags &= ~DWORD(Data::KeepName);
         // {d0} becomes the name of the folder the source lies in, here src, and so adds a level
         // below out. As the name has no {seq}, the counter ends at its start value of 5 although
         // two files were saved.
         d.FolderTemplate = d.FolderTemplate + u"\\{d0}";
         d.NameTemplate = u"{Application.Variables.title}_{n}";
         d.SequenceStart = 5;
       },
       {}, false, false, true, {{"out/src/Trip_a.jpg", 10}, {"out/src/Trip_b.jpg", 10}}, 5, false},
      {"the source's folder by {p0}",
       {"src2/a.png"},
       [](Data& d) {
         d.Flags &= ~DWORD(Data::KeepName);
         d.NameTemplate = u"{n}-copy";
         // {p0} becomes the full path of the source's folder, so it replaces the whole folder
         // template and is not appended to out. The copy lands beside its source, and the changed
         // name keeps the two apart.
         d.FolderTemplate = u"{p0}";
       },
       {}, false, false, true, {{"src2/a-copy.jpg", 10}}, 1, false},
      {"an empty name", {"src/a.jpg"}, name(u""), {}, false, false, true, {{"out/.jpg", 30}}, 1, false},
      {"an empty folder",
       {"src/a.jpg"},
       [](Data& d) { d.FolderTemplate = u""; },
       {}, false, false, true, {{"?", 40}}, 1, false},
      {"two sources giving one name",
       {"src/a.jpg", "src2/a.png"}, [](Data&) {}, {}, false, false, true,
       {{"out/a.jpg", 10}, {"out/a-1.jpg", 10}}, 1, false},
      {"a name with a dot", {"src/a.jpg"}, name(u"my.photo"), {}, false, false, true, {{"out/my.jpg", 10}}, 1, false},
      {"mode 0 numbers the copy",
       {"src/a.jpg"}, [](Data& d) { d.DuplicateMode = 0; }, {"a.jpg"}, false, false, true,
       {{"out/a-1.jpg", 10}}, 1, false},
      {"mode 1 without a callback skips",
       {"src/a.jpg"}, [](Data& d) { d.DuplicateMode = 1; }, {"a.jpg"}, true, false, true,
       {{"out/a.jpg", 20}}, 1, false},
      {"mode 1 not interactive skips",
       {"src/a.jpg"}, [](Data& d) { d.DuplicateMode = 1; }, {"a.jpg"}, false, true, true,
       {{"out/a.jpg", 20}}, 1, false},
      {"mode 1 answered yes overwrites",
       {"src/a.jpg"}, [](Data& d) { d.DuplicateMode = 1; }, {"a.jpg"}, true, true, true,
       {{"out/a.jpg", 10}}, 1, true},
      {"mode 1 answered no skips",
       {"src/a.jpg"}, [](Data& d) { d.DuplicateMode = 1; }, {"a.jpg"}, true, true, false,
       {{"out/a.jpg", 20}}, 1, false},
      {"mode 2 overwrites",
       {"src/a.jpg"}, [](Data& d) { d.DuplicateMode = 2; }, {"a.jpg"}, false, false, true,
       {{"out/a.jpg", 10}}, 1, true},
      {"mode 3 skips",
       {"src/a.jpg"}, [](Data& d) { d.DuplicateMode = 3; }, {"a.jpg"}, false, false, true,
       {{"out/a.jpg", 20}}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Posix("out"));
    fs::create_directories(dir_.Posix("out"));
    for (const auto& e : c.existing) dir_.Write("out/" + e, "old");
    // A new processor for each case, because Processor() would otherwise hand back the one built
    // with the interactive setting of the case before.
    processor_.reset();
    Data d = Options();
    c.shape(d);
    std::vector<Rec> files = Sources(c.sources);
    g_runAnswers = {RunAnswer{c.answer, 0}};
    // Starts at a value no case expects, so the check after the run proves that Process sets the
    // counter itself.
    int counter = -1;
    const int result = Processor(c.interactive)
                           .Process(files, d, counter, nullptr, c.withCallback ? &RunAnswerCallback : nullptr,
                                    0);
    // Skipped files, empty names and unusable folders do not make the run as a whole fail. The
    // result stays 0, and what happened to a file is found in its Status.
    EXPECT_EQ(result, 0);
    ASSERT_EQ(files.size(), c.expected.size());
    for (size_t i = 0; i < files.size(); ++i) {
      if (c.expected[i].first != "?") {
        EXPECT_EQ(Relative(files[i].OutputPath), c.expected[i].first);
      }
      EXPECT_EQ(files[i].Status, c.expected[i].second) << c.expected[i].first;
      // Only a saved copy has a picture to measure. The width read from the file must match the
      // one the processor put into the record, and a catalogue id must have been given to the
      // copy.
      if (files[i].Status == 10) {
        EXPECT_EQ(RunSide(dir_.Posix(c.expected[i].first), "width"), files[i].OutWidth);
        EXPECT_NE(files[i].NewFileId, 0u) << "catalogued";
      }
    }
    EXPECT_EQ(counter, c.counter);
    // The existing file was written as the text "old", so any other content means that it was
    // replaced. In mode 0 it must still be "old", because the copy went to a-1.jpg beside it.
    if (!c.existing.empty()) {
      EXPECT_EQ(dir_.Read("out/" + c.existing[0]) != "old", c.overwritten);
    }
    if (c.interactive && c.withCallback) {
      EXPECT_EQ(g_runAnswers[0].asked, 1);
    }
  }
}

TEST_F(BatchRunTest, EveryResizeModeGivesItsSizeAndLimitsGiveStatus1010) {
  struct Case {
    const char* what;
    const char* source;
    int mode;
    // The meaning depends on the mode: percentages in 10, a box in pixels in 20, long and short
    // edge in 30, a single edge in 40 and 50, the exact result in 60. In mode 200 the first value
    // is in megapixels and the second is not used.
    float w, h;
    bool grow;
    int status;
    int outW, outH;
  };
  WritePicture("src/wide.png", 400, 200);
  WritePicture("src/tall.png", 200, 400);
  // The sides keep their ratio outside fill and crop. In mode 20, 400 x 200 into 100 x 100 is
  // scaled by a quarter to 100 x 50. In mode 200, 0.125 megapixels are 125000 pixels, or 500 x
  // 250. For 0.3, 774 x 387 is 299538 pixels, while 775 x 388 would be 300700 and too many. An
  // edge of 10001 is already refused.
  const std::vector<Case> cases = {
      {"percent 100 untouched", "src/wide.png", 10, 100, 100, false, 10, 400, 200},
      {"percent 50", "src/wide.png", 10, 50, 50, false, 10, 200, 100},
      {"percent over the limit", "src/wide.png", 10, 3000, 3000, true, 1010, 0, 0},
      {"width and height, no grow, larger box", "src/wide.png", 20, 800, 800, false, 10, 400, 200},
      {"width and height, no grow, smaller box", "src/wide.png", 20, 100, 100, false, 10, 100, 50},
      {"width and height with grow", "src/wide.png", 20, 800, 800, true, 10, 800, 400},
      {"long and short edge, landscape", "src/wide.png", 30, 200, 150, false, 10, 200, 100},
      {"long and short edge, portrait", "src/tall.png", 30, 200, 150, false, 10, 100, 200},
      {"long edge, landscape", "src/wide.png", 40, 100, 1, false, 10, 100, 50},
      {"long edge, portrait", "src/tall.png", 40, 100, 1, false, 10, 50, 100},
      {"long edge with grow", "src/tall.png", 40, 800, 800, true, 10, 400, 800},
      {"short edge, landscape", "src/wide.png", 50, 100, 1, false, 10, 200, 100},
      {"short edge, portrait", "src/tall.png", 50, 100, 1, false, 10, 100, 200},
      {"long edge over the limit", "src/wide.png", 40, 12000, 1, true, 1010, 0, 0},
      {"fill and crop", "src/wide.png", 60, 100, 100, false, 10, 100, 100},
      {"fill and crop over the limit", "src/wide.png", 60, 10001, 100, false, 1010, 0, 0},
      {"megapixels smaller", "src/wide.png", 200, 0.02f, 0, false, 10, 200, 100},
      {"megapixels larger without grow", "src/wide.png", 200, 0.125f, 0, false, 10, 400, 200},
      {"megapixels larger with grow", "src/wide.png", 200, 0.125f, 0, true, 10, 500, 250},
      // 300000 pixels lie between two steps: one pixel back at a time to below them.
      {"megapixels between the steps", "src/wide.png", 200, 0.3f, 0, true, 10, 774, 387},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Posix("out"));
    Data d = Options();
    d.Format = VXPIP::eFormatPNG;
    d.ResizeMode = c.mode;
    d.Width = c.w;
    d.Height = c.h;
    // Without AllowGrow a request that would enlarge the picture leaves it at its own size, and
    // the file is still saved with status 10.
    d.ResizeFlags = c.grow ? DWORD(Data::AllowGrow) : DWORD(0);
    std::vector<Rec> files = Sources({c.source});
    int counter = 0;
    processor_.reset();
    EXPECT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    EXPECT_EQ(files[0].Status, c.status);
    if (c.status != 10) {
      // A size over the limit is refused before anything reaches the disk. There is then no file
      // to measure, so the case ends here.
      EXPECT_FALSE(fs::exists(dir_.Posix(Relative(files[0].OutputPath))));
      continue;
    }
    const std::string out = dir_.Posix(Relative(files[0].OutputPath));
    EXPECT_EQ(RunSide(out, "width"), c.outW);
    EXPECT_EQ(RunSide(out, "height"), c.outH);
  }
}

// Each fill-and-crop mode keeps its part of the covering picture: the
// gradient's red at the left edge and green at the top tell where the crop began.
TEST_F(BatchRunTest, FillAndCropKeepsThePartItsModeNames) {
  struct Case {
    int mode;
    float w, h;
    bool match;
    int outW, outH;
    int red, green;  // at (0, 0) of the result
  };
  // 400 x 300 into 200 x 200 covers at 267 x 200 (67 to spare across);
  // into 300 x 100 at 300 x 225 (125 to spare down).
  const std::vector<Case> cases = {
      {70, 200, 200, false, 200, 200, 0, 0},    {71, 200, 200, false, 200, 200, 32, 0},
      {72, 200, 200, false, 200, 200, 64, 0},   {60, 200, 200, false, 200, 200, 32, 0},
      {73, 300, 100, false, 300, 100, 0, 142},  {76, 300, 100, false, 300, 100, 0, 71},
      {74, 300, 100, false, 300, 100, 0, 142},  {75, 200, 200, false, 200, 200, 64, 0},
      {77, 300, 100, false, 300, 100, 0, 71},
      // Turned to the picture's orientation: 100 x 300 becomes 300 x 100.
      {70, 100, 300, true, 300, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    fs::remove_all(dir_.Posix("out"));
    Data d = Options();
    // PNG keeps the pixels exactly as resized, whereas JPEG compression would shift the colours
    // that are compared below.
    d.Format = VXPIP::eFormatPNG;
    d.ResizeMode = c.mode;
    d.Width = c.w;
    d.Height = c.h;
    d.ResizeFlags = c.match ? DWORD(Data::MatchOrientation) : DWORD(0);
    std::vector<Rec> files = Sources({"src/c.tif"});
    int counter = 0;
    processor_.reset();
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    ASSERT_EQ(files[0].Status, 10);
    const std::string out = dir_.Posix(Relative(files[0].OutputPath));
    EXPECT_EQ(RunSide(out, "width"), c.outW);
    EXPECT_EQ(RunSide(out, "height"), c.outH);
    // vips prints the bands of the pixel as numbers separated by blanks. The first two are red and
    // green; the constant blue says nothing about the position and is left unread.
    std::istringstream point(testsupport::ToolOutput({"vips", "getpoint", out, "0", "0"}));
    double red = 0, green = 0;
    point >> red >> green;
    // The tolerance of 8 absorbs rounding and resampling at the edge. It stays well below the
    // smallest distance between two crop positions, which is 32, so a wrong position cannot pass.
    EXPECT_NEAR(red, c.red, 8);
    EXPECT_NEAR(green, c.green, 8);
  }
}

TEST_F(BatchRunTest, ACleanRunRefusesFoldersWithOriginalsAndEmptiesAnExportFolderIntoTheTrash) {
  fs::create_directories(dir_.Posix("out/old"));
  dir_.Write("out/stale.jpg", "stale");
  // A nested folder as well as a loose file, so that the last case shows the cleaning reaches
  // below the top level.
  dir_.Write("out/old/inner.txt", "inner");
  const std::string before = dir_.Read("src/a.jpg");
  struct Case {
    const char* what;
    std::function<void(Data&)> shape;
    bool refused;
  };
  // The order matters. The refused cases come first and check that out/stale.jpg is still there;
  // the last case then really empties out. The second case names a folder that holds none of this
  // run's sources, only another catalogued picture, and the third a folder that merely contains
  // such folders.
  const std::vector<Case> cases = {
      {"the source's own folder", [](Data& d) { d.Flags |= Data::KeepFolder; }, true},
      {"a catalogued folder without the run's sources", [this](Data& d) { d.FolderTemplate = Win("src2"); }, true},
      {"an ancestor of catalogued folders", [this](Data& d) { d.FolderTemplate = CString(dir_.Win().c_str()); },
       true},
      {"an export folder", [](Data&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data d = Options();
    d.Flags |= Data::CleanFolder;
    d.Flags &= ~DWORD(Data::KeepName);
    d.NameTemplate = u"{n}-export";
    // The case's own changes come after the common flags, so they can replace the folder template
    // or add KeepFolder to what was set above.
    c.shape(d);
    std::vector<Rec> files = Sources({"src/a.jpg"});
    int counter = 0;
    processor_.reset();
    const int result = Processor().Process(files, d, counter, nullptr, nullptr, 0);
    if (c.refused) {
      // Unlike a problem with a single file, a refused folder stops the whole run: the result is
      // 2, and the record still has status 0 because its turn never came. Originals and the export
      // folder must be as before.
      EXPECT_EQ(result, 2);
      EXPECT_EQ(files[0].Status, 0);
      EXPECT_EQ(dir_.Read("src/a.jpg"), before);
      EXPECT_TRUE(fs::exists(dir_.Posix("src/b.png")));
      EXPECT_TRUE(fs::exists(dir_.Posix("src2/a.png")));
      EXPECT_TRUE(fs::exists(dir_.Posix("out/stale.jpg")));
      EXPECT_FALSE(fs::exists(dir_.Posix("src/a-export.jpg")));
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(files[0].Status, 10);
      EXPECT_FALSE(fs::exists(dir_.Posix("out/stale.jpg")));
      EXPECT_FALSE(fs::exists(dir_.Posix("out/old")));
      EXPECT_TRUE(fs::exists(dir_.Posix("out/a-export.jpg")));
    }
  }
}

TEST_F(BatchRunTest, ATargetThatIsItsSourceIsMadeUniqueAndTheOriginalKept) {
  WritePicture("src/d.jpg", 400, 300);
  const std::string before = dir_.Read("src/d.jpg");
  Data d = Options();
  // {p0} with the kept name and JPEG output leads back to src/d.jpg itself. Mode 2 would normally
  // overwrite an existing target, so this is the combination in which the original is at stake.
  // The copy must become d-1.jpg instead, at 50 percent, that is 200 pixels wide.
  d.FolderTemplate = u"{p0}";
  d.DuplicateMode = 2;
  d.ResizeMode = 10;
  d.Width = d.Height = 50;
  std::vector<Rec> files = {Source("src/d.jpg")};
  int counter = 0;
  ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
  EXPECT_EQ(files[0].Status, 10);
  EXPECT_EQ(Relative(files[0].OutputPath), "src/d-1.jpg");
  EXPECT_EQ(dir_.Read("src/d.jpg"), before);
  EXPECT_EQ(RunSide(dir_.Posix("src/d-1.jpg"), "width"), 200);
}

// The disk is made full for the run by a file-size limit: the save cannot
// be whole, and the file it would have replaced stays.
TEST_F(BatchRunTest, ASaveThatFailsOverAnOldTargetLeavesItAsItWas) {
  WritePicture("src/big.png", 1200, 1000);
  fs::create_directories(dir_.Posix("out"));
  const std::string old(4000, 'o');
  dir_.Write("out/big.tif", old);
  Data d = Options();
  d.Format = VXPIP::eFormatTIF;
  d.DuplicateMode = 2;
  std::vector<Rec> files = {Source("src/big.png")};
  int counter = 0;
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write returns an error instead, and the processor gets the chance to handle it.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  // Only the soft limit is lowered. An ordinary process may raise it again up to the unchanged
  // hard limit, which is what makes the restore below possible. 200000 bytes compare with 3600000
  // bytes of raw pixels at 1200 x 1000 with three bands.
  tight.rlim_cur = 200000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  // The limit holds for the whole process, including the log and the test's own output. The result
  // is therefore only stored here, and the checks wait until limit and signal handler are back in
  // place.
  const int result = Processor().Process(files, d, counter, nullptr, nullptr, 0);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(files[0].Status, 210);
  EXPECT_FALSE(files[0].Error.IsEmpty());
  EXPECT_EQ(dir_.Read("out/big.tif"), old);
  // Lists the folder instead of looking for one known name, so a temporary file left by the save
  // is found whatever it is called.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_.Posix("out"))) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big.tif"}) << "no half-written file stays";
}

TEST_F(BatchRunTest, WhatVariablesInsertCannotLeaveTheChosenFolder) {
  struct Case {
    const char16_t* title;
    const char16_t* folder;  // after the export folder
    const char16_t* name;
    const char* expected;
    int status;
  };
  // Separators, reserved characters and line breaks coming from a variable each turn into one
  // underscore. The first title becomes x_.._.._evil; the part from its last dot is then cut like
  // an extension, and adding .jpg gives x_.._..jpg. A folder level that is exactly two dots is
  // refused with 40, whether it came from a variable or was typed into the template. As part of a
  // longer name, as in .._.._up, the dots are harmless.
  const std::vector<Case> cases = {
      {u"x/../..\\evil", u"", u"{Application.Variables.title}", "out/x_.._..jpg", 10},
      {u"..", u"\\{Application.Variables.title}", u"{n}", "", 40},
      {u"../../up", u"\\{Application.Variables.title}", u"{n}", "out/.._.._up/a.jpg", 10},
      {u"a:b*c?\"d<e>f|g\r\nh", u"", u"{Application.Variables.title}", "out/a_b_c__d_e_f_g__h.jpg", 10},
      {u"ok", u"\\..\\elsewhere", u"{n}", "", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.title));
    fs::remove_all(dir_.Posix("out"));
    processor_.reset();
    // The title is set while no processor exists, so the one created for this case starts out with
    // the new value.
    SetTitle(c.title);
    Data d = Options();
    d.Flags &= ~DWORD(Data::KeepName);
    d.FolderTemplate = d.FolderTemplate + c.folder;
    d.NameTemplate = c.name;
    std::vector<Rec> files = Sources({"src/a.jpg"});
    int counter = 0;
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    EXPECT_EQ(files[0].Status, c.status);
    if (c.status == 10) {
      EXPECT_EQ(Relative(files[0].OutputPath), c.expected);
      EXPECT_TRUE(fs::exists(dir_.Posix(c.expected)));
    }
    // Nothing was written beside the test's folders.
    for (const auto& e : fs::directory_iterator(dir_.Posix()))
      EXPECT_TRUE(e.path().filename() == "out" || e.path().filename() == "src" || e.path().filename() == "src2" ||
                  e.path().filename() == "cache" || e.path().filename().string().find('.') != std::string::npos)
          << e.path();
  }
}

}  // namespace

namespace {

std::string RunExifTag(const std::string& file, const char* tag) {
  // The option -s3 prints the bare value without the tag's name, and nothing for a tag that is not
  // there. After the line end is stripped, an empty string therefore means that the file lacks the
  // tag.
  std::string value = testsupport::ToolOutput({"exiftool", "-s3", std::string("-") + tag, file});
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

TEST_F(BatchRunTest, QualityProfilesAndFormatsReachTheSavedFile) {
  WritePicture("src/deep.tif", 300, 200, "");
  // The cast changes the sample type to 16 bits without touching the pixel values. This gives a
  // source whose depth does not fit into the JPEG output.
  testsupport::ToolOutput({"vips", "cast", dir_.Posix("src/deep.tif"), dir_.Posix("src/deep16.tif"), "ushort"});
  struct Case {
    const char* what;
    const char* source;
    std::function<void(Data&)> shape;
    int status;
    const char* tag;
    const char* value;  // found in the tag's text
  };
  // Qualities 71 and 70 lie on the two sides of the point where chroma subsampling sets in. The
  // 16-bit case has status 12: the copy was saved, but with fewer bits than its source, so the
  // file must exist just as for status 10.
  const std::vector<Case> cases = {
      {"quality 71 keeps every chroma sample", "src/a.jpg", [](Data& d) { d.Quality = 71; }, 10, "YCbCrSubSampling",
       "4:4:4"},
      {"quality 70 halves the chroma both ways", "src/a.jpg", [](Data& d) { d.Quality = 70; }, 10,
       "YCbCrSubSampling", "4:2:0"},
      {"converted to sRGB with the profile embedded", "src/b.png",
       [](Data& d) {
         d.Flags |= Data::ConvertProfile | Data::EmbedProfile;
         d.Profile = 1;
       },
       10, "ProfileDescription", "sRGB"},
      {"the palette format", "src/b.png", [](Data& d) { d.Format = VXPIP::eFormatGIF; }, 10, "FileType", "GIF"},
      {"a 16-bit picture saved at 8 bits", "src/deep16.tif", [](Data&) {}, 12, "BitsPerSample", "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Posix("out"));
    processor_.reset();
    Data d = Options();
    d.Flags &= ~DWORD(Data::EmbedProfile);
    c.shape(d);
    std::vector<Rec> files = {Source(c.source)};
    int counter = 0;
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    EXPECT_EQ(files[0].Status, c.status);
    const std::string out = dir_.Posix(Relative(files[0].OutputPath));
    ASSERT_TRUE(fs::exists(out));
    // Looks for the expected text inside the value, because exiftool wraps some values in more
    // words, such as the subsampling ratio.
    EXPECT_NE(RunExifTag(out, c.tag).find(c.value), std::string::npos) << RunExifTag(out, c.tag);
  }
}

}  // namespace

namespace {

// The original's metadata, written by the tool before the source is scanned.
class BatchMetadataTest : public BatchRunTest {
 public:
  void SetUp() override {
    // The base class goes first, since the tags are written into a picture it creates and the
    // tool's path is set on the engine it opens.
    BatchRunTest::SetUp();
    // One tag for each kind of metadata: EXIF, GPS, IPTC and XMP. A test can thus tell from four
    // tags which groups reached a copy. With -overwrite_original no backup file is left in the
    // source folder.
    testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Ann", "-GPSLatitude=10",
                             "-GPSLatitudeRef=N", "-IPTC:Keywords=harbour", "-XMP-dc:Title=Boats", dir_.Posix("src/a.jpg")});
    // The shell finds the tool on the search path, so the tests do not depend on where it is
    // installed. The output is cut at the first line break and turned into the Windows form in
    // which the engine's other paths are given.
    const std::string tool = testsupport::ToolOutput({"sh", "-c", "command -v exiftool"});
    const auto win = plat::ToWindowsPath(tool.substr(0, tool.find('\n')));
    ASSERT_TRUE(win.has_value());
    engine_->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(win->c_str()));
  }
  std::string Tag(const std::string& file, const char* tag) { return RunExifTag(file, tag); }
};

TEST_F(BatchMetadataTest, EachGroupCopiesItsTagsAndTheRestIsRemoved) {
  struct Case {
    const char* what;
    // As the cases show, 1000 stands for EXIF, 3000 for GPS, 5000 for IPTC, 900 for XMP, 8000 for
    // everything but EXIF and 8010 for everything. GPS tags are part of EXIF, so 8000 drops them
    // and the added 3000 brings them back. An empty list leaves none of the original's tags in the
    // copy.
    std::vector<unsigned> groups;
    // One exiftool argument to a line, with variables filled in. The lines work without any group,
    // and blanks or an ampersand in a value need no quoting.
    const char16_t* custom;
    std::vector<std::pair<const char*, const char*>> tags;  // tag and its value, "" for none
  };
  const std::vector<Case> cases = {
      {"no groups", {}, u"", {{"Artist", ""}, {"GPSLatitudeRef", ""}, {"Keywords", ""}, {"Title", ""}}},
      {"all but EXIF, GPS back",
       {8000, 3000},
       u"",
       {{"Artist", ""}, {"GPSLatitudeRef", "North"}, {"Keywords", "harbour"}, {"Title", "Boats"}}},
      {"everything",
       {8010},
       u"",
       {{"Artist", "Ann"}, {"GPSLatitudeRef", "North"}, {"Keywords", "harbour"}, {"Title", "Boats"}}},
      {"all but EXIF", {8000}, u"", {{"Artist", ""}, {"GPSLatitudeRef", ""}, {"Title", "Boats"}}},
      {"EXIF", {1000}, u"", {{"Artist", "Ann"}, {"Keywords", ""}, {"Title", ""}, {"ResolutionUnit", "inches"}}},
      {"IPTC", {5000}, u"", {{"Artist", ""}, {"Keywords", "harbour"}, {"Title", ""}}},
      {"XMP", {900}, u"", {{"Artist", ""}, {"Keywords", ""}, {"Title", "Boats"}}},
      {"only custom lines",
       {},
       u"-XMP-dc:Title={Application.Variables.title}\r\n-XMP-dc:Description=A & B",
       {{"Artist", ""}, {"Title", "Trip"}, {"Description", "A & B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Posix("out"));
    processor_.reset();
    Data d = Options();
    d.MetadataGroups = c.groups;
    d.CustomMetadata = c.custom;
    std::vector<Rec> files = {Source("src/a.jpg")};
    int counter = 0;
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    ASSERT_EQ(files[0].Status, 10);
    const std::string out = dir_.Posix("out/a.jpg");
    for (const auto& [tag, value] : c.tags) EXPECT_EQ(Tag(out, tag), value) << tag;
    // Copies that take over EXIF are also marked with the program that wrote them, and those that
    // take over XMP get a creator tool and an instance id of their own. Only the first group of a
    // case is looked at, which is enough for the lists above.
    if (!c.groups.empty() && (c.groups[0] == 1000 || c.groups[0] == 8010)) {
      EXPECT_NE(Tag(out, "Software").find("(Linux)"), std::string::npos);
    }
    if (!c.groups.empty() && (c.groups[0] == 900 || c.groups[0] == 8010)) {
      EXPECT_NE(Tag(out, "CreatorTool").find("(Linux)"), std::string::npos);
      EXPECT_EQ(Tag(out, "InstanceID").rfind("xmp.iid:", 0), 0u);
    }
  }
}

TEST_F(BatchMetadataTest, SkippedTargetsAreUntouchedAndALineBreakInAValueAddsNoArgument) {
  // A skipped target keeps its own metadata.
  fs::create_directories(dir_.Posix("out"));
  // The target starts as a copy of the source with another artist. The options name no groups, so
  // a metadata step that wrongly ran on it would remove the tag, and "Kept" would be gone.
  fs::copy_file(dir_.Posix("src/a.jpg"), dir_.Posix("out/a.jpg"));
  testsupport::ToolOutput({"exiftool", "-q", "-overwrite_original", "-EXIF:Artist=Kept", dir_.Posix("out/a.jpg")});
  Data d = Options();
  d.DuplicateMode = 3;
  std::vector<Rec> files = {Source("src/a.jpg")};
  int counter = 0;
  ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
  EXPECT_EQ(files[0].Status, 20);
  EXPECT_EQ(Tag(dir_.Posix("out/a.jpg"), "Artist"), "Kept");

  fs::remove_all(dir_.Posix("out"));
  processor_.reset();
  // exiftool reads an argument file line by line. If this value went in with its line breaks,
  // -execute and -all= would count as arguments of their own, and the second one deletes metadata.
  // They must arrive as text within the title.
  SetTitle(u"x\n-execute\n-all=");
  d = Options();
  // Copies the artist along with the title, so that there is something in the file whose loss
  // would show up below.
  d.MetadataGroups = {1000};
  d.CustomMetadata = u"-XMP-dc:Title={Application.Variables.title}";
  files = {Source("src/a.jpg")};
  ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
  ASSERT_EQ(files[0].Status, 10);
  // The option -b gives the value as stored, line breaks included, so the comparison covers all
  // three lines of the title.
  EXPECT_EQ(testsupport::ToolOutput({"exiftool", "-b", "-XMP-dc:Title", dir_.Posix("out/a.jpg")}),
            "x\n-execute\n-all=");
  EXPECT_EQ(Tag(dir_.Posix("out/a.jpg"), "Artist"), "Ann") << "nothing removed";
}

TEST_F(BatchRunTest, ThePictureComesFromTheStandInByVerbOrTheCacheImageAsTheOptionsSay) {
  // A cache image of its own size, and a stand-in of another size, for src/a.jpg (400 x 300).
  WritePicture("cached.jpg", 123, 77);
  const Rec a = Source("src/a.jpg");
  const UINT standIn = Source("src2/a.png").FileId;
  ASSERT_NE(standIn, 0u);
  CRKCacheManager* cache = engine_->CacheManager();
  ASSERT_NE(cache, nullptr);
  ASSERT_TRUE(cache->ImportCacheImage(Win("cached.jpg"), a.FileId, 0));
  struct Case {
    const char* what;
    DWORD flags;
    bool related;  // src2/a.png stands in for the source by verb 1 from here on
    int width, height;
  };
  const Case cases[] = {
      {"the file itself", 0, false, 400, 300},
      {"its cache image", Data::UseCacheImage, false, 123, 77},
      {"the stand-in by verb 1", 0, true, 200, 100},
      {"the cache image: verb 8 has no stand-in", Data::UseCacheImage, true, 123, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.related && engine_->RelationManager().GetVerbFile(a.FileId, eVerbThumbnail) == 0) {
      SRelationDef def;
      def.Name = u"Edited versions";
      def.Type = eRelationVersion;
      def.Flags = SRelationDef::eFlagEnabled;
      def.Verbs = eVerbThumbnail;
      ASSERT_TRUE(engine_->RelationManager().AddDef(def));
      ASSERT_TRUE(engine_->RelationManager().CreateManualRelation(a.FileId, std::vector<UINT>{standIn}, def.Oid));
      ASSERT_EQ(engine_->RelationManager().GetVerbFile(a.FileId, eVerbThumbnail), standIn);
    }
    fs::remove_all(dir_.Posix("out"));
    processor_.reset();
    Data d = Options();
    d.Flags |= c.flags;
    std::vector<Rec> files = {a};
    int counter = 0;
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    ASSERT_EQ(files[0].Status, 10);
    EXPECT_EQ(RunSide(dir_.Posix("out/a.jpg"), "width"), c.width);
    EXPECT_EQ(RunSide(dir_.Posix("out/a.jpg"), "height"), c.height);
  }
}

TEST_F(BatchRunTest, ACopyBesideAMasterOfItsNameBecomesItsVersion) {
  // out/c.tif is a catalogued master whose versions are the JPEG files of its name beside it.
  fs::create_directories(dir_.Posix("out"));
  fs::copy_file(dir_.Posix("src/c.tif"), dir_.Posix("out/c.tif"));
  ASSERT_EQ(engine_->ScanFolders(std::vector<CString>{Win("out/")}, true, nullptr, nullptr, nullptr, 0), 10001u);
  engine_->ScanFiles(std::vector<CString>{Win("out/c.tif")}, false);
  const UINT master = engine_->GetFile(Win("out/c.tif"), 0);
  ASSERT_NE(master, 0u);
  SRelationDef def;
  def.Name = u"Developed";
  def.Type = eRelationVersion;
  def.MapType = 10;
  // The patterns are regular expressions, hence the escaped dots and the anchors. For the master
  // c.tif, {name} gives c, so c.jpg matches and a numbered c-1.jpg does not. The scope limits the
  // search to the master's own folder.
  def.MasterPattern = u"\\.tif$";
  def.VersionPattern = u"^{name}\\.jpg$";
  def.SearchScope = SRelationDef::eScopeOwnFolder;
  def.Flags = SRelationDef::eFlagEnabled;
  ASSERT_TRUE(engine_->RelationManager().AddDef(def));
  struct Case {
    const char* what;
    DWORD metadataFlags;
    bool linked;
  };
  // The unlinked case has to run first, while the master has no versions yet. Both cases differ in
  // SkipMetadata alone, which shows that the link is made after the metadata step.
  const Case cases[] = {
      {"the metadata step skipped: not linked", Data::WriteDirect | Data::SkipMetadata, false},
      {"after the metadata step: linked", Data::WriteDirect, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the copy is removed, since the catalogued master lies in the same folder. If the copy
    // stayed, the next one would be numbered and no longer match the version pattern.
    fs::remove(dir_.Posix("out/c.jpg"));
    processor_.reset();
    Data d = Options();
    d.MetadataFlags = c.metadataFlags;
    std::vector<Rec> files = {Source("src/c.tif")};
    int counter = 0;
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    ASSERT_EQ(files[0].Status, 10);
    ASSERT_NE(files[0].NewFileId, 0u);
    std::vector<UINT> versions;
    ASSERT_TRUE(engine_->RelationManager().GetVersions(master, versions, 0));
    EXPECT_EQ(std::count(versions.begin(), versions.end(), files[0].NewFileId), c.linked ? 1 : 0);
  }
}

TEST_F(BatchRunTest, WithPlugInsOnlyAFormatsPlugInLoadsThePicture) {
  // The catalogue opened again by an engine with the PNG format's plug-in only.
  vxpimgrtest::PlugInFolder plugIns;
  plugIns.Configure(vxpimgrtest::Format("PNG", 2, "", ".PNG"));
  plugIns.Copy("vxpiimgdef5E.rkpi");
  vxpimgrtest::TestManager manager;
  ASSERT_TRUE(manager.Startup(&plugIns.log, plugIns.Win(), nullptr));
  // The first engine is closed by hand, because the assignment below builds the new engine before
  // it destroys the old one. The catalogue is thus not held by two engines at a time.
  engine_->Close(nullptr, 0);
  engine_ = std::make_unique<CRKEngine5>(&log_, &manager, &fs_);
  // The cache folder is given to the new engine before it opens the catalogue. The first engine
  // got its setup from the test support, which this one does not go through.
  engine_->VXPGetProperty(1100)->SetString(CString(dir_.Win(u"cache").c_str()));
  ASSERT_EQ(engine_->Open(CString(dir_.Win(u"Export.rkd5").c_str()), nullptr, 0, false, true, false), 10001u);
  struct Case {
    const char* what;
    const char* source;
    int status;
    int width;  // of the copy; 0: none written
  };
  const Case cases[] = {
      {"PNG through its plug-in, resized", "src/b.png", 10, 113},
      {"JPEG: no plug-in takes it", "src/a.jpg", 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Posix("out"));
    processor_.reset();
    Data d = Options();
    // The 300 x 400 picture fits into 150 x 150 at a scale of 0.375. That makes it 112.5 wide,
    // rounded to the 113 expected above, and 150 high.
    d.ResizeMode = 20;
    d.Width = 150;
    d.Height = 150;
    d.Flags = Data::KeepName;  // not catalogued: the load is what counts here
    d.MetadataFlags |= Data::SkipMetadata;
    std::vector<Rec> files = {Source(c.source)};
    ASSERT_NE(files[0].FileId, 0u);
    int counter = 0;
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    EXPECT_EQ(files[0].Status, c.status);
    if (c.width) {
      EXPECT_EQ(RunSide(plat::ToPosixPath(files[0].OutputPath.view()).value_or(""), "width"), c.width);
    } else {
      EXPECT_FALSE(files[0].Error.IsEmpty()) << "a failed load says why";
      EXPECT_FALSE(fs::exists(dir_.Posix("out/a.jpg")));
    }
  }
  // The manager is a local object that the engine points to, so the engine is closed and released
  // before the manager shuts down and goes out of scope. TearDown then finds engine_ null and
  // skips its own Close.
  engine_->Close(nullptr, 0);
  engine_.reset();
  manager.Shutdown();
}

// The metadata options of JPEG files: which kinds the files take, and
// whether XMP goes to a sidecar.
SVXPIMetadataInfo::SOptions RunJpegOptions(bool xmp, bool exif, bool sidecar) {
  constexpr DWORD kReadWrite = SVXPIMetadataInfo::MDRead | SVXPIMetadataInfo::MDWrite | SVXPIMetadataInfo::MDDefaultWrite;
  SVXPIMetadataInfo::SOptions options;
  options.IPTC = kReadWrite;
  // A kind that JPEG files do not take is still readable. Only the write bits are left out, so the
  // original's tags can be read while the copy does not get that kind written in the usual way.
  options.XMP = xmp ? kReadWrite : DWORD(SVXPIMetadataInfo::MDRead);
  options.EXIF = exif ? kReadWrite : DWORD(SVXPIMetadataInfo::MDRead);
  options.User = SVXPIMetadataInfo::UFAllowCreateIPTCEXIF;
  if (sidecar) options.User |= SVXPIMetadataInfo::UFForceXMPSidecar;
  return options;
}

TEST_F(BatchMetadataTest, CopiesGetTheirOwnSizeAndDatesByTheirFormatAndGoToSidecarsUnlessWrittenDirect) {
  // The original's own sidecar, read as a second source where JPEG files do
  // not take XMP: it adds what the file's own metadata lacks.
  const std::string sidecar = dir_.Posix("src/a.xmp");
  // The sidecar holds a description and nothing else. As the picture itself has none, a
  // description in a copy can only come from here, and an empty one proves that the sidecar was
  // not read.
  dir_.Write("src/a.xmp", std::string("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                                               "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                                               "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                                               "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                                               "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>From the sidecar"
                                               "</rdf:li></rdf:Alt></dc:description></rdf:Description></rdf:RDF>"
                                               "</x:xmpmeta><?xpacket end='w'?>"));
  ASSERT_EQ(Tag(sidecar, "Description"), "From the sidecar");
  ASSERT_TRUE(fs::exists(sidecar));
  struct Case {
    const char* what;
    SVXPIMetadataInfo::SOptions jpeg;
    bool direct;
    // Read from out/a.jpg, then from out/a.xmp ("-": the file is not there).
    std::vector<std::pair<const char*, const char*>> copy, side;
  };
  // The copy is 200 x 150 and its original 400 x 300, so a width tag of 200 was written for the
  // copy and one of 400 was carried over. A side entry of "-" for the title demands that no
  // out/a.xmp exists at all.
  const Case cases[] = {
      {"XMP and EXIF in the file: both sizes are the copy's, its dates made now",
       RunJpegOptions(true, true, false),
       true,
       {{"Title", "Boats"}, {"Description", ""}, {"XMP-exif:ExifImageWidth", "200"},
        {"EXIF:ExifImageWidth", "200"}, {"EXIF:ExifImageHeight", "150"}, {"EXIF:DateTimeOriginal", "*"},
        {"XMP-xmp:CreateDate", "*"}},
       {{"Title", "-"}}},
      {"no EXIF written to JPEG files: the original's EXIF size stays, no EXIF dates",
       RunJpegOptions(true, false, false),
       true,
       {{"XMP-exif:ExifImageWidth", "200"}, {"EXIF:ExifImageWidth", "400"}, {"EXIF:DateTimeOriginal", ""}},
       {{"Title", "-"}}},
      {"JPEG without XMP: the original's sidecar comes last, with its XMP block and no EXIF dates",
       RunJpegOptions(false, true, false),
       true,
       {{"Description", "From the sidecar"}, {"Title", "Boats"}, {"Artist", "Ann"}, {"EXIF:DateTimeOriginal", ""},
        {"EXIF:ExifImageWidth", "400"}, {"XMP-exif:ExifImageWidth", ""}},
       {{"Title", "-"}}},
      {"XMP in sidecars and not written direct: the copy's XMP goes to its sidecar",
       RunJpegOptions(true, true, true),
       false,
       {{"Title", ""}, {"Artist", ""}},
       {{"Title", "Boats"}, {"XMP-exif:ExifImageWidth", "200"}}},
      {"XMP in sidecars but written direct: into the file",
       RunJpegOptions(true, true, true),
       true,
       {{"Title", "Boats"}, {"Artist", "Ann"}},
       {{"Title", "-"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Posix("out"));
    processor_.reset();
    // Sets the rules for the extension .JPG before the run, replacing those of the case before.
    // Which of them applies is thus decided by the case and not by the engine's own settings.
    engine_->SetMDOptionsForTesting({{u".JPG", c.jpeg}});
    Data d = Options();
    // A box of the same shape as the source halves it exactly to 200 x 150, so the width and
    // height tags can be compared without rounding.
    d.ResizeMode = 20;
    d.Width = 200;
    d.Height = 150;
    d.MetadataGroups = {8010};
    d.MetadataFlags = c.direct ? DWORD(Data::WriteDirect) : DWORD(0);
    std::vector<Rec> files = {Source("src/a.jpg")};
    int counter = 0;
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    ASSERT_EQ(files[0].Status, 10);
    ASSERT_EQ(files[0].OutWidth, 200);
    // An expected "*" accepts any value, as the dates depend on the moment of the run. It still
    // rejects an absent tag and a missing file, which are read as "" and "-".
    const auto check = [&](const std::string& file, const std::vector<std::pair<const char*, const char*>>& tags) {
      for (const auto& [tag, value] : tags) {
        const std::string read = fs::exists(file) ? Tag(file, tag) : "-";
        if (std::string(value) == "*")
          EXPECT_FALSE(read.empty() || read == "-") << file << " " << tag;
        else
          EXPECT_EQ(read, value) << file << " " << tag;
      }
    };
    check(dir_.Posix("out/a.jpg"), c.copy);
    check(dir_.Posix("out/a.xmp"), c.side);
  }
}

}  // namespace

namespace {

TEST_F(BatchRunTest, CopiesAreStackedWithTheirOriginalsWithTheChosenTop) {
  struct Case {
    const char* what;
    DWORD flag;
    // The original then already shares a stack with src/b.png. In that case the copy must join
    // this stack and not start a second one.
    bool originalStackedBefore;
    bool copyOnTop;
  };
  const std::vector<Case> cases = {
      {"copy on top of a new stack", Data::StackCopyTop, false, true},
      {"original on top of a new stack", Data::StackOriginalTop, false, false},
      {"copy added to the original's stack and put on top", Data::StackCopyTop, true, true},
  };
  CRKRelationManager& relations = engine_->RelationManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Posix("out"));
    processor_.reset();
    const Rec original = Source("src/a.jpg");
    const Rec other = Source("src/b.png");
    UINT before = 0;
    if (c.originalStackedBefore) {
      ASSERT_TRUE(relations.StackStackFiles({original.FileId, other.FileId}, original.FileId, &before));
    }
    Data d = Options();
    // Added to the default metadata flags instead of replacing them, so the run differs from an
    // ordinary one only in how the copy is stacked.
    d.MetadataFlags |= c.flag;
    d.Flags &= ~DWORD(Data::KeepName);
    d.NameTemplate = u"{n}-stacked";
    std::vector<Rec> files = {original};
    int counter = 0;
    ASSERT_EQ(Processor().Process(files, d, counter, nullptr, nullptr, 0), 0);
    ASSERT_EQ(files[0].Status, 10);
    ASSERT_NE(files[0].NewFileId, 0u);
    UINT stack = 0, top = 0;
    // The stack is looked up through the copy, which shows that it was stacked at all. Finding the
    // original among the elements then shows that the two are together, and the top is compared
    // last.
    ASSERT_TRUE(relations.StackGetStack(files[0].NewFileId, eRelationStack, stack));
    ASSERT_NE(stack, 0u);
    if (c.originalStackedBefore) {
      EXPECT_EQ(stack, before);
    }
    std::vector<UINT> elements;
    ASSERT_TRUE(relations.StackGetElements(stack, elements));
    EXPECT_NE(std::find(elements.begin(), elements.end(), original.FileId), elements.end());
    ASSERT_TRUE(relations.StackGetTop(stack, top));
    EXPECT_EQ(top, c.copyOnTop ? files[0].NewFileId : original.FileId);
    // The cases share the same original, so the stack is taken apart before the next one.
    // Otherwise the case with a new stack would find an old one. The second file is listed even
    // where the case did not stack it.
    relations.StackUnstackFiles({original.FileId, other.FileId, files[0].NewFileId});
  }
}

}  // namespace
