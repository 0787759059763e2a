// The image export's run inside the program: the main frame with its
// database view over a real catalogue of pictures the test writes, on the
// offscreen platform, the real exiftool behind the metadata step:
// - with the verbose setting on, every request to the tool shows in the
//   output pane's first channel with the tool's reply; off, nothing does;
// - the clean-folder warning: asked while its info popup is on, its check
//   box turning the popup off, Cancel ending the run before anything is
//   emptied or written; a refused folder said to the user;
// - the pending write-back of the originals asked once a run: Yes writes
//   it into the originals before their metadata is copied, No and a run
//   without a user leave it pending, engine option 60 writes it unasked.
// The questions are answered from inside their modal loops.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/ETToolFixture.h"
#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ToolOutput.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using DeskRec = CRKBatchProcessor::SFileRec;
using DeskData = CRKBatchProcessor::SData;

// One write the output pane was handed.
struct DeskWritten {
  int channel;
  std::string text;
  bool append;
};

std::string DeskMessage(const char* id, const std::string& inner) {
  return std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\">" + inner + "</m></msg>";
}

// The run's questions with captions of the test's own.
std::string DeskMessages() {
  return DeskMessage("VXR_MSG_IMPEXP_BATCH_EXPORT_CLEANFOLDERWARNING",
                     "<cap>CLEAN first</cap><ver>Do not show this again</ver>") +
         DeskMessage("VXR_MSG_IMPEXP_BATCH_EXPORT_CLEANFOLDERREFUSED", "<cap>REFUSED {0}</cap><cont>as {1}</cont>") +
         DeskMessage("VXR_MSG_IMPEXP_BATCH_EXPORT_PENDINGMDWRITES", "<cap>PENDING write back?</cap>");
}

// How the script answers one task dialog: the button, the check box clicked first.
struct DeskAnswer {
  int button;
  bool tick = false;
};

// Answers the task dialogs of one run in order from inside their loops
// and notes what each showed ("caption | content").
class DeskAnswers {
 public:
  explicit DeskAnswers(std::vector<DeskAnswer> answers) : answers_(std::move(answers)) {
    script_.step = [this] {
      if (next_ == answers_.size()) return true;
      HWND dialog = ::GetActiveWindow();
      if (!dialog || dialog == last_ || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
      last_ = dialog;
      std::string seen = taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId);
      const std::string content = taskdialogtest::ItemText(dialog, kTaskDialogContentId);
      if (!content.empty()) seen += " | " + content;
      asked.push_back(seen);
      const DeskAnswer& answer = answers_[next_++];
      if (HWND check = ::GetDlgItem(dialog, kTaskDialogVerificationId); check && answer.tick)
        ::SendMessageW(check, BM_CLICK, 0, 0);
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer.button, BN_CLICKED), 0);
      return next_ == answers_.size();
    };
    script_.Start();
  }
  ~DeskAnswers() { script_.DestroyWindow(); }
  std::vector<std::string> asked;

 private:
  testsupport::ModalScript script_;
  std::vector<DeskAnswer> answers_;
  size_t next_ = 0;
  HWND last_ = nullptr;
};

