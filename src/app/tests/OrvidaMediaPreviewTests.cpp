// The whole program over a catalogue of a video and a text file the test
// writes (GStreamer's test picture as motion-JPEG AVI, three lines with
// Unix line ends), catalogued by orvida-web: the folder chosen in the tree,
// the video's tile clicked and the preview pane brought forward by its tab,
// the pane shows the media player's controls (play button, position
// trackbar and time); its play button starts the video, whose colour
// bars show above the controls while the time counts on. The text file's
// tile clicked then shows the text player, its three lines one under
// another. The View menu's Panes entries then show and close the map and
// the chart panes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/OrvidaInstall.h"
#include "src/app/tests/PhotographerDesk.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/MediaFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WebHostChild.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"

namespace {

using namespace apptest;
using testsupport::MappedWindow;

constexpr const char* kFolder = "media";
constexpr const char* kVideo = "bars.avi";
constexpr const char* kText = "notes.txt";
constexpr const char* kCatalogue = "media.rkd5";
// Long enough for the time to count two seconds before the end rewinds it.
constexpr int kVideoFrames = 60;
const std::vector<std::string> kLines = {"first line of the notes", "second line", "third and last line"};

class OrvidaMediaPreview : public ::testing::Test, public OrvidaInstall {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.Posix(kFolder));
    ASSERT_TRUE(testsupport::WriteTestAvi(Media(kVideo), 160, 120, kVideoFrames));
    std::ofstream text(Media(kText), std::ios::binary);
    for (const std::string& line : kLines) text << line << "\n";
    text.close();
    ASSERT_NO_FATAL_FAILURE(MakeCatalogue());
  }

  std::string Media(const std::string& name) const { return dir_.Posix(std::string(kFolder) + "/" + name); }
  std::string Catalogue() const { return dir_.Posix(kCatalogue); }

  // orvida-web scans the folder, makes its metadata and thumbnails, serves
  // and is ended, as a user's catalogue is made.
  void MakeCatalogue() {
    testsupport::WebHostChild web(web_, {"--port", std::to_string(testsupport::FreeLoopbackPort()), "--database",
                                         Catalogue(), dir_.Posix(kFolder)});
    ASSERT_TRUE(web.Started());
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return web.Err().find(testsupport::kWebHostServing) != std::string::npos; }, kStartLimit))
        << web.Err();
    web.Signal(SIGTERM);
    ASSERT_EQ(web.Wait(), 0) << web.Err();
  }

  // The program over the catalogue until the database view shows: the
  // frame's title names it, the frame has painted with it open and the
  // view's tabs are mapped.
  std::unique_ptr<testsupport::ProgramChild> Open(testsupport::XvfbServer& server) {
    if (server.Display().empty()) {
      ADD_FAILURE() << "Xvfb or its window manager did not start";
      return nullptr;
    }
    display_ = server.Display();
    platform_ = "xcb";
    arguments_ = {Catalogue()};
    // The sound of the media is discarded in real time.
    extraEnvironment_ = {"ORVIDA_MEDIA_AUDIO_SINK=fakesink"};
    std::unique_ptr<testsupport::ProgramChild> child = Start();
    const bool shown = WaitForLog(kStartupTestsShown) && WaitForLog("  Main frame painted with the database open, ") &&
                       testsupport::Eventually([&] { return MappedWindowOf("SysTabControl32").has_value(); },
                                               kStartLimit);
    if (!shown) {
      ADD_FAILURE() << "the database view did not show\n" << child->Err() << Log();
      return nullptr;
    }
    return child;
  }

  // Whether the window begins inside the other (the pane's other panels'
  // windows may reach past it).
  static bool BeginsInside(const MappedWindow& w, const MappedWindow& in) {
    return w.width > 0 && w.height > 0 && w.x >= in.x && w.y >= in.y && w.x < in.x + in.width &&
           w.y < in.y + in.height;
  }

  // The preview pane's group, as the map shows it while the preview is its
  // chosen pane.
  std::optional<MappedWindow> PreviewGroup() const { return MappedWindowOf("AfxWnd", "Preview"); }

  // The windows of the class inside the preview group, left to right.
  std::vector<MappedWindow> InPreview(const std::string& className) const {
    std::vector<MappedWindow> found;
    const std::vector<MappedWindow> map = WindowMap();
    const std::optional<MappedWindow> group = testsupport::MappedWindowOf(map, "AfxWnd", "Preview");
    if (!group) return found;
    for (const MappedWindow& w : map)
      if (w.className == className && BeginsInside(w, *group)) found.push_back(w);
    std::sort(found.begin(), found.end(), [](const MappedWindow& a, const MappedWindow& b) { return a.x < b.x; });
    return found;
  }

  // The media player's controls in one row: the play button (the first of
  // the four glyph buttons), the position trackbar and the time right of it.
  struct Controls {
    MappedWindow play, position, time;
  };
  std::optional<Controls> PlayerControls() const {
    std::optional<Controls> controls;
    testsupport::Eventually([&] {
      const std::vector<MappedWindow> bars = InPreview("msctls_trackbar32");
      const std::vector<MappedWindow> buttons = InPreview("BUTTON");
      controls.reset();
      if (bars.empty() || buttons.empty()) return false;
      const auto onRow = [&](const MappedWindow& w) { return std::abs(w.CentreY() - bars[0].CentreY()) <= 8; };
      // The pane's other panels' windows may lie in its rectangle, scrolled
      // out of their own: only the row's windows count.
      std::vector<MappedWindow> glyphs;
      std::copy_if(buttons.begin(), buttons.end(), std::back_inserter(glyphs),
                   [&](const MappedWindow& b) { return onRow(b) && b.x < bars[0].x; });
      if (glyphs.size() != 4) return false;
      for (const MappedWindow& t : InPreview("STATIC"))
        if (onRow(t) && t.x > bars[0].x) controls = Controls{glyphs[0], bars[0], t};
      return controls.has_value();
    });
    return controls;
  }

  // The time the player shows ("00:00:02"), read from the map: of the
  // window found before the play, so that a player made again in its place
  // (which has lost the play) never counts.
  std::string TimeShown(const Controls& controls) const {
    for (const MappedWindow& w : WindowMap())
      if (w.handle == controls.time.handle) return w.text;
    return "(no time shown)";
  }

  // Whether the band above the controls shows the test picture's colour
  // bars: yellow, cyan and magenta each over a good stretch of one row.
  bool ShowsColourBars(const MappedWindow& group, const Controls& controls) const {
    const int top = group.y + 30, bottom = controls.position.y - 10;
    for (int y = top; y < bottom; y += 8) {
      int yellow = 0, cyan = 0, magenta = 0;
      for (const unsigned long p : testsupport::XvfbPixels(display_, group.x, y, group.width, 1)) {
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        yellow += r > 160 && g > 160 && b < 90;
        cyan += r < 90 && g > 160 && b > 160;
        magenta += r > 160 && g < 90 && b > 160;
      }
      if (std::min({yellow, cyan, magenta}) >= 8) return true;
    }
    return false;
  }

  // The rows of the window that show text darker than its background, as
  // bands from top to bottom: one band a shown line.
  int TextBands(const MappedWindow& edit) const {
    const std::vector<unsigned long> pixels = testsupport::XvfbPixels(display_, edit.x, edit.y, edit.width, edit.height);
    if (pixels.size() != size_t(edit.width) * edit.height) return 0;
    int bands = 0;
    bool inBand = false;
    for (int row = 0; row < edit.height; ++row) {
      int dark = 0;
      for (int column = 4; column < edit.width / 2; ++column) {
        const unsigned long p = pixels[size_t(row) * edit.width + column];
        dark += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 3 * 110;
      }
      if (dark > 0 && !inBand) ++bands;
      inBand = dark > 0;
    }
    return bands;
  }

  std::string Map() const { return testsupport::FileBytes(Desktop().MapPath()); }

  // orvida-web's home and folders, apart from the program's.
  testsupport::TestFolder web_;
};

}  // namespace

