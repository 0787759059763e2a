// Commands: the record (defaults, DisplayText in menu and tool-tip form,
// accelerators, equality, copies), the loader's command table (numbers,
// captions, help texts with the hot key's name, help ids, the bitmap map
// and the running picture position of each group, commands without their
// language, the command references later texts expand, the four faults),
// and the manager's lookups with the usage history, the help texts a load
// fills and the caller-owned command arrays.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"
#include "ui/Keyboard.h"

namespace {

TEST(RMCommand, DisplayTextShowsTheHotKeyAfterATabOrInParentheses) {
  VXRMCommand command;
  EXPECT_EQ(command.ID(), 0);
  EXPECT_EQ(command.BitmapID(), 0);
  EXPECT_EQ(command.BitmapIndex(), -1);
  EXPECT_EQ(command.HelpID(), 0);
  EXPECT_TRUE(command.Text().IsEmpty() && command.HelpText().IsEmpty() && command.HotKey().Keys().empty());
  command.ID() = 501;
  command.Text() = u"&Open";
  std::vector<ACCEL> accels;
  EXPECT_FALSE(command.GetAccel(accels));
  EXPECT_EQ(command.DisplayText(true), CString(u"&Open"));
  EXPECT_EQ(command.DisplayText(false), CString(u"&Open"));
  command.SetHotkey(u"Ctrl+O", nullptr);
  EXPECT_EQ(command.GetHotKeyName(), CString(u"Ctrl+O"));
  EXPECT_EQ(command.DisplayText(true), CString(u"&Open\tCtrl+O"));
  EXPECT_EQ(command.DisplayText(false), CString(u"&Open (Ctrl+O)"));
  ASSERT_TRUE(command.GetAccel(accels));
  ASSERT_EQ(accels.size(), 1u);
  EXPECT_EQ(accels[0].fVirt, FVIRTKEY | FNOINVERT | FCONTROL);
  EXPECT_EQ(accels[0].key, 'O');
  EXPECT_EQ(accels[0].cmd, 501u);
  // A failed parse keeps what came before it.
  command.SetHotkey(u"F2;A|B|C", nullptr);
  EXPECT_EQ(command.HotKey().Keys().size(), 2u);

  VXRMCommand copy(command);
  EXPECT_TRUE(copy == command);
  EXPECT_TRUE(copy == 501);
  EXPECT_FALSE(copy == 502);
  copy.Text() = u"changed";
  copy.HotKey().Keys().clear();
  EXPECT_EQ(command.Text(), CString(u"&Open"));
  EXPECT_EQ(command.HotKey().Keys().size(), 2u);
  VXRMCommand other;
  other.ID() = 7;
  EXPECT_FALSE(other == command);
  other = command;
  EXPECT_EQ(other.DisplayText(true), command.DisplayText(true));
  other = other;
  EXPECT_EQ(other.Text(), CString(u"&Open"));
}

// A command table in English and German with the F-keys defined as global
// ids, around the cmd elements given.
testsupport::ResourceFile CommandFile(const std::string& table) {
  return resourcetest::SmallResourceFile(
      {{"id_map",
        "<rid resid=\"VK_F5\">116</rid><rid resid=\"ID_FIXED\">777</rid><rid resid=\"ID_SAME_A\">900</rid>"
        "<rid resid=\"ID_SAME_B\">900</rid>"},
       {"const_table", "<const name=\"app\">Orvida</const>"},
       {"command_table", "<base_id>32000</base_id>" + table},
       {"string_table",
        "<string_group><str resid=\"VXR_SEE\"><s xml:lang=\"x-default\">See [[cID_OPEN]] or [[cID_NONE]]</s></str>"
        "</string_group>"}});
}

// A cmd with one c per language of SmallResourceFile and x-default.
std::string Cmd(const std::string& attributes, const std::string& caption, const std::string& c = "") {
  return "<cmd " + attributes + "><c xml:lang=\"de\"" + c + ">" + caption + " (de)</c><c xml:lang=\"x-default\"" + c +
         ">" + caption + "</c></cmd>";
}

struct CommandLoad {
  bool loaded = false;
  CString error;
  std::vector<VXRMCommand> commands;
  std::map<LONG, CString> bitmaps;
  VXRMLoader::TextMap references;
  VXRMIDMap commandIDs;
  VXRMIDMap helpIDs;
  VXRMIDMap bitmapIDs;
  CString seeString;
};

CommandLoad LoadCommands(const testsupport::ResourceFile& file, const char16_t* language = u"en-us") {
  testsupport::TestFolder folder;
  VXRMLoader loader(nullptr);
  loader.SetLanguage(language);
  resourcetest::LoaderRun run;
  CommandLoad out;
  out.loaded = run.Load(loader, file.WriteTo(folder, "res.xml"));
  out.error = run.error;
  out.commands = run.commands;
  out.bitmaps = loader.CommandBitmaps();
  out.references = loader.CommandReferences();
  out.commandIDs = loader.CommandIDs();
  out.helpIDs = loader.HelpIDs();
  out.bitmapIDs = loader.BitmapIDs();
  out.seeString = run.strings.Get(u"VXR_SEE");
  return out;
}

TEST(RMCommandTable, CommandsTakeTheirFieldsInDocumentOrder) {
  const std::string table =
      "<cmd resid=\"ID_LOOSE\"><c xml:lang=\"x-default\">not read</c></cmd>"
      "<command_group bmid=\"IDB_[[app]]\">" +
      Cmd("resid=\" ID_OPEN \" helpid=\"HID_OPEN\" notrans=\"1\"", "&amp;Open [[app]]",
          " hotkey=\"Ctrl+O\" helptext=\"Open a file\\nnow\"") +
      Cmd("resid=\"ID_FIXED\" bmid=\"IDB_OWN\" bmidx=\"5\"", "Fixed", " hotkey=\"Ctrl+Shift+F5;F5\"") +
      Cmd("resid=\"ID_NEXT\" bmid=\"\" helpid=\"\"", "See [[cID_OPEN]] and [[cID_LATER]]", " helptext=\"No key\"") +
      Cmd("resid=\"ID_BACK\" bmidx=\"1\"", "Back", " hotkey=\"A|B|C\" helptext=\"\"") +
      Cmd("resid=\"ID_AFTER\" bmidx=\"-1\" helpid=\"HID_OPEN\"", "After") + Cmd("resid=\"ID_RUN\"", "Run") +
      "<cmd resid=\"ID_FRENCH\" helpid=\"HID_FR\" bmidx=\"0x10\"><c xml:lang=\"fr\">fr</c></cmd>" +
      Cmd("resid=\"ID_LATER\" bmidx=\"\"", "Later") +
      "</command_group><command_group>" + Cmd("resid=\"ID_SECOND\"", "Second", " hotkey=\"Ctrl+K|Ctrl+C\"") +
      Cmd("resid=\"ID_HEX\" bmidx=\"0x10\"", "Hex") + "</command_group>";
  // Both strips hold 8 pictures, so every written position stays.
  testsupport::ResourceFile file = CommandFile(table);
  file.Set("bitmap_table", "<bitmap resid=\"IDB_Orvida\"><bm xml:lang=\"x-default\">a.png</bm></bitmap>"
                           "<bitmap resid=\"IDB_OWN\"><bm xml:lang=\"x-default\">b.png</bm></bitmap>");
  file.pictures = {{"a.png", testsupport::ResourceStripPng(8, 16)}, {"b.png", testsupport::ResourceStripPng(8, 16)}};
  const CommandLoad load = LoadCommands(file);
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  struct Expected {
    const char16_t* id;  // the trimmed string id
    const char16_t* text;
    const char16_t* help;
    const char16_t* hotKey;
    LONG bitmapIndex;
    const char16_t* bitmap;  // recorded in the bitmap map, null: none
  };
  // ID_LOOSE stands outside a group but is numbered (32000); ID_OPEN was
  // numbered with its blanks, so its trimmed id has no number.
  const Expected expected[] = {
      {u"ID_OPEN", u"&Open Orvida", u"Open a file\nnow (Ctrl+O)", u"Ctrl+O", 0, u"IDB_Orvida"},
      {u"ID_FIXED", u"Fixed", u"", u"F5 , Ctrl+Shift+F5", 5, u"IDB_OWN"},
      {u"ID_NEXT", u"See Open Orvida and [[cID_LATER]]", u"No key", u"", 6, nullptr},
      {u"ID_BACK", u"Back", u"", u"", 1, u"IDB_Orvida"},
      {u"ID_AFTER", u"After", u"", u"", -1, u"IDB_Orvida"},
      {u"ID_RUN", u"Run", u"", u"", 7, u"IDB_Orvida"},
      {u"ID_LATER", u"Later", u"", u"", 0, u"IDB_Orvida"},
      {u"ID_SECOND", u"Second", u"", u"Ctrl+K,C", 0, nullptr},
      {u"ID_HEX", u"Hex", u"", u"", 16, nullptr},
  };
  ASSERT_EQ(load.commands.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const VXRMCommand& c = load.commands[i];
    const std::string id = resourcetest::Utf8(e.id);
    EXPECT_EQ(c.ID(), load.commandIDs.MapStrID(e.id, nullptr)) << id;
    EXPECT_EQ(resourcetest::Utf8(c.Text()), resourcetest::Utf8(e.text)) << id;
    EXPECT_EQ(resourcetest::Utf8(c.HelpText()), resourcetest::Utf8(e.help)) << id;
    EXPECT_EQ(resourcetest::Utf8(c.GetHotKeyName()), resourcetest::Utf8(e.hotKey)) << id;
    EXPECT_EQ(c.BitmapIndex(), e.bitmapIndex) << id;
    // The strip's number once the pictures are linked; 0 without a strip.
    EXPECT_EQ(c.BitmapID(), e.bitmap ? load.bitmapIDs.MapStrID(e.bitmap, nullptr) : 0) << id;
    if (e.bitmap) EXPECT_NE(c.BitmapID(), 0) << id;
    const auto bitmap = load.bitmaps.find(c.ID());
    EXPECT_EQ(bitmap == load.bitmaps.end() ? std::string("none") : resourcetest::Utf8(bitmap->second),
              e.bitmap ? resourcetest::Utf8(e.bitmap) : std::string("none"))
        << id;
    EXPECT_EQ(resourcetest::Utf8(load.references.at(e.id)), resourcetest::Utf8(e.text)) << id;
  }
  EXPECT_EQ(load.commandIDs.MapStrID(u"ID_LOOSE", nullptr), 32000);
  EXPECT_EQ(load.commands[0].ID(), 0);
  EXPECT_EQ(load.commands[1].ID(), 777);
  // Help ids: HID_OPEN twice gives one number; an empty helpid none.
  EXPECT_EQ(load.commands[0].HelpID(), load.helpIDs.MapStrID(u"HID_OPEN", nullptr));
  EXPECT_NE(load.commands[0].HelpID(), 0);
  EXPECT_EQ(load.commands[4].HelpID(), load.commands[0].HelpID());
  EXPECT_EQ(load.commands[2].HelpID(), 0);
  // The command without its language is dropped, its number, help id and
  // picture kept.
  EXPECT_NE(load.commandIDs.MapStrID(u"ID_FRENCH", nullptr), 0);
  EXPECT_NE(load.helpIDs.MapStrID(u"HID_FR", nullptr), 0);
  EXPECT_EQ(load.bitmaps.count(load.commandIDs.MapStrID(u"ID_FRENCH", nullptr)), 1u);
  EXPECT_EQ(load.references.count(u"ID_FRENCH"), 0u);
  // Texts read after the table show a command's caption without its marks;
  // a command that is not there stays as written.
  EXPECT_EQ(load.seeString, CString(u"See Open Orvida or [[cID_NONE]]"));

  // German takes its own captions and hot keys.
  const CommandLoad german = LoadCommands(file, u"de");
  ASSERT_TRUE(german.loaded) << resourcetest::Utf8(german.error);
  EXPECT_EQ(german.commands[0].Text(), CString(u"&Open Orvida (de)"));
  EXPECT_EQ(german.commands.size(), std::size(expected));
}

TEST(RMCommandTable, FaultsFailTheLoadAndAddNoLaterCommand) {
  struct Case {
    const char* what;
    std::string faulty;
    const char* error;
    bool laterNumbered;  // whether the later commands' help ids are still numbered
  };
  const Case cases[] = {
      {"no resid", "<cmd><c xml:lang=\"x-default\">x</c></cmd>", "Missing resid for command_table enty", false},
      {"a duplicate number", Cmd("resid=\"ID_[[app]]_A\"", "again"), "Duplicate resid for command_table enty ID_Orvida_A",
       false},
      {"a bitmap index of letters", Cmd("resid=\"ID_BAD\" bmidx=\"abc\"", "bad"), "Invalid bitmap index for node", true},
      {"an empty caption", "<cmd resid=\" ID_[[app]]_EMPTY\"><c xml:lang=\"x-default\"></c></cmd>",
       "Missing name for command 0  ID_Orvida_EMPTY", true},
  };
  for (const Case& c : cases) {
    const std::string table = "<command_group>" + Cmd("resid=\"ID_[[app]]_A\"", "A") + c.faulty +
                              Cmd("resid=\"ID_LATER\" helpid=\"HID_LATER\"", "Later") +
                              "</command_group><command_group>" + Cmd("resid=\"ID_NEXT\"", "Next") +
                              "</command_group>";
    const CommandLoad load = LoadCommands(CommandFile(table));
    EXPECT_FALSE(load.loaded) << c.what;
    EXPECT_EQ(resourcetest::Utf8(load.error), c.error) << c.what;
    ASSERT_EQ(load.commands.size(), 1u) << c.what;
    EXPECT_EQ(load.commands[0].Text(), CString(u"A")) << c.what;
    EXPECT_EQ(load.helpIDs.MapStrID(u"HID_LATER", nullptr) != 0, c.laterNumbered) << c.what;
    // The load stops at the table: the strings are not read.
    EXPECT_TRUE(load.seeString.Find(u"#RM.STR.MISSING") == 0) << c.what;
  }
}

TEST(RMCommandTable, ADuplicateIsANumberOfACommandAlreadyInTheList) {
  // Two string ids of one number: the second is a duplicate only when the
  // first made it into the list.
  const std::string dropped = "<cmd resid=\"ID_SAME_A\"><c xml:lang=\"fr\">fr</c></cmd>";
  const CommandLoad afterDropped =
      LoadCommands(CommandFile("<command_group>" + dropped + Cmd("resid=\"ID_SAME_B\"", "B") + "</command_group>"));
  ASSERT_TRUE(afterDropped.loaded) << resourcetest::Utf8(afterDropped.error);
  ASSERT_EQ(afterDropped.commands.size(), 1u);
  EXPECT_EQ(afterDropped.commands[0].ID(), 900);
  const CommandLoad afterAdded = LoadCommands(
      CommandFile("<command_group>" + Cmd("resid=\"ID_SAME_A\"", "A") + Cmd("resid=\"ID_SAME_B\"", "B") + "</command_group>"));
  EXPECT_FALSE(afterAdded.loaded);
  EXPECT_EQ(resourcetest::Utf8(afterAdded.error), "Duplicate resid for command_table enty ID_SAME_B");
}

TEST(RMCommandTable, TheManagerLooksCommandsUpByNumberAndStringId) {
  testsupport::TestFolder folder;
  const std::string table = "<command_group>" +
                            Cmd("resid=\"ID_OPEN\"", "&amp;Open", " hotkey=\"Ctrl+O\" helptext=\"Open a file\"") +
                            Cmd("resid=\"ID_FIXED\"", "Fixed") + "</command_group>";
  const std::u16string path = CommandFile(table).WriteTo(folder, "res.xml");
  resourcetest::HistoryManager manager;
  manager.SetTranslatorMode(true);
  manager.SetLanguage(u"de");
  CString error;
  ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << resourcetest::Utf8(error);
  const LONG open = manager.CommandIDs().MapStrID(u"ID_OPEN", nullptr);
  ASSERT_EQ(open, 32000);
  // The help texts of the load, by number.
  EXPECT_EQ(manager.HelpTexts().at(open), CString(u"Open a file (Ctrl+O)"));
  EXPECT_TRUE(manager.HelpTexts().at(777).IsEmpty());

  VXRMCommand command;
  command.Text() = u"untouched";
  EXPECT_FALSE(manager.GetCommand(4711, command));
  EXPECT_FALSE(manager.GetCommand(u"ID_NONE", command));
  // A caption is no string id.
  EXPECT_FALSE(manager.GetCommand(u"&Open (de)", command));
  EXPECT_EQ(command.Text(), CString(u"untouched"));
  CString text(u"old");
  EXPECT_FALSE(manager.GetCommandDisplayText(4711, text, true));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(manager.GetCommandName(4711).IsEmpty());
  EXPECT_TRUE(manager.History(VXResManager::SHistItem::eCommand).empty()) << "unknown numbers are not recorded";

  ASSERT_TRUE(manager.GetCommand(u"ID_OPEN", command));
  EXPECT_EQ(command.ID(), open);
  EXPECT_EQ(command.Text(), CString(u"&Open (de)"));
  ASSERT_TRUE(manager.GetCommand(777, command));
  EXPECT_EQ(command.Text(), CString(u"Fixed (de)"));
  ASSERT_TRUE(manager.GetCommandDisplayText(open, text, true));
  EXPECT_EQ(text, CString(u"&Open (de)\tCtrl+O"));
  ASSERT_TRUE(manager.GetCommandDisplayText(open, text, false));
  EXPECT_EQ(text, CString(u"&Open (de) (Ctrl+O)"));
  EXPECT_EQ(manager.GetCommandName(777), CString(u"Fixed (de)"));
  EXPECT_EQ(manager.GetCommandResID(777), CString(u"ID_FIXED"));
  EXPECT_TRUE(manager.GetCommandResID(4711).IsEmpty());
  // Each number once, the latest last; GetCommandResID records nothing.
  const auto used = manager.History(VXResManager::SHistItem::eCommand);
  ASSERT_EQ(used.size(), 2u);
  EXPECT_EQ(used[0].nID, open);
  EXPECT_EQ(used[1].nID, 777);
  EXPECT_TRUE(used[1].strText.IsEmpty());

  // A later load keeps the first help text of a number.
  manager.SetLanguage(u"en-us");
  ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << resourcetest::Utf8(error);
  EXPECT_EQ(manager.HelpTexts().at(open), CString(u"Open a file (Ctrl+O)"));
  ASSERT_TRUE(manager.GetCommand(open, command));
  EXPECT_EQ(command.Text(), CString(u"&Open"));
}

TEST(RMCommandTable, CommandArraysBelongToTheCaller) {
  VXResManager manager;
  for (const std::vector<LONG>& numbers : {std::vector<LONG>{}, std::vector<LONG>{32000, -1, 7}}) {
    UINT* array = reinterpret_cast<UINT*>(&manager);
    ASSERT_TRUE(manager.GetCommandArray(numbers, array));
    ASSERT_NE(array, nullptr);
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(array[i], static_cast<UINT>(numbers[i])) << i;
    delete[] array;
  }
}

}  // namespace
