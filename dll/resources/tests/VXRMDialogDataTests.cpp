// The dialog table and the dialog records: the loader's element form on a
// generated table in each language the rule chooses (every field of a
// record, first entries winning, style words, list ids, flags and
// colours), each fault failing the load with its message and the dialogs
// before it kept, the side file winning over the main file's section; the
// record's lookups and copies; records sharing their controls with their
// copies, each copy with bindings of its own; the manager's DialogLoad and
// the scans that read only the record given. Translating windows and filling boxes are
// checked on the offscreen GUI in gui/ResManagerDialogTests.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <latch>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Gdi.h"

namespace {

using Control = VXRMDialogData::SControlItem;
using ListItem = VXRMDialogData::SListDataItem;

// What one load left behind, copied out by value so that it outlives the loader, the run and the
// temporary folder, which end with LoadDialogFile.
struct DialogLoadResult {
  bool loaded = false;
  CString error;
  VXResManager::DialogMap dialogs;
  VXRMIDMap helpIDs;
  // Tells whether the loader went on to a section behind the dialog table. It means something for
  // files that hold a property "op"; for others it stays false even after a good load.
  bool objectPropertiesRead = false;
};

// Writes the files into a fresh folder, loads them and copies the outcome out. The side file goes
// in before the load starts, under the name that belongs to "res.xml": the same stem with "_dlg"
// added.
DialogLoadResult LoadDialogFile(const testsupport::ResourceFile& file, const char16_t* language,
                                const testsupport::ResourceFile* side = nullptr) {
  testsupport::TestFolder folder;
  if (side) side->WriteTo(folder, "res_dlg.xml");
  VXRMLoader loader(nullptr);
  loader.SetLanguage(language);
  resourcetest::LoaderRun run;
  DialogLoadResult out;
  out.loaded = run.Load(loader, file.WriteTo(folder, "res.xml"));
  // The error is taken after a good load as well, so the tests can put it into the message of
  // their own loaded check.
  out.error = run.error;
  out.dialogs = run.dialogs;
  out.helpIDs = loader.HelpIDs();
  out.objectPropertiesRead = run.objectProperties.Exists(u"op");
  return out;
}

// The conversion passes a plain pointer, so a text with a null character inside would end there;
// the texts used here have none.
CString Wide(const std::string& text) { return CString(plat::FromUtf8(text).c_str()); }

TEST(RMDialogTable, ARecordTakesEveryFieldInTheLanguageTheRuleChooses) {
  // One choice of language: how many languages the generated file offers, which one is set on the
  // loader, and the ending that shows which one was taken.
  struct Case {
    int languages;
    const char16_t* current;
    const char* suffix;  // what the chosen texts end with
  };
  // An exact match wins ("de" gives " (de)"), a region without texts of its own falls back to its
  // language ("de-at" also gives " (de)"), and a language the file lacks falls back to English
  // ("it" gives " (en-us)"). The "fr-fr" row uses a file with three languages.
  const Case cases[] = {{2, u"en-us", " (en-us)"}, {2, u"de", " (de)"},       {2, u"de-at", " (de)"},
                        {3, u"fr-fr", " (fr-fr)"}, {2, u"it", " (en-us)"}};
  for (unsigned seed : {1u, 2u}) {
    for (const Case& c : cases) {
      testsupport::DialogResourceContents contents;
      const auto file = testsupport::DialogResourceFile(c.languages, seed, &contents);
      const DialogLoadResult load = LoadDialogFile(file, c.current);
      // The language and the seed go into each message, because the same checks run for ten
      // combinations and a failure would otherwise not tell which one it was.
      const std::string at = resourcetest::Utf8(c.current) + " seed " + std::to_string(seed);
      ASSERT_TRUE(load.loaded) << at << ": " << resourcetest::Utf8(load.error);
      ASSERT_EQ(load.dialogs.size(), 2u) << at;
      // The expected text in the chosen language: "Close" becomes "Close (de)" for "de-at". Help
      // texts, styles and ids are compared without it, since they do not change with the language.
      auto text = [&](const std::string& base) { return Wide(base + c.suffix); };

      const VXRMDialogData& plain = load.dialogs.at(Wide(contents.plainID));
      EXPECT_EQ(plain.ResID(), Wide(contents.plainID)) << at;
      // Checked apart from the comparison that follows, which two zeros would also satisfy.
      EXPECT_NE(plain.HelpID(), 0) << at;
      // This dialog's help id comes from mapping its own resource id; the second dialog's comes
      // from a separate help id string.
      EXPECT_EQ(plain.HelpID(), load.helpIDs.MapStrID(Wide(contents.plainID), nullptr)) << at;
      // A dialog entry without content still makes a record, with its collections present but
      // empty.
      EXPECT_TRUE(plain.Caption().IsEmpty() && plain.ControlData().empty() && plain.ListData().empty() &&
                  plain.ControlHelpData().empty() && plain.TextData().empty())
          << at;

      const VXRMDialogData& dialog = load.dialogs.at(Wide(contents.dialogID));
      EXPECT_EQ(dialog.ResID(), Wide(contents.dialogID)) << at;
      EXPECT_NE(dialog.HelpID(), 0) << at;
      EXPECT_EQ(dialog.HelpID(), load.helpIDs.MapStrID(Wide(contents.helpID), nullptr)) << at;
      EXPECT_EQ(dialog.Caption(), text("Options Orvida")) << at;

      // The Dutch-only control is left out; the first "#l_btn_close" wins.
      std::vector<CString> keys;
      // The keys are collected in the map's order, so the comparison checks both which controls
      // were kept and how they sort: b before f before p.
      for (const auto& [key, control] : dialog.ControlData()) keys.push_back(key);
      EXPECT_EQ(keys, (std::vector<CString>{u"#l_btn_close", u"#l_five", u"#l_plain"})) << at;
      const Control& close = dialog.ControlData().at(u"#l_btn_close");
      EXPECT_EQ(close.strText, text("Close")) << at;
      EXPECT_EQ(close.strHelpText, CString(u"Close\nnow")) << at;
      EXPECT_EQ(close.strStyle, CString(u"bold;color=#00ff00")) << at;
      EXPECT_TRUE(close.bBold) << at;
      EXPECT_TRUE(close.bColor) << at;
      // Green lies in the middle byte whichever way red and blue are ordered, so this check could
      // not show them swapped. The red text and the blue background of the list items can.
      EXPECT_EQ(close.crText, RGB(0, 255, 0)) << at;
      EXPECT_NE(close.nHelpID, 0) << at;
      EXPECT_EQ(close.nHelpID, load.helpIDs.MapStrID(u"HID_CLOSE", nullptr)) << at;
      // -1 and a null window are the unbound state. Loading leaves a control there; binding it to
      // a real window fills both fields.
      EXPECT_EQ(close.nCtrlID, -1) << at;
      EXPECT_EQ(close.hWnd, nullptr) << at;
      // "BOLD " is no style word (no trimming); the colour still is.
      const Control& plainControl = dialog.ControlData().at(u"#l_plain");
      EXPECT_EQ(plainControl.strText, text("Plain Orvida")) << at;
      EXPECT_FALSE(plainControl.bBold) << at;
      EXPECT_TRUE(plainControl.bColor) << at;
      EXPECT_EQ(plainControl.crText, RGB(0, 255, 0)) << at;
      EXPECT_EQ(plainControl.nHelpID, 0) << at;
      const Control& five = dialog.ControlData().at(u"#l_five");
      // Without a style the flags stay false and the colour is black, so a black crText alone does
      // not say that a colour was given: bColor does.
      EXPECT_FALSE(five.bBold || five.bColor) << at;
      EXPECT_EQ(five.crText, RGB(0, 0, 0)) << at;

      // A list without items keeps its entry. The lookup of IDC_EMPTY would throw if the loader
      // dropped empty lists.
      ASSERT_EQ(dialog.ListData().size(), 2u) << at;
      EXPECT_TRUE(dialog.ListData().at(u"IDC_EMPTY").empty()) << at;
      const std::vector<ListItem>& port = dialog.ListData().at(u"IDC_COMBO_PORT");
      // The size has to be asserted before the loop further down indexes four items.
      ASSERT_EQ(port.size(), 4u) << at;
      // One row for each list item, in the order the record holds them.
      struct Expected {
        const char* key;
        LONG id;
        DWORD flags;
        COLORREF text, back;
        const char* base;
      };
      // The key "a;b" shows that a semicolon does not split a key. The ids cover a positive
      // number, zero and a negative one, as nListID is signed. Rows with no colour of their own
      // expect black on white.
      const Expected expected[] = {
          {"a;b", contents.positiveID, 1 | 2, RGB(255, 0, 0), RGB(255, 255, 255), "Port"},
          {"", 31, 4, RGB(0, 0, 0), RGB(0, 0, 255), "Hex"},
          {"", 0, 2, RGB(0, 0, 0), RGB(255, 255, 255), "Empty"},
          {"", contents.negativeID, 1, RGB(0, 0, 0), RGB(255, 255, 255), "Negative"},
      };
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(port[i].strKey, Wide(expected[i].key)) << at << " item " << i;
        EXPECT_EQ(port[i].nListID, expected[i].id) << at << " item " << i;
        EXPECT_EQ(port[i].dwFlags, expected[i].flags) << at << " item " << i;
        EXPECT_EQ(port[i].crText, expected[i].text) << at << " item " << i;
        EXPECT_EQ(port[i].crBack, expected[i].back) << at << " item " << i;
        EXPECT_EQ(port[i].strText, text(expected[i].base)) << at << " item " << i;
      }
      // Control help and text data sit in maps apart from the controls: "#l_edit_filter" has help
      // here although no control of that key is in the record.
      ASSERT_EQ(dialog.ControlHelpData().size(), 1u) << at;
      EXPECT_EQ(dialog.ControlHelpData().at(u"#l_edit_filter"), text("Filter")) << at;
      ASSERT_EQ(dialog.TextData().size(), 1u) << at;
      EXPECT_EQ(dialog.TextData().at(u"VXR_TD_Orvida"), text("Saved\nOrvida")) << at;
    }
  }
}

