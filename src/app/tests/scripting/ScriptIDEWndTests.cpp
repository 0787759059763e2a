// The script IDE window on the offscreen platform (one screen of
// 1920x1080) under the program's main frame, with a host of the test's
// that records what the window asks of it:
// - the first opening covers the screen less 100 pixels on every side, and
//   a stored placement comes back in a new window;
// - a placement stored maximised stays hidden and normal while the window
//   is not meant to be shown, and is maximised once it is shown;
// - a close the host refuses (the engine's unsaved changes) keeps the
//   window; once allowed it goes, with events 61 at creation and 62 after;
// - OpenFile announces 60/64 with the path before the host opens the file,
//   and answers the host's failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/app/scripting/RKCodeEditor.h"
#include "src/app/scripting/ScriptIDEWnd.h"
#include "src/app/tests/scripting/ScriptLibrary.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"

namespace {

struct IDEWndNotes {
  std::vector<std::string> calls;
  bool allowClose = false;
};

// A host that answers as a failing engine would and notes each call.
class IDEWndHost : public CRKCodeEditor {
 public:
  explicit IDEWndHost(IDEWndNotes& notes) : m_notes(notes) {}
  bool OpenFile(const CString& strPath, bool) override {
    m_notes.calls.push_back("open " + scriptlib::Utf8(strPath));
    return false;
  }
  bool RunFile(const CString&) override { return false; }
  bool RunPlugIn(const CString&, const SExecutionContext*, CString&) override { return false; }
  bool Pause() override { return false; }
  bool Stop() override { return false; }
  bool CloseEditor() override {
    m_notes.calls.push_back("close");
    return m_notes.allowClose;
  }
  void SetupProperties() override {}

 private:
  IDEWndNotes& m_notes;
};

class IDEWndWithTestHost : public CScriptIDEWnd {
 public:
  explicit IDEWndWithTestHost(IDEWndNotes& notes) : m_notes(notes) {}

 protected:
  std::unique_ptr<CRKCodeEditor> MakeHost() override { return std::make_unique<IDEWndHost>(m_notes); }

 private:
  IDEWndNotes& m_notes;
};

// The library's program with the window's events noted among the host's calls.
struct IDEWndRig {
  IDEWndRig() {
    ready = library.Ready();
    library.Frame().SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, [this](const SAppEvent& e) {
      if (e.m_nType == eAppEventScriptEditor)
        notes.calls.push_back("event " + std::to_string(e.m_nParam) + (e.m_strText.IsEmpty() ? "" : " ") +
                              scriptlib::Utf8(e.m_strText));
    });
  }
  std::unique_ptr<IDEWndWithTestHost> Make() {
    auto window = std::make_unique<IDEWndWithTestHost>(notes);
    if (!window->Create()) return nullptr;
    return window;
  }
  CRect WindowRect(CWnd& window) {
    CRect rect;
    window.GetWindowRect(&rect);
    return rect;
  }
  scriptlib::Library library;
  IDEWndNotes notes;
  bool ready = false;
};

std::string IDEWndRectText(const CRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

TEST(ScriptIDEWindow, TheFirstOpeningCoversTheScreenLessAMarginAndTheNextComesBackWhereItWas) {
  if (!testsupport::InFreshProcess()) return;
  IDEWndRig rig;
  ASSERT_TRUE(rig.ready);
  auto first = rig.Make();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->IsWindowVisible());
  EXPECT_EQ(IDEWndRectText(rig.WindowRect(*first)), "100,100-1820,980");
  first->MoveWindow(CRect(200, 150, 900, 700), TRUE);
  rig.notes.allowClose = true;
  first->DestroyWindow();
  auto second = rig.Make();
  ASSERT_TRUE(second);
  EXPECT_EQ(IDEWndRectText(rig.WindowRect(*second)), "200,150-900,700");
  EXPECT_FALSE(second->IsWindowVisible());
}

TEST(ScriptIDEWindow, AMaximisedPlacementWaitsUntilTheWindowIsShown) {
  if (!testsupport::InFreshProcess()) return;
  IDEWndRig rig;
  ASSERT_TRUE(rig.ready);
  {
    auto window = rig.Make();
    ASSERT_TRUE(window);
    window->SetShown(true);
    window->ShowWindow(SW_SHOWMAXIMIZED);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return ::IsZoomed(window->m_hWnd) != FALSE; }));
    rig.notes.allowClose = true;
  }
  auto window = rig.Make();
  ASSERT_TRUE(window);
  testsupport::PumpUntil([] { return true; });
  EXPECT_FALSE(window->IsWindowVisible());
  EXPECT_FALSE(::IsZoomed(window->m_hWnd));
  window->SetShown(true);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return window->IsWindowVisible() && ::IsZoomed(window->m_hWnd); }));
}

TEST(ScriptIDEWindow, ACloseTheHostRefusesKeepsTheWindow) {
  if (!testsupport::InFreshProcess()) return;
  IDEWndRig rig;
  ASSERT_TRUE(rig.ready);
  auto window = rig.Make();
  ASSERT_TRUE(window);
  window->SendMessage(WM_CLOSE);
  EXPECT_TRUE(::IsWindow(window->m_hWnd));
  EXPECT_NE(window->GetHost(), nullptr);
  rig.notes.allowClose = true;
  window->SendMessage(WM_CLOSE);
  EXPECT_EQ(window->m_hWnd, nullptr);
  EXPECT_EQ(window->GetHost(), nullptr);
  EXPECT_EQ(rig.notes.calls, (std::vector<std::string>{"event 61", "close", "close", "event 62"}));
}

TEST(ScriptIDEWindow, OpeningAFileAnnouncesItBeforeTheHostTriesAndAnswersTheFailure) {
  if (!testsupport::InFreshProcess()) return;
  IDEWndRig rig;
  ASSERT_TRUE(rig.ready);
  auto window = rig.Make();
  ASSERT_TRUE(window);
  rig.notes.calls.clear();
  EXPECT_FALSE(window->OpenFile(u"C:\\nowhere\\missing.bas"));
  EXPECT_EQ(rig.notes.calls,
            (std::vector<std::string>{"event 64 C:\\nowhere\\missing.bas", "open C:\\nowhere\\missing.bas"}));
}

// The frame makes the window with the real host on the first edit, opens
// the existing file through it, and keeps it hidden when not asked to show.
TEST(ScriptIDEWindow, TheFrameOpensFilesThroughTheWindowAndItsHost) {
  if (!testsupport::InFreshProcess()) return;
  IDEWndRig rig;
  ASSERT_TRUE(rig.ready);
  rig.library.WriteScript("user/a", scriptlib::Descriptor("<name>A</name>"));
  const CString path = rig.library.Win("user/a.bas");
  ASSERT_TRUE(rig.library.Frame().OpenScriptIDE(&path, false));
  ASSERT_NE(rig.library.Frame().GetScriptHost(), nullptr);
  EXPECT_FALSE(rig.library.Frame().IsScriptIDEVisible());
  ASSERT_GE(rig.notes.calls.size(), 2u);
  EXPECT_EQ(rig.notes.calls[0], "event 61");
  EXPECT_EQ(rig.notes.calls[1], "event 64 " + scriptlib::Utf8(path));
  rig.library.Frame().ShowScriptIDE(true);
  EXPECT_TRUE(rig.library.Frame().IsScriptIDEVisible());
  rig.library.Frame().CloseScriptIDE();
  EXPECT_EQ(rig.library.Frame().GetScriptHost(), nullptr);
  EXPECT_EQ(rig.notes.calls.back(), "event 62");
}
