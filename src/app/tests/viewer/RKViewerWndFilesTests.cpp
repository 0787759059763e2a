// The viewer's file list over forty catalogued pictures with a custom
// order, on the offscreen platform. Covered: the steps as one table (the
// ends with wrap on and off and their beep, skipping marked files and Alt
// reversing it, the skip hint, pages of a 2 x 2 grid, rows, the wheel with
// and without modifiers); marking with "app.viewer.delmoves"; the marked
// files' question answered by the test (a flag through the engine and its
// undo, a delete from disk and catalogue, Cancel leaving the files, a task
// that fails discarded), asked once, and a viewer
// destroyed with marks deleting nothing; moving by hand without a custom
// order (one warning per set, nothing stored) and within one (only the
// slots of the viewer's files change); each file found at its place after
// moves and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "base/VXEvent.h"
#include "engine/catalog/RKCollectionManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/CommandUpdateState.h"
#include "resources/VXRMHotKeyManager.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "ui/MessageBox.h"

namespace {

using viewersettest::DialogAnswers;
using viewersettest::HeldKeys;
using VFile = CRKViewerWnd::SViewerFile;

// Drives the viewer's file list through commands, wheel and keys, and checks where it lands and
// what is stored. Files have two sequences here: ids_, which matches names_, and order_, the
// folder's custom order; most expected positions are places in one of them. Marks and moves stay
// in the viewer until its files are settled or a new set is given, and then a question decides
// what happens to them. Tests that expect a question therefore put the scripted answer in place
// first, and the step table clears its marks after each case so that none is asked.
class ViewerFilesTest : public viewersettest::ViewerSetTest {
 protected:
  CRKCollectionManager::EType Flag(UINT id) {
    // The result code is not looked at, so a lookup that writes nothing gives eTypeNone, which
    // differs from the rejected flag the tests look for.
    CRKCollectionManager::EType flag = CRKCollectionManager::eTypeNone;
    engine->CollectionManager().GetFileFlag(id, flag);
    return flag;
  }
};

TEST_F(ViewerFilesTest, StepsLandOnTheFileTheirRuleNames) {
  enum Input { kCommand, kWheel };
  struct Case {
    const char* what;
    int layout;
    size_t start;
    std::vector<UINT> before;  // commands that lead to the starting state
    Input input;
    // One field serves both inputs: a command id for kCommand, the low word of the message for
    // kWheel. Alt has no such bit and is held down as a key.
    UINT command;  // or the wheel's modifiers (MK_ bits; Alt through the keys)
    short delta;
    bool wrap, skip, alt;
    std::vector<int> marked;
    int current;
    int firstShown;  // -1: not checked
    int beeps, hints;
  };
  using C = CRKViewerWnd;
  // Layout 5 shows four files, two to a row. Row down from 0 gives 2 with the first shown still 0;
  // again gives 4, and the grid scrolls by one row to start at 2. Page up from the second page
  // lands on 3, the last file of the page before, not on 0. At the ends there is one beep whether
  // or not the step wraps.
  const Case cases[] = {
      {"next at the end, wrap off", 0, 39, {}, kCommand, C::eCmdNavNext, 0, false, false, false, {}, 39, -1, 1, 0},
      {"next at the end, wrap on", 0, 39, {}, kCommand, C::eCmdNavNext, 0, true, false, false, {}, 0, -1, 1, 0},
      {"previous at the start, wrap off", 0, 0, {}, kCommand, C::eCmdNavPrev, 0, false, false, false, {}, 0, -1, 1, 0},
      {"previous at the start, wrap on", 0, 0, {}, kCommand, C::eCmdNavPrev, 0, true, false, false, {}, 39, -1, 1, 0},
      {"skip over the marked second and third", 0, 0, {}, kCommand, C::eCmdNavNext, 0, false, true, false, {1, 2}, 3, -1, 0, 0},
      {"Alt steps onto the marked", 0, 0, {}, kCommand, C::eCmdNavNext, 0, false, true, true, {1, 2}, 1, -1, 0, 0},
      {"skip back over the marked", 0, 3, {}, kCommand, C::eCmdNavPrev, 0, false, true, false, {1, 2}, 0, -1, 0, 0},
      {"onto a marked file without skipping: the hint", 0, 0, {}, kCommand, C::eCmdNavNext, 0, false, false, false, {1}, 1, -1, 0, 1},
      {"all after marked, skip, wrap: round to the first", 0, 37, {}, kCommand, C::eCmdNavNext, 0, true, true, false, {38, 39}, 0, -1, 1, 0},
      {"first", 0, 17, {}, kCommand, C::eCmdNavFirst, 0, false, false, false, {}, 0, 0, 0, 0},
      {"last", 0, 17, {}, kCommand, C::eCmdNavLast, 0, false, false, false, {}, 39, 39, 0, 0},
      {"page down on 2 x 2", 5, 0, {}, kCommand, C::eCmdNavPageDown, 0, false, false, false, {}, 4, 4, 0, 0},
      {"page up from the second page", 5, 0, {C::eCmdNavPageDown}, kCommand, C::eCmdNavPageUp, 0, false, false, false, {}, 3, 0, 0, 0},
      {"page up on the first page changes nothing", 5, 1, {}, kCommand, C::eCmdNavPageUp, 0, false, false, false, {}, 1, 0, 0, 0},
      {"page down on the last page aligns to the end", 5, 37, {}, kCommand, C::eCmdNavPageDown, 0, false, false, false, {}, 36, 36, 0, 0},
      {"row down from the top row", 5, 0, {}, kCommand, C::eCmdNavRowDown, 0, false, false, false, {}, 2, 0, 0, 0},
      {"row down from the bottom row scrolls", 5, 0, {C::eCmdNavRowDown}, kCommand, C::eCmdNavRowDown, 0, false, false, false, {}, 4, 2, 0, 0},
      {"row up within the grid", 5, 0, {C::eCmdNavRowDown, C::eCmdNavRowDown}, kCommand, C::eCmdNavRowUp, 0, false, false, false, {}, 2, 2, 0, 0},
      {"row up from the top row scrolls back", 5, 0, {C::eCmdNavRowDown, C::eCmdNavRowDown, C::eCmdNavRowUp}, kCommand, C::eCmdNavRowUp, 0, false, false, false, {}, 0, 0, 0, 0},
      {"grid last, then grid first", 5, 0, {C::eCmdNavGridLast}, kCommand, C::eCmdNavGridFirst, 0, false, false, false, {}, 0, 0, 0, 0},
      {"grid last", 5, 0, {}, kCommand, C::eCmdNavGridLast, 0, false, false, false, {}, 3, 0, 0, 0},
      {"wheel towards the user: next", 0, 5, {}, kWheel, 0, -120, false, false, false, {}, 6, -1, 0, 0},
      {"wheel away: previous", 0, 5, {}, kWheel, 0, 120, false, false, false, {}, 4, -1, 0, 0},
      {"Ctrl+Shift wheel pages down", 5, 0, {}, kWheel, MK_CONTROL | MK_SHIFT, -120, false, false, false, {}, 4, 4, 0, 0},
      {"Ctrl+Shift wheel pages up", 5, 0, {C::eCmdNavPageDown}, kWheel, MK_CONTROL | MK_SHIFT, 120, false, false, false, {}, 3, 0, 0, 0},
      {"Ctrl wheel does not step", 0, 5, {}, kWheel, MK_CONTROL, -120, false, false, false, {}, 5, -1, 0, 0},
      {"Shift wheel does not step", 0, 5, {}, kWheel, MK_SHIFT, 120, false, false, false, {}, 5, -1, 0, 0},
      {"Alt wheel does not step", 0, 5, {}, kWheel, 0, -120, false, false, true, {}, 5, -1, 0, 0},
  };
  for (const Case& c : cases) {
    CRKViewerWnd& viewer = Make(c.layout);
    // Wrap and skip are set for every case, false included, so no case inherits a value from the
    // one before.
    Setting(CAppSettings::ePrefViewerWrap, c.wrap);
    Setting(CAppSettings::ePrefViewerSkipDeleted, c.skip);
    Give(viewersettest::kFiles, c.start);
    // The numbers are places in order_, not file ids.
    for (int m : c.marked) viewer.SetMarked(order_[size_t(m)], true);
    // The leading commands run before the counters are read, so beeps or hints of their own are
    // not charged to the step under test.
    for (UINT command : c.before) Command(command);
    // Both counters keep running over all cases, so only the difference across the step counts.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const int hints = viewer.GetSkipHintsForTesting();
    {
      // Alt is held only for the cases that ask for it and is let go at the end of this block,
      // before the checks.
      std::optional<HeldKeys> keys;
      if (c.alt) keys.emplace(std::initializer_list<int>{VK_MENU});
      // The wheel message carries the keys in the low word and the signed turn in the high word.
      // The cast to WORD keeps the bits: -120 travels as 0xFF88 and reads as -120 again when taken
      // as a short.
      if (c.input == kCommand)
        Command(c.command);
      else
        viewer.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(c.command, WORD(c.delta)), 0);
    }
    // Place and index must agree because the viewer holds the whole custom order; with a partial
    // set they could differ.
    EXPECT_EQ(Place(viewer.GetCurrentFileId()), c.current) << c.what;
    EXPECT_EQ(viewer.GetCurrentIndex(), c.current) << c.what;
    if (c.firstShown >= 0) {
      EXPECT_EQ(ShownPlaces().front(), c.firstShown) << c.what;
    }
    const size_t shows = viewer.FindImageWnd(viewer.GetCurrentFileId());
    // Stops the test before the position is used as an index below.
    ASSERT_LT(shows, viewer.GetImageWnds().size()) << c.what << ": the current file is on the screen";
    EXPECT_TRUE(viewer.GetImageWnds()[shows]->GetCellState() & CRKViewerImageWnd::eCellCurrent) << c.what;
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, unsigned(c.beeps)) << c.what;
    EXPECT_EQ(viewer.GetSkipHintsForTesting() - hints, c.hints) << c.what;
    // Marks left over would bring up the question about marked files at the next set, with no
    // answer prepared for it.
    for (UINT id : viewer.GetFiles()) viewer.SetMarked(id, false);
  }
}

