// The property grid over real property containers on the offscreen
// platform: a lone container flat and three in categories, hidden
// templates left out; the copy modes read back from the clipboard; a
// read-only template and a validator keep a row from being edited, an
// edit is parsed into the property (text of the wrong kind refused), and a
// row shows its property's value again on request; the property editor
// dialog sends its live values to a recording window and hands the edited
// values to the caller's containers on OK only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/preferences/PropertyGridTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Eventually.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/SurfacePixels.h"
#include "ui/AfxRes.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "ui/WinUser.h"

namespace {

using gridtest::GridRig;
using gridtest::GridSettings;
using gridtest::GridUtf8;

// A validator that keeps one property from being edited and notes changes.
class GridValidator : public VXPropertyXTPGridValidator {
 public:
  using VXPropertyXTPGridValidator::VXPropertyXTPGridValidator;
  // Refuses the one row whose id is in refused and otherwise leaves the answer to the base class,
  // so a row with a read-only template stays closed whatever refused holds. With refused at its
  // starting 0, the base rule alone decides for a row whose id is not 0.
  bool CanEdit(VXPropertyXTPGridItem* item) override {
    return item->GetID() != refused && VXPropertyXTPGridValidator::CanEdit(item);
  }
  // Notes the ids in the order of the commits. The tests compare the whole list, so a refused edit
  // that still sent a change, or one commit told twice, would show as an extra entry.
  void OnValueChanged(VXPropertyXTPGridItem* item) override { changed.push_back(item->GetID()); }
  UINT refused = 0;
  std::vector<UINT> changed;
};

// The owner told of the editor's Apply: the Name of the copies each time.
class GridLiveRecorder : public CWnd {
 public:
  // Gets one entry per message heard. The test clears it before each dialog, so a round's list
  // holds that round's entries alone.
  std::vector<std::string> names;

 protected:
  // Anything that is not the editor's message with a wParam of 0 goes on to the base class. The
  // record is read while the message is being handled and the name is copied into a string, so
  // nothing that points into the dialog is kept afterwards.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != VXPropertyEditorDlg::NotifyMessage() || wParam != 0) return CWnd::WindowProc(message, wParam, lParam);
    const auto* record = reinterpret_cast<const VXPropertyEditorDlg::SNotify*>(lParam);
    // Id 1 is looked up in the dialog's own edited containers, not in the caller's. That is how
    // the test can see the new text while the caller's property still holds the old one.
    names.push_back(GridUtf8(record->pDialog->GetEditedContainers().front()->GetProperty(1)->GetString()));
    return 0;
  }
};

}  // namespace

TEST(VXPropertyXTPGrid, ALoneContainerIsFlatAndSeveralGetACategoryEachWithoutHiddenRows) {
  // Each test starts with this gate, and no rig is built before it. A false answer ends the body
  // here with nothing checked in this process, so checks and setup belong below the line.
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  EXPECT_EQ(rig.grid.GetHelpHeight(), VXPropertyXTPGrid::kDefaultHelpHeight);
  // The same container is loaded alone and then with the others, and only the second time does a
  // [General] row appear. A lone container does have a category in the grid's tree, as the fill
  // test further down shows; it is the view that has no row for it.
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  EXPECT_EQ(rig.Rows(), std::vector<std::string>({"Name=Alpha", "Count=7", "Id=42"}));
  rig.grid.LoadContainers(rig.settings.All());
  EXPECT_EQ(rig.Rows(), std::vector<std::string>({"[General]", "Name=Alpha", "Count=7", "Id=42", "[Colours]",
                                                  "Colour=Red", "[Extra]", "Note=none"}));
  VXPropertyXTPGridItem* name = rig.grid.FindItemByID(1);
  ASSERT_TRUE(name);
  // The search text includes the end of the opening tag and the whole closing tag, so the
  // description must be the full content of the element and not just a part of some longer text.
  EXPECT_NE(GridUtf8(name->GetDescription()).find(">What it is called</TextBlock>"), std::string::npos)
      << "the help pane's markup holds the description";
  // A comparison of pointers: the row works on the handler's own property and not on a copy of it.
  EXPECT_EQ(name->GetProperty(), rig.settings.VXPGetProperty(1));
  EXPECT_FALSE(rig.grid.FindItemByID(3)) << "a hidden template has no row";
  EXPECT_FALSE(rig.grid.FindItemByID(99));

  // A value changed behind the grid shows on request.
  rig.settings.VXPGetProperty(5)->SetString(u"Blue");
  // SetString goes past the grid. UpdateItemValue has the row take the value from its property
  // again, so a row still holding "Red" would fail the next check.
  rig.grid.UpdateItemValue(rig.grid.FindItemByID(5));
  EXPECT_EQ(GridUtf8(rig.grid.FindItemByID(5)->GetValue()), "Blue");
}

TEST(VXPropertyXTPGrid, TheCopyModesPutTheValueAloneOrCaptionAndValueOnTheClipboard) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  const struct {
    int mode;
    std::string copied;
  } cases[] = {{VXPropertyXTPGrid::eCopyValue, "Alpha"}, {VXPropertyXTPGrid::eCopyCaptionAndValue, "Name\tAlpha"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("copy mode " + std::to_string(c.mode));
    // The clipboard gets a known text in each round. If the command copied nothing, "before" would
    // still be there, and the first round's text cannot pass for the second's.
    ASSERT_TRUE(rig.program.App().GetClipboardManager()->CopyText(u"before"));
    rig.grid.SetCopyMode(c.mode);
    // The copy command works on the selected row, so the selection has to be made before the
    // command is sent.
    rig.grid.FindItemByID(1)->Select();
    EXPECT_TRUE(rig.grid.OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(rig.Copied(), c.copied);
  }
  // Without a copy mode the command is left to others.
  rig.grid.SetCopyMode(VXPropertyXTPGrid::eCopyNone);
  // FALSE from OnCmdMsg means not handled, which lets the command routing offer it to the next
  // target.
  EXPECT_FALSE(rig.grid.OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr));
}

// A folder or file row shows its POSIX path and takes one typed in either
// form; the property keeps the Windows path the program works with.
TEST(VXPropertyXTPGrid, APathRowShowsThePosixPathAndTakesOneTypedInEitherForm) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler paths;
  paths.AddTemplate(VXPropertySchema::TypePath, 1, 0, u"Folder", 0, 0, u"", u"");
  paths.AddTemplate(VXPropertySchema::TypeFileName, 2, 0, u"File", 0, 0, u"", u"");
  // A Windows file name cannot hold a colon, so the stored form differs from the POSIX name. The
  // test takes it from plat::WindowsNameOf and builds the expected property text from it, which
  // keeps the substitute out of the test itself.
  const std::u16string colon = plat::WindowsNameOf("12:30 shots");
  paths.VXPGetProperty(1)->SetString(CString((u"C:\\home\\ann\\" + colon + u"\\").c_str()));
  paths.VXPGetProperty(2)->SetString(u"C:\\home\\ann\\user.dic");
  rig.grid.LoadContainers({paths.VXPGetPropertyContainer(0)});
  EXPECT_EQ(rig.Rows(), (std::vector<std::string>{"Folder=/home/ann/12:30 shots/", "File=/home/ann/user.dic"}));

  // In the first case the typed POSIX path comes back unchanged in the row, while the property
  // gets drive, backslashes and the substituted colon. In the second the Windows path is kept as
  // typed and the row turns it into /srv/photos/.
  const struct {
    const char16_t* typed;
    std::string kept, shown;
  } cases[] = {
      {u"/srv/photos/12:30 shots/", "C:\\srv\\photos\\" + plat::ToUtf8(colon) + "\\", "/srv/photos/12:30 shots/"},
      {u"C:\\srv\\photos\\", "C:\\srv\\photos\\", "/srv/photos/"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(rig.Edit(1, c.typed));
    EXPECT_EQ(GridUtf8(paths.VXPGetProperty(1)->GetString()), c.kept) << plat::ToUtf8(c.typed);
    EXPECT_EQ(GridUtf8(rig.grid.FindItemByID(1)->GetValue()), c.shown) << plat::ToUtf8(c.typed);
  }
  // The handler is declared after the rig and is therefore destroyed before it. Emptying the grid
  // here drops the rows while the properties they point to still exist.
  rig.grid.ResetContent();
}