// The frame as the program shows it, its database view over a catalogue
// of two JPEG pictures in src\ of the test's folder, the tool on the path.
struct BatchDesk {
  BatchDesk() : framed({}, DeskMessages()) {
    if (!framed.ready) return;
    fs::create_directories(framed.folder.Posix("src"));
    for (const std::string name : {"a", "b"}) {
      const std::string png = framed.folder.Posix("src/" + name + ".png");
      testsupport::WriteBytes(png, testsupport::PngBytes(testsupport::Picture::Filled(64, 48, 0xFF3060A0u)));
      testsupport::ToolOutput({"vips", "copy", png, framed.folder.Posix("src/" + name + ".jpg")});
      fs::remove(png);
    }
    log.Open(framed.folder.Win(u"engine.log").c_str(), 10);
    // The catalogue with the tags a rating is written back through, opened
    // again to read them with the tool set.
    engine = apptest::OpenTestCatalogue(&log, &fs, framed.folder, u"Desk", false);
    if (!engine || engine->DB().Execute(wbtest::kWriteBackTags) != 0) return;
    engine->Close(nullptr, 0);
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(ettest::ToolPath().c_str()));
    engine->SetMDOptionsForTesting({{u".JPG", wbtest::JpegOptions()}});
    if (engine->Open(CString(framed.folder.Win(u"Desk.rkd5").c_str()), nullptr, 0, false, true, false) != 10001u)
      return;
    if (engine->ScanFolders(std::vector<CString>{Win("src/")}, true, nullptr, nullptr, nullptr, 0) != 10001u) return;
    engine->ScanFiles(std::vector<CString>{Win("src/a.jpg"), Win("src/b.jpg")}, false);
    if (!Source("src/a.jpg").FileId || !Source("src/b.jpg").FileId) return;
    framed.program.App().LendEngineForTesting(engine.get());
    framed.frame.MoveWindow(0, 0, 1200, 800);
    framed.frame.ShowWindow(SW_SHOWNORMAL);
    framed.frame.SwitchViews(true, false);
    view = framed.frame.GetDatabaseView();
    ready = view && testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; });
    if (ready)
      view->SetOutputWriterForTesting([this](int channel, const CString& text, bool append) {
        written.push_back({channel, plat::ToUtf8(text.view()), append});
      });
  }
  ~BatchDesk() {
    if (view) view->SetOutputWriterForTesting(nullptr);
    framed.frame.SwitchViews(false, false);
    if (framed.frame.m_hWnd) framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  CString Win(const std::string& relative) const {
    std::u16string path = plat::FromUtf8(relative);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return CString(framed.folder.Win(path).c_str());
  }
  DeskRec Source(const std::string& relative) const {
    DeskRec r;
    r.SourcePath = Win(relative);
    r.FileId = engine->GetFile(r.SourcePath, 0);
    return r;
  }
  // Into out\ under the source's name, as JPEG.
  DeskData Options() const {
    DeskData d;
    d.Flags = DeskData::KeepName;
    d.FolderTemplate = Win("out");
    return d;
  }
  // The XMP rating of a picture, or of its sidecar when it has one.
  std::string Rating(const std::string& relative) const {
    std::string file = framed.folder.Posix(relative);
    if (const std::string sidecar = file.substr(0, file.rfind('.')) + ".xmp"; fs::exists(sidecar)) file = sidecar;
    std::string text = testsupport::ToolOutput({"exiftool", "-s3", "-XMP:Rating", file});
    return text.substr(0, text.find('\n'));
  }
  CRKInfoPopupManager& Popups() { return *framed.frame.GetInfoPopupManager(); }
  void Verbose(bool on) {
    framed.program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefETVerboseLogging)->SetBool(on);
  }
  // What the first channel was given to append, in order.
  std::string FirstChannel() const {
    std::string all;
    for (const DeskWritten& w : written)
      if (w.channel == 0 && w.append) all += w.text;
    return all;
  }

  appevents::Framed framed;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  CViewWndDatabase* view = nullptr;
  std::vector<DeskWritten> written;
  bool ready = false;
};

}  // namespace

