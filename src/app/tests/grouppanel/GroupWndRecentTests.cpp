// The recent page of a primary category panel over a real catalogue of 3
// files, on the offscreen platform: the frames of the categories carried
// by all, some and none of the files (and by the one file of a panel) as
// pixels on the screen; 30 recent categories listing 21 with the default
// limit; a name with markup characters and blanks showing as typed; clicks
// on the links where they are drawn: a category assigned at once with the
// info popup, removed at once with Shift and no popup; a file's question
// answered with its check box ticked and not asked again; the rebuilds an
// active page schedules and an inactive one owes; and a read-only
// database that changes nothing.
#include "src/app/grouppanel/GroupWndRecent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "gui/RKPaintManager.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/AppMarkupTestSupport.h"
#include "src/app/tests/grouppanel/GroupPanelTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/TextConv.h"

namespace {

// The key equals the resid that RecentStrings gives the text "Assigned", and the click test asks
// the popup manager about it by this name, so the two must change together.
constexpr const char16_t* kRecentPopupKey = u"VXR_INFOPOPUP_GROUPPANEL_RECENT_ASSIGN";

std::string RecentStrings() {
  using appevents::String;
  return String("VXR_GROUPPANEL_RECENT_CAPCATS", "Recent categories") +
         String("VXR_GROUPPANEL_RECENT_CAPFILES", "Recent files") +
         String("VXR_GROUPPANEL_THUMBNAIL_TOOLTIP", "{0}") +
         String("VXR_INFOPOPUP_GROUPPANEL_RECENT_ASSIGN", "Assigned");
}

// The question carries a check box that starts unticked. RecentTickAndAccept ticks it, which is
// how the file link test turns the question off.
std::string RecentMessages() {
  return "<msg resid=\"VXR_MSG_CATEGORY_PANEL_RECENT_ASSIGNFILE\"><m xml:lang=\"x-default\"><cap>Copy the "
         "categories?</cap><ver checked=\"false\">Do not ask again</ver></m></msg>";
}

// The panel's program with the page's texts.
struct RecentProgram : taskstest::Catalogued {
  // The page's own texts are appended to the shared ones, since the base class takes strings and
  // messages as one piece each. The tests address the three files as 1, 2 and 3.
  RecentProgram()
      : Catalogued(3, {}, grouptaskstest::Strings() + grouppaneltest::Strings() + RecentStrings(),
                   grouptaskstest::Messages() + RecentMessages()) {
    // The task manager starts only when the base is ready, and its result goes into the same flag,
    // so a test needs to check ready alone before going on.
    ready = ready && framed.program.App().StartTaskManagerForTesting();
    // This second settings store works on the connection the main store already has open, under a
    // fixed database id, so it has to let go before that connection's owner goes away.
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    if (!ready || !engine) return;
    // Tests reach these as categories[0] to [2]. The vector stays empty after the early return
    // above, so ready must be asserted before indexing.
    for (const char16_t* name : {u"C1", u"C2", u"C3"}) categories.push_back(grouptaskstest::Add(*engine, name, 0));
    // Shown, so that the page paints and takes the mouse where it draws.
    Frame().ShowWindow(SW_SHOW);
  }
  // A derived destructor's body runs before the base class is torn down, so the store is detached
  // while the program still exists.
  ~RecentProgram() {
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  CRKEngine5& Engine() { return *engine; }
  // Sorted, so that tests can compare with ascending lists whatever order the engine reports the
  // files in.
  std::vector<UINT> FilesOf(UINT category) {
    std::vector<UINT> files;
    EXPECT_EQ(engine->GetGroupFiles(category, files), 10001u) << category;
    std::sort(files.begin(), files.end());
    return files;
  }
  // The categories put first in the recent set, the last named first.
  void Use(const std::vector<UINT>& used) {
    // Each call moves its category to the front, so using {a, b, c} leaves c, b, a. A failing
    // ASSERT here leaves only this helper; the calling test continues.
    for (UINT id : used) ASSERT_EQ(engine->UpdateFavoriteSetGroupLRU(id, 0), 10001u) << id;
  }
  std::vector<UINT> categories;
};

// A primary panel showing its recent page.
struct RecentPanel {
  // The panel becomes a child of the program's frame window, so a test must declare its
  // RecentProgram before the RecentPanel, which is then destroyed first.
  explicit RecentPanel(RecentProgram& program) {
    created = panel.CreateEx(0, nullptr, u"panel", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &program.Frame(),
                             4000) != FALSE;
    // created can be true while the page is missing, hence the tests assert both. A constructor
    // cannot use ASSERT itself.
    if (!created || !Page()) return;
    for (int i = 0; i < panel.GetTab().GetItemCount(); ++i)
      if (panel.GetTab().PageAt(i) == Page()) panel.GetTab().SetCurSel(i);
    // The page is switched by hand: the active flag decides whether a change schedules a rebuild
    // or only marks the page stale, so exactly the recent page should hold it of these two.
    panel.GetScopePage()->SetActive(false);
    Page()->SetActive(true);
  }
  ~RecentPanel() {
    if (panel.m_hWnd) panel.DestroyWindow();
  }
  // The cast is unchecked and keeps a null page null, which the tests rely on when they assert
  // Page().
  CGroupWndRecent* Page() { return static_cast<CGroupWndRecent*>(panel.GetRecentPage()); }
  // Only the category used last listed, for the files.
  void ShowOnly(RecentProgram& program, UINT category, const std::vector<UINT>& files) {
    // The page lists one category more than this limit, so 0 leaves exactly one, the category
    // moved to the front on the next line.
    panel.GetProperties().VXPGetProperty(CGroupWnd::CProperties::ePropRecentGroups)->SetInt(0);
    program.Use({category});
    // The first file is passed as the second argument, so files must not be empty.
    panel.SetFiles(files, files.front());
  }
  // Built now and shown once painted.
  appmarkuptest::ShownPixels Build(const testsupport::TestFolder& folder, const std::string& name) {
    // Built directly instead of through the build timer, so the markup is ready when the call
    // returns; only the painting still needs messages.
    Page()->BuildPage(false);
    Page()->Invalidate(FALSE);
    appmarkuptest::ShownPixels shown;
    const uint32_t back = appmarkuptest::Rgb(CGroupWnd::ReadColor(CGroupWnd::kColorBack));
    // Painting happens while messages are pumped, so the screen is read again until over 200
    // pixels differ from the background; a blank page does not count. On a timeout the failure is
    // recorded and the last capture is still returned.
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      shown = appmarkuptest::Shown(Page()->m_hWnd, folder, name);
      return shown.width > 0 && shown.CountOtherThan(back) > 200;
    })) << name;
    return shown;
  }
  CGroupWnd panel{CGroupWnd::kPanelSidePane, 0};
  bool created = false;
};