// Puts a faulty entry between two good dialogs. The dialog before it must be in the map, the one
// after it must not, so the load stops at the fault and neither skips the entry nor rolls back
// what it had read.
TEST(RMDialogTable, EachFaultFailsTheLoadWithItsMessageKeepingTheDialogsBefore) {
  const std::string good = "<caption xml:lang=\"x-default\">C</caption>";
  for (const auto& broken : testsupport::BrokenDialogEntries()) {
    auto file = resourcetest::SmallResourceFile(
        {{"dialog_table", "<dialog resid=\"VXRMDLG_BEFORE\">" + good + "</dialog>" + broken.faulty +
                              "<dialog resid=\"VXRMDLG_AFTER\">" + good + "</dialog>"},
         {"object_properties_table",
          "<property_group><property resid=\"op\"><name xml:lang=\"x-default\">n</name></property></property_group>"}});
    const DialogLoadResult load = LoadDialogFile(file, u"en-us");
    EXPECT_FALSE(load.loaded) << broken.what;
    // The whole message is compared, not a part of it, so a change in the wording of a loader
    // message has to be made in BrokenDialogEntries too.
    EXPECT_EQ(resourcetest::Utf8(load.error), broken.error) << broken.what;
    // Has to be an assertion: the next check reads the first entry of the map, which an empty map
    // does not have.
    ASSERT_EQ(load.dialogs.size(), 1u) << broken.what;
    EXPECT_EQ(load.dialogs.begin()->first, CString(u"VXRMDLG_BEFORE")) << broken.what;
    // The sections after the dialog table are not read.
    EXPECT_FALSE(load.objectPropertiesRead) << broken.what;

    // The manager gives the same message.
    testsupport::TestFolder folder;
    // A new manager and a new folder for each fault, so nothing from an earlier entry can supply
    // the message.
    VXResManager manager;
    CString error;
    EXPECT_FALSE(manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false)) << broken.what;
    EXPECT_EQ(resourcetest::Utf8(error), broken.error) << broken.what;
  }
}

