// The folder, colour and font dialogs over the toolkit's widgets-based
// dialogs, driven by the test as a user would: each form of the folder
// dialog (SHBrowseForFolderW with its callback, CXTPBrowseDialog,
// CFolderPickerDialog) starts at its initial folder and returns the one
// chosen in Windows form, and a cancel returns none; the colour dialogs
// start at their colour and custom colours and return the colour chosen;
// the font dialogs start at their LOGFONTW and return the font chosen as a
// LOGFONTW with its size in tenths of a point. The toolkit's browse edit
// opens the dialog of its style at its text and takes the choice; one that
// shows POSIX paths starts its file dialog at its POSIX text (or, empty, at
// its initial folder and name) with its filter, adds its default extension
// to a name typed without one, asks nothing of an existing file under its
// own flags, and shows the choice as a POSIX path.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/PromptScript.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxDlgs.h"
#include "ui/ColorFontDialogs.h"
#include "ui/ToolkitControls.h"
#include "ui/XTPBrowseDialog.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

using uiqttest::GuiProcess;
using uiqttest::PromptScript;

namespace {

// Made afresh for every pass of every loop below, so neither script steps nor a window left
// disabled carry over into the next pass. Members go in reverse order: the script first, then the
// window its dialogs were shown over.
struct PromptOwner {
  PromptOwner() {
    owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(50, 50, 950, 750), nullptr,
                   0);
  }
  CWnd owner;
  PromptScript script;
};

// The shell calls this with BFFM_INITIALIZED once the dialog is up, which is the first moment it
// can take a selection. The TRUE says that lpData is a path string and not an item ID list; it is
// the BROWSEINFOW's lParam handed through.
int CALLBACK FolderDialogStartAt(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
  if (uMsg == BFFM_INITIALIZED) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
  return 0;
}

// The Win32 form: the folder chosen (empty for none) and its display name.
std::u16string FolderDialogWin32(HWND owner, const std::u16string& start, std::u16string* display) {
  // pszDisplayName carries no length, so the buffer must have the MAX_PATH units the call assumes.
  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = name;
  info.lpszTitle = u"Choose a folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  info.lpfn = FolderDialogStartAt;
  // Only the pointer travels to the callback, so start must outlive SHBrowseForFolderW; the
  // caller's string does.
  info.lParam = reinterpret_cast<LPARAM>(start.c_str());
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  // Null means that nothing was chosen. It leaves before *display is written, so a cancel keeps
  // the caller's string as it was.
  if (!list) return {};
  WCHAR path[MAX_PATH] = {};
  SHGetPathFromIDListW(list, path);
  // The item ID list belongs to the caller and is freed only after its path has been read out of
  // it.
  CoTaskMemFree(list);
  *display = name;
  return path;
}

}  // namespace