TEST(VXPropertyXTPGrid, ReadOnlyRowsAndAValidatorsRefusalKeepAValueAndEditsAreParsedIntoTheProperty) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  // Edit answers false when no editor opens. The property is checked as well, since that answer
  // alone would not show that 42 was left as it was.
  EXPECT_FALSE(rig.Edit(4, u"43")) << "a read-only template opens no editor";
  EXPECT_TRUE(rig.grid.FindItemByID(4)->GetReadOnly());
  EXPECT_EQ(rig.settings.VXPGetProperty(4)->GetInt(), 42);

  ASSERT_TRUE(rig.Edit(2, u"12"));
  EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), 12);
  // Edit's true answer tells that an editor opened, not that the text was taken. Here it is true,
  // yet both the property and the row are back at 12, the last number that could be parsed.
  ASSERT_TRUE(rig.Edit(2, u"a dozen"));
  EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), 12) << "text that is no number is refused";
  EXPECT_EQ(GridUtf8(rig.grid.FindItemByID(2)->GetValue()), "12");

  // The validator is made with new and handed to the grid, which frees it; the test of the
  // validators further down counts that. A delete here would free it twice. The raw pointer is
  // kept to read changed at the end.
  auto* validator = new GridValidator(&rig.grid, rig.settings.VXPGetPropertyContainer(0));
  validator->refused = 1;
  rig.grid.AddValidator(validator);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  EXPECT_FALSE(rig.Edit(1, u"Beta"));
  EXPECT_EQ(GridUtf8(rig.settings.VXPGetProperty(1)->GetString()), "Alpha");
  EXPECT_FALSE(rig.Edit(4, u"43")) << "the base rule still holds";
  ASSERT_TRUE(rig.Edit(2, u"13"));
  // Only the commit of 13 is listed. The two refused rows opened no editor and so changed nothing,
  // and the earlier edit to 12 happened before this validator was registered.
  EXPECT_EQ(validator->changed, std::vector<UINT>({2u}));
}

TEST(VXPropertyEditorDlg, AppliedValuesReachTheOwnerAndOnlyOkKeepsThem) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  GridLiveRecorder recorder;
  // The recorder needs a real window, since the dialog tells its owner by a window message.
  // Without WS_VISIBLE in the style it stays hidden.
  ASSERT_TRUE(recorder.CreateEx(0, nullptr, u"recorder", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // Cancel has to come first. It leaves the caller's property at "Alpha", which is what that round
  // expects, while the OK round turns it into "Gamma" for good. The other way round, the Cancel
  // round would start from "Gamma".
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    recorder.names.clear();
    const VXPropertyHandler::CContainerArray containers = rig.settings.VXPGetPropertyContainers();
    VXPropertyEditorDlg dialog(u"test.editor", u"Edit the settings", containers, true, false, &recorder);
    testsupport::ModalScript script;
    int step = 0;
    // A step that returns false is called again, and true ends the script. The first calls may
    // come before the dialog, its grid or the row exists, so each of these is tested before it is
    // used.
    script.step = [&] {
      VXPropertyXTPGrid* grid = dialog.GetGrid();
      if (!dialog.m_hWnd || !grid || !grid->m_hWnd) return false;
      VXPropertyXTPGridItem* row = grid->FindItemByID(1);
      if (!row) return false;
      // The counter goes up only once the guards above have passed, so waiting calls do not use up
      // the editing step. The first pass types and commits the new name, the next one presses the
      // buttons.
      if (step++ == 0) {
        row->Select();
        if (!grid->EditSelectedItem()) return true;
        grid->GetInplaceEdit()->SetWindowText(u"Gamma");
        grid->EndEditItem(TRUE);
        return false;
      }
      // Apply is sent, so the recorder has been told before the next line runs. The closing button
      // is posted instead: it is handled after this step has returned, so the dialog does not end
      // while its own script is still using it.
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(VXPropertyEditorDlg::kIDApply, BN_CLICKED), 0);
      dialog.PostMessage(WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
      return true;
    };
    script.Start();
    EXPECT_EQ(dialog.DoModal(), answer);
    EXPECT_EQ(recorder.names, std::vector<std::string>({"Gamma"})) << "the edited copy, told with Apply alone";
    // After OK the caller's container holds the edited text. After Cancel it still holds the old
    // one, although Apply had already shown the new text to the owner.
    EXPECT_EQ(GridUtf8(rig.settings.VXPGetProperty(1)->GetString()), answer == IDOK ? "Gamma" : "Alpha");
    EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), 7) << "what was not edited keeps its value";
  }
  // The window is destroyed while the recorder is still a whole object. From the base class's
  // destructor the WindowProc override would no longer be reached.
  recorder.DestroyWindow();
}

TEST(VXPropertyXTPGrid, TheSecondFlagsWordGivesAnInPlaceButtonTheOwnerHearsAndAVerticalEdit) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  struct Owner : CWnd {
    std::vector<WPARAM> codes;
    // Notes the code and still passes the message on, so the base class's answer goes back to the
    // grid and the press runs on as it would with an owner that takes no interest.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == XTPWM_PROPERTYGRID_NOTIFY) codes.push_back(wParam);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  rig.grid.SetOwner(&owner);
  VXPropertyHandler handler;
  // As used in these tests, AddTemplate takes the type, the property id, the index of the
  // container, the caption, the flags and the second flags word; the last string names the group,
  // and an empty one leaves the row without a heading.
  handler.AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Pick", 0, VXPropertyXTPGrid::kOptionButton, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 2, 0, u"Notes", 0, VXPropertyXTPGrid::kOptionMultiline, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 3, 0, u"Plain", 0, 0, u"", u"");
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  VXPropertyXTPGridItem* pick = rig.grid.FindItemByID(1);
  ASSERT_TRUE(pick);
  ASSERT_EQ(pick->GetInplaceButtons()->GetCount(), 1);
  EXPECT_EQ(rig.grid.FindItemByID(3)->GetInplaceButtons()->GetCount(), 0);
  owner.codes.clear();  // the fill's own notices
  // The handler is called directly with the row's first button, so the test does not depend on
  // where that button is drawn.
  pick->OnInplaceButtonDown(pick->GetInplaceButtons()->GetAt(0));
  EXPECT_EQ(owner.codes, std::vector<WPARAM>({XTP_PGN_INPLACEBUTTONDOWN}));
  // An edit control that scrolls vertically and not horizontally wraps its text at the right edge,
  // which a multiline row needs. The plain row is the counterpart: it has the horizontal style.
  EXPECT_NE(rig.grid.FindItemByID(2)->GetEditStyle() & ES_AUTOVSCROLL, 0u);
  EXPECT_EQ(rig.grid.FindItemByID(2)->GetEditStyle() & ES_AUTOHSCROLL, 0u);
  EXPECT_NE(rig.grid.FindItemByID(3)->GetEditStyle() & ES_AUTOHSCROLL, 0u);
  // The owner is a local declared after the rig and so goes first. Detaching it keeps the grid
  // from sending a notice to a window that is gone while the rig is being torn down.
  rig.grid.SetOwner(nullptr);
  owner.DestroyWindow();
}