TEST_F(OrvidaMediaPreview, TheVideoPlaysInThePreviewAndTheTextFileShowsItsLines) {
  testsupport::XvfbServer server;
  auto child = Open(server);
  ASSERT_TRUE(child);
  PhotographerDesk desk(Desktop());
  testsupport::DesktopProgram& desktop = desk.Desktop();

  // The folder chosen in the tree: its two files' tiles show.
  if (!desk.HasRow(kFolder)) {
    ASSERT_TRUE(desk.OpenRow("/"));
  }
  ASSERT_TRUE(desk.ChooseRow(kFolder));
  ASSERT_TRUE(desk.TilesAre({kVideo, kText})) << Map();

  // The video's tile clicked, the preview brought forward by its tab: the
  // media player's controls show in it.
  ASSERT_TRUE(desk.SelectTile(kVideo)) << Map();
  ASSERT_TRUE(desk.Choose("panetab", "Preview")) << Map();
  const std::optional<MappedWindow> group = PreviewGroup();
  ASSERT_TRUE(group) << Map();
  const std::optional<Controls> controls = PlayerControls();
  ASSERT_TRUE(controls) << "no media controls in the preview\n" << Map() << Log();
  EXPECT_EQ(TimeShown(*controls), "00:00:00");
  // The whole row within the pane's default width, the volume at its end.
  const std::vector<MappedWindow> bars = InPreview("msctls_trackbar32");
  ASSERT_EQ(bars.size(), 2u) << Map();
  EXPECT_LE(bars[1].x + bars[1].width, group->x + group->width) << "the volume lies beyond the pane\n" << Map();

  // Play: the time counts on and the test picture's bars show above the
  // controls while it plays.
  ASSERT_TRUE(desktop.Click(controls->play));
  EXPECT_TRUE(testsupport::Eventually([&] { return TimeShown(*controls) >= "00:00:02"; }))
      << "the time shows " << TimeShown(*controls) << "\n" << Map() << Log();
  EXPECT_TRUE(testsupport::Eventually([&] { return ShowsColourBars(*group, *controls); }))
      << "no video shown above the controls";

  // The text file's tile clicked: the text player shows its lines, one
  // under another.
  ASSERT_TRUE(desk.SelectTile(kText)) << Map();
  std::optional<MappedWindow> edit;
  std::string joined;
  for (const std::string& line : kLines) joined += (joined.empty() ? "" : " ") + line;
  ASSERT_TRUE(testsupport::Eventually([&] {
    const std::vector<MappedWindow> edits = InPreview("EDIT");
    edit.reset();
    for (const MappedWindow& e : edits)
      if (e.text.find(kLines[0]) != std::string::npos) edit = e;
    return edit.has_value();
  })) << "no text player in the preview\n" << Map();
  EXPECT_EQ(edit->text.substr(0, joined.size()), joined);
  EXPECT_TRUE(InPreview("msctls_trackbar32").empty()) << "the media controls stay";
  int bands = 0;
  EXPECT_TRUE(testsupport::Eventually([&] { return (bands = TextBands(*edit)) == int(kLines.size()); }))
      << bands << " lines of text shown";

  // View, Panes: the map's and the chart's entries each show their pane
  // (its tab or its own window, under the pane's caption), and the entry
  // chosen again closes it.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  for (const auto& [caption, key] : {std::pair<const char*, const char*>{"Map", "a"}, {"Chart", "r"}}) {
    SCOPED_TRACE(caption);
    const auto shown = [&, caption = caption] {
      return testsupport::PartOf(desktop.Parts(), "panetab", caption).has_value() ||
             MappedWindowOf("AfxWnd", caption).has_value();
    };
    const bool before = shown();
    const auto toggle = [&, key = key] {
      return DesktopTestsPress(*this, display_, child->Pid(), frame.id, {{"alt+v", true}, {"n", true}, {key, false}})
          .has_value();
    };
    ASSERT_TRUE(toggle()) << Map();
    EXPECT_TRUE(testsupport::Eventually([&] { return shown() != before; })) << Map();
    ASSERT_TRUE(toggle()) << Map();
    EXPECT_TRUE(testsupport::Eventually([&] { return shown() == before; })) << Map();
  }

  // Database, Exit: the program ends with 0.
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+d", "x"));
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}
