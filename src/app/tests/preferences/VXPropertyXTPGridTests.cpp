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
#include <memory>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/SurfacePixels.h"
#include "ui/AfxRes.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "ui/WinUser.h"

namespace {

std::string GridUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

// Settings in three containers: "General" (a name, a count, a hidden
// secret, a read-only id), "Colours" (one) and "Extra" (one).
struct GridSettings : VXPropertyHandler {
  GridSettings() {
    AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Name", 0, 0, u"What it is called", u"");
    AddTemplate(VXPropertySchema::TypeInteger, 2, 0, u"Count", 0, 0, u"How many", u"");
    AddTemplate(VXPropertySchema::TypeString, 3, 0, u"Secret", VXPropertySchema::FlagHidden, 0, u"", u"");
    AddTemplate(VXPropertySchema::TypeInteger, 4, 0, u"Id", 0, VXPropertySchema::OptionReadOnly, u"", u"");
    AddTemplate(VXPropertySchema::TypeString, 5, 1, u"Colour", 0, 0, u"", u"");
    AddTemplate(VXPropertySchema::TypeString, 6, 2, u"Note", 0, 0, u"", u"");
    const char16_t* names[] = {u"General", u"Colours", u"Extra"};
    for (int i = 0; i < 3; ++i) VXPGetPropertyContainer(i)->Name() = names[i];
    VXPGetProperty(1)->SetString(u"Alpha");
    VXPGetProperty(2)->SetInt(7);
    VXPGetProperty(3)->SetString(u"hush");
    VXPGetProperty(4)->SetInt(42);
    VXPGetProperty(5)->SetString(u"Red");
    VXPGetProperty(6)->SetString(u"none");
  }
  std::vector<VXPropertyContainer*> All() { return {VXPGetPropertyContainer(0), VXPGetPropertyContainer(1), VXPGetPropertyContainer(2)}; }
};

struct GridRig {
  GridRig() : program(folder) {
    ready = program.Started() && program.App().CreateClipboardManagerForTesting() &&
            grid.Create(CRect(0, 0, 400, 400), &program.HostWindow(), 1000);
  }
  ~GridRig() {
    if (grid.m_hWnd) grid.DestroyWindow();
  }
  // The rows the view shows, top to bottom: categories in brackets.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < grid.GetGridView().GetCount(); ++i) {
      CXTPPropertyGridItem* row = grid.GetGridView().GetItem(i);
      rows.push_back(row->IsCategory() ? "[" + GridUtf8(row->GetCaption()) + "]"
                                       : GridUtf8(row->GetCaption()) + "=" + GridUtf8(row->GetValue()));
    }
    return rows;
  }
  // The row's editor opened, the text typed and committed as Enter does.
  bool Edit(int id, const char16_t* text) {
    VXPropertyXTPGridItem* row = grid.FindItemByID(id);
    if (!row) return false;
    row->Select();
    if (!grid.EditSelectedItem()) return false;
    grid.GetInplaceEdit()->SetWindowText(text);
    grid.EndEditItem(TRUE);
    return true;
  }
  std::string Copied() {
    CString text;
    program.App().GetClipboardManager()->PasteText(text);
    return GridUtf8(text);
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  VXPropertyXTPGrid grid;
  GridSettings settings;
  bool ready = false;
};

// A validator that keeps one property from being edited and notes changes.
class GridValidator : public VXPropertyXTPGridValidator {
 public:
  using VXPropertyXTPGridValidator::VXPropertyXTPGridValidator;
  bool CanEdit(VXPropertyXTPGridItem* item) override {
    return item->GetID() != refused && VXPropertyXTPGridValidator::CanEdit(item);
  }
  void OnValueChanged(VXPropertyXTPGridItem* item) override { changed.push_back(item->GetID()); }
  UINT refused = 0;
  std::vector<UINT> changed;
};

// The window told of the editor's live changes: the Name it was sent each time.
class GridLiveRecorder : public CWnd {
 public:
  std::vector<std::string> names;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != VXPropertyEditorDlg::NotifyMessage() || wParam != 0) return CWnd::WindowProc(message, wParam, lParam);
    const auto* containers = reinterpret_cast<const VXPropertyHandler::CContainerArray*>(lParam);
    names.push_back(GridUtf8(containers->front()->GetProperty(1)->GetString()));
    return 0;
  }
};

}  // namespace

