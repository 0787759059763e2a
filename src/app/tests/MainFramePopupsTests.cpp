// The main frame's notification popups on the offscreen platform, through
// the frame's popup manager and its forwarding of the toolkit's
// notifications: three popups in a row stack upwards without overlapping,
// and after the user moved one the next starts there and goes above it;
// ShowPopup's image -1 is 183 shown for 5000 ms, the markup page parses and
// shows the panels' dark background; a popup that ends, a clicked popup and
// CloseAll leave the list; timers 24 and 25 show their popups only when
// their conditions hold, with their own texts, colours and times; a record
// after Reset with a headline and a text is a 400 x 180 popup for five
// seconds with the one-pixel black border in the panels' dark colours.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/feedback/RKPopupManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/Mouse.h"
#include "ui/WidgetTesting.h"
#include "ui/XTPPopupControl.h"

namespace {

void MainFramePopupsPump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

CRect MainFramePopupsRect(CXTPPopupControl* popup) { return popup->GetPopupRect(); }

void MainFramePopupsMouse(HWND hwnd, int type, POINT screen) {
  ASSERT_TRUE(plat::ui::SendLeftButtonForTesting(hwnd, type, screen));
  MainFramePopupsPump();
}

bool MainFramePopupsCountIs(CRKPopupManager& popups, int count) {
  return testsupport::Eventually([&] {
    MainFramePopupsPump();
    return popups.GetPopupCount() == count;
  });
}

std::string MainFramePopupsStrings() {
  return busytest::String("VXR_MAINFRAME_POPUP_COMPACT_HEADLINE", "Compact the database") +
         busytest::String("VXR_MAINFRAME_POPUP_COMPACT_MSG", "It has &lt;Bold&gt;grown&lt;/Bold&gt; a lot") +
         busytest::String("VXR_MAINFRAME_POPUP_QE_MSG", "All background work is done");
}

}  // namespace

TEST(MainFramePopups, PopupsStackUpwardsAndTheNextStartsWhereTheUserMovedOne) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.App().CreateAppSettingsForTesting());
  CRKPopupManager* popups = program.Frame().GetPopupManager();
  ASSERT_NE(popups, nullptr);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);

  // Image -1 keeps the default; 0 and more are taken as they are.
  const int images[] = {-1, 0, 194};
  const char16_t* sources[] = {u"Source='183'", u"Source='0'", u"Source='194'"};
  for (int i = 0; i < 3; ++i) popups->ShowPopup(u"A headline", u"The text", images[i]);
  ASSERT_EQ(popups->GetPopupCount(), 3);
  std::vector<CRect> placed;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CXTPPopupControl* popup = popups->GetPopup(i);
    EXPECT_EQ(popup->GetShowDelay(), 5000u);
    EXPECT_FALSE(popup->IsAllowMove());
    ASSERT_EQ(popup->GetItemCount(), 1);
    EXPECT_NE(popup->GetItem(0)->GetMarkup().Find(sources[i]), -1);
    EXPECT_NE(popup->GetItem(0)->GetMarkupElement(), nullptr) << "the page parses";
    const CRect rect = MainFramePopupsRect(popup);
    EXPECT_EQ(rect.Size(), CSize(400, 180));
    for (const CRect& other : placed) {
      CRect overlap;
      EXPECT_FALSE(overlap.IntersectRect(&rect, &other));
      EXPECT_EQ(rect.bottom, placed.back().top) << "right above the one before";
    }
    placed.push_back(rect);
  }
  EXPECT_EQ(placed[0].BottomRight(), CPoint(work.right, work.bottom));

  // The popup shows the panels' dark background (no colour of its own).
  CXTPPopupControl* first = popups->GetPopup(0);
  ASSERT_TRUE(testsupport::Eventually([&] {
    MainFramePopupsPump();
    return first->GetPopupState() == xtpPopupStateShow;
  }));
  testsupport::TestFolder shots;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(first->m_hWnd, shots.Posix("popup.png"), &width, &height);
  ASSERT_EQ(static_cast<size_t>(width) * height, pixels.size());
  ASSERT_GT(height, 10);
  EXPECT_EQ(pixels[static_cast<size_t>(height - 5) * width + width - 5] & 0xFFFFFF, 0x323232u);

  // A movable popup moved by the user: the next one starts at its place
  // and goes above it.
  CRKPopupOptions movable;
  movable.dwFlags |= CRKPopupOptions::eFlagMovable;
  movable.nAnimationTime = 0;
  movable.nDisplayTime = 600000;
  movable.strText = u"Drag me";
  popups->Show(movable);
  ASSERT_EQ(popups->GetPopupCount(), 4);
  CXTPPopupControl* moved = popups->GetPopup(3);
  ASSERT_TRUE(moved->IsAllowMove());
  const CRect before = MainFramePopupsRect(moved);
  const POINT grip{before.left + 30, before.top + 30};
  MainFramePopupsMouse(moved->m_hWnd, 2, grip);
  MainFramePopupsMouse(moved->m_hWnd, 5, POINT{grip.x - 150, grip.y + 50});
  MainFramePopupsMouse(moved->m_hWnd, 5, POINT{grip.x - 300, grip.y + 100});
  MainFramePopupsMouse(moved->m_hWnd, 3, POINT{grip.x - 300, grip.y + 100});
  CRect after;
  moved->GetWindowRect(&after);
  EXPECT_EQ(after.TopLeft(), CPoint(before.left - 300, before.top + 100));
  EXPECT_EQ(popups->GetRememberedPosition(), after.BottomRight());
  popups->ShowPopup(u"", u"After the move", -1);
  ASSERT_EQ(popups->GetPopupCount(), 5);
  const CRect next = MainFramePopupsRect(popups->GetPopup(4));
  EXPECT_EQ(next.right, after.right);
  EXPECT_EQ(next.bottom, after.top);

  // A click on a popup closes it; it leaves the list once the toolkit says so.
  const POINT inside{after.left + 20, after.top + 20};
  MainFramePopupsMouse(moved->m_hWnd, 2, inside);
  MainFramePopupsMouse(moved->m_hWnd, 3, inside);
  EXPECT_TRUE(MainFramePopupsCountIs(*popups, 4));
  for (int i = 0; i < popups->GetPopupCount(); ++i) EXPECT_NE(popups->GetPopup(i), moved);

  // A popup whose time is over leaves the list by itself.
  CRKPopupOptions brief;
  brief.nAnimationTime = 30;
  brief.nDisplayTime = 50;
  popups->Show(brief);
  ASSERT_EQ(popups->GetPopupCount(), 5);
  EXPECT_TRUE(MainFramePopupsCountIs(*popups, 4));

  std::vector<HWND> windows;
  for (int i = 0; i < popups->GetPopupCount(); ++i) windows.push_back(popups->GetPopup(i)->m_hWnd);
  popups->CloseAll();
  EXPECT_EQ(popups->GetPopupCount(), 0);
  for (HWND hwnd : windows) EXPECT_FALSE(::IsWindow(hwnd));
  // The closed popups' posted notifications find nothing to do.
  MainFramePopupsPump();
  EXPECT_EQ(popups->GetPopupCount(), 0);
}

