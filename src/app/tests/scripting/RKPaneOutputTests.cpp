// The output pane on the offscreen platform, in the database view of the
// program's main frame over a real catalogue:
// - what CViewWndDatabase::WriteOutput makes of replacing, clearing and
//   appending, the two channels apart, and the trim of a channel past 64K
//   characters (to the start of a line when one is kept, else never inside
//   a surrogate pair), in one table;
// - without the docking pane output is dropped; with it the pane's window
//   comes with the first write, the docking pane still hidden;
// - engine events 650 and 651 of group 10000, raised in the engine, reach
//   channel 0 with their non-empty texts; other codes and groups do not;
// - the selected tab comes back with the pane and per workspace;
// - clear-all empties only the channel whose edit has the focus;
// - the channels' colours and font, renewed when the settings change.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/panes/RKPaneOutput.h"
#include "src/app/panes/RKPaneOutputWnd.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxRes.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPTabControl.h"
#include "win32/TextConv.h"

namespace {

std::string PaneOutputTestsUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The frame with the catalogue of the test's folder shown in its database view.
struct PaneOutputTestsProgram {
  PaneOutputTestsProgram()
      : framed(appevents::String("VXR_OUTPUTPANEL_TABCAP_EXIFTOOL", "ExifTool") +
               appevents::String("VXR_OUTPUTPANEL_TABCAP_SCRIPT", "Script") +
               appevents::String("VXR_PANEL_OUTPUT", "Output")) {
    COrvidaApp& app = framed.program.App();
    engine = appevents::ProgramEngine(&log, &fs, framed.folder);
    app.LendEngineForTesting(engine.get());
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    ready = framed.ready && engine->Create(Database(), nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u;
    CRKSQLite db;
    ready = ready && db.Open(Database().GetString(), 1, false, true, true, 10) == 0 &&
            testsupport::WriteCatalogFixture(db, 4, 1, 0);
    ready = ready && framed.frame.LoadDatabase(Database(), false, false, false) && View();
  }
  ~PaneOutputTestsProgram() {
    framed.frame.CloseDatabase(false);
    framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
  }
  CString Database() const { return CString(framed.folder.Win(u"db.rkd5").c_str()); }
  CViewWndDatabase* View() { return framed.frame.GetDatabaseView(); }
  // The output docking pane made (as the user's toggle makes it) and hidden
  // again: its window then comes with the first write.
  CXTPDockingPane* MakeDockingPane() {
    View()->ShowPanel(CViewWndDatabase::ePaneOutput);
    CXTPDockingPane* pane = View()->GetPaneManager()->FindPane(CViewWndDatabase::ePaneOutput);
    if (pane) View()->GetPaneManager()->ClosePane(CViewWndDatabase::ePaneOutput);
    return pane;
  }
  CRKPaneOutputWnd* Channel(int channel) {
    CRKPaneOutput* pane = View()->GetOutputPane();
    return pane ? pane->GetChannelWnd(channel) : nullptr;
  }
  std::u16string Text(int channel) {
    CRKPaneOutputWnd* wnd = Channel(channel);
    if (!wnd) return u"<no channel>";
    CString text;
    wnd->GetEdit().GetWindowText(text);
    return std::u16string(text.GetString());
  }
  void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }

