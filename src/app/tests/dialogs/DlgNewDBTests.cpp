// The new-database dialog from its template on the offscreen platform with
// the program's own resource file, driven inside its modal loop:
// - one table of what is typed (a name, passwords), the answer to the
//   question about an existing file, how the dialog ends, the file name it
//   gives back and the settings it leaves: an empty name and a password
//   typed once or differing in case leave OK off and an OK pressed all the
//   same refused; a name gets the database extension in place of its own
//   (a dot in a folder's name is none); a bare name lies in the folder the
//   dialog opened in; an existing file is named only after Yes, its path
//   shown as typed; a folder alone (or a name that is only the extension)
//   keeps the dialog open with a beep and the focus in the edit;
// - the last size (one outside the table selects the first) and the last
//   folder with the default name come back, and Cancel stores nothing;
// - show-me keeps one preview window, opened centred over the dialog and
//   resized about its top-left corner, which says what one and a thousand
//   thumbnails take and draws its dark field; Escape or a click closes it
//   and the next show-me opens it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgNewDB.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/dialogs/DlgNewDBTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/SurfacePixels.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/XTPTaskDialog.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using Dlg = CDlgNewDB;
using newdbtest::ModalSteps;

std::string NewDBUtf8(const CString& text) { return plat::ToUtf8(text.view()); }

class NewDBDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Once a process, whichever dialog's tests come first.
    static const bool gui = plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests");
    ASSERT_TRUE(gui);
    ASSERT_TRUE(Store().Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"ann");
    // The program's own texts, pictures and messages.
    const std::string resources = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error,
                                                false))
        << NewDBUtf8(error);
    app_.SetFirstRunForTesting(false);
  }
  void TearDown() override { Store().Close(); }

  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }
  // The folder the dialog opens in, as the setting holds it.
  void OpenIn(const std::u16string& windowsFolder) { Store().SetStringUM(Dlg::kKeyLastFolder, windowsFolder.c_str()); }
  void Forget() {
    for (const char16_t* key : {Dlg::kKeyLastSize, Dlg::kKeyLastFolder}) Store().DeleteUM(key);
  }
  bool Stored(const char16_t* key) { return Store().HasUM(key); }
  std::u16string Posix(const std::string& below) const { return plat::FromUtf8(folder_.Posix(below)); }

  // Runs the dialog with the steps; what it gave back is in out_.
  INT_PTR Run(ModalSteps& steps) {
    Dlg dialog;
    steps.Start();
    testsupport::Watchdog watchdog("the new-database dialog", 120);
    const INT_PTR answer = dialog.DoModal();
    out_ = {dialog.GetFileName(), dialog.GetPassword(), dialog.GetThumbnailSize()};
    return answer;
  }

  testsupport::TestFolder folder_;
  COrvidaApp app_;
  struct {
    CString file, password;
    int size = 0;
  } out_;
};

// The shown task dialog's text of the item, or nothing while none shows.
std::optional<std::u16string> NewDBQuestionText(int item) {
  HWND question = ::GetActiveWindow();
  HWND text = question ? ::GetDlgItem(question, item) : nullptr;
  if (!text) return std::nullopt;
  char16_t buffer[1024] = {};
  ::SendMessageW(text, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
  return std::u16string(buffer);
}

}  // namespace