// A percentage row's bar, read back across the middle line of the row: the
// bar in the row's text colour as long as the value (held to 0..100), a
// shaded edge after it unless it is full, the shaded ground elsewhere.
TEST(VXPropertyXTPGrid, APercentageRowIsDrawnAsABarAsLongAsItsValue) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  handler.AddTemplate(VXPropertySchema::TypeInteger, 1, 0, u"Done", 0, VXPropertyXTPGrid::kOptionPercentBar, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 2, 0, u"Other", 0, 0, u"", u"");
  HWND view = rig.grid.GetGridView().m_hWnd;
  // The pixels of the value's middle line, from its left edge on.
  const auto line = [&](__int64 percent) {
    handler.VXPGetProperty(1)->SetInt(percent);
    rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
    rig.grid.FindItemByID(2)->Select();
    rig.grid.GetGridView().UpdateWindow();
    const CRect value = rig.grid.FindItemByID(1)->GetValueRect();
    std::vector<uint32_t> pixels;
    for (int x = value.left; x < value.right; ++x)
      pixels.push_back(testsupport::SurfacePixel(view, CPoint(x, value.CenterPoint().y)));
    return pixels;
  };
  // A value below the range is held to 0, so this line is all ground. It serves as the reference
  // for the ground colour and the width in the cases below, which is why it is read first.
  const std::vector<uint32_t> none = line(-5);
  // The lines below take the first pixel and count back from the width, so an empty or very narrow
  // value area has to stop the test here.
  ASSERT_GT(none.size(), 10u);
  VXPropertyXTPGridItem* row = rig.grid.FindItemByID(1);
  const uint32_t text = testsupport::SurfaceRgb(rig.grid.GetPaintManager()->GetItemTextColor(row, TRUE));
  const uint32_t ground = none.front();
  EXPECT_EQ(std::count(none.begin(), none.end(), ground), static_cast<long>(none.size())) << "-5: no bar";
  const int width = static_cast<int>(none.size());
  const int full = width - 2;  // the bar's whole length: 100 steps of (width - 2) / 100
  // For a value area 102 pixels wide, full is 100. At 50 the bar is lround(50 * 100 / 100.0) = 50
  // pixels: 0 to 49 have the text colour and pixel 50 is the edge. At 100, and at 150 held to 100,
  // the bar fills pixels 0 to 99, and pixels 100 and 101 are ground.
  const struct {
    __int64 percent;
    int bar;  // pixels of the bar
    bool edge;
  } cases[] = {{150, full, false}, {100, full, false}, {50, static_cast<int>(std::lround(50 * (width - 2) / 100.0)), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.percent));
    const std::vector<uint32_t> pixels = line(c.percent);
    ASSERT_EQ(pixels.size(), none.size());
    EXPECT_EQ(pixels[0], text);
    EXPECT_EQ(pixels[static_cast<size_t>(c.bar - 1)], text) << "the bar's last pixel";
    EXPECT_NE(pixels[static_cast<size_t>(c.bar)], text) << "the bar ends there";
    // Both sides are truth values: a partly filled bar must be followed by a pixel that is not
    // ground, a full one by ground at once.
    EXPECT_EQ(pixels[static_cast<size_t>(c.bar)] != ground, c.edge) << "the edge right of the bar";
    EXPECT_EQ(pixels.back(), ground) << "the ground past the bar";
  }
}

// What a dialog sets on its grid: the help area's height and whether it
// shows (the view takes the rest), the divider as a share of the width and
// whether a drag may move it; emptied, the grid names none of its rows,
// and a reload rules the rows with the validator it had.
TEST(VXPropertyXTPGrid, TheHelpAreaTheDividerAndAReloadAfterEmptying) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  auto* validator = new GridValidator(&rig.grid, rig.settings.VXPGetPropertyContainer(0));
  validator->refused = 1;
  rig.grid.AddValidator(validator);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  CRect client;
  rig.grid.GetClientRect(&client);
  struct Help {
    int height;
    BOOL shown;
  };
  // The last case sets a height and hides the area. GetHelpHeight must still answer 200 while the
  // view reaches the bottom of the client area. With the area shown at 80 in a client area 300
  // pixels high, the view would end within 3 pixels of 220.
  for (const Help h : {Help{80, TRUE}, Help{20, TRUE}, Help{200, FALSE}}) {
    SCOPED_TRACE(h.height);
    rig.grid.SetHelpHeight(h.height);
    rig.grid.ShowHelp(h.shown);
    EXPECT_EQ(rig.grid.GetHelpHeight(), h.height);
    CRect view;
    rig.grid.GetGridView().GetWindowRect(&view);
    rig.grid.ScreenToClient(&view);
    // The help area keeps a splitter of a few pixels above it.
    if (h.shown)
      EXPECT_NEAR(view.bottom, client.bottom - h.height, 3);
    else
      EXPECT_EQ(view.bottom, client.bottom);
  }
  rig.grid.SetViewDivider(0.25);
  EXPECT_DOUBLE_EQ(rig.grid.GetViewDivider(), 0.25);
  CRect viewClient;
  rig.grid.GetGridView().GetClientRect(&viewClient);
  const int divider = rig.grid.GetGridView().GetDividerPos();
  // The share is turned into whole pixels of the view's client width, so a difference of 2 is
  // allowed; the share itself must read back as exactly 0.25 above.
  EXPECT_NEAR(divider, viewClient.Width() / 4, 2);
  // A drag from the divider 60 pixels to the right moves it only when variable.
  for (const BOOL variable : {FALSE, TRUE}) {
    SCOPED_TRACE(variable);
    // Puts the divider back in each round, so that both drags start from the same place whatever
    // the round before did.
    rig.grid.SetViewDivider(0.25);
    rig.grid.SetVariableSplitterPos(variable);
    const int from = rig.grid.GetGridView().GetDividerPos();
    CXTPPropertyGridView& view = rig.grid.GetGridView();
    // The three messages are sent, not posted, so the drag is over when the position is read. The
    // start is the divider's own position, as a press away from it would not take hold of it.
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 5));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from + 60, 5));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from + 60, 5));
    EXPECT_EQ(rig.grid.GetGridView().GetDividerPos(), variable ? from + 60 : from);
  }
  rig.grid.ResetContent();
  EXPECT_EQ(rig.grid.GetGridView().GetCount(), 0);
  // An id that had a row a moment ago must give null now. A leftover entry would hand the caller a
  // pointer to a row that no longer exists.
  EXPECT_EQ(rig.grid.FindItemByID(1), nullptr);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  ASSERT_NE(rig.grid.FindItemByID(1), nullptr);
  EXPECT_TRUE(rig.Edit(2, u"9"));
  EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), 9);
  // The validator was registered before the grid was emptied and has not been added again. That it
  // hears the commit of row 2 shows that ResetContent drops the rows and keeps the validators.
  EXPECT_EQ(validator->changed, std::vector<UINT>({2}));
  rig.Edit(1, u"Beta");
  EXPECT_EQ(GridUtf8(rig.settings.VXPGetProperty(1)->GetString()), "Alpha") << "the validator still rules";
}