  appevents::Framed framed;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;
};

bool PaneOutputTestsValidUtf16(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

// Lines of 79 characters (77 and CR LF) up to at least that many
// characters: a cut to the last 61440 falls inside a line.
std::u16string PaneOutputTestsLines(size_t atLeast, char16_t fill) {
  std::u16string text;
  while (text.size() < atLeast) text += std::u16string(77, fill) + u"\r\n";
  return text;
}

}  // namespace

TEST(PaneOutput, WritesReplaceClearAppendAndTrimEachChannelAlone) {
  if (!testsupport::InFreshProcess()) return;
  PaneOutputTestsProgram program;
  ASSERT_TRUE(program.ready);
  CViewWndDatabase& view = *program.View();
  // No docking pane yet: the write goes nowhere, and no window is made.
  view.WriteOutput(1, CString(u"lost"), true);
  EXPECT_EQ(view.GetOutputPane(), nullptr);
  CXTPDockingPane* docking = program.MakeDockingPane();
  ASSERT_NE(docking, nullptr);
  ASSERT_EQ(view.GetOutputPane(), nullptr) << "the window comes with the first write";

  const std::u16string oneLong(65537, u'a');
  const std::u16string lines = PaneOutputTestsLines(65537, u'b');
  // A single line whose cut falls between the two halves of a pair: pairs
  // up to one character before the end.
  std::u16string pairs;
  while (pairs.size() < 65540) pairs += u"\U0001F600";
  pairs += u"z";
  const size_t lineCut = lines.find(u'\n', lines.size() - CRKPaneOutputWnd::kKeep) + 1;
  struct Case {
    const char* what;
    std::u16string before;  // written first, replacing
    std::u16string text;
    bool append;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {"a write without append replaces", u"old\r\n", u"new", false, u"new"},
      {"an empty write without append clears", u"old\r\n", u"", false, u""},
      {"an empty append changes nothing", u"old\r\n", u"", true, u"old\r\n"},
      {"an append goes at the end", u"old\r\n", u"new\r\n", true, u"old\r\nnew\r\n"},
      {"past 65536 characters the last 61440 stay", oneLong, u"new", true,
       std::u16string(CRKPaneOutputWnd::kKeep, u'a') + u"new"},
      {"a trim of lines keeps whole lines", lines, u"new", true,
       lines.substr(lineCut) + u"new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.WriteOutput(1, CString(c.before.c_str()), false);
    view.WriteOutput(0, CString(u"tool"), false);
    view.WriteOutput(1, CString(c.text.c_str()), c.append);
    EXPECT_EQ(program.Text(1), c.expected) << PaneOutputTestsUtf8(CString(program.Text(1).substr(0, 40).c_str()));
    EXPECT_EQ(program.Text(0), u"tool");
  }
  EXPECT_EQ(docking->GetChild(), view.GetOutputPane());

  view.WriteOutput(1, CString(pairs.c_str()), false);
  view.WriteOutput(1, CString(u"!"), true);
  const std::u16string kept = program.Text(1);
  EXPECT_TRUE(PaneOutputTestsValidUtf16(kept));
  EXPECT_EQ(kept.size(), static_cast<size_t>(CRKPaneOutputWnd::kKeep));
  EXPECT_EQ(kept.front(), u'\xD83D');
  EXPECT_EQ(kept.substr(kept.size() - 2), u"z!");

  // The caret ends after the text.
  int start = -1, end = -1;
  program.Channel(1)->GetEdit().GetSel(start, end);
  EXPECT_EQ(start, static_cast<int>(kept.size()));
  EXPECT_EQ(end, static_cast<int>(kept.size()));
}

TEST(PaneOutput, TheMetadataToolsEventsReachTheFirstChannel) {
  if (!testsupport::InFreshProcess()) return;
  PaneOutputTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_NE(program.MakeDockingPane(), nullptr);
  program.View()->WriteOutput(0, CString(u""), false);
  ASSERT_NE(program.Channel(0), nullptr);
  struct Case {
    UINT group, code;
    const char16_t* first;
    const char16_t* second;
  };
  const Case cases[] = {
      {10000, 650, u"written\r\n", u"warning\r\n"},
      {10000, 651, u"", u"propagated\r\n"},
      {10000, 651, u"both\r\n", u""},
      {10000, 652, u"other code\r\n", u"x"},
      {9999, 650, u"other group\r\n", u"x"},
      {10000, 650, u"", u""},
      {10000, 650, u"last\r\n", u""},
  };
  for (const Case& c : cases) program.engine->EQAdd(c.group, c.code, 1, 1, c.first, c.second, 0);
  // The view takes the engine's events from its queue as they come.
  EXPECT_TRUE(testsupport::Eventually([&] {
    program.Pump();
    const std::u16string text = program.Text(0);
    return text.size() >= 6 && text.substr(text.size() - 6) == u"last\r\n";
  }));
  EXPECT_EQ(program.Text(0), u"written\r\nwarning\r\npropagated\r\nboth\r\nlast\r\n");
  EXPECT_EQ(program.Text(1), u"");
}

TEST(PaneOutput, TheSelectedTabComesBackWithThePaneAndPerWorkspace) {
  if (!testsupport::InFreshProcess()) return;
  PaneOutputTestsProgram program;
  ASSERT_TRUE(program.ready);
  CViewWndDatabase& view = *program.View();
  CXTPDockingPane* docking = program.MakeDockingPane();
  ASSERT_NE(docking, nullptr);
  // The window goes (storing its tab) and comes again with a write, first
  // doing what is asked in between.
  auto remake = [&](const std::function<void()>& between) {
    view.RemovePane(docking);
    EXPECT_EQ(view.GetOutputPane(), nullptr);
    if (between) between();
    view.WriteOutput(1, CString(u"again"), true);
    return view.GetOutputPane();
  };
  view.WriteOutput(1, CString(u"x"), true);
  ASSERT_NE(view.GetOutputPane(), nullptr);
  EXPECT_EQ(view.GetOutputPane()->GetSelectedTab(), 0);
  EXPECT_EQ(view.GetOutputPane()->GetTabs().GetItemCount(), 2);
  EXPECT_EQ(PaneOutputTestsUtf8(view.GetOutputPane()->GetTabs().GetItem(1)->GetCaption()), "Script");
  view.GetOutputPane()->SelectTab(1);
  CRKPaneOutput* again = remake(nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetSelectedTab(), 1);

  // The live arrangement saved as a workspace keeps tab 1; after tab 0 was
  // stored live, activating the workspace brings 1 back.
  CRKWorkspaceManager& workspaces = program.framed.frame.GetWorkspaceManager();
  ASSERT_TRUE(workspaces.CreateWorkspace(u"Ann", CRKWorkspaceManager::kActiveName));
  again->SelectTab(0);
  CRKPaneOutput* live = remake(nullptr);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->GetSelectedTab(), 0);
  CRKPaneOutput* ann = remake([&] { EXPECT_TRUE(workspaces.ActivateWorkspace(u"Ann")); });
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->GetSelectedTab(), 1);
}

