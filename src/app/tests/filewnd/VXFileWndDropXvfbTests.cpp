// Files dragged from another program onto a folder view on a real X server
// with a window manager, the pointer moved by the server's test input: the
// file window's host (app_filewnd_drop_host) and the drag's source
// (app_filewnd_drag_source) are programs of the test's own. Answered Yes,
// a drag with Ctrl held copies into the focused file's folder and one
// without moves; answered No, the file stays on the desktop; the database
// holds the files that arrived once the host has closed. A drag that has a
// picture shows it beside the pointer as it travels. A source that takes
// its press only after the release (a busy machine) ends its drag at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/Eventually.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"
#include "win32/Paths.h"

namespace {

struct DropXvfbRect {
  int x = 0, y = 0, width = 0, height = 0;
  int CentreX() const { return x + width / 2; }
  int CentreY() const { return y + height / 2; }
};

bool DropXvfbReadRect(const std::string& path, DropXvfbRect& rect) {
  std::ifstream in(path);
  return static_cast<bool>(in >> rect.x >> rect.y >> rect.width >> rect.height);
}

class DropXvfb {
 public:
  explicit DropXvfb(const std::string& display) : desktop_(display, folder_.Posix("")) {
    VXPIP pattern;
    VXBlob blob;
    if (vxpiptest::MakePattern(pattern, 8, 8) && pattern.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 80, 0.1, true))
      jpeg_.assign(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
    for (const char* name : {"photos/a/a1.jpg", "photos/a/a2.jpg", "photos/b/b1.jpg", "photos/b/b2.jpg"}) Picture(name);
    // Scanned long ago: a folder a drop changes shows as changed to the next scan.
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    for (const char* name : {"photos/a", "photos/b", "photos"}) std::filesystem::last_write_time(Posix(name), past);
    for (const char* folder : {"home", "run", "tmp"}) std::filesystem::create_directories(Posix(folder));
    std::filesystem::permissions(Posix("run"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  std::string Posix(const std::string& relative) const { return folder_.Posix(relative); }
  void Picture(const std::string& relative) {
    std::filesystem::create_directories(std::filesystem::path(Posix(relative)).parent_path());
    std::ofstream(Posix(relative), std::ios::binary) << jpeg_;
  }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(Posix(relative)); }
  std::vector<std::string> Environment(const std::string& answers) const {
    return desktop_.Environment(testsupport::ProgramChild::IsolatedEnvironment(
        Posix("home"), testsupport::OwnProgramFolder() + "/../share", Posix("run"), Posix("tmp"), answers));
  }
  std::unique_ptr<testsupport::ProgramChild> Start(const std::string& program, std::vector<std::string> arguments,
                                                   const std::string& answers) {
    arguments.insert(arguments.begin(), testsupport::OwnProgramFolder() + "/" + program);
    return std::make_unique<testsupport::ProgramChild>(arguments, Environment(answers), Posix(program + ".err"));
  }
  // The pointer presses in the source and, once the source has taken the
  // press (its drag started from it), travels to the target, Ctrl held
  // from before the end of the way when asked (the caller lets it go once
  // the drop is done: the target reads the keys as it drops); it lets go
  // once the target has answered the drag over it with the effect the keys
  // ask for.
  testing::AssertionResult Drag(const DropXvfbRect& from, const DropXvfbRect& to, bool ctrl) {
    if (!Xdotool({"mousemove", "--sync", std::to_string(from.CentreX()), std::to_string(from.CentreY()),
                  "mousedown", "1"}))
      return testing::AssertionFailure() << "the press failed";
    if (!testsupport::Eventually([&] { return Exists("source-pressed"); }))
      return testing::AssertionFailure() << "the source never took the press";
    std::vector<std::string> steps;
    for (int i = 1; i <= 8; ++i) {
      const int x = from.CentreX() + (to.CentreX() - from.CentreX()) * i / 8;
      const int y = from.CentreY() + (to.CentreY() - from.CentreY()) * i / 8;
      // Paced as a hand moves it: the toolkit sees a travelling pointer.
      steps.insert(steps.end(), {"sleep", "0.05", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    }
    if (ctrl)
      steps.insert(steps.end(), {"keydown", "ctrl", "mousemove", "--sync", std::to_string(to.CentreX() + 2),
                                 std::to_string(to.CentreY())});
    if (!Xdotool(steps)) return testing::AssertionFailure() << "the pointer did not travel";
    const DROPEFFECT wanted = ctrl ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    DROPEFFECT answered = DROPEFFECT_NONE;
    if (!testsupport::Eventually([&] {
          std::ifstream in(Posix("host-over"));
          return static_cast<bool>(in >> answered) && answered == wanted;
        }))
      return testing::AssertionFailure() << "the target answered " << answered << ", not " << wanted;
    // The source too must have heard that answer: the toolkit ends the drag
    // with the last answer the source heard, and on a busy machine the
    // target's newest may still be on its way (a hand lets go later).
    DROPEFFECT heard = DROPEFFECT_NONE;
    if (!testsupport::Eventually([&] {
          std::ifstream in(Posix("source-over"));
          return static_cast<bool>(in >> heard) && heard == wanted;
        }))
      return testing::AssertionFailure() << "the source heard " << heard << ", not " << wanted;
    if (!Xdotool({"mouseup", "1"})) return testing::AssertionFailure() << "the release failed";
    return testing::AssertionSuccess();
  }
  bool Xdotool(std::vector<std::string> steps) {
    steps.insert(steps.begin(), "/usr/bin/xdotool");
    testsupport::ProgramChild xdotool(steps, {"DISPLAY=" + desktop_.Display()}, Posix("xdotool.err"));
    return xdotool.Wait() == 0;
  }
  // One drag of the desktop file from a new source window; the drag's effect.
  int DragFile(const std::string& file, const DropXvfbRect& target, bool ctrl) {
    for (const char* name : {"source-ready", "source-pressed", "source-over", "source-done", "host-over"})
      std::remove(Posix(name).c_str());
    auto source = Start("app_filewnd_drag_source", {Posix(""), Posix(file)}, "");
    DropXvfbRect from;
    if (!testsupport::Eventually([&] { return DropXvfbReadRect(Posix("source-ready"), from); })) {
      ADD_FAILURE() << "the source did not show: " << source->Err();
      return -1;
    }
    if (!SourceViewable()) {
      ADD_FAILURE() << "the source's window is not on the screen";
      return -1;
    }
    EXPECT_TRUE(Drag(from, target, ctrl));
    int effect = -1;
    const bool ended = testsupport::Eventually([&] {
      std::ifstream in(Posix("source-done"));
      return static_cast<bool>(in >> effect);
    });
    EXPECT_TRUE(ended) << "the drag did not end: " << source->Err();
    EXPECT_EQ(source->Wait(), 0) << source->Err();
    if (ctrl) EXPECT_TRUE(Xdotool({"keyup", "ctrl"}));
    return effect;
  }
  const std::string& Display() const { return desktop_.Display(); }
  bool SourceShown(DropXvfbRect& from) {
    return testsupport::Eventually([&] { return DropXvfbReadRect(Posix("source-ready"), from); }) &&
           SourceViewable();
  }
  // The source's window shown by the server, not only made by the program:
  // the window manager maps it in its frame a while after the toolkit asked,
  // and a press before lands on the bare desktop, lost to the source. (The
  // window map cannot tell: the program writes it as it asks, and the host
  // writes the same file.)
  bool SourceViewable() {
    return testsupport::Eventually(
        [&] { return Xdotool({"search", "--onlyvisible", "--name", "^Drag source$"}); });
  }
  UINT Catalogued(CRKEngine5& engine, const std::string& relative) const {
    return engine.GetFile(CString(plat::ToWindowsPath(Posix(relative)).value_or(u"").c_str()), 0);
  }

 private:
  testsupport::TestFolder folder_;
  testsupport::DesktopProgram desktop_;
  std::string jpeg_;
};

TEST(FileWndDropUnderXvfb, FilesOfAnotherProgramAreCopiedWithCtrlMovedWithoutAndLeftOnNo) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  DropXvfb t(server.Display());
  for (const char* name : {"desktop/c.jpg", "desktop/m.jpg", "desktop/k.jpg"}) t.Picture(name);
  auto host = t.Start("app_filewnd_drop_host", {t.Posix("")}, "6,6,7");
  DropXvfbRect target;
  ASSERT_TRUE(testsupport::Eventually([&] { return DropXvfbReadRect(t.Posix("host-ready"), target); }))
      << host->Err();

  EXPECT_EQ(t.DragFile("desktop/c.jpg", target, true), DROPEFFECT_COPY);
  EXPECT_TRUE(testsupport::Eventually([&] { return t.Exists("photos/b/c.jpg"); })) << host->Err();
  EXPECT_TRUE(t.Exists("desktop/c.jpg"));

  EXPECT_EQ(t.DragFile("desktop/m.jpg", target, false), DROPEFFECT_MOVE);
  EXPECT_TRUE(testsupport::Eventually([&] { return t.Exists("photos/b/m.jpg") && !t.Exists("desktop/m.jpg"); }))
      << host->Err();

  // The source is told the effect the target last offered, not whether the
  // drop was taken: only the files tell.
  t.DragFile("desktop/k.jpg", target, false);
  EXPECT_TRUE(t.Exists("desktop/k.jpg"));
  EXPECT_FALSE(t.Exists("photos/b/k.jpg"));

  std::ofstream(t.Posix("quit")).close();
  ASSERT_EQ(host->Wait(), 0) << host->Err();
  CTZLLogfile log;
  VXFileSystem files;
  CRKEngine5 engine(&log, nullptr, &files);
  ASSERT_EQ(engine.Open(CString(plat::ToWindowsPath(t.Posix("drop.rkd5")).value_or(u"").c_str()), nullptr, 0, true,
                        true, false),
            10001u);
  EXPECT_NE(t.Catalogued(engine, "photos/b/c.jpg"), 0u);
  EXPECT_NE(t.Catalogued(engine, "photos/b/m.jpg"), 0u);
  EXPECT_EQ(t.Catalogued(engine, "photos/b/k.jpg"), 0u);
  engine.Close(nullptr, 0);
}

TEST(FileWndDropUnderXvfb, ADragsPictureTravelsBesideThePointer) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  DropXvfb t(server.Display());
  t.Picture("desktop/p.jpg");
  auto source = t.Start("app_filewnd_drag_source", {t.Posix(""), "--picture", t.Posix("desktop/p.jpg")}, "");
  DropXvfbRect from;
  ASSERT_TRUE(t.SourceShown(from)) << source->Err();
  // Pressed in the source and carried out of it onto the bare desktop.
  const int x = from.x + from.width + 150, y = from.CentreY();
  std::vector<std::string> steps = {"mousemove", "--sync", std::to_string(from.CentreX()),
                                    std::to_string(from.CentreY()), "mousedown", "1"};
  for (int i = 1; i <= 8; ++i)
    // Each step paced so that the toolkit sees a travelling pointer, not one jump.
    steps.insert(steps.end(), {"sleep", "0.05", "mousemove", "--sync",
                               std::to_string(from.CentreX() + (x - from.CentreX()) * i / 8), std::to_string(y)});
  ASSERT_TRUE(t.Xdotool(steps));
  // The magenta picture stands right of the pointer and above it.
  const auto magenta = [&] {
    const std::vector<unsigned long> pixels = testsupport::XvfbPixels(t.Display(), x - 10, y - 40, 50, 50);
    int count = 0;
    for (unsigned long p : pixels) count += (p & 0xFFFFFF) == 0xFF00FF;
    return count;
  };
  EXPECT_TRUE(testsupport::Eventually([&] { return magenta() >= 24 * 20; })) << magenta() << " magenta pixels";
  ASSERT_TRUE(t.Xdotool({"mouseup", "1"}));
  int effect = -1;
  EXPECT_TRUE(testsupport::Eventually([&] {
    std::ifstream in(t.Posix("source-done"));
    return static_cast<bool>(in >> effect);
  })) << source->Err();
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(source->Wait(), 0) << source->Err();
  EXPECT_TRUE(testsupport::Eventually([&] { return magenta() == 0; })) << "the picture stays after the drop";
}

// The source stopped while the pointer presses in it, travels out onto the
// bare desktop and lets go: going on, it takes the press with the release
// already in, and the drag it starts ends at once, dropping nothing, where
// it waited for a release that had passed.
TEST(FileWndDropUnderXvfb, ADragWhosePressComesAfterItsReleaseEndsAtOnce) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  DropXvfb t(server.Display());
  t.Picture("desktop/late.jpg");
  auto source = t.Start("app_filewnd_drag_source", {t.Posix(""), t.Posix("desktop/late.jpg")}, "");
  DropXvfbRect from;
  ASSERT_TRUE(t.SourceShown(from)) << source->Err();
  ASSERT_EQ(::kill(source->Pid(), SIGSTOP), 0);
  const bool dragged = t.Xdotool({"mousemove", "--sync", std::to_string(from.CentreX()), std::to_string(from.CentreY()),
                                  "mousedown", "1", "mousemove", "--sync", std::to_string(from.x + from.width + 150),
                                  std::to_string(from.CentreY()), "mouseup", "1"});
  ASSERT_EQ(::kill(source->Pid(), SIGCONT), 0);
  ASSERT_TRUE(dragged);
  int effect = -1;
  EXPECT_TRUE(testsupport::Eventually([&] {
    std::ifstream in(t.Posix("source-done"));
    return static_cast<bool>(in >> effect);
  })) << "the drag did not end: " << source->Err();
  EXPECT_TRUE(t.Exists("source-pressed"));
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(source->Wait(), 0) << source->Err();
  EXPECT_TRUE(t.Exists("desktop/late.jpg"));
}

}  // namespace