// Shows that the side file replaces the main file's dialog section and is not merged with it.
TEST(RMDialogTable, TheSideFileWinsOverTheMainFilesSection) {
  const auto main = resourcetest::SmallResourceFile(
      {{"dialog_table", "<dialog resid=\"VXRMDLG_MAIN\"><caption xml:lang=\"x-default\">main</caption></dialog>"}});
  const auto side = testsupport::SideResourceFile(
      "dialog_table", "<dialog resid=\"VXRMDLG_SIDE\"><caption xml:lang=\"x-default\">side</caption></dialog>");
  const DialogLoadResult load = LoadDialogFile(main, u"en-us", &side);
  ASSERT_TRUE(load.loaded) << resourcetest::Utf8(load.error);
  // A merge would give two dialogs here, VXRMDLG_MAIN and VXRMDLG_SIDE.
  ASSERT_EQ(load.dialogs.size(), 1u);
  EXPECT_EQ(load.dialogs.at(u"VXRMDLG_SIDE").Caption(), CString(u"side"));

  // The same main file without its side file. It proves that the main dialog is readable, so its
  // absence above was due to the side file.
  const DialogLoadResult alone = LoadDialogFile(main, u"en-us");
  ASSERT_TRUE(alone.loaded) << resourcetest::Utf8(alone.error);
  EXPECT_EQ(alone.dialogs.at(u"VXRMDLG_MAIN").Caption(), CString(u"main"));

  // A side file without the section reads nothing; one that does not
  // parse fails the load with the parser's error naming it.
  const auto empty = testsupport::SideResourceFile("string_table", "");
  const DialogLoadResult none = LoadDialogFile(main, u"en-us", &empty);
  // The load succeeds with no dialogs at all: once a side file exists, the main file's section is
  // not used as a fallback, even when the side file says nothing about dialogs.
  ASSERT_TRUE(none.loaded) << resourcetest::Utf8(none.error);
  EXPECT_TRUE(none.dialogs.empty());
  testsupport::TestFolder folder;
  // Both elements are left open, which no XML parser accepts. The text is written by hand because
  // LoadDialogFile takes generated files.
  folder.Write("res_dlg.xml", "<ressource_file><dialog_table>");
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  EXPECT_FALSE(run.Load(loader, main.WriteTo(folder, "res.xml")));
  // Looks for the file name alone, so the test does not depend on how the parser words its error.
  EXPECT_NE(resourcetest::Utf8(run.error).find("res_dlg.xml"), std::string::npos) << resourcetest::Utf8(run.error);
}

// A record with a bound control and one list, written by hand.
VXRMDialogData HandRecord() {
  // Several tests rely on the values set here: the help id 77, the three controls and the three
  // list items. DialogDataNumberedRecord starts from this record too, so changing it changes the
  // sizes and contents there.
  VXRMDialogData data;
  data.ResID() = u"VXRMDLG_HAND";
  data.HelpID() = 77;
  data.Caption() = u"Hand";
  // The arguments are the text, the tip, the style and the help id. The control id is not among
  // them and is set afterwards.
  Control a(u"Alpha", u"Tip\r\nbody", u"BOLD", 5);
  a.nCtrlID = 1001;
  data.ControlData()[u"#a"] = a;
  Control b(u"Beta", u"", u"", 0);
  b.nCtrlID = 1002;
  data.ControlData()[u"#b"] = b;
  // Bound to the same id as #b, sorting after it.
  Control c(u"Gamma", u"Gamma tip", u"", 0);
  c.nCtrlID = 1002;
  data.ControlData()[u"#c"] = c;
  ListItem one;
  one.nListID = 4;
  one.strText = u"Four";
  // A second item with the number 4, so that a search by number has two candidates and must show
  // which one it returns.
  ListItem two = one;
  two.strText = u"Second four";
  ListItem negative;
  negative.nListID = -3;
  negative.strText = u"Minus three";
  // The order in this list matters: "Four" has to stand before "Second four" for the first-match
  // check to mean anything.
  data.ListData()[u"UNITS"] = {one, two, negative};
  data.ControlHelpData()[u"#h"] = u"Help";
  data.TextData()[u"td"] = u"Text";
  return data;
}

// There are two contracts for a miss. The lookups by key return false and leave the out argument
// alone; the search for a list item by number returns false and empties it. A caller that keeps a
// default text in the argument can rely on that with the first kind only.
TEST(RMDialogData, LookupsHitExactKeysAndLeaveTheirOutArgumentAsTheContractSays) {
  VXRMDialogData data = HandRecord();
  Control control(u"untouched", u"", u"", 0);
  EXPECT_TRUE(data.GetControlData(u"#a", control));
  EXPECT_EQ(control.strText, CString(u"Alpha"));
  EXPECT_EQ(control.nHelpID, 5);
  // Another case, a leading blank and an absent key: the record neither folds case nor trims.
  // Trimming belongs to the translation of windows.
  for (const char16_t* key : {u"#A", u" #a", u"#z"}) {
    Control missed(u"untouched", u"", u"", 0);
    EXPECT_FALSE(data.GetControlData(key, missed)) << resourcetest::Utf8(key);
    EXPECT_EQ(missed.strText, CString(u"untouched")) << resourcetest::Utf8(key);
  }
  CString text = u"untouched";
  EXPECT_FALSE(data.GetControlHelpData(u"#x", text));
  EXPECT_FALSE(data.GetTextData(u"TD", text));
  EXPECT_EQ(text, CString(u"untouched"));
  EXPECT_TRUE(data.GetTextData(u"td", text));
  EXPECT_EQ(text, CString(u"Text"));
  // Setting changes an existing entry and does not add one; with an unknown key it returns false.
  EXPECT_FALSE(data.SetControlHelpData(u"#x", u"new"));
  // Uses count because indexing the map with the key would insert it and spoil the check.
  EXPECT_EQ(data.ControlHelpData().count(u"#x"), 0u);
  EXPECT_TRUE(data.SetControlHelpData(u"#h", u"new"));
  EXPECT_TRUE(data.GetControlHelpData(u"#h", text));
  EXPECT_EQ(text, CString(u"new"));

  // Starts with one item so that the outcomes differ: a miss leaves 1, a hit gives 3, and a lookup
  // that appended would give 4.
  std::vector<ListItem> items(1);
  EXPECT_FALSE(data.GetListData(u"units", items));
  EXPECT_EQ(items.size(), 1u);
  EXPECT_TRUE(data.GetListData(u"UNITS", items));
  EXPECT_EQ(items.size(), 3u);
  // The first item of the number; a miss empties the text.
  struct ItemCase {
    const char16_t* list;
    LONG number;
    bool found;
    const char16_t* text;
  };
  // A number that is not in the list and a list that does not exist end the same way, with false
  // and an empty text.
  const ItemCase itemCases[] = {{u"UNITS", 4, true, u"Four"}, {u"UNITS", -3, true, u"Minus three"},
                                {u"UNITS", 5, false, u""},    {u"SHORTUNITS", 4, false, u""}};
  for (const ItemCase& c : itemCases) {
    CString item = u"stale";
    EXPECT_EQ(data.GetListDataItem(c.list, c.number, item), c.found) << c.number;
    EXPECT_EQ(item, CString(c.text)) << c.number;
  }

  // Copies are independent, and a self-assignment keeps the record.
  VXRMDialogData copy(data);
  copy.ControlData()[u"#a"].strText = u"changed";
  copy.Caption() = u"changed";
  EXPECT_EQ(data.ControlData().at(u"#a").strText, CString(u"Alpha"));
  EXPECT_EQ(data.Caption(), CString(u"Hand"));
  // Assigning through a reference makes this a real self-assignment. An assignment that dropped
  // its old contents before copying would lose the changed caption here.
  VXRMDialogData& same = copy;
  copy = same;
  EXPECT_EQ(copy.Caption(), CString(u"changed"));
  // Assigning the original again must replace the changed control, not keep it beside the new
  // ones.
  copy = data;
  EXPECT_EQ(copy.ControlData().at(u"#a").strText, CString(u"Alpha"));
  EXPECT_EQ(copy.HelpID(), 77);
  // Const, so the checks go through the const members and cannot create entries.
  const VXRMDialogData empty;
  EXPECT_EQ(empty.HelpID(), 0);
  EXPECT_TRUE(empty.ResID().IsEmpty() && empty.Caption().IsEmpty() && empty.ControlData().empty());
}

