// SHAutoComplete on the edit control: typing a path suggests the file-system
// entries that begin with it, as Windows paths, without regard to case; the
// arrows put a suggestion into the edit and back to what was typed, Enter
// keeps it; SHACF_FILESYS_DIRS suggests folders alone; a window that is no
// edit is refused; a POSIX path typed gets POSIX suggestions, each name in
// its real characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/ControlProbe.h"
#include "controls/TextControlState.h"
#include "testsupport/TestFolder.h"
#include "ui/Keyboard.h"
#include "ui/Shlwapi.h"
#include "win32/TextConv.h"

namespace {

struct AutoCompleteShown {
  std::u16string text;
  std::vector<std::u16string> suggestions;
  int suggestion;
};

AutoCompleteShown AutoCompleteOf(HWND edit) {
  plat::ui::controls::EditView view;
  EXPECT_TRUE(plat::ui::controls::GetEditView(edit, &view));
  return {view.text, view.suggestions, view.suggestion};
}

void AutoCompleteType(HWND edit, const std::u16string& text) {
  for (char16_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

TEST(AutoComplete, TypedPathsSuggestTheirEntriesAndTheArrowsWalkThem) {
  testsupport::TestFolder folder;
  folder.Write("alpha.jpg", "a");
  folder.Write("Alpine.txt", "b");
  folder.Write("beta.txt", "c");
  std::filesystem::create_directory(folder.Posix() / "album");
  HWND parent = controltest::MakeProbeParent();
  HWND edit = controltest::MakeControl(parent, u"EDIT", ES_AUTOHSCROLL, 1, u"", RECT{0, 0, 300, 20});
  EXPECT_EQ(SHAutoComplete(parent, SHACF_DEFAULT), E_INVALIDARG);
  ASSERT_EQ(SHAutoComplete(edit, SHACF_FILESYSTEM), S_OK);
  const std::u16string base = folder.Win() + u"\\";
  AutoCompleteType(edit, base + u"AL");
  AutoCompleteShown shown = AutoCompleteOf(edit);
  const std::vector<std::u16string> all = {base + u"album", base + u"alpha.jpg", base + u"Alpine.txt"};
  EXPECT_EQ(shown.suggestions, all) << plat::ToUtf8(shown.text);
  EXPECT_EQ(shown.suggestion, -1);
  AutoCompleteType(edit, u"p");
  EXPECT_EQ(AutoCompleteOf(edit).suggestions, (std::vector<std::u16string>{base + u"alpha.jpg", base + u"Alpine.txt"}));
  SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(AutoCompleteOf(edit).text, base + u"alpha.jpg");
  SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 1);
  SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(AutoCompleteOf(edit).text, base + u"ALp");
  SendMessageW(edit, WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(AutoCompleteOf(edit).suggestion, 1);
  // Enter keeps the suggestion and closes the list; the dialog keeps Enter only without one.
  EXPECT_NE(SendMessageW(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0u);
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  shown = AutoCompleteOf(edit);
  EXPECT_EQ(shown.text, base + u"Alpine.txt");
  EXPECT_TRUE(shown.suggestions.empty());
  EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0u);
  // Nothing under a folder that does not exist.
  SetWindowTextW(edit, u"");
  AutoCompleteType(edit, base + u"nothing\\a");
  EXPECT_TRUE(AutoCompleteOf(edit).suggestions.empty());
  DestroyWindow(parent);
}

TEST(AutoComplete, TheFoldersFlagSuggestsFoldersAlone) {
  testsupport::TestFolder folder;
  folder.Write("bfile.txt", "a");
  std::filesystem::create_directory(folder.Posix() / "bfolder");
  HWND parent = controltest::MakeProbeParent();
  HWND edit = controltest::MakeControl(parent, u"EDIT", ES_AUTOHSCROLL, 1, u"", RECT{0, 0, 300, 20});
  ASSERT_EQ(SHAutoComplete(edit, SHACF_FILESYSTEM | SHACF_FILESYS_DIRS), S_OK);
  AutoCompleteType(edit, folder.Win() + u"\\b");
  EXPECT_EQ(AutoCompleteOf(edit).suggestions, (std::vector<std::u16string>{folder.Win() + u"\\bfolder\\"}));
  // Escape closes the list and keeps what was typed.
  SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(AutoCompleteOf(edit).suggestions.empty());
  EXPECT_EQ(AutoCompleteOf(edit).text, folder.Win() + u"\\b");
  DestroyWindow(parent);
}

TEST(AutoComplete, APosixPathTypedGetsPosixSuggestionsWithTheNamesRealCharacters) {
  testsupport::TestFolder folder;
  folder.Write("cat:one.rkd5", "a");
  folder.Write("Cats.txt", "b");
  folder.Write("dog.txt", "c");
  std::filesystem::create_directory(folder.Posix() / "catalogues");
  HWND parent = controltest::MakeProbeParent();
  HWND edit = controltest::MakeControl(parent, u"EDIT", ES_AUTOHSCROLL, 1, u"", RECT{0, 0, 300, 20});
  ASSERT_EQ(SHAutoComplete(edit, SHACF_FILESYSTEM), S_OK);
  const std::u16string posix = plat::FromUtf8(folder.Posix().string());
  const struct {
    const char* what;
    std::u16string typed;
    bool dirsOnly;
    std::vector<std::u16string> suggested;
  } cases[] = {
      {"from the root", posix + u"/CAT", false,
       {posix + u"/cat:one.rkd5", posix + u"/catalogues", posix + u"/Cats.txt"}},
      {"folders alone", posix + u"/c", true, {posix + u"/catalogues/"}},
      {"a folder that does not exist", posix + u"/none/c", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SHAutoComplete(edit, SHACF_FILESYSTEM | (c.dirsOnly ? SHACF_FILESYS_DIRS : 0)), S_OK);
    SetWindowTextW(edit, u"");
    AutoCompleteType(edit, c.typed);
    EXPECT_EQ(AutoCompleteOf(edit).suggestions, c.suggested) << plat::ToUtf8(c.typed);
  }
  DestroyWindow(parent);
}

}  // namespace
