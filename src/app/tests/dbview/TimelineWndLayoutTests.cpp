// The timeline window laid out in rows (the main axis horizontal: years
// from left to right, their months in the row below, the horizontal bar and
// the wheel moving along it), the find marks with their colour, the hot
// node under the pointer, the live preview of the configuration through
// the registered message of the property editor, and the hot keys of the
// timeline's menu.
#include <gtest/gtest.h>

#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/tests/dbview/TimelineWndTestSupport.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "src/app/tests/preferences/PropertyEditorTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Keyboard.h"

namespace {

// The find test sets these two itself. They lie much further apart than the tolerance of 6 used
// below, so a node filled with one can't pass for the other.
constexpr COLORREF kLayoutTestsBack = RGB(30, 30, 90), kLayoutTestsHot = RGB(230, 200, 30);
// No test sets this one: the window has to paint its find marks in it unasked, so a change of that
// colour in the window has to be repeated here.
constexpr COLORREF kLayoutTestsFindMatch = RGB(0xFF, 0x80, 0x20);

// The node gets the scroll offset as arguments, so the rectangle holds only for the scroll
// position at the time of the call. After scrolling it has to be asked for again; the wheel check
// compares an old one with a new one on purpose.
CRect LayoutTestsRect(const CTimelineWnd& w, const CTimelineWndNode* node) {
  const CPoint scroll = w.ScrollPos();
  return node->GetRect(scroll.x, scroll.y);
}

// True only when each pixel of a small patch near the lower right corner has the colour. For a
// node whose right is 100 and bottom 40 the patch spans x 88 to 95 and y 35 to 36, and all 16
// pixels must match.
bool LayoutTestsFilled(const smallcontrolstest::Picture& picture, const CRect& rect, COLORREF colour) {
  const CRect area(rect.right - 12, rect.bottom - 5, rect.right - 4, rect.bottom - 3);
  return picture.Count(area, [&](COLORREF c) { return smallcontrolstest::Near(c, colour, 6); }) ==
         area.Width() * area.Height();
}

// Walks the tree from the root's first successor, so the root itself is not looked at, and
// collapsed nodes count as well. The order is that of the tree, and each entry ends in a blank:
// expected texts need the trailing blank, and no marks give an empty text.
std::string LayoutTestsMarked(const CTimelineWnd& w) {
  std::string text;
  for (VXGroupBase* base = VXGroupBase::NextGroup(w.Root()); base; base = VXGroupBase::NextGroup(base)) {
    auto* node = static_cast<CTimelineWndNode*>(base);
    if (node->Has(CTimelineWndNode::eFlagFindMatch))
      text += timelinetest::Utf8(static_cast<CTimelineWndNode*>(node->Parent())->Name()) + "/" +
              timelinetest::Utf8(node->Name()) + " ";
  }
  return text;
}

}  // namespace

TEST(TimelineWndLayout, InRowsTheYearsRunRightwardsAndTheMainAxisIsHorizontal) {
  // The body runs only where this returns true; elsewhere the test leaves at once, before a window
  // is made.
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  w.SetVertical(false);
  for (size_t i = 0; i < w.Root()->ChildCount(); ++i) w.Root()->ChildAt(i)->SetExpanded(true, false);
  // The loop above changes the nodes and not the window, so the layout is renewed before the first
  // rectangle is read.
  w.Relayout();
  const CTimelineWndNode* root = w.Root();
  // Each year is compared with its left neighbour, hence the start at 1. Equal edges mean neither
  // a gap nor an overlap between two years.
  for (size_t i = 1; i < root->ChildCount(); ++i) {
    const CRect before = LayoutTestsRect(w, root->ChildAt(i - 1)), rect = LayoutTestsRect(w, root->ChildAt(i));
    EXPECT_EQ(rect.left, before.right) << timelinetest::Utf8(root->ChildAt(i)->Name());
    EXPECT_EQ(rect.top, before.top);
  }
  // Taken while nothing is scrolled yet; the check after the wheel measures the shift from this
  // rectangle.
  const CRect year = LayoutTestsRect(w, rig.Node({"2005"}));
  const CRect may = LayoutTestsRect(w, rig.Node({"2005", "May"}));
  const CRect december = LayoutTestsRect(w, rig.Node({"2005", "December"}));
  EXPECT_EQ(may.top, year.bottom) << "the months are the row below the years";
  EXPECT_EQ(may.left, year.left);
  EXPECT_EQ(december.right, year.right) << "a year spans its months";
  // Windows reads the size and the mask before it fills in the rest, so both have to be set on
  // entry.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(::GetScrollInfo(w.GetSafeHwnd(), SB_HORZ, &info));
  // The bar's maximum is the last position and not the length: an extent of 1000 gives 999.
  EXPECT_EQ(info.nMax, w.Root()->m_nExtent - 1);
  // SB_LINEDOWN has the same value as SB_LINERIGHT, so on the horizontal bar this is one line to
  // the right.
  w.SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(w.ScrollPos(), CPoint(w.LineStep(), 0));
  // The wheel's distance travels in the high word. One notch towards the user is -120, which the
  // cast turns into 0xFF88 so that the sign survives the packing. That notch is expected to add
  // one line step to the one already scrolled.
  w.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(5, 5));
  EXPECT_EQ(w.ScrollPos(), CPoint(2 * w.LineStep(), 0)) << "the wheel moves along the main axis";
  EXPECT_EQ(LayoutTestsRect(w, rig.Node({"2005"})).left, year.left - 2 * w.LineStep());
  // No Relayout follows: SetVertical has to leave the rectangles in the new arrangement by itself.
  w.SetVertical(true);
  const CRect column = LayoutTestsRect(w, rig.Node({"2005", "May"}));
  EXPECT_EQ(column.left, LayoutTestsRect(w, rig.Node({"2005"})).right) << "back in columns";
}

