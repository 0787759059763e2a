// The slide-show window on the offscreen platform over a real catalogue of
// pictures the test writes, with the GDI handler and its real loader.
// Covered: where Start begins (an absent id, an id twice, a file the engine
// cannot locate); a paused start showing the first slide; stepping past
// the ends with and without wrap; three wheel notches past the end; a step
// while playing pausing; playing through the end without wrap stopping and
// the next Play beginning again; the framed window's placement after full
// screen, each under its own key; the pointer going after two idle
// seconds; the loader's look-ahead as a table and as its worker runs; a
// removed file's entry drawn as missing and never prepared again; a
// transition to a slide not yet ready waiting for it; time 0 showing at
// once; the fade out and in; a two-line caption; the purge under memory
// pressure keeping the current slide and six entries; the program's own
// keys of the show reaching their commands before anything else, and its
// context menu listing the ten commands with their enabling.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <set>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoShape.h"
#include "base/VXBlob.h"
#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gdi/GdiPlus.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/EnglishResources.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/tests/viewer/SlideShowWndTestSupport.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKSlideShowWndHandlerDefault.h"
#include "src/app/viewer/RKSlideShowWndLoaderDel.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Monitors.h"
#include "ui/PopupMenusTesting.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Memory.h"

namespace {

using slideshowtest::Near;
using slideshowtest::SlideShowWndTest;
using slideshowtest::Show;

TEST_F(SlideShowWndTest, StartBeginsAtTheLastOccurrenceOfTheFileOrAtTheFirstSlide) {
  struct Case {
    const char* what;
    std::vector<int> files;  // indexes into the pictures; -1 an id the engine does not know
    int start;               // index into the pictures, -1 the unknown id
    int slides;
    int expected;
  };
  // "twice" has its start file at places 1 and 3, and the last one wins, so 3 is expected. In the
  // last case the unknown id takes no slide, so the file at place 2 of the given list is slide 1
  // of two. "absent" starts with picture 4, which the list lacks, and falls back to slide 0.
  const Case cases[] = {
      {"absent", {0, 1, 2}, 4, 3, 0},
      {"twice", {0, 2, 1, 2, 3}, 2, 5, 3},
      {"once", {0, 1, 2, 3}, 2, 4, 2},
      {"an unknown file is left out", {-1, 0, 1}, 1, 2, 1},
  };
  // One window serves all the cases, so each Start also has to replace the slides and the place
  // that the case before left behind.
  Show& show = Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UINT> files;
    for (const int f : c.files) files.push_back(f < 0 ? 999999u : ids_[size_t(f)]);
    ASSERT_TRUE(show.Start(files, c.start < 0 ? 999999u : ids_[size_t(c.start)], 1));
    EXPECT_EQ(show.GetSlideCount(), c.slides);
    EXPECT_EQ(show.GetCurrentIndex(), c.expected);
    // The list is compared with the unknown id still in it: leaving a file out of the slides must
    // not drop it from the recorded ids.
    EXPECT_EQ(show.GetFiles(), files) << "the first slice's record stays the ids as given";
  }
}

TEST_F(SlideShowWndTest, APausedStartShowsTheFirstSlidePreparedAtTheWindowsSize) {
  // Without eFlagStartPlaying in the flags the show has to stay paused after Start.
  Show& show = Make(CRKSlideShow::eFlagWrap);
  ASSERT_TRUE(show.Start(Ids(3), ids_[1], 0));
  EXPECT_EQ(show.GetState(), Show::eStatePaused) << "start playing is off";
  // The loader prepares slides on its own thread, so the slide has to be awaited before it can be
  // copied.
  ASSERT_TRUE(Prepared(1));
  CRect client;
  show.GetClientRect(&client);
  VXPIP copy;
  ASSERT_TRUE(show.CopySlide(copy, 1));
  // The prepared slide is as large as the client area, not as the picture. The picture's colour is
  // therefore looked for in the middle.
  EXPECT_EQ(copy.Width(), client.Width());
  EXPECT_EQ(copy.Height(), client.Height());
  EXPECT_TRUE(Near(MiddleOf(1), RGB(0, 200, 0))) << "the picture is centred on the slide";
  CString title;
  show.GetWindowText(title);
  // The title counts from one: index 1 of three slides reads "2/3".
  EXPECT_EQ(plat::ToUtf8(title.GetString()), "2/3");
}

TEST_F(SlideShowWndTest, StepsPastAnEndWrapOrBeepAndStay) {
  struct Case {
    const char* what;
    DWORD flags;
    int from;
    UINT key;
    int expected;
    unsigned beeps;
  };
  // With four slides the last index is 3. A step right from there would be 4: with wrap it becomes
  // 0 without a beep, without wrap the show stays at 3 and beeps once. Home and End go straight to
  // an end and need no wrap flag.
  const Case cases[] = {
      {"right at the end with wrap", CRKSlideShow::eFlagWrap, 3, VK_RIGHT, 0, 0},
      {"right at the end without wrap", 0, 3, VK_RIGHT, 3, 1},
      {"left at the start with wrap", CRKSlideShow::eFlagWrap, 0, VK_LEFT, 3, 0},
      {"left at the start without wrap", 0, 0, VK_LEFT, 0, 1},
      {"home", 0, 2, VK_HOME, 0, 0},
      {"end", 0, 1, VK_END, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flags are given when the window is made, so each case gets a window of its own.
    Show& show = Make(c.flags);
    ASSERT_TRUE(show.Start(Ids(4), ids_[size_t(c.from)], 1));
    // The beep counter runs on through the whole process, so the count before the key is
    // subtracted from the one after it.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    Key(c.key);
    EXPECT_TRUE(AtSlide(c.expected));
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.beeps);
    // A refused step, the kind that beeps, must not bring up the position bar.
    EXPECT_EQ(show.IsPositionBarShown(), c.beeps == 0) << "every step shows where the show stands";
  }
}

