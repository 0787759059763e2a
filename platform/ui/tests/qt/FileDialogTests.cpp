// The file dialogs over the toolkit's widgets-based dialog, driven by the
// test as a user would (the name typed, the dialog's button pressed, or
// cancelled) in folders the test made: an open dialog with a filter in
// Windows' form takes two files and answers in Windows' multi-selection
// form, CFileDialog walking them, the dialog taking input while its owner
// is disabled; paths come back in Windows form through a
// mapped drive, and the initial folder goes in through it; a save dialog
// asks before it answers an existing file (No goes back to the dialog);
// a cancel, and a choice without a Windows path, answer IDCANCEL with empty
// names, never the initial one; the default extension is added; an offered
// name shows its real characters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/PromptScript.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxDlgs.h"
#include "ui/CommDlg.h"
#include "ui/MessageBox.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

using uiqttest::GuiProcess;
using uiqttest::PromptScript;

namespace {

struct FileDialogWindows {
  FileDialogWindows() {
    owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(50, 50, 950, 750), nullptr,
                   0);
  }
  CWnd owner;
  PromptScript script;

  // Runs the dialog's call with the steps, each given what the dialog shows
  // once it is up.
  template <typename Call>
  auto Run(Call call, std::vector<std::function<void(const plat::ui::FileDialogStateForTesting&)>> steps) {
    std::vector<std::function<bool()>> polled;
    for (auto& step : steps)
      polled.push_back([step] {
        plat::ui::FileDialogStateForTesting state;
        if (!plat::ui::FileDialogShownForTesting(&state)) return false;
        step(state);
        return true;
      });
    return uiqttest::RunWithPolledSteps(script, call, std::move(polled));
  }
};

void FileDialogAccept(const std::u16string& typed) { EXPECT_TRUE(plat::ui::AnswerFileDialogForTesting(typed, true)); }

}  // namespace

TEST_F(GuiProcess, AnOpenDialogWithAFilterTakesTwoFilesOfTheTestsFolderInWindowsForm) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  for (const char* name : {"a.jpg", "b.jpeg", "c.txt"}) folder.Write(name, "x");
  FileDialogWindows w;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY,
                     u"Pictures|*.jpg;*.jpeg|Texts (*.txt)|*.txt||", &w.owner);
  const std::u16string initial = folder.Win();
  dialog.m_ofn.lpstrInitialDir = initial.c_str();
  plat::ui::FileDialogStateForTesting shown;
  const INT_PTR result = w.Run([&] { return dialog.DoModal(); },
                               {[&](const plat::ui::FileDialogStateForTesting& s) {
                                 shown = s;
                                 FileDialogAccept(u"\"a.jpg\" \"b.jpeg\"");
                               }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(shown.folder, folder.Posix().string());
  EXPECT_TRUE(shown.multiple);
  EXPECT_FALSE(shown.save);
  EXPECT_EQ(shown.filters, (std::vector<std::u16string>{u"Pictures (*.jpg *.jpeg)", u"Texts (*.txt)"}));
  EXPECT_EQ(shown.selectedFilter, u"Pictures (*.jpg *.jpeg)");
  EXPECT_TRUE(shown.enabled) << "the dialog over its disabled owner takes no input";
  // Windows' form: the folder, each name, an empty end.
  std::u16string raw(dialog.m_ofn.lpstrFile, folder.Win().size() + 1 + 6 + 7 + 1);
  EXPECT_EQ(raw, folder.Win() + std::u16string(u"\0a.jpg\0b.jpeg\0\0", 15));
  EXPECT_EQ(dialog.m_ofn.nFileOffset, folder.Win().size() + 1);
  std::vector<std::u16string> walked;
  for (POSITION pos = dialog.GetStartPosition(); pos;) walked.push_back(std::u16string(dialog.GetNextPathName(pos)));
  EXPECT_EQ(walked, (std::vector<std::u16string>{folder.Win(u"a.jpg"), folder.Win(u"b.jpeg")}));
  EXPECT_EQ(std::u16string(dialog.GetFolderPath()), folder.Win());
  EXPECT_TRUE(w.owner.IsWindowEnabled());
}

TEST_F(GuiProcess, PathsGoInAndComeBackThroughAMappedDrive) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("photo.png", "x");
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"Q:=" + plat::FromUtf8(folder.Posix().string())));
  FileDialogWindows w;
  CFileDialog dialog(TRUE, nullptr, u"Q:\\photo.png", OFN_FILEMUSTEXIST, nullptr, &w.owner);
  plat::ui::FileDialogStateForTesting shown;
  const INT_PTR result = w.Run([&] { return dialog.DoModal(); },
                               {[&](const plat::ui::FileDialogStateForTesting& s) {
                                 shown = s;
                                 FileDialogAccept(s.typedName);
                               }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(shown.folder, folder.Posix().string());
  EXPECT_EQ(shown.typedName, u"photo.png");
  EXPECT_EQ(std::u16string(dialog.GetPathName()), u"Q:\\photo.png");
  EXPECT_EQ(std::u16string(dialog.GetFileName()), u"photo.png");
  EXPECT_EQ(std::u16string(dialog.GetFileExt()), u"png");
  EXPECT_EQ(std::u16string(dialog.GetFileTitle()), u"photo");
  EXPECT_EQ(std::u16string(dialog.GetFolderPath()), u"Q:\\");
  plat::SetDriveTableForTesting(u"");
}

TEST_F(GuiProcess, ASaveDialogAsksBeforeItAnswersAnExistingFile) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("keep.txt", "old");
  FileDialogWindows w;
  CFileDialog dialog(FALSE, u"txt", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, u"Texts|*.txt||", &w.owner);
  const std::u16string initial = folder.Win();
  dialog.m_ofn.lpstrInitialDir = initial.c_str();
  std::vector<std::u16string> questions;
  // The question comes as the program's message box over the owner:
  // answered No first (back to the dialog), then Yes.
  // A step whose box is not up yet runs again as the next one.
  std::function<void(int)> answer = [&](int button) {
    w.script.steps.push_back([&, button] {
      HWND box = uiqttest::PromptOwnedWindow(w.owner.m_hWnd);
      if (!box || !GetDlgItem(box, IDC_MESSAGEBOX_TEXT)) return answer(button);
      questions.push_back(uiqttest::PromptText(GetDlgItem(box, IDC_MESSAGEBOX_TEXT)));
      uiqttest::PromptClick(GetDlgItem(box, button));
    });
  };
  const INT_PTR result = w.Run([&] { return dialog.DoModal(); },
                               {[&](const plat::ui::FileDialogStateForTesting& s) {
                                  EXPECT_TRUE(s.save);
                                  FileDialogAccept(u"keep");
                                  answer(IDNO);
                                },
                                [&](const plat::ui::FileDialogStateForTesting&) {
                                  FileDialogAccept(u"keep");
                                  answer(IDYES);
                                }});
  EXPECT_EQ(result, IDOK);
  // The default extension was added before the question.
  const std::u16string question = folder.Win(u"keep.txt") + u" already exists.\nDo you want to replace it?";
  EXPECT_EQ(questions, (std::vector<std::u16string>{question, question}));
  EXPECT_EQ(std::u16string(dialog.GetPathName()), folder.Win(u"keep.txt"));
  EXPECT_EQ(folder.Read("keep.txt"), "old");
}