// The wheel turned over a picture reaches the viewer's rule once: one
// step, a page with Ctrl+Shift, nothing with Shift.
TEST_F(ViewerFilesTest, TheWheelOverAPictureStepsOnceByTheViewersRule) {
  CRKViewerWnd& viewer = Make(5);
  Give(viewersettest::kFiles, 0);
  struct Case {
    WORD keys;
    short delta;
    int current;
  };
  // The rows form one run, each starting where the last one ended: 1, 2, back to 1, then a page to
  // 4, and still 4 after the Shift turn.
  const Case cases[] = {{0, -120, 1}, {0, -120, 2}, {0, 120, 1}, {MK_CONTROL | MK_SHIFT, -120, 4}, {MK_SHIFT, -120, 4}};
  for (const Case& c : cases) {
    // Fetched again for each turn, so no reference is kept across a page change.
    CRKViewerImageWnd& picture = *viewer.GetImageWnds().front();
    picture.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(c.keys, WORD(c.delta)), MAKELPARAM(100, 100));
    // A notice the picture might have posted as well would step again.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    EXPECT_EQ(viewer.GetCurrentIndex(), c.current) << c.keys << " " << c.delta;
  }
}

TEST_F(ViewerFilesTest, MarkingMovesOnWhenAskedAndUnmarkingNeverDoes) {
  CRKViewerWnd& viewer = Make();
  Setting(CAppSettings::ePrefViewerDelMoves, true);
  Give(10, 0);
  // The same command marks and unmarks. File 0 gets its mark and the viewer goes on to 1, which is
  // why a step back is needed before the mark can be seen and removed.
  Command(CRKViewerWnd::eCmdDelete);
  EXPECT_EQ(viewer.GetCurrentIndex(), 1) << "marked and moved on";
  EXPECT_TRUE(viewer.GetFileRecords()[0].flags & VFile::eMarked);
  Command(CRKViewerWnd::eCmdNavPrev);
  EXPECT_TRUE(viewer.GetImageWnds().front()->IsMarked()) << "the picture shows the mark";
  Command(CRKViewerWnd::eCmdDelete);
  // The preference is still on here, so staying at 0 shows that it applies to marking alone.
  EXPECT_EQ(viewer.GetCurrentIndex(), 0) << "unmarking stays";
  EXPECT_FALSE(viewer.GetFileRecords()[0].flags & VFile::eMarked);
  EXPECT_FALSE(viewer.GetImageWnds().front()->IsMarked());
  EXPECT_EQ(viewer.GetMarkedCount(), 0);

  Setting(CAppSettings::ePrefViewerDelMoves, false);
  Command(CRKViewerWnd::eCmdDelete);
  EXPECT_EQ(viewer.GetCurrentIndex(), 0);
  EXPECT_EQ(viewer.GetMarkedCount(), 1);
  // Ctrl's action (1 by default) does nothing here.
  {
    HeldKeys ctrl{VK_CONTROL};
    // File 0 is marked and current. A count that stays at 1 means that it was not unmarked.
    Command(CRKViewerWnd::eCmdDelete);
  }
  EXPECT_EQ(viewer.GetMarkedCount(), 1);
}