namespace {

// The grid's rows as it holds them, depth first with two spaces a level:
// categories in brackets, group headings in angle brackets, the others as
// caption=value; collapsed children too.
void GridTreeOf(CXTPPropertyGridItem* item, int depth, std::vector<std::string>& out) {
  // The cast gives null for an item of another class, such as a plain category, so row is tested
  // before its kind is asked. Such an item still gets its line of text.
  const auto* row = dynamic_cast<VXPropertyXTPGridItem*>(item);
  std::string text = std::string(static_cast<size_t>(depth) * 2, ' ');
  if (item->IsCategory()) text += "[" + GridUtf8(item->GetCaption()) + "]";
  else if (row && row->GetKind() == VXPropertyXTPGridItem::eKindGroup) text += "<" + GridUtf8(item->GetCaption()) + ">";
  else text += GridUtf8(item->GetCaption()) + "=" + GridUtf8(item->GetValue());
  out.push_back(text);
  // Walks the children the item holds and not the lines of the view, so the state of a heading
  // does not matter. A row in a group comes out two levels down: "[Main]", then "  <Size>", then "
  // Width=v1".
  for (int i = 0; i < item->GetChilds()->GetCount(); ++i) GridTreeOf(item->GetChilds()->GetAt(i), depth + 1, out);
}

std::vector<std::string> GridTree(VXPropertyXTPGrid& grid) {
  std::vector<std::string> out;
  for (int i = 0; i < grid.GetCategories()->GetCount(); ++i) GridTreeOf(grid.GetCategories()->GetAt(i), 0, out);
  return out;
}

// A validator that counts its own end, its refreshes and answers as told.
class GridCountedValidator : public VXPropertyXTPGridValidator {
 public:
  // The counter belongs to the test and is written to in the destructor, so it must outlive the
  // grid that owns the validator.
  GridCountedValidator(VXPropertyXTPGrid* grid, VXPropertyContainer* container, int* freed)
      : VXPropertyXTPGridValidator(grid, container), m_freed(freed) {}
  ~GridCountedValidator() override { ++*m_freed; }
  // Refuses one exact text and takes all others. The row is not looked at, so the refusal holds
  // for each row of the container.
  bool Validate(VXPropertyXTPGridItem*, const CString& text) override { return text != refusedText; }
  bool CanEdit(VXPropertyXTPGridItem* item) override { return editable && VXPropertyXTPGridValidator::CanEdit(item); }
  // Counts the calls without running the base class's version. The tests compare the count before
  // and after an action.
  void Refresh() override { ++refreshed; }
  // A text that no test here types, so a validator refuses nothing until a test gives it another
  // one.
  CString refusedText = u"\x01";
  bool editable = true;
  int refreshed = 0;

 private:
  int* m_freed;
};

// The owner's view of the grid: every notification's code, and with code 3
// whether the row's property was already marked modified.
struct GridNoticeLog : CWnd {
  std::vector<std::string> heard;
  // The answer to a button press. 0 leaves the press to the delegate and then to the grid; with 1
  // the owner has taken it and the delegate is not asked.
  LRESULT answerButton = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != XTPWM_PROPERTYGRID_NOTIFY) return CWnd::WindowProc(message, wParam, lParam);
    if (wParam == XTP_PGN_ITEMVALUE_CHANGED) {
      auto* row = dynamic_cast<VXPropertyXTPGridItem*>(reinterpret_cast<CXTPPropertyGridItem*>(lParam));
      heard.push_back(row && row->GetProperty() && row->GetProperty()->IsModified() ? "3 modified" : "3");
      return 0;
    }
    if (wParam == XTP_PGN_INPLACEBUTTONDOWN) {
      heard.push_back("5");
      return answerButton;
    }
    // Other notices are answered with 0 and not noted, so the lists expected by the tests hold
    // value changes and button presses only.
    return 0;
  }
};

// The owner of a delegate: notes the button and the row, answers as told.
struct GridDelegateOwner {
  // Points at the owner's own list of notices. With both writing into one list, its order shows
  // who was asked first.
  std::vector<std::string>* log = nullptr;
  bool answer = false;
  bool busyDuringCall = false;
  VXPropertyXTPGrid* grid = nullptr;
  bool OnButton(int button, VXPropertyXTPGridItem* row, VXPropertyGridButtonRecord* record) {
    // Read during the call, because the grid is no longer busy once the press is over.
    busyDuringCall = grid && grid->IsBusy();
    // The word " record" is added when the record is missing, has a number other than 0 or carries
    // data. The expected texts do not have it, so an unexpected record shows up as a text that
    // differs.
    log->push_back("delegate " + std::to_string(button) + " " + GridUtf8(row->GetCaption()) +
                   (record && record->nNumber == 0 && !record->pData ? "" : " record"));
    return answer;
  }
};

}  // namespace

// One table over the fill: what each set of containers gives as categories,
// headings and rows, and the sort order the grid ends in.
TEST(VXPropertyXTPGrid, AFillShowsContainersByTheirSchemasGroupsAndArrays) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  using S = VXPropertySchema;
  // Container 0: a group named at the 1st and the 5th property, an internal
  // and a hidden property of another group, an array of three.
  VXPropertyHandler handler;
  // "Size" is named at ids 1 and 5 with other rows between them, yet the expected tree has one
  // heading, at the place of its first property, with Width and Height both under it. "Secret" has
  // only an internal and a hidden property, so it gets no heading at all.
  handler.AddTemplate(S::TypeString, 1, 0, u"Width", 0, 0, u"", u"Size");
  handler.AddTemplate(S::TypeString, 2, 0, u"Title", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeString, 3, 0, u"Inner", S::FlagInternal, 0, u"", u"Secret");
  handler.AddTemplate(S::TypeString, 4, 0, u"Hushed", S::FlagHidden, 0, u"", u"Secret");
  handler.AddTemplate(S::TypeString, 5, 0, u"Height", 0, 0, u"", u"Size");
  handler.AddTemplate(S::TypeString, 6, 0, u"Tags", S::FlagArray, 0, u"", u"");
  handler.AddTemplate(S::TypeString, 7, 1, u"Other", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeString, 8, 2, u"Last", 0, 0, u"", u"");
  const char16_t* names[] = {u"Main", u"Second", u"Third"};
  for (int i = 0; i < 3; ++i) handler.VXPGetPropertyContainer(i)->Name() = names[i];
  // Id 6 is left out because the array gets its values one by one below. Each of the others is set
  // to "v" and its id, so a row bound to the wrong property can be told by its text.
  for (int id : {1, 2, 3, 4, 5, 7, 8}) handler.VXPGetProperty(id)->SetString(u"v" + CString(std::to_string(id).c_str()));
  VXProperty* tags = handler.VXPGetProperty(6);
  // SetString fills the first element; after the resize the other two are set directly. The rows
  // count from 1 where Data() counts from 0, so "[1]" is Data()[0].
  tags->SetString(u"red");
  tags->Data().resize(3);
  tags->Data()[1].String = u"green";
  tags->Data()[2].String = u"blue";
  // Marked before the fill, so that the later check on property 1 shows the fill itself took the
  // mark away.
  for (int id : {1, 2, 5}) handler.VXPGetProperty(id)->SetModified(true);
  VXPropertyContainer* main = handler.VXPGetPropertyContainer(0);
  const std::vector<VXPropertyContainer*> three = {main, handler.VXPGetPropertyContainer(1),
                                                   handler.VXPGetPropertyContainer(2)};
  const std::vector<std::string> mainRows = {"  <Size>", "    Width=v1", "    Height=v5", "  Title=v2",
                                             "  Tags=" + GridUtf8(VXPropertyXTPGrid::ValueText(*tags)),
                                             "    [1]=red", "    [2]=green", "    [3]=blue"};
  std::vector<std::string> lone = {"[Main]"};
  lone.insert(lone.end(), mainRows.begin(), mainRows.end());
  std::vector<std::string> all = lone;
  for (const char* more : {"[Second]", "  Other=v7", "[Third]", "  Last=v8"}) all.push_back(more);

  // The cases build on each other and must keep their order. The busy fill is given three
  // containers but must leave the second case's single one in place, and the last case shows that
  // the sort order from before the lone fill comes back.
  const struct {
    const char* what;
    std::vector<VXPropertyContainer*> containers;
    bool busy;
    std::vector<std::string> tree;
    XTPPropertyGridSortOrder sort;
  } cases[] = {
      {"three containers, one category each, the sort order kept", three, false, all, xtpGridSortCategorized},
      {"one container without indent in its own order", {main}, false, lone, xtpGridSortNoSort},
      {"a fill while a button's action runs changes nothing", three, true, lone, xtpGridSortNoSort},
      {"three again after one: the sort order the grid had", three, false, all, xtpGridSortCategorized},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag stands in for a button's action that is still running. It is cleared right after
    // the fill, or the next case's fill would be ignored too.
    rig.grid.SetBusy(c.busy);
    rig.grid.LoadContainers(c.containers);
    rig.grid.SetBusy(false);
    EXPECT_EQ(GridTree(rig.grid), c.tree);
    EXPECT_EQ(rig.grid.GetPropertySort(), c.sort);
  }
  // The lone container's category: no indent, its rows level with the edge.
  rig.grid.LoadContainers({main});
  auto* category = dynamic_cast<VXPropertyXTPGridHelper::CNoIdentCat*>(rig.grid.GetCategories()->GetAt(0));
  ASSERT_TRUE(category);
  // A level of -1 puts the rows directly under the category at indent 0, as the next check shows,
  // so a lone container's rows are not pushed to the right by a category the view does not show.
  EXPECT_EQ(category->GetIndentLevel(), -1);
  EXPECT_EQ(rig.grid.FindItemByID(2)->GetIndent(), 0);
  // Rows() writes a heading like any other row, as caption and empty value. The angle brackets
  // come from GridTree alone.
  EXPECT_EQ(rig.Rows().front(), "Size=") << "the heading comes first in the view";
  EXPECT_FALSE(handler.VXPGetProperty(1)->IsModified()) << "a fill starts every shown property unmodified";

  // Without expand all, headings stay closed; an array element edits its element.
  rig.grid.LoadContainers({main}, false);
  EXPECT_EQ(rig.Rows(), (std::vector<std::string>{"Size=", "Title=v2", "Tags=" + GridUtf8(VXPropertyXTPGrid::ValueText(*tags))}));
  rig.grid.LoadContainers({main});
  rig.grid.FindItemByID(6)->Expand();
  // Child 1 is the row "[2]", which stands for Data()[1], "green". The edit must reach that
  // element, leave "red" alone and also renew the text of the parent row, which is built from all
  // the elements.
  CXTPPropertyGridItem* second = rig.grid.FindItemByID(6)->GetChilds()->GetAt(1);
  second->Select();
  ASSERT_TRUE(rig.grid.EditSelectedItem());
  rig.grid.GetInplaceEdit()->SetWindowText(u"teal");
  rig.grid.EndEditItem(TRUE);
  EXPECT_EQ(GridUtf8(tags->Data()[1].String), "teal");
  EXPECT_EQ(GridUtf8(tags->Data()[0].String), "red");
  EXPECT_EQ(rig.grid.FindItemByID(6)->GetValue(), VXPropertyXTPGrid::ValueText(*tags));
}