TEST_F(GuiProcess, EachFolderDialogStartsAtItsFolderAndReturnsTheOneChosen) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  // The inner folder is really made, because the step names it and a folder dialog has to find it
  // on disk.
  std::filesystem::create_directories(folder.Posix() / "start" / "inner");
  const std::u16string start = folder.Win(u"start");
  // Brings three different interfaces to one shape: run shows the dialog, checks what is special
  // to that form, and returns the chosen folder in Windows form or an empty string for a cancel.
  // The handle serves the Win32 call, the CWnd the two classes.
  const struct {
    const char* name;
    std::function<std::u16string(HWND owner, CWnd* parent)> run;
  } forms[] = {
      {"SHBrowseForFolderW",
       [&](HWND owner, CWnd*) {
         std::u16string display;
         const std::u16string path = FolderDialogWin32(owner, start, &display);
         // The display name is the last part alone: for a path ending in start\inner it is
         // "inner".
         if (!path.empty()) EXPECT_EQ(display, u"inner");
         return path;
       }},
      {"CXTPBrowseDialog",
       [&](HWND, CWnd* parent) {
         CXTPBrowseDialog dialog(parent);
         dialog.SetTitle(u"Choose a folder");
         dialog.SetSelPath(start.c_str());
         const INT_PTR result = dialog.DoModal();
         // A cancel leaves the selection as it was.
         EXPECT_EQ(std::u16string(dialog.GetSelPath()), result == IDOK ? folder.Win(u"start\\inner") : start);
         return result == IDOK ? std::u16string(dialog.GetSelPath()) : std::u16string();
       }},
      {"CFolderPickerDialog",
       [&](HWND, CWnd* parent) {
         CFolderPickerDialog dialog(start.c_str(), 0, parent);
         const INT_PTR result = dialog.DoModal();
         // Unlike CXTPBrowseDialog, which still holds its starting path after a cancel, this one
         // is expected to hold nothing.
         EXPECT_EQ(std::u16string(dialog.GetFolderPath()), result == IDOK ? folder.Win(u"start\\inner") : u"");
         return result == IDOK ? std::u16string(dialog.GetPathName()) : std::u16string();
       }},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    for (bool accept : {true, false}) {
      SCOPED_TRACE(accept ? "chosen" : "cancelled");
      PromptOwner w;
      std::string shownFolder;
      // form.run blocks inside its modal dialog, so the step has to run while that call is still
      // open. The step returns false until a dialog is up, and answers it in the same turn in
      // which it reads the state.
      const std::u16string chosen = uiqttest::RunWithPolledSteps(
          w.script, [&] { return form.run(w.owner.m_hWnd, &w.owner); },
          {[&] {
            plat::ui::FileDialogStateForTesting state;
            if (!plat::ui::FileDialogShownForTesting(&state)) return false;
            shownFolder = state.folder;
            // This can only be seen from within the step: the owner is disabled while the dialog
            // is up and must be enabled again once the call has returned.
            EXPECT_FALSE(w.owner.IsWindowEnabled());
            // The name is relative, so getting start\inner back also proves that the dialog stood
            // in start. The cancelled pass is given the same name and must still return nothing.
            plat::ui::AnswerFileDialogForTesting(u"inner", accept);
            return true;
          }});
      // The start went in as a Windows path; the dialog reports its folder as a POSIX one.
      EXPECT_EQ(shownFolder, (folder.Posix() / "start").string());
      EXPECT_EQ(chosen, accept ? folder.Win(u"start\\inner") : u"");
      EXPECT_TRUE(w.owner.IsWindowEnabled());
    }
  }
}

TEST_F(GuiProcess, TheBrowseEditsButtonOpensItsDialogAtItsTextAndPutsTheChoiceIntoIt) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix() / "start" / "inner");
  // Both files exist for the open case: a.jpg is the text it starts from, b.jpg the one taken. The
  // save case types new.jpg, which is not on disk, so no question about replacing a file can come
  // up.
  folder.Write("start/a.jpg", "x");
  folder.Write("start/b.jpg", "x");
  const struct {
    const char* name;
    DWORD style;
    std::u16string text;    // the edit's text when the button is clicked
    std::u16string typed;   // what the user types into the dialog
    std::u16string chosen;  // the edit's text after an accepted dialog
  } cases[] = {
      {"folder", BES_XTP_CHOOSEDIR, folder.Win(u"start"), u"inner", folder.Win(u"start\\inner")},
      {"open", BES_XTP_CHOOSEFILE, folder.Win(u"start\\a.jpg"), u"b.jpg", folder.Win(u"start\\b.jpg")},
      {"save", BES_XTP_SAVEFILE, folder.Win(u"start\\a.jpg"), u"new.jpg", folder.Win(u"start\\new.jpg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool accept : {true, false}) {
      SCOPED_TRACE(accept ? "chosen" : "cancelled");
      PromptOwner w;
      // Declared after w, so the edit is destroyed before the window it is a child of.
      CXTPBrowseEdit edit;
      ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 32), &w.owner, 50));
      ASSERT_TRUE(edit.CreateBrowseButton(c.style, 24));
      edit.SetWindowText(c.text.c_str());
      // Clears the flag after the text is set, so that what GetModify says at the end comes from
      // the dialog's choice alone.
      edit.SetModify(FALSE);
      std::string shownFolder;
      // SendMessage returns only when the click has been handled, dialog included, so the text
      // below is read after the answer.
      uiqttest::RunWithPolledSteps(
          w.script, [&] { return edit.GetBrowseButton()->SendMessage(BM_CLICK); },
          {[&] {
            plat::ui::FileDialogStateForTesting state;
            if (!plat::ui::FileDialogShownForTesting(&state)) return false;
            shownFolder = state.folder;
            plat::ui::AnswerFileDialogForTesting(c.typed, accept);
            return true;
          }});
      // Holds for all three styles: a folder's text is opened itself, while start\a.jpg opens the
      // folder that holds it.
      EXPECT_EQ(shownFolder, (folder.Posix() / "start").string());
      CString text;
      edit.GetWindowText(text);
      EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(text)), accept ? c.chosen : c.text);
      // A cancel must leave both the text and the modify flag alone; an accepted choice counts as
      // an edit.
      EXPECT_EQ(edit.GetModify() != FALSE, accept);
    }
  }
}