TEST(RMDialogData, ControlKeysSortByTheirCodeUnitsAsCStringCompareOrdersThem) {
  // Differences in each of the first units, before and after the first four,
  // in a unit's high and low byte, surrogates against units above them, and
  // keys that begin others.
  const std::u16string keys[] = {u"",           u"#",           u"#l_",         u"#l_b",         u"#l_btn",
                                 u"#l_btn_",    u"#l_btn_clos", u"#l_btn_close", u"#l_btn_closer", u"#l_btn_cloSe",
                                 u"#l_Btn_close", u"#m_btn_close", u"$l_btn_close", u"#l_btn_clo\u0100",
                                 u"#l_btn_clo\u00FF", u"#\u0100", u"#\u00FF", u"\U0001F600", u"\uE000",
                                 u"\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF", u"\uFFFF\uFFFF\uFFFF\uFFFF\uFFFE"};
  // The comparison the control map sorts by. It must be a strict order that agrees with
  // CString::Compare, since code elsewhere in these tests depends on the map's order.
  const VXRMDialogData::KeyLess less;
  for (const std::u16string& a : keys) {
    for (const std::u16string& b : keys) {
      const bool expected = CString(a.c_str()).Compare(b.c_str()) < 0;
      // The right side is a string view: the comparison accepts both types, which lets the map be
      // searched without building a CString.
      EXPECT_EQ(less(CString(a.c_str()), std::u16string_view(b)), expected)
          << resourcetest::Utf8(a.c_str()) << " < " << resourcetest::Utf8(b.c_str());
    }
  }
  VXRMDialogData data;
  // Each control's text repeats its key, so a later find can prove that it reached the right
  // entry.
  for (const std::u16string& key : keys) data.ControlData()[key.c_str()].strText = key.c_str();
  // If the comparison took two different keys for equal, they would share an entry and the map
  // would be smaller than the array.
  ASSERT_EQ(data.ControlData().size(), std::size(keys));
  // Compares neighbours, stopping one short of the end. The loop needs a map that is not empty,
  // which the size check before it ensures.
  for (auto it = data.ControlData().begin(); std::next(it) != data.ControlData().end(); ++it)
    EXPECT_LT(it->first.Compare(std::next(it)->first.GetString()), 0) << resourcetest::Utf8(it->first);
  for (const std::u16string& key : keys) {
    const auto found = data.ControlData().find(std::u16string_view(key));
    ASSERT_NE(found, data.ControlData().end()) << resourcetest::Utf8(key.c_str());
    EXPECT_EQ(found->second.strText, CString(key.c_str()));
  }
}

// Every field of two records' controls, with their keys in order.
void DialogDataExpectSameControls(const VXRMDialogData& actual, const VXRMDialogData& expected) {
  // Keeps the walk below from running past the end of the shorter map. An assertion in a helper
  // leaves the helper, not the test that called it.
  ASSERT_EQ(actual.ControlData().size(), expected.ControlData().size());
  // Both maps sort by the same rule, so equal key sets line up and one iterator can follow the
  // other. The records come in as const, so comparing does not give a sharing record controls of
  // its own.
  auto a = actual.ControlData().begin();
  for (const auto& [key, e] : expected.ControlData()) {
    const Control& c = a->second;
    EXPECT_EQ(a->first, key);
    EXPECT_TRUE(c.strText == e.strText && c.strHelpText == e.strHelpText && c.strStyle == e.strStyle)
        << resourcetest::Utf8(key);
    EXPECT_TRUE(c.nCtrlID == e.nCtrlID && c.hWnd == e.hWnd && c.nHelpID == e.nHelpID) << resourcetest::Utf8(key);
    EXPECT_TRUE(c.bBold == e.bBold && c.bColor == e.bColor && c.crText == e.crText) << resourcetest::Utf8(key);
    ++a;
  }
}

// A record of n controls whose keys, texts and fields all depend on the seed.
VXRMDialogData DialogDataNumberedRecord(int n, int seed) {
  // The hand-written record comes first, so the result holds n + 3 controls, and n = 0 still gives
  // three.
  VXRMDialogData data = HandRecord();
  for (int i = 0; i < n; ++i) {
    // Varies the length of the keys and texts with up to 12 added letters. With seed 5, i = 4
    // gives 20 % 13 = 7, so the tail is "4xxxxxxx".
    const std::string tail = std::to_string(i) + std::string(static_cast<size_t>((i * seed) % 13), 'x');
    // Odd seeds give each numbered control a tip, even seeds give none, so records of different
    // seeds also differ in which texts are empty.
    Control control(Wide("Text " + tail + " of " + std::to_string(seed)), Wide(seed % 2 ? "Tip " + tail : ""),
                    Wide(i % 3 ? "BOLD" : ""), i + seed);
    control.nCtrlID = 1000 + i * seed;
    // A made-up handle that is stored and compared but not passed to a window function.
    control.hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + i));
    control.bBold = i % 3 != 0;
    control.bColor = i % 2 == 0;
    // RGB keeps the low byte of each part, so i = 300 is stored as 44. Colours may repeat from
    // control to control; the keys do not.
    control.crText = RGB(i, seed, 7);
    // The key carries the tail and so depends on the seed: control 2 has ten added letters with
    // seed 5 and six with seed 3. Where the remainders agree, as for i = 0, both seeds give the
    // same key.
    data.ControlData()[Wide("#l_key_" + tail)] = control;
  }
  return data;
}

