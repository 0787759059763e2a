// The viewer's commands on the current file over forty catalogued pictures
// on the offscreen platform: one table of ratings, labels, flags, dots,
// pins and the bookmark, each read back through the engine and undone
// through the viewer's undo command; a turn stored as a transform and
// undone, the image window showing it turned once the engine's event
// arrives; a command without a current file doing nothing; opening through
// the test desktop's program for JPEG (the viewer then asks to close), and
// a file without a program and a script in the set refused with the
// message, the viewer left open and the script not run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "base/VXEventQueue.h"
#include "engine/catalog/RKCatFile5.h"
#include "src/app/application/AppEvent.h"
#include "engine/catalog/RKFileTransform5.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/viewer/ViewerCurrentFileTestSupport.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

using viewersettest::DialogAnswers;
using V = CRKViewerWnd;

// Runs viewer commands against real catalogue files and reads the outcome back from the engine,
// never from the viewer's own records. The helpers flatten a file's state into one line of text,
// so a single string comparison also catches a side effect on a field the command should leave
// alone. The tests share one course: make a viewer, give it files, choose the current one, send
// the command, compare, then undo. The opening test differs: it needs a desktop set up before
// anything else runs, so its fixture does its work only in a fresh process and builds its own
// viewer with a recording owner.
class ViewerCommandsTest : public viewercurrenttest::ViewerCurrentFileTest {
 protected:
  // The file's rating, label, flag, dot, bookmark and pins as one line.
  std::string State(UINT id) {
    // The pins start as false because the result of the call is not looked at: a lookup that
    // writes nothing then prints as 000 and not as random values.
    bool red = false, green = false, blue = false;
    engine->CollectionManager().GetFilePins(id, red, green, blue);
    return "rating " + std::to_string(int(Rating(id))) + " label '" + Label(id) + "' flag " + std::to_string(Flag(id)) +
           " dot " + std::to_string(Dot(id)) + " bookmark " +
           std::to_string(int(engine->CollectionManager().GetFileBookmark(id))) + " pins " + std::to_string(int(red)) +
           std::to_string(int(green)) + std::to_string(int(blue));
  }
  // Gives "-" for any result code but 10001, which keeps a file without stored transforms apart
  // from one with an empty list. Each step ends in a space, so a single quarter turn reads "10/90
  // " and the expected strings need that space too. The cast drops any fraction of the angle.
  std::string Transforms(UINT id) {
    CRKFileTransform5 transforms;
    if (engine->GetFileTransforms(id, &transforms) != 10001u) return "-";
    std::string text;
    for (const auto& step : transforms.Transforms())
      text += std::to_string(step.m_eType) + "/" + std::to_string(int(step.m_fAngle)) + " ";
    return text;
  }
};

