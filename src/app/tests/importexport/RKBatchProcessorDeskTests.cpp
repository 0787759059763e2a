// The image export's run inside the program: the main frame with its
// database view over a real catalogue of pictures the test writes, on the
// offscreen platform, the real exiftool behind the metadata step:
// - with the verbose setting on, every request to the tool shows in the
//   output pane's first channel with the tool's reply; off, nothing does.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ToolOutput.h"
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

// The frame as the program shows it, its database view over a catalogue
// of two pictures in src\ of the test's folder, the tool on the path.
struct BatchDesk {
  explicit BatchDesk(const std::string& messages = {}) : framed({}, messages) {
    if (!framed.ready) return;
    fs::create_directories(framed.folder.Posix("src"));
    for (const char* name : {"a.png", "b.png"})
      testsupport::WriteBytes(framed.folder.Posix(std::string("src/") + name),
                              testsupport::PngBytes(testsupport::Picture::Filled(64, 48, 0xFF3060A0u)));
    engine = apptest::OpenTestCatalogue(&log, &fs, framed.folder, u"Desk", false);
    if (!engine) return;
    const std::string tool = testsupport::ToolOutput({"sh", "-c", "command -v exiftool"});
    engine->VXPGetProperty(CRKEngine5::eOptETPath)
        ->SetString(CString(plat::ToWindowsPath(tool.substr(0, tool.find('\n'))).value_or(u"").c_str()));
    if (engine->ScanFolders(std::vector<CString>{Win("src")}, true, nullptr, nullptr, nullptr, 0) != 10001u) return;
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
    std::vector<DeskRec> files = {desk.Source("src/a.png"), desk.Source("src/b.png")};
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
