// The toolkit's task dialog on the offscreen platform, driven by the
// toolkit's own clicks and keys: a dialog with every part (main
// instruction, content, footer with its icon, expanded information behind
// the details button, a verification check box, two command links and
// Yes/No/Cancel) places each part where it belongs at the width it was
// given, grows when its details open, and answers each button with its id,
// keeping the check box's state after the run; OnButtonClicked can keep it
// open; CreateCommandButtons overridden relabels Yes; Escape answers
// IDCANCEL only with Cancel or cancellation; a modeless dialog with a
// marquee bar and the callback timer hears the timer (and its reset) while
// the outer loop runs, shows what its setters give it meanwhile, and closes
// with Cancel; markup texts are drawn by the
// engine and their hyperlinks reach OnHyperlinkClicked; the input box sits
// under the content with its start text and keeps what it held when a
// button closed the dialog, and an override of its creation makes its own
// control there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/PromptScript.h"
#include "testsupport/Watchdog.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/XTPTaskDialog.h"
#include "win32/Sync.h"
#include "win32/WinApp.h"

using uiqttest::GuiProcess;
using uiqttest::PromptScript;

namespace {

// Ids for the two command links, chosen apart from IDYES, IDNO and IDCANCEL so that DoModal's
// result tells which button closed the dialog.
constexpr int kTaskFirstLink = 101, kTaskSecondLink = 102;

// Gives a control's rectangle measured from the top left corner of the dialog's window.
// GetWindowRect answers in screen coordinates, so subtracting the dialog's own corner makes the
// result independent of where the dialog was placed.
RECT TaskRectIn(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  RECT d{};
  GetWindowRect(dialog, &d);
  OffsetRect(&r, -d.left, -d.top);
  return r;
}

// Records what the dialog reports through its overridable handlers, so a test can compare the
// records after the dialog has closed. With refuseYes at 0 and yesLabel empty it changes nothing
// about how the dialog behaves.
class TaskProbe : public CXTPTaskDialog {
 public:
  using CXTPTaskDialog::CXTPTaskDialog;
  // Ids in the order the handler heard them. A click that was refused is recorded too.
  std::vector<int> clicked;
  std::vector<std::u16string> links;
  // Yes is refused this many times before it closes the dialog.
  int refuseYes = 0;
  // Text to put on the Yes button; while it is empty the button keeps the toolkit's own label.
  CString yesLabel;

  // Leaves bCloseDialog as the caller passed it except when it refuses Yes. The click is recorded
  // before that decision. With refuseYes at 1, the first Yes lowers it to 0 and keeps the dialog
  // open, and the second Yes goes through.
  void OnButtonClicked(int nButtonID, BOOL& bCloseDialog) override {
    clicked.push_back(nButtonID);
    if (nButtonID == IDYES && refuseYes > 0) {
      --refuseYes;
      bCloseDialog = FALSE;
    }
  }
  void OnHyperlinkClicked(LPCTSTR pszURL) override { links.push_back(pszURL); }
  int CreateCommandButtons() override {
    // The base class has to run first: it makes the buttons, and before that no Yes button is
    // there to relabel. Its count is returned unchanged because relabelling adds no button.
    const int made = CXTPTaskDialog::CreateCommandButtons();
    if (!yesLabel.IsEmpty()) ::SetDlgItemTextW(m_hWnd, IDYES, yesLabel);
    return made;
  }
};

// Gives the dialog one of each part the layout test looks for. The exact strings are compared
// again there, so a text changed here must be changed in that test's table as well.
void TaskFill(CXTPTaskDialog& d) {
  d.SetWindowTitle(u"Orvida");
  d.SetMainInstruction(u"Delete 3 files?");
  d.SetContent(u"The files are moved to the trash.");
  d.SetFooter(u"You can restore them from the trash.");
  d.SetFooterIcon(TD_INFORMATION_ICON);
  d.SetMainIcon(TD_WARNING_ICON);
  // Three lines, so that opening the details needs visibly more height.
  d.SetExpandedInformation(u"a.jpg\nb.jpg\nc.jpg");
  d.SetVerificationText(u"Do not ask again");
  // Turns the buttons added with AddButton into command links. The common Yes, No and Cancel
  // buttons stay ordinary push buttons, which the layout test checks by their missing arrow.
  d.EnableCommandLinks();
  d.AddButton(u"Delete them", kTaskFirstLink);
  d.AddButton(u"Keep them", kTaskSecondLink);
  d.SetCommonButtons(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON);
  // The width is in dialog units and not in pixels; the layout test converts it with MapDialogRect
  // before comparing.
  d.SetWidth(260);
}

// Holds the owner window and the script that plays the user's part. Declare it before the dialog
// in a test: locals are destroyed in reverse order, so the owner then outlives the dialog that
// points to it.
struct TaskWindows {
  TaskWindows() {
    owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(50, 50, 950, 750), nullptr,
                   0);
  }
  CWnd owner;
  // Shared by successive calls of Run, which is why Run empties its steps first.
  PromptScript script;