TEST(MainFramePopups, TheFramesTimersShowTheirPopupsOnlyWhenTheirConditionsHold) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  VXFileSystem files;
  busytest::Program program(folder, MainFramePopupsStrings());
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.App().CreateAppSettingsForTesting());
  CMainFrame& frame = program.Frame();
  CRKPopupManager* popups = frame.GetPopupManager();
  ASSERT_NE(popups, nullptr);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"Another program", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 100, 100),
                             nullptr, 0));
  VXProperty* showPopups = program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefShowPopups);
  ASSERT_NE(showPopups, nullptr);

  enum class Db { None, ReadOnly, Writable };
  struct Case {
    const char* name;
    UINT_PTR timer;
    Db db;
    bool showPopups, frameInFront, queueEmpty;
    bool shows;
  };
  const Case cases[] = {
      {"compaction without a database", 24, Db::None, true, true, true, false},
      {"compaction of a read-only database", 24, Db::ReadOnly, true, true, true, false},
      {"compaction of a writable database", 24, Db::Writable, false, true, false, true},
      {"queue empty while the frame is in front", 25, Db::Writable, true, true, true, false},
      {"queue empty while another program is in front", 25, Db::Writable, true, false, true, true},
      {"queue not empty yet", 25, Db::Writable, true, false, false, false},
      {"queue empty with popups switched off", 25, Db::Writable, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.App().SetEngineForTesting(nullptr);
    if (c.db != Db::None) {
      auto engine = apptest::OpenTestCatalogue(program.App().GetLog(), &files, folder, u"popups", c.db == Db::ReadOnly);
      ASSERT_NE(engine, nullptr);
      engine->UpdateQueue().SetEmptyForTesting(c.queueEmpty);
      program.App().SetEngineForTesting(std::move(engine));
    }
    showPopups->SetBool(c.showPopups);
    ::SetForegroundWindow(c.frameInFront ? frame.GetSafeHwnd() : other.GetSafeHwnd());
    ASSERT_EQ(RKIsMainWindowForeground(), c.frameInFront);
    ::SetTimer(frame.GetSafeHwnd(), c.timer, 60000, nullptr);
    frame.OnPopupTimer(c.timer);
    EXPECT_FALSE(::KillTimer(frame.GetSafeHwnd(), c.timer)) << "one-shot: the timer is gone";
    ASSERT_EQ(popups->GetPopupCount(), c.shows ? 1 : 0);
    if (!c.shows) continue;
    CXTPPopupControl* popup = popups->GetPopup(0);
    const CString markup = popup->GetItem(0)->GetMarkup();
    EXPECT_NE(popup->GetItem(0)->GetMarkupElement(), nullptr) << "the page parses";
    if (c.timer == 24) {
      EXPECT_EQ(popup->GetShowDelay(), 5000u);
      EXPECT_NE(markup.Find(u"Source='194'"), -1);
      EXPECT_NE(markup.Find(u"Background='#3c0000'"), -1);
      EXPECT_NE(markup.Find(u"Foreground='#dcdcdc'"), -1);
      EXPECT_NE(markup.Find(u"BorderBrush='#000000' BorderThickness='1'"), -1);
      EXPECT_NE(markup.Find(u">Compact the database<"), -1);
      EXPECT_NE(markup.Find(u"It has <Bold>grown</Bold> a lot"), -1) << "resource texts go in as they are";
    } else {
      EXPECT_EQ(popup->GetShowDelay(), 3000u);
      EXPECT_EQ(popup->GetTransparency(), 220);
      EXPECT_NE(markup.Find(u"Source='183'"), -1);
      EXPECT_NE(markup.Find(u">All background work is done<"), -1);
      EXPECT_NE(markup.Find(u"<StackPanel VerticalAlignment='Center'>"), -1) << "no headline";
    }
    popups->CloseAll();
  }
  program.App().SetEngineForTesting(nullptr);
}