TEST_F(ViewerCommandsTest, EachCommandChangesTheCurrentFileAloneAndTheViewersUndoTakesItBack) {
  struct Case {
    // Shown through SCOPED_TRACE, so a failure anywhere in the loop names its case.
    const char* what;
    double rating;  // before
    const char* label;
    int dot, flag;  // before; 0: none set (a file's flag is then 13, its dot 34)
    UINT command;
    const char* after;
  };
  // Each row's result differs from its starting state; otherwise the undo check would pass with
  // nothing done. The rows cover both sides of a toggle: the red dot on a file with dot 31 ends at
  // 34, while on a file with dot 32 it ends at 31.
  const Case cases[] = {
      {"rating 3 on a file rated 3 clears it", 3, "", 0, 0, V::eCmdRating1 + 2,
       "rating 0 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"rating 3 on an unrated file", 0, "", 0, 0, V::eCmdRating1 + 2, "rating 3 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"reject", 2, "", 0, 0, V::eCmdRatingReject, "rating -1 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"no rating", 4, "", 0, 0, V::eCmdRatingNone, "rating 0 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"rating up from 2", 2, "", 0, 0, V::eCmdRatingInc, "rating 3 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"rating down from 2", 2, "", 0, 0, V::eCmdRatingDec, "rating 1 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"red dot on a red-dotted file removes it", 0, "", 31, 0, V::eCmdDotRed,
       "rating 0 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"red dot on a green-dotted file", 0, "", 32, 0, V::eCmdDotRed, "rating 0 label '' flag 13 dot 31 bookmark 0 pins 000"},
      {"blue dot on an undotted file", 0, "", 0, 0, V::eCmdDotBlue, "rating 0 label '' flag 13 dot 33 bookmark 0 pins 000"},
      {"next dot after green", 0, "", 32, 0, V::eCmdDotToggle, "rating 0 label '' flag 13 dot 33 bookmark 0 pins 000"},
      {"no dot", 0, "", 33, 0, V::eCmdDotNone, "rating 0 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"flag on", 0, "", 0, 0, V::eCmdFlagOn, "rating 0 label '' flag 11 dot 34 bookmark 0 pins 000"},
      {"next flag after on", 0, "", 0, 11, V::eCmdFlagToggle, "rating 0 label '' flag 12 dot 34 bookmark 0 pins 000"},
      {"flag off", 0, "", 0, 11, V::eCmdFlagOff, "rating 0 label '' flag 12 dot 34 bookmark 0 pins 000"},
      {"label 1 on an unlabelled file", 0, "", 0, 0, V::eCmdLabel1, "rating 0 label 'Red' flag 13 dot 34 bookmark 0 pins 000"},
      {"label 1 on its own label clears it", 0, "Red", 0, 0, V::eCmdLabel1,
       "rating 0 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"next label after Red", 0, "Red", 0, 0, V::eCmdLabelNext, "rating 0 label 'Green' flag 13 dot 34 bookmark 0 pins 000"},
      {"previous label before Green", 0, "Green", 0, 0, V::eCmdLabelPrev,
       "rating 0 label 'Red' flag 13 dot 34 bookmark 0 pins 000"},
      {"no label", 0, "Green", 0, 0, V::eCmdLabelNone, "rating 0 label '' flag 13 dot 34 bookmark 0 pins 000"},
      {"bookmark", 0, "", 0, 0, V::eCmdBookmarkToggle, "rating 0 label '' flag 13 dot 34 bookmark 1 pins 000"},
      {"green pin", 0, "", 0, 0, V::eCmdPinGreen, "rating 0 label '' flag 13 dot 34 bookmark 0 pins 010"},
  };
  Make();
  // There are 21 rows and each also looks at the following file, so at least 22 files are needed.
  // A table grown beyond 29 rows needs a larger number here.
  Give(30, 0);
  CRKTaskManager& tasks = *app_.GetTaskManager();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // Each case its own file, with a neighbour that must not change.
    const UINT file = order_[i], other = order_[i + 1];
    // Only values that differ from the unset state are written. This seeding comes before the
    // queue length is read, so it does not matter to the later counts whether it queues tasks of
    // its own.
    if (c.rating != 0) ASSERT_TRUE(engine->Metabase().SetRating(file, c.rating));
    if (*c.label) ASSERT_TRUE(engine->Metabase().SetLabel(file, CString(plat::FromUtf8(c.label).c_str())));
    CRKTaskCollection setter(false);
    if (c.dot) ASSERT_TRUE(setter.SetDot({file}, c.dot));
    if (c.flag) ASSERT_TRUE(setter.SetFlag({file}, c.flag));
    viewer_->SetCurrentFile(file);
    // Taken after the seeding, so undo has to bring back the seeded value and not the unset one:
    // the file dotted 31 goes to 34 and must return to 31.
    const std::string before = State(file), neighbour = State(other);
    const int queued = tasks.UndoQueueLength();
    EXPECT_EQ(apptest::UpdateCommand(*viewer_, c.command).enabled, 1);
    Command(c.command);
    const std::string after = State(file);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(State(other), neighbour);
    // One command has to queue exactly one task; with two, the single undo below would take back
    // only half of the change.
    EXPECT_EQ(tasks.UndoQueueLength(), queued + 1);
    EXPECT_EQ(apptest::UpdateCommand(*viewer_, 57643).enabled, 1);
    // 57643 is the viewer's undo command. Both the file's state and the queue length must return,
    // so the undone task may not stay counted.
    Command(57643);
    EXPECT_EQ(State(file), before);
    EXPECT_EQ(tasks.UndoQueueLength(), queued);
  }
}

TEST_F(ViewerCommandsTest, ATurnIsStoredAsATransformOfTheCurrentFileAndUndoneFromTheViewer) {
  struct Case {
    UINT command;
    const char* stored;
  };
  // Turns share the type 10 and differ in the signed angle, while mirror and flip have types of
  // their own and the angle 0.
  const Case cases[] = {{V::eCmdRotate90CW, "10/90 "}, {V::eCmdRotate90CCW, "10/-90 "}, {V::eCmdRotate180, "10/180 "},
                        {V::eCmdMirror, "20/0 "},      {V::eCmdFlip, "30/0 "}};
  Make();
  // Five cases and the neighbour of the last one make six files.
  Give(6, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].stored);
    const UINT file = order_[i];
    viewer_->SetCurrentFile(file);
    // Checked first, as a transform already present would make both the stored text and the undo
    // result meaningless.
    ASSERT_EQ(Transforms(file), "-");
    Command(cases[i].command);
    EXPECT_EQ(Transforms(file), cases[i].stored);
    EXPECT_EQ(Transforms(order_[i + 1]), "-");
    Command(57643);
    EXPECT_EQ(Transforms(file), "-");
  }
}