// The top of the first column of at least length pixels of the colour; (-1, -1) when none.
CPoint RecentVerticalRun(const appmarkuptest::ShownPixels& shown, uint32_t colour, int length) {
  // Columns are searched from the left and the run starts anew in each, so the result lies on the
  // leftmost matching line, such as a frame's left edge.
  for (int x = 0; x < shown.width; ++x)
    for (int y = 0, run = 0; y < shown.height; ++y) {
      run = shown.At(x, y) == colour ? run + 1 : 0;
      // The run ends at y, so its top is length - 1 higher: a line starting at row 5 reaches
      // length 10 at row 14, and 14 - 10 + 1 gives 5.
      if (run == length) return CPoint(x, y - length + 1);
    }
  return CPoint(-1, -1);
}

uint32_t RecentRgb(COLORREF colour) { return appmarkuptest::Rgb(colour); }
uint32_t RecentHighlight() { return RecentRgb(CGroupWnd::ReadColor(CGroupWnd::kColorHighlight)); }
// Lightened by 50, where the frames of the file thumbnails use 25, so a search for one colour does
// not find the other.
uint32_t RecentSomeFrame() {
  return RecentRgb(CRKPaintManager::LightenColor(CGroupWnd::ReadColor(CGroupWnd::kColorBack), 50));
}