TEST(VXPropertyXTPGrid, ALoneContainerIsFlatAndSeveralGetACategoryEachWithoutHiddenRows) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  EXPECT_EQ(rig.grid.GetHelpHeight(), VXPropertyXTPGrid::kDefaultHelpHeight);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  EXPECT_EQ(rig.Rows(), std::vector<std::string>({"Name=Alpha", "Count=7", "Id=42"}));
  rig.grid.LoadContainers(rig.settings.All());
  EXPECT_EQ(rig.Rows(), std::vector<std::string>({"[General]", "Name=Alpha", "Count=7", "Id=42", "[Colours]",
                                                  "Colour=Red", "[Extra]", "Note=none"}));
  VXPropertyXTPGridItem* name = rig.grid.FindItemByID(1);
  ASSERT_TRUE(name);
  EXPECT_EQ(GridUtf8(name->GetDescription()), "What it is called");
  EXPECT_EQ(name->GetProperty(), rig.settings.VXPGetProperty(1));
  EXPECT_FALSE(rig.grid.FindItemByID(3)) << "a hidden template has no row";
  EXPECT_FALSE(rig.grid.FindItemByID(99));

  // A value changed behind the grid shows on request.
  rig.settings.VXPGetProperty(5)->SetString(u"Blue");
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
    ASSERT_TRUE(rig.program.App().GetClipboardManager()->CopyText(u"before"));
    rig.grid.SetCopyMode(c.mode);
    rig.grid.FindItemByID(1)->Select();
    EXPECT_TRUE(rig.grid.OnCmdMsg(ID_EDIT_COPY, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(rig.Copied(), c.copied);
  }
  // Without a copy mode the command is left to others.
  rig.grid.SetCopyMode(VXPropertyXTPGrid::eCopyNone);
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
  const std::u16string colon = plat::WindowsNameOf("12:30 shots");
  paths.VXPGetProperty(1)->SetString(CString((u"C:\\home\\ann\\" + colon + u"\\").c_str()));
  paths.VXPGetProperty(2)->SetString(u"C:\\home\\ann\\user.dic");
  rig.grid.LoadContainers({paths.VXPGetPropertyContainer(0)});
  EXPECT_EQ(rig.Rows(), (std::vector<std::string>{"Folder=/home/ann/12:30 shots/", "File=/home/ann/user.dic"}));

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
  rig.grid.ResetContent();
}

TEST(VXPropertyXTPGrid, ReadOnlyRowsAndAValidatorsRefusalKeepAValueAndEditsAreParsedIntoTheProperty) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  EXPECT_FALSE(rig.Edit(4, u"43")) << "a read-only template opens no editor";
  EXPECT_TRUE(rig.grid.FindItemByID(4)->GetReadOnly());
  EXPECT_EQ(rig.settings.VXPGetProperty(4)->GetInt(), 42);

  ASSERT_TRUE(rig.Edit(2, u"12"));
  EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), 12);
  ASSERT_TRUE(rig.Edit(2, u"a dozen"));
  EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), 12) << "text that is no number is refused";
  EXPECT_EQ(GridUtf8(rig.grid.FindItemByID(2)->GetValue()), "12");

  auto* validator = new GridValidator(&rig.grid, rig.settings.VXPGetPropertyContainer(0));
  validator->refused = 1;
  rig.grid.AddValidator(validator);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  EXPECT_FALSE(rig.Edit(1, u"Beta"));
  EXPECT_EQ(GridUtf8(rig.settings.VXPGetProperty(1)->GetString()), "Alpha");
  EXPECT_FALSE(rig.Edit(4, u"43")) << "the base rule still holds";
  ASSERT_TRUE(rig.Edit(2, u"13"));
  EXPECT_EQ(validator->changed, std::vector<UINT>({2u}));
}

TEST(VXPropertyEditorDlg, LiveValuesReachTheRecordingWindowAndOnlyOkKeepsThem) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  GridLiveRecorder recorder;
  ASSERT_TRUE(recorder.CreateEx(0, nullptr, u"recorder", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    recorder.names.clear();
    const VXPropertyHandler::CContainerArray containers = rig.settings.VXPGetPropertyContainers();
    VXPropertyEditorDlg dialog(containers, u"test.editor", u"Edit the settings", &recorder, &rig.program.HostWindow());
    testsupport::ModalScript script;
    int step = 0;
    script.step = [&] {
      VXPropertyXTPGrid* grid = dialog.GetGrid();
      if (!dialog.m_hWnd || !grid || !grid->m_hWnd) return false;
      VXPropertyXTPGridItem* row = grid->FindItemByID(1);
      if (!row) return false;
      if (step++ == 0) {
        row->Select();
        if (!grid->EditSelectedItem()) return true;
        grid->GetInplaceEdit()->SetWindowText(u"Gamma");
        grid->EndEditItem(TRUE);
        return false;
      }
      dialog.PostMessage(WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
      return true;
    };
    script.Start();
    EXPECT_EQ(dialog.DoModal(), answer);
    EXPECT_EQ(recorder.names, std::vector<std::string>({"Gamma"})) << "the edited copy, sent as it changed";
    EXPECT_EQ(GridUtf8(rig.settings.VXPGetProperty(1)->GetString()), answer == IDOK ? "Gamma" : "Alpha");
    EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), 7) << "what was not edited keeps its value";
  }
  recorder.DestroyWindow();
}