TEST(BatchProcessorDesk, TheVerboseSettingShowsEachToolRequestWithItsReplyInTheFirstOutputChannel) {
  if (!testsupport::InFreshProcess()) return;
  BatchDesk desk;
  ASSERT_TRUE(desk.ready);
  struct Case {
    const char* what;
    bool verbose;
    std::vector<unsigned> groups;
    std::vector<std::string> shown;  // in this order; none: nothing shown
  };
  const Case cases[] = {
      {"off: nothing", false, {1000}, {}},
      {"a copy of EXIF per file",
       true,
       {1000},
       {"-EXIF:All\r\n", "a.jpg\r\n", "\r\n\r\n", "1 image files updated", "-EXIF:All\r\n", "b.jpg\r\n", "\r\n\r\n",
        "1 image files updated"}},
      {"the removal without groups",
       true,
       {},
       {"-all=\r\n", "-ifd1:all\r\n", "a.jpg\r\n", "\r\n\r\n", "1 image files updated", "b.jpg\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(desk.framed.folder.Posix("out"));
    desk.written.clear();
    desk.Verbose(c.verbose);
    DeskData d = desk.Options();
    d.MetadataGroups = c.groups;
    std::vector<DeskRec> files = {desk.Source("src/a.jpg"), desk.Source("src/b.jpg")};
    int counter = 0;
    CRKBatchProcessor processor(desk.engine.get(), true);
    ASSERT_EQ(processor.Process(files, d, counter, &desk.framed.frame, nullptr, 0), 0);
    ASSERT_EQ(files[1].Status, 10);
    const std::string shown = desk.FirstChannel();
    if (c.shown.empty()) {
      EXPECT_EQ(shown, "");
      continue;
    }
    size_t at = 0;
    for (const std::string& part : c.shown) {
      const size_t found = shown.find(part, at);
      ASSERT_NE(found, std::string::npos) << "\"" << part << "\" after " << at << " in:\n" << shown;
      at = found + part.size();
    }
  }
}

TEST(BatchProcessorDesk, TheCleanFolderWarningIsAskedWhileItsPopupIsOnAndARefusedFolderIsSaid) {
  if (!testsupport::InFreshProcess()) return;
  BatchDesk desk;
  ASSERT_TRUE(desk.ready);
  const CString popup = u"importexport.batch.cleanfolder";
  ASSERT_TRUE(desk.framed.frame.IsInfoPopupEnabled(popup));
  // In order: each case finds the popup as the one before left it.
  struct Case {
    const char* what;
    bool interactive;
    bool keepFolder;  // the sources' own folder: refused
    std::vector<DeskAnswer> answers;
    std::vector<std::string> asked;
    int result;
    bool emptied;  // the old file of out/ gone and the copy written
    bool popupAfter;
  };
  const std::string refused = "REFUSED " + desk.framed.folder.Posix("src/") + " | as it holds the source file " +
                              desk.framed.folder.Posix("src/a.jpg");
  const Case cases[] = {
      {"Cancel ends the run at once", true, false, {{IDCANCEL}}, {"CLEAN first"}, 1, false, true},
      {"OK empties the folder, the popup stays on", true, false, {{IDOK}}, {"CLEAN first"}, 0, true, true},
      {"a refused folder is said after the warning", true, true, {{IDOK}, {IDOK}}, {"CLEAN first", refused}, 2,
       false, true},
      {"OK with the check box turns the popup off", true, false, {{IDOK, true}}, {"CLEAN first"}, 0, true, false},
      {"the popup off: nothing asked", true, false, {}, {}, 0, true, false},
      {"a refusal without a user is only logged", false, true, {}, {}, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(desk.framed.folder.Posix("out"));
    fs::create_directories(desk.framed.folder.Posix("out"));
    testsupport::WriteBytes(desk.framed.folder.Posix("out/old.txt"), std::vector<uint8_t>{'o', 'l', 'd'});
    const std::string original = testsupport::FileBytes(desk.framed.folder.Posix("src/a.jpg"));
    DeskData d = desk.Options();
    d.Flags |= DeskData::CleanFolder | (c.keepFolder ? DWORD(DeskData::KeepFolder) : DWORD(0));
    std::vector<DeskRec> files = {desk.Source("src/a.jpg")};
    int counter = 0;
    CRKBatchProcessor processor(desk.engine.get(), c.interactive);
    DeskAnswers answers(c.answers);
    EXPECT_EQ(processor.Process(files, d, counter, &desk.framed.frame, nullptr, 0), c.result);
    EXPECT_EQ(answers.asked, c.asked);
    EXPECT_EQ(!fs::exists(desk.framed.folder.Posix("out/old.txt")), c.emptied);
    EXPECT_EQ(fs::exists(desk.framed.folder.Posix("out/a.jpg")), c.emptied);
    EXPECT_EQ(testsupport::FileBytes(desk.framed.folder.Posix("src/a.jpg")), original);
    EXPECT_EQ(fs::directory_iterator(desk.framed.folder.Posix("src")) != fs::directory_iterator(), true);
    EXPECT_EQ(desk.framed.frame.IsInfoPopupEnabled(popup), c.popupAfter);
  }
}

TEST(BatchProcessorDesk, PendingMetadataOfTheOriginalsIsWrittenBackFirstWhenAnsweredYesOrByOption60) {
  if (!testsupport::InFreshProcess()) return;
  BatchDesk desk;
  ASSERT_TRUE(desk.ready);
  VXMetabase& store = desk.engine->Metabase();
  const std::vector<UINT> originals = {desk.Source("src/a.jpg").FileId, desk.Source("src/b.jpg").FileId};
  struct Case {
    const char* what;
    bool interactive;
    int option60;
    std::vector<unsigned> groups;
    std::vector<DeskAnswer> answers;
    bool asked;
    bool written;
  };
  const Case cases[] = {
      {"Yes writes both originals, asked once", true, 0, {8010}, {{IDYES}}, true, true},
      {"No leaves them pending", true, 0, {8010}, {{IDNO}}, true, false},
      {"no user: left pending, nothing asked", false, 0, {8010}, {}, false, false},
      {"option 60 writes them unasked", false, 1, {8010}, {}, false, true},
      {"option 60 with a user asks nothing either", true, 1, {8010}, {}, false, true},
      {"nothing copied: no write-back", true, 0, {}, {}, false, false},
  };
  std::string onFile;  // the originals' rating in their files
  int rating = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(desk.framed.folder.Posix("out"));
    ASSERT_TRUE(store.SetRating(originals, rating));
    desk.engine->VXPGetProperty(60)->SetInt(c.option60);
    DeskData d = desk.Options();
    d.MetadataGroups = c.groups;
    std::vector<DeskRec> files = {desk.Source("src/a.jpg"), desk.Source("src/b.jpg")};
    int counter = 0;
    CRKBatchProcessor processor(desk.engine.get(), c.interactive);
    DeskAnswers answers(c.answers);
    ASSERT_EQ(processor.Process(files, d, counter, &desk.framed.frame, nullptr, 0), 0);
    EXPECT_EQ(answers.asked, c.asked ? std::vector<std::string>{"PENDING write back?"} : std::vector<std::string>{});
    if (c.written) onFile = std::to_string(rating);
    for (const char* name : {"a.jpg", "b.jpg"}) {
      EXPECT_EQ(desk.Rating(std::string("src/") + name), onFile) << name;
      EXPECT_EQ(store.NeedsWriteBackFile(originals[name[0] - 'a'], nullptr), !c.written) << name;
      if (!c.groups.empty()) {
        EXPECT_EQ(desk.Rating(std::string("out/") + name), onFile) << "the copy of " << name;
      }
    }
    ++rating;
  }
}