// A left click at the page's point, with Shift held or not.
void RecentClick(CGroupWndRecent& page, CPoint at, bool shift) {
  // The state covers all 256 virtual keys and is cleared again after the click, so a held Shift
  // does not carry over into the next one.
  std::vector<BYTE> keys(256, 0);
  // The high bit of a key's byte means that the key is down.
  if (shift) keys[VK_SHIFT] = 0x80;
  ::SetKeyboardState(keys.data());
  // The messages are sent, not posted: each has been handled when its call returns, and a modal
  // question opened by the click runs inside that call.
  const LPARAM point = MAKELPARAM(at.x, at.y);
  ::SendMessageW(page.m_hWnd, WM_MOUSEMOVE, 0, point);
  ::SendMessageW(page.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
  ::SendMessageW(page.m_hWnd, WM_LBUTTONUP, 0, point);
  ::SetKeyboardState(std::vector<BYTE>(256, 0).data());
}

// The step that answers the task dialog once it shows: its check box
// ticked, then OK; counts the dialogs it answered.
std::function<bool()> RecentTickAndAccept(int& shown) {
  // The counter is captured by reference, so it must outlive the script that runs this step.
  return [&shown] {
    HWND dialog = ::GetActiveWindow();
    // Another active window, or none, is left alone; a task dialog is recognised by its main
    // instruction control.
    if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
    // Setting the check state does not notify the dialog, so the click notification is sent as
    // well before OK closes it.
    ++shown;
    ::SendDlgItemMessageW(dialog, kTaskDialogVerificationId, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kTaskDialogVerificationId, BN_CLICKED), 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
}

TEST(GroupWndRecent, FramesShowWhetherAllSomeOrNoneOfTheFilesCarryTheCategory) {
  // The fixture rewires process-wide singletons such as the DBID settings store, so the body runs
  // only where no other test has left its state in them.
  if (!testsupport::InFreshProcess()) return;
  RecentProgram program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  CRKEngine5& engine = program.Engine();
  // This leaves the first category on all three files, the second on file 1 only and the third on
  // none.
  ASSERT_EQ(engine.AddGroupFiles(c[0], std::vector<UINT>{1, 2, 3}, true, 0), 10001u);
  ASSERT_EQ(engine.AddGroupFiles(c[1], std::vector<UINT>{1}, true, 0), 10001u);
  struct Case {
    const char* what;
    std::vector<UINT> files;
    UINT category;
    bool highlight, some;
  };
  // The second category appears twice: with files 1, 2 and 3 selected it counts as carried by
  // some, with file 1 alone as carried by all. The uncarried category must show neither frame
  // colour.
  const Case cases[] = {
      {"carried by all three", {1, 2, 3}, c[0], true, false},
      {"carried by one of three", {1, 2, 3}, c[1], false, true},
      {"carried by none", {1, 2, 3}, c[2], false, false},
      {"carried by the one file", {1}, c[1], true, false},
  };
  int n = 0;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    RecentPanel shown(program);
    ASSERT_TRUE(shown.created && shown.Page());
    shown.ShowOnly(program, row.category, row.files);
    const appmarkuptest::ShownPixels pixels = shown.Build(program.framed.folder, "recent" + std::to_string(++n));
    const CString text = shown.Page()->GetMarkupText();
    EXPECT_NE(text.Find(u"Tag='cat:"), -1);
    // The second search starts one character past the first hit, so -1 means that there is no
    // further category link.
    EXPECT_EQ(text.Find(u"Tag='cat:", text.Find(u"Tag='cat:") + 1), -1) << "one category listed";
    // A run of 10 pixels is asked for, so that a few stray pixels of the colour do not pass for a
    // frame.
    EXPECT_EQ(RecentVerticalRun(pixels, RecentHighlight(), 10).x >= 0, row.highlight);
    EXPECT_EQ(RecentVerticalRun(pixels, RecentSomeFrame(), 10).x >= 0, row.some);
  }
}

TEST(GroupWndRecent, ThirtyRecentCategoriesListTheLimitAndOneMore) {
  if (!testsupport::InFreshProcess()) return;
  RecentProgram program;
  ASSERT_TRUE(program.ready);
  std::vector<UINT> used;
  for (int i = 0; i < 30; ++i) {
    const std::u16string name = u"R" + plat::FromUtf8(std::to_string(i));
    used.push_back(grouptaskstest::Add(program.Engine(), name.c_str(), 0));
  }
  // Used in the order R0 to R29, so R29 ends up first in the recent set.
  program.Use(used);
  RecentPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  shown.Page()->BuildPage(false);
  const std::string text = plat::ToUtf8(shown.Page()->GetMarkupText().GetString());
  int listed = 0;
  for (size_t at = text.find("Tag='cat:"); at != std::string::npos; at = text.find("Tag='cat:", at + 1)) ++listed;
  // The default limit of 20 and one more: R29 down to R9 are 21 names, which makes R8 the first
  // one left out.
  EXPECT_EQ(listed, 21);
  EXPECT_NE(text.find(">R29<"), std::string::npos) << "the one used last comes first";
  EXPECT_EQ(text.find(">R8<"), std::string::npos);
  ASSERT_NE(shown.Page()->GetMarkup(), nullptr);
  EXPECT_NE(shown.Page()->GetFavoriteSetId(), 0u);
}

TEST(GroupWndRecent, ANameWithMarkupCharactersAndBlanksShowsAsTyped) {
  if (!testsupport::InFreshProcess()) return;
  RecentProgram program;
  ASSERT_TRUE(program.ready);
  const UINT odd = grouptaskstest::Add(program.Engine(), u"A & B <x> 'y'", 0);
  program.Use({odd});
  RecentPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  shown.Page()->BuildPage(false);
  ASSERT_NE(shown.Page()->GetMarkup(), nullptr) << plat::ToUtf8(shown.Page()->GetLastParseError().GetString());
  const CString text = shown.Page()->GetMarkupText();
  // Blanks become no-break spaces and markup characters become entities. The search stops before
  // the quotes, whose written form is left open; the parsed text below covers them.
  EXPECT_NE(text.Find(u">A&#160;&amp;&#160;B&#160;&lt;x&gt;&#160;"), -1) << plat::ToUtf8(text.GetString());
  // The link's text block alone, as the page lays it out.
  const int open = text.Find(u"<TextBlock FontSize", text.Find(u"Tag='cat:") - 400);
  // The 12 is the length of the closing tag, so the piece cut out includes it and parses on its
  // own.
  const int close = text.Find(u"</TextBlock>", open) + 12;
  CXTPMarkupUIElement* block = shown.Page()->Parse(text.Mid(open, close - open));
  auto* textBlock = dynamic_cast<CXTPMarkupTextBlock*>(block);
  ASSERT_NE(textBlock, nullptr);
  CXTPMarkupDrawingContext measuring;
  textBlock->Measure(&measuring, CSize(1000, 100));
  EXPECT_EQ(plat::ToUtf8(textBlock->GetText().GetString()), "A\u00A0&\u00A0B\u00A0<x>\u00A0'y'");
  // The block was parsed for this test alone and belongs to no page, so it is released here.
  XTPMarkupReleaseElement(block);
}

TEST(GroupWndRecent, ACategoryLinkAssignsAtOnceAndWithShiftRemovesWithoutThePopup) {
  if (!testsupport::InFreshProcess()) return;
  RecentProgram program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  ASSERT_EQ(program.Engine().AddGroupFiles(c[0], std::vector<UINT>{1, 2}, true, 0), 10001u);
  ASSERT_EQ(program.Engine().AddGroupFiles(c[1], std::vector<UINT>{1}, true, 0), 10001u);
  CRKInfoPopupManager* popups = program.Frame().GetInfoPopupManager();
  ASSERT_NE(popups, nullptr);
  struct Case {
    const char* what;
    UINT category;
    uint32_t frame;  // the colour its frame is found by
    bool shift;
    std::vector<UINT> after;
    bool popup;
  };
  // Both rows ask the same popup manager about the same key, so the removal, which expects no
  // popup, runs before the assignment that shows one.
  const Case cases[] = {
      {"Shift removes at once, no popup", c[0], RecentHighlight(), true, {}, false},
      {"a click assigns at once with the popup", c[1], RecentSomeFrame(), false, {1, 2}, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    RecentPanel shown(program);
    ASSERT_TRUE(shown.created && shown.Page());
    shown.ShowOnly(program, row.category, {1, 2});
    // The link lies inside its frame.
    const CPoint frame = RecentVerticalRun(shown.Build(program.framed.folder, row.shift ? "shift" : "click"), row.frame, 10);
    ASSERT_GE(frame.x, 0) << plat::ToUtf8(shown.Page()->GetMarkupText().GetString());
    const auto clicked = std::chrono::steady_clock::now();
    // The frame's top left corner plus a small offset lands on the link inside the frame, not on
    // its border.
    RecentClick(*shown.Page(), CPoint(frame.x + 8, frame.y + 6), row.shift);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return program.FilesOf(row.category) == row.after; }));
    const auto waited = std::chrono::steady_clock::now() - clicked;
    // A commit that waited for the quiet period would take at least this delay, so a shorter time
    // shows that the click bypassed it.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), CGroupWnd::kCommitDelay)
        << "committed at once, without the quiet period";
    EXPECT_EQ(popups->WasShown(kRecentPopupKey), row.popup);
  }
}