TEST_F(ViewerFilesTest, TheMarkedFilesAreAskedAboutOnceAndTheAnswersTaskRuns) {
  enum Outcome { kFlagged, kDeleted, kRatingFailed, kUntouched };
  struct Case {
    int answer;
    Outcome outcome;
  };
  // The outcome, not the answer, selects the checks below. Only the delete may remove catalogue
  // entry and file, and only the flag answer may change a flag.
  const Case cases[] = {{CRKViewerWnd::eMarkedRejectFlag, kFlagged},
                        {CRKViewerWnd::eMarkedRateRejected, kRatingFailed},
                        {IDCANCEL, kUntouched},
                        {CRKViewerWnd::eMarkedDelete, kDeleted}};
  size_t first = 0;
  for (const Case& c : cases) {
    CRKViewerWnd& viewer = Make();
    // Each case its own files: a deleted one is gone for the next.
    const std::vector<UINT> six(order_.begin() + first, order_.begin() + first + 6);
    first += 6;
    viewer.SetFiles(six, six[0], nullptr);
    // Two marked files with an unmarked one between them, and neither of them current, so a task
    // run on a range or on the current file would show.
    const UINT a = six[1], b = six[3];
    // Worked out before settling, while the file is certain to exist.
    const std::string pathA =
        dir.Posix("pics/" + plat::ToUtf8(names_[size_t(std::find(ids_.begin(), ids_.end(), a) - ids_.begin())]));
    viewer.SetMarked(a, true);
    viewer.SetMarked(b, true);
    EXPECT_EQ(viewer.GetMarkedCount(), 2);
    CRKTaskManager& tasks = *app_.GetTaskManager();
    const DWORD queued = tasks.UndoQueueLength();
    // Has to be in place before SettleFiles, which asks the question, and stays until after
    // DestroyWindow so that a second question would be recorded as well.
    DialogAnswers answers(c.answer);
    // As the database view ends the viewer: settled first, then destroyed.
    viewer.SettleFiles();
    viewer.DestroyWindow();
    // Comparing the whole list checks the wording, the count of marked files and that there was
    // only one question.
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"2 marked"})) << c.answer;
    CRKCatFile5 file;
    // Comparing two truth values checks both directions: the file is gone after a delete and still
    // there after every other answer.
    EXPECT_EQ(engine->Catalog().LookupFile(a, file) == 10001u, c.outcome != kDeleted) << c.answer;
    EXPECT_EQ(engine->Catalog().LookupFile(b, file) == 10001u, c.outcome != kDeleted) << c.answer;
    EXPECT_EQ(std::filesystem::exists(pathA), c.outcome != kDeleted) << c.answer;
    EXPECT_EQ(Flag(a) == CRKCollectionManager::eTypeFlagOff, c.outcome == kFlagged) << c.answer;
    EXPECT_NE(Flag(six[0]), CRKCollectionManager::eTypeFlagOff) << "an unmarked file keeps its flag";
    if (c.outcome == kFlagged) {
      ASSERT_GT(tasks.UndoQueueLength(), queued) << "the task can be undone";
      // One undo has to restore both files, so the two flags must have been set by a single task.
      EXPECT_TRUE(tasks.Undo());
      EXPECT_NE(Flag(a), CRKCollectionManager::eTypeFlagOff);
      EXPECT_NE(Flag(b), CRKCollectionManager::eTypeFlagOff);
    }
    // This catalogue has no tag definitions (no metadata tool), so the
    // rating cannot be stored: the failed task is discarded, not queued.
    if (c.outcome == kUntouched || c.outcome == kRatingFailed) EXPECT_EQ(tasks.UndoQueueLength(), queued);
    // The old viewer is released before the next case makes its own.
    viewer_.reset();
  }
}

