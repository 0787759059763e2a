// The image export module over the import/export manager of the program,
// a real settings store and a catalogue of JPEG files the test writes and
// scans, on the offscreen platform with the program's own texts:
// - its preset stored through the manager reads back equal, in the stored
//   layout of the base fields, the module version 1 and the options;
// - a run with a preset and no window asks nothing: an existing target
//   follows each duplicate mode (asking acts as skipping), the written files
//   are JPEGs of the preset's size, and the result dialog lists every file
//   of the scope, an off-line one with status 200 and its reason;
// - with a window the overwrite question answered with "for all files"
//   answers the later ones of the run, Yes and No alike;
// - a preset that remembers its sequence continues the numbering in the
//   next run;
// - a file on a drive that is gone (its mapping taken out of the drive
//   table) is listed off-line, beside a file gone from its folder;
// - a run without a preset does not start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/IETestModule.h"
#include "src/app/tests/importexport/ImageExportTestSupport.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/DriveTable.h"
#include "testsupport/FileBytes.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ToolOutput.h"
#include "testsupport/Watchdog.h"
#include "ui/XTPTaskDialog.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using ImageExportData = CRKBatchProcessor::SData;
using imageexporttest::Row;
using imageexporttest::SeenResult;

int ImageExportSide(const std::string& file, const char* field) {
  return std::atoi(testsupport::ToolOutput({"vipsheader", "-f", field, file}).c_str());
}

std::string ImageExportLoader(const std::string& file) {
  std::string loader = testsupport::ToolOutput({"vipsheader", "-f", "vips-loader", file});
  loader.erase(std::remove(loader.begin(), loader.end(), '\n'), loader.end());
  return loader;
}

class ImageExportTest : public imageexporttest::JpegCatalogueTest {
 public:
  void SetUp() override {
    SetUpCatalogue({"a", "b", "c", "gone"}, 400, 300, u"Image export");
    module_ = dynamic_cast<CRKIEImageExport*>(manager_->FindModule(CRKIEImageExport::kModuleId));
    ASSERT_NE(module_, nullptr);
  }
  std::string Shown(const std::string& relative) const { return dir_.Posix(relative); }

  // Half the size, as JPEG, into out\ under the source's name.
  ImageExportData Options() const {
    ImageExportData d;
    d.Format = VXPIP::eFormatJPG;
    d.Flags = ImageExportData::KeepName | ImageExportData::AddFolder;
    d.FolderTemplate = Win("out");
    d.ResizeMode = 10;
    d.Width = d.Height = 50;
    d.ResizeFlags = 0;
    return d;
  }
  bool StorePreset(const char16_t* name, const ImageExportData& options) {
    std::unique_ptr<CRKImportExport::SPreset> preset(module_->CreatePreset());
    auto& own = dynamic_cast<CRKIEImageExport::SMyPreset&>(*preset);
    own.strName = name;
    own.options = options;
    return manager_->SavePreset(own);
  }
  std::unique_ptr<CRKIEImageExport::SMyPreset> Stored(const char16_t* name) {
    std::unique_ptr<CRKImportExport::SPreset> preset(manager_->GetPreset(CRKIEImageExport::kModuleId, name));
    if (!dynamic_cast<CRKIEImageExport::SMyPreset*>(preset.get())) return nullptr;
    return std::unique_ptr<CRKIEImageExport::SMyPreset>(static_cast<CRKIEImageExport::SMyPreset*>(preset.release()));
  }
  SExecutionContext Files(const std::vector<UINT>& ids) const {
    SExecutionContext context;
    context.type = exctFile;
    context.ids.assign(ids.begin(), ids.end());
    return context;
  }
  // Runs the stored preset on the files; step answers what comes up (a
  // prompt, the result dialog) until it is done.
  bool Run(const char16_t* presetName, const std::vector<UINT>& ids, CWnd* parent, const std::function<bool()>& step) {
    auto preset = Stored(presetName);
    if (!preset) return false;
    const SExecutionContext context = Files(ids);
    testsupport::ModalScript script;
    script.step = step;
    script.Start();
    testsupport::Watchdog watchdog("an image export run", 300);
    CRKImportExport::SNavigation navigation;
    const bool ran = module_->Run(manager_.get(), parent, &navigation, preset.get(), &context, presetName);
    script.DestroyWindow();
    return ran;
  }