TEST(GroupWndRecent, TheFileLinksQuestionOnceTurnedOffIsNotAskedAgain) {
  if (!testsupport::InFreshProcess()) return;
  RecentProgram program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  ASSERT_EQ(program.Engine().AddGroupFiles(c[1], std::vector<UINT>{3}, true, 0), 10001u);
  grouptaskstest::PutKeywordTags(program.Engine());
  RecentPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  // File 3 becomes the page's recent file, and files 1 and 2 are selected next, so a click on its
  // thumbnail copies the categories of 3 to 1 and 2.
  shown.panel.RecordRecentFiles({3});
  shown.panel.SetFiles({1, 2}, 1);
  const uint32_t fileFrame = RecentRgb(CRKPaintManager::LightenColor(CGroupWnd::ReadColor(CGroupWnd::kColorBack), 25));
  // The 40 pixel run asks for an edge as tall as a thumbnail's frame, longer than the 10 used for
  // category links.
  const CPoint thumb = RecentVerticalRun(shown.Build(program.framed.folder, "file"), fileFrame, 40);
  ASSERT_GE(thumb.x, 0);
  int asked = 0;
  testsupport::ModalScript script;
  script.step = RecentTickAndAccept(asked);
  // Started before the click, because the click does not return until the question has been
  // answered.
  script.Start();
  RecentClick(*shown.Page(), CPoint(thumb.x + 20, thumb.y + 20), false);
  EXPECT_EQ(asked, 1);
  // File 3 had the category from the start; 1 and 2 can only have gained it through the copy.
  EXPECT_EQ(program.FilesOf(c[1]), (std::vector<UINT>{1, 2, 3})) << program.framed.program.LogText();
  EXPECT_FALSE(program.Frame().IsInfoPopupEnabled(CGroupWndRecent::kPromptKey));
  // Asked no more: the second click copies at once (the script would answer a question).
  ASSERT_EQ(program.Engine().RemoveGroupFiles(c[1], std::vector<UINT>{1, 2}, true, 0), 10001u);
  shown.panel.RecordRecentFiles({3});
  // The page is built anew and the thumbnail located again, so the second click does not rely on
  // the old position.
  const CPoint again = RecentVerticalRun(shown.Build(program.framed.folder, "file2"), fileFrame, 40);
  ASSERT_GE(again.x, 0);
  RecentClick(*shown.Page(), CPoint(again.x + 20, again.y + 20), false);
  EXPECT_EQ(program.FilesOf(c[1]), (std::vector<UINT>{1, 2, 3}));
  // The script is still running, so a second question would have been answered and counted as 2.
  EXPECT_EQ(asked, 1);
  script.DestroyWindow();
}