TEST_F(ViewerCommandsTest, TheImageWindowShowsTheTurnedPictureOnceTheEnginesEventArrives) {
  Make();
  Give(3, 1);
  const UINT file = order_[1];
  ASSERT_FALSE(viewer_->GetImageWnds().empty());
  CRKViewerImageWnd& image = *viewer_->GetImageWnds().front();
  // Reads the window again on every call, so the waiting loops below see the size change as
  // messages are handled. Whole numbers are enough for comparing.
  const auto size = [&] {
    const D2D1_SIZE_F shown = image.GetImageSize();
    return std::to_string(int(shown.width)) + "x" + std::to_string(int(shown.height));
  };
  // The picture has to be on the screen unturned first. Without this wait, the later change to
  // 16x24 could not be told from a first load that already used the stored turn.
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return size() == "24x16"; })) << size();
  // The engine's events reach the viewer as the application hands them on.
  VXEventQueueListener listener(4712, 0);
  listener.RegisterEvent(CRKEngine5::kEventGroup);
  ASSERT_TRUE(engine->EventQueue()->AddListener(&listener));
  // The queue holds a pointer to a local object, and a failed ASSERT returns early. Declared after
  // the listener, this guard runs before the listener is destroyed on every way out.
  auto leave = plat::MakeScopeExit([&] { engine->EventQueue()->RemoveListener(&listener); });
  // Flushes the queue, waits for at least one event and hands each to the viewer. If none comes in
  // time the loop does nothing, and the size check after it reports the failure.
  const auto relay = [&] {
    engine->EventQueue()->Flush();
    VXEventArray events;
    dxcachetest::PumpUntil([&] { return listener.GetEvents(events) && !events.empty(); });
    for (VXEvent& event : events) viewer_->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  };
  Command(V::eCmdRotate90CW);
  // The transform is already stored at this point, before the viewer has been told anything; the
  // window is expected to follow only after the relay.
  ASSERT_EQ(Transforms(file), "10/90 ");
  relay();
  EXPECT_TRUE(dxcachetest::PumpUntil([&] { return size() == "16x24"; })) << size();
  Command(57643);
  // Undo changes the transform in the engine as well, so its event needs handing on just as the
  // first one did.
  relay();
  EXPECT_TRUE(dxcachetest::PumpUntil([&] { return size() == "24x16"; })) << size();
}

TEST_F(ViewerCommandsTest, WithoutACurrentFileNoTaskIsMade) {
  Make();
  CRKTaskManager& tasks = *app_.GetTaskManager();
  const int queued = tasks.UndoQueueLength();
  // One command from each of four families: rating, dot, label and turn. The length is compared
  // after each, so a failure names the command that queued something.
  for (UINT command : {UINT(V::eCmdRating1 + 2), UINT(V::eCmdDotRed), UINT(V::eCmdLabel1), UINT(V::eCmdRotate90CW)}) {
    Command(command);
    EXPECT_EQ(tasks.UndoQueueLength(), queued) << command;
  }
  EXPECT_EQ(apptest::UpdateCommand(*viewer_, V::eCmdGotoFolder).enabled, 0);
  EXPECT_EQ(apptest::UpdateCommand(*viewer_, V::eCmdFileOpen).enabled, 0);
}

// The owner's notices, in order.
class ViewerOpenOwner : public CWnd {
 public:
  std::vector<WPARAM> codes;

