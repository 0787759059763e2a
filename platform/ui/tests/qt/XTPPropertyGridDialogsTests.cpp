// The property grid's buttons opening the common dialogs on the screen, as
// the program's settings rows do: a colour, font, file and folder row asks
// its owner first (XTP_PGN_INPLACEBUTTONDOWN) and, when the owner leaves the
// button to it, runs its dialog from inside the press over the grid's view.
// A choice commits as an edit does (one XTP_PGN_ITEMVALUE_CHANGED), a
// cancel ends the edit with the value kept and tells nobody, an owner that
// takes the button over keeps the dialog shut; the grid goes on with the
// focus in its view and its rows editable.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/PromptScript.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxDlgs.h"
#include "ui/Keyboard.h"
#include "ui/XTPBrowseDialog.h"
#include "ui/XTPPropertyGrid.h"
#include "win32/MulDiv.h"
#include "win32/TextConv.h"

using uiqttest::GuiProcess;

namespace {

// Each case presses the button of one row and compares three records: the row's trace in this
// global, the codes its owner collected, and the row's value afterwards. The row writes the trace
// from its overrides, so the order of the strings is the order of the calls. DoModal holds up the
// press until the dialog closes, so PropertyGridDialogsAnswer is polled while the press is still
// running. Owner, grid and rows live through all the cases, so a choice committed by one case is
// what later cases on that row start from.
std::vector<std::string> g_propertyGridDialogsCalls;

// The owner: it notes the codes it hears and answers code 5 as told.
class PropertyGridDialogsOwner : public CWnd {
 public:
  std::vector<WPARAM> heard;
  LRESULT buttonAnswer = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != XTPWM_PROPERTYGRID_NOTIFY) return CWnd::WindowProc(message, wParam, lParam);
    // These two codes are answered but not noted, so the exact comparison of heard sees just the
    // codes that matter to the button and the commit.
    if (wParam == XTP_PGN_EDIT_CHANGED || wParam == XTP_PGN_SELECTION_CHANGED) return 0;
    heard.push_back(wParam);
    // Any non-zero answer makes the row return before it opens its dialog.
    return wParam == XTP_PGN_INPLACEBUTTONDOWN ? buttonAnswer : 0;
  }
};

enum PropertyGridDialogsKind { kDialogsColour, kDialogsFont, kDialogsFile, kDialogsFolder };

// A row of the program's kind: the value is the colour as "r;g;b", the
// font as "face, points", or the path.
class PropertyGridDialogsRow : public CXTPPropertyGridItem {
 public:
  PropertyGridDialogsRow(LPCWSTR caption, LPCWSTR value, PropertyGridDialogsKind kind)
      : CXTPPropertyGridItem(caption, value), m_kind(kind) {
    SetFlags(xtpGridItemHasEdit | xtpGridItemHasExpandButton);
  }
  void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* pButton) override {
    Note("button");
    // The owner's answer comes back as the result of this call, so it is known before anything is
    // shown. On non-zero the trace ends at "button" and the value is left alone.
    if (GetGrid()->SendNotifyMessage(XTP_PGN_INPLACEBUTTONDOWN, reinterpret_cast<LPARAM>(pButton))) return;
    CString chosen;
    Note("dialog");
    if (!RunDialog(&GetGrid()->GetGridView(), chosen)) {
      OnCancelEdit();
      return;
    }
    // OnAfterEdit takes the text by reference and could alter or refuse it; only a TRUE leads to
    // the commit.
    if (OnAfterEdit(chosen)) OnValueChanged(chosen);
  }
  BOOL OnAfterEdit(CString& value) override {
    Note("after edit " + plat::ToUtf8(value.GetString()));
    return TRUE;
  }
  void OnValueChanged(CString value) override {
    Note("changed");
    // The row stores nothing itself: the base call is what commits the text.
    CXTPPropertyGridItem::OnValueChanged(value);
  }
  void OnCancelEdit() override {
    Note("cancel edit");
    CXTPPropertyGridItem::OnCancelEdit();
  }

 private:
  void Note(const std::string& what) {
    g_propertyGridDialogsCalls.push_back(plat::ToUtf8(GetCaption().GetString()) + ": " + what);
  }
  // Returns true only on IDOK, with chosen filled in the same text form as the row's value; on a
  // cancel chosen stays untouched.
  bool RunDialog(CWnd* parent, CString& chosen) {
    switch (m_kind) {
      case kDialogsColour: {
        int r = 0, g = 0, b = 0;
        // Parts that can't be read stay 0. "255;0;0" gives RGB(255, 0, 0), the colour
        // PropertyGridDialogsAnswer expects to see.
        std::sscanf(plat::ToUtf8(GetValue().GetString()).c_str(), "%d;%d;%d", &r, &g, &b);
        CXTPColorDialog dialog(RGB(r, g, b), RGB(r, g, b), 0x100, parent);
        if (dialog.DoModal() != IDOK) return false;
        const COLORREF c = dialog.GetColor();
        chosen = plat::FromUtf8(std::to_string(GetRValue(c)) + ";" + std::to_string(GetGValue(c)) + ";" +
                                std::to_string(GetBValue(c)))
                     .c_str();
        return true;
      }
      case kDialogsFont: {
        const std::string value = plat::ToUtf8(GetValue().GetString());
        // The value must hold this separator. In "DejaVu Sans, 12" it is found at 11, so the face
        // is the first 11 characters and the size is read from 13 on.
        const size_t comma = value.find(", ");
        LOGFONTW font{};
        const std::u16string face = plat::FromUtf8(value.substr(0, comma));
        // copy adds no terminator; the zeroed LOGFONTW and the limit of LF_FACESIZE - 1 leave one
        // in place, and a longer face is cut.
        face.copy(font.lfFaceName, LF_FACESIZE - 1);
        // A negative lfHeight asks for a character height in pixels, here at 96 to the inch: 12
        // points give 12 * 96 / 72 = 16, so -16.
        font.lfHeight = -MulDiv(std::stoi(value.substr(comma + 2)), 96, 72);
        font.lfWeight = FW_NORMAL;
        CFontDialog dialog(&font, CF_SCREENFONTS | CF_EFFECTS, nullptr, parent);
        if (dialog.DoModal() != IDOK) return false;
        // GetSize counts tenths of a point, so 150 becomes "15"; the integer division drops any
        // fraction of a point.
        chosen = dialog.GetFaceName() + u", " + plat::FromUtf8(std::to_string(dialog.GetSize() / 10)).c_str();
        return true;
      }
      case kDialogsFile: {
        // Cuts at the last backslash, so a path ending in "start\a.jpg" gives the one ending in
        // "start". lpstrInitialDir only points at this string's text, so it must live until
        // DoModal returns.
        const CString folder = GetValue().Left(GetValue().ReverseFind(u'\\'));
        CFileDialog dialog(TRUE, nullptr, GetValue(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, parent);
        dialog.m_ofn.lpstrInitialDir = folder;
        if (dialog.DoModal() != IDOK) return false;
        chosen = dialog.GetPathName();
        return true;
      }
      case kDialogsFolder: {
        CXTPBrowseDialog dialog(parent);
        dialog.SetSelPath(GetValue());
        if (dialog.DoModal() != IDOK) return false;
        chosen = dialog.GetSelPath();
        return true;
      }
    }
    return false;
  }
  PropertyGridDialogsKind m_kind;
};