TEST(TimelineWndLayout, FoundNodesAreMarkedAndPaintedInTheFindColourAndHotOnesInTheHotColour) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.VXPGetProperty(CTimelineWnd::ePropBkColor)->SetColor(static_cast<DWORD>(kLayoutTestsBack));
  w.VXPGetProperty(CTimelineWnd::ePropBkColorHl)->SetColor(static_cast<DWORD>(kLayoutTestsHot));
  w.VXPGetProperty(CTimelineWnd::ePropShowCounts)->SetBool(false);
  w.SetActive(true);
  // Blanks around the text and the case of its letters must not matter: this has to find June and
  // July, also in years that nobody has expanded yet.
  w.FindText(u"  ju ");
  EXPECT_EQ(LayoutTestsMarked(w), "1850/June 2005/June 2006/July 2011/June 2021/July ");
  rig.Node({"2005"})->SetExpanded(true, false);
  w.Relayout();
  // Read after the Relayout, since the months of 2005 take part in the layout from then on. The
  // year 2006 carries no find mark itself, only its July does, so the hot colour has no rival
  // there.
  const CPoint hot = LayoutTestsRect(w, rig.Node({"2006"})).CenterPoint();
  w.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(hot.x, hot.y));
  EXPECT_EQ(w.HotNode(), rig.Node({"2006"}));
  const smallcontrolstest::Picture picture = smallcontrolstest::Grab(w, rig.Folder(), "timeline-find.png");
  EXPECT_TRUE(LayoutTestsFilled(picture, LayoutTestsRect(w, rig.Node({"2005", "June"})), kLayoutTestsFindMatch));
  // The counter-check: May stands in the same expanded year as June but does not match, so it must
  // keep the plain background.
  EXPECT_TRUE(LayoutTestsFilled(picture, LayoutTestsRect(w, rig.Node({"2005", "May"})), kLayoutTestsBack));
  EXPECT_TRUE(LayoutTestsFilled(picture, LayoutTestsRect(w, rig.Node({"2006"})), kLayoutTestsHot));
  // Leaving has to clear two things, the window's hot node and the flag on the node itself.
  w.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(w.HotNode(), nullptr);
  EXPECT_FALSE(rig.Node({"2006"})->Has(CTimelineWndNode::eFlagHot));
  // From a focused node the search goes on after it and wraps round to it.
  w.FocusNode(rig.Node({"2010"})->ID());
  // A match may lie anywhere in the name, here at its end. The expected list holds months before
  // 2010 as well as after it, and none of the marks of the earlier search.
  w.FindText(u"ber");
  EXPECT_EQ(LayoutTestsMarked(w), "2005/December 2008/September 2010/November 2011/October 2021/December ");
  w.FindText(u"");
  EXPECT_EQ(LayoutTestsMarked(w), "");
}

TEST(TimelineWndLayout, TheEditorsPreviewMessageAppliesItsSettingsAtOnce) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  w.FocusNode(rig.Node({"2011"})->ID());
  // The cast picks the settings part of the window and copies it, so the change on the next line
  // stays in the copy until the editor sends it.
  VXPropertyHandler edited(static_cast<const VXPropertyHandler&>(w));
  edited.VXPGetProperty(CTimelineWnd::ePropShowQuarters)->SetBool(true);
  {
    // Presses Defaults and then Cancel, without Apply; the window must not have changed after
    // that.
    VXPropertyEditorDlg dialog(u"test.timeline", u"", edited.VXPGetPropertyContainers(), true, true, &w);
    editortest::RunEditor(dialog, {}, {VXPropertyEditorDlg::kIDDefaults, IDCANCEL});
  }
  EXPECT_EQ(rig.Node({"2011", "Q2"}), nullptr) << "only Apply carries the edited settings";
  // This editor ends with Cancel too, yet the quarters stay: closing the dialog takes back nothing
  // that Apply has sent. Putting the old settings back is left to the configure command, tested
  // further down.
  EXPECT_EQ(editortest::ApplyThroughEditor(w, edited.VXPGetPropertyContainers()), IDCANCEL);
  EXPECT_NE(rig.Node({"2011", "Q2", "June"}), nullptr);
  EXPECT_EQ(rig.Focused(), "2011") << "the preview keeps the state";
  EXPECT_TRUE(w.GetBool(CTimelineWnd::ePropShowQuarters));
}