TEST(GroupWndRecent, ItsOwnSetStoredOrTheModelChangedRebuildsAnActivePageAndMarksAnInactiveOneStale) {
  if (!testsupport::InFreshProcess()) return;
  RecentProgram program;
  ASSERT_TRUE(program.ready);
  program.Use({program.categories[0]});
  RecentPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  CGroupWndRecent& page = *shown.Page();
  page.BuildPage(false);
  ASSERT_NE(page.GetFavoriteSetId(), 0u);
  // Hands the page an engine event for the given favourite set and reports whether that scheduled
  // a rebuild. Killing the timer also clears it, so each check starts with none pending.
  const auto stored = [&](UINT set) {
    VXEvent event({CRKEngine5::kEventGroup, CGroupWndRecent::kEventFavoriteSetStored}, set, 0u, nullptr, nullptr,
                  nullptr, 0, 0);
    page.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
    // Whether the rebuild was scheduled: a timer that runs can be killed.
    return ::KillTimer(page.m_hWnd, CGroupWndRecent::kTimerBuild) != FALSE;
  };
  EXPECT_TRUE(stored(page.GetFavoriteSetId()));
  EXPECT_FALSE(stored(page.GetFavoriteSetId() + 1)) << "another favourite set";
  page.OnAppEvent(SAppEvent(30, 0, 0));
  EXPECT_TRUE(::KillTimer(page.m_hWnd, CGroupWndRecent::kTimerBuild)) << "a category added";
  page.SetActive(false);
  // An inactive page starts no timer and only remembers that it is out of date; activating it
  // below makes it catch up.
  EXPECT_FALSE(stored(page.GetFavoriteSetId()));
  EXPECT_TRUE(page.IsStale());
  page.SetActive(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !page.IsStale(); })) << "built once active again";
}