TEST_F(ViewerFilesTest, AViewerDestroyedWithMarksDeletesNothingAndAsksNothing) {
  CRKViewerWnd& viewer = Make();
  Give(4, 0);
  viewer.SetMarked(order_[0], true);
  viewer.SetMarked(order_[2], true);
  // The most damaging answer is prepared on purpose: if destroying the window did ask, the files
  // would be deleted and the lookup below would fail.
  DialogAnswers answers(CRKViewerWnd::eMarkedDelete);
  viewer.DestroyWindow();
  EXPECT_TRUE(answers.shown.empty());
  CRKCatFile5 file;
  EXPECT_EQ(engine->Catalog().LookupFile(order_[0], file), 10001u);
  EXPECT_NE(Flag(order_[0]), CRKCollectionManager::eTypeFlagOff);
}

TEST_F(ViewerFilesTest, ANewSetSettlesThePreviousMarksFirst) {
  CRKViewerWnd& viewer = Make();
  Give(5, 0);
  // The fifth file is not among the three given next, so its flag can only come from settling the
  // old set.
  viewer.SetMarked(order_[4], true);
  // Created after the first set and before the second, so the one recorded question belongs to the
  // change of sets.
  DialogAnswers answers(CRKViewerWnd::eMarkedRejectFlag);
  Give(3, 0);
  EXPECT_EQ(answers.shown, (std::vector<std::string>{"1 marked"}));
  EXPECT_EQ(Flag(order_[4]), CRKCollectionManager::eTypeFlagOff);
  EXPECT_EQ(viewer.GetMarkedCount(), 0);
}

