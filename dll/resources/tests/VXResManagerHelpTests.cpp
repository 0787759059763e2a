// The status-bar help texts: a load enters the commands' texts, then the
// framework's standard ids with their strings (the missing-string text for
// an absent one, an entry already in kept); the menu items' and sub-menus' texts come
// in through ParseCommandHelp without replacing any.
#include <gtest/gtest.h>

#include <string>

#include "dll/resources/tests/ResourceMenuFile.h"
#include "resources/VXResManager.h"
#include "ui/AfxRes.h"

namespace {

class HelpTextsManager : public VXResManager {
 public:
  void ParseMenus() {
    for (auto menu = Menus().begin(); menu != Menus().end(); ++menu) ParseCommandHelp(menu);
  }
};

TEST(RMHelpTexts, ALoadEntersTheCommandsThenTheStandardIdsKeepingWhatIsIn) {
  testsupport::TestFolder folder;
  HelpTextsManager manager;
  CString error;
  ASSERT_TRUE(resourcetest::LoadMenuManager(manager, folder, error)) << resourcetest::Utf8(error);
  const auto command = [&](const char16_t* id) { return manager.CommandIDs().MapStrID(id, nullptr); };
  const struct {
    LONG number;
    const char16_t* text;
  } cases[] = {
      {command(u"ID_OPEN"), u"Opens a file (Ctrl+O)"},
      {AFX_IDS_APP_TITLE, u"Orvida"},
      {ID_INDICATOR_CAPS, u"CAP"},
      {AFX_IDS_IDLEMESSAGE, u"#RM.STR.MISSING: 'AFX_IDS_IDLEMESSAGE'"},
      {ID_FILE_MRU_FILE1 + 9, u"#RM.STR.MISSING: 'ID_FILE_MRU_FILE10'"},
      {ID_INDICATOR_REC, u"#RM.STR.MISSING: 'ID_INDICATOR_REC'"},
      // A command on a standard id keeps its own text.
      {ID_HELP_USING, u"The own help of a standard id"},
  };
  for (const auto& c : cases) {
    CString text;
    EXPECT_TRUE(manager.GetMenuHelp(c.number, text)) << c.number;
    EXPECT_EQ(resourcetest::Utf8(text), resourcetest::Utf8(c.text)) << c.number;
  }
  // 13 commands, the 26 standard ids, one of them a command's.
  EXPECT_EQ(manager.HelpTexts().size(), 13u + 26u - 1u);

  // The menus add their sub-menus' texts and leave the commands' as they are.
  LONG file = 0;
  for (const auto* node : static_cast<const VXRMMenu*>(manager.Menus()[0])->Items())
    if (node->ResID() == u"IDM_FILE") file = node->ID();
  CString text;
  EXPECT_FALSE(manager.GetMenuHelp(file, text));
  manager.ParseMenus();
  EXPECT_TRUE(manager.GetMenuHelp(file, text));
  EXPECT_EQ(text, CString(u"File commands"));
  EXPECT_TRUE(manager.GetMenuHelp(command(u"ID_OPEN"), text));
  EXPECT_EQ(text, CString(u"Opens a file (Ctrl+O)"));
}

}  // namespace