// The record of DialogDataNumberedRecord's keys with every field of each
// control changed.
VXRMDialogData DialogDataChangedRecord(int n, int seed) {
  VXRMDialogData data = DialogDataNumberedRecord(n, seed);
  // Runs over the three controls of the hand-written record as well as the numbered ones.
  for (auto& [key, control] : data.ControlData()) {
    // Replaces the whole control, which also resets its binding, so the id and the window have to
    // be set after this and not before.
    control = Control(control.strText + u" old", u"Old tip that is long", u"", 3);
    control.nCtrlID = 9;
    control.hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x99));
    control.bBold = control.bColor = true;
    control.crText = RGB(1, 2, 3);
  }
  return data;
}

TEST(RMDialogData, CopiesMadeAfterOtherRecordsWentAreWholeAndIndependent) {
  // Records released before a copy leave it nothing of theirs: a copy of a
  // small record after a large one went, a large one after a small one, one
  // after records of its own keys with other fields went, and assignments
  // into records with more, fewer, other and the same keys.
  struct Case {
    int released, source, target;
    bool sameKeys;  // the released record and the target have the source's keys, every field changed
  };
  // The numbers go to the numbered record, so a source of 0 still copies the three hand-written
  // controls. The sizes run from a few controls to several hundred, with the target larger,
  // smaller or equal.
  const Case cases[] = {{300, 5, 0, false},   {3, 80, 0, false},    {0, 40, 90, false}, {60, 60, 60, false},
                        {600, 200, 10, false}, {20, 0, 30, false},  {60, 60, 60, true}, {8, 8, 8, true},
                        {700, 700, 700, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.released) + " released, " + std::to_string(c.source) + " copied into " +
                 std::to_string(c.target) + (c.sameKeys ? " of the same keys" : ""));
    // Each record ends with its pass of the loop, so six have been built and released before the
    // source is made. Without the same keys, the seeds run from 3 to 8.
    for (int i = 0; i < 6; ++i) {
      VXRMDialogData released =
          c.sameKeys ? DialogDataChangedRecord(c.released, 5) : DialogDataNumberedRecord(c.released, 3 + i);
    }
    const VXRMDialogData source = DialogDataNumberedRecord(c.source, 5);
    // Built a second time and not copied from the source, so the comparison does not lean on the
    // copying that is being tested.
    const VXRMDialogData reference = DialogDataNumberedRecord(c.source, 5);
    VXRMDialogData constructed(source);
    DialogDataExpectSameControls(constructed, reference);
    // The target has contents of its own before the assignment: the same keys with changed fields,
    // or seed 7 against the source's 5 and so mostly other keys. Anything left over would show in
    // the comparison.
    VXRMDialogData assigned = c.sameKeys ? DialogDataChangedRecord(c.target, 5) : DialogDataNumberedRecord(c.target, 7);
    assigned = source;
    DialogDataExpectSameControls(assigned, reference);
    EXPECT_EQ(assigned.HelpID(), 77);
    EXPECT_EQ(assigned.ListData().at(u"UNITS").size(), 3u);
    // Changing a copy leaves the record it came from.
    for (auto& [key, control] : assigned.ControlData()) control.strText += u" changed";
    // Both the source and the earlier copy are checked, as a change could travel to either through
    // storage they had in common.
    DialogDataExpectSameControls(source, reference);
    DialogDataExpectSameControls(constructed, reference);
  }
}

// Works two threads on one source without a lock around the copying. What they must not disturb is
// the source, which both only read, and each other's copies.
TEST(RMDialogDataThreads, RecordsCopiedAndReleasedOnTwoThreadsAtOnceStayWhole) {
  // Each thread copies one shared record, assigns it over records of other
  // sizes and releases them, also records the other thread made.
  const VXRMDialogData source = DialogDataNumberedRecord(60, 5);
  const VXRMDialogData reference = DialogDataNumberedRecord(60, 5);
  // Returns a bool where the other helper raises expectations, so the threads just count
  // mismatches and the main thread reports them. It leaves out the style, the help id and the bold
  // and colour flags.
  auto same = [&](const VXRMDialogData& copy) {
    if (copy.ControlData().size() != reference.ControlData().size()) return false;
    auto a = copy.ControlData().begin();
    for (const auto& [key, e] : reference.ControlData()) {
      const Control& c = a->second;
      if (a->first != key || c.strText != e.strText || c.strHelpText != e.strHelpText || c.nCtrlID != e.nCtrlID ||
          c.hWnd != e.hWnd || c.crText != e.crText)
        return false;
      ++a;
    }
    return true;
  };
  // Guards the vector of records handed over. The source needs no guard because neither thread
  // changes it.
  std::mutex lock;
  std::vector<VXRMDialogData> handedOver;
  // Each thread gets a counter of its own, so counting needs no lock or atomic; the counters are
  // read after the joins.
  auto body = [&](int seed, int* wrong) {
    for (int round = 0; round < 100; ++round) {
      VXRMDialogData constructed(source);
      // The sizes go from 0 to 89 and then start again, so the assignment meets targets both
      // smaller and larger than the source's 60.
      VXRMDialogData assigned = DialogDataNumberedRecord(round % 90, seed);
      assigned = source;
      *wrong += same(constructed) && same(assigned) ? 0 : 1;
      // Declared after the two records, so it is destroyed before them: the lock is already
      // released when they go, and both threads can release records at the same time.
      std::lock_guard<std::mutex> guard(lock);
      // Keeps at most five records: with five held, the oldest goes before the new one is added.
      if (handedOver.size() > 4) handedOver.erase(handedOver.begin());  // released here, made by either thread
      handedOver.push_back(std::move(assigned));
    }
  };
  int wrongFirst = 0, wrongSecond = 0;
  // Seeds 3 and 7 differ from each other and from the source's 5, so the records assigned over do
  // not match the source by chance.
  std::thread first(body, 3, &wrongFirst), second(body, 7, &wrongSecond);
  first.join();
  second.join();
  EXPECT_EQ(wrongFirst, 0);
  EXPECT_EQ(wrongSecond, 0);
  // Both threads have ended, so the vector can be read without the lock.
  for (const VXRMDialogData& record : handedOver) EXPECT_TRUE(same(record));
}

// The key of control i of DialogDataNumberedRecord.
CString DialogDataNumberedKey(int i, int seed) {
  // Has to stay in step with the tail built in DialogDataNumberedRecord. For i = 7 and seed 5, 35
  // % 13 = 9, so the key is "#l_key_7" followed by nine letters.
  return Wide("#l_key_" + std::to_string(i) + std::string(static_cast<size_t>((i * seed) % 13), 'x'));
}

