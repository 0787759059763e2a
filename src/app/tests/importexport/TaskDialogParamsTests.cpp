// The parameter block of a resource message, as the program's task dialog
// shows it on the offscreen platform with a message of the test's resource
// file that holds two placeholders, a footer with its icon, expanded
// information and a verification text: the defaults (no check box, state
// 0), the check box asked for with each initial state and the click read
// back, the block's footer and expanded information in place of the
// message's (an empty footer too), values shown as written in one pass,
// escaped for markup unless raw, and the footer icon only with a footer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/TaskDialogTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/TextConv.h"

namespace {

// What the shown dialog held.
struct ParamsTestsShown {
  // The case table fills this struct by position, first the four texts, then the three flags. A
  // field added between them would shift the values of every case after it. A dialog that is never
  // inspected leaves empty texts and false flags.
  std::string caption, content, footer, expanded;
  bool footerIcon = false;
  bool checkBox = false;
  bool checkedAtStart = false;
};

// The inner text goes in unescaped, so it has to be well-formed XML already. The enablemarkup
// attribute matters to the cases that expect a<b to arrive as a&lt;b.
std::string ParamsTestsMessage(const char* id, const std::string& inner) {
  return std::string("<msg resid=\"") + id + "\" enablemarkup=\"true\"><m xml:lang=\"x-default\">" + inner +
         "</m></msg>";
}

std::u16string ParamsTestsResourceFile(const testsupport::TestFolder& folder) {
  testsupport::ResourceFile file = testsupport::CompleteResourceFile(3, 7);
  // The first message uses {0} in both caption and footer but {1} only in the content, so one
  // value must show up in two places. Its verification text is unchecked, which lets a start in
  // the checked state be traced to the block. The second message has a footer element with an icon
  // type but no text, and no verification text.
  file.Set("message_table",
           "<message_group>" +
               ParamsTestsMessage("VXR_MSG_TEST_EXPORT",
                                  "<cap>Export {0}?</cap><cont>It goes to {1}.</cont>"
                                  "<ftr typeid=\"-3\">Message footer {0}</ftr><inf>Message details</inf>"
                                  "<ver checked=\"false\">Do not ask again</ver>") +
               ParamsTestsMessage("VXR_MSG_TEST_NOFOOTER", "<cap>Go on?</cap><ftr typeid=\"-3\"></ftr>") +
               "</message_group>");
  return file.WriteTo(folder, "orvida5res.xml");
}

// Shows the message with the block, looks at the dialog from inside its
// run, clicks the check box when asked and presses OK.
ParamsTestsShown ParamsTestsShow(CWnd& owner, const char16_t* id, CRKTaskDialogParams* params, bool click) {
  // The step below writes into this local by reference, so the script must be finished before the
  // function returns.
  ParamsTestsShown seen;
  testsupport::ModalScript script;
  script.step = [&] {
    HWND dialog = ::GetActiveWindow();
    // Returning false means the dialog is not there yet. Looking for the main instruction item
    // tells the task dialog apart from another active window, such as the owner.
    if (!dialog || !::GetDlgItem(dialog, kTaskDialogMainInstructionId)) return false;
    seen.caption = taskdialogtest::ItemText(dialog, kTaskDialogMainInstructionId);
    seen.content = taskdialogtest::ItemText(dialog, kTaskDialogContentId);
    seen.footer = taskdialogtest::ItemText(dialog, kTaskDialogFooterId);
    seen.expanded = taskdialogtest::ItemText(dialog, kTaskDialogExpandedId);
    // The icon is judged by whether its item exists, separately from the footer text, because an
    // empty footer from the block is expected to keep its icon.
    seen.footerIcon = ::GetDlgItem(dialog, kTaskDialogFooterIconId) != nullptr;
    HWND check = ::GetDlgItem(dialog, kTaskDialogVerificationId);
    seen.checkBox = check != nullptr;
    // The state is read before the click below, so it is the one the dialog opened with. Without a
    // check box the first operand is null and no message is sent.
    seen.checkedAtStart = check && ::SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (check && click) ::SendMessageW(check, BM_CLICK, 0, 0);
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
  // The script has to be started first: ShowTaskDialog does not return until the dialog is closed,
  // and it is the step that closes it.
  script.Start();
  testsupport::Watchdog watchdog("the parameter block's message", 120);
  EXPECT_EQ(CRKResManager::Instance()->ShowTaskDialog(id, &owner, CRKResManager::kButtonOK, params), IDOK);
  script.DestroyWindow();
  return seen;
}

}  // namespace

TEST(TaskDialogParams, TheBlockFillsAndReplacesTheMessagesTextsAndReadsTheCheckBoxBack) {
  // Where this returns false the test ends at once, before the GUI is started or the resource
  // manager is touched.
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(testsupport::StartOffscreenGui("app_importexport_tests"));
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                             CRect(40, 40, 680, 520), nullptr, 0));
  {
    // The inner block ends the folder's life before the owner window is destroyed and the GUI
    // stopped.
    testsupport::TestFolder folder;
    CRKResManager* manager = CRKResManager::Instance();
    // The messages carry only an x-default text, so the expected texts also rely on en-us falling
    // back to it.
    manager->SetLanguage(u"en-us");
    CString error;
    ASSERT_TRUE(manager->Load(ParamsTestsResourceFile(folder).c_str(), error, false)) << plat::ToUtf8(error.view());

    using Fill = std::function<void(CRKTaskDialogParams&)>;
    // An empty std::function tests as false, and the loop then passes a null block. The lambda
    // with an empty body in the second case is callable, so that case passes a real block with its
    // defaults untouched.
    const Fill none;
    const struct Case {
      const char* what;
      const char16_t* id;
      Fill fill;  // empty: no block at all
      bool click;
      ParamsTestsShown shown;
      int stateOut;  // -2: no block to read
    } cases[] = {
        {"no block: the message as it is, with its check box", u"VXR_MSG_TEST_EXPORT", none, false,
         {"Export {0}?", "It goes to {1}.", "Message footer {0}", "Message details", true, true, false}, -2},
        {"a block of defaults: no check box, state 0", u"VXR_MSG_TEST_EXPORT", [](CRKTaskDialogParams&) {}, false,
         {"Export {0}?", "It goes to {1}.", "Message footer {0}", "Message details", true, false, false}, 0},
        {"the check box with state 1 starts checked; a click clears it", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) {
           // State 1 has to win over the message's checked="false". The click then turns 1 into 0,
           // which is the value expected back.
           p.m_dwFlags = CRKTaskDialogParams::kVerification;
           p.m_nVerificationState = 1;
         },
         true, {"Export {0}?", "It goes to {1}.", "Message footer {0}", "Message details", true, true, true}, 0},
        {"the check box with state 1, left alone, stays checked", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) {
           p.m_dwFlags = CRKTaskDialogParams::kVerification;
           p.m_nVerificationState = 1;
         },
         false, {"Export {0}?", "It goes to {1}.", "Message footer {0}", "Message details", true, true, true}, 1},
        {"the check box with state -1 starts as the message says; a click checks it", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) { p.m_dwFlags = CRKTaskDialogParams::kVerification; }, true,
         {"Export {0}?", "It goes to {1}.", "Message footer {0}", "Message details", true, true, false}, 1},
        {"the block's footer, filled", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) {
           p.m_dwFlags = CRKTaskDialogParams::kFooter;
           // The value for {0} fills the block's own footer as well as the message's caption. {1}
           // has no value and stays in the content as written. Without kVerification there is no
           // check box.
           p.m_strFooter = u"Block footer {0}";
           p.SetParam(u"{0}", u"a.jpg");
         },
         false, {"Export a.jpg?", "It goes to {1}.", "Block footer a.jpg", "Message details", true, false, false}, 0},
        {"an empty footer of the block in place of the message's, with its icon", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) { p.m_dwFlags = CRKTaskDialogParams::kFooter; }, false,
         {"Export {0}?", "It goes to {1}.", "", "Message details", true, false, false}, 0},
        {"a footer text without its flag is not shown", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) {
           // Neither text has its flag set, so both the footer and the expanded information must
           // still come from the message.
           p.m_strFooter = u"Block footer";
           p.m_strExpandedInfo = u"Block details";
         },
         false, {"Export {0}?", "It goes to {1}.", "Message footer {0}", "Message details", true, false, false}, 0},
        {"the block's expanded information, filled", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) {
           p.m_dwFlags = CRKTaskDialogParams::kExpandedInfo;
           p.m_strExpandedInfo = u"Block details for {1}";
           p.SetParam(u"{1}", u"/photos");
         },
         false,
         {"Export {0}?", "It goes to /photos.", "Message footer {0}", "Block details for /photos", true, false, false},
         0},
        {"a value holding another placeholder shows as written", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) {
           // Replacing one key after the other, {0} first, would turn "{1}.jpg" into
           // "/photos.jpg". In a single pass an inserted value is not searched again, so the
           // caption stays "Export {1}.jpg?".
           p.SetParam(u"{0}", u"{1}.jpg");
           p.SetParam(u"{1}", u"/photos");
         },
         false, {"Export {1}.jpg?", "It goes to /photos.", "Message footer {1}.jpg", "Message details", true, false,
                 false}, 0},
        {"a value set first keeps its place before a later key", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) {
           // The mirror of the case before: replacing {1} first and then {0} would give "It goes
           // to a.jpg.". Together the two cases rule out key-by-key replacement in either order.
           p.SetParam(u"{1}", u"{0}");
           p.SetParam(u"{0}", u"a.jpg");
         },
         false, {"Export a.jpg?", "It goes to {0}.", "Message footer a.jpg", "Message details", true, false, false},
         0},
        {"< and & are escaped for the markup message", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) { p.SetParam(u"{0}", u"a<b & c.jpg"); }, false,
         {"Export a&lt;b &amp; c.jpg?", "It goes to {1}.", "Message footer a&lt;b &amp; c.jpg", "Message details",
          true, false, false}, 0},
        {"a raw value is inserted as it is", u"VXR_MSG_TEST_EXPORT",
         [](CRKTaskDialogParams& p) { p.SetParam(u"{0}", u"<Bold>a.jpg</Bold>", true); }, false,
         {"Export <Bold>a.jpg</Bold>?", "It goes to {1}.", "Message footer <Bold>a.jpg</Bold>", "Message details",
          true, false, false}, 0},
        {"an empty footer of the message has no icon", u"VXR_MSG_TEST_NOFOOTER", none, false,
         {"Go on?", "", "", "", false, false, false}, -2},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // A new block for each case, because the dialog writes the check box state back into it and
      // that must not reach the next case.
      CRKTaskDialogParams params;
      if (c.fill) c.fill(params);
      const ParamsTestsShown seen = ParamsTestsShow(owner, c.id, c.fill ? &params : nullptr, c.click);
      EXPECT_EQ(seen.caption, c.shown.caption);
      EXPECT_EQ(seen.content, c.shown.content);
      EXPECT_EQ(seen.footer, c.shown.footer);
      EXPECT_EQ(seen.expanded, c.shown.expanded);
      EXPECT_EQ(seen.footerIcon, c.shown.footerIcon);
      EXPECT_EQ(seen.checkBox, c.shown.checkBox);
      EXPECT_EQ(seen.checkedAtStart, c.shown.checkedAtStart);
      // With -2 the block was not handed over, so its state says nothing about the dialog. In the
      // other cases it is read after the dialog has closed: a start at -1 with a click, for
      // example, must come back as 1.
      if (c.stateOut != -2) {
        EXPECT_EQ(params.m_nVerificationState, c.stateOut);
      }
    }
  }
  owner.DestroyWindow();
  plat::ui::StopGui();
}