// A name the program offers in its Windows form (a colon kept as its
// private-use unit) shows with its real characters, and comes back as the
// Windows form when the user takes it.
TEST_F(GuiProcess, AnOfferedNameShowsItsRealCharactersAndComesBackInWindowsForm) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  FileDialogWindows w;
  const std::u16string offered = plat::WindowsNameOf("12:30:45 sunset");
  ASSERT_NE(offered, u"12:30:45 sunset");
  CFileDialog dialog(FALSE, u"txt", offered.c_str(), OFN_HIDEREADONLY, u"Texts|*.txt||", &w.owner);
  const std::u16string initial = folder.Win();
  dialog.m_ofn.lpstrInitialDir = initial.c_str();
  plat::ui::FileDialogStateForTesting shown;
  const INT_PTR result = w.Run([&] { return dialog.DoModal(); }, {[&](const plat::ui::FileDialogStateForTesting& s) {
                                 shown = s;
                                 FileDialogAccept(s.typedName);
                               }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(shown.typedName, u"12:30:45 sunset");
  EXPECT_EQ(std::u16string(dialog.GetPathName()), folder.Win(offered + u".txt"));
}

TEST_F(GuiProcess, ACancelGivesNoNameAndAFileOfANameWindowsRefusesIsChosenInItsForm) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("a.txt", "x");
  folder.Write("what?.txt", "x");
  const struct {
    const char* name;
    std::u16string typed;
    bool accept;
    INT_PTR result;
    std::u16string chosen;
  } cases[] = {{"cancelled", u"", false, IDCANCEL, u""},
               {"a name Windows refuses", u"what?.txt", true, IDOK, u"what\uF03F.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileDialogWindows w;
    // The initial name must not come back.
    CFileDialog dialog(TRUE, nullptr, folder.Win(u"a.txt").c_str(), OFN_FILEMUSTEXIST, nullptr, &w.owner);
    const INT_PTR result = w.Run([&] { return dialog.DoModal(); },
                                 {[&](const plat::ui::FileDialogStateForTesting&) {
                                   EXPECT_TRUE(plat::ui::AnswerFileDialogForTesting(c.typed, c.accept));
                                 }});
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::u16string(dialog.GetPathName()), c.chosen.empty() ? u"" : folder.Win(c.chosen));
    EXPECT_EQ(std::u16string(dialog.GetFileName()), c.chosen);
    if (c.chosen.empty()) {
      EXPECT_EQ(dialog.GetStartPosition(), nullptr);
    }
  }
  // The Win32 form the same way, with its error code 0 for a cancel.
  FileDialogWindows w;
  WCHAR buffer[MAX_PATH] = u"C:\\initial.txt";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = w.owner.m_hWnd;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  const BOOL chosen = w.Run([&] { return GetSaveFileNameW(&ofn); },
                            {[](const plat::ui::FileDialogStateForTesting&) {
                              plat::ui::AnswerFileDialogForTesting(u"", false);
                            }});
  EXPECT_FALSE(chosen);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(GuiProcess, AnOpenDialogOfTheWin32FormAnswersTheChosenFilterAndItsBufferRule) {
  if (!StartGuiProcess()) return;
  testsupport::TestFolder folder;
  folder.Write("notes.txt", "x");
  const std::u16string initial = folder.Win();
  const std::u16string filter(u"Pictures\0*.jpg\0Texts\0*.txt\0\0", 29);
  for (DWORD room : {DWORD{MAX_PATH}, DWORD{4}}) {
    SCOPED_TRACE(room);
    FileDialogWindows w;
    WCHAR buffer[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = w.owner.m_hWnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrInitialDir = initial.c_str();
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = room;
    ofn.Flags = OFN_FILEMUSTEXIST;
    const BOOL chosen = w.Run([&] { return GetOpenFileNameW(&ofn); },
                              {[](const plat::ui::FileDialogStateForTesting&) {
                                EXPECT_TRUE(plat::ui::SelectFileDialogFilterForTesting(1));
                                FileDialogAccept(u"notes.txt");
                              }});
    if (room == MAX_PATH) {
      EXPECT_TRUE(chosen);
      EXPECT_EQ(std::u16string(buffer), folder.Win(u"notes.txt"));
      EXPECT_EQ(ofn.nFilterIndex, 2u);
      EXPECT_EQ(ofn.nFileOffset, folder.Win().size() + 1);
      EXPECT_EQ(ofn.nFileExtension, folder.Win().size() + 1 + 6);
    } else {
      EXPECT_FALSE(chosen);
      EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
      EXPECT_EQ(buffer[0], static_cast<WCHAR>(folder.Win(u"notes.txt").size() + 1));
    }
  }
}

// A filter text without its closing "||" (a translation that lost them)
// ends where its text ends.
TEST_F(GuiProcess, AFilterWithoutItsClosingBarsEndsWithItsText) {
  if (!StartGuiProcess()) return;
  FileDialogWindows w;
  CFileDialog dialog(FALSE, u"txt", nullptr, OFN_HIDEREADONLY, u"Texts|*.txt|Logs|*.log", &w.owner);
  plat::ui::FileDialogStateForTesting shown;
  const INT_PTR result = w.Run([&] { return dialog.DoModal(); },
                               {[&](const plat::ui::FileDialogStateForTesting& s) {
                                 shown = s;
                                 EXPECT_TRUE(plat::ui::AnswerFileDialogForTesting(u"", false));
                               }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(shown.filters, (std::vector<std::u16string>{u"Texts (*.txt)", u"Logs (*.log)"}));
}

namespace {

// The filters a Win32-form open dialog shows for the list, which lies in a
// buffer of exactly its length: a read past it is the sanitizer's to find.
std::vector<std::u16string> FileDialogShownFilters(const std::vector<WCHAR>* list) {
  FileDialogWindows w;
  WCHAR buffer[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = w.owner.m_hWnd;
  ofn.lpstrFilter = list ? list->data() : nullptr;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = MAX_PATH;
  std::vector<std::u16string> shown;
  w.Run([&] { return GetOpenFileNameW(&ofn); },
        {[&](const plat::ui::FileDialogStateForTesting& s) {
          shown = s.filters;
          plat::ui::AnswerFileDialogForTesting(u"", false);
        }});
  return shown;
}

std::vector<WCHAR> FileDialogList(std::u16string_view text) { return std::vector<WCHAR>(text.begin(), text.end()); }

}  // namespace

TEST_F(GuiProcess, AFilterListEndsAtItsFirstEmptyPartAndIsNeverReadPastItsEnd) {
  if (!StartGuiProcess()) return;
  const std::vector<std::u16string> none = FileDialogShownFilters(nullptr);
  const struct {
    const char* name;
    std::vector<WCHAR> list;
    std::vector<std::u16string> shown;  // empty: as without a filter
  } cases[] = {
      {"a name without patterns", FileDialogList(std::u16string_view(u"All\0\0", 5)), {}},
      {"only the end", FileDialogList(std::u16string_view(u"\0\0", 2)), {}},
      {"a pair, then a name without patterns", FileDialogList(std::u16string_view(u"Texts\0*.txt\0All\0\0", 17)),
       {u"Texts (*.txt)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileDialogShownFilters(&c.list), c.shown.empty() ? none : c.shown);
  }
  // MFC's form without its closing bars ends all the same.
  for (const char16_t* filter : {u"Texts|*.txt|All", u"Texts|*.txt|All|", u"Texts|*.txt"}) {
    SCOPED_TRACE(std::string(plat::ToUtf8(filter)));
    FileDialogWindows w;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, filter, &w.owner);
    std::vector<std::u16string> shown;
    w.Run([&] { return dialog.DoModal(); },
          {[&](const plat::ui::FileDialogStateForTesting& s) {
            shown = s.filters;
            plat::ui::AnswerFileDialogForTesting(u"", false);
          }});
    EXPECT_EQ(shown, std::vector<std::u16string>{u"Texts (*.txt)"});
  }
}
