// The message table and the message lookups: the table itself (a later
// record replacing an earlier one, exact ids, copies of an empty record for
// unknown ids), the loader's element form (every field from its element,
// the language rule per message, escapes and constants, help ids numbered
// for every msg, skipped ones too, the number parsing of typeid and btnid,
// the four faults that end their group and fail the load), the side file
// that wins over the main file's section, and the manager's GetMessageW and
// MessageBoxW for unknown ids with the usage history of translator mode.
// The boxes themselves are shown in gui/ResManagerMessageBoxTests.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"
#include "ui/MessageBox.h"

namespace {

using Message = VXRMMessageTable::SMessage;

// Ids are compared exactly. Case matters, so the lower-case id is a record of its own, and blanks
// are not trimmed, so the id with a trailing blank is unknown.
TEST(RMMessageTable, LaterRecordsReplaceAndUnknownIdsGiveAnEmptyRecord) {
  VXRMMessageTable table;
  table.Name() = u"main";
  Message first;
  first.ResID = u"VXR_MSG_A";
  first.Caption = u"first";
  first.Buttons.push_back({7, u"Seven"});
  table.Add(first);
  // The second record starts as a copy of the first and so has both buttons. Finding two buttons
  // later, and not three, shows that adding under a known id replaces the record and does not
  // merge the button lists.
  Message second = first;
  second.Caption = u"second";
  second.Buttons.push_back({8, u"Eight"});
  table.Add(second);
  Message lower;
  lower.ResID = u"vxr_msg_a";
  lower.Caption = u"lower";
  table.Add(lower);
  EXPECT_EQ(table.GetMessageMap().size(), 2u);
  EXPECT_EQ(table.Get(u"VXR_MSG_A").Caption, CString(u"second"));
  ASSERT_EQ(table[u"VXR_MSG_A"].Buttons.size(), 2u);
  EXPECT_EQ(table[u"VXR_MSG_A"].Buttons[1].Text, CString(u"Eight"));
  EXPECT_EQ(table.Get(u"vxr_msg_a").Caption, CString(u"lower"));
  for (const char16_t* id : {u"VXR_MSG_B", u"VXR_MSG_A ", u""}) {
    EXPECT_FALSE(table.Exists(id)) << resourcetest::Utf8(id);
    const Message none = table.Get(id);
    EXPECT_TRUE(none.ResID.IsEmpty() && none.Caption.IsEmpty() && none.Buttons.empty()) << resourcetest::Utf8(id);
    EXPECT_EQ(none.HelpID, 0);
    EXPECT_EQ(none.TypeID, 0);
  }
  // Clear removes the records but leaves the name of the table, which has to be set anew only if
  // it should change.
  table.Clear();
  EXPECT_TRUE(table.GetMessageMap().empty());
  EXPECT_EQ(table.Name(), CString(u"main"));
}

// What one load of the file gives.
struct MessageLoad {
  bool loaded = false;
  CString error;
  VXRMMessageTable::MessageMap messages;
  // Help ids are numbered in the loader and not in the message table, so they are copied out
  // before the loader goes out of scope.
  VXRMIDMap helpIDs;
};

// Loads the file in the given language and returns copies of what the tests look at. A side file
// is optional; it has to lie next to the main file under its name with _msg added before the load
// starts, and the language too must be set by then.
MessageLoad LoadMessages(const testsupport::ResourceFile& file, const char16_t* language,
                         const testsupport::ResourceFile* side = nullptr) {
  testsupport::TestFolder folder;
  if (side) side->WriteTo(folder, "res_msg.xml");
  VXRMLoader loader(nullptr);
  loader.SetLanguage(language);
  resourcetest::LoaderRun run;
  MessageLoad out;
  out.loaded = run.Load(loader, file.WriteTo(folder, "res.xml"));
  out.error = run.error;
  out.messages = run.messages.GetMessageMap();
  out.helpIDs = loader.HelpIDs();
  return out;
}

// The constant app gives the tests something to expand: [[app]] in a text becomes Orvida.
testsupport::ResourceFile MessageFile(const std::string& table) {
  return resourcetest::SmallResourceFile(
      {{"const_table", "<const name=\"app\">Orvida</const>"}, {"message_table", table}});
}

TEST(RMMessageTable, AMessageTakesEveryFieldFromItsElementsInTheLanguageOfTheLoad) {
  // Besides the known fields the message has an unknown attribute and an unknown element, which
  // must not disturb the load. The value for the markup flag has blanks around it and still counts
  // as true, as does the capital T of the check box.
  const std::string full =
      "<msg resid=\"VXR_MSG_[[app]]\" helpid=\"HID_[[app]]\" typeid=\"0x24\" enablemarkup=\" yes \" other=\"x\">"
      "<m xml:lang=\"de\"><cap>Deutsch</cap></m>"
      "<m xml:lang=\"en-us\"><cap>Quit [[app]]?\\nAll is saved.</cap><capalt>alt cap</capalt><cont>line\\r\\nnext</cont>"
      "<contalt>alt cont</contalt><ftr typeid=\"-3\">foot</ftr><inf>more</inf><ver checked=\"T\">Again</ver>"
      "<button btnid=\"101\">&amp;Keep</button><button btnid=\"0x66\">[[app]] off</button><unknown/></m></msg>";
  const std::string bare = "<msg resid=\"VXR_MSG_BARE\"><m xml:lang=\"x-default\"><cap>bare</cap></m></msg>";
  const MessageLoad load = LoadMessages(MessageFile("<message_group name=\"g\">" + full + bare + "</message_group>"), u"en-us");
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  ASSERT_EQ(load.messages.size(), 2u);
  // The id stands as written; the other attributes are expanded.
  const Message& m = load.messages.at(u"VXR_MSG_[[app]]");
  EXPECT_EQ(m.ResID, CString(u"VXR_MSG_[[app]]"));
  EXPECT_EQ(m.HelpID, load.helpIDs.MapStrID(u"HID_Orvida", nullptr));
  // MapStrID gives 0 for an id it does not know, so the equality above would also hold if the help
  // id had been lost on both sides. This check rules that out.
  EXPECT_NE(m.HelpID, 0);
  EXPECT_EQ(m.TypeID, 0x24);
  EXPECT_TRUE(m.EnableMarkup);
  // In the file the break is written as a backslash and an n; the load turns it into a real line
  // break, and expands the constant in the same text.
  EXPECT_EQ(m.Caption, CString(u"Quit Orvida?\nAll is saved."));
  EXPECT_EQ(m.CaptionAlt, CString(u"alt cap"));
  EXPECT_EQ(m.Content, CString(u"line\r\nnext"));
  EXPECT_EQ(m.ContentAlt, CString(u"alt cont"));
  EXPECT_EQ(m.Footer, CString(u"foot"));
  EXPECT_EQ(m.FooterTypeID, -3);
  EXPECT_EQ(m.ExpandedInfo, CString(u"more"));
  EXPECT_EQ(m.Verification, CString(u"Again"));
  EXPECT_TRUE(m.Checked);
  ASSERT_EQ(m.Buttons.size(), 2u);
  EXPECT_EQ(m.Buttons[0].ID, 101);
  EXPECT_EQ(m.Buttons[0].Text, CString(u"&Keep"));
  EXPECT_EQ(m.Buttons[1].ID, 0x66);
  EXPECT_EQ(m.Buttons[1].Text, CString(u"Orvida off"));
  // Absent elements and attributes leave their defaults.
  const Message& b = load.messages.at(u"VXR_MSG_BARE");
  // Without a helpid attribute the message's own id is numbered as its help id, so a message still
  // has a help number.
  EXPECT_EQ(b.HelpID, load.helpIDs.MapStrID(u"VXR_MSG_BARE", nullptr));
  EXPECT_EQ(b.TypeID, 0);
  EXPECT_FALSE(b.EnableMarkup);
  EXPECT_TRUE(b.CaptionAlt.IsEmpty() && b.Content.IsEmpty() && b.Footer.IsEmpty() && b.Verification.IsEmpty());
  EXPECT_FALSE(b.Checked);
  EXPECT_TRUE(b.Buttons.empty());

  struct Case {
    const char16_t* language;
    const char16_t* caption;  // null: not in the table
  };
  // en-us is the file's default, so the fallback before x-default.
  const std::string chosen =
      "<message_group><msg resid=\"VXR_MSG_L\"><m xml:lang=\"de\">Deutsch</m><m xml:lang=\"en-us\">English</m>"
      "</msg><msg resid=\"VXR_MSG_FR\"><m xml:lang=\"fr\">Fran</m></msg></message_group>";
  std::string table = chosen;
  // Wraps each bare text in a cap element, which a message must have. For the German entry the tag
  // ends at the first > and the text runs to the last <, which gives Deutsch, so the result is the
  // tag, then Deutsch in cap, then the closing m. Each piece must occur in the table as written,
  // or replace would throw.
  for (const std::string from : {"<m xml:lang=\"de\">Deutsch</m>", "<m xml:lang=\"en-us\">English</m>", "<m xml:lang=\"fr\">Fran</m>"}) {
    const std::string lang = from.substr(0, from.find('>') + 1);
    const std::string text = from.substr(from.find('>') + 1, from.rfind('<') - from.find('>') - 1);
    table.replace(table.find(from), from.size(), lang + "<cap>" + text + "</cap></m>");
  }
  // A regional code falls back to its plain language, so de-ch takes de and fr-fr takes fr. For pl
  // there is nothing closer and en-us steps in. The null for fr-fr means that VXR_MSG_L has no
  // French text, so that message also falls back to English.
  const Case cases[] = {{u"de-ch", u"Deutsch"}, {u"de", u"Deutsch"}, {u"pl", u"English"}, {u"fr-fr", nullptr}};
  for (const Case& c : cases) {
    const MessageLoad byLanguage = LoadMessages(MessageFile(table), c.language);
    ASSERT_TRUE(byLanguage.loaded) << resourcetest::Utf8(byLanguage.error);
    EXPECT_EQ(byLanguage.messages.at(u"VXR_MSG_L").Caption, CString(c.caption ? c.caption : u"English"))
        << resourcetest::Utf8(c.language);
    // A message without its language (and no fallback) is absent, without an error.
    EXPECT_EQ(byLanguage.messages.count(u"VXR_MSG_FR"), c.language == std::u16string(u"fr-fr") ? 1u : 0u)
        << resourcetest::Utf8(c.language);
  }
}

TEST(RMMessageTable, EveryMsgNumbersItsHelpIdAlsoWhenItIsSkipped) {
  const std::string table =
      "<message_group><msg resid=\"VXR_A\" helpid=\"HID_SHARED\"><m xml:lang=\"x-default\"><cap>a</cap></m></msg>"
      "<msg resid=\"VXR_SKIPPED\" helpid=\"HID_SKIPPED\"><m xml:lang=\"fr\"><cap>s</cap></m></msg>"
      "<msg resid=\"VXR_EMPTY\" helpid=\"\"><m xml:lang=\"x-default\"><cap>e</cap></m></msg>"
      "<msg resid=\"VXR_B\" helpid=\"HID_SHARED\"><m xml:lang=\"x-default\"><cap>b</cap></m></msg>"
      "</message_group><message_group><msg resid=\"VXR_A\"><m xml:lang=\"x-default\"><cap>again</cap></m></msg>"
      "</message_group>";
  const MessageLoad load = LoadMessages(MessageFile(table), u"en-us");
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  EXPECT_EQ(load.messages.count(u"VXR_SKIPPED"), 0u);
  // Numbered in document order from 1; an id numbered again keeps its number.
  EXPECT_EQ(load.helpIDs.MapStrID(u"HID_SHARED", nullptr), 1);
  // A message left out for its language still uses up a number. The help numbers therefore do not
  // depend on the language that was loaded.
  EXPECT_EQ(load.helpIDs.MapStrID(u"HID_SKIPPED", nullptr), 2);
  // An empty helpid attribute is treated like a missing one, so the message's own id gets the
  // number.
  EXPECT_EQ(load.helpIDs.MapStrID(u"VXR_EMPTY", nullptr), 3);
  EXPECT_EQ(load.messages.at(u"VXR_EMPTY").HelpID, 3);
  EXPECT_EQ(load.messages.at(u"VXR_B").HelpID, 1);
  // The later VXR_A wins; without a helpid its own id is numbered.
  EXPECT_EQ(load.messages.at(u"VXR_A").Caption, CString(u"again"));
  // Numbers 1 to 3 went to HID_SHARED, HID_SKIPPED and VXR_EMPTY, and VXR_B reused 1. VXR_A is
  // therefore new as a help id in the second group and gets 4, in place of the 1 its first record
  // had.
  EXPECT_EQ(load.messages.at(u"VXR_A").HelpID, 4);
}

TEST(RMMessageTable, TypeAndButtonIdsReadTheirLeadingInteger) {
  struct Case {
    const char* text;
    LONG value;
    bool buttonValid;
  };
  // Reading stops at the first character that does not fit, so 0X30 ends after its 0. Hexadecimal
  // values use all 32 bits, which makes 0xFFFFFFFF come out as -1. An empty text counts as 0 even
  // for a button, but text without a leading number is refused there.
  const Case cases[] = {
      {"48", 48, true},
      {"0x30", 48, true},
      {"-1", -1, true},
      {" +7", 7, true},
      {"-0x10", -16, true},
      {"0xFFFFFFFF", -1, true},
      {"12 apples", 12, true},
      {"0X30", 0, true},  // only a lower-case x makes it hexadecimal
      {"", 0, true},
      {"abc", 0, false},
      {"-", 0, false},
  };
  for (const Case& c : cases) {
    // The same text goes into the type of the message, the type of the footer and the id of the
    // button, so one load shows how all three places read it.
    const std::string table = std::string("<message_group><msg resid=\"VXR_T\" typeid=\"") + c.text +
                              "\"><m xml:lang=\"x-default\"><cap>t</cap><ftr typeid=\"" + c.text +
                              "\">f</ftr><button btnid=\"" + c.text + "\">b</button></m></msg></message_group>";
    const MessageLoad load = LoadMessages(MessageFile(table), u"en-us");
    // The type ids hold the same bad text and come earlier in the message, yet the error is about
    // btnid: only the button id is checked for being a number. The message around the bad button
    // is not stored.
    if (!c.buttonValid) {
      EXPECT_FALSE(load.loaded) << c.text;
      EXPECT_EQ(resourcetest::Utf8(load.error), "Invalid btnid attribute for message_table entry") << c.text;
      EXPECT_TRUE(load.messages.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(load.loaded) << c.text << ": " << resourcetest::Utf8(load.error);
    const Message& m = load.messages.at(u"VXR_T");
    EXPECT_EQ(m.TypeID, c.value) << c.text;
    EXPECT_EQ(m.FooterTypeID, c.value) << c.text;
    ASSERT_EQ(m.Buttons.size(), 1u) << c.text;
    EXPECT_EQ(m.Buttons[0].ID, c.value) << c.text;
  }
}

TEST(RMMessageTable, AFaultEndsItsGroupAndFailsTheLoadKeepingTheMessagesBefore) {
  struct Case {
    const char* what;
    std::string faulty;
    const char* error;
  };
  // These faults concern the message itself, so each faulty message uses x-default, which is
  // accepted whatever language is loaded. A message skipped for its language would not get as far
  // as its cap or its buttons.
  const Case cases[] = {
      {"no resid", "<msg><m xml:lang=\"x-default\"><cap>x</cap></m></msg>", "Missing resid attribute for message_table entry"},
      {"no cap", "<msg resid=\"VXR_BAD\"><m xml:lang=\"x-default\"><cont>x</cont></m></msg>",
       "Missing <cap> node for message_table entry"},
      {"a button without btnid", "<msg resid=\"VXR_BAD\"><m xml:lang=\"x-default\"><cap>x</cap><button>b</button></m></msg>",
       "Missing btnid attribute for message_table entry"},
      {"a btnid of letters", "<msg resid=\"VXR_BAD\"><m xml:lang=\"x-default\"><cap>x</cap><button btnid=\"one\">b</button></m></msg>",
       "Invalid btnid attribute for message_table entry"},
  };
  const std::string message = "<m xml:lang=\"x-default\"><cap>c</cap></m>";
  for (const Case& c : cases) {
    // The faulty message stands between two good ones, with another group after it. This tells
    // apart what came before the fault, what follows in the same group and what follows in a later
    // one.
    const std::string table = "<message_group><msg resid=\"VXR_FIRST\">" + message + "</msg>" + c.faulty +
                              "<msg resid=\"VXR_LOST\" helpid=\"HID_LOST\">" + message +
                              "</msg></message_group><message_group><msg resid=\"VXR_LATER\" helpid=\"HID_LATER\">" +
                              message + "</msg></message_group>";
    // The load's later sections are not read: the object properties stay empty.
    auto file = MessageFile(table);
    // A property in a section read after the messages serves as a marker: if it turned up in the
    // result, the load would have gone on past the failed table.
    file.Set("object_properties_table",
             "<property_group><property resid=\"op\"><name xml:lang=\"x-default\">n</name></property></property_group>");
    testsupport::TestFolder folder;
    VXRMLoader loader(nullptr);
    resourcetest::LoaderRun run;
    EXPECT_FALSE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << c.what;
    EXPECT_EQ(resourcetest::Utf8(run.error), c.error) << c.what;
    EXPECT_TRUE(run.messages.Exists(u"VXR_FIRST")) << c.what;
    // Only VXR_FIRST is stored. Neither VXR_LOST nor VXR_LATER gets into the table, although both
    // are valid.
    EXPECT_EQ(run.messages.GetMessageMap().size(), 1u) << c.what;
    // The rest of the faulty group is not read; the later group is walked
    // for its help ids but stores nothing.
    EXPECT_EQ(loader.HelpIDs().MapStrID(u"HID_LOST", nullptr), 0) << c.what;
    EXPECT_NE(loader.HelpIDs().MapStrID(u"HID_LATER", nullptr), 0) << c.what;
    EXPECT_FALSE(run.objectProperties.Exists(u"op")) << c.what;
  }
}

TEST(RMMessageTable, TheSideFileWinsOverTheMainFilesSection) {
  const auto main = MessageFile(
      "<message_group><msg resid=\"VXR_MAIN\"><m xml:lang=\"x-default\"><cap>main</cap></m></msg></message_group>");
  const auto side = testsupport::SideResourceFile(
      "message_table",
      "<message_group><msg resid=\"VXR_SIDE\"><m xml:lang=\"x-default\"><cap>side</cap></m></msg></message_group>");
  const MessageLoad load = LoadMessages(main, u"en-us", &side);
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  // The two sections are not merged. One record in the result means that VXR_MAIN from the main
  // file was not taken at all.
  EXPECT_EQ(load.messages.size(), 1u);
  EXPECT_EQ(load.messages.at(u"VXR_SIDE").Caption, CString(u"side"));

  // A side file without the section leaves the table empty; one that does
  // not parse fails the load with the parser's error.
  const auto empty = testsupport::SideResourceFile("string_table", "");
  const MessageLoad none = LoadMessages(main, u"en-us", &empty);
  ASSERT_TRUE(none.loaded) << resourcetest::Utf8(none.error);
  // The main file does have a message, but the side file's presence alone is enough to keep it
  // out, even when the side file has no message section.
  EXPECT_TRUE(none.messages.empty());
  testsupport::TestFolder folder;
  // Written as raw text because the elements must stay unclosed for the parser to fail.
  folder.Write("res_msg.xml", "<ressource_file><message_table>");
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  EXPECT_FALSE(run.Load(loader, main.WriteTo(folder, "res.xml")));
  // The error has to name the side file, so that a user can tell which of the two files is
  // damaged.
  EXPECT_NE(resourcetest::Utf8(run.error).find("res_msg.xml"), std::string::npos) << resourcetest::Utf8(run.error);
}

TEST(RMMessageTable, GetMessageWCopiesKnownMessagesAndUnknownBoxesAnswerCancel) {
  testsupport::TestFolder folder;
  const std::u16string path = testsupport::CompleteResourceFile(2, 7).WriteTo(folder, "res.xml");
  resourcetest::HistoryManager manager;
  manager.SetTranslatorMode(true);
  CString error;
  ASSERT_TRUE(manager.Load(path.c_str(), error, false)) << resourcetest::Utf8(error);
  Message message;
  // A preset caption shows that a failed lookup leaves the caller's record alone. This differs
  // from the table's own Get, which returns an empty record for an unknown id.
  message.Caption = u"untouched";
  EXPECT_FALSE(manager.GetMessageW(u"VXR_MSG_NONE", message));
  EXPECT_EQ(message.Caption, CString(u"untouched"));
  EXPECT_TRUE(manager.History(VXResManager::SHistItem::eMessage).empty()) << "a failed lookup is not recorded";
  ASSERT_TRUE(manager.GetMessageW(u"VXR_MSG_ERR_START", message));
  EXPECT_EQ(message.Caption, CString(u"Cannot start Orvida"));
  EXPECT_EQ(message.TypeID, 0x10);
  EXPECT_EQ(manager.History(VXResManager::SHistItem::eMessage).size(), 1u);
  // An unknown id shows nothing, answers Cancel and is still recorded.
  EXPECT_EQ(manager.MessageBoxW(u"VXR_MSG_NONE", MB_YESNO), IDCANCEL);
  const auto entries = manager.History(VXResManager::SHistItem::eMessage);
  ASSERT_EQ(entries.size(), 2u);
  // Messages are known by their text id, so an entry for one carries the id in strText and leaves
  // the number at 0. The new entry stands behind the earlier successful lookup.
  EXPECT_EQ(entries[1].nID, 0);
  EXPECT_EQ(entries[1].strText, CString(u"VXR_MSG_NONE"));
  EXPECT_EQ(entries[1].eType, VXResManager::SHistItem::eMessage);
}

}  // namespace