 protected:
  // Keeps only the notice code from wParam and still passes the message on, so recording does not
  // change how the window behaves.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CRKViewerWnd::OwnerMessage()) codes.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A desktop of the test's own whose default application for JPEG pictures
// is the argument recorder; made in a fresh process before anything runs a
// thread or asks the desktop.
class ViewerOpenTest : public ViewerCommandsTest {
 protected:
  // When this is not the fresh process, nothing is built, not even the base fixture; TearDown and
  // the test body check the same flag. The desktop must come before the base SetUp.
  void SetUp() override {
    if (!testsupport::InFreshProcess()) {
      parent_ = true;
      return;
    }
    desktop_.emplace(recorderDir_, std::vector<std::string>{"image/jpeg"});
    ViewerCommandsTest::SetUp();
  }
  void TearDown() override {
    if (parent_) return;
    ViewerCommandsTest::TearDown();
    // The owner goes after the base fixture's teardown, because the viewer is created as its child
    // or owned window. The handle is null if the test stopped before creating it.
    if (opener_.m_hWnd) opener_.DestroyWindow();
  }
  // Uses EXPECT because a function returning a value cannot contain a fatal gtest assertion. The
  // id is then looked up by name.
  UINT Catalogue(const std::u16string& name) {
    CRKCatFile5 file(CString(name.c_str()), 0, folder);
    EXPECT_EQ(engine->AddFile(&file), 10001u);
    return Id(name.c_str());
  }

  bool parent_ = false;
  // Declared before the desktop that is given this folder. Members are destroyed in reverse order,
  // so the folder outlives its user.
  testsupport::TestFolder recorderDir_;
  std::optional<testsupport::DesktopTextHandler> desktop_;
  ViewerOpenOwner opener_;
};

TEST_F(ViewerOpenTest, TheDesktopsProgramOpensTheFileAndAFileNothingOpensLeavesTheViewerWithTheMessage) {
  if (parent_) return;
  // A script that, were it run, would leave a file behind.
  const std::string ran = dir.Posix("ran");
  dir.Write("pics/tool.sh", "#!/bin/sh\ntouch '" + ran + "'\n");
  // With the executable bit set, the refusal cannot be put down to a script that the system could
  // not have started anyway.
  ASSERT_EQ(::chmod(dir.Posix("pics/tool.sh").c_str(), 0755), 0);
  dir.Write("pics/notes.txt", "no program of this desktop opens text");
  const UINT script = Catalogue(u"tool.sh"), text = Catalogue(u"notes.txt");
  const UINT picture = order_[0];
  struct Case {
    const char* what;
    UINT file;
    std::string path;
    bool opens;
  };
  // names_ and ids_ run in parallel, while order_ is a different sequence. The name therefore has
  // to be found through the id's position in ids_.
  const std::string pictureName = plat::ToUtf8(names_[size_t(std::find(ids_.begin(), ids_.end(), picture) - ids_.begin())]);
  const Case cases[] = {
      {"a picture opens in the desktop's program", picture, dir.Posix("pics/" + pictureName), true},
      {"a type without a program", text, dir.Posix("pics/notes.txt"), false},
      {"a script is never run", script, dir.Posix("pics/tool.sh"), false},
  };
  Setting(CAppSettings::ePrefViewerOpenCloses, true);
  ASSERT_TRUE(opener_.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0));
  // Built by hand so that opener_ is the parent window and receives the notices. The owner only
  // records the request to close, so the same viewer goes on to serve the next two cases.
  viewer_ = std::make_unique<CRKViewerWnd>();
  ASSERT_TRUE(viewer_->CreateEx(0, nullptr, u"", WS_POPUP | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), &opener_, 101));
  viewer_->SetDisplayMode(CRKViewerWnd::eModeNormal, false);
  viewer_->SetFiles({picture, text, script}, picture, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    viewer_->SetCurrentFile(c.file);
    ASSERT_EQ(viewer_->GetCurrentFileId(), c.file);
    // Both recorders are emptied after the file change, leaving just what the open command causes.
    opener_.codes.clear();
    desktop_->Forget();
    // The command is enabled for all three files; a refusal comes only when it is carried out.
    EXPECT_EQ(apptest::UpdateCommand(*viewer_, V::eCmdFileOpen).enabled, 1);
    std::vector<std::string> shown;
    {
      DialogAnswers answers(IDOK);
      Command(V::eCmdFileOpen);
      // Copied out because the answers object ends with this block.
      shown = answers.shown;
    }
    // Other notices may arrive too, so the codes are searched for the closing one and not compared
    // as a whole.
    const bool asked = std::count(opener_.codes.begin(), opener_.codes.end(), WPARAM(CRKViewerWnd::eMsgClosed)) > 0;
    if (c.opens) {
      // The program runs on its own, so its record may appear some time after the command has
      // returned.
      ASSERT_TRUE(testsupport::Eventually([&] { return desktop_->Opened(); }));
      EXPECT_EQ(desktop_->OpenedFile(), c.path);
      EXPECT_TRUE(shown.empty());
      EXPECT_TRUE(asked);
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], "Cannot open " + c.path);
      EXPECT_FALSE(asked);
      EXPECT_FALSE(desktop_->Opened());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(ran));
}

}  // namespace