// Validators are kept one per container id; each case runs on a grid of
// its own that ends inside the case, so a second free shows under ASan.
TEST(VXPropertyXTPGrid, OneValidatorPerContainerIdIsKeptFreedOnceAndAsked) {
  if (!testsupport::InFreshProcess()) return;
  // Declared before the rig, and that order matters: the last block registers a validator with the
  // rig's grid, which frees it when the rig ends, and its destructor then writes to this counter.
  int freedWithTheRig = 0;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyContainer* general = rig.settings.VXPGetPropertyContainer(0);
  {
    SCOPED_TRACE("the same validator twice");
    int freed = 0;
    {
      VXPropertyXTPGrid grid;
      ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 300), &rig.program.HostWindow(), 1000));
      auto* validator = new GridCountedValidator(&grid, general, &freed);
      grid.AddValidator(validator);
      // For an id already taken, the old validator is freed and the new one stored. When both are
      // the same object nothing may be freed, or the grid would keep a pointer to a dead validator
      // and free it again at its end.
      grid.AddValidator(validator);
      EXPECT_EQ(freed, 0);
      EXPECT_EQ(grid.GetValidator(general), validator);
      EXPECT_EQ(validator->refreshed, 1) << "Refresh once, when registered while the window exists";
    }
    EXPECT_EQ(freed, 1);
  }
  {
    SCOPED_TRACE("another for the same id, through a copy of the container");
    int freedFirst = 0, freedSecond = 0;
    {
      VXPropertyXTPGrid grid;
      ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 300), &rig.program.HostWindow(), 1000));
      // The copy is another object with the same id. Since the second validator replaces the first
      // and is found through the original container, the id is what counts and not the address.
      VXPropertyContainer copy(*general);
      grid.AddValidator(new GridCountedValidator(&grid, general, &freedFirst));
      auto* second = new GridCountedValidator(&grid, &copy, &freedSecond);
      grid.AddValidator(second);
      EXPECT_EQ(freedFirst, 1) << "the first is replaced and freed";
      EXPECT_EQ(grid.GetValidator(general), second) << "the second is the one asked";
      grid.LoadContainers({&copy});
      // Set after the fill, so the refusal below shows that CanEdit is asked when the editor is
      // about to open and not once when the rows are made.
      second->editable = false;
      VXPropertyXTPGridItem* name = grid.FindItemByID(1);
      name->Select();
      EXPECT_FALSE(grid.EditSelectedItem()) << "CanEdit false opens no editor";
      // The copy is declared after the grid and ends before it, so the rows bound to it are
      // dropped first.
      grid.ResetContent();
    }
    EXPECT_EQ(freedFirst, 1);
    EXPECT_EQ(freedSecond, 1);
  }
  {
    SCOPED_TRACE("a refused text");
    GridNoticeLog owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    rig.grid.SetOwner(&owner);
    auto* validator = new GridCountedValidator(&rig.grid, general, &freedWithTheRig);
    validator->refusedText = u"Beta";
    rig.grid.AddValidator(validator);
    rig.grid.LoadContainers({general});
    // The fill may send notices of its own. Clearing here leaves only what the two edits cause.
    owner.heard.clear();
    EXPECT_TRUE(rig.Edit(1, u"Beta"));
    EXPECT_EQ(GridUtf8(rig.settings.VXPGetProperty(1)->GetString()), "Alpha");
    EXPECT_EQ(GridUtf8(rig.grid.FindItemByID(1)->GetValue()), "Alpha");
    EXPECT_EQ(owner.heard, std::vector<std::string>()) << "no value change for a refused text";
    EXPECT_TRUE(rig.Edit(1, u"Gamma"));
    EXPECT_EQ(owner.heard, std::vector<std::string>({"3 modified"})) << "once, the property already marked";
    rig.grid.SetOwner(nullptr);
    owner.DestroyWindow();
  }
}