TEST_F(GuiProcess, APosixBrowseEditHandsItsTextToTheDialogAndShowsTheChoiceInPosixForm) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix() / "dbs");
  std::filesystem::create_directories(folder.Posix() / "start");
  // The only database on disk. The names in the edits' texts, Orvida.rkd5 and a.rkd5, do not
  // exist; their folder is what decides where the dialog starts.
  folder.Write("dbs/kept.rkd5", "x");
  const std::u16string posix = plat::FromUtf8(folder.Posix().string());
  const struct {
    const char* name;
    std::u16string text;    // the edit's text when the button is clicked
    std::u16string typed;   // what the user types into the dialog
    std::string folder;     // where the dialog starts
    std::u16string chosen;  // the edit's text after the dialog
  } cases[] = {
      {"its text names the folder", posix + u"/dbs/Orvida.rkd5", u"new", (folder.Posix() / "dbs").string(),
       posix + u"/dbs/new.rkd5"},
      {"an empty edit starts at the initial folder", u"", u"other.rkd5", (folder.Posix() / "start").string(),
       posix + u"/start/other.rkd5"},
      {"an existing file is taken without a question", posix + u"/dbs/a.rkd5", u"kept.rkd5",
       (folder.Posix() / "dbs").string(), posix + u"/dbs/kept.rkd5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PromptOwner w;
    CXTPBrowseEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 32), &w.owner, 50));
    ASSERT_TRUE(edit.CreateBrowseButton(BES_XTP_SAVEFILE, 24));
    edit.SetPosixPaths(true);
    // The initial folder is given in Windows form even though the edit shows POSIX paths. Only the
    // case with an empty text starts there; the other two start in dbs.
    edit.SetDlgInitialDir(folder.Win(u"start").c_str());
    edit.SetDlgFileName(u"Orvida.rkd5");
    // Turns the typed "new" into new.rkd5; the other two names already have the extension and must
    // not get it twice.
    edit.SetDlgDefExt(u"rkd5");
    edit.SetDlgFilter(u"Databases (*.rkd5)|*.rkd5|All Files (*.*)|*.*||");
    // These flags lack OFN_OVERWRITEPROMPT, so kept.rkd5 is accepted at once. The script has a
    // single step, which would leave a question unanswered.
    edit.SetDlgStyle(OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    edit.SetWindowText(c.text.c_str());
    plat::ui::FileDialogStateForTesting state;
    uiqttest::RunWithPolledSteps(
        w.script, [&] { return edit.GetBrowseButton()->SendMessage(BM_CLICK); },
        {[&] {
          if (!plat::ui::FileDialogShownForTesting(&state)) return false;
          plat::ui::AnswerFileDialogForTesting(c.typed, true);
          return true;
        }});
    EXPECT_EQ(state.folder, c.folder);
    EXPECT_TRUE(state.save);
    // The filter text holds two name and pattern pairs, hence two entries.
    EXPECT_EQ(state.filters.size(), 2u);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(plat::ToUtf8(text.view()), plat::ToUtf8(c.chosen));
  }
}