  // Runs the dialog modally with the steps, each given its window.
  INT_PTR Run(CXTPTaskDialog& d, std::vector<std::function<void(HWND)>> steps) {
    // Tests that loop over cases call Run repeatedly on one TaskWindows; without this the steps of
    // an earlier case, with their references to a dialog already gone, would be played again.
    script.steps.clear();
    // Wraps each step so that it gets the window handle at the time it runs, since the window does
    // not exist yet here. The step is copied, but the dialog is captured by reference and has to
    // live until the script is done.
    for (auto& step : steps)
      script.steps.push_back([&d, step] {
        // A step left over after the dialog has closed does nothing. The Escape test builds on
        // this: its second step runs its body only if the first one failed to close the dialog.
        if (d.m_hWnd) step(d.m_hWnd);
      });
    // The script has to be started before DoModal, which does not return until the dialog has
    // closed and so leaves no later moment to start it.
    script.Start();
    // Lives to the end of the function, so it covers the modal run and also the message loop after
    // it.
    testsupport::Watchdog watchdog("the task dialog", 120);
    const INT_PTR result = d.DoModal();
    // The dialog may close before the last step has had its turn. Messages are dispatched until
    // the script reports done, so no step is left to run into the next case, when the dialog it
    // refers to is gone. GetMessageW returning 0 or less also ends the loop.
    MSG msg{};
    while (!script.done && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return result;
  }
};

}  // namespace