// The owner hears a button press first; the delegate comes next, and its
// true answer repaints and ends the press.
TEST(VXPropertyXTPGrid, AButtonPressReachesTheOwnerThenTheDelegate) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  GridNoticeLog owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  rig.grid.SetOwner(&owner);
  VXPropertyHandler handler;
  handler.AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Pick", 0, VXPropertyXTPGrid::kOptionButton, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 2, 0, u"Shade", 0, VXPropertyXTPGrid::kOptionComboButton, u"",
                      u"");
  GridDelegateOwner delegateOwner;
  delegateOwner.log = &owner.heard;
  delegateOwner.grid = &rig.grid;
  // The delegate ties an object to one of its member functions. It is set before the fill and
  // serves all rows, so one object hears the buttons of both.
  rig.grid.SetDelegate(new VXPropertyGridDelegate<GridDelegateOwner>(&delegateOwner, &GridDelegateOwner::OnButton));
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  VXPropertyXTPGridItem* pick = rig.grid.FindItemByID(1);
  VXPropertyXTPGridItem* shade = rig.grid.FindItemByID(2);
  shade->GetConstraints()->AddConstraint(u"light");
  shade->GetConstraints()->AddConstraint(u"dark");
  // The combo button and the two constraints together let the third case open a list with entries
  // when nobody takes the press.
  shade->SetFlags(xtpGridItemHasEdit | xtpGridItemHasComboButton);

  const struct {
    const char* what;
    VXPropertyXTPGridItem* row;
    LRESULT ownerAnswer;
    bool delegateAnswer;
    std::vector<std::string> heard;
    bool repainted, listOpen;
  } cases[] = {
      {"the delegate takes the expand button", pick, 0, true, {"5", "delegate 0 Pick"}, true, false},
      {"the delegate takes the combo button", shade, 0, true, {"5", "delegate 1 Shade"}, true, false},
      {"the delegate leaves it: the list opens", shade, 0, false, {"5", "delegate 1 Shade"}, false, true},
      {"the owner takes it: no delegate", shade, 1, true, {"5"}, false, false},
  };
  // Button 0 is the expand button and 1 the combo button. A true answer from the delegate ends the
  // press with a repaint and no list; a false one lets the grid go on and open it. A nonzero
  // answer from the owner ends it earlier, with neither repaint nor list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    owner.heard.clear();
    owner.answerButton = c.ownerAnswer;
    delegateOwner.answer = c.delegateAnswer;
    delegateOwner.busyDuringCall = false;
    c.row->Select();
    // Read after Select, so a repaint caused by moving the selection is not taken for one caused
    // by the press.
    const int repaints = rig.grid.RefreshCountForTesting();
    c.row->OnInplaceButtonDown(c.row->GetInplaceButtons()->GetAt(0));
    EXPECT_EQ(owner.heard, c.heard);
    EXPECT_EQ(rig.grid.RefreshCountForTesting() > repaints, c.repainted);
    EXPECT_EQ(rig.grid.GetInplaceList() != nullptr, c.listOpen);
    // A second entry means that the delegate was called; without one, the busy mark was never
    // taken and says nothing.
    if (c.heard.size() > 1) {
      EXPECT_TRUE(delegateOwner.busyDuringCall) << "a fill waits while the delegate runs";
    }
    EXPECT_FALSE(rig.grid.IsBusy());
    // Closes a list the case has opened, so the next case starts without one and its check of
    // GetInplaceList means something.
    if (rig.grid.GetInplaceList()) rig.grid.GetInplaceList()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  }
  rig.grid.SetOwner(nullptr);
  owner.DestroyWindow();
}

TEST(VXPropertyXTPGrid, RowsAreFoundByIdUnderCollapsedCategoriesAndByCaptionAfterTheSelection) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  rig.grid.LoadContainers(rig.settings.All());
  rig.grid.FindItem(u"Colours")->Collapse();
  // The row is no longer in the view once its category is collapsed. FindItemByID must search the
  // tree and not the lines shown.
  ASSERT_TRUE(rig.grid.FindItemByID(5));
  EXPECT_EQ(GridUtf8(rig.grid.FindItemByID(5)->GetCaption()), "Colour");
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  rig.grid.GetCategories()->GetAt(0)->Collapse();
  ASSERT_EQ(rig.grid.GetGridView().GetCount(), 0) << "a collapsed lone category shows no rows";
  ASSERT_TRUE(rig.grid.FindItemByID(2));
  EXPECT_FALSE(rig.grid.FindItemByID(3)) << "a hidden template has no row";

  // View rows Name, Count, Id.
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  // The search goes from the row after the selection to the end, then from the top up to and
  // including the selected row. From Count, "n" is not in Id and is found in Name after the wrap;
  // "COUNT" passes Id and Name before it meets the selected row again.
  const struct {
    int selected;  // template id, 0 for none
    const char16_t* text;
    bool matchCase, whole;
    const char* found;  // caption, null for none
  } cases[] = {
      {1, u"n", false, false, "Count"},      // after the selection
      {2, u"n", false, false, "Name"},       // wraps to the top
      {2, u"COUNT", false, true, "Count"},   // the selected row itself, only on the wrap-around
      {0, u"id", false, true, "Id"},         // none selected: the first row is, the search starts after it
      {1, u"count", true, false, nullptr},   // case matters
      {1, u"Coun", false, true, nullptr},    // a part is not the whole caption
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(GridUtf8(c.text) + " from " + std::to_string(c.selected));
    if (c.selected) {
      rig.grid.FindItemByID(c.selected)->Select();
    } else {
      // Emptying the grid first takes away the row the case before had selected, so the search
      // begins with no selection.
      rig.grid.ResetContent();
      rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
    }
    CXTPPropertyGridItem* before = rig.grid.GetSelectedItem();
    CXTPPropertyGridItem* found = rig.grid.FindItemByCaption(c.text, c.matchCase, c.whole);
    EXPECT_EQ(found ? GridUtf8(found->GetCaption()) : std::string("none"), c.found ? c.found : "none");
    if (c.selected) {
      EXPECT_EQ(rig.grid.GetSelectedItem(), before) << "the found row is not selected";
    } else {
      EXPECT_EQ(GridUtf8(rig.grid.GetSelectedItem()->GetCaption()), "Name");
    }
  }
}

// The copy command through the desktop's clipboard: the modes, a masked
// row and a heading, and the hot key while the grid has the focus.
TEST(VXPropertyXTPGrid, CopyFollowsTheModeNeverCopiesAMaskedRowAndAnswersItsHotKey) {
  if (!testsupport::InFreshProcess()) return;
  // Gives the copy command an entry with a hot key, on which the key presses at the end of the
  // test rely. It is passed to the rig's constructor because the program reads its resources while
  // it is being set up.
  dbviewtest::MoreResources more;
  more.ids = "<rid resid=\"ID_EDIT_COPY\">57634</rid>";
  more.commands = "<cmd resid=\"ID_EDIT_COPY\"><c xml:lang=\"x-default\" hotkey=\"Ctrl+C\">Copy</c></cmd>";
  GridRig rig(more);
  ASSERT_TRUE(rig.ready);
  EXPECT_EQ(rig.grid.GetCopyMode(), VXPropertyXTPGrid::eCopyCaptionAndValue);
  VXPropertyHandler handler;
  handler.AddTemplate(VXPropertySchema::TypeString, 1, 0, u"User", 0, 0, u"", u"Login");
  handler.AddTemplate(VXPropertySchema::TypeString, 2, 0, u"Password", 0, VXPropertySchema::OptionPassword, u"", u"Login");
  handler.VXPGetProperty(1)->SetString(u"ann");
  handler.VXPGetProperty(2)->SetString(u"s3cret");
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  // Both properties name the group "Login", so the parent of the first row is that group's
  // heading.
  CXTPPropertyGridItem* heading = rig.grid.FindItemByID(1)->GetParentItem();
  const struct {
    const char* what;
    int mode;
    CXTPPropertyGridItem* row;
    int enabled;
    std::string copied;
  } cases[] = {
      {"mode 1: caption, tab, value", VXPropertyXTPGrid::eCopyCaptionAndValue, rig.grid.FindItemByID(1), 1, "User\tann"},
      {"mode 2: the value", VXPropertyXTPGrid::eCopyValue, rig.grid.FindItemByID(1), 1, "ann"},
      {"mode 0: disabled", VXPropertyXTPGrid::eCopyNone, rig.grid.FindItemByID(1), 0, "before"},
      {"a masked row: disabled", VXPropertyXTPGrid::eCopyValue, rig.grid.FindItemByID(2), 0, "before"},
      {"a masked row, mode 1", VXPropertyXTPGrid::eCopyCaptionAndValue, rig.grid.FindItemByID(2), 0, "before"},
      {"a heading has no value", VXPropertyXTPGrid::eCopyValue, heading, 0, "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rig.program.App().GetClipboardManager()->CopyText(u"before"));
    rig.grid.SetCopyMode(c.mode);
    c.row->Select();
    EXPECT_EQ(apptest::UpdateCommand(rig.grid, ID_EDIT_COPY).enabled, c.enabled);
    // The command is sent even where it was just reported as disabled. A masked value must stay
    // off the clipboard through the command itself and not merely because a menu entry is grey.
    rig.grid.OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(rig.Copied(), c.copied);
  }

  // Ctrl+C with the focus in the grid's view copies; elsewhere it goes on.
  rig.grid.SetCopyMode(VXPropertyXTPGrid::eCopyValue);
  rig.grid.FindItemByID(1)->Select();
  ASSERT_TRUE(rig.program.App().GetClipboardManager()->CopyText(u"before"));
  // The message carries only the letter, so Ctrl has to come from the keyboard state, where the
  // bit 0x80 means that a key is down. The state is cleared afterwards; otherwise Ctrl would still
  // count as held for whatever follows.
  const auto press = [&](HWND to) {
    BYTE keys[256] = {};
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG msg{to, WM_KEYDOWN, 'C', 1, 0, {}};
    const BOOL taken = rig.grid.PreTranslateMessage(&msg);
    BYTE none[256] = {};
    ::SetKeyboardState(none);
    return taken;
  };
  rig.program.HostWindow().SetFocus();
  EXPECT_FALSE(press(rig.program.HostWindow().m_hWnd)) << "without the focus the key goes on";
  rig.grid.GetGridView().SetFocus();
  EXPECT_TRUE(press(rig.grid.GetGridView().m_hWnd));
  // The key is reported as taken before the copy need be finished, so messages are handled until
  // the text arrives. The check after it repeats the comparison to print the actual text if it
  // fails.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Copied() == "ann"; }));
  EXPECT_EQ(rig.Copied(), "ann");
}

TEST(VXPropertyXTPGrid, TheGridAndItsViewMakeTheGridsContextCurrentOnFocus) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  constexpr int kContext = 4711;
  rig.grid.SetAppContext(kContext);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  COrvidaAppContext& context = rig.program.App().AppContext();
  const struct {
    const char* what;
    CWnd* focused;
  } cases[] = {{"the view", &rig.grid.GetGridView()}, {"the grid", &rig.grid}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The focus goes elsewhere first, so that the SetFocus below is a real change that the window
    // is told of. The context is set after that, so a change made by the move cannot spoil the
    // starting value of 1.
    rig.program.HostWindow().SetFocus();
    context.SetContext(1);
    ASSERT_EQ(context.GetContext(), 1);
    c.focused->SetFocus();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return context.GetContext() == kContext; }));
  }
  // Without a context id the current one stays.
  rig.grid.SetAppContext(0);
  rig.program.HostWindow().SetFocus();
  context.SetContext(1);
  rig.grid.GetGridView().SetFocus();
  EXPECT_EQ(context.GetContext(), 1);
}

