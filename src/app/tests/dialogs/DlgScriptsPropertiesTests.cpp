// The script properties and script plug-in dialogs from their templates
// with the program's own resource file on the offscreen platform, over a
// script library whose folder the test writes (three user scripts and a
// system script), driven inside their modal loops:
// - opening for a new script and for an existing one: the caption, author
//   and copyright (from the settings for a new script only), the folder
//   box, the hot-key list, the user scripts' categories, the menus;
// - the enable rules of the hot key, the menus, the plug-in button and OK;
// - one table of names typed, checked only once the typing has paused:
//   empty, holding a path separator or other character no file name holds,
//   of dots only, another script's name in other letter case (the script's
//   own included), the script's own, a new name that makes another
//   script's file name; an OK that comes before the check checks it;
// - one table of what OK writes back (menus in list order, menus-changed,
//   the hot key dropped without menus, the plug-in bits, the two settings,
//   the folder flag), and Cancel, which stores nothing;
// - the plug-in dialog's fields and list, its OK (both plug-in bits, the
//   icon reduced to its file name, the drop objects in list order) and
//   Cancel, and how the properties dialog opens it;
// - a new script created by the library from the result has the
//   descriptor its fields describe;
// - both dialogs' texts in English and in German, none a key of the
//   resource file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgScriptsPlugIn.h"
#include "src/app/dialogs/DlgScriptsProperties.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/dialogs/ScriptsDialogTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using PScript = CRKScriptManager::PScriptInfo;
using Props = CDlgScriptsProperties;
using PlugIn = CDlgScriptsPlugIn;
using scriptsdlgtest::IsChecked;
using scriptsdlgtest::IsShown;
using scriptsdlgtest::TextOf;

// The tests compare UTF-8 std::string values, because gtest prints those readably when a
// comparison fails, which it does not do for UTF-16 text or CString. A bare u"" literal has to be
// wrapped in std::u16string or CString first, as the callers below do, to say which of the two
// overloads is meant.
std::string ScriptsUtf8(const CString& text) { return plat::ToUtf8(text.view()); }
std::string ScriptsUtf8(const std::u16string& text) { return plat::ToUtf8(text); }

// Joins with "|" so that a whole list can be compared in one expectation. The separator depends on
// whether anything has been joined so far, not on the index: {"a", "b"} gives "a|b", but {"", "b"}
// gives "b". An empty list gives "". Lists whose first entry may be empty therefore go through
// ScriptsEntries, which counts by index.
std::string ScriptsJoined(const std::vector<CString>& texts) {
  std::string joined;
  for (const CString& text : texts) joined += (joined.empty() ? "" : "|") + ScriptsUtf8(text);
  return joined;
}

// The entries of a list box or combo box of the dialog, "|" between them;
// a check list's checked entries marked "+".
std::string ScriptsEntries(CWnd& dialog, int id) {
  // The permanent map holds just the objects the dialog has attached to its controls, so the casts
  // below tell the kind of control by its C++ class. A check list is also a CListBox: for it both
  // checks and list are set, and its texts are read through list.
  const HWND control = ::GetDlgItem(dialog.m_hWnd, id);
  auto* checks = dynamic_cast<CCheckListBox*>(CWnd::FromHandlePermanent(control));
  auto* list = dynamic_cast<CListBox*>(CWnd::FromHandlePermanent(control));
  auto* combo = dynamic_cast<CComboBox*>(CWnd::FromHandlePermanent(control));
  std::string entries;
  // An id with neither a list box nor a combo box attached counts as zero entries and gives "", so
  // a missing control shows up as a failed comparison and not as a crash.
  const int count = list ? list->GetCount() : combo ? combo->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    CString text;
    if (list)
      list->GetText(i, text);
    else
      combo->GetLBText(i, text);
    // The separator goes by index, so an empty first entry still leaves its mark: the hot-key list
    // with "" and "<F8>,A" reads "|<F8>,A". The expected text of the opening test relies on that
    // leading "|".
    entries += (i ? "|" : "") + std::string(checks && checks->GetCheck(i) == BST_CHECKED ? "+" : "") +
               ScriptsUtf8(text);
  }
  return entries;
}

// Null when the dialog has no check list attached under that id. ScriptsCheckOnly tests for this
// and then does nothing.
CCheckListBox* ScriptsCheckList(CWnd& dialog, int id) {
  return dynamic_cast<CCheckListBox*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog.m_hWnd, id)));
}

// The callers use the result at once without a null test, so the id must be that of a combo box
// and the dialog must be up, which holds inside the steps given to Run.
CComboBox* ScriptsCombo(CWnd& dialog, int id) {
  return dynamic_cast<CComboBox*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog.m_hWnd, id)));
}

// Checks exactly the entries whose texts are given.
void ScriptsCheckOnly(CWnd& dialog, int id, const std::vector<std::u16string>& texts) {
  // A null list ends the loop before its first pass.
  CCheckListBox* checks = ScriptsCheckList(dialog, id);
  for (int i = 0; checks && i < checks->GetCount(); ++i) {
    CString text;
    checks->GetText(i, text);
    // The comparison is for the whole text and its exact letter case. A wanted text that the list
    // does not hold is passed over silently, so a misspelt caption shows up later, as a menu
    // missing from the result. An empty list of texts unchecks everything.
    bool wanted = false;
    for (const std::u16string& t : texts) wanted = wanted || text.view() == t;
    checks->SetCheck(i, wanted ? BST_CHECKED : BST_UNCHECKED);
  }
}

// The English texts of the resource file that the tests look for.
constexpr const char16_t* kScriptsMenuTexts =
    u"Commands menu|Database menu|Database menu, Tools|File window|File window, Categories tab|"
    u"File window, Collections tab|File window, Media and Folders tab|File window, results|"
    u"File window, Timeline tab|Search menu|Tools menu|Category tree|Collection tree|Media and folder tree|"
    u"Timeline tree";
// Compared whole with what the name problem control shows in English, so a change to the wording
// in the resource file has to be made here too.
constexpr const char* kScriptsInvalid =
    "This name cannot name a script: it is empty or holds a character a file name cannot hold.";
constexpr const char* kScriptsDupe = "Another script has this name already.";

// The inner text goes in as it stands, without escaping, so it must already be well-formed XML: an
// "&" or "<" in a value has to be written as an entity by the caller.
std::string ScriptsDescriptor(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<orvida_script version=\"1.0\">" + inner + "</orvida_script>\n";
}