// Works in two steps because the click on the details button has to be handled before its effect
// can be measured. The first step checks the closed layout and clicks; the second checks the
// opened layout and ends the dialog with No.
TEST_F(GuiProcess, ATaskDialogPlacesEveryPartAndOpensItsDetails) {
  if (!StartGuiProcess()) return;
  TaskWindows w;
  TaskProbe d(&w.owner);
  TaskFill(d);
  // Client rectangles with the details closed and open, filled by the steps through references and
  // compared once the dialog is gone.
  RECT before{}, after{};
  const INT_PTR result = w.Run(d, {[&](HWND dlg) {
                                     EXPECT_EQ(uiqttest::PromptText(dlg), u"Orvida");
                                     // The width set is the client's width.
                                     RECT width{0, 0, 260, 0};
                                     // Converts horizontal dialog units to pixels by the dialog's
                                     // font. With a base unit 8 pixels wide, for example, 260
                                     // units become 260 * 8 / 4 = 520 pixels, so no fixed pixel
                                     // width can be written here.
                                     MapDialogRect(dlg, &width);
                                     RECT client{};
                                     GetClientRect(dlg, &client);
                                     EXPECT_EQ(client.right, width.right);
                                     // The texts are what the controls hold, so the ampersand that
                                     // marks a mnemonic is part of the expected Yes and No labels,
                                     // while Cancel has none.
                                     const struct {
                                       int id;
                                       std::u16string text;
                                     } texts[] = {{kTaskDialogMainInstructionId, u"Delete 3 files?"},
                                                  {kTaskDialogContentId, u"The files are moved to the trash."},
                                                  {kTaskDialogFooterId, u"You can restore them from the trash."},
                                                  {kTaskDialogVerificationId, u"Do not ask again"},
                                                  {kTaskFirstLink, u"Delete them"},
                                                  {kTaskSecondLink, u"Keep them"},
                                                  {IDYES, u"&Yes"},
                                                  {IDNO, u"&No"},
                                                  {IDCANCEL, u"Cancel"},
                                                  {kTaskDialogExpandoId, u"Show details"}};
                                     for (const auto& t : texts) {
                                       HWND part = GetDlgItem(dlg, t.id);
                                       // A failed ASSERT returns from this lambda only. The rest
                                       // of this step is then skipped, but the next step still
                                       // clicks No and ends the dialog.
                                       ASSERT_NE(part, nullptr) << t.id;
                                       EXPECT_EQ(uiqttest::PromptText(part), t.text) << t.id;
                                       EXPECT_TRUE(IsWindowVisible(part)) << t.id;
                                       const RECT r = TaskRectIn(dlg, t.id);
                                       EXPECT_GE(r.left, 0) << t.id;
                                       EXPECT_LE(r.right, client.right) << t.id;
                                       EXPECT_LE(r.bottom, client.bottom) << t.id;
                                     }
                                     EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, kTaskDialogExpandedId)));
                                     // Command links show their arrow; the common buttons none.
                                     for (int id : {kTaskFirstLink, kTaskSecondLink, IDYES})
                                       EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(GetDlgItem(dlg, id)).hasImage,
                                                 id != IDYES)
                                           << id;
                                     // All these rectangles come from TaskRectIn and share one
                                     // origin, so they can be compared directly with each other.
                                     const RECT icon = TaskRectIn(dlg, kTaskDialogMainIconId);
                                     const RECT main = TaskRectIn(dlg, kTaskDialogMainInstructionId);
                                     const RECT content = TaskRectIn(dlg, kTaskDialogContentId);
                                     const RECT link1 = TaskRectIn(dlg, kTaskFirstLink);
                                     const RECT link2 = TaskRectIn(dlg, kTaskSecondLink);
                                     const RECT yes = TaskRectIn(dlg, IDYES), no = TaskRectIn(dlg, IDNO),
                                                cancel = TaskRectIn(dlg, IDCANCEL);
                                     const RECT check = TaskRectIn(dlg, kTaskDialogVerificationId);
                                     const RECT footer = TaskRectIn(dlg, kTaskDialogFooterId);
                                     const RECT footerIcon = TaskRectIn(dlg, kTaskDialogFooterIconId);
                                     // From here the parts are checked from top to bottom. The
                                     // comparisons with LE let two neighbours touch but not
                                     // overlap.
                                     EXPECT_LE(icon.right, main.left);
                                     EXPECT_LE(main.bottom, content.top);
                                     EXPECT_LE(content.bottom, link1.top);
                                     EXPECT_LE(link1.bottom, link2.top);
                                     EXPECT_LE(link2.bottom, yes.top);
                                     // The three common buttons share one row. Between them LT is
                                     // used, so here a real gap is demanded, where the stacked
                                     // parts may touch.
                                     EXPECT_EQ(yes.top, no.top);
                                     EXPECT_EQ(no.top, cancel.top);
                                     EXPECT_LT(yes.right, no.left);
                                     EXPECT_LT(no.right, cancel.left);
                                     EXPECT_LE(yes.bottom, check.top);
                                     EXPECT_LE(check.bottom, footer.top);
                                     EXPECT_LE(footerIcon.right, footer.left);
                                     EXPECT_EQ(footerIcon.top, footer.top);
                                     // Must be read before the click, which makes the dialog grow.
                                     GetClientRect(dlg, &before);
                                     uiqttest::PromptClick(GetDlgItem(dlg, kTaskDialogExpandoId));
                                   },
                                   [&](HWND dlg) {
                                     GetClientRect(dlg, &after);
                                     HWND expanded = GetDlgItem(dlg, kTaskDialogExpandedId);
                                     EXPECT_TRUE(IsWindowVisible(expanded));
                                     EXPECT_EQ(uiqttest::PromptText(GetDlgItem(dlg, kTaskDialogExpandoId)),
                                               u"Hide details");
                                     const RECT r = TaskRectIn(dlg, kTaskDialogExpandedId);
                                     // The details open between the content and the first command
                                     // link, so everything from the links down has to move to make
                                     // room.
                                     EXPECT_GE(r.top, TaskRectIn(dlg, kTaskDialogContentId).bottom);
                                     EXPECT_LE(r.bottom, TaskRectIn(dlg, kTaskFirstLink).top);
                                     uiqttest::PromptClick(GetDlgItem(dlg, IDNO));
                                   }});
  EXPECT_EQ(result, IDNO);
  // Opening the details changes the height alone; the width stays the one that was set.
  EXPECT_GT(after.bottom, before.bottom);
  EXPECT_EQ(after.right, before.right);
}