TEST_F(ViewerFilesTest, MovingWithoutACustomOrderWarnsOncePerSetAndStoresNothing) {
  CRKViewerWnd& viewer = Make();
  // Taken in the order of ids_, with a null key passed to SetFiles: the viewer has no custom order
  // in which to store a move.
  const std::vector<UINT> five(ids_.begin(), ids_.begin() + 5);
  for (int set = 0; set < 2; ++set) {
    viewer.SetFiles(five, five[2], nullptr);
    DialogAnswers answers(IDOK);
    Command(CRKViewerWnd::eCmdDemote);
    // The first demote takes the file from 2 to 3 with the warning, the second from 3 to 4 without
    // one. The outer loop shows that a new set warns again.
    Command(CRKViewerWnd::eCmdDemote);
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"Not stored"})) << "set " << set;
    EXPECT_EQ(viewer.GetCurrentIndex(), 4);
    EXPECT_EQ(viewer.GetFiles(), (std::vector<UINT>{five[0], five[1], five[3], five[4], five[2]}));
    EXPECT_TRUE(viewer.GetFileRecords()[4].flags & VFile::eMoved);
    viewer.SettleFiles();
    // Still the single warning from before, so settling added nothing.
    EXPECT_EQ(answers.shown.size(), 1u) << "no order to store: no question";
  }
  std::vector<UINT> stored;
  // The folder's own custom order must be as it was, although files from that folder were moved in
  // the viewer.
  ASSERT_EQ(engine->GetSortArray(CRKEngine5::eBlobSortArray1, folder, stored), 10001u);
  EXPECT_EQ(stored, order_);
}