// Each test gets a new fixture with its own folder, settings file, application object and script
// library, so one test may change the library's records without disturbing the next. The settings
// store and the resource manager are singletons of the process: SetUp opens and loads them, and
// TearDown closes the store and puts the language back.
class ScriptsDialogs : public ::testing::Test {
 protected:
  // The order matters: the settings store is opened before the application settings are created,
  // the scripts folder is set and the script files are written before the library loads them. A
  // step moved behind Manager().Load() would leave the library with the wrong folder or without
  // the scripts.
  void SetUp() override {
    // Once a process, which the binary's other dialogs' tests may have started.
    ASSERT_TRUE(plat::ui::IsGuiThread() || testsupport::StartOffscreenGui("app_dialogs_tests"));
    ASSERT_TRUE(Store().Open(folder_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    Store().SetUserName(u"ann");
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    // The language is read before it is changed, because the resource manager outlives the fixture
    // and TearDown has to give back what was set before this test.
    language_ = CRKResManager::Instance()->GetLanguage();
    // The language is chosen before the file is loaded; the language test keeps the same order
    // when it loads the file again for German.
    CRKResManager::Instance()->SetLanguage(u"en");
    CString error;
    ASSERT_TRUE(
        CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false))
        << ScriptsUtf8(error);
    app_.SetFirstRunForTesting(false);
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    app_.GetAppSettings()
        ->VXPGetProperty(CAppSettings::ePrefScriptsFolder)
        ->SetString(CString(folder_.Win(u"scripts").c_str()));
    // Alpha is the plain script with a menu and a hot key, so it serves wherever an OK should
    // leave things alone or drop the key. Its category "Export" and Beta's "export" differ in
    // letter case alone and must give one entry in the category list.
    WriteScript("user/alpha",
                "<name>Alpha</name><author>Ann</author><copyright>(c) Ann</copyright><category>Export</category>"
                "<description>Exports.</description><menu>tools</menu><hotkey>K</hotkey>");
    // Beta names tools before database, the reverse of the dialog's list. An OK without a change
    // then turns "tools|database" into "database|tools" and counts as a change of the menus.
    WriteScript("user/beta", "<name>Beta</name><category>export</category><menu>tools</menu><menu>database</menu>");
    // Gamma is of type Import, so it carries one of the two plug-in bits. That lets the tests tell
    // an untouched plug-in from one the plug-in dialog has confirmed, which has both. It lies a
    // folder deeper than the other two, so loading has to go down into subfolders.
    WriteScript("user/web/gamma",
                "<name>Gamma</name><category>Web</category><plugin><type>Import</type><version>2.1</version>"
                "<iconfilename>g.png</iconfilename><drop_object>files</drop_object>"
                "<drop_object>collections</drop_object></plugin>");
    // Delta lies under "system" and not "user": its category "Shipped" must stay out of the
    // category list, and a new user script may take its name.
    WriteScript("system/delta", "<name>Delta</name><category>Shipped</category>");
    Manager().Load();
  }
  // gtest calls this after a failed test as well, so a failure does not leave the process-wide
  // language or an open settings file to the tests that follow.
  void TearDown() override {
    CRKResManager::Instance()->SetLanguage(language_);
    Store().Close();
  }

  static VXSettingsStore& Store() { return *VXSettingsStore::Instance(); }
  CRKScriptManager& Manager() { return *app_.GetScriptManager(); }

  // Writes the descriptor (.baix) and the source (.bas) under the same base name, creating the
  // folders in between. Both streams are temporaries and close at the end of their statements, so
  // the files are complete before the library loads. Binary mode keeps the line ends of the source
  // as written.
  void WriteScript(const std::string& base, const std::string& inner) const {
    const std::filesystem::path path = folder_.Posix("scripts/" + base);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path.string() + ".baix", std::ios::binary) << ScriptsDescriptor(inner);
    std::ofstream(path.string() + ".bas", std::ios::binary) << "Sub Main\r\nEnd Sub\r\n";
  }

  // The library's user script of that name.
  PScript Script(const char16_t* name) {
    // What comes back is the library's shared record and not a copy: a dialog's OK on it changes
    // the library. Tests that run several cases over one script copy the record first.
    for (const PScript& script : Manager().Scripts())
      if (script->Name == name && (script->Flags & CRKScriptManager::SIF_USER)) return script;
    ADD_FAILURE() << "no user script " << ScriptsUtf8(std::u16string(name));
    // An empty record in place of null lets the test go on to its other expectations after the
    // failure noted above, without dereferencing a null pointer.
    return std::make_shared<CRKScriptManager::SScriptInfo>();
  }

  // Runs the dialog with the steps; the dialog's answer.
  static INT_PTR Run(CDialog& dialog, std::vector<std::function<bool()>> steps) {
    // DoModal does not return until the dialog closes, so the test's work is handed over as steps
    // that run inside the modal loop. A step that returns false is tried again later, which is how
    // the tests wait for a timer or a second dialog; true moves on to the next one. The last step
    // has to close the dialog.
    scriptsdlgtest::Steps script;
    script.steps = std::move(steps);
    // Put in front of the caller's steps, so that these may use the controls straight away without
    // each test waiting for the window itself.
    script.steps.insert(script.steps.begin(), [&dialog] { return scriptsdlgtest::IsUp(&dialog); });
    // Has to come before DoModal, which blocks: started afterwards, the steps would have no dialog
    // left to drive.
    script.Start();
    testsupport::Watchdog watchdog("the script dialogs", 120);
    const INT_PTR result = dialog.DoModal();
    // A dialog that closes too early would leave the later steps and their expectations unrun, and
    // the test could pass without having checked anything.
    EXPECT_TRUE(script.Done()) << "the dialog ended before its steps";
    script.DestroyWindow();
    return result;
  }

  // The folder is declared before the application, so it is destroyed after it: members go in
  // reverse order, and the files are still there while the application object is torn down.
  testsupport::TestFolder folder_;
  COrvidaApp app_;
  CString language_;
};

// ---- opening