TEST(MainFramePopups, TextsAreEscapedUnlessTheOptionsSayOtherwise) {
  struct Case {
    const char* name;
    DWORD flags;
    const char16_t* headline;
    const char16_t* wanted;
  };
  const Case cases[] = {
      {"escaped by default", 9, u"a < b & {text}", u">a &lt; b &amp; {text}<"},
      {"as it is without the flag", 8, u"<Bold>b</Bold>", u"><Bold>b</Bold><"},
      // Without the program's settings the options' own colour stands in for the panels'.
      {"no border: no brush, thickness 0", 1, u"plain", u"Background='#303030' BorderThickness='0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRKPopupOptions options;
    options.dwFlags = c.flags;
    options.strHeadline = c.headline;
    options.strText = u"body";
    const CString markup = CRKPopupManager::BuildMarkup(options);
    EXPECT_NE(markup.Find(c.wanted), -1) << plat::ToUtf8(markup.GetString());
    EXPECT_NE(markup.Find(u">body<"), -1) << "a placeholder in the headline stays text";
  }
}

namespace {

TEST(MainFramePopups, ARecordAfterResetGivesTheDefaultPopupInThePanelsColours) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.App().CreateAppSettingsForTesting());
  CAppSettings& settings = *program.App().GetAppSettings();
  settings.VXPGetProperty(CAppSettings::ePrefPanelBackgroundDark)->SetColor(COLORREF(0x405060));
  settings.VXPGetProperty(CAppSettings::ePrefPanelTextDark)->SetColor(COLORREF(0xC0D0E0));
  CRKPopupManager* popups = program.Frame().GetPopupManager();
  ASSERT_NE(popups, nullptr);

  CRKPopupManager::SPopupData data;
  data.nDisplayTime = 1;
  data.crBorder = COLORREF(0xFFFFFF);
  data.Reset();
  data.strHeadline = u"Headline";
  data.strText = u"The text";
  popups->Show(data);
  ASSERT_EQ(popups->GetPopupCount(), 1);
  CXTPPopupControl* popup = popups->GetPopup(0);
  EXPECT_EQ(popup->GetShowDelay(), 5000u);
  EXPECT_EQ(popup->GetPopupRect().Size(), CSize(400, 180)) << "at the offscreen screen's 96 dpi";
  const CString markup = popup->GetItem(0)->GetMarkup();
  EXPECT_NE(markup.Find(u"BorderBrush='#000000'"), -1) << plat::ToUtf8(markup.GetString());
  EXPECT_NE(markup.Find(u"BorderThickness='1'"), -1);
  EXPECT_NE(markup.Find(u"Foreground='#e0d0c0'"), -1) << "the panels' dark text colour";

  ASSERT_TRUE(testsupport::Eventually([&] {
    MainFramePopupsPump();
    return popup->GetPopupState() == xtpPopupStateShow;
  }));
  testsupport::TestFolder shots;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels =
      plat::ui::GrabWidgetForTesting(popup->m_hWnd, shots.Posix("popup.png"), &width, &height);
  ASSERT_EQ(static_cast<size_t>(width) * height, pixels.size());
  ASSERT_GT(width, 10);
  const size_t middle = static_cast<size_t>(height / 2) * width;
  EXPECT_EQ(pixels[middle] & 0xFFFFFF, 0u) << "the one-pixel black border";
  EXPECT_EQ(pixels[middle + width - 1] & 0xFFFFFF, 0u);
  EXPECT_EQ(pixels[static_cast<size_t>(height - 5) * width + width - 5] & 0xFFFFFF, 0x605040u)
      << "the panels' dark background";
  popups->CloseAll();
}

}  // namespace