  // ids_: a, b, c, gone
  CRKIEImageExport* module_ = nullptr;
};

ietest::Bytes ImageExportStoredOptions(const ImageExportData& options) {
  CRKMemFile file(false, 4096, 4096);
  EXPECT_TRUE(options.Store(&file));
  const BYTE* data = file.GetBuffer();
  return ietest::Bytes(data, data + file.GetFileSize());
}

}  // namespace

TEST_F(ImageExportTest, APresetStoredThroughTheManagerReadsBackEqualInItsStoredLayout) {
  ImageExportData options = Options();
  options.SortPreset = u"By name";
  options.NameTemplate = u"{n}-web";
  options.Quality = 72;
  options.MetadataGroups = {3, 9};
  CRKBatchProcessor::STextOverlay caption;
  caption.Text = u"\u00a9 {title}";
  options.TextOverlays.push_back(caption);
  ASSERT_TRUE(StorePreset(u"Web", options));

  auto back = Stored(u"Web");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->strModule, CString(CRKIEImageExport::kModuleId));
  EXPECT_EQ(back->strName, CString(u"Web"));
  EXPECT_TRUE(back->options == options);
  auto fresh = Stored(u"");
  ASSERT_NE(fresh, nullptr) << "the unnamed default";
  EXPECT_TRUE(fresh->options == ImageExportData());

  // The list: its version and count, then each record in preset order.
  ietest::Writer expected;
  expected.Word(0x0501).Dword(2);
  for (const auto& [name, data] :
       {std::pair<std::u16string, ImageExportData>{u"", ImageExportData()}, {u"Web", options}}) {
    expected.Word(0x0501).Text(CRKIEImageExport::kModuleId).Text(name).Text(u"").Dword(0).Word(0x0001);
    const ietest::Bytes stored = ImageExportStoredOptions(data);
    expected.Raw(stored.data(), stored.size());
  }
  CRKMemFile file(false, 4096, 4096);
  ASSERT_TRUE(Store().GetFileU(CRKIEManager::PresetsKey(CRKIEImageExport::kModuleId), &file));
  EXPECT_EQ(ietest::StoredBytes(file), expected.bytes);
}

TEST_F(ImageExportTest, WithoutAWindowNothingIsAskedAndEveryFileOfTheScopeIsListed) {
  const std::string old = "an old target";
  const struct Case {
    const char* what;
    int mode;
    int statusOfA;
    bool oldKept;
    bool copyOfA;  // a's picture went to another name beside the old one
  } cases[] = {
      {"a numbered copy beside the old file", 0, 10, true, true},
      {"asking acts as skipping", 1, 20, true, false},
      {"overwriting", 2, 10, false, false},
      {"skipping", 3, 20, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.Posix("out"));
    fs::create_directories(dir_.Posix("out"));
    testsupport::WriteBytes(dir_.Posix("out/a.jpg"), std::vector<uint8_t>(old.begin(), old.end()));
    ImageExportData options = Options();
    options.DuplicateMode = c.mode;
    ASSERT_TRUE(StorePreset(u"Half", options));

    SeenResult seen;
    EXPECT_TRUE(Run(u"Half", {ids_[0], ids_[1], ids_[3]}, nullptr, [&] {
      EXPECT_EQ(::GetDlgItem(::GetActiveWindow(), kTaskDialogMainInstructionId), nullptr) << "nothing is asked";
      return imageexporttest::ReadAndCloseResult(seen);
    }));

    EXPECT_EQ(dir_.Read("out/a.jpg") == old, c.oldKept);
    if (!c.oldKept) {
      EXPECT_EQ(ImageExportLoader(Shown("out/a.jpg")), "jpegload");
    }
    const std::string written = c.copyOfA ? "out/a-1.jpg" : "out/a.jpg";
    EXPECT_EQ(fs::exists(dir_.Posix("out/a-1.jpg")), c.copyOfA);
    if (c.statusOfA == 10) {
      EXPECT_EQ(ImageExportSide(Shown(written), "width"), 200);
      EXPECT_EQ(ImageExportSide(Shown(written), "height"), 150);
    }
    EXPECT_EQ(ImageExportLoader(Shown("out/b.jpg")), "jpegload");
    EXPECT_EQ(ImageExportSide(Shown("out/b.jpg"), "width"), 200);

    ASSERT_TRUE(seen.shown);
    const std::string statusOfA = c.statusOfA == 10 ? "Written" : "Skipped: the file exists";
    EXPECT_EQ(seen.rows, (std::vector<Row>{
                             {statusOfA, Shown("src/a.jpg"), c.statusOfA == 10 ? Shown(written) : Shown("out/a.jpg")},
                             {"Written", Shown("src/b.jpg"), Shown("out/b.jpg")},
                             {"The file could not be loaded: The file is off-line.", Shown("src/gone.jpg"), ""},
                         }));
    EXPECT_EQ(seen.summary, c.statusOfA == 10 ? "2 files written, 1 not written" : "1 files written, 2 not written");
  }
}