TEST(VXPropertyXTPGrid, TheSecondFlagsWordGivesAnInPlaceButtonTheOwnerHearsAndAVerticalEdit) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  struct Owner : CWnd {
    std::vector<WPARAM> codes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == XTPWM_PROPERTYGRID_NOTIFY) codes.push_back(wParam);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  rig.grid.SetOwner(&owner);
  VXPropertyHandler handler;
  handler.AddTemplate(VXPropertySchema::TypeString, 1, 0, u"Pick", 0, VXPropertyXTPGrid::kOptionButton, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 2, 0, u"Notes", 0, VXPropertyXTPGrid::kOptionMultiline, u"", u"");
  handler.AddTemplate(VXPropertySchema::TypeString, 3, 0, u"Plain", 0, 0, u"", u"");
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  VXPropertyXTPGridItem* pick = rig.grid.FindItemByID(1);
  ASSERT_TRUE(pick);
  ASSERT_EQ(pick->GetInplaceButtons()->GetCount(), 1);
  EXPECT_EQ(rig.grid.FindItemByID(3)->GetInplaceButtons()->GetCount(), 0);
  owner.codes.clear();  // the fill's own notices
  pick->OnInplaceButtonDown(pick->GetInplaceButtons()->GetAt(0));
  EXPECT_EQ(owner.codes, std::vector<WPARAM>({XTP_PGN_INPLACEBUTTONDOWN}));
  EXPECT_NE(rig.grid.FindItemByID(2)->GetEditStyle() & ES_AUTOVSCROLL, 0u);
  EXPECT_EQ(rig.grid.FindItemByID(2)->GetEditStyle() & ES_AUTOHSCROLL, 0u);
  EXPECT_NE(rig.grid.FindItemByID(3)->GetEditStyle() & ES_AUTOHSCROLL, 0u);
  rig.grid.SetOwner(nullptr);
  owner.DestroyWindow();
}

TEST(VXPropertyXTPGrid, APercentageRowIsDrawnAsABarAsLongAsItsValue) {
  if (!testsupport::InFreshProcess()) return;
  GridRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  handler.AddTemplate(VXPropertySchema::TypeInteger, 1, 0, u"Done", 0, VXPropertyXTPGrid::kOptionPercentBar, u"", u"");
  const COLORREF bar = rig.grid.GetPaintManager()->m_clrHighlight;
  for (const __int64 percent : {25, 75, 180}) {
    SCOPED_TRACE("value " + std::to_string(percent));
    handler.VXPGetProperty(1)->SetInt(percent);
    rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
    VXPropertyXTPGridItem* row = rig.grid.FindItemByID(1);
    ASSERT_TRUE(row);
    rig.grid.GetGridView().UpdateWindow();
    const CRect value = row->GetValueRect();
    // Rows of the bar near its top edge, clear of the number in its middle.
    const int y = value.top + 3, width = value.Width() - 4;
    const int shown = static_cast<int>(std::min<__int64>(percent, 100));
    EXPECT_EQ(testsupport::SurfacePixel(rig.grid.GetGridView().m_hWnd, CPoint(value.left + 3, y)),
              testsupport::SurfaceRgb(bar));
    EXPECT_EQ(testsupport::SurfacePixel(rig.grid.GetGridView().m_hWnd,
                                        CPoint(value.left + 2 + width * shown / 100 - 2, y)),
              testsupport::SurfaceRgb(bar));
    if (shown < 100) {
      EXPECT_NE(testsupport::SurfacePixel(rig.grid.GetGridView().m_hWnd,
                                          CPoint(value.left + 2 + width * shown / 100 + 2, y)),
                testsupport::SurfaceRgb(bar));
    }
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
  EXPECT_NEAR(divider, viewClient.Width() / 4, 2);
  // A drag from the divider 60 pixels to the right moves it only when variable.
  for (const BOOL variable : {FALSE, TRUE}) {
    SCOPED_TRACE(variable);
    rig.grid.SetViewDivider(0.25);
    rig.grid.SetVariableSplitterPos(variable);
    const int from = rig.grid.GetGridView().GetDividerPos();
    CXTPPropertyGridView& view = rig.grid.GetGridView();
    view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 5));
    view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from + 60, 5));
    view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from + 60, 5));
    EXPECT_EQ(rig.grid.GetGridView().GetDividerPos(), variable ? from + 60 : from);
  }
  rig.grid.ResetContent();
  EXPECT_EQ(rig.grid.GetGridView().GetCount(), 0);
  EXPECT_EQ(rig.grid.FindItemByID(1), nullptr);
  rig.grid.LoadContainers({rig.settings.VXPGetPropertyContainer(0)});
  ASSERT_NE(rig.grid.FindItemByID(1), nullptr);
  EXPECT_TRUE(rig.Edit(2, u"9"));
  EXPECT_EQ(rig.settings.VXPGetProperty(2)->GetInt(), 9);
  EXPECT_EQ(validator->changed, std::vector<UINT>({2}));
  rig.Edit(1, u"Beta");
  EXPECT_EQ(GridUtf8(rig.settings.VXPGetProperty(1)->GetString()), "Alpha") << "the validator still rules";
}
