// Hot keys: a table of texts parsed with a running loader whose id_map
// defines the virtual-key names (the records, their stable order, the
// display names with the layout's key names, the warnings in the loader's
// log, the result), a word no id names without a loader, the keyboard's
// key names with a loader whose file defines none, the accelerator
// entries, copies, the separator of another locale, and two threads making
// the process's first parse at once.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXRMHotKey.h"
#include "resources/VXResManager.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"
#include "win32/Nls.h"

namespace {

using Key = CVXRMHotKey::SHotKeyData;

bool operator==(const Key& a, const Key& b) {
  return a.KeyFlags == b.KeyFlags && a.Key1 == b.Key1 && a.Modifiers1 == b.Modifiers1 && a.Key2 == b.Key2 &&
         a.Modifiers2 == b.Modifiers2;
}

std::string HotKeyRecords(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys)
    out += "{" + std::to_string(k.KeyFlags) + "," + std::to_string(k.Key1) + "," + std::to_string(k.Modifiers1) + "," +
           std::to_string(k.Key2) + "," + std::to_string(k.Modifiers2) + "}";
  return out;
}

// The virtual-key names a resource file defines with their Windows values,
// and one key word only this file knows.
std::string HotKeyIDMap() {
  std::string out = "<rid resid=\"VK_RETURN\">13</rid><rid resid=\"VK_SUBTRACT\">109</rid>"
                    "<rid resid=\"VK_MULTIPLY\">0x6A</rid><rid resid=\"VK_HOME\">36</rid>"
                    "<rid resid=\"SNAPSHOTKEY\">44</rid><rid resid=\"WIDEKEY\">0x10041</rid>";
  for (int f = 1; f <= 24; ++f) out += "<rid resid=\"VK_F" + std::to_string(f) + "\">" + std::to_string(111 + f) + "</rid>";
  return out;
}

// A loader that has read a file with those ids, logging into a folder.
class HotKeyLoader {
 public:
  HotKeyLoader() : loader(&log) {
    log.Open(folder.Win(u"hotkey.log"), 10);
    const auto file = resourcetest::SmallResourceFile({{"id_map", HotKeyIDMap()}});
    resourcetest::LoaderRun run;
    loaded = run.Load(loader, file.WriteTo(folder, "res.xml"));
    error = run.error;
  }
  // The warnings logged since the last call.
  int Warnings() {
    const std::string text = resourcetest::LogText(log, folder, "hotkey.log");
    int count = 0;
    for (size_t at = text.find("hotkey '"); at != std::string::npos; at = text.find("hotkey '", at + 1)) ++count;
    const int fresh = count - seen;
    seen = count;
    return fresh;
  }

  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXRMLoader loader;
  bool loaded = false;
  CString error;

 private:
  int seen = 0;
};

struct HotKeyCase {
  const char16_t* text;
  bool result;
  std::vector<Key> keys;
  const char16_t* display;
  int warnings;
};