TEST_F(ImageExportTest, TheAnswerForAllFilesAnswersTheLaterOverwriteQuestionsOfTheRun) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                             nullptr, 0));
  const std::string old = "an old target";
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "yes for all files" : "no for all files");
    fs::remove_all(dir_.Posix("out"));
    fs::create_directories(dir_.Posix("out"));
    for (const char* name : {"out/a.jpg", "out/b.jpg", "out/c.jpg"})
      testsupport::WriteBytes(dir_.Posix(name), std::vector<uint8_t>(old.begin(), old.end()));
    ImageExportData options = Options();
    options.DuplicateMode = 1;
    ASSERT_TRUE(StorePreset(u"Ask", options));

    std::vector<std::string> asked;
    SeenResult seen;
    EXPECT_TRUE(Run(u"Ask", {ids_[0], ids_[1], ids_[2]}, &owner, [&] {
      const HWND active = ::GetActiveWindow();
      if (active && ::GetDlgItem(active, kTaskDialogMainInstructionId)) {
        asked.push_back(imageexporttest::ItemText(active, kTaskDialogMainInstructionId));
        ::SendMessageW(::GetDlgItem(active, kTaskDialogVerificationId), BM_CLICK, 0, 0);
        ::SendMessageW(active, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        return false;
      }
      return imageexporttest::ReadAndCloseResult(seen);
    }));
    EXPECT_EQ(asked, std::vector<std::string>{"The file " + Shown("out/a.jpg") + " exists already."});
    for (const char* name : {"out/a.jpg", "out/b.jpg", "out/c.jpg"})
      EXPECT_EQ(dir_.Read(name) == old, answer == IDNO) << name;
    ASSERT_EQ(seen.rows.size(), 3u);
    for (const Row& row : seen.rows) EXPECT_EQ(row.status, answer == IDYES ? "Written" : "Skipped: the file exists");
    EXPECT_EQ(module_->GetOverwriteAnswer(), 0) << "the answer lasts one run";
  }
  owner.DestroyWindow();
}

TEST_F(ImageExportTest, ARememberedSequenceContinuesTheNumberingInTheNextRun) {
  ImageExportData options = Options();
  options.Flags = ImageExportData::AddFolder | ImageExportData::RememberSequence;
  options.NameTemplate = u"trip-{seq}";
  options.SequenceStart = 1;
  options.SequenceDigits = 3;
  ASSERT_TRUE(StorePreset(u"Numbered", options));
  const auto closeResult = [] {
    SeenResult seen;
    return imageexporttest::ReadAndCloseResult(seen);
  };
  EXPECT_TRUE(Run(u"Numbered", {ids_[0], ids_[1]}, nullptr, closeResult));
  auto stored = Stored(u"Numbered");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->options.SequenceStart, 3);
  EXPECT_TRUE(Run(u"Numbered", {ids_[2]}, nullptr, closeResult));
  for (const char* name : {"out/trip-001.jpg", "out/trip-002.jpg", "out/trip-003.jpg"})
    EXPECT_TRUE(fs::exists(dir_.Posix(name))) << name;
  EXPECT_EQ(Stored(u"Numbered")->options.SequenceStart, 4);
}