// Answers the dialog of the kind once it shows, checking the value it
// started at; false while none shows.
bool PropertyGridDialogsAnswer(PropertyGridDialogsKind kind, bool accept, const std::string& startFolder) {
  switch (kind) {
    case kDialogsColour: {
      COLORREF shown{};
      // False means the dialog isn't up yet, and the caller polls again.
      if (!plat::ui::ColorDialogShownForTesting(&shown)) return false;
      // The checks here are EXPECTs, so after a mismatch the dialog is still answered and the
      // press can return.
      EXPECT_EQ(shown, RGB(255, 0, 0));
      // The new choice is passed on a cancel too, so a row that took it regardless of the result
      // would fail the value check.
      plat::ui::AnswerColorDialogForTesting(RGB(10, 20, 30), accept);
      return true;
    }
    case kDialogsFont: {
      std::u16string face;
      double points = 0;
      int weight = 0;
      bool italic = false;
      if (!plat::ui::FontDialogShownForTesting(&face, &points, &weight, &italic)) return false;
      EXPECT_EQ(face, u"DejaVu Sans");
      EXPECT_DOUBLE_EQ(points, 12.0);
      plat::ui::AnswerFontDialogForTesting(u"DejaVu Serif", 15, 400, false, false, accept);
      return true;
    }
    case kDialogsFile:
    case kDialogsFolder: {
      plat::ui::FileDialogStateForTesting state;
      if (!plat::ui::FileDialogShownForTesting(&state)) return false;
      // Both kinds start in the same folder: for the file row it is the parent of its path, for
      // the folder row the path itself.
      EXPECT_EQ(state.folder, startFolder);
      plat::ui::AnswerFileDialogForTesting(kind == kDialogsFile ? u"b.jpg" : u"inner", accept);
      return true;
    }
  }
  return true;
}

}  // namespace