const HotKeyCase kHotKeyCases[] = {
    {u"Ctrl+Shift+F5", true, {{0, VK_F5, FCONTROL | FSHIFT, 0, 0}}, u"Ctrl+Shift+F5", 0},
    {u"ctrl+a", true, {{0, 'A', FCONTROL, 0, 0}}, u"Ctrl+A", 0},
    {u"Alt+Enter", true, {{0, VK_RETURN, FALT, 0, 0}}, u"Alt+Enter", 0},
    {u"Ctrl+K|Ctrl+C", true, {{1, 'K', FCONTROL, 'C', FCONTROL}}, u"Ctrl+K,C", 0},
    // A "+" is never a key: the pluses run together.
    {u"Ctrl++", true, {{0, 0, FCONTROL, 0, 0}}, u"Ctrl+", 0},
    {u"Ctrl+PLUS", true, {{0, VK_OEM_PLUS, FCONTROL, 0, 0}}, u"Ctrl+=", 0},
    {u"MINUS", true, {{0, VK_OEM_MINUS, 0, 0, 0}}, u"-", 0},
    {u"-", true, {{0, VK_SUBTRACT, 0, 0, 0}}, u"Num -", 0},
    {u"*", true, {{0, VK_MULTIPLY, 0, 0, 0}}, u"Num *", 0},
    {u"Shift+Pos1", true, {{0, VK_HOME, FSHIFT, 0, 0}}, u"Shift+Home", 0},
    // A key the layout does not name shows as its code's character.
    {u"Ctrl+SnapShotKey", true, {{0, 44, FCONTROL, 0, 0}}, u"Ctrl+,", 0},
    // The key is the low 16 bits of the id's number.
    {u"WIDEKEY", true, {{0, 'A', 0, 0, 0}}, u"A", 0},
    {u"F2;Ctrl+F2", true, {{0, VK_F2, 0, 0, 0}, {0, VK_F2, FCONTROL, 0, 0}}, u"F2 , Ctrl+F2", 0},
    {u"Ctrl+B;A", true, {{0, 'A', 0, 0, 0}, {0, 'B', FCONTROL, 0, 0}}, u"A , Ctrl+B", 0},
    {u"Ctrl+K|C;Alt+X", true, {{0, 'X', FALT, 0, 0}, {1, 'K', FCONTROL, 'C', 0}}, u"Alt+X , Ctrl+K,C", 0},
    // Equal sums (68 + 4, 72) keep their order of writing.
    {u"Shift+D;H", true, {{0, 'D', FSHIFT, 0, 0}, {0, 'H', 0, 0, 0}}, u"Shift+D , H", 0},
    {u"H;Shift+D", true, {{0, 'H', 0, 0, 0}, {0, 'D', FSHIFT, 0, 0}}, u"H , Shift+D", 0},
    // The key carries over into the second combination.
    {u"Ctrl+K|Shift", true, {{1, 'K', FCONTROL, 'K', FSHIFT}}, u"Ctrl+K,K", 0},
    {u"Ctrl+Zorro", true, {{0, 'Z', FCONTROL, 0, 0}}, u"Ctrl+Z", 1},
    {u"Ctrl + A", true, {{0, ' ', 0, 0, 0}}, u"Space", 2},
    {u"\"a;b\"", true, {{0, 'A', 0, 0, 0}}, u"A", 1},
    {u"", true, {}, u"", 0},
    {u";;", true, {}, u"", 0},
    {u"A|B|C", false, {}, u"", 1},
    // Earlier alternatives stay, unsorted; later ones are not read.
    {u"F3;Ctrl+A;A|B|C;F4", false, {{0, VK_F3, 0, 0, 0}, {0, 'A', FCONTROL, 0, 0}}, u"F3 , Ctrl+A", 1},
};

TEST(RMHotKey, TextsParseIntoSortedRecordsWithTheirDisplayNames) {
  HotKeyLoader loader;
  ASSERT_TRUE(loader.loaded) << resourcetest::Utf8(loader.error);
  for (const HotKeyCase& c : kHotKeyCases) {
    CVXRMHotKey hotKey;
    EXPECT_EQ(hotKey.Separator(), CString(u" , "));
    EXPECT_EQ(hotKey.SetFromString(c.text, &loader.loader), c.result) << resourcetest::Utf8(c.text);
    EXPECT_EQ(HotKeyRecords(hotKey.Keys()), HotKeyRecords(c.keys)) << resourcetest::Utf8(c.text);
    EXPECT_EQ(resourcetest::Utf8(hotKey.GetDisplayName()), resourcetest::Utf8(c.display)) << resourcetest::Utf8(c.text);
    EXPECT_EQ(loader.Warnings(), c.warnings) << resourcetest::Utf8(c.text);
  }
  // A second text appends to the records and sorts them all.
  CVXRMHotKey hotKey;
  hotKey.SetFromString(u"Ctrl+F2", &loader.loader);
  hotKey.SetFromString(u"F2", &loader.loader);
  EXPECT_EQ(resourcetest::Utf8(hotKey.GetDisplayName()), "F2 , Ctrl+F2");
}

TEST(RMHotKey, WordsNoIdNamesTakeTheirFirstCharacter) {
  // Without a loader a word that is no key's name is its first letter, with
  // no log to warn in; the keyboard's keys and the modifiers are known
  // without any id.
  CVXRMHotKey hotKey;
  EXPECT_TRUE(hotKey.SetFromString(u"F1;Ctrl+Enter;Alt;Ctrl+Zorro", nullptr));
  EXPECT_EQ(HotKeyRecords(hotKey.Keys()), HotKeyRecords({{0, 0, FALT, 0, 0},
                                                         {0, VK_RETURN, FCONTROL, 0, 0},
                                                         {0, 'Z', FCONTROL, 0, 0},
                                                         {0, VK_F1, 0, 0, 0}}));
  EXPECT_EQ(resourcetest::Utf8(hotKey.GetDisplayName()), "Alt+ , Ctrl+Enter , Ctrl+Z , F1");
}