// Follows a record through sharing, copying, binding, reading and changing. What a binding must
// change is the one copy it is made on; the source, other copies and records with controls of
// their own have to stay as they were.
TEST(RMDialogData, CopiesOfASharedRecordKeepTheirOwnBindingsAndChanges) {
  // Records searched in their map and through the index, shared or not:
  // bindings of present keys (one bound twice), near misses that bind
  // nothing, then every way of reading and copying the bound copy.
  struct Case {
    int controls;
    bool shared;
  };
  const Case cases[] = {{3, true}, {8, true}, {60, true}, {300, true}, {60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.controls) + (c.shared ? " shared controls" : " own controls"));
    VXRMDialogData source = DialogDataNumberedRecord(c.controls, 5);
    const VXRMDialogData reference = DialogDataNumberedRecord(c.controls, 5);
    // Has to come before the copies are made, since it is the copies of a sharing record that are
    // tested. The last case leaves it out and must behave the same.
    if (c.shared) source.ShareControls();
    // Sharing is not to change what a reader sees.
    DialogDataExpectSameControls(source, reference);

    VXRMDialogData bound(source);
    // The expected result is kept in an ordinary record and changed by hand through its map, so it
    // does not depend on BindControl.
    VXRMDialogData expected = reference;
    const HWND first = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7001));
    const HWND last = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7002));
    const CString twice = DialogDataNumberedKey(c.controls - 1, 5);
    // The last key is bound twice, to 12 and then to 13 with another window; the later binding
    // must replace the earlier one.
    for (const auto& [key, hwnd, id] : {std::tuple{DialogDataNumberedKey(0, 5), first, 11},
                                        std::tuple{twice, first, 12}, std::tuple{twice, last, 13}}) {
      // Returns the control that was bound, or null when the key is not in the record, so the
      // caller can take the text without a second search.
      const Control* control = bound.BindControl(key.view(), id, hwnd);
      ASSERT_NE(control, nullptr) << resourcetest::Utf8(key);
      EXPECT_EQ(control->strText, expected.ControlData().at(key).strText) << resourcetest::Utf8(key);
      expected.ControlData().at(key).nCtrlID = id;
      expected.ControlData().at(key).hWnd = hwnd;
    }
    // With 300 controls the last key is "#l_key_299" with no added letter, as 299 * 5 = 1495 is a
    // multiple of 13. Cutting its last digit gives "#l_key_29", which is no key either, because
    // control 29 carries two letters.
    for (const CString& miss : {twice + u"x", twice.Left(twice.GetLength() - 1), CString(u"#L_key_0"), CString()})
      EXPECT_EQ(bound.BindControl(miss.view(), 99, first), nullptr) << resourcetest::Utf8(miss);

    // Reading through a const reference picks the const ControlData. The other one would give the
    // copy controls of its own and leave the bindings over shared controls untested.
    const VXRMDialogData& read = bound;
    DialogDataExpectSameControls(read, expected);
    Control control;
    EXPECT_TRUE(read.GetControlData(twice, control));
    EXPECT_TRUE(control.nCtrlID == 13 && control.hWnd == last);
    // Copied after the bindings were read, while the assignment below goes over a record that
    // already holds ten controls. Both must carry the bindings along.
    const VXRMDialogData copied(bound);
    VXRMDialogData assigned = DialogDataNumberedRecord(7, 3);
    assigned = bound;
    DialogDataExpectSameControls(copied, expected);
    DialogDataExpectSameControls(assigned, expected);
    // A change reaches only the record changed.
    assigned.ControlData().at(twice).strText = u"changed";
    // The change above went through the non-const map, so this record now has its own controls.
    // Binding must find those and not the shared ones, whose text is still the old one.
    EXPECT_EQ(assigned.BindControl(twice.view(), 14, first)->strText, CString(u"changed"));
    EXPECT_EQ(assigned.ControlData().at(twice).nCtrlID, 14);
    // The bound copy must still show 13 for the last key although its assigned copy now has 14.
    DialogDataExpectSameControls(bound, expected);
    DialogDataExpectSameControls(copied, expected);
    DialogDataExpectSameControls(source, reference);
    // A binding made after the bindings were read shows at the next read.
    bound.BindControl(DialogDataNumberedKey(0, 5).view(), 15, last);
    // Control 0 was bound to 11 and read in that state. Seeing 15 proves that the first read did
    // not fix the result for good.
    EXPECT_EQ(read.ControlData().at(DialogDataNumberedKey(0, 5)).nCtrlID, 15);
    DialogDataExpectSameControls(source, reference);
  }
}

