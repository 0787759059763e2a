// The face detection's options dialog from its template on the offscreen
// platform, over a real catalogue's person keywords:
// - the stored choices as it opens (one table): remove clears and disables
//   ignore, and clicking remove does the same while the dialog is open;
// - its tag edit completes from the person keywords, and Escape while the
//   completion list shows leaves the dialog open;
// - an empty tag is stored empty.
#include <gtest/gtest.h>

#include <string>

#include "src/app/dialogs/DlgToolsFaceDetect.h"
#include "gui/VXAutoCompleteListBox.h"
#include "src/app/tests/dialogs/AnnoDialogsTestSupport.h"

namespace {

using annodlgtest::AnnoDialogs;
using FaceDlg = CDlgToolsFaceDetect;

}  // namespace

// The controls are read before any click, so the first checks show how the stored flags alone open
// the dialog. The row "remove clicked on" stores ignore true and remove false: ignore opens
// checked and enabled, the click disables it, and OK then stores ignore false and remove true.
TEST_F(AnnoDialogs, TheFaceDetectionOpensWithTheStoredChoicesRemoveRulingIgnore) {
  const struct Case {
    const char* what;
    bool ignore, remove;
    bool ignoreChecked, ignoreEnabled;
    bool clickRemove;  // then OK
    bool storedIgnore, storedRemove;
  } cases[] = {
      {"both stored: ignore cleared and disabled", true, true, false, false, false, false, true},
      {"ignore alone", true, false, true, true, false, true, false},
      {"neither", false, false, false, true, false, false, false},
      {"remove clicked on: ignore goes off", true, false, true, true, true, false, true},
      {"remove clicked off: ignore comes back to choose", true, true, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // OK of the case before has written these same keys, so all three are set again before the
    // dialog is built.
    ASSERT_TRUE(Store().SetBoolU(FaceDlg::kKeyIgnore, c.ignore));
    ASSERT_TRUE(Store().SetBoolU(FaceDlg::kKeyRemove, c.remove));
    ASSERT_TRUE(Store().SetStringU(FaceDlg::kKeyTag, u"Japan"));
    FaceDlg dialog(nullptr);
    // These locals carry the controls' states out of the modal loop, because the checks run after
    // the dialog has ended.
    bool ignoreChecked = false, ignoreEnabled = false, removeChecked = false, afterClickEnabled = false;
    std::string tag;
    bool tagFocused = false;
    const INT_PTR result = Run(dialog, {[&] {
      ignoreChecked = scriptsdlgtest::IsChecked(dialog, FaceDlg::kIDIgnore);
      ignoreEnabled = scriptsdlgtest::IsEnabled(dialog, FaceDlg::kIDIgnore);
      removeChecked = scriptsdlgtest::IsChecked(dialog, FaceDlg::kIDRemove);
      tag = annodlgtest::Utf8(scriptsdlgtest::TextOf(dialog, FaceDlg::kIDTag));
      tagFocused = ::GetFocus() == ::GetDlgItem(dialog.m_hWnd, FaceDlg::kIDTag);
      if (c.clickRemove) {
        // CheckDlgButton changes the box without sending BN_CLICKED, so the dialog learns of the
        // new state from the Press that follows. The order matters: the box must already hold its
        // new state when the dialog reacts.
        dialog.CheckDlgButton(FaceDlg::kIDRemove, c.remove ? BST_UNCHECKED : BST_CHECKED);
        scriptsdlgtest::Press(dialog, FaceDlg::kIDRemove);
        afterClickEnabled = scriptsdlgtest::IsEnabled(dialog, FaceDlg::kIDIgnore);
      }
      scriptsdlgtest::Press(dialog, IDOK);
      return true;
    }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ignoreChecked, c.ignoreChecked);
    EXPECT_EQ(ignoreEnabled, c.ignoreEnabled);
    EXPECT_EQ(removeChecked, c.remove);
    EXPECT_EQ(tag, "Japan");
    EXPECT_TRUE(tagFocused) << "the tag has the focus";
    if (c.clickRemove) {
      // The click flips remove. Where it was stored on it is now off and ignore must be enabled,
      // so the expected value is c.remove itself and not its opposite.
      EXPECT_EQ(afterClickEnabled, c.remove) << "ignore is enabled exactly without remove";
    }
    // The fallback is the opposite of the expected flag, so a key that was not stored fails the
    // check instead of passing by its default.
    EXPECT_EQ(Store().GetBoolU(FaceDlg::kKeyIgnore, !c.storedIgnore), c.storedIgnore);
    EXPECT_EQ(Store().GetBoolU(FaceDlg::kKeyRemove, !c.storedRemove), c.storedRemove);
    EXPECT_EQ(dialog.m_bIgnore, c.storedIgnore);
    EXPECT_EQ(dialog.m_bRemove, c.storedRemove);
  }
}

// The steps run in order, and one that returns false is tried again, which is how the second step
// waits for the completion list. Escape is then tried in two ways, as a command and as a key,
// before OK ends the dialog.
TEST_F(AnnoDialogs, TheFaceTagCompletesFromThePersonsAndEscapeFirstClosesTheList) {
  // A tag other than the final one is stored first, so the empty text read back at the end must
  // come from this dialog's OK.
  ASSERT_TRUE(Store().SetStringU(FaceDlg::kKeyTag, u"Old"));
  FaceDlg dialog(nullptr);
  std::vector<std::string> listed;
  bool stayedOnEscape = false, stayedOnKey = false, listHidden = false;
  const INT_PTR result = Run(dialog, {[&] {
                                        scriptsdlgtest::Type(dialog, FaceDlg::kIDTag, u"Ja");
                                        return true;
                                      },
                                      // The list shows once the typing paused.
                                      [&] { return dialog.TagEdit().ListVisible(); },
                                      [&] {
                                        // With no list object the loop reads nothing, and the
                                        // comparison of the listed names fails instead of the test
                                        // crashing.
                                        CListBox* list = dialog.TagEdit().List();
                                        for (int i = 0; list && i < list->GetCount(); ++i) {
                                          CString line;
                                          list->GetText(i, line);
                                          listed.push_back(annodlgtest::Utf8(line));
                                        }
                                        // Escape reaches the dialog as its Cancel command.
                                        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
                                        // The command was sent, not posted, so the dialog has
                                        // already handled it and its state can be read at once.
                                        stayedOnEscape = scriptsdlgtest::IsUp(&dialog);
                                        // The key itself, through the dialog's loop: the list takes it.
                                        dialog.TagEdit().PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
                                        return true;
                                      },
                                      annodlgtest::AfterARound([&] {
                                        // The key was posted and is handled when the loop takes it
                                        // from the queue, so its effect is read a round later and
                                        // not in the step that posted it.
                                        stayedOnKey = scriptsdlgtest::IsUp(&dialog);
                                        listHidden = !dialog.TagEdit().ListVisible();
                                      }),
                                      [&] {
                                        // The list closed, the tag typed over: empty is stored empty.
                                        scriptsdlgtest::Type(dialog, FaceDlg::kIDTag, u"");
                                        scriptsdlgtest::Press(dialog, IDOK);
                                        return true;
                                      }});
  EXPECT_EQ(listed, std::vector<std::string>({"Japan", "Japan|Lantern"})) << "the persons that begin so, sorted";
  EXPECT_TRUE(stayedOnEscape) << "Cancel while the list shows";
  EXPECT_TRUE(stayedOnKey) << "the Escape key while the list shows";
  EXPECT_TRUE(listHidden) << "the key closed the list";
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(annodlgtest::Utf8(dialog.m_strTag), "");
  // The fallback "missing" tells a tag stored as empty from a tag that is not stored at all.
  EXPECT_EQ(annodlgtest::Utf8(Store().GetStringU(FaceDlg::kKeyTag, u"missing")), "");
  // This test does not set ignore itself, and the fallback is false, so true shows that OK wrote
  // the flag along with the tag.
  EXPECT_EQ(Store().GetBoolU(FaceDlg::kKeyIgnore, false), true) << "the defaults stored with it";
}