// A resource file that defines no virtual-key names: the keyboard's own
// names stand in, so a function key is never its first letter and no
// warning is logged; a name the file does define keeps the file's number.
TEST(RMHotKey, TheKeyboardsKeyNamesHoldWhereTheFileDefinesNone) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  log.Open(folder.Win(u"hotkey.log"), 10);
  VXRMLoader loader(&log);
  const auto file =
      resourcetest::SmallResourceFile({{"id_map", "<rid resid=\"ID_NOT_A_KEY\">4711</rid>"
                                                  "<rid resid=\"VK_APPS\">0x41</rid>"}});
  resourcetest::LoaderRun run;
  ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  ASSERT_EQ(loader.GlobalIDs().Items().count(CString(u"VK_F5")), 0u);
  const struct {
    const char16_t* text;
    WORD key;
    WORD modifiers;
    const char16_t* display;
  } cases[] = {
      {u"F5", VK_F5, 0, u"F5"},
      {u"Ctrl+F12", VK_F12, FCONTROL, u"Ctrl+F12"},
      {u"Shift+Del", VK_DELETE, FSHIFT, u"Shift+Delete"},
      {u"Alt+Home", VK_HOME, FALT, u"Alt+Home"},
      {u"F24", VK_F24, 0, u"F24"},
      {u"Ctrl+Shift+F17", VK_F17, FCONTROL | FSHIFT, u"Ctrl+Shift+F17"},
      {u"PageDown", VK_NEXT, 0, u"Page down"},
      {u"Alt+PageUp", VK_PRIOR, FALT, u"Alt+Page up"},
      {u"Ctrl+Left", VK_LEFT, FCONTROL, u"Ctrl+Left"},
      {u"CursorDown", VK_DOWN, 0, u"Down"},
      {u"End", VK_END, 0, u"End"},
      {u"Ctrl+Ins", VK_INSERT, FCONTROL, u"Ctrl+Insert"},
      {u"Enter", VK_RETURN, 0, u"Enter"},
      {u"Esc", VK_ESCAPE, 0, u"Esc"},
      {u"Shift+Tab", VK_TAB, FSHIFT, u"Shift+Tab"},
      {u"Alt+Backspace", VK_BACK, FALT, u"Alt+Backspace"},
      {u"Space", VK_SPACE, 0, u"Space"},
      {u"Pause", VK_PAUSE, 0, u"Pause"},
      {u"Ctrl+Cancel", VK_CANCEL, FCONTROL, u"Ctrl+Break"},
      {u"*", VK_MULTIPLY, 0, u"Num *"},
      {u"Ctrl+-", VK_SUBTRACT, FCONTROL, u"Ctrl+Num -"},
      {u"Ctrl+VK_ADD", VK_ADD, FCONTROL, u"Ctrl+Num +"},
      {u"VK_NUMPAD0", VK_NUMPAD0, 0, u"Num 0"},
      {u"Shift+VK_NUMPAD9", VK_NUMPAD9, FSHIFT, u"Shift+Num 9"},
      {u"VK_DECIMAL", VK_DECIMAL, 0, u"Num del"},
      {u"Ctrl+vk_divide", VK_DIVIDE, FCONTROL, u"Ctrl+Num /"},
      {u"MouseLeftButton", VK_LBUTTON, 0, nullptr},
      {u"Ctrl+MouseRightButton", VK_RBUTTON, FCONTROL, nullptr},
      {u"MouseMiddleButton", VK_MBUTTON, 0, nullptr},
      // The file's own number wins over the keyboard's.
      {u"VK_APPS", 'A', 0, u"A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(resourcetest::Utf8(c.text));
    CVXRMHotKey hotKey;
    ASSERT_TRUE(hotKey.SetFromString(c.text, &loader));
    EXPECT_EQ(HotKeyRecords(hotKey.Keys()), HotKeyRecords({{0, c.key, c.modifiers, 0, 0}}));
    if (c.display) EXPECT_EQ(resourcetest::Utf8(hotKey.GetDisplayName()), resourcetest::Utf8(c.display));
  }
  // A sequence of function keys, and a word that is still no key's name.
  CVXRMHotKey sequence;
  ASSERT_TRUE(sequence.SetFromString(u"Ctrl+F9|F10;Ctrl+Nokey", &loader));
  EXPECT_EQ(HotKeyRecords(sequence.Keys()),
            HotKeyRecords({{0, 'N', FCONTROL, 0, 0}, {1, VK_F9, FCONTROL, VK_F10, 0}}));
  const std::string text = resourcetest::LogText(log, folder, "hotkey.log");
  size_t warnings = 0;
  for (size_t at = text.find("Unknown key combination"); at != std::string::npos;
       at = text.find("Unknown key combination", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 1u) << text;
  EXPECT_NE(text.find("hotkey 'Ctrl+F9|F10;Ctrl+Nokey'"), std::string::npos) << text;
}

TEST(RMHotKey, AcceleratorsAreTheFirstCombinationsWithAKey) {
  HotKeyLoader loader;
  ASSERT_TRUE(loader.loaded) << resourcetest::Utf8(loader.error);
  CVXRMHotKey hotKey;
  ASSERT_TRUE(hotKey.SetFromString(u"Ctrl+K|C;Ctrl+Shift+F5;Ctrl;A", &loader.loader));
  std::vector<ACCEL> accels{{FVIRTKEY, 'Q', 9}};
  hotKey.GetAccels(0x12345, accels);
  struct Expected {
    BYTE fVirt;
    WORD key;
  };
  const Expected expected[] = {{FVIRTKEY | FNOINVERT, 'A'},
                               {FVIRTKEY | FNOINVERT | FCONTROL | FSHIFT, VK_F5},
                               {FVIRTKEY | FNOINVERT | FCONTROL, 'K'}};
  ASSERT_EQ(accels.size(), 3u);
  for (size_t i = 0; i < accels.size(); ++i) {
    EXPECT_EQ(accels[i].fVirt, expected[i].fVirt) << i;
    EXPECT_EQ(accels[i].key, expected[i].key) << i;
    // Held whole, so that the accelerator table refuses it rather than
    // firing the command of its low 16 bits.
    EXPECT_EQ(accels[i].cmd, 0x12345u) << i;
  }
  // A copy has its own records.
  CVXRMHotKey copy(hotKey);
  copy.Keys().clear();
  EXPECT_EQ(hotKey.Keys().size(), 4u);
  copy = hotKey;
  EXPECT_EQ(copy.GetDisplayName(), hotKey.GetDisplayName());
  EXPECT_EQ(copy.Separator(), hotKey.Separator());
  CVXRMHotKey none;
  none.GetAccels(1, accels);
  EXPECT_TRUE(accels.empty());
}

TEST(RMHotKey, TheSeparatorIsTheUserLocalesListSeparator) {
  if (!testsupport::InFreshProcess()) return;
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  plat::ResetUserLocaleForTesting();
  CVXRMHotKey hotKey;
  EXPECT_EQ(hotKey.Separator(), CString(u" ; "));
  hotKey.SetFromString(u"Ctrl+F2;F2", nullptr);
  EXPECT_EQ(resourcetest::Utf8(hotKey.GetDisplayName()), "F2 ; Ctrl+F2");
}

// Two loaders' threads making the process's first parse at the same moment
// (a new process, so the table of key words is not built yet) read the same
// records as one thread does.
TEST(RMHotKeyThreads, TwoFirstParsesAtOnceReadWhatOneThreadReads) {
  if (!testsupport::InFreshProcess()) return;
  HotKeyLoader loader;
  ASSERT_TRUE(loader.loaded) << resourcetest::Utf8(loader.error);
  std::vector<std::string> parsed[2];
  std::latch start(2);
  auto parse = [&](int thread) {
    start.arrive_and_wait();
    for (const HotKeyCase& c : kHotKeyCases) {
      CVXRMHotKey hotKey;
      hotKey.SetFromString(c.text, &loader.loader);
      parsed[thread].push_back(HotKeyRecords(hotKey.Keys()));
    }
  };
  std::thread first(parse, 0), second(parse, 1);
  first.join();
  second.join();
  for (size_t i = 0; i < std::size(kHotKeyCases); ++i) {
    CVXRMHotKey hotKey;
    hotKey.SetFromString(kHotKeyCases[i].text, &loader.loader);
    EXPECT_EQ(parsed[0][i], HotKeyRecords(hotKey.Keys())) << resourcetest::Utf8(kHotKeyCases[i].text);
    EXPECT_EQ(parsed[1][i], HotKeyRecords(hotKey.Keys())) << resourcetest::Utf8(kHotKeyCases[i].text);
  }
}

TEST(RMHotKey, TheManagerNamesKeysAsTheGuiLibraryDoes) {
  struct Case {
    UINT vk;
    const char16_t* name;
  };
  const Case cases[] = {{VK_CONTROL, u"Ctrl"}, {VK_SHIFT, u"Shift"}, {VK_MENU, u"Alt"}, {VK_NEXT, u"Page down"},
                        {VK_DELETE, u"Delete"}, {VK_F12, u"F12"}, {'7', u"7"}, {43, u"+"}, {0xE8, u"\u00E8"}};
  for (const Case& c : cases)
    for (bool extended : {false, true})
      EXPECT_EQ(resourcetest::Utf8(VXResManager::GetKeyName(c.vk, extended)), resourcetest::Utf8(c.name)) << c.vk;
}

}  // namespace