// What the paint manager draws, read back from the view's surface: the
// background right of a row's value text and the text's own pixels.
TEST(VXPropertyXTPGrid, ColourModesHeadingsAndSchemaColoursShowInTheDrawnRows) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  // All the colours differ from each other, so a pixel found in the drawn rows can be traced to
  // one setting, and a mix-up of dark and light or of text and read-only text would fail.
  constexpr COLORREF kDarkBack = RGB(30, 31, 32), kDarkText = RGB(250, 240, 10), kDarkReadOnly = RGB(10, 250, 240);
  constexpr COLORREF kLightBack = RGB(230, 231, 232), kLightText = RGB(200, 10, 20), kLightReadOnly = RGB(20, 10, 200);
  constexpr COLORREF kSchemaText = RGB(0, 160, 0), kSchemaBack = RGB(90, 0, 90);
  const std::pair<int, COLORREF> settings[] = {
      {CAppSettings::ePrefPanelBackgroundDark, kDarkBack},   {CAppSettings::ePrefPanelTextDark, kDarkText},
      {CAppSettings::ePrefPanelTextDarkReadOnly, kDarkReadOnly}, {CAppSettings::ePrefPanelBackgroundLight, kLightBack},
      {CAppSettings::ePrefPanelTextLight, kLightText},       {CAppSettings::ePrefPanelTextLightReadOnly, kLightReadOnly}};
  for (const auto& [id, colour] : settings) rig.program.Setting(id)->SetColor(static_cast<DWORD>(colour));
  VXPropertyHandler handler;
  handler.AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Plain", 0, 0, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 2, 0, u"Fixed", 0, VXPropertySchema::OptionReadOnly, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 3, 0, u"Marked", 0,
                      VXPropertyXTPGrid::kOptionHighlight | VXPropertyXTPGrid::kOptionBackColor, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 4, 0, u"Grouped", 0, 0, u"", u"Heading");
  // With the two options set on this row, the first extra value is drawn as its text colour and
  // the second as its background, in each of the schemes.
  handler.VXPGetProperty(3)->Template()->Properties().ExtraValue1 = static_cast<DWORD>(kSchemaText);
  handler.VXPGetProperty(3)->Template()->Properties().ExtraValue2 = static_cast<DWORD>(kSchemaBack);
  // holds() looks for an exact match, so the text needs strokes wide enough to leave some pixels
  // in the pure text colour.
  for (int id = 1; id <= 4; ++id) handler.VXPGetProperty(id)->SetString(u"WWWW");
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  HWND view = rig.grid.GetGridView().m_hWnd;
  CXTPPropertyGridItem* heading = rig.grid.FindItemByID(4)->GetParentItem();
  ASSERT_TRUE(heading);
  // Whether any pixel of the row's value holds the colour.
  const auto holds = [&](CXTPPropertyGridItem* row, COLORREF colour) {
    // This is the rectangle of the whole item, less one pixel on each side, so a pixel of the
    // caption counts as well as one of the value.
    const CRect value = row->GetItemRect();
    for (int y = value.top + 1; y < value.bottom - 1; ++y)
      for (int x = value.left + 1; x < value.right - 1; ++x)
        if (testsupport::SurfacePixel(view, CPoint(x, y)) == testsupport::SurfaceRgb(colour)) return true;
    return false;
  };
  const auto backOf = [&](CXTPPropertyGridItem* row) {
    const CRect rect = row->GetItemRect();
    // Four pixels in from the right edge and halfway down, where the short value text does not
    // reach.
    return testsupport::SurfacePixel(view, CPoint(rect.right - 4, rect.top + rect.Height() / 2));
  };
  // Read before the first SetColorScheme, along with the other two theme colours in the table. The
  // last case can then show that the default scheme brings the theme's own colours back after dark
  // and light.
  const COLORREF themeBack = rig.grid.GetPaintManager()->m_clrBack;
  const struct {
    int mode;
    COLORREF back, text, readOnly;
  } cases[] = {{VXPropertyXTPGrid::eSchemeDark, kDarkBack, kDarkText, kDarkReadOnly},
               {VXPropertyXTPGrid::eSchemeLight, kLightBack, kLightText, kLightReadOnly},
               {VXPropertyXTPGrid::eSchemeDefault, themeBack, rig.grid.GetPaintManager()->m_clrFore,
                rig.grid.GetPaintManager()->m_clrReadOnlyFore}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    rig.grid.FindItemByID(1)->Select();
    rig.grid.FindItemByID(2)->Select();  // the plain row drawn unselected
    rig.grid.SetColorScheme(c.mode, true);
    rig.grid.GetGridView().UpdateWindow();
    VXPropertyXTPGridItem* plain = rig.grid.FindItemByID(1);
    EXPECT_EQ(backOf(plain), testsupport::SurfaceRgb(c.back));
    EXPECT_TRUE(holds(plain, c.text));
    // Moves the selection off the read-only row, since a selected row is drawn in other colours,
    // and then paints again before the pixels are read.
    rig.grid.FindItemByID(1)->Select();
    rig.grid.GetGridView().UpdateWindow();
    EXPECT_TRUE(holds(rig.grid.FindItemByID(2), c.readOnly)) << "a read-only row";
    EXPECT_EQ(backOf(rig.grid.FindItemByID(3)), testsupport::SurfaceRgb(kSchemaBack)) << "the schema's background";
    EXPECT_TRUE(holds(rig.grid.FindItemByID(3), kSchemaText)) << "the schema's text colour";
    // The schema's text colour replaces the scheme's one and is not mixed with it.
    EXPECT_FALSE(holds(rig.grid.FindItemByID(3), c.text));
    EXPECT_EQ(backOf(heading), testsupport::SurfaceRgb(rig.grid.GetHeaderBackColor())) << "a heading";
    EXPECT_TRUE(holds(heading, rig.grid.GetHeaderTextColor()));
  }
  EXPECT_NE(rig.grid.GetHeaderBackColor(), themeBack);
}