TEST_F(ScriptsDialogs, OpeningShowsTheRecordWithTheLibrarysCategoriesTheMenusAndTheHotKeys) {
  // Both settings are filled for all the cases, so an existing script that wrongly took them would
  // show "Stored author" where Beta's empty author is expected.
  Store().SetStringU(Props::kKeyAuthor, u"Stored author");
  Store().SetStringU(Props::kKeyCopyright, u"Stored copyright");
  auto fresh = std::make_shared<CRKScriptManager::SScriptInfo>();
  auto freshWithAuthor = std::make_shared<CRKScriptManager::SScriptInfo>();
  freshWithAuthor->Author = u"Given";
  freshWithAuthor->Category = u"EXPORT";
  freshWithAuthor->HotKey = u"q";
  freshWithAuthor->Menus = {u"search", u"unknown"};
  // A copy, since the key and category set below would otherwise change the library's Alpha, which
  // an earlier row of the table expects with K and Export.
  auto twoKeys = std::make_shared<CRKScriptManager::SScriptInfo>(*Script(u"Alpha"));
  twoKeys->HotKey = u"KL";
  twoKeys->Category = u"Brand new";
  const struct Case {
    const char* what;
    bool isNew;
    PScript script;
    const char* caption;
    const char* author;
    const char* copyright;
    const char* hotKey;    // the selected entry
    const char* category;  // the box's text
    int categoryIndex;     // its selected entry (-1: the text stands in the field)
    const char* checkedMenus;
    bool plugIn;
  } cases[] = {
      {"a new script takes author and copyright from the settings", true, fresh, "New Script", "Stored author",
       "Stored copyright", "", "", -1, "", false},
      {"a new script keeps what it has; a hot key in small letters is the letter's", true, freshWithAuthor,
       "New Script", "Given", "Stored copyright", "<F8>,Q", "Export", 0, "Search menu", false},
      {"an existing script shows its own", false, Script(u"Alpha"), "Script Properties", "Ann", "(c) Ann", "<F8>,K",
       "Export", 0, "Tools menu", false},
      {"an existing script's empty author stays empty", false, Script(u"Beta"), "Script Properties", "", "", "",
       "Export", 0, "Database menu|Tools menu", false},
      {"a plug-in", false, Script(u"Gamma"), "Script Properties", "", "", "", "Web", 1, "", true},
      {"a hot key of two letters selects none; an unknown category stands in the field", false, twoKeys,
       "Script Properties", "Ann", "(c) Ann", "", "Brand new", -1, "Tools menu", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Constructed anew for each case; the record may be shared because every run here ends in
    // Cancel.
    Props dialog(c.isNew, nullptr, c.script);
    struct {
      std::string caption, name, author, copyright, description, hotKeys, hotKey, categories, category, menus;
      // The starting values are ones that at least one expectation below rejects: -2 is no index a
      // combo box returns, the problem text counts as shown and the data of the first entry as 1.
      // A step that never ran can therefore not pass as a result.
      int categoryIndex = -2;
      bool problemShown = true, folderShown = false, folderEnabled = false, plugIn = false;
      DWORD_PTR firstData = 1, aData = 0, zData = 0;
    } seen;
    // All the reading is done in one step with the Cancel last, as the controls must not be read
    // once the dialog has been told to close.
    const INT_PTR result = Run(dialog, {[&] {
                                 CString caption;
                                 dialog.GetWindowText(caption);
                                 seen.caption = ScriptsUtf8(caption);
                                 seen.name = ScriptsUtf8(TextOf(dialog, Props::kIDName));
                                 seen.author = ScriptsUtf8(TextOf(dialog, Props::kIDAuthor));
                                 seen.copyright = ScriptsUtf8(TextOf(dialog, Props::kIDCopyright));
                                 seen.description = ScriptsUtf8(TextOf(dialog, Props::kIDDescription));
                                 seen.problemShown = IsShown(dialog, Props::kIDNameProblem);
                                 seen.folderShown = IsShown(dialog, Props::kIDOwnFolder);
                                 seen.folderEnabled = scriptsdlgtest::IsEnabled(dialog, Props::kIDOwnFolder);
                                 CComboBox* keys = ScriptsCombo(dialog, Props::kIDHotKey);
                                 seen.hotKeys = ScriptsEntries(dialog, Props::kIDHotKey);
                                 CString selectedKey;
                                 // GetCurSel is negative when nothing is selected, and the text
                                 // then stays empty. The empty first entry reads the same way, so
                                 // an expected "" covers both.
                                 if (keys->GetCurSel() >= 0) keys->GetLBText(keys->GetCurSel(), selectedKey);
                                 seen.hotKey = ScriptsUtf8(selectedKey);
                                 // The item data carries the character code of the key: 0 for the
                                 // empty entry, then 65 for A at index 1 up to 90 for Z at index
                                 // 26. Index and code thus differ by 64 for the letters.
                                 seen.firstData = keys->GetItemData(0);
                                 seen.aData = keys->GetItemData(1);
                                 seen.zData = keys->GetItemData(26);
                                 seen.categories = ScriptsEntries(dialog, Props::kIDCategory);
                                 seen.category = ScriptsUtf8(TextOf(dialog, Props::kIDCategory));
                                 seen.categoryIndex = ScriptsCombo(dialog, Props::kIDCategory)->GetCurSel();
                                 seen.menus = ScriptsEntries(dialog, Props::kIDMenus);
                                 seen.plugIn = IsChecked(dialog, Props::kIDPlugIn);
                                 scriptsdlgtest::Press(dialog, IDCANCEL);
                                 return true;
                               }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.name, ScriptsUtf8(c.script->Name));
    EXPECT_EQ(seen.author, c.author);
    EXPECT_EQ(seen.copyright, c.copyright);
    EXPECT_EQ(seen.description, ScriptsUtf8(c.script->Description));
    EXPECT_FALSE(seen.problemShown);
    EXPECT_EQ(seen.folderShown, c.isNew);
    EXPECT_EQ(seen.folderEnabled, c.isNew);
    std::string hotKeys;
    // The "|" in front of the first letter stands for the empty entry at index 0, so the list has
    // 27 entries: "|<F8>,A|<F8>,B" and so on up to Z.
    for (char letter = 'A'; letter <= 'Z'; ++letter) hotKeys += std::string("|<F8>,") + letter;
    EXPECT_EQ(seen.hotKeys, hotKeys);
    EXPECT_EQ(seen.firstData, 0u);
    EXPECT_EQ(seen.aData, 65u);
    EXPECT_EQ(seen.zData, 90u);
    EXPECT_EQ(seen.hotKey, c.hotKey);
    // Each user script's category once, whatever its letter case; the
    // system script's is none of them.
    EXPECT_EQ(seen.categories, "Export|Web");
    EXPECT_EQ(seen.category, c.category);
    EXPECT_EQ(seen.categoryIndex, c.categoryIndex);
    std::string menus = ScriptsUtf8(std::u16string(kScriptsMenuTexts));
    for (const char* checked : {"Database menu", "Tools menu", "Search menu"})
      if (std::string(c.checkedMenus).find(checked) != std::string::npos) {
        // The bars around both texts keep "Database menu" from matching inside "Database menu,
        // Tools". The bar added in front also shifts everything by one, so the position of the bar
        // before an entry equals the position of the entry in menus: "Database menu" is found at
        // 14, and menus has its D at 14, where the "+" belongs.
        const size_t at = ("|" + menus + "|").find(std::string("|") + checked + "|");
        menus.insert(at, "+");
      }
    EXPECT_EQ(seen.menus, menus);
    EXPECT_EQ(seen.plugIn, c.plugIn);
  }
  // Every menu of the list is one the library knows, and each it knows is listed.
  Props dialog(false, nullptr, Script(u"Alpha"));
  std::vector<CString> names;
  Run(dialog, {[&] {
        // Taken while the dialog is up and kept in a local vector, as the comparison comes after
        // the run.
        names = dialog.GetMenuNames();
        scriptsdlgtest::Press(dialog, IDCANCEL);
        return true;
      }});
  std::vector<CString> known(CRKScriptManager::kMenuNames, CRKScriptManager::kMenuNames + CRKScriptManager::kMenuCount);
  // The expected order is that of the library's names and not of the texts shown, which is why
  // "Category tree" stands after "Tools menu" in the list. Comparing with the sorted whole catches
  // a missing, an extra and a doubled name as well as a wrong order.
  std::sort(known.begin(), known.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
  EXPECT_EQ(ScriptsJoined(names), ScriptsJoined(known));
}

// The caption, every control's text and the lists' entries of a dialog
// that is up.
std::vector<std::string> ScriptsShownTexts(CWnd& dialog, std::initializer_list<int> lists) {
  std::vector<std::string> texts;
  CString caption;
  dialog.GetWindowText(caption);
  texts.push_back(ScriptsUtf8(caption));
  // Walks the direct children in window order, hidden ones included, and leaves out those without
  // text. The language test pairs the results by position, so both languages must have the same
  // controls filled.
  for (HWND child = ::GetWindow(dialog.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CString text;
    // FromHandle also gives an object for a control the dialog has attached none to, such as a
    // label, where FromHandlePermanent would give null.
    CWnd::FromHandle(child)->GetWindowText(text);
    if (!text.IsEmpty()) texts.push_back(ScriptsUtf8(text));
  }
  // List entries come after all the controls, in the order of the ids given, one joined text for
  // each list.
  for (const int id : lists) texts.push_back(ScriptsEntries(dialog, id));
  return texts;
}

// Opens both dialogs once in each language, collects what they show and compares the two
// collections by position. A text that is equal in both has either been left untranslated or is
// listed in the expectation at the end.
TEST_F(ScriptsDialogs, TheirTextsAreTheResourceFilesInEnglishAndGerman) {
  std::vector<std::vector<std::string>> languages;
  for (const char16_t* language : {u"en", u"de"}) {
    SCOPED_TRACE(ScriptsUtf8(std::u16string(language)));
    CRKResManager::Instance()->SetLanguage(language);
    CString error;
    const std::string resources =
        testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml";
    ASSERT_TRUE(
        CRKResManager::Instance()->Load(CString(plat::ToWindowsPath(resources).value_or(u"").c_str()), error, false));
    std::vector<std::string> shown;
    // No record is passed: the texts do not depend on one, and the dialog is cancelled.
    Props dialog(true, nullptr, nullptr);
    Run(dialog, {[&] {
                   // An invalid name is typed on purpose, because the name problem has a text to
                   // collect only after a failed check. The next step waits for that check.
                   scriptsdlgtest::Type(dialog, Props::kIDName, u"a/b");
                   return true;
                 },
                 [&] {
                   if (dialog.NameChecksForTesting() == 0) return false;
                   shown = ScriptsShownTexts(dialog, {Props::kIDMenus});
                   // The click is posted and not carried out here, because it opens the plug-in
                   // dialog with a modal loop of its own. A direct click would not return until
                   // that dialog closed, and the step meant to drive it could never run.
                   scriptsdlgtest::PostClick(dialog, Props::kIDPlugIn);
                   return true;
                 },
                 [&] {
                   PlugIn* plugIn = PlugIn::OpenForTesting();
                   if (!scriptsdlgtest::IsUp(plugIn)) return false;
                   for (const std::string& text : ScriptsShownTexts(*plugIn, {PlugIn::kIDFormats}))
                     shown.push_back(text);
                   scriptsdlgtest::Press(*plugIn, IDCANCEL);
                   return true;
                 },
                 [&] {
                   // The properties dialog may be cancelled only when the plug-in dialog is gone,
                   // or the outer one would be told to close while the inner loop is still
                   // running.
                   if (PlugIn::OpenForTesting()) return false;
                   scriptsdlgtest::Press(dialog, IDCANCEL);
                   return true;
                 }});
    // A "#" in a text is taken as the sign of a resource key shown in place of its translation.
    for (const std::string& text : shown) EXPECT_EQ(text.find('#'), std::string::npos) << "a key shows: " << text;
    languages.push_back(shown);
  }
  ASSERT_EQ(languages.size(), 2u);
  // Fatal, because the loop below uses the index of the first list on the second as well.
  ASSERT_EQ(languages[0].size(), languages[1].size());
  // What German writes as English does, and what was typed; the rest is
  // translated.
  std::string same;
  for (size_t i = 0; i < languages[0].size(); ++i)
    if (languages[0][i] == languages[1][i]) same += (same.empty() ? "" : "|") + languages[0][i];
  // "a/b" is the typed name and "1.0" the version the plug-in dialog offers when there is none.
  // "OK" stands twice, once for each dialog.
  EXPECT_EQ(same, "Name:|a/b|Copyright:|Plug-in...|OK|Version:|1.0|OK");
}

// ---- enabling

TEST_F(ScriptsDialogs, TheHotKeyNeedsAMenuAndNoPlugInTheMenusNoPlugInTheButtonThePlugIn) {
  // The third row is the telling one: a menu is checked, yet the plug-in box alone turns off both
  // the hot key and the menus. In the second row the menus have to stay enabled, or the user could
  // never check one to get the hot key back.
  const struct Case {
    bool plugIn;
    bool menuChecked;
    bool hotKey, menus, button;
  } cases[] = {
      {false, true, true, true, false},
      {false, false, false, true, false},
      {true, true, false, false, true},
      {true, false, false, false, true},
  };
  // One dialog goes through all four states, one step for each, so every step sets the box and the
  // menus itself and takes nothing over from the step before.
  Props dialog(false, nullptr, Script(u"Alpha"));
  std::vector<std::function<bool()>> steps;
  for (const Case& c : cases)
    steps.push_back([&dialog, c] {
      SCOPED_TRACE(std::string("plug-in ") + (c.plugIn ? "on" : "off") + ", menu " + (c.menuChecked ? "on" : "off"));
      // The box is set without a click, so the plug-in dialog that a click on it would open does
      // not come up here.
      scriptsdlgtest::SetCheck(dialog, Props::kIDPlugIn, c.plugIn);
      ScriptsCheckOnly(dialog, Props::kIDMenus, c.menuChecked ? std::vector<std::u16string>{u"Search menu"}
                                                              : std::vector<std::u16string>{});
      // First the update handlers are asked directly, then the real controls after an update. The
      // two halves tell a wrong rule from a handler that is right but not tied to its control.
      EXPECT_EQ(apptest::UpdateCommand(dialog, Props::kIDHotKey).enabled, c.hotKey);
      EXPECT_EQ(apptest::UpdateCommand(dialog, Props::kIDMenus).enabled, c.menus);
      EXPECT_EQ(apptest::UpdateCommand(dialog, Props::kIDPlugInSettings).enabled, c.button);
      // The controls follow the handlers as the dialog updates them.
      dialog.UpdateDialogControls(&dialog, FALSE);
      EXPECT_EQ(scriptsdlgtest::IsEnabled(dialog, Props::kIDHotKey), c.hotKey);
      EXPECT_EQ(scriptsdlgtest::IsEnabled(dialog, Props::kIDMenus), c.menus);
      EXPECT_EQ(scriptsdlgtest::IsEnabled(dialog, Props::kIDPlugInSettings), c.button);
      return true;
    });
  steps.push_back([&dialog] {
    // OK follows the flag alone.
    for (const bool allowed : {false, true}) {
      // The flag is set by hand both ways with Alpha's valid name in the field. OK turning off all
      // the same shows that its handler does not judge the name itself.
      dialog.m_bOKAllowed = allowed;
      EXPECT_EQ(apptest::UpdateCommand(dialog, IDOK).enabled, allowed);
    }
    scriptsdlgtest::Press(dialog, IDCANCEL);
    return true;
  });
  EXPECT_EQ(Run(dialog, std::move(steps)), IDCANCEL);
  // A new script's OK waits for a name; an existing one's may be pressed at once.
  EXPECT_FALSE(Props(true, nullptr, nullptr).m_bOKAllowed);
  EXPECT_TRUE(Props(false, nullptr, Script(u"Alpha")).m_bOKAllowed);
}

// ---- the name

TEST_F(ScriptsDialogs, TheNameIsCheckedOnceTheTypingHasPaused) {
  enum Problem { kNone, kInvalid, kDupe };
  // "typed" goes into the name field as it stands, so the rows with spaces also show that the
  // check trims: " beta " counts as Beta's name and "   " as empty. The rows with isNew false run
  // on Alpha, whose own spelling is allowed but "alpha" is not.
  const struct Case {
    bool isNew;
    std::u16string typed;
    Problem problem;
  } cases[] = {
      {true, u"", kInvalid},
      {true, u"   ", kInvalid},
      {true, u"ALPHA", kDupe},
      {true, u" beta ", kDupe},
      {true, u"Fresh", kNone},
      {true, u"Fresh one!", kNone},
      {true, u"Delta", kNone},  // a system script's name is no user script's
      {true, u"a/b", kInvalid},
      {true, u"a\\b", kInvalid},
      {true, u"..", kInvalid},
      {true, u".", kInvalid},
      {true, u"../up", kInvalid},
      {true, u"c:x", kInvalid},
      {true, u"why?", kInvalid},
      {true, u"()", kInvalid},  // leaves no file name
      {true, u"(Beta)", kDupe},  // the file name of Beta's files
      {false, u"Alpha", kNone},
      {false, u"  Alpha ", kNone},
      {false, u"alpha", kDupe},
      {false, u"Beta", kDupe},
      {false, u"", kInvalid},
      {false, u"a/b", kInvalid},
      {false, u"..", kInvalid},
      {false, u"(Beta)", kNone},  // the files of an existing script keep their name
  };
  // The typing of a case is one step of the dialog's loop, so the check's
  // timer cannot come between its changes however short its pause.
  Props::SetNameTimerDelayForTesting(20);
  struct Restore {
    // The delay is static and would hold for later dialogs in the same process, so it is set back
    // to 0 on any way out of the test.
    ~Restore() { Props::SetNameTimerDelayForTesting(0); }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.isNew ? "new, " : "Alpha, ") + "typed '" + ScriptsUtf8(c.typed) + "'");
    Props dialog(c.isNew, nullptr, c.isNew ? nullptr : Script(u"Alpha"));
    int checksBefore = -1;
    bool allowedBefore = false;
    int checksAfter = -1;
    std::string shown;
    bool problemShown = false;
    int okEnabled = -1;
    const INT_PTR result = Run(
        dialog, {[&] {
                   // The text as typed into the edit, one change at a time.
                   scriptsdlgtest::Type(dialog, Props::kIDName, u"x" + c.typed);
                   // Two changes are made so that the field really changes in every case. Typing
                   // "" into a new script's empty field or "Alpha" into Alpha's own would
                   // otherwise leave the text as it was, and no check would be due.
                   scriptsdlgtest::Type(dialog, Props::kIDName, c.typed);
                   // Read in the same step as the typing, before the loop can deliver the timer,
                   // so it must still be 0.
                   checksBefore = dialog.NameChecksForTesting();
                   allowedBefore = dialog.m_bOKAllowed;
                   return true;
                 },
                 [&] {
                   // The step repeats until the counter moves. The results are read after that, as
                   // before the check they would still show the state from the opening.
                   if (dialog.NameChecksForTesting() == checksBefore) return false;
                   checksAfter = dialog.NameChecksForTesting();
                   shown = ScriptsUtf8(TextOf(dialog, Props::kIDNameProblem));
                   problemShown = IsShown(dialog, Props::kIDNameProblem);
                   // Held as an int with -1 to begin with, so that a step that never ran differs
                   // from both enabled and disabled.
                   okEnabled = apptest::UpdateCommand(dialog, IDOK).enabled;
                   scriptsdlgtest::Press(dialog, IDCANCEL);
                   return true;
                 }});
    EXPECT_EQ(result, IDCANCEL);
    // Nothing was checked while the typing went on.
    EXPECT_EQ(checksBefore, 0);
    // Typing alone leaves the flag at its starting value: false for a new script, true for an
    // existing one, even when an invalid name is in the field.
    EXPECT_EQ(allowedBefore, !c.isNew);
    // One check for all the changes.
    EXPECT_EQ(checksAfter, 1);
    EXPECT_EQ(problemShown, c.problem != kNone);
    // The text is compared only where a problem is expected. Without one the control is hidden,
    // and what it then holds is left open.
    if (c.problem != kNone) {
      EXPECT_EQ(shown, c.problem == kInvalid ? kScriptsInvalid : kScriptsDupe);
    }
    EXPECT_EQ(dialog.m_bOKAllowed, c.problem == kNone);
    EXPECT_EQ(okEnabled, c.problem == kNone ? 1 : 0);
  }
}

TEST_F(ScriptsDialogs, AnOKBeforeTheCheckChecksTheNameAndKeepsTheDialogOpen) {
  // This is the library's own record, so the rename at the end reaches the library. No other test
  // sees it, since the fixture is made anew.
  const PScript alpha = Script(u"Alpha");
  Props dialog(false, nullptr, alpha);
  bool stillOpen = false;
  std::string shown;
  const INT_PTR result = Run(dialog, {[&] {
                                        scriptsdlgtest::Type(dialog, Props::kIDName, u"../../etc/x");
                                        // Pressed at once: the timer has not come yet.
                                        scriptsdlgtest::Press(dialog, IDOK);
                                        // Press has run the OK by the time it returns, so an
                                        // accepted name would have ended the dialog here already.
                                        // The refusal must leave it up with the problem shown.
                                        stillOpen = scriptsdlgtest::IsUp(&dialog);
                                        shown = ScriptsUtf8(TextOf(dialog, Props::kIDNameProblem));
                                        scriptsdlgtest::Type(dialog, Props::kIDName, u"Alpha 2");
                                        // Again there is no pause for the timer, and the refused
                                        // name had been the last one checked. The OK has to check
                                        // "Alpha 2" anew to get through, and cannot go by the
                                        // earlier result.
                                        scriptsdlgtest::Press(dialog, IDOK);
                                        return true;
                                      }});
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(shown, kScriptsInvalid);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ScriptsUtf8(alpha->Name), "Alpha 2");
}

// ---- OK and Cancel

TEST_F(ScriptsDialogs, OKWritesTheFieldsBackAndCancelStoresNothing) {
  // The table holds the library's records, and each case works on a copy, so several rows can
  // start from the same unchanged Alpha.
  const PScript alpha = Script(u"Alpha"), beta = Script(u"Beta"), gamma = Script(u"Gamma");
  using Step = std::function<void(CWnd&)>;
  // Each of these helpers returns a step that runs later inside the dialog. The arguments are
  // captured by value because the helper has returned long before that.
  auto menus = [](std::vector<std::u16string> texts) {
    return Step([texts](CWnd& d) { ScriptsCheckOnly(d, Props::kIDMenus, texts); });
  };
  auto hotKey = [](int index) {
    // The index is that of the hot-key list with its empty first entry: 0 is no key, 3 is C, 5 is
    // E and 17 is Q.
    return Step([index](CWnd& d) { ScriptsCombo(d, Props::kIDHotKey)->SetCurSel(index); });
  };
  auto box = [](int id, bool on) { return Step([id, on](CWnd& d) { scriptsdlgtest::SetCheck(d, id, on); }); };
  auto type = [](int id, std::u16string text) {
    return Step([id, text](CWnd& d) { d.SetDlgItemTextW(id, text.c_str()); });
  };
  const struct Case {
    const char* what;
    bool isNew;
    PScript script;
    std::vector<Step> steps;
    int end;
    const char* menus;
    const char* hotKey;
    bool menusChanged;
    // The rows for a new script expect 0 because the record starts with no flags and OK adds none.
    // The user bit is the caller's to set, as the last test does.
    DWORD flags;
    bool createFolder;
  } cases[] = {
      {"nothing changed", false, alpha, {}, IDOK, "tools", "K", false, CRKScriptManager::SIF_USER, false},
      {"a hot key chosen", false, alpha, {hotKey(17)}, IDOK, "tools", "Q", false, CRKScriptManager::SIF_USER, false},
      {"the empty hot key chosen", false, alpha, {hotKey(0)}, IDOK, "tools", "", false, CRKScriptManager::SIF_USER,
       false},
      {"every menu unchecked clears the hot key", false, alpha, {menus({}), hotKey(3)}, IDOK, "", "", true,
       CRKScriptManager::SIF_USER, false},
      {"a menu added", false, alpha, {menus({u"Tools menu", u"Commands menu"})}, IDOK, "commands|tools", "K", true,
       CRKScriptManager::SIF_USER, false},
      // Beta's descriptor names its menus in another order than the list's.
      {"the menus in the list's order", false, beta, {}, IDOK, "database|tools", "", true,
       CRKScriptManager::SIF_USER, false},
      {"the plug-in box cleared drops both bits", false, gamma, {box(Props::kIDPlugIn, false)}, IDOK, "", "", false,
       CRKScriptManager::SIF_USER, false},
      {"the plug-in box kept keeps the bits", false, gamma, {}, IDOK, "", "", false,
       CRKScriptManager::SIF_USER | CRKScriptManager::SIF_PLUGIN_IMPORT, false},
      {"the folder box of a new script", true, nullptr, {type(Props::kIDName, u"Fresh"), box(Props::kIDOwnFolder, true)},
       IDOK, "", "", false, 0, true},
      {"Cancel after changes", false, alpha,
       {menus({}), hotKey(5), type(Props::kIDAuthor, u"Someone"), box(Props::kIDPlugIn, true)}, IDCANCEL, "tools",
       "K", false, CRKScriptManager::SIF_USER, false},
      // The stored author shows, but stays out of the record.
      {"Cancel of a new script", true, nullptr, {type(Props::kIDName, u"Fresh")}, IDCANCEL, "", "", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record stands in for a null script, so the expectations can read the outcome of each
    // case in the same way.
    const PScript script = c.script ? std::make_shared<CRKScriptManager::SScriptInfo>(*c.script)
                                    : std::make_shared<CRKScriptManager::SScriptInfo>();
    // A copy by value, taken before the dialog gets the record, for the comparison after Cancel.
    const CRKScriptManager::SScriptInfo before = *script;
    // Set again for each case, because an OK replaces it with the author in the field: after the
    // first row it would read "Ann", and the later Cancel rows expect "Stored author".
    Store().SetStringU(Props::kKeyAuthor, u"Stored author");
    Props dialog(c.isNew, nullptr, script);
    const INT_PTR result = Run(dialog, {[&] {
                                          // The changes are made in one step and OK is pressed in
                                          // another, so the name check of a new script can come in
                                          // between.
                                          for (const Step& step : c.steps) step(dialog);
                                          return true;
                                        },
                                        [&] {
                                          // A new script's name allows OK once its check came.
                                          if (c.isNew && !dialog.m_bOKAllowed) return false;
                                          scriptsdlgtest::Press(dialog, c.end);
                                          return true;
                                        }});
    EXPECT_EQ(result, c.end);
    EXPECT_EQ(ScriptsJoined(script->Menus), c.menus);
    EXPECT_EQ(ScriptsUtf8(script->HotKey), c.hotKey);
    // The flag compares the sequence of names and not just the set, so Beta's reordered menus
    // count as changed although nobody touched them.
    EXPECT_EQ(dialog.m_bMenusChanged, c.menusChanged);
    EXPECT_EQ(script->Flags, c.flags);
    EXPECT_EQ(dialog.m_bCreateFolder, c.createFolder);
    const CString author = Store().GetStringU(Props::kKeyAuthor, u"");
    if (c.end == IDCANCEL) {
      EXPECT_EQ(ScriptsUtf8(script->Author), ScriptsUtf8(before.Author));
      EXPECT_EQ(ScriptsUtf8(script->Name), ScriptsUtf8(before.Name));
      EXPECT_EQ(ScriptsUtf8(author), "Stored author");
    } else {
      // After OK the setting holds the author just written to the record, for existing scripts
      // too: "Ann" after Alpha, nothing after Beta. For the new script the stored author was shown
      // in the field and so ends up in both.
      EXPECT_EQ(ScriptsUtf8(author), ScriptsUtf8(script->Author));
    }
  }
}

TEST_F(ScriptsDialogs, OKTakesTheTextsTrimmedNameAndTypedCategoryAndStoresAuthorAndCopyright) {
  // The record starts out empty, so whatever it holds afterwards has come from the dialog.
  const PScript script = std::make_shared<CRKScriptManager::SScriptInfo>();
  Props dialog(true, nullptr, script);
  const INT_PTR result = Run(dialog, {[&] {
                                        // The spaces around the name and the category must go,
                                        // while the line break inside the description has to
                                        // survive unchanged.
                                        scriptsdlgtest::Type(dialog, Props::kIDName, u"  Backup  ");
                                        dialog.SetDlgItemTextW(Props::kIDAuthor, u"Bea");
                                        dialog.SetDlgItemTextW(Props::kIDCopyright, u"(c) 2027 Bea");
                                        dialog.SetDlgItemTextW(Props::kIDDescription, u"Line one\r\nLine two");
                                        dialog.SetDlgItemTextW(Props::kIDCategory, u" Tools ");
                                        return true;
                                      },
                                      [&] {
                                        if (!dialog.m_bOKAllowed) return false;
                                        scriptsdlgtest::Press(dialog, IDOK);
                                        return true;
                                      }});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(ScriptsUtf8(script->Name), "Backup");
  EXPECT_EQ(ScriptsUtf8(script->Author), "Bea");
  EXPECT_EQ(ScriptsUtf8(script->Copyright), "(c) 2027 Bea");
  EXPECT_EQ(ScriptsUtf8(script->Description), "Line one\r\nLine two");
  EXPECT_EQ(ScriptsUtf8(script->Category), "Tools");
  // These two settings are what the next new script is offered, as the opening test shows.
  EXPECT_EQ(ScriptsUtf8(Store().GetStringU(Props::kKeyAuthor, u"")), "Bea");
  EXPECT_EQ(ScriptsUtf8(Store().GetStringU(Props::kKeyCopyright, u"")), "(c) 2027 Bea");
}

// ---- the plug-in dialog

TEST_F(ScriptsDialogs, ThePlugInDialogShowsThePlugInPartAndItsOKMakesAnImportAndExportPlugIn) {
  const PScript gamma = Script(u"Gamma");
  // A copy of Alpha, which has no plug-in part at all: the version field must offer "1.0" although
  // the record's own version is empty.
  auto noVersion = std::make_shared<CRKScriptManager::SScriptInfo>(*Script(u"Alpha"));
  const struct Case {
    const char* what;
    PScript script;
    const char* version;  // shown
    const char* formats;  // shown
    // What is typed has to differ from what is shown, so that a stored value can be told from an
    // old one. The first row names "Files from other programs" before "Folders" and still expects
    // "folders|hdrop": the order is the list's and not that of checking.
    std::u16string typedVersion, typedIcon;
    std::vector<std::u16string> checked;
    int end;
    DWORD flags;
    const char* icon;
    const char* dropped;
  } cases[] = {
      {"a Windows path", gamma, "2.1", "Folders|+Files|Categories|+Collections|Files from other programs", u"3.0",
       u"C:\\icons\\x.png", {u"Files from other programs", u"Folders"}, IDOK,
       CRKScriptManager::SIF_USER | CRKScriptManager::kPlugInMask, "x.png", "folders|hdrop"},
      {"a POSIX path; an empty version stays empty", noVersion, "1.0",
       "Folders|Files|Categories|Collections|Files from other programs", u"", u"/home/ann/icons/y.svg", {}, IDOK,
       CRKScriptManager::SIF_USER | CRKScriptManager::kPlugInMask, "y.svg", ""},
      {"Cancel changes nothing", gamma, "2.1", "Folders|+Files|Categories|+Collections|Files from other programs",
       u"9", u"C:\\z.png", {u"Folders"}, IDCANCEL, CRKScriptManager::SIF_USER | CRKScriptManager::SIF_PLUGIN_IMPORT,
       "g.png", "files|collections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PScript script = std::make_shared<CRKScriptManager::SScriptInfo>(*c.script);
    PlugIn dialog(script, nullptr);
    std::string version, icon, formats;
    const INT_PTR result = Run(dialog, {[&] {
                                          // The shown values are read before the new ones are
                                          // written, in the same step.
                                          version = ScriptsUtf8(TextOf(dialog, PlugIn::kIDVersion));
                                          icon = ScriptsUtf8(TextOf(dialog, PlugIn::kIDIcon));
                                          formats = ScriptsEntries(dialog, PlugIn::kIDFormats);
                                          dialog.SetDlgItemTextW(PlugIn::kIDVersion, c.typedVersion.c_str());
                                          dialog.SetDlgItemTextW(PlugIn::kIDIcon, c.typedIcon.c_str());
                                          ScriptsCheckOnly(dialog, PlugIn::kIDFormats, c.checked);
                                          scriptsdlgtest::Press(dialog, c.end);
                                          return true;
                                        }});
    EXPECT_EQ(result, c.end);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(icon, ScriptsUtf8(c.script->IconFileName));
    EXPECT_EQ(formats, c.formats);
    // These are the stored values behind the five texts, position by position: "Files from other
    // programs", the last text, stands for "hdrop".
    EXPECT_EQ(ScriptsJoined(dialog.GetFormatValues()), "folders|files|categories|collections|hdrop");
    // OK sets both plug-in bits whatever the script had: Gamma goes from import alone to both, and
    // the copy of Alpha from none to both. Cancel leaves Gamma with import alone.
    EXPECT_EQ(script->Flags, c.flags);
    // OK stores the version as typed, so a cleared field gives an empty version and the offered
    // "1.0" does not come back.
    EXPECT_EQ(ScriptsUtf8(script->PlugInVersion),
              c.end == IDOK ? ScriptsUtf8(c.typedVersion) : ScriptsUtf8(c.script->PlugInVersion));
    EXPECT_EQ(ScriptsUtf8(script->IconFileName), c.icon);
    EXPECT_EQ(ScriptsJoined(script->DropObjects), c.dropped);
  }
}

TEST_F(ScriptsDialogs, ThePlugInBoxAndButtonOpenThePlugInDialogWhoseOKStaysInTheRecord) {
  // Each row clicks the box of a script that is no plug-in, answers the plug-in dialog with
  // plugInEnd and the properties dialog with end. boxAfter is the state of the box between those
  // two answers.
  const struct Case {
    const char* what;
    int clicked;
    int plugInEnd;
    int end;
    bool boxAfter;
    DWORD flags;
  } cases[] = {
      {"the box checked, the plug-in dialog's OK", Props::kIDPlugIn, IDOK, IDOK, true,
       CRKScriptManager::SIF_USER | CRKScriptManager::kPlugInMask},
      // A plug-in box without plug-in settings would be a plug-in of no kind.
      {"the box checked, the plug-in dialog cancelled", Props::kIDPlugIn, IDCANCEL, IDOK, false,
       CRKScriptManager::SIF_USER},
      {"the plug-in dialog's OK, then Cancel here", Props::kIDPlugIn, IDOK, IDCANCEL, true,
       CRKScriptManager::SIF_USER | CRKScriptManager::kPlugInMask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PScript script = std::make_shared<CRKScriptManager::SScriptInfo>(*Script(u"Alpha"));
    Props dialog(false, nullptr, script);
    bool boxAfter = false;
    const INT_PTR result = Run(dialog, {[&] {
                                          // Posted, since the click starts the plug-in dialog's
                                          // own modal loop and this step has to return before the
                                          // next can run in it.
                                          scriptsdlgtest::PostClick(dialog, c.clicked);
                                          return true;
                                        },
                                        [&] {
                                          PlugIn* plugIn = PlugIn::OpenForTesting();
                                          if (!scriptsdlgtest::IsUp(plugIn)) return false;
                                          // The path serves as a marker: its file name turns up in
                                          // the record just when the plug-in dialog's OK has
                                          // written there.
                                          plugIn->SetDlgItemTextW(PlugIn::kIDIcon, u"C:\\icons\\x.png");
                                          scriptsdlgtest::Press(*plugIn, c.plugInEnd);
                                          return true;
                                        },
                                        [&] {
                                          // Waits for the inner dialog to be gone, as the box has
                                          // its final state only after the click has been dealt
                                          // with to the end.
                                          if (PlugIn::OpenForTesting()) return false;
                                          boxAfter = IsChecked(dialog, Props::kIDPlugIn);
                                          scriptsdlgtest::Press(dialog, c.end);
                                          return true;
                                        }});
    EXPECT_EQ(result, c.end);
    EXPECT_EQ(boxAfter, c.boxAfter);
    // The third row shows who writes what: the plug-in dialog's OK changes the shared record
    // directly, and a later Cancel of the properties dialog does not take that back.
    EXPECT_EQ(script->Flags, c.flags);
    EXPECT_EQ(ScriptsUtf8(script->IconFileName), c.plugInEnd == IDOK ? "x.png" : "");
  }
  // The button opens it for a plug-in, whose box stays checked.
  const PScript gamma = std::make_shared<CRKScriptManager::SScriptInfo>(*Script(u"Gamma"));
  Props dialog(false, nullptr, gamma);
  bool opened = false;
  EXPECT_EQ(Run(dialog, {[&] {
                           scriptsdlgtest::PostClick(dialog, Props::kIDPlugInSettings);
                           return true;
                         },
                         [&] {
                           PlugIn* plugIn = PlugIn::OpenForTesting();
                           if (!scriptsdlgtest::IsUp(plugIn)) return false;
                           opened = true;
                           scriptsdlgtest::Press(*plugIn, IDCANCEL);
                           return true;
                         },
                         [&] {
                           if (PlugIn::OpenForTesting()) return false;
                           EXPECT_TRUE(IsChecked(dialog, Props::kIDPlugIn));
                           scriptsdlgtest::Press(dialog, IDOK);
                           return true;
                         }}),
            IDOK);
  EXPECT_TRUE(opened);
  // The plug-in dialog was cancelled, so the outer OK keeps the import bit as it was. Had the
  // inner dialog written anything, both bits would be set.
  EXPECT_EQ(gamma->Flags, CRKScriptManager::SIF_USER | CRKScriptManager::SIF_PLUGIN_IMPORT);
}

// ---- a new script from the result

TEST_F(ScriptsDialogs, ANewScriptCreatedFromTheResultHasTheDescriptorItsFieldsDescribe) {
  auto script = std::make_shared<CRKScriptManager::SScriptInfo>();
  // Set here because the dialog does not add it, and the library is expected to put the script
  // into the user folder.
  script->Flags = CRKScriptManager::SIF_USER;
  Props dialog(true, nullptr, script);
  const INT_PTR result = Run(dialog, {[&] {
                                        scriptsdlgtest::Type(dialog, Props::kIDName, u"Send Out");
                                        dialog.SetDlgItemTextW(Props::kIDAuthor, u"Cem");
                                        dialog.SetDlgItemTextW(Props::kIDCopyright, u"(c) Cem");
                                        dialog.SetDlgItemTextW(Props::kIDDescription, u"Sends the files.");
                                        dialog.SetDlgItemTextW(Props::kIDCategory, u"Web");
                                        // Menus and hot key are set before the plug-in box is
                                        // clicked. The box then disables both controls, but their
                                        // values are still taken at OK, as the "filewindow|tools"
                                        // and "M" read back below show.
                                        ScriptsCheckOnly(dialog, Props::kIDMenus, {u"Tools menu", u"File window"});
                                        ScriptsCombo(dialog, Props::kIDHotKey)->SetCurSel(13);  // M
                                        scriptsdlgtest::SetCheck(dialog, Props::kIDOwnFolder, true);
                                        scriptsdlgtest::PostClick(dialog, Props::kIDPlugIn);
                                        return true;
                                      },
                                      [&] {
                                        PlugIn* plugIn = PlugIn::OpenForTesting();
                                        if (!scriptsdlgtest::IsUp(plugIn)) return false;
                                        plugIn->SetDlgItemTextW(PlugIn::kIDIcon, u"C:\\icons\\send.png");
                                        ScriptsCheckOnly(*plugIn, PlugIn::kIDFormats, {u"Folders", u"Files"});
                                        scriptsdlgtest::Press(*plugIn, IDOK);
                                        return true;
                                      },
                                      [&] {
                                        // Two things have to be over: the plug-in dialog must be
                                        // closed, and the check of the typed name must have
                                        // allowed OK.
                                        if (PlugIn::OpenForTesting() || !dialog.m_bOKAllowed) return false;
                                        scriptsdlgtest::Press(dialog, IDOK);
                                        return true;
                                      }});
  ASSERT_EQ(result, IDOK);
  // Fatal like the two assertions that follow, since everything after reads the file this call
  // creates. The folder flag makes the script's own folder "Send Out" inside the user folder, with
  // the name used again for the file.
  ASSERT_TRUE(Manager().CreateScript(script, dialog.m_bCreateFolder));
  const std::string descriptor = folder_.Posix("scripts/user/Send Out/Send Out.baix");
  ASSERT_TRUE(std::filesystem::exists(descriptor));
  CRKScriptManager::SScriptInfo read;
  // The descriptor is read back into a separate record, so the expectations test what was written
  // to disk and not what the dialog left in memory.
  ASSERT_TRUE(CRKScriptManager::LoadXMLFile(CString(plat::ToWindowsPath(descriptor).value_or(u"").c_str()), read));
  EXPECT_EQ(ScriptsUtf8(read.Name), "Send Out");
  EXPECT_EQ(ScriptsUtf8(read.Author), "Cem");
  EXPECT_EQ(ScriptsUtf8(read.Copyright), "(c) Cem");
  EXPECT_EQ(ScriptsUtf8(read.Description), "Sends the files.");
  EXPECT_EQ(ScriptsUtf8(read.Category), "Web");
  EXPECT_EQ(ScriptsJoined(read.Menus), "filewindow|tools");
  EXPECT_EQ(ScriptsUtf8(read.HotKey), "M");
  // Masked, so that the comparison covers the plug-in bits alone and leaves open what other flags
  // loading sets.
  EXPECT_EQ(read.Flags & CRKScriptManager::kPlugInMask, CRKScriptManager::kPlugInMask);
  // Nobody typed a version: the "1.0" that the plug-in dialog offered was stored by its OK.
  EXPECT_EQ(ScriptsUtf8(read.PlugInVersion), "1.0");
  EXPECT_EQ(ScriptsUtf8(read.IconFileName), "send.png");
  EXPECT_EQ(ScriptsJoined(read.DropObjects), "folders|files");
  // The raw text is searched as well, because the flags read back would also be right if writing
  // and reading shared a wrong word for the type.
  EXPECT_NE(folder_.Read("scripts/user/Send Out/Send Out.baix").find("<type>ImportExport</type>"), std::string::npos);
}

}  // namespace