TEST(GroupWndRecent, AReadOnlyDatabaseChangesNothing) {
  if (!testsupport::InFreshProcess()) return;
  RecentProgram program;
  ASSERT_TRUE(program.ready);
  const auto& c = program.categories;
  CRKEngine5& engine = program.Engine();
  // The assignment and the recent use are both written while the database still accepts changes,
  // before it is reopened.
  ASSERT_EQ(engine.AddGroupFiles(c[0], std::vector<UINT>{1, 2}, true, 0), 10001u);
  program.Use({c[0]});
  const CString path(program.framed.folder.Win(u"tasks.rkd5").c_str());
  engine.Close(nullptr, 0);
  ASSERT_EQ(engine.Open(path, nullptr, 0, true, true, false), 10001u);
  ASSERT_TRUE(engine.IsReadOnly());
  RecentPanel shown(program);
  ASSERT_TRUE(shown.created && shown.Page());
  // SetFiles is called directly, since ShowOnly would also update the recent set and so write to
  // the database.
  shown.panel.SetFiles({1, 2}, 1);
  const CPoint frame = RecentVerticalRun(shown.Build(program.framed.folder, "readonly"), RecentHighlight(), 10);
  ASSERT_GE(frame.x, 0);
  // The highlight frame means both files carry the category, so on a writable database this Shift
  // click would remove it from them.
  RecentClick(*shown.Page(), CPoint(frame.x + 8, frame.y + 6), true);
  // Both queues are checked besides the files, so a change merely put off for a later commit would
  // be noticed too.
  EXPECT_TRUE(shown.panel.GetPendingRemovals().IsEmpty());
  EXPECT_TRUE(shown.panel.GetPendingAssignments().IsEmpty());
  EXPECT_EQ(program.FilesOf(c[0]), (std::vector<UINT>{1, 2}));
}

}  // namespace