TEST_F(NewDBDialog, WhatIsTypedAndAnsweredDecidesHowTheDialogEndsAndTheFileItNames) {
  std::filesystem::create_directories(folder_.Posix("my.photos"));
  std::filesystem::create_directories(folder_.Posix("Photos"));
  folder_.Write("kept & co.rkd5", "the old database");
  const std::u16string here = folder_.Win() + u"\\";
  constexpr int kNoQuestion = 0, kEnds = 0;
  const struct Case {
    const char* what;
    std::u16string typed;
    std::u16string password, again;
    int answer;  // to the question about an existing file (kNoQuestion: none must come)
    bool okEnabled;
    // The control OK leaves the focus in with a beep (kEnds: the dialog
    // ends with IDOK); an answered question keeps the dialog open silently.
    int refusedAt;
    std::u16string file;  // the Windows path given back
  } cases[] = {
      {"an empty name", u"", u"", u"", kNoQuestion, false, Dlg::kIDFile, u""},
      {"blanks are no name", u"   ", u"", u"", kNoQuestion, false, Dlg::kIDFile, u""},
      {"a password typed once", u"a", u"Secret", u"", kNoQuestion, false, Dlg::kIDPasswordAgain, u""},
      {"the password typed again", u"a", u"Secret", u"Secret", kNoQuestion, true, kEnds, here + u"a.rkd5"},
      {"the password again in another case", u"a", u"Secret", u"secret", kNoQuestion, false, Dlg::kIDPasswordAgain,
       u""},
      {"a name without extension", u"a", u"", u"", kNoQuestion, true, kEnds, here + u"a.rkd5"},
      {"a name with the extension", u"a.rkd5", u"", u"", kNoQuestion, true, kEnds, here + u"a.rkd5"},
      {"a name with another extension", u"a.txt", u"", u"", kNoQuestion, true, kEnds, here + u"a.rkd5"},
      {"a dot in a folder's name", Posix("my.photos/cat"), u"", u"", kNoQuestion, true, kEnds,
       here + u"my.photos\\cat.rkd5"},
      {"a whole path", Posix("Photos/b.txt"), u"", u"", kNoQuestion, true, kEnds, here + u"Photos\\b.rkd5"},
      {"an existing file, No", Posix("kept & co"), u"", u"", IDNO, true, kEnds, u""},
      {"an existing file, Yes", Posix("kept & co.rkd5"), u"", u"", IDYES, true, kEnds, here + u"kept & co.rkd5"},
      {"a folder alone", Posix("Photos/"), u"", u"", kNoQuestion, true, Dlg::kIDFile, u""},
      {"the extension alone", u".rkd5", u"", u"", kNoQuestion, true, Dlg::kIDFile, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    OpenIn(here);
    bool okEnabled = false, againEnabled = false, openAfterOK = false;
    HWND focus = nullptr, refusedAt = nullptr;
    std::optional<std::u16string> question;
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    ModalSteps steps;
    steps.OnDialog([&](Dlg& d) {
      newdbtest::Type(d, Dlg::kIDFile, c.typed);
      newdbtest::ChooseSize(d, 500);
      newdbtest::Type(d, Dlg::kIDPassword, c.password);
      newdbtest::Type(d, Dlg::kIDPasswordAgain, c.again);
      okEnabled = newdbtest::Enabled(d, IDOK);
      againEnabled = newdbtest::Enabled(d, Dlg::kIDPasswordAgain);
      // Pressed whether it is on or not: Enter reaches OK either way.
      newdbtest::Press(d, IDOK);
    });
    if (c.answer != kNoQuestion) {
      steps.Add([&] {
        if (!NewDBQuestionText(kTaskDialogMainInstructionId)) return false;
        question = NewDBQuestionText(kTaskDialogContentId).value_or(u"(no content)");
        ::SendMessageW(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(c.answer, BN_CLICKED), 0);
        return true;
      });
    }
    steps.Add([&] {
      Dlg* open = Dlg::OpenForTesting();
      openAfterOK = open != nullptr;
      if (open) {
        focus = ::GetFocus();
        refusedAt = ::GetDlgItem(open->m_hWnd, c.refusedAt);
        open->SendMessage(WM_COMMAND, IDCANCEL, 0);
      }
      return true;
    });
    const INT_PTR result = Run(steps);
    const bool ends = !c.file.empty();
    EXPECT_EQ(steps.Done(), !ends) << "the last step finds a dialog that stays open";
    EXPECT_EQ(okEnabled, c.okEnabled);
    EXPECT_EQ(againEnabled, !c.password.empty()) << "the repeat goes with a password";
    EXPECT_EQ(result, ends ? IDOK : IDCANCEL);
    EXPECT_EQ(openAfterOK, !ends);
    EXPECT_EQ(question.has_value(), c.answer != kNoQuestion);
    if (question) {
      EXPECT_NE(question->find(Posix("kept & co.rkd5")), std::u16string::npos) << plat::ToUtf8(*question);
    }
    EXPECT_EQ(testsupport::FileBytes(folder_.Posix("kept & co.rkd5")), "the old database") << "the dialog replaces nothing";
    if (c.refusedAt != kEnds) {
      EXPECT_EQ(focus, refusedAt) << "the focus where the fault is";
      EXPECT_GT(plat::ui::MessageBeepsForTesting(), beeps);
    }
    if (ends) {
      EXPECT_EQ(NewDBUtf8(out_.file), plat::ToUtf8(c.file));
      EXPECT_EQ(NewDBUtf8(out_.password), plat::ToUtf8(c.password));
      EXPECT_EQ(out_.size, 500);
      EXPECT_EQ(Store().GetInt32UM(Dlg::kKeyLastSize, 0), 500);
      EXPECT_EQ(NewDBUtf8(Store().GetStringUM(Dlg::kKeyLastFolder, u"")),
                NewDBUtf8(VXFileSystem::GetPathFromFileName(CString(c.file.c_str()))));
    } else {
      EXPECT_TRUE(out_.file.IsEmpty());
      EXPECT_FALSE(Stored(Dlg::kKeyLastSize)) << "a dialog that did not end with OK stores nothing";
    }
  }
}

TEST_F(NewDBDialog, TheLastSizeAndFolderComeBackAndCancelStoresNothing) {
  const std::u16string here = folder_.Win() + u"\\";
  // The documents folder, or the home folder where there is none.
  std::u16string documents(app_.GetDocumentsFolder().view());
  if (documents.empty()) documents = std::u16string(TypedPath(u"~").value_or(CString()).view()) + u"\\";
  const struct {
    const char* what;
    std::optional<int> lastSize;
    std::optional<std::u16string> lastFolder;  // Windows form
    int chosen;
    std::u16string shown;  // the edit's text
  } cases[] = {
      {"nothing stored: 300 in the documents (or home) folder", std::nullopt, std::nullopt, 300,
       std::u16string(ShownPath(documents + u"My Pictures.rkd5").view())},
      {"a size of the table and a folder", 800, folder_.Win(), 800, Posix("My Pictures.rkd5")},
      {"a size outside the table selects the first", 275, here, 160, Posix("My Pictures.rkd5")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    if (c.lastSize) Store().SetInt32UM(Dlg::kKeyLastSize, *c.lastSize);
    if (c.lastFolder) OpenIn(*c.lastFolder);
    int chosen = 0;
    std::u16string shown;
    bool showMeHasIcon = false;
    ModalSteps steps;
    steps.OnDialog([&](Dlg& d) {
      chosen = newdbtest::ChosenSize(d);
      shown = newdbtest::TextOf(d, Dlg::kIDFile);
      showMeHasIcon = d.GetDlgItem(Dlg::kIDShowMe)->SendMessage(BM_GETIMAGE, IMAGE_ICON, 0) != 0;
      newdbtest::Type(d, Dlg::kIDFile, Posix("other"));
      newdbtest::ChooseSize(d, 1200);
      d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_EQ(Run(steps), IDCANCEL);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(plat::ToUtf8(shown), plat::ToUtf8(c.shown));
    EXPECT_TRUE(showMeHasIcon) << "the strips' picture 159";
    EXPECT_EQ(Store().GetInt32UM(Dlg::kKeyLastSize, -1), c.lastSize.value_or(-1));
    EXPECT_EQ(Stored(Dlg::kKeyLastFolder), c.lastFolder.has_value());
    EXPECT_TRUE(out_.file.IsEmpty());
  }
}

TEST_F(NewDBDialog, ShowMeKeepsOneWindowResizedAboutItsCornerWhichEscapeOrAClickCloses) {
  OpenIn(folder_.Win());
  struct Seen {
    HWND window = nullptr;
    CRect rect;
    CString text;
    uint32_t field = 0;
  };
  std::vector<Seen> seen;
  CRect dialogRect;
  CDlgNewDBThumbPreviewWnd* preview = nullptr;
  bool closedByEscape = false, closedByClick = false, sameObject = true;
  const auto showMe = [](Dlg& d, int size) {
    newdbtest::ChooseSize(d, size);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(Dlg::kIDShowMe, BN_CLICKED), 0);
  };
  const auto look = [&](Dlg& d) {
    CDlgNewDBThumbPreviewWnd* shown = d.PreviewForTesting();
    sameObject = sameObject && (!preview || shown == preview);
    preview = shown;
    Seen s;
    if (!shown || !shown->m_hWnd) {
      seen.push_back(s);
      return;
    }
    s.window = shown->m_hWnd;
    shown->GetWindowRect(&s.rect);
    s.text = shown->TextForTesting();
    shown->UpdateWindow();
    CRect client;
    shown->GetClientRect(&client);
    s.field = testsupport::SurfacePixel(shown->m_hWnd, CPoint(4, client.bottom - 4));
    seen.push_back(s);
  };
  ModalSteps steps;
  steps.OnDialog([&](Dlg& d) {
    d.GetWindowRect(&dialogRect);
    showMe(d, 300);
    look(d);
    showMe(d, 500);
    look(d);
    ::SendMessageW(preview->m_hWnd, WM_CHAR, VK_ESCAPE, 1);
  });
  steps.Add([&] {
    if (preview->m_hWnd) return false;
    closedByEscape = true;
    Dlg& d = *Dlg::OpenForTesting();
    showMe(d, 160);
    look(d);
    ::SendMessageW(preview->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    return true;
  });
  steps.Add([&] {
    if (preview->m_hWnd) return false;
    closedByClick = true;
    Dlg::OpenForTesting()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  ASSERT_EQ(Run(steps), IDCANCEL);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(sameObject) << "the dialog keeps one preview object";
  EXPECT_TRUE(closedByEscape);
  EXPECT_TRUE(closedByClick);

  // Opened as a square of 400 centred over the dialog, then 350 about its corner.
  const CPoint centre = dialogRect.CenterPoint();
  const CPoint corner(std::max(0, centre.x - 200), std::max(0, centre.y - 200));
  EXPECT_EQ(seen[0].rect, CRect(corner, CSize(350, 350)));
  EXPECT_EQ(seen[1].window, seen[0].window) << "one window for both sizes";
  EXPECT_EQ(seen[1].rect, CRect(corner, CSize(550, 550)));
  // Opened again after Escape: centred for 160 (a square of 260), then 210.
  const CPoint again(std::max(0, centre.x - 130), std::max(0, centre.y - 130));
  EXPECT_EQ(seen[2].rect, CRect(again, CSize(210, 210)));

  const VXNLSLocale locale;
  const struct {
    const Seen& shown;
    const char* edge;
    __int64 one, thousand;
  } texts[] = {{seen[0], "300 x 300", 25600, 25600000}, {seen[1], "500 x 500", 61440, 61440000},
               {seen[2], "160 x 160", 8192, 8192000}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.edge);
    const std::string text = NewDBUtf8(t.shown.text);
    EXPECT_NE(text.find(t.edge), std::string::npos) << text;
    EXPECT_NE(text.find(NewDBUtf8(locale.FileSize(t.one))), std::string::npos) << text;
    EXPECT_NE(text.find(NewDBUtf8(locale.FileSize(t.thousand))), std::string::npos) << text;
    EXPECT_NE(text.find(NewDBUtf8(locale.Number(1000))), std::string::npos) << text;
    EXPECT_EQ(text.find('{'), std::string::npos) << "every placeholder filled: " << text;
    EXPECT_EQ(text.find('\\'), std::string::npos) << "the line breaks are breaks: " << text;
    EXPECT_EQ(t.shown.field, testsupport::SurfaceRgb(CDlgNewDBThumbPreviewWnd::kBackground));
  }
}