TEST_F(SlideShowWndTest, ThreeWheelNotchesTowardsTheUserOnTheThirdOfFourSlidesGoToTheFirst) {
  Show& show = Make(CRKSlideShow::eFlagWrap);
  ASSERT_TRUE(show.Start(Ids(4), ids_[2], 1));
  // The wheel's distance is a signed value in the high word of wParam. Going through short and
  // then WORD keeps the bits of -360 (three notches of 120) without spilling into the neighbouring
  // bits.
  show.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-3 * WHEEL_DELTA))), 0);
  // Wrapping by remainder would give 5 % 4 = 1. A step past the end lands on the first slide
  // however far past it goes.
  EXPECT_EQ(show.GetCurrentIndex(), 0) << "2 + 3 is past the end: the first slide, not the second";
  show.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(WHEEL_DELTA))), 0);
  // One notch the other way from slide 0 gives -1, which wraps to the last index, 3.
  EXPECT_EQ(show.GetCurrentIndex(), 3) << "away from the user below the first: the last";
}

TEST_F(SlideShowWndTest, AStepWhilePlayingPausesAndPlayResumes) {
  // A minute per slide keeps the show from moving on by itself during the test. A short time could
  // change the index between the key and the checks.
  Show& show = Make(CRKSlideShow::eFlagWrap | CRKSlideShow::eFlagStartPlaying,
                    [](CRKSlideShow::SOptions& o) { o.m_dwSlideTime = 60000; });
  ASSERT_TRUE(show.Start(Ids(4), ids_[0], 0));
  // Start returns before the show plays, so messages have to be pumped until the state changes.
  ASSERT_TRUE(Pump([&] { return show.GetState() == Show::eStatePlaying; })) << "Play follows after a second";
  Key(VK_LEFT);
  EXPECT_EQ(show.GetState(), Show::eStatePaused);
  // Left from slide 0 wraps to 3, so the step that pauses the show still moves it.
  EXPECT_TRUE(AtSlide(3));
  show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_PLAY, 0);
  EXPECT_EQ(show.GetState(), Show::eStatePlaying);
  EXPECT_EQ(show.GetCurrentIndex(), 3) << "resuming keeps the slide";
}

TEST_F(SlideShowWndTest, PlayingThroughTheEndWithoutWrapStopsAndTheNextPlayBeginsAtTheFirst) {
  // Wrap is left out, as a wrapping show would go round and not stop. The 50 ms per slide keep the
  // wait short.
  Show& show = Make(CRKSlideShow::eFlagStartPlaying, [](CRKSlideShow::SOptions& o) { o.m_dwSlideTime = 50; });
  // Beginning at slide 1 of three leaves a single advance, to slide 2, before the end is reached.
  ASSERT_TRUE(show.Start(Ids(3), ids_[1], 0));
  ASSERT_TRUE(Pump([&] { return show.GetState() == Show::eStateStopped; }));
  EXPECT_EQ(show.GetCurrentIndex(), 2) << "the last slide stays on screen";
  show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_PLAY, 0);
  EXPECT_EQ(show.GetState(), Show::eStatePlaying);
  // Unlike a paused show, which resumes at its slide, one that ran out begins again at 0. The
  // check follows the command without pumping, because at 50 ms per slide the show would soon be
  // further on.
  EXPECT_EQ(show.GetCurrentIndex(), 0);
}

TEST_F(SlideShowWndTest, TheFramedPlacementComesBackAfterFullScreenUnderItsOwnKey) {
  Show& show = Make(CRKSlideShow::eFlagWrap);
  ASSERT_TRUE(show.Start(Ids(2), ids_[0], 1));
  ASSERT_FALSE(show.IsFullScreen());
  ::SetWindowPos(show.m_hWnd, nullptr, 20, 30, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  // The rectangle is read back from the window and not taken from the numbers above, so the later
  // comparisons hold even if the platform adjusts the placement.
  CRect framed;
  show.GetWindowRect(&framed);
  show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_TOGGLEFULLSCREEN, 0);
  EXPECT_TRUE(show.IsFullScreen());
  CRect full;
  show.GetWindowRect(&full);
  EXPECT_EQ(full, CRect(0, 0, 640, 480)) << "the whole monitor";
  show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_TOGGLEFULLSCREEN, 0);
  EXPECT_FALSE(show.IsFullScreen());
  CRect back;
  show.GetWindowRect(&back);
  EXPECT_EQ(back, framed);
  // The window is destroyed before the store is read, so the blobs are what it leaves behind for
  // the next show.
  show_.reset();
  VXSettingsStore& store = *VXSettingsStore::Instance();
  VXBlob windowed, fullScreen;
  // The key ending in 0 holds the framed placement and the one ending in 1 the full-screen one.
  // Two keys keep the full-screen rectangle from overwriting the framed one.
  ASSERT_TRUE(store.GetBlobU(u"slideshow.wp.0", windowed));
  ASSERT_TRUE(store.GetBlobU(u"slideshow.wp.1", fullScreen));
  // A WINDOWPLACEMENT takes 44 bytes: three 4-byte fields, two points of 8 and a rectangle of 16.
  // The size is asserted first because the copy below reads exactly that many bytes from the blob.
  ASSERT_EQ(windowed.Size(), 44u);
  WINDOWPLACEMENT stored{};
  std::memcpy(&stored, windowed.Buffer(), 44);
  EXPECT_EQ(CRect(stored.rcNormalPosition), framed);
  // The reset is static and works on the settings store, so it needs no open window.
  Show::ResetWindowPlacements();
  EXPECT_FALSE(store.HasU(u"slideshow.wp.0"));
  EXPECT_FALSE(store.HasU(u"slideshow.wp.1"));
}