TEST_F(GuiProcess, AGridRowsButtonOpensItsDialogUnlessTheOwnerTakesItAndCommitsTheChoiceOnce) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix() / "start" / "inner");
  folder.Write("start/a.jpg", "x");
  folder.Write("start/b.jpg", "x");
  const std::string start = (folder.Posix() / "start").string();
  PropertyGridDialogsOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Settings", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                             CRect(50, 50, 550, 650), nullptr, 0));
  CXTPPropertyGrid grid;
  ASSERT_TRUE(grid.Create(CRect(0, 0, 480, 560), &owner, 1000));
  CXTPPropertyGridItem* look = grid.AddCategory(u"Look");
  look->AddChildItem(new PropertyGridDialogsRow(u"Colour", u"255;0;0", kDialogsColour));
  look->AddChildItem(new PropertyGridDialogsRow(u"Font", u"DejaVu Sans, 12", kDialogsFont));
  CXTPPropertyGridItem* files = grid.AddCategory(u"Files");
  files->AddChildItem(new PropertyGridDialogsRow(u"File", folder.Win(u"start\\a.jpg").c_str(), kDialogsFile));
  files->AddChildItem(new PropertyGridDialogsRow(u"Folder", folder.Win(u"start").c_str(), kDialogsFolder));
  struct Case {
    const char* row;
    PropertyGridDialogsKind kind;
    LRESULT ownerAnswer;
    bool accept;
    std::u16string value;
    std::vector<WPARAM> heard;
    std::vector<std::string> calls;
  };
  // The trace is UTF-8, so the expected paths are converted the same way.
  const std::string file = plat::ToUtf8(folder.Win(u"start\\b.jpg")), inner = plat::ToUtf8(folder.Win(u"start\\inner"));
  // The order matters: each row is first taken by its owner, then cancelled, then chosen. The
  // choice changes the value for good, and the earlier cases and the dialog's start checks need
  // the original one.
  const Case cases[] = {
      {"Colour", kDialogsColour, 1, true, u"255;0;0", {5}, {"Colour: button"}},
      {"Colour", kDialogsColour, 0, false, u"255;0;0", {5}, {"Colour: button", "Colour: dialog", "Colour: cancel edit"}},
      {"Colour", kDialogsColour, 0, true, u"10;20;30", {5, 3},
       {"Colour: button", "Colour: dialog", "Colour: after edit 10;20;30", "Colour: changed"}},
      {"Font", kDialogsFont, 1, true, u"DejaVu Sans, 12", {5}, {"Font: button"}},
      {"Font", kDialogsFont, 0, false, u"DejaVu Sans, 12", {5}, {"Font: button", "Font: dialog", "Font: cancel edit"}},
      {"Font", kDialogsFont, 0, true, u"DejaVu Serif, 15", {5, 3},
       {"Font: button", "Font: dialog", "Font: after edit DejaVu Serif, 15", "Font: changed"}},
      {"File", kDialogsFile, 1, true, folder.Win(u"start\\a.jpg"), {5}, {"File: button"}},
      {"File", kDialogsFile, 0, false, folder.Win(u"start\\a.jpg"), {5},
       {"File: button", "File: dialog", "File: cancel edit"}},
      {"File", kDialogsFile, 0, true, folder.Win(u"start\\b.jpg"), {5, 3},
       {"File: button", "File: dialog", "File: after edit " + file, "File: changed"}},
      {"Folder", kDialogsFolder, 1, true, folder.Win(u"start"), {5}, {"Folder: button"}},
      {"Folder", kDialogsFolder, 0, false, folder.Win(u"start"), {5},
       {"Folder: button", "Folder: dialog", "Folder: cancel edit"}},
      {"Folder", kDialogsFolder, 0, true, folder.Win(u"start\\inner"), {5, 3},
       {"Folder: button", "Folder: dialog", "Folder: after edit " + inner, "Folder: changed"}},
  };
  uiqttest::PromptScript script;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + (c.ownerAnswer ? ", taken by the owner" : c.accept ? ", chosen" : ", cancelled"));
    CXTPPropertyGridItem* row = grid.FindItem(plat::FromUtf8(c.row).c_str());
    ASSERT_NE(row, nullptr);
    row->Select();
    grid.GetGridView().SetFocus();
    // Emptied after Select and SetFocus, so only what the press causes is compared.
    owner.heard.clear();
    owner.buttonAnswer = c.ownerAnswer;
    g_propertyGridDialogsCalls.clear();
    const CRect value = row->GetValueRect();
    // Five pixels in from the right end of the value, at half its height, which is where the press
    // must land to hit the button.
    const LPARAM button = MAKELPARAM(value.right - 5, value.CenterPoint().y);
    const auto press = [&] {
      ::SendMessageW(grid.GetGridView().m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, button);
      return ::SendMessageW(grid.GetGridView().m_hWnd, WM_LBUTTONUP, 0, button);
    };
    // With the button taken over no dialog appears, so there is nothing for a polled step to
    // answer.
    if (c.ownerAnswer)
      press();
    else
      uiqttest::RunWithPolledSteps(script, press, {[&] { return PropertyGridDialogsAnswer(c.kind, c.accept, start); }});
    EXPECT_EQ(std::u16string(row->GetValue().GetString()), c.value);
    EXPECT_EQ(owner.heard, c.heard);
    EXPECT_EQ(g_propertyGridDialogsCalls, c.calls);
    // A modal dialog may disable the window it runs over; it must be enabled again once the press
    // returns.
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(::GetFocus(), grid.GetGridView().m_hWnd);
    // The grid goes on: the row's edit opens over its value with the value.
    EXPECT_TRUE(grid.EditSelectedItem());
    ASSERT_NE(grid.GetInplaceEdit(), nullptr);
    CString shown;
    grid.GetInplaceEdit()->GetWindowText(shown);
    EXPECT_EQ(std::u16string(shown.GetString()), c.value);
    // Ends the edit opened for the check, so the next case doesn't start with one open.
    grid.EndEditItem(FALSE);
  }
}