TEST_F(GuiProcess, ColourDialogsStartAtTheirColourAndReturnTheOneChosen) {
  if (!StartGuiProcess()) return;
  // The three channels differ in each colour, so swapping red and blue on the way would show:
  // RGB(10, 20, 30) is 0x001E140A, and swapped it would read as RGB(30, 20, 10).
  const COLORREF start = RGB(10, 20, 30), picked = RGB(200, 100, 50);
  const struct {
    const char* name;
    // Returns the colour held afterwards and reports the acceptance through chose, since after a
    // cancel the colour is simply the starting one.
    std::function<COLORREF(HWND owner, CWnd* parent, bool* chose)> run;
  } forms[] = {
      {"ChooseColorW",
       [&](HWND owner, CWnd*, bool* chose) {
         // lpCustColors must point to 16 colours that live for the whole call. One entry is set to
         // a colour of its own so that its return can be checked.
         COLORREF custom[16] = {};
         custom[3] = RGB(1, 2, 3);
         CHOOSECOLORW cc{};
         cc.lStructSize = sizeof(cc);
         cc.hwndOwner = owner;
         cc.rgbResult = start;
         cc.lpCustColors = custom;
         // CC_RGBINIT is what makes rgbResult the starting colour as well as the place for the
         // answer.
         cc.Flags = CC_RGBINIT | CC_FULLOPEN;
         *chose = ChooseColorW(&cc) != FALSE;
         // The custom colours come back as the dialog kept them.
         EXPECT_EQ(custom[3], RGB(1, 2, 3));
         return cc.rgbResult;
       }},
      {"CColorDialog",
       [&](HWND, CWnd* parent, bool* chose) {
         CColorDialog dialog(start, CC_FULLOPEN, parent);
         *chose = dialog.DoModal() == IDOK;
         return dialog.GetColor();
       }},
      {"CXTPColorDialog",
       [&](HWND, CWnd* parent, bool* chose) {
         CXTPColorDialog dialog(start, RGB(0, 0, 255), 0, parent);
         *chose = dialog.DoModal() == IDOK;
         // The second colour given to the constructor is kept apart from the selection: it stays
         // blue whether the dialog is accepted or cancelled.
         EXPECT_EQ(dialog.GetCurrentColor(), RGB(0, 0, 255));
         return dialog.GetColor();
       }},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    for (bool accept : {true, false}) {
      SCOPED_TRACE(accept ? "chosen" : "cancelled");
      PromptOwner w;
      COLORREF shown{};
      bool chose = false;
      const COLORREF result = uiqttest::RunWithPolledSteps(
          w.script, [&] { return form.run(w.owner.m_hWnd, &w.owner, &chose); },
          {[&] {
            if (!plat::ui::ColorDialogShownForTesting(&shown)) return false;
            plat::ui::AnswerColorDialogForTesting(picked, accept);
            return true;
          }});
      EXPECT_EQ(shown, start);
      EXPECT_EQ(chose, accept);
      EXPECT_EQ(result, accept ? picked : start);
    }
  }
}