TEST_F(SlideShowWndTest, ThePointerGoesTwoSecondsAfterTheLastInput) {
  Show& show = Make(CRKSlideShow::eFlagWrap);
  ASSERT_TRUE(show.Start(Ids(2), ids_[0], 1));
  show.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  // The clock is read after the move was handled, so the measured wait can come out slightly
  // shorter than the window's own. The bound of 1900 ms below leaves room for that.
  const auto moved = std::chrono::steady_clock::now();
  show.SendMessage(WM_SETCURSOR, WPARAM(show.m_hWnd), 0);
  EXPECT_NE(::GetCursor(), nullptr) << "shown just after a move";
  ASSERT_TRUE(Pump([&] { return show.IsPointerHidden(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - moved, std::chrono::milliseconds(1900));
  // Hiding takes effect through WM_SETCURSOR: the handler sets a null cursor once the pointer
  // counts as hidden, so the message has to be sent before the cursor is read.
  show.SendMessage(WM_SETCURSOR, WPARAM(show.m_hWnd), 0);
  EXPECT_EQ(::GetCursor(), nullptr);
  // Windows can send WM_MOUSEMOVE although the pointer has not moved, so the window has to compare
  // positions. A repeat of (10, 10) leaves the pointer hidden, and one pixel further to (11, 10)
  // shows it.
  show.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(show.IsPointerHidden()) << "a move to the same spot is no input";
  show.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(11, 10));
  EXPECT_FALSE(show.IsPointerHidden());
}

TEST_F(SlideShowWndTest, TheCommandsAreEnabledAndCheckedByTheStateAndPlace) {
  Show& show = Make(CRKSlideShow::eFlagWrap);
  ASSERT_TRUE(show.Start(Ids(3), ids_[0], 1));
  struct Case {
    const char* what;
    UINT command;
    // A checked value of -1 means that the check mark is not compared for this command.
    int enabled, checked;
  };
  // Asks the window for the command's state, as a menu or toolbar would, without running the
  // command.
  const auto check = [&](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const apptest::CommandUpdateState state = apptest::UpdateCommand(show, c.command);
      EXPECT_EQ(state.enabled, c.enabled) << c.what;
      if (c.checked >= 0) EXPECT_EQ(state.checked, c.checked) << c.what;
    }
  };
  // The show is paused at slide 0 here, so going to the first slide is disabled and going to the
  // last is enabled. After the End command below the two change places.
  check({{"play while paused", Show::ID_SLIDESHOW_PLAY, 1, -1},
         {"pause checked while paused", Show::ID_SLIDESHOW_PAUSE, 1, 1},
         {"stop while paused", Show::ID_SLIDESHOW_STOP, 1, -1},
         {"rewind at the first", Show::ID_SLIDESHOW_REWIND, 0, -1},
         {"end at the first", Show::ID_SLIDESHOW_END, 1, -1},
         {"full screen unchecked in a frame", Show::ID_SLIDESHOW_TOGGLEFULLSCREEN, 1, 0},
         {"exit", Show::ID_SLIDESHOW_EXIT, 1, -1}});
  show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_END, 0);
  EXPECT_EQ(show.GetCurrentIndex(), 2);
  show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_PLAY, 0);
  check({{"play while playing", Show::ID_SLIDESHOW_PLAY, 0, -1},
         {"pause unchecked while playing", Show::ID_SLIDESHOW_PAUSE, 1, 0},
         {"rewind at the last", Show::ID_SLIDESHOW_REWIND, 1, -1},
         {"end at the last", Show::ID_SLIDESHOW_END, 0, -1}});
  show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_STOP, 0);
  check({{"stop while stopped", Show::ID_SLIDESHOW_STOP, 0, -1}});
  // A stopped show still takes the navigation commands.
  show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_REWIND, 0);
  EXPECT_EQ(show.GetCurrentIndex(), 0);
}