TEST(PaneOutput, ClearAllEmptiesOnlyTheFocusedChannel) {
  if (!testsupport::InFreshProcess()) return;
  PaneOutputTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_NE(program.MakeDockingPane(), nullptr);
  CViewWndDatabase& view = *program.View();
  view.WriteOutput(0, CString(u"tool\r\n"), true);
  view.WriteOutput(1, CString(u"script\r\n"), true);
  CRKPaneOutput& pane = *view.GetOutputPane();
  for (int focused : {1, 0}) {
    SCOPED_TRACE(focused);
    view.WriteOutput(0, CString(u"tool\r\n"), false);
    view.WriteOutput(1, CString(u"script\r\n"), false);
    pane.SelectTab(focused);
    program.Channel(focused)->GetEdit().SetFocus();
    pane.SendMessage(WM_COMMAND, ID_EDIT_CLEAR_ALL, 0);
    EXPECT_EQ(program.Text(focused), u"");
    EXPECT_EQ(program.Text(1 - focused), focused == 1 ? u"tool\r\n" : u"script\r\n");
  }
}

// The channels paint in the output colours of the settings and the fixed
// font; a change of the settings reaches both channels at once.
TEST(PaneOutput, TheChannelsTakeTheOutputColoursAndFontAgainWhenTheSettingsChange) {
  if (!testsupport::InFreshProcess()) return;
  PaneOutputTestsProgram program;
  ASSERT_TRUE(program.ready);
  ASSERT_NE(program.MakeDockingPane(), nullptr);
  CViewWndDatabase& view = *program.View();
  view.WriteOutput(1, CString(u"x\tx"), true);
  CAppSettings& settings = *program.framed.program.App().GetAppSettings();
  const COLORREF back = RGB(10, 20, 30), text = RGB(200, 210, 220);
  settings.VXPGetProperty(CAppSettings::ePrefPanelBackgroundDark)->SetColor(back);
  settings.VXPGetProperty(CAppSettings::ePrefPanelTextDark)->SetColor(text);
  SAppEvent changed(eAppEventSettingsChanged, 0, 0);
  view.GetOutputPane()->OnAppEvent(changed);
  const CFont* fixed = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontFixed);
  for (int channel : {0, 1}) {
    SCOPED_TRACE(channel);
    CEdit& edit = program.Channel(channel)->GetEdit();
    edit.SendMessage(WM_PAINT);
    const CEdit::PaintColors painted = edit.LastPaintForTesting();
    ASSERT_TRUE(painted.painted);
    EXPECT_EQ(painted.text, text);
    EXPECT_EQ(painted.background, back);
    // The brush the channel hands its edit is of the background colour.
    HDC dc = ::GetDC(edit.m_hWnd);
    const auto brush = reinterpret_cast<HBRUSH>(program.Channel(channel)->SendMessage(
        WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit.m_hWnd)));
    ::ReleaseDC(edit.m_hWnd, dc);
    LOGBRUSH look{};
    ASSERT_EQ(::GetObjectW(brush, sizeof look, &look), static_cast<int>(sizeof look));
    EXPECT_EQ(look.lbColor, back);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(edit.SendMessage(WM_GETFONT)), fixed->GetSafeHandle());
    EXPECT_EQ(edit.GetTabStopPixelsForTesting().size(), 1u);
  }
}