// Tests that a const read is allowed from two threads at once even when it is the one that builds
// the controls.
TEST(RMDialogDataThreads, ABoundCopyReadOnTwoThreadsAtOnceShowsBothItsBindings) {
  // The first read of a bound copy makes its controls; two threads make that
  // first read together, round after round, of a record large enough that
  // making its controls takes longer than the second thread takes to start
  // its read.
  VXRMDialogData made = DialogDataNumberedRecord(300, 5);
  // Needs the record itself, not a const view of it, so it is called before the reference below is
  // taken.
  made.ShareControls();
  // Read through const members only: a non-const read would give it controls of its own.
  const VXRMDialogData& source = made;
  const size_t controls = source.ControlData().size();
  const CString key = DialogDataNumberedKey(7, 5);
  const HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7003));
  int wrong = 0;
  for (int round = 0; round < 200; ++round) {
    // A new copy for each round, because only the first read has anything to build.
    VXRMDialogData bound(source);
    // The round number serves as the control id, so a binding left from an earlier round would not
    // pass for this one.
    bound.BindControl(key.view(), round, hwnd);
    const VXRMDialogData& read = bound;
    // Holds both readers until the second has arrived, so that neither reads before the other
    // thread is running.
    std::latch start(2);
    auto reader = [&](bool* same) {
      start.arrive_and_wait();
      const Control& control = read.ControlData().at(key);
      *same = read.ControlData().size() == controls && control.nCtrlID == round && control.hWnd == hwnd;
    };
    bool first = false, second = false;
    std::thread other(reader, &second);
    // The main thread is the second reader. Each reader writes to a bool of its own, and the other
    // one is looked at after the join.
    reader(&first);
    other.join();
    wrong += first && second ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(RMDialogTranslate, EveryChildWhoseTrimmedTextIsAKeyIsFoundInRecordsOfAnySize) {
  // Records of a few controls and of many; the same children each time:
  // keys, keys with blanks around them, near misses (one unit more, a key's
  // beginning, another case), a text that is no key and an empty one.
  const std::vector<int> sizes = {1, 7, 8, 9, 60, 300};
  // More children than the largest record has controls, so at each size some children carry a
  // well-formed key that the record does not hold.
  const int children = 310;
  auto key = [](int i) { return "#l_many_" + std::to_string(i); };
  // Of each seven children, the first two hold a key, the second with blanks around it. The other
  // five must keep their text and stay unbound.
  auto childText = [&](int i) -> std::string {
    switch (i % 7) {
      case 0: return key(i);
      case 1: return " \t" + key(i) + "  ";
      case 2: return key(i) + "x";
      case 3: return "#l_many_";
      case 4: return "#L_many_" + std::to_string(i);
      case 5: return "";
      default: return "Plain " + std::to_string(i);
    }
  };
  for (const int size : sizes) {
    SCOPED_TRACE(std::to_string(size) + " controls");
    testsupport::ResourceFile file;
    file.languages = testsupport::ResourceLanguages(2);
    std::string dialog = "<dialog resid=\"VXRMDLG_MANY\">";
    for (int i = 0; i < size; ++i)
      dialog += "<ctrl text=\"" + key(i) + "\">" +
                testsupport::ResourceTexts("c", file.languages, "Many " + std::to_string(i)) + "</ctrl>";
    file.Set("dialog_table", dialog + "</dialog>");
    testsupport::TestFolder folder;
    VXResManager manager;
    CString error;
    ASSERT_TRUE(manager.Load(file.WriteTo(folder, "many.xml").c_str(), error, false)) << resourcetest::Utf8(error);
    const HWND parent = testsupport::MakeTestWindow(0, 0, 400, 400);
    ASSERT_NE(parent, nullptr);
    std::vector<HWND> windows;
    for (int i = 0; i < children; ++i) {
      const HWND child = testsupport::MakeTestWindow(0, i, 10, 1, parent, DefWindowProcW, WS_CHILD | WS_VISIBLE);
      ASSERT_NE(child, nullptr);
      // The id is what the record should report after binding: child 7 gets 5007.
      SetWindowLongPtrW(child, GWLP_ID, 5000 + i);
      SetWindowTextW(child, Wide(childText(i)).GetString());
      windows.push_back(child);
    }
    CWnd window;
    // The translation takes a CWnd, so the bare handle is attached for the call and detached
    // straight after. The windows are still needed for the checks and are destroyed by handle at
    // the end of the loop.
    window.Attach(parent);
    VXRMDialogData data;
    EXPECT_TRUE(manager.DialogTranslate(&window, u"VXRMDLG_MANY", data));
    window.Detach();
    ASSERT_EQ(data.ControlData().size(), static_cast<size_t>(size));
    for (int i = 0; i < children; ++i) {
      // Starts from the child's own text and replaces just the key within it, so the blanks must
      // survive: " \t#l_many_1  " becomes " \tMany 1 (en-us)  ".
      std::string expected = childText(i);
      // With 8 controls, child 7 is found, but child 8 is not: its text is well formed, yet the
      // keys end at 7.
      const bool found = (i % 7 == 0 || i % 7 == 1) && i < size;
      if (found) expected.replace(expected.find(key(i)), key(i).size(), "Many " + std::to_string(i) + " (en-us)");
      char16_t text[64] = {};
      SendMessageW(windows[static_cast<size_t>(i)], WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
      EXPECT_EQ(resourcetest::Utf8(text), expected) << "child " << i;
      // Controls beyond the record's size do not exist, and looking one up would throw.
      if (i >= size) continue;
      const Control& control = data.ControlData().at(Wide(key(i)));
      // A control whose child shows something else is still in the record, with the unbound values
      // -1 and null.
      EXPECT_EQ(control.nCtrlID, found ? 5000 + i : -1) << "child " << i;
      EXPECT_EQ(control.hWnd, found ? windows[static_cast<size_t>(i)] : nullptr) << "child " << i;
    }
    // Destroying the parent takes its children with it, so the next size starts with new windows.
    DestroyWindow(parent);
  }
}

// What a child's procedure answers WM_GETTEXT with, whatever text the
// window keeps: a key, and a key behind more blanks than a short read takes.
const char16_t kDialogDataAnsweredKey[] = u"#l_answered";
// 300 blanks and the 11 units of the key make 311 units.
std::u16string DialogDataLongAnswer() { return std::u16string(300, u' ') + kDialogDataAnsweredKey; }

// Answers the two text queries itself and passes the rest on, WM_SETTEXT included. The window
// therefore keeps one text while answering with another, and a translation written to it lands in
// the kept text.
LRESULT CALLBACK DialogDataAnsweringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // The user data chooses between the short and the long answer, so one procedure serves both
  // cases.
  const std::u16string answer = GetWindowLongPtrW(hwnd, GWLP_USERDATA) ? DialogDataLongAnswer() : kDialogDataAnsweredKey;
  // The length does not count the terminator, so a caller has to add one unit for its buffer.
  if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(answer.size());
  // No room even for the terminator; without this return, wParam - 1 would wrap to a huge count.
  if (wParam == 0) return 0;
  // A buffer too short gets the beginning of the answer. With room for 256 units, the long answer
  // yields 255 blanks and nothing of the key.
  const size_t count = std::min<size_t>(answer.size(), wParam - 1);
  std::copy_n(answer.data(), count, reinterpret_cast<char16_t*>(lParam));
  reinterpret_cast<char16_t*>(lParam)[count] = u'\0';
  return static_cast<LRESULT>(count);
}

// The text a window keeps, as the standard procedure answers it.
std::u16string DialogDataKeptText(HWND hwnd) {
  // Large enough for the longest text expected here, 300 blanks and the 16 units of the translated
  // answer.
  char16_t text[512] = {};
  // Calls the standard procedure directly. A message sent to the window would go to its own
  // procedure and return the answer, not the kept text.
  DefWindowProcW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

// Every child keeps "#l_kept", and some procedures answer "#l_answered". The kept text after the
// translation shows which of the two was looked up, and the bound control must agree with it.
TEST(RMDialogTranslate, AChildWhoseProcedureAnswersItsTextIsTranslatedByThatAnswer) {
  testsupport::ResourceFile file;
  file.languages = testsupport::ResourceLanguages(2);
  file.Set("dialog_table", "<dialog resid=\"VXRMDLG_ASKED\"><ctrl text=\"#l_answered\">" +
                               testsupport::ResourceTexts("c", file.languages, "Answered") +
                               "</ctrl><ctrl text=\"#l_kept\">" + testsupport::ResourceTexts("c", file.languages, "Kept") +
                               "</ctrl></dialog>");
  testsupport::TestFolder folder;
  VXResManager manager;
  CString error;
  ASSERT_TRUE(manager.Load(file.WriteTo(folder, "asked.xml").c_str(), error, false)) << resourcetest::Utf8(error);
  const std::u16string answered = u"Answered (en-us)";
  const struct {
    const char* what;
    WNDPROC madeWith;
    WNDPROC givenLater;
    bool longAnswer;
    const char16_t* kept;
    std::u16string keptAfter;
  } cases[] = {
      {"the standard procedure", DefWindowProcW, nullptr, false, u"#l_kept", u"Kept (en-us)"},
      {"a procedure of its own", DialogDataAnsweringProc, nullptr, false, u"#l_kept", answered},
      {"a procedure given after it was made", DefWindowProcW, DialogDataAnsweringProc, false, u"#l_kept", answered},
      {"a long answer", DialogDataAnsweringProc, nullptr, true, u"#l_kept", std::u16string(300, u' ') + answered},
      {"the standard procedure given back", DialogDataAnsweringProc, DefWindowProcW, false, u"#l_kept",
       u"Kept (en-us)"},
  };
  for (const auto& c : cases) {
    const HWND parent = testsupport::MakeTestWindow(0, 0, 100, 100);
    ASSERT_NE(parent, nullptr) << c.what;
    const HWND child = testsupport::MakeTestWindow(0, 0, 10, 1, parent, c.madeWith, WS_CHILD | WS_VISIBLE);
    ASSERT_NE(child, nullptr) << c.what;
    SetWindowLongPtrW(child, GWLP_ID, 77);
    SetWindowLongPtrW(child, GWLP_USERDATA, c.longAnswer ? 1 : 0);
    SetWindowTextW(child, c.kept);
    // Done after the window was made and its text set, so the procedure that counts is the one in
    // place when the translation runs, not the one the window was created with.
    if (c.givenLater) SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(c.givenLater));
    CWnd window;
    window.Attach(parent);
    VXRMDialogData data;
    EXPECT_TRUE(manager.DialogTranslate(&window, u"VXRMDLG_ASKED", data)) << c.what;
    window.Detach();
    // For the long answer the result holds the 300 blanks as well: the whole answer with its key
    // translated replaces what the window kept.
    EXPECT_EQ(DialogDataKeptText(child), c.keptAfter) << c.what;
    // Whatever differs from the translated kept key must have come from the answer, so the
    // expected control follows from the expected text.
    const bool askedKey = c.keptAfter != u"Kept (en-us)";
    const Control& bound = data.ControlData().at(askedKey ? u"#l_answered" : u"#l_kept");
    EXPECT_EQ(bound.nCtrlID, 77) << c.what;
    EXPECT_EQ(bound.hWnd, child) << c.what;
    // One child binds one control; the key that was not used stays without a window.
    EXPECT_EQ(data.ControlData().at(askedKey ? u"#l_kept" : u"#l_answered").hWnd, nullptr) << c.what;
    DestroyWindow(parent);
  }
}

TEST(RMDialogData, TheScansReadOnlyTheRecordGivenByItsBindings) {
  // Nothing is loaded into this manager, so a text it finds can only come from the record passed
  // in.
  const VXResManager manager;
  const VXRMDialogData data = HandRecord();
  struct Case {
    LONG id;
    bool textFound;
    const char16_t* text;
    bool helpFound;
    const char16_t* help;
  };
  // 1002 is bound to #b and #c: #b sorts first, and its empty tip is no tip.
  const Case cases[] = {{1001, true, u"Alpha", true, u"Tip\r\nbody"},
                        {1002, true, u"Beta", false, u""},
                        {-1, false, u"", false, u""},
                        {1003, false, u"", false, u""}};
  for (const Case& c : cases) {
    // Both start with a stale text because a miss must empty them, unlike GetControlData, which
    // leaves its argument alone.
    CString text = u"stale", help = u"stale";
    EXPECT_EQ(manager.DialogGetCtrlText(data, c.id, text), c.textFound) << c.id;
    EXPECT_EQ(text, CString(c.text)) << c.id;
    // Text and help are separate questions: for 1002 the text is found while the help is not, and
    // the search does not go on to the tip of "#c".
    EXPECT_EQ(manager.DialogGetHelp(data, c.id, help), c.helpFound) << c.id;
    EXPECT_EQ(help, CString(c.help)) << c.id;
  }
  CString text = u"stale";
  // This one searches by key. It reaches "#c", which a search by the id 1002 cannot, since "#b"
  // comes first.
  EXPECT_TRUE(manager.DialogGetText(data, u"#c", text));
  EXPECT_EQ(text, CString(u"Gamma"));
  EXPECT_FALSE(manager.DialogGetText(data, u"#C", text));
  EXPECT_TRUE(text.IsEmpty());
}

TEST(RMDialogData, DialogLoadCopiesTheRecordAndRecordsTheIdInTranslatorMode) {
  testsupport::TestFolder folder;
  testsupport::DialogResourceContents contents;
  const auto file = testsupport::DialogResourceFile(2, 3, &contents);
  resourcetest::HistoryManager manager;
  CString error;
  ASSERT_TRUE(manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false)) << resourcetest::Utf8(error);
  ASSERT_EQ(manager.Dialogs().size(), 2u);
  // Filled beforehand so that both outcomes can be seen: a failed load leaves this record as it
  // is, and a good one replaces it whole, with no "#a" remaining.
  VXRMDialogData data = HandRecord();
  EXPECT_FALSE(manager.DialogLoad(u"VXRMDLG_NONE", data));
  EXPECT_EQ(data.ResID(), CString(u"VXRMDLG_HAND"));
  // A failed load adds nothing to the history; translator mode has not been switched on yet
  // either.
  EXPECT_TRUE(manager.History(VXResManager::SHistItem::eDialog).empty());
  // From here on a successful DialogLoad records the dialog's id.
  manager.SetTranslatorMode(true);
  ASSERT_TRUE(manager.DialogLoad(Wide(contents.dialogID), data));
  EXPECT_EQ(data.ResID(), Wide(contents.dialogID));
  EXPECT_EQ(data.Caption(), CString(u"Options Orvida (en-us)"));
  EXPECT_EQ(data.ControlData().count(u"#a"), 0u);
  // The copy is the caller's: the manager's record keeps its bindings unset.
  data.ControlData().at(u"#l_btn_close").nCtrlID = 5;
  EXPECT_EQ(manager.Dialogs().at(Wide(contents.dialogID)).ControlData().at(u"#l_btn_close").nCtrlID, -1);
  const auto history = manager.History(VXResManager::SHistItem::eDialog);
  // The one entry is the load made in translator mode. It is asserted because the next check reads
  // the first element.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].strText, Wide(contents.dialogID));
}

}  // namespace