TEST_F(SlideShowWndTest, ARandomOrderShufflesTheSlidesAndKeepsTheStartAsAPlace) {
  Show& show = Make(CRKSlideShow::eFlagWrap | CRKSlideShow::eFlagRandomOrder);
  // Seeding just before Start makes the shuffle the same on each run. With a seed that happened to
  // leave five files in place, the check that the order differs would fail.
  std::srand(7);
  ASSERT_TRUE(show.Start(Ids(5), ids_[3], 1));
  std::vector<UINT> order;
  for (const auto& slide : show.Settings().m_slides) order.push_back(slide.first);
  // Comparing sorted copies shows that the shuffle lost no file and doubled none, whatever order
  // it made.
  std::vector<UINT> sorted = order, given = Ids(5);
  std::sort(sorted.begin(), sorted.end());
  std::sort(given.begin(), given.end());
  EXPECT_EQ(sorted, given) << "every file once";
  EXPECT_NE(order, Ids(5)) << "this seed's shuffle moves them";
  // The start file stood at place 3 of the given list, and the show begins at place 3 after the
  // shuffle too, even if another file is there by then.
  EXPECT_EQ(show.GetCurrentIndex(), 3) << "the place of the file to begin with, whatever stands there now";
}

TEST_F(SlideShowWndTest, TheAnnotationsOptionDrawsTheFilesAnnotationsIntoItsSlide) {
  // A red square of 100 x 100 about the middle of the left half of a
  // picture of 640 x 480: on the file's 64 x 48 picture a 10 x 10 square.
  VXAnnoContainer stored(nullptr);
  // The annotations are laid out against a picture ten times as large as the file's, so they have
  // to be scaled down when they are drawn on it.
  stored.Properties().ImageSize = Gdiplus::SizeF(640, 480);
  VXAnnoLayer* layer = stored.AddLayer(u"Notes", nullptr, false);
  auto* shape = static_cast<VXAnnoShape*>(
      VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87"));
  ASSERT_NE(shape, nullptr);
  // The location is a fraction of the picture: 0.25 of 64 is 16 and 0.5 of 48 is 24, the point
  // that is probed below.
  shape->SetLocation(Gdiplus::PointF(0.25f, 0.5f));
  shape->SetFillColor(Gdiplus::Color(255, 255, 0, 0));
  shape->SetFrameColor(Gdiplus::Color(255, 255, 0, 0));
  layer->AddObject(shape, nullptr, true);
  // The annotations are stored before either show starts, because they are drawn into a slide
  // while it is prepared.
  ASSERT_TRUE(engine->AnnoManager().SetContainer(ids_[1], stored, CRKAnnoManager::eUpdateNone, 0, 0));
  for (const bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "with the option" : "without");
    Show& show = Make(CRKSlideShow::eFlagWrap | (drawn ? CRKSlideShow::eFlagAnnotations : 0));
    ASSERT_TRUE(show.Start(Ids(2), ids_[1], 1));
    ASSERT_TRUE(Prepared(1));
    VXPIP slide;
    ASSERT_TRUE(show.CopySlide(slide, 1));
    // The 64 x 48 picture lies unscaled in the middle of the slide, so its left edge is at (width
    // - 64) / 2. On a slide 200 wide that is 68, and the square's middle is at 84.
    const CPoint square((slide.Width() - 64) / 2 + 16, (slide.Height() - 48) / 2 + 24);
    COLORREF at{};
    ASSERT_TRUE(slide.GetPixelColor(square, at));
    EXPECT_TRUE(Near(at, drawn ? RGB(255, 0, 0) : RGB(0, 200, 0))) << int(GetRValue(at)) << "," << int(GetGValue(at));
    // The square covers about 11 to 21 of the picture's 64 columns. The middle column, 32, must
    // stay green with the option too.
    EXPECT_TRUE(Near(MiddleOf(1), RGB(0, 200, 0))) << "the right half stays the picture";
  }
}

TEST_F(SlideShowWndTest, TheEnginesBackgroundUpdatesStayOffWhileTheShowRuns) {
  // The queue is switched on first. Otherwise the checks for off would hold without the show doing
  // anything, and there would be no state to restore.
  engine->UpdateQueue().Enable(true);
  Show& show = Make(CRKSlideShow::eFlagWrap);
  EXPECT_FALSE(engine->UpdateQueue().IsEnableSet()) << "from the window's creation";
  ASSERT_TRUE(show.Start(Ids(3), ids_[0], 1));
  Key(VK_RIGHT);
  EXPECT_TRUE(AtSlide(1));
  EXPECT_FALSE(engine->UpdateQueue().IsEnableSet());
  // Destroying the window gives the queue its earlier setting back.
  show_.reset();
  EXPECT_TRUE(engine->UpdateQueue().IsEnableSet()) << "as the show found it";
}