TEST_F(ViewerFilesTest, AnOrderMadeByHandChangesOnlyTheSlotsOfTheViewersFiles) {
  constexpr UINT kOwner = 77;
  const std::vector<UINT> ten(ids_.begin(), ids_.begin() + 10);
  // A separate array under its own owner id, so the folder's order takes no part in this test.
  ASSERT_EQ(engine->UpdateSortArray(CRKEngine5::eBlobSortArray3, kOwner, ten, 0), 10001u);
  struct Case {
    int answer;
    bool stored;
  };
  // The storing case comes last because it rewrites the array that the first two expect to find
  // unchanged.
  for (const Case& c : {Case{CRKViewerWnd::kReorderedKeep, false}, Case{IDCANCEL, false},
                        Case{CRKViewerWnd::kReorderedStore, true}}) {
    CRKViewerWnd& viewer = Make();
    // Five of the ten, as a filter of the owner's files hands them over.
    const std::vector<UINT> five = {ten[1], ten[3], ten[5], ten[7], ten[9]};
    // Names the stored order by its array and its owner, the same pair used to write and read it
    // here.
    const int key[2] = {CRKEngine5::eBlobSortArray3, int(kOwner)};
    viewer.SetFiles(five, ten[5], key);
    // Two steps take ten[5] from index 2 to index 0. After the first it still has a file before it
    // and the command stays enabled; after the second it does not.
    Command(CRKViewerWnd::eCmdPromote);
    EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::eCmdPromote).enabled, 1);
    Command(CRKViewerWnd::eCmdPromote);
    EXPECT_EQ(apptest::UpdateCommand(viewer, CRKViewerWnd::eCmdPromote).enabled, 0) << "now the first";
    DialogAnswers answers(c.answer);
    viewer.SettleFiles();
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"Reordered"})) << c.answer;
    std::vector<UINT> stored;
    ASSERT_EQ(engine->GetSortArray(CRKEngine5::eBlobSortArray3, kOwner, stored), 10001u);
    // The viewer's order is now 5, 1, 3, 7, 9, and these go into slots 1, 3, 5, 7 and 9 in turn.
    // The even slots, whose files the viewer never had, keep their contents.
    const std::vector<UINT> expected =
        c.stored ? std::vector<UINT>{ten[0], ten[5], ten[2], ten[1], ten[4], ten[3], ten[6], ten[7], ten[8], ten[9]}
                 : ten;
    EXPECT_EQ(stored, expected) << c.answer;
    viewer.DestroyWindow();
    viewer_.reset();
  }
}

// Files moved by hand or removed: a jump to each file lands on its new
// place, the steps go on from there, and one record alone is current.
TEST_F(ViewerFilesTest, AfterMovesAndRemovalsEachFileIsFoundAtItsPlaceAndOneIsCurrent) {
  enum Kind { kDemote, kPromote, kRemoveOther, kRemoveCurrent };
  struct Case {
    const char* what;
    std::vector<Kind> changes;
    int current;  // index after the changes
  };
  // All start at index 2. Demoted to 3 with the front file removed, the current file moves up to
  // 2. Promoted to 1 and then removed, it leaves index 1 to the file that followed it.
  const Case cases[] = {
      {"demoted twice", {kDemote, kDemote}, 4},
      {"demoted then promoted back", {kDemote, kPromote}, 2},
      {"another removed after a move", {kDemote, kRemoveOther}, 2},
      {"the current removed after a move", {kPromote, kRemoveCurrent}, 1},
  };
  for (const Case& c : cases) {
    CRKViewerWnd& viewer = Make();
    const std::vector<UINT> five(ids_.begin(), ids_.begin() + 5);
    viewer.SetFiles(five, five[2], nullptr);
    // Answers the warning that the first move brings up, since these sets have no custom order.
    DialogAnswers answers(IDOK);
    for (Kind change : c.changes) {
      if (change == kDemote || change == kPromote) {
        Command(change == kDemote ? CRKViewerWnd::eCmdDemote : CRKViewerWnd::eCmdPromote);
        continue;
      }
      // The front file lies before the current one in the case that uses it, so the current index
      // has to drop by one.
      const UINT gone = change == kRemoveCurrent ? viewer.GetCurrentFileId() : viewer.GetFiles().front();
      ASSERT_EQ(engine->RemoveFile(gone, true, true), 10001u);
      // Removing the file from the engine is not enough for the viewer here; it is told through
      // this event, built by hand with the removed file's id.
      VXEvent event({CRKEngine5::kEventGroup, CRKEngine5::eEventFileRemoved}, gone, 0, nullptr, nullptr, nullptr, 0, 0);
      viewer.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
    }
    EXPECT_EQ(viewer.GetCurrentIndex(), c.current) << c.what;
    const std::vector<UINT> files = viewer.GetFiles();
    const auto currentRecords = [&] {
      return std::count_if(viewer.GetFileRecords().begin(), viewer.GetFileRecords().end(),
                           [](const VFile& f) { return (f.flags & VFile::eCurrent) != 0; });
    };
    // Runs backwards and ends at index 0, which the step below relies on to reach 1. Testing
    // before the decrement keeps the unsigned counter from wrapping.
    for (size_t at = files.size(); at-- > 0;) {
      viewer.Navigate(CRKViewerWnd::eNavGoTo, files[at], false);
      EXPECT_EQ(viewer.GetCurrentIndex(), int(at)) << c.what << ", file " << at;
      // Counting over all records catches a flag left on the previous file, which the check of the
      // target record alone would miss.
      EXPECT_EQ(currentRecords(), 1) << c.what << ", file " << at;
      EXPECT_TRUE(viewer.GetFileRecords()[at].flags & VFile::eCurrent) << c.what << ", file " << at;
    }
    Command(CRKViewerWnd::eCmdNavNext);
    ASSERT_EQ(viewer.GetCurrentIndex(), 1) << c.what;
    EXPECT_EQ(viewer.GetCurrentFileId(), files[1]) << c.what;
    EXPECT_EQ(currentRecords(), 1) << c.what;
    for (UINT id : files) viewer.SetMarked(id, false);
    viewer.DestroyWindow();
    viewer_.reset();
  }
}