TEST(TaskDialogParams, ABlockStartsEmptyAndKeepsEachPlaceholdersFirstValue) {
  CRKResManager::SMsgArgs params;
  EXPECT_EQ(params.m_dwFlags, 0u);
  EXPECT_TRUE(params.m_strExpandedInfo.IsEmpty());
  EXPECT_TRUE(params.m_strFooter.IsEmpty());
  EXPECT_TRUE(params.m_params.empty());
  // Minus one leaves the first state to the message, as the dialog test shows, so it has to differ
  // from both 0 and 1.
  EXPECT_EQ(params.m_nVerificationState, -1);
  params.SetParam(u"{b}", u"first");
  // A second value for a key is ignored rather than overwriting the first. The {a} pair below
  // checks the same for raw values.
  params.SetParam(u"{b}", u"second");
  params.SetParam(u"{a}", u"x", true);
  params.SetParam(u"{a}", u"y", true);
  std::vector<std::pair<std::string, std::string>> held;
  // {a} was set last but is expected first, so the parameters are held in key order, not in the
  // order of the calls. The texts are converted to UTF-8 for the comparison.
  for (const auto& [key, value] : params.m_params) held.emplace_back(plat::ToUtf8(key.view()), plat::ToUtf8(value.view()));
  EXPECT_EQ(held, (std::vector<std::pair<std::string, std::string>>{{"{a}", "x"}, {"{b}", "first"}}));
}