// Without a preset a run without a window does not start; with one the
// sheet chooses the preset: Cancel runs nothing, OK runs the preset shown.
TEST_F(ImageExportTest, ARunWithoutAPresetRunsThePresetTheSheetChose) {
  ASSERT_TRUE(StorePreset(u"Half", Options()));
  const SExecutionContext context = Files({ids_[0]});
  CRKImportExport::SNavigation navigation{CRKImportExport::SNavigation::eFolder, 5, 0};
  EXPECT_FALSE(module_->Run(manager_.get(), nullptr, &navigation, nullptr, &context, nullptr));
  EXPECT_EQ(navigation.kind, CRKImportExport::SNavigation::eNone);
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION, CRect(40, 40, 680, 520), nullptr, 0));
  imageexporttest::SeenResult seen;
  for (const int button : {PSBTN_CANCEL, PSBTN_OK}) {
    testsupport::ModalScript script;
    bool pressed = false;
    script.step = [&] {
      auto* sheet = dynamic_cast<CPPImpExpImageExportPSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
      if (!pressed && sheet && sheet->GetCurrentPreset()) {
        sheet->PostMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(button));
        pressed = true;
        return button == PSBTN_CANCEL;
      }
      return pressed && imageexporttest::ReadAndCloseResult(seen);
    };
    script.Start();
    testsupport::Watchdog watchdog("an image export run through the sheet", 300);
    const bool ran = module_->Run(manager_.get(), &owner, &navigation, nullptr, &context, nullptr);
    script.DestroyWindow();
    EXPECT_EQ(ran, button == PSBTN_OK);
    EXPECT_EQ(fs::exists(dir_.Posix("out/a.jpg")), button == PSBTN_OK);
  }
  EXPECT_TRUE(seen.shown);
  owner.DestroyWindow();
}

TEST_F(ImageExportTest, AFileOnADriveThatIsGoneIsListedOffLine) {
  fs::create_directories(dir_.Posix("card/DCIM"));
  WriteJpeg("card/DCIM/d.jpg", 400, 300);
  auto card = std::make_unique<testsupport::ScopedDriveTable>(u"D:=" + plat::FromUtf8(dir_.Posix("card")));
  ASSERT_TRUE(card->ok());
  ASSERT_EQ(engine_->ScanFolders(std::vector<CString>{u"D:\\DCIM\\"}, true, nullptr, nullptr, nullptr, 0), 10001u);
  engine_->ScanFiles(std::vector<CString>{u"D:\\DCIM\\d.jpg"}, false);
  const UINT onCard = engine_->GetFile(u"D:\\DCIM\\d.jpg", 0);
  ASSERT_NE(onCard, 0u);
  ASSERT_TRUE(engine_->IsFileOnline(onCard));
  // The card is taken out: its drive is no longer in the table.
  card.reset();
  ASSERT_FALSE(engine_->IsFileOnline(onCard));

  ASSERT_TRUE(StorePreset(u"Half", Options()));
  SeenResult seen;
  EXPECT_TRUE(
      Run(u"Half", {onCard, ids_[0], ids_[3]}, nullptr, [&] { return imageexporttest::ReadAndCloseResult(seen); }));
  ASSERT_EQ(seen.rows.size(), 3u);
  EXPECT_EQ(seen.rows[0].status, "The file could not be loaded: The file is off-line.");
  EXPECT_EQ(seen.rows[1], (Row{"Written", Shown("src/a.jpg"), Shown("out/a.jpg")}));
  EXPECT_EQ(seen.rows[2].status, "The file could not be loaded: The file is off-line.");
  EXPECT_EQ(seen.summary, "1 files written, 2 not written");
  EXPECT_FALSE(fs::exists(dir_.Posix("out/d.jpg")));
}