// The drop-down list of a choice row shows each choice's description as the
// tip of its entry; past the schema's choices the list's own answer stands.
TEST(VXPropertyXTPGrid, TheDropDownListTipsEachEntryWithItsChoicesDescription) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  // The returned schema takes the choices: Text is the entry itself and ExtraText its description,
  // which should come back as the tip.
  auto schema = handler.AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Shade", 0, 0, u"", u"");
  for (const auto& [text, help] : {std::pair{u"light", u"Bright and airy"}, std::pair{u"dark", u"For the evening"}}) {
    VXPropertySchema::SStringChoiceItem choice;
    choice.Text = text;
    choice.ExtraText = help;
    schema->Properties().Choices.push_back(choice);
  }
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  VXPropertyXTPGridItem* row = rig.grid.FindItemByID(1);
  // "custom" has no counterpart among the schema's two choices. It makes a third entry, index 2,
  // for which there is no description to show.
  for (const char16_t* entry : {u"light", u"dark", u"custom"}) row->GetConstraints()->AddConstraint(entry);
  row->SetFlags(xtpGridItemHasEdit | xtpGridItemHasComboButton);
  row->Select();
  row->OnInplaceButtonDown(row->GetInplaceButtons()->GetAt(0));
  auto* list = dynamic_cast<VXPropertyXTPGridInplaceList*>(rig.grid.GetInplaceList());
  ASSERT_TRUE(list) << "the grid's drop-down is its own list";
  ASSERT_TRUE(list->GetToolTipContext());
  const struct {
    int entry;
    INT_PTR hit;
    std::string tip;
  } cases[] = {{0, 1, "Bright and airy"}, {1, 2, "For the evening"}, {2, -1, ""}};
  // A hit is the entry's index plus 1, since 0 would not do as the id of a tool, and -1 means
  // nothing was hit. So entry 0 gives 1, entry 1 gives 2, and entry 2, past the two choices, gives
  // -1.
  for (const auto& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry));
    CRect entry;
    ASSERT_NE(list->GetItemRect(c.entry, &entry), LB_ERR);
    TOOLINFO info{};
    const INT_PTR hit = list->OnToolHitTest(entry.CenterPoint(), &info);
    EXPECT_EQ(hit, c.hit);
    if (c.hit > 0) {
      ASSERT_TRUE(info.lpszText);
      EXPECT_EQ(plat::ToUtf8(std::u16string_view(info.lpszText)), c.tip);
      EXPECT_EQ(CRect(info.rect), entry);
    }
    // The caller of OnToolHitTest owns the text and frees it. Where nothing was hit the pointer is
    // still null from the zeroed structure, which free accepts.
    std::free(info.lpszText);
  }
  list->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
}

// What Create sets up, what FocusItem opens and the auto-complete words a
// row's schema gives; every notice and fill asks the validators again.
TEST(VXPropertyXTPGrid, CreateFocusItemAndAutoCompleteWords) {
  if (!testsupport::InFreshProcess()) return;
  // Stands before the rig because the validator adds to it when the rig's grid ends.
  int freed = 0;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  EXPECT_EQ(rig.grid.GetStyle() & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS), DWORD(WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
  EXPECT_TRUE(dynamic_cast<VXPropertyXTPGridPaintManager*>(rig.grid.GetPaintManager()));
  EXPECT_TRUE(rig.grid.GetMarkupContext()) << "the help pane shows markup";
  EXPECT_TRUE(rig.grid.IsVariableItemsHeight());
  {
    // A grid without a window keeps the paint manager it was built with and ignores a fill, so the
    // containers have to be loaded after Create.
    VXPropertyXTPGrid unmade;
    EXPECT_FALSE(dynamic_cast<VXPropertyXTPGridPaintManager*>(unmade.GetPaintManager())) << "a theme only once made";
    unmade.LoadContainers(rig.settings.All());
    EXPECT_EQ(unmade.GetCategories()->GetCount(), 0) << "no fill without a window";
  }

  VXPropertyHandler handler;
  auto words = handler.AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Place", 0,
                                   VXPropertyXTPGrid::kOptionAutoComplete, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 2, 0, u"Note", 0, 0, u"", u"");
  for (const char16_t* text : {u"Berlin", u"Bern"}) {
    VXPropertySchema::SStringChoiceItem choice;
    choice.Text = text;
    words->Properties().Choices.push_back(choice);
  }
  handler.VXPGetProperty(1)->SetString(u"Basel");
  auto* validator = new GridCountedValidator(&rig.grid, handler.VXPGetPropertyContainer(0), &freed);
  rig.grid.AddValidator(validator);
  // Taken after AddValidator, which refreshes the validator too, so the rise seen below comes from
  // the fill.
  const int beforeFill = validator->refreshed;
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  EXPECT_GT(validator->refreshed, beforeFill) << "a fill refreshes the validators";

  const struct {
    int id;
    std::vector<std::string> words;
  } cases[] = {{1, {"Berlin", "Bern"}}, {2, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.id));
    VXPropertyXTPGridItem* row = rig.grid.FindItemByID(c.id);
    EXPECT_FALSE(rig.grid.HasAutoCompleteWords(row));
    std::vector<CString> found;
    rig.grid.GetAutoCompleteWords(row, found);
    std::vector<std::string> texts;
    for (const CString& w : found) texts.push_back(GridUtf8(w));
    EXPECT_EQ(texts, c.words);
    // HasAutoCompleteWords tells whether a row's words have been gathered, not whether there are
    // any: row 2 has no choices, gives an empty list and still answers true from then on.
    EXPECT_TRUE(rig.grid.HasAutoCompleteWords(row)) << "gathered once";
  }
  EXPECT_EQ(rig.grid.GetAutoCompleteEdit(), rig.grid.GetAutoCompleteEdit()) << "one shared edit";

  // FocusItem with the editor: the whole value selected, ready to be typed over.
  rig.grid.FocusItem(rig.grid.FindItemByID(1), true);
  EXPECT_EQ(rig.grid.GetSelectedItem(), rig.grid.FindItemByID(1));
  CXTPPropertyGridInplaceEdit* edit = rig.grid.GetInplaceEdit();
  ASSERT_TRUE(edit && edit->m_hWnd);
  // The start values can only be replaced by a real answer. "Basel" has five letters, so a
  // selection of the whole value runs from 0 to 5.
  int from = -1, to = -1;
  edit->GetSel(from, to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 5);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return ::GetFocus() == edit->m_hWnd; }));
  const int beforeCommit = validator->refreshed;
  edit->SetWindowText(u"Bern");
  rig.grid.EndEditItem(TRUE);
  EXPECT_EQ(GridUtf8(handler.VXPGetProperty(1)->GetString()), "Bern");
  EXPECT_GT(validator->refreshed, beforeCommit) << "the value's notice refreshes the validators";
  // With false the row is selected and no editor is asked for.
  rig.grid.FocusItem(rig.grid.FindItemByID(2), false);
  EXPECT_EQ(rig.grid.GetSelectedItem(), rig.grid.FindItemByID(2));
  // The handler ends before the rig, so its rows are dropped here while its properties are still
  // there.
  rig.grid.ResetContent();
}