TEST_F(GuiProcess, FontDialogsStartAtTheirLogFontAndReturnTheFontChosen) {
  if (!StartGuiProcess()) return;
  LOGFONTW initial{};
  // Negative, so it measures the characters and not the whole cell: 16 * 72 / 96 = 12 points.
  initial.lfHeight = -16;  // 12 points at 96 dpi
  initial.lfWeight = 400;
  std::u16string face = u"DejaVu Sans";
  // Copies the 11 characters without a terminator; the zeroed structure supplies it.
  std::copy(face.begin(), face.end(), initial.lfFaceName);
  const struct {
    const char* name;
    std::function<bool(HWND owner, CWnd* parent, LOGFONTW* out, int* tenths)> run;
  } forms[] = {
      {"ChooseFontW",
       [&](HWND owner, CWnd*, LOGFONTW* out, int* tenths) {
         *out = initial;
         CHOOSEFONTW cf{};
         cf.lStructSize = sizeof(cf);
         cf.hwndOwner = owner;
         cf.lpLogFont = out;
         // CF_INITTOLOGFONTSTRUCT makes *out the starting font too, which is why it is filled from
         // initial first. After a cancel it must still name that font.
         cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
         cf.rgbColors = RGB(9, 9, 9);
         const bool chose = ChooseFontW(&cf) != FALSE;
         *tenths = cf.iPointSize;
         EXPECT_EQ(cf.rgbColors, RGB(9, 9, 9));
         return chose;
       }},
      {"CFontDialog",
       [&](HWND, CWnd* parent, LOGFONTW* out, int* tenths) {
         // All passes share initial, so a choice written back through this pointer would make the
         // next pass fail its checks of the starting font.
         CFontDialog dialog(&initial, CF_SCREENFONTS | CF_EFFECTS, nullptr, parent);
         const bool chose = dialog.DoModal() == IDOK;
         dialog.GetCurrentFont(out);
         *tenths = dialog.GetSize();
         // Checked only after an acceptance, as the step answers with weight 700, italic and
         // underline while the starting font has none of these.
         if (chose) EXPECT_TRUE(dialog.IsBold() && dialog.IsItalic() && dialog.IsUnderline());
         return chose;
       }},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    for (bool accept : {true, false}) {
      SCOPED_TRACE(accept ? "chosen" : "cancelled");
      PromptOwner w;
      std::u16string shownFace;
      double shownPoints = 0;
      int shownWeight = 0;
      // Starts as the opposite of what is expected, so the check below passes only if the dialog
      // really reported it.
      bool shownItalic = true;
      LOGFONTW result{};
      int tenths = 0;
      const bool chose = uiqttest::RunWithPolledSteps(
          w.script, [&] { return form.run(w.owner.m_hWnd, &w.owner, &result, &tenths); },
          {[&] {
            if (!plat::ui::FontDialogShownForTesting(&shownFace, &shownPoints, &shownWeight, &shownItalic))
              return false;
            plat::ui::AnswerFontDialogForTesting(u"DejaVu Serif", 15, 700, true, true, accept);
            return true;
          }});
      EXPECT_EQ(shownFace, u"DejaVu Sans");
      EXPECT_DOUBLE_EQ(shownPoints, 12.0);
      EXPECT_EQ(shownWeight, 400);
      EXPECT_FALSE(shownItalic) << plat::ToUtf8(shownFace) << " " << shownPoints << " " << shownWeight;
      EXPECT_EQ(chose, accept);
      if (!accept) {
        EXPECT_EQ(std::u16string(result.lfFaceName), u"DejaVu Sans");
        continue;
      }
      EXPECT_EQ(std::u16string(result.lfFaceName), u"DejaVu Serif");
      // 15 * 96 / 72 = 20, negative again for the character height.
      EXPECT_EQ(result.lfHeight, -20);  // 15 points at 96 dpi
      EXPECT_EQ(result.lfWeight, 700);
      EXPECT_EQ(result.lfItalic, 1);
      EXPECT_EQ(result.lfUnderline, 1);
      // 15 points in tenths, taken from iPointSize in one form and from GetSize in the other.
      EXPECT_EQ(tenths, 150);
    }
  }
}