TEST(SlideShowLoaderPick, TheLookAheadFollowsTheDirectionAndWrapsAtMostFiveAhead) {
  struct Case {
    const char* what;
    int count;
    int current;
    bool forward;
    std::vector<int> order;  // what rounds over an empty cache prepare, in order
  };
  // The limit of five applies to wrapping and not to the straight run. From 7 of ten the order is
  // 7, 8, 9, then wrapped 0 and 1, which makes five. Backward from 5 of eight, six slides are
  // prepared down to 0, and then nothing wraps because five are already exceeded.
  const Case cases[] = {
      {"four at the last, forward", 4, 3, true, {3, 0, 1, 2}},
      {"ten at the last, forward: the wrap stops at five prepared", 10, 9, true, {9, 0, 1, 2, 3}},
      {"ten at 7, forward", 10, 7, true, {7, 8, 9, 0, 1}},
      {"backward from the first: the last ones", 10, 0, false, {0, 9, 8, 7, 6}},
      {"backward from 5 reaches the start, then wraps", 8, 5, false, {5, 4, 3, 2, 1, 0}},
      {"one slide", 1, 0, true, {0}},
      {"no slides", 0, 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This set plays the cache: each pick is marked as prepared before the next round, as the
    // worker would do it.
    std::set<int> prepared;
    std::vector<int> order;
    // The bound is above the largest slide count, ten, so a picker that never reports an end fails
    // the comparison and does not hang the test.
    for (int round = 0; round < 20; ++round) {
      const auto pick = CRKSlideShowWndLoaderDel::PickSlide(c.count, c.current, c.forward,
                                                            [&](int i) { return prepared.count(i) != 0; });
      // A negative index means that there is nothing left to prepare.
      if (pick.index < 0) break;
      order.push_back(pick.index);
      prepared.insert(pick.index);
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(SlideShowWndTest, TheWorkerPreparesTheLastSlideThenTheFirstThreeAndStops) {
  std::mutex lock;
  std::vector<int> order;
  // The observer is in place before the window exists, so that the first prepared slide is not
  // missed. It is called from the loader's thread, hence the lock around the list.
  CRKSlideShowWndLoaderDel::PreparedForTesting observe([&](int index) {
    std::lock_guard guard(lock);
    order.push_back(index);
  });
  Show& show = Make(CRKSlideShow::eFlagWrap);
  ASSERT_TRUE(show.Start(Ids(4), ids_[3], 1));
  // The lock is held just for each look at the size. Holding it while pumping would block the
  // worker in the observer, and the list would never fill.
  ASSERT_TRUE(Pump([&] {
    std::lock_guard guard(lock);
    return order.size() >= 4;
  }));
  std::lock_guard guard(lock);
  // From the last of four slides the straight run is slide 3 alone, and the wrap then adds 0, 1
  // and 2. Four are below the limit of five, so the whole show gets prepared.
  EXPECT_EQ(order, (std::vector<int>{3, 0, 1, 2}));
}

TEST_F(SlideShowWndTest, ARemovedFileKeepsItsEntryAndIsDrawnAsMissingWithoutBeingPreparedAgain) {
  Show& show = Make(CRKSlideShow::eFlagWrap);
  ASSERT_TRUE(show.Start(Ids(3), ids_[0], 1));
  // All three slides are ready before the counter is set up, so any count above zero is a second
  // preparation.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Prepared(i));
  std::atomic<int> preparedAgain{0};
  CRKSlideShowWndLoaderDel::PreparedForTesting observe([&](int) { ++preparedAgain; });
  VXEvent renamed, removed;
  renamed.Major() = removed.Major() = CRKEngine5::kEventGroup;
  renamed.Minor() = CRKEngine5::eEventFileRenamed;
  renamed.Data1() = 777777;  // a file the show does not hold
  removed.Minor() = CRKEngine5::eEventFileRemoved;
  removed.Data1() = ids_[1];
  // The events are handed straight to the window, so their effect can be checked as soon as the
  // call returns.
  show.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &renamed));
  {
    CSingleLock cache(&show.CacheLock(), TRUE);
    EXPECT_EQ(show.Cache().size(), 3u) << "an event for a file that is not cached changes nothing";
  }
  show.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &removed));
  {
    CSingleLock cache(&show.CacheLock(), TRUE);
    // The cache is shared with the loader's thread and read under its lock. The entry's presence
    // is asserted first because the next line dereferences it.
    ASSERT_EQ(show.Cache().count(ids_[1]), 1u);
    EXPECT_FALSE(show.Cache()[ids_[1]]->HasImage());
  }
  VXPIP copy;
  EXPECT_FALSE(show.CopySlide(copy, 1)) << "nothing to copy: the handler draws it as missing";
  // The entry stays in the cache without an image. GetSlide therefore returns a picture that is
  // empty, not null, and the entry itself keeps the loader from trying the file again.
  const VXPIP* slide = show.GetSlide(1);
  ASSERT_NE(slide, nullptr);
  EXPECT_FALSE(slide->HasImage());
  // The loader gets a reason to look again, and the step to the removed slide gives it another.
  // The count below must still be zero.
  show.WakeLoader();
  Key(VK_RIGHT);
  EXPECT_TRUE(AtSlide(1));
  EXPECT_TRUE(Prepared(2));
  EXPECT_EQ(preparedAgain.load(), 0);
}