// Runs one dialog for each button and compares DoModal's result with the button's id. The box is
// ticked in two of the cases, once with a command link and once with a common button.
TEST_F(GuiProcess, EachTaskDialogButtonAnswersItsIdAndTheCheckBoxKeepsItsState) {
  if (!StartGuiProcess()) return;
  TaskWindows w;
  const struct {
    int button;
    bool tickBox;
  } cases[] = {{kTaskFirstLink, true}, {kTaskSecondLink, false}, {IDYES, false}, {IDNO, true}, {IDCANCEL, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // A fresh dialog for each case, so that recorded clicks and the check box start clean.
    TaskProbe d(&w.owner);
    TaskFill(d);
    std::vector<std::function<void(HWND)>> steps;
    // Ticking is a step of its own ahead of the closing click, because steps that come after the
    // dialog has closed are skipped.
    if (c.tickBox) steps.push_back([](HWND dlg) { uiqttest::PromptClick(GetDlgItem(dlg, kTaskDialogVerificationId)); });
    steps.push_back([&](HWND dlg) { uiqttest::PromptClick(GetDlgItem(dlg, c.button)); });
    EXPECT_EQ(w.Run(d, steps), c.button);
    // Asked after the window is gone, so the dialog object itself has to have kept the state.
    EXPECT_EQ(d.IsVerificationChecked() != FALSE, c.tickBox);
    // Ticking the box is not reported as a button. In the IDNO case two controls are clicked, yet
    // the record holds IDNO alone.
    EXPECT_EQ(d.clicked, std::vector<int>{c.button});
    EXPECT_EQ(d.m_hWnd, nullptr);
    // The owner has to be usable again after the modal run, and the next case uses the same owner.
    EXPECT_TRUE(w.owner.IsWindowEnabled());
  }
}

// Clicks Yes twice with one refusal set, so the dialog has to survive the first click and close
// with the second.
TEST_F(GuiProcess, OnButtonClickedCanKeepTheTaskDialogOpenAndCreateCommandButtonsRelabels) {
  if (!StartGuiProcess()) return;
  TaskWindows w;
  TaskProbe d(&w.owner);
  d.SetMainInstruction(u"Replace the file?");
  d.SetCommonButtons(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON);
  d.refuseYes = 1;
  d.yesLabel = u"Replace";
  // Starts false and is set only in the second step. Had the first click closed the dialog, that
  // step would be skipped and the check below would fail.
  bool openAfterYes = false;
  const INT_PTR result = w.Run(d, {[&](HWND dlg) {
                                     EXPECT_EQ(uiqttest::PromptText(GetDlgItem(dlg, IDYES)), u"Replace");
                                     // The label is set after the button was made, so the widget
                                     // on the screen is checked as well as the control's text.
                                     EXPECT_EQ(plat::ui::ControlWidgetOfWindowForTesting(GetDlgItem(dlg, IDYES)).text,
                                               u"Replace");
                                     uiqttest::PromptClick(GetDlgItem(dlg, IDYES));
                                   },
                                   [&](HWND dlg) {
                                     openAfterYes = IsWindowVisible(dlg) != FALSE;
                                     uiqttest::PromptClick(GetDlgItem(dlg, IDYES));
                                   }});
  EXPECT_TRUE(openAfterYes);
  EXPECT_EQ(result, IDYES);
  // The handler hears the refused click as well as the accepted one.
  EXPECT_EQ(d.clicked, (std::vector<int>{IDYES, IDYES}));
}

// Tries each set of buttons with both ways of cancelling, the Escape key and the close box. Where
// neither may close the dialog, the second step ends it with a button that is there.
TEST_F(GuiProcess, EscapeAnswersCancelOnlyWhereTheTaskDialogCanBeCancelled) {
  if (!StartGuiProcess()) return;
  TaskWindows w;
  const struct {
    const char* name;
    TASKDIALOG_COMMON_BUTTON_FLAGS buttons;
    bool cancellation;
    // Whether cancelling is expected to end the dialog: it does with a Cancel button, or without
    // one when cancellation is enabled.
    bool closes;
  } cases[] = {{"a Cancel button", TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON, false, true},
               {"no Cancel button", TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, false, false},
               {"cancellation enabled", TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool closeBox : {false, true}) {
      SCOPED_TRACE(closeBox ? "the close box" : "Escape");
      TaskProbe d(&w.owner);
      d.SetMainInstruction(u"Go on?");
      d.SetCommonButtons(c.buttons);
      d.EnableCancellation(c.cancellation);
      bool stayedOpen = false;
      const INT_PTR result = w.Run(d, {[&](HWND dlg) {
                                         // Escape goes to the control that has the focus, as a
                                         // real key would, and not to the dialog window, so the
                                         // dialog has to catch it on behalf of its controls.
                                         if (closeBox)
                                           plat::ui::CloseWidgetForTesting(dlg);
                                         else
                                           uiqttest::PromptEscape(GetFocus());
                                       },
                                       [&](HWND dlg) {
                                         // Reached only while the dialog still has its window,
                                         // because Run skips the steps of a closed dialog. The
                                         // flag therefore tells whether cancelling was ignored.
                                         stayedOpen = true;
                                         // Picks a button the case really has: OK in the first
                                         // case, No in the two with Yes and No.
                                         uiqttest::PromptClick(GetDlgItem(dlg, (c.buttons & TDCBF_OK_BUTTON) ? IDOK : IDNO));
                                       }});
      EXPECT_EQ(stayedOpen, !c.closes);
      // Where the dialog stayed open the result comes from the button clicked in the second step
      // and says nothing about cancelling.
      if (c.closes) EXPECT_EQ(result, IDCANCEL);
    }
  }
}

namespace {

// A modeless progress dialog: counts the callback timer's calls and resets
// the timer at the second; clicks Cancel once it has heard three calls and
// the marquee has moved.
class TaskProgress : public CXTPTaskDialog {
 public:
  using CXTPTaskDialog::CXTPTaskDialog;
  // What the dialog passed at each call. It runs parallel to ticks, where the same index holds the
  // system clock at that call, so the two can be compared.
  std::vector<DWORD> elapsed;
  std::vector<ULONGLONG> ticks;
  // Both steps start at -1. If the calls never came they would remain equal, and the test's check
  // that the marquee moved would fail.
  int marqueeAtFirstCall = -1;
  int marqueeAtCancel = -1;
  bool destroyed = false;
  bool created = false;
  std::u16string contentAtCancel;
  bool contentShown = false;

  void OnCreated() override { created = true; }
  // The number of recorded calls decides what happens, so the current call is recorded first. The
  // third call reads what the test needs and then closes the dialog.
  void OnTimer(DWORD dwMilliSeconds, BOOL& bReset) override {
    elapsed.push_back(dwMilliSeconds);
    ticks.push_back(GetTickCount64());
    if (elapsed.size() == 1) {
      marqueeAtFirstCall = m_marqueeStep;
      // A setter while the dialog shows changes what it shows.
      SetContent(u"File 2 of 3");
    }
    // Makes the dialog count from this call on. With calls 200 ms apart, for example, the third
    // would hear about 200 and not about 600.
    if (elapsed.size() == 2) bReset = TRUE;
    if (elapsed.size() == 3) {
      // The marquee step and the content are read before Cancel is clicked, since the click ends
      // the dialog and its controls go with it.
      marqueeAtCancel = m_marqueeStep;
      contentAtCancel = uiqttest::PromptText(::GetDlgItem(m_hWnd, kTaskDialogContentId));
      contentShown = ::IsWindowVisible(::GetDlgItem(m_hWnd, kTaskDialogContentId)) != FALSE;
      uiqttest::PromptClick(::GetDlgItem(m_hWnd, IDCANCEL));
    }
  }
  void OnDestroyed() override { destroyed = true; }
};

}  // namespace

// Nothing here clicks from outside: the dialog closes itself from its third timer call, and the
// test pumps messages until that has happened.
TEST_F(GuiProcess, AModelessTaskDialogHearsItsTimerWhileTheOuterLoopRunsAndClosesWithCancel) {
  if (!StartGuiProcess()) return;
  CWinApp app;
  TaskWindows w;
  TaskProgress d(&w.owner);
  d.SetMainInstruction(u"Copying files");
  // This is the button that OnTimer clicks, so the dialog cannot do without it.
  d.SetCommonButtons(TDCBF_CANCEL_BUTTON);
  d.ShowProgressBar(TRUE, TRUE);
  d.SetProgressBarMarquee(TRUE, 10);
  // Needed for OnTimer to be called at all. Without it nothing would click Cancel and the loop
  // below would not come to its end.
  d.EnableCallbackTimer();
  // Unlike DoModal, Create returns while the dialog is still open, so the checks that follow see
  // it on the screen.
  ASSERT_TRUE(d.Create(&w.owner));
  EXPECT_TRUE(d.created);
  EXPECT_TRUE(IsWindowVisible(d.m_hWnd));
  // The owner stays usable beside a modeless dialog.
  EXPECT_TRUE(w.owner.IsWindowEnabled());
  testsupport::Watchdog watchdog("the modeless task dialog", 120);
  // Closing the dialog clears m_hWnd, which ends the loop; AfxPumpMessage ends it too when it
  // returns FALSE on WM_QUIT.
  while (d.m_hWnd && AfxPumpMessage()) {
  }
  EXPECT_EQ(d.m_hWnd, nullptr);
  EXPECT_TRUE(d.destroyed);
  // A modeless dialog has no DoModal result, so the button that closed it is asked for here.
  EXPECT_EQ(d.GetSelectedButtonId(), IDCANCEL);
  // An ASSERT, because the checks below read the entries 0 to 2.
  ASSERT_GE(d.elapsed.size(), 3u);
  EXPECT_LT(d.elapsed[0], d.elapsed[1]);
  // After the reset at the second call the count starts from there.
  EXPECT_LE(d.elapsed[2], d.ticks[2] - d.ticks[0]);
  EXPECT_GT(d.marqueeAtCancel, d.marqueeAtFirstCall);
  EXPECT_EQ(d.contentAtCancel, u"File 2 of 3");
  EXPECT_TRUE(d.contentShown);
}

// The main instruction is plain and the content is markup in the same dialog, which shows that the
// choice is made for each text separately.
TEST_F(GuiProcess, MarkupTextsAreDrawnByTheEngineAndTheirHyperlinksReachTheDialog) {
  if (!StartGuiProcess()) return;
  TaskWindows w;
  TaskProbe d(&w.owner);
  d.EnableMarkup();
  d.SetMainInstruction(u"Plain words");
  // The link's Tag, not its visible words, is the string that OnHyperlinkClicked is expected to
  // receive.
  d.SetContent(u"<TextBlock><Hyperlink Tag='help:catalogue'>Read more</Hyperlink></TextBlock>");
  d.SetCommonButtons(TDCBF_OK_BUTTON);
  const INT_PTR result = w.Run(d, {[&](HWND dlg) {
                                     // Markup is drawn by the dialog; the plain text stays a static.
                                     EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, kTaskDialogContentId)));
                                     EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, kTaskDialogMainInstructionId)));
                                     // The hidden content control still has its rectangle, and the
                                     // test takes it as the place where the markup is drawn.
                                     const RECT content = TaskRectIn(dlg, kTaskDialogContentId);
                                     RECT screen{};
                                     GetWindowRect(dlg, &screen);
                                     // Turns the dialog's corner and the content's offset back
                                     // into a screen position, 4 pixels inside the text. A dialog
                                     // at (100, 80) with its content at (50, 40) gives (154, 124).
                                     const POINT at{screen.left + content.left + 4, screen.top + content.top + 4};
                                     // The mouse events go to the dialog's own window, since it
                                     // draws the markup; the hidden static could not take the
                                     // click.
                                     plat::ui::SendMouseEventForTesting(dlg, {5, 0, 0, at, 900});
                                     plat::ui::SendMouseEventForTesting(dlg, {2, 1, 1, at, 1000});
                                     plat::ui::SendMouseEventForTesting(dlg, {3, 1, 0, at, 1050});
                                   },
                                   [&](HWND dlg) { uiqttest::PromptClick(GetDlgItem(dlg, IDOK)); }});
  EXPECT_EQ(result, IDOK);
  // One click has to report the link exactly once.
  EXPECT_EQ(d.links, std::vector<std::u16string>{u"help:catalogue"});
}

