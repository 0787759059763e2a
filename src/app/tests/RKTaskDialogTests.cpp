// The program's task dialog on the offscreen platform, with a German and an
// English resource file the test writes: Yes, No and Cancel show the file's
// texts in its language, OK, Retry and Close too; Abort keeps the label it
// was given though the file has a text of that name; without a resource
// manager every button keeps the toolkit's label. Each dialog answers with
// the button the test presses inside its run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AppMarkupTestSupport.h"
#include "resources/VXResManager.h"
#include "src/app/controls/RKTaskDialog.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/Watchdog.h"
#include "ui/Dialogs.h"
#include "win32/TextConv.h"

namespace {

// A missing button gives "(none)", so it can't be mistaken for a button with an empty label.
// WM_GETTEXT counts the terminator in the 256 it is given, so a label is cut after 255 characters.
std::string RKTaskDialogText(HWND dialog, int id) {
  char16_t text[256] = {};
  HWND button = ::GetDlgItem(dialog, id);
  if (!button) return "(none)";
  const LRESULT n = ::SendMessageW(button, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  return plat::ToUtf8(std::u16string(text, static_cast<size_t>(n > 0 ? n : 0)));
}

// The texts go into the XML unescaped, so a caller has to write an ampersand as an entity. The
// x-default entry repeats the English text.
std::string RKTaskDialogString(const char* id, const char* english, const char* german) {
  return std::string("<str resid=\"") + id + "\"><s xml:lang=\"en-us\">" + english + "</s><s xml:lang=\"de\">" +
         german + "</s><s xml:lang=\"x-default\">" + english + "</s></str>";
}

std::u16string RKTaskDialogResourceFile(const testsupport::TestFolder& folder) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(2, 7);
  // The literal for Close is split after \x9F because a hex escape takes every hex digit that
  // follows: the "e" of "en" would become part of it. The file does hold a text for Abort, which
  // gives the "&Abort" expected in each row its meaning.
  file.Set("string_table", "<string_group>" + RKTaskDialogString("VXR_APP_BTN_OK", "Fine", "Gut") +
                               RKTaskDialogString("VXR_APP_BTN_CANCEL", "Leave it", "Abbrechen") +
                               RKTaskDialogString("VXR_APP_BTN_RETRY", "Once more", "Wiederholen") +
                               RKTaskDialogString("VXR_APP_BTN_YES", "&amp;Yes, do", "&amp;Ja") +
                               RKTaskDialogString("VXR_APP_BTN_NO", "&amp;No, keep", "&amp;Nein") +
                               RKTaskDialogString("VXR_APP_BTN_CLOSE", "Shut", "Schlie\xC3\x9F" "en") +
                               RKTaskDialogString("VXR_APP_BTN_ABORT", "Stop all", "Abbruch") +
                               "</string_group>");
  return file.WriteTo(folder, "orvida5res.xml");
}

struct RKTaskDialogRun {
  std::vector<std::string> labels;
  INT_PTR result = 0;
};

// Shows the dialog with the buttons, notes the labels of the ids and presses `press`.
RKTaskDialogRun RKTaskDialogShow(CWnd& owner, const VXResManager* manager, TASKDIALOG_COMMON_BUTTON_FLAGS buttons,
                                 bool abort, const std::vector<int>& ids, int press) {
  // The manager may be null; the table's last row uses that to get the toolkit's own labels.
  CRKTaskDialog dialog(&owner, manager);
  dialog.SetWindowTitle(u"Orvida");
  dialog.SetMainInstruction(u"Delete the file?");
  dialog.SetCommonButtons(buttons);
  // Abort is added as a custom button with a label of its own, while the others come from the
  // flags in `buttons`.
  if (abort) dialog.AddButton(u"&Abort", IDABORT);
  RKTaskDialogRun run;
  testsupport::ModalScript script;
  // The step returns false as long as the dialog has no window, and true once it has pressed the
  // button. It holds references to the locals here, which outlive it because DoModal returns
  // before they go.
  script.step = [&] {
    if (!dialog.m_hWnd) return false;
    // The labels are read before the press, since the press ends the dialog and its buttons go
    // with it.
    for (int id : ids) run.labels.push_back(RKTaskDialogText(dialog.m_hWnd, id));
    dialog.ClickButton(press);
    return true;
  };
  // The script has to be started first: DoModal blocks until the dialog is closed, and nothing
  // after it could press a button.
  script.Start();
  testsupport::Watchdog watchdog("the task dialog", 120);
  run.result = dialog.DoModal();
  return run;
}

}  // namespace

TEST(RKTaskDialog, TheStandardButtonsSpeakTheResourceFilesLanguage) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(appmarkuptest::StartGui());
  {
    // The inner block ends the life of the owner window and the test folder before StopGui is
    // called.
    CWnd owner;
    ASSERT_TRUE(appmarkuptest::CreateOwner(owner));
    testsupport::TestFolder folder;
    const std::u16string file = RKTaskDialogResourceFile(folder);
    const int yesNoCancel = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON;
    const int okRetryClose = TDCBF_OK_BUTTON | TDCBF_RETRY_BUTTON | TDCBF_CLOSE_BUTTON;
    const struct Case {
      const char* what;
      const char16_t* language;  // null: no resource manager
      int buttons;
      // The ids asked for, in the order of `labels`. IDABORT is in each row because the dialog is
      // always shown with the extra button here.
      std::vector<int> ids;
      int press;
      std::vector<std::string> labels;
    } cases[] = {
        {"German Yes, No, Cancel and the kit's Abort", u"de", yesNoCancel, {IDYES, IDNO, IDCANCEL, IDABORT}, IDNO,
         {"&Ja", "&Nein", "Abbrechen", "&Abort"}},
        {"English Yes, No, Cancel and the kit's Abort", u"en-us", yesNoCancel, {IDYES, IDNO, IDCANCEL, IDABORT}, IDYES,
         {"&Yes, do", "&No, keep", "Leave it", "&Abort"}},
        {"German OK, Retry and Close", u"de", okRetryClose, {IDOK, IDRETRY, IDCLOSE, IDABORT}, IDRETRY,
         {"Gut", "Wiederholen", "Schlie\xC3\x9F" "en", "&Abort"}},
        {"no resource manager: the kit's labels", nullptr, yesNoCancel, {IDYES, IDNO, IDCANCEL, IDABORT}, IDCANCEL,
         {"&Yes", "&No", "Cancel", "&Abort"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      VXResManager manager;
      if (c.language) {
        // The language is chosen before the load, from one file that holds both languages.
        manager.SetLanguage(c.language);
        CString error;
        ASSERT_TRUE(manager.Load(file.c_str(), error, false)) << plat::ToUtf8(error.view());
      }
      // Without a language the dialog gets a null pointer, not the unloaded manager.
      const RKTaskDialogRun run = RKTaskDialogShow(owner, c.language ? &manager : nullptr, c.buttons, true, c.ids, c.press);
      // Compared position by position: in the first row IDYES must read "&Ja" and IDNO "&Nein",
      // and the press of IDNO must come back as the result.
      EXPECT_EQ(run.labels, c.labels);
      EXPECT_EQ(run.result, c.press);
    }
  }
  plat::ui::StopGui();
}