TEST_F(SlideShowWndTest, ATransitionOfTimeZeroShowsAtOnceAndOneToASlideNotReadyWaitsForIt) {
  struct Case {
    const char* what;
    DWORD time;
    LONG kind;
    bool framesExpected;
  };
  // The cut lasts 200 ms and yet draws no frames in between, so the length of a change and its
  // frames are checked separately.
  const Case cases[] = {{"time 0", 0, 10, false}, {"cross-fade", 300, 1010, true}, {"cut", 200, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CRKSlideShowWndHandlerDefault::SFrame> frames;
    CRKSlideShowWndHandlerDefault::FramesForTesting observe(
        [&](const CRKSlideShowWndHandlerDefault::SFrame& frame) { frames.push_back(frame); });
    // The GDI handler's transitions.
    Show& show = Make(CRKSlideShow::eFlagWrap | CRKSlideShow::eFlagNoDirect2D, [&](CRKSlideShow::SOptions& o) {
      o.m_dwTransitionTime = c.time;
      o.m_nTransition = c.kind;
    });
    ASSERT_TRUE(show.Start(Ids(3), ids_[0], 1));
    // Slide 2 is still being prepared (or not yet chosen): the change waits for it.
    const auto started = std::chrono::steady_clock::now();
    // ShowSlide returns when the change is complete, so the index, the back buffer and the time
    // taken can be read without pumping.
    show.ShowSlide(2, false);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(show.GetCurrentIndex(), 2);
    // The back buffer belongs to the GDI handler, which the flag against Direct2D selects. With
    // another handler the cast would give null.
    const auto* handler = dynamic_cast<const CRKSlideShowWndHandlerDefault*>(show.GetHandler());
    ASSERT_NE(handler, nullptr);
    COLORREF middle{};
    ASSERT_TRUE(handler->GetBackBuffer()->GetPixelColor(
        CPoint(handler->GetBackBuffer()->Width() / 2, handler->GetBackBuffer()->Height() / 2), middle));
    EXPECT_TRUE(Near(middle, RGB(0, 0, 200))) << "the back buffer holds the new slide";
    EXPECT_EQ(!frames.empty(), c.framesExpected);
    if (c.framesExpected && !frames.empty()) {
      EXPECT_EQ(frames.back().step, 255) << "the cross-fade ends on the new slide";
      // The steps must grow strictly: a repeated step would be a frame drawn for nothing, and a
      // smaller one would make the fade flicker back.
      for (size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i].step, frames[i - 1].step);
    }
    EXPECT_GE(took, std::chrono::milliseconds(c.time)) << "the transition takes its time";
  }
}

TEST_F(SlideShowWndTest, AFadeOfOneSecondDarkensTheOldSlideThenBrightensTheNew) {
  struct Seen {
    int phase, step;
    COLORREF middle;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Seen> seen;
  CRKSlideShowWndHandlerDefault::FramesForTesting observe([&](const CRKSlideShowWndHandlerDefault::SFrame& frame) {
    COLORREF middle{};
    // The pixel is read inside the callback, while the frame's picture still shows this step.
    frame.picture->GetPixelColor(CPoint(frame.picture->Width() / 2, frame.picture->Height() / 2), middle);
    seen.push_back({frame.phase, frame.step, middle, std::chrono::steady_clock::now()});
  });
  Show& show = Make(CRKSlideShow::eFlagWrap | CRKSlideShow::eFlagNoDirect2D, [](CRKSlideShow::SOptions& o) {
    o.m_dwTransitionTime = 1000;
    o.m_nTransition = CRKSlideShow::eTransitionFade;
  });
  ASSERT_TRUE(show.Start(Ids(2), ids_[0], 1));
  // Both slides are ready beforehand, so that waiting for the loader does not count into the
  // fade's measured time.
  ASSERT_TRUE(Prepared(0) && Prepared(1));
  show.ShowSlide(0, false);
  // Frames from showing slide 0 are dropped, leaving those of the change from 0 to 1.
  seen.clear();
  const auto started = std::chrono::steady_clock::now();
  show.ShowSlide(1, false);
  ASSERT_FALSE(seen.empty());
  // Becomes the index of the first frame that fades in. The frame before it is the darkest one, at
  // the turn.
  size_t firstIn = 0;
  while (firstIn < seen.size() && seen[firstIn].phase == 1) ++firstIn;
  ASSERT_GT(firstIn, 0u) << "fading out comes first";
  ASSERT_LT(firstIn, seen.size()) << "then fading in";
  for (size_t i = firstIn; i < seen.size(); ++i) EXPECT_EQ(seen[i].phase, 2);
  EXPECT_TRUE(Near(seen.front().middle, RGB(200, 0, 0))) << "the old slide at first";
  // The step measures darkness: it reaches 100 at the end of the first phase and is back at 0 when
  // the second ends.
  EXPECT_EQ(seen[firstIn - 1].step, 100) << "black at the turn";
  EXPECT_TRUE(Near(seen[firstIn - 1].middle, RGB(0, 0, 0)));
  EXPECT_EQ(seen.back().step, 0);
  EXPECT_TRUE(Near(seen.back().middle, RGB(0, 200, 0))) << "the new slide at the end";
  // Half of 1000 ms is 500. This bound and the one for the whole fade each allow 50 ms less.
  EXPECT_GE(seen[firstIn].at - started, std::chrono::milliseconds(450)) << "about half the time fading out";
  EXPECT_GE(seen.back().at - started, std::chrono::milliseconds(950));
}

TEST_F(SlideShowWndTest, ACaptionTemplateOfTwoLinesDrawsTwoLinesInTheBand) {
  Show& show = Make(CRKSlideShow::eFlagWrap, [](CRKSlideShow::SOptions& o) {
    o.m_textOverlay.m_nPosition = 7;  // the whole height
    o.m_textOverlay.m_nWidth = 100;
    // The opaque black band covers the picture, so light pixels in it can come from the text
    // alone.
    o.m_textOverlay.m_nAlpha = 255;
    o.m_textOverlay.m_crBackground = RGB(0, 0, 0);
    o.m_textOverlay.m_crText = RGB(255, 255, 255);
    o.m_textOverlay.m_strTemplate = u"WWWW\r\nWWWW";
    o.m_textOverlay.m_font.lfHeight = -16;
  });
  ASSERT_TRUE(show.Start(Ids(1), ids_[0], 1));
  ASSERT_TRUE(Prepared(0));
  VXPIP slide;
  ASSERT_TRUE(show.CopySlide(slide, 0));
  // Rows with light text pixels, grouped into runs: one run per line.
  int runs = 0;
  bool inRun = false;
  for (int y = 0; y < slide.Height(); ++y) {
    bool lit = false;
    for (int x = 0; x < slide.Width() && !lit; ++x) {
      // The colour starts as black, so a pixel that cannot be read counts as dark.
      COLORREF c{};
      slide.GetPixelColor(CPoint(x, y), c);
      lit = GetRValue(c) > 128 && GetGValue(c) > 128 && GetBValue(c) > 128;
    }
    // A run begins where a light row follows a dark one. Light rows 10 to 20 and 26 to 36 with
    // dark ones between them count as two, so the lines of text must not touch.
    if (lit && !inRun) ++runs;
    inRun = lit;
  }
  EXPECT_EQ(runs, 2);
}

TEST_F(SlideShowWndTest, ThePurgeUnderMemoryPressureKeepsTheCurrentSlideAndSixEntries) {
  // Five more pictures bring the list to ten, more than the six entries that the purge leaves.
  for (int i = 0; i < 5; ++i) {
    const COLORREF grey = RGB(40 * i, 40 * i, 40 * i);
    ids_.push_back(AddPicture(5 + i, grey));
  }
  Show& show = Make(CRKSlideShow::eFlagWrap);
  ASSERT_TRUE(show.Start(ids_, ids_[0], 1));
  // Going forward from slide 0 needs no wrap, so the limit of five does not apply and all ten
  // slides become ready.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Prepared(i)) << "forward from the first: every slide";
  Key(VK_END);
  ASSERT_TRUE(AtSlide(9));
  // The worker is stopped first. It could otherwise fill the cache again between the purge and the
  // count, and PurgeCache is called here from the test's own thread.
  show.GetLoader().KillAndWait(INFINITE);
  {
    // The simulated memory state lasts as long as this block, so the purge has to run inside it.
    MemoryStatusScopeForTesting pressure(99, 0);
    show.GetLoader().PurgeCache();
  }
  CSingleLock cache(&show.CacheLock(), TRUE);
  // The six include the current slide, so four of the ten entries went.
  EXPECT_EQ(show.Cache().size(), 6u);
  EXPECT_EQ(show.Cache().count(ids_[9]), 1u) << "never the current slide";
}

}  // namespace