TEST(TimelineWndLayout, AHotKeyOfTheTimelinesMenuBecomesItsCommandAtTheMainWindow) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  w.SetFocus();
  const auto press = [&](UINT key, bool ctrl) {
    // In the keyboard state the bit 0x80 of a key's byte means that it is down. The table is set
    // before the message is handed over and emptied afterwards, so that no press leaves Ctrl down
    // for the next.
    BYTE keys[256] = {};
    if (ctrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG msg{w.m_hWnd, WM_KEYDOWN, key, 1, 0, {}};
    const BOOL taken = w.PreTranslateMessage(&msg);
    const BYTE none[256] = {};
    ::SetKeyboardState(none);
    return taken;
  };
  EXPECT_FALSE(press('K', false)) << "K alone is no hot key";
  EXPECT_TRUE(press('K', true));
  std::vector<WPARAM>& commands = rig.Program().HostWindow().commands;
  // The command arrives through the message loop, so it has to be pumped before the list is
  // compared. The exact comparison also shows that the K without Ctrl sent nothing.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return !commands.empty(); }));
  EXPECT_EQ(commands, (std::vector<WPARAM>{CTimelineWnd::kCmdConfigure}));
}

// The configure command opens the property editor over the window's own
// settings: Apply previews them, Cancel puts the earlier ones back, OK keeps
// them; either way they are stored under the window's name.
TEST(TimelineWndLayout, ConfigurePreviewsOnApplyRestoresOnCancelAndStoresWhatOkKeeps) {
  if (!testsupport::InFreshProcess()) return;
  timelinetest::Rig rig;
  ASSERT_TRUE(rig.ready);
  CTimelineWnd& w = rig.window;
  w.SetActive(true);
  ASSERT_FALSE(w.GetBool(CTimelineWnd::ePropShowQuarters));
  CString caption;
  bool previewed = false;
  // Builds the function that stands in for running the dialog. The button is captured by value
  // because the inner function outlives this call; the other captures refer to the test's locals,
  // which live until both commands are done.
  const auto editQuarters = [&](INT_PTR button) {
    return [&, button](VXPropertyEditorDlg& dialog) -> INT_PTR {
      return editortest::RunEditor(
          dialog,
          [&](VXPropertyEditorDlg& d) {
            d.GetWindowText(caption);
            VXProperty* quarters = nullptr;
            for (VXPropertyContainer* copy : d.GetEditedContainers())
              if (!quarters) quarters = copy->GetProperty(CTimelineWnd::ePropShowQuarters);
            if (!quarters) return false;
            quarters->SetBool(true);
            // Until this press only the editor's copy of the property has changed.
            editortest::PressEditorButton(d, VXPropertyEditorDlg::kIDApply);
            // Looked up while the dialog is still open: after Cancel the quarters are gone again
            // and a preview could no longer be told from none.
            previewed = rig.Node({"2011", "Q2", "June"}) != nullptr;
            return true;
          },
          {static_cast<int>(button)});
    };
  };
  w.SetConfigureRunnerForTesting(editQuarters(IDCANCEL));
  // SendMessage returns only after the command has run, editor included, so the results can be
  // read on the next line.
  w.SendMessage(WM_COMMAND, CTimelineWnd::kCmdConfigure);
  EXPECT_TRUE(previewed) << "Apply shows the quarters at once";
  EXPECT_EQ(caption, CString(u"Configure the Timeline"));
  EXPECT_FALSE(w.GetBool(CTimelineWnd::ePropShowQuarters)) << "Cancel puts the earlier settings back";
  EXPECT_EQ(rig.Node({"2011", "Q2"}), nullptr);
  // A second window object takes its settings from the store under that name, so this checks what
  // was stored and not what the open window holds.
  EXPECT_FALSE(CTimelineWnd(u"TagDefault").GetBool(CTimelineWnd::ePropShowQuarters));

  // Without this reset the true from the first round would hide a missing preview in the second.
  previewed = false;
  w.SetConfigureRunnerForTesting(editQuarters(IDOK));
  w.SendMessage(WM_COMMAND, CTimelineWnd::kCmdConfigure);
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(w.GetBool(CTimelineWnd::ePropShowQuarters)) << "OK keeps them";
  EXPECT_NE(rig.Node({"2011", "Q2", "June"}), nullptr);
  EXPECT_TRUE(CTimelineWnd(u"TagDefault").GetBool(CTimelineWnd::ePropShowQuarters)) << "and they are stored";
}