namespace {

// Makes a control of its own as the input box, or fails to.
class TaskInputProbe : public CXTPTaskDialog {
 public:
  using CXTPTaskDialog::CXTPTaskDialog;
  bool own = false;
  BOOL CreateInputBox() override {
    if (!own) return CXTPTaskDialog::CreateInputBox();
    // The place worked out by the dialog, so that a control made here fits between the content and
    // the buttons.
    const RECT& r = m_inputBoxRect;
    // The handle has to be stored in m_hInputBox, through which the dialog knows its input box.
    // For a child window the menu argument carries the control id; 544 is used by this control
    // alone, so the test can find it.
    m_hInputBox = CreateWindowExW(0, u"EDIT", m_strInputBoxText, WS_CHILD | WS_VISIBLE | ES_PASSWORD, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, m_hWnd, reinterpret_cast<HMENU>(544), nullptr,
                                  nullptr);
    return m_hInputBox ? TRUE : FALSE;
  }
};

}  // namespace

// Runs the same checks on the dialog's own edit and on one made by an override: the place, the
// start text, reading while open and reading after the close.
TEST_F(GuiProcess, TheInputBoxSitsUnderTheContentAndKeepsWhatItHeldWhenAButtonClosed) {
  if (!StartGuiProcess()) return;
  TaskWindows w;
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "its own control" : "the dialog's edit");
    // Looking the box up by the id expected for this round shows which of the two controls was
    // made.
    const int id = own ? 544 : kTaskDialogInputBoxId;
    TaskInputProbe d(&w.owner);
    d.own = own;
    d.SetMainInstruction(u"Name the copy");
    d.SetContent(u"The copy goes beside the file.");
    d.SetCommonButtons(TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
    d.ShowInputBox();
    d.SetInputBoxText(u"copy of a.jpg");
    std::u16string shown;
    bool below = false, password = false;
    const INT_PTR result = w.Run(d, {[&](HWND dlg) {
                                       HWND box = GetDlgItem(dlg, id);
                                       ASSERT_NE(box, nullptr);
                                       shown = uiqttest::PromptText(box);
                                       below = TaskRectIn(dlg, id).top >= TaskRectIn(dlg, kTaskDialogContentId).bottom &&
                                               TaskRectIn(dlg, id).bottom <= TaskRectIn(dlg, IDOK).top;
                                       // The password style is set only by the override, so it
                                       // tells the two controls apart.
                                       password = (GetWindowLongPtrW(box, GWL_STYLE) & ES_PASSWORD) != 0;
                                       // The text is changed on the control itself and not through
                                       // SetInputBoxText, so the dialog has to read it back from
                                       // the control.
                                       SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"b.jpg"));
                                       EXPECT_EQ(std::u16string(d.GetInputBoxText().GetString()), u"b.jpg");
                                       uiqttest::PromptClick(GetDlgItem(dlg, IDOK));
                                     }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, u"copy of a.jpg");
    EXPECT_TRUE(below);
    EXPECT_EQ(password, own);
    // The control is gone by now, so the text has to have been saved when OK closed the dialog.
    EXPECT_EQ(std::u16string(d.GetInputBoxText().GetString()), u"b.jpg");
  }
}