namespace {

// The loader's rounds while the window's commands change the options
// under it (the ThreadSanitizer build runs these).
using SlideShowLoaderThreads = SlideShowWndTest;

// The keys are the program's resource file's: each is taken before the
// window's own navigation sees it and does what its command does.
TEST_F(SlideShowWndTest, TheProgramsKeysReachTheShowsCommandsBeforeItsNavigation) {
  // The key table comes from the program's resources, so they are loaded before the window is
  // made.
  apptest::EnglishResources resources;
  ASSERT_TRUE(resources.Loaded()) << resources.Error();
  Show& show = Make();
  ASSERT_TRUE(show.Start(Ids(4), ids_[2], 1));
  ASSERT_TRUE(AtSlide(2));
  ASSERT_EQ(show.GetState(), Show::eStatePaused);
  // Keys are routed by focus, so the window must have it before the first one is pressed.
  ASSERT_TRUE(Pump([&] { return ::GetFocus() == show.m_hWnd; }));
  // Runs the message through pre-translation and no further. True means that a command took the
  // key, false that it would go on to the window's own key handling.
  const auto press = [&](UINT key) {
    MSG msg{show.m_hWnd, WM_KEYDOWN, key, 0, 0, {}};
    return CWnd::WalkPreTranslateTree(show.m_hWnd, &msg) != FALSE;
  };
  struct Case {
    const char* what;
    UINT key;
    std::function<bool()> done;
  };
  // The cases share one show and depend on their order. The first Space plays and the second
  // pauses, and F11 likewise goes full screen and then back. A case put in between has to leave
  // the state that the next one expects.
  const Case cases[] = {
      {"Space plays the paused show", VK_SPACE, [&] { return show.GetState() == Show::eStatePlaying; }},
      {"Space pauses it again", VK_SPACE, [&] { return show.GetState() == Show::eStatePaused; }},
      {"Home rewinds", VK_HOME, [&] { return show.GetCurrentIndex() == 0; }},
      {"End shows the last slide", VK_END, [&] { return show.GetCurrentIndex() == 3; }},
      {"T moves the caption", 'T', [&] { return show.CopyOptions().m_textOverlay.m_nPosition != CRKSlideShow::eCaptionNone; }},
      {"F11 goes full screen", VK_F11, [&] { return show.IsFullScreen(); }},
      {"F11 comes back", VK_F11, [&] { return !show.IsFullScreen(); }},
      {"S stops", 'S', [&] { return show.GetState() == Show::eStateStopped; }},
  };
  for (const Case& c : cases) {
    ::SetFocus(show.m_hWnd);
    EXPECT_TRUE(press(c.key)) << c.what << ": the key is taken";
    // The command's effect is awaited while messages are pumped, since it need not be complete
    // when the key is taken.
    EXPECT_TRUE(Pump(c.done)) << c.what;
  }
  EXPECT_FALSE(press(VK_LEFT)) << "a key of no command goes on to the navigation";
  ::SetFocus(show.m_hWnd);
  EXPECT_TRUE(press(VK_ESCAPE));
  // The window may be gone in either of two ways: its handle is no longer valid, or the object has
  // already cleared it.
  EXPECT_TRUE(Pump([&] { return !::IsWindow(show.m_hWnd) || show.m_hWnd == nullptr; })) << "Escape closes the show";
}

TEST_F(SlideShowWndTest, TheContextMenuListsTheTenCommandsWithTheirEnablingAndRunsTheChosenOne) {
  apptest::EnglishResources resources;
  ASSERT_TRUE(resources.Loaded()) << resources.Error();
  // The menus of the program open over its main window.
  app_.m_pMainWnd = &owner_;
  Show& show = Make();
  ASSERT_TRUE(show.Start(Ids(4), ids_[0], 1));
  ASSERT_TRUE(AtSlide(0));
  CPoint at(20, 20);
  // WM_CONTEXTMENU carries its point in screen coordinates.
  show.ClientToScreen(&at);
  std::vector<plat::ui::MenuEntryForTesting> shown;
  {
    // Answers the menu with the command for the last slide and records what was shown. Without an
    // answer in place the menu would wait for a person.
    plat::ui::PopupMenuAnswerForTesting answer(Show::ID_SLIDESHOW_END);
    show.SendMessage(WM_CONTEXTMENU, WPARAM(show.m_hWnd), MAKELPARAM(at.x, at.y));
    ASSERT_EQ(answer.Shown().size(), 1u);
    // The entries are copied out because the answer ends with this block.
    shown = answer.Shown()[0];
  }
  EXPECT_FALSE(show.IsContextMenuOpen());
  std::vector<plat::ui::MenuEntryForTesting> items;
  for (const auto& entry : shown)
    if (!entry.separator) items.push_back(entry);
  ASSERT_EQ(items.size(), 10u);
  // Returns null for a text that the menu lacks, which the loop over the cases reports by that
  // text.
  const auto item = [&](const char16_t* text) -> const plat::ui::MenuEntryForTesting* {
    for (const auto& entry : items)
      if (entry.text == text) return &entry;
    return nullptr;
  };
  struct Case {
    const char16_t* text;
    const char16_t* shortcut;
    bool enabled;
    bool checked;
  };
  // The show is paused at slide 0, so "Pause" is checked and "First Slide" is disabled. Eight of
  // the ten items are compared here.
  const Case cases[] = {
      {u"&Play", u"P", true, false},           {u"P&ause", u"Space", true, true},
      {u"&Stop", u"S", true, false},           {u"&First Slide", u"Home", false, false},
      {u"&Last Slide", u"End", true, false},   {u"F&ull Screen", u"F11", true, false},
      {u"E&xit Slide Show", u"Esc", true, false}, {u"&Go to Folder", u"G", true, false},
  };
  for (const Case& c : cases) {
    const auto* entry = item(c.text);
    ASSERT_TRUE(entry) << plat::ToUtf8(c.text);
    EXPECT_EQ(entry->shortcut, c.shortcut) << plat::ToUtf8(c.text);
    EXPECT_EQ(entry->enabled, c.enabled) << plat::ToUtf8(c.text);
    EXPECT_EQ(entry->checked, c.checked) << plat::ToUtf8(c.text);
  }
  EXPECT_TRUE(Pump([&] { return show.GetCurrentIndex() == 3; })) << "the chosen command runs, and the layout's pending show of the start slide does not undo it";
}

TEST_F(SlideShowLoaderThreads, TheCaptionCycleDuringAShowLeavesEveryRoundOneWholeSetOfOptions) {
  Show& show = Make(CRKSlideShow::eFlagWrap, [](CRKSlideShow::SOptions& o) {
    o.m_textOverlay.m_nPosition = CRKSlideShow::eCaptionTop;
    o.m_textOverlay.m_font.lfHeight = -12;
  });
  ASSERT_TRUE(show.Start(Ids(5), ids_[0], 1));
  // Each round changes the caption and the window's size while the worker may be in the middle of
  // a slide. Twelve rounds are four full caption cycles and an even number of full-screen toggles,
  // so the show ends with its first caption and in its frame. A count that is no multiple of 3
  // would break the check below.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(Prepared(0)) << "round " << i;
    show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_TOGGLETEXT, 0);
    show.SendMessage(WM_COMMAND, Show::ID_SLIDESHOW_TOGGLEFULLSCREEN, 0);
  }
  EXPECT_EQ(show.CopyOptions().m_textOverlay.m_nPosition, CRKSlideShow::eCaptionTop) << "12 steps of a cycle of 3";
  // After the last change the loader still has to get all five slides ready, so no round may leave
  // it stuck.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Prepared(i)) << i;
}

}  // namespace