// The program's own resource file names the viewer's commands in its menu
// with their keys, and the keys reach the commands from the picture.
TEST_F(ViewerFilesTest, TheProgramsMenuGivesTheViewersCommandsTheirKeys) {
  // The path starts from the running program's folder, not the working directory, and the
  // conversion may give no result.
  const std::optional<std::u16string> own =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(own);
  CString error;
  // Loaded before the viewer is made, as its hot keys are read from it afterwards.
  ASSERT_TRUE(CRKResManager::Instance()->Load(own->c_str(), error, false)) << plat::ToUtf8(error.view());
  CRKViewerWnd& viewer = Make(5);
  Give(viewersettest::kFiles, 0);
  std::set<LONG> keyed;
  // Entries without any key are passed over, so being in the set means that the command can be
  // reached from the keyboard.
  for (const VXRMHotKeyManager::SKeyData& key : viewer.GetHotKeys()->KeyData())
    if (!key.HotKeys.empty()) keyed.insert(key.Command);
  using C = CRKViewerWnd;
  for (const UINT command : {C::eCmdNavFirst, C::eCmdNavLast, C::eCmdNavRowUp, C::eCmdNavRowDown, C::eCmdNavPageUp,
                             C::eCmdNavPageDown, C::eCmdNavGridFirst, C::eCmdNavGridLast, C::eCmdDelete, C::eCmdPromote,
                             C::eCmdDemote, C::eCmdGridLayout1, C::eCmdGridLayout4, C::eCmdZoomFit, C::eCmdZoomIn,
                             C::eCmdZoomOut, C::eCmdZoom200})
    EXPECT_EQ(keyed.count(LONG(command)), 1u) << command;

  struct Case {
    UINT key;
    bool ctrl;
    int current;
    float zoom;  // -1: not checked
  };
  // One run again: page to 4, end at 39, home to 0, then Del marks file 0 and moves on to 1, where
  // the zoom keys leave it. Ctrl+0 expects a zoom of 0, so "not checked" has to be a negative
  // value.
  const Case cases[] = {{VK_NEXT, false, 4, -1}, {VK_END, false, 39, -1}, {VK_HOME, false, 0, -1},
                        {VK_DELETE, false, 1, -1}, {'2', true, 1, 2.0f}, {'0', true, 1, 0.0f}};
  HWND picture = viewer.GetImageWnds().front()->GetSafeHwnd();
  for (const Case& c : cases) {
    std::optional<HeldKeys> keys;
    // The message has no room for modifiers, so Ctrl has to be held as key state while it is
    // handled, and is released before the checks.
    if (c.ctrl) keys.emplace(std::initializer_list<int>{VK_CONTROL});
    MSG msg{picture, WM_KEYDOWN, WPARAM(c.key), 0, 0, {0, 0}};
    // The message is addressed to the picture's window but given to the viewer, which must report
    // it as handled.
    EXPECT_TRUE(static_cast<CWnd&>(viewer).PreTranslateMessage(&msg)) << c.key;
    keys.reset();
    EXPECT_EQ(viewer.GetCurrentIndex(), c.current) << c.key;
    if (c.zoom >= 0) EXPECT_FLOAT_EQ(float(viewer.GetProperties().Real(CRKViewerWnd::CProperties::eZoom)), c.zoom);
  }
  EXPECT_EQ(viewer.GetMarkedCount(), 1) << "Del marked the first file";
}

}  // namespace
