// The script library over a scripts folder the test writes: the list in
// its order (user scripts first, empty category first, then ordinal
// categories and names, the fixed entries and the system scripts after),
// with and without an open database, announced once; the menus numbered in
// list order with one id per script, the F8 hot keys and the frame's
// menus; new scripts with their six lines, refused over a taken name; and
// updates and deletions with their events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "resources/VXRMHotKeyManager.h"
#include "script/ScriptEngine.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/scripting/ScriptLibrary.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using Event = scriptlib::Event;

// The two fixed entries take their names from these strings, so the expected lists below can spell
// them out as ":Application script" and ":Database script".
const std::string kLibraryStrings = appevents::String("VXR_PANEL_SCRIPTS_DB_NAME", "Database script") +
                                    appevents::String("VXR_PANEL_SCRIPTS_APP_NAME", "Application script");

// Flattens the list into "category:name" parts joined by "|", so one string comparison checks
// order, content and length together. An empty category leaves the colon in front, as in ":Plain",
// and an empty list gives "".
std::string LibraryNames(const CRKScriptManager& manager) {
  std::string names;
  for (const CRKScriptManager::PScriptInfo& s : manager.Scripts())
    names += (names.empty() ? "" : "|") + scriptlib::Utf8(s->Category) + ":" + scriptlib::Utf8(s->Name);
  return names;
}

// Looks the menu up with find, so a menu without commands compares as "" instead of throwing as
// at() would. Each part is "name=id" in the menu's own order, for example "T03=45237".
std::string LibraryMenuNames(const CRKScriptManager& manager, int menu) {
  std::string names;
  const auto found = manager.Menus().find(menu);
  if (found == manager.Menus().end()) return names;
  for (const CRKScriptManager::SMenuCommand& c : found->second)
    names += (names.empty() ? "" : "|") + scriptlib::Utf8(c.Name) + "=" + std::to_string(c.CommandId);
  return names;
}

// Name and category are put between the tags unescaped, so they must not contain "&" or "<". The
// last argument is raw XML, appended after the category.
std::string LibraryScript(const char* name, const char* category, const char* more = "") {
  return scriptlib::Descriptor(std::string("<name>") + name + "</name><category>" + category + "</category>" + more);
}

}  // namespace

TEST(ScriptLibrary, TheListPutsUserScriptsFirstByCategoryAndNameAndFollowsTheDatabase) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library(kLibraryStrings);
  ASSERT_TRUE(library.Ready());
  // File names are chosen so that they cannot produce the expected order by themselves:
  // "user/z/zz" is written first yet lists sixth. Ordinal order puts capitals before small
  // letters, so "Banana" precedes "apple" and category "Z" precedes "b", while "B" and "b" stay
  // two categories. The entry under "user/deep/er" is expected too, so subfolders are searched at
  // more than one level.
  const struct {
    const char* base;
    const char* name;
    const char* category;
  } scripts[] = {
      {"user/z/zz", "Zed", "Z"},      {"user/b1", "Beta", "b"},  {"user/b2", "Alpha", "B"},
      {"user/a", "Banana", "A"},      {"user/a2", "apple", "A"}, {"user/none", "Plain", ""},
      {"user/deep/er/x", "Apple", "A"}, {"system/s1", "Sys", ""},  {"system/s2", "Sys A", "A"},
  };
  for (const auto& s : scripts) library.WriteScript(s.base, LibraryScript(s.name, s.category));
  // Only the descriptor is written here. The expected list has no "No source", so a descriptor
  // without its source file must not become an entry.
  library.Write("user/nosource.baix", LibraryScript("No source", ""));

  // Drops whatever setting up the library announced, so that the comparison after Load sees the
  // events of that one call.
  library.Events().clear();
  library.Manager().Load();
  EXPECT_EQ(LibraryNames(library.Manager()),
            ":Plain|A:Apple|A:Banana|A:apple|B:Alpha|Z:Zed|b:Beta|:Application script|:Database script|:Sys|A:Sys A");
  EXPECT_EQ(library.Events(), (std::vector<Event>{{55, 0, ""}}));
  for (const CRKScriptManager::PScriptInfo& s : library.Manager().Scripts()) {
    // The low four bits hold the kind and exactly one of them may be set: a value such as 3, user
    // and system at once by mistake, matches none of the four. Higher bits carry other properties,
    // so they are masked off first.
    const DWORD kind = s->Flags & 0x0F;
    EXPECT_TRUE(kind == 1 || kind == 2 || kind == 4 || kind == 8) << scriptlib::Utf8(s->Name) << " " << s->Flags;
  }
  CRKScriptManager::PScriptInfo database, application;
  for (const CRKScriptManager::PScriptInfo& s : library.Manager().Scripts()) {
    if (s->Flags & CRKScriptManager::SIF_DATABASE) database = s;
    if (s->Flags & CRKScriptManager::SIF_APPLICATION) application = s;
  }
  ASSERT_TRUE(database && application);
  EXPECT_TRUE(database->DescriptorFile.IsEmpty() && database->SourceFile.IsEmpty()) << "no database is open";
  // The descriptor path is filled in although the test has written no such file, whereas the
  // source path stays empty until the source exists. RKGetAppScriptFileName names the path either
  // way, which is how a caller learns where to create it.
  EXPECT_EQ(application->DescriptorFile, library.Win("user/orvida5.baix"));
  EXPECT_TRUE(application->SourceFile.IsEmpty()) << "there is no application script yet";
  EXPECT_EQ(RKGetAppScriptFileName(), library.Win("user/orvida5.bas"));

  // With a database open and its script beside it, and the application script written.
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = apptest::OpenFixtureCatalogue(&log, &files, library.Folder(), u"scripted", 1);
  ASSERT_TRUE(engine);
  // The application only borrows the engine, which the unique_ptr here still owns. Locals are
  // destroyed in reverse order, so the engine would go before the library; the loan therefore has
  // to be ended by hand further down.
  library.App().LendEngineForTesting(engine.get());
  const std::u16string databaseScript = library.Folder().Win(u"scripted.bas");
  library.Write("user/orvida5.bas", "Sub Main\r\nEnd Sub\r\n");
  std::ofstream(library.Folder().Posix("scripted.bas"), std::ios::binary) << "Sub Main\r\nEnd Sub\r\n";
  library.Manager().Load();
  // The records are looked up again because the two pointers were taken from the list as the first
  // Load left it.
  for (const CRKScriptManager::PScriptInfo& s : library.Manager().Scripts()) {
    if (s->Flags & CRKScriptManager::SIF_DATABASE) database = s;
    if (s->Flags & CRKScriptManager::SIF_APPLICATION) application = s;
  }
  EXPECT_EQ(scriptlib::Utf8(database->SourceFile), plat::ToUtf8(databaseScript));
  EXPECT_EQ(scriptlib::Utf8(database->DescriptorFile), plat::ToUtf8(library.Folder().Win(u"scripted.baix")));
  EXPECT_EQ(scriptlib::Utf8(RKGetDatabaseScriptFileName(engine.get())), plat::ToUtf8(databaseScript));
  EXPECT_EQ(application->SourceFile, library.Win("user/orvida5.bas"));
  // The events were last cleared before the first Load, so the count spans both loads, and opening
  // and lending the engine must add nothing to it.
  EXPECT_EQ(library.Events().size(), 2u) << "one announcement per load";
  // The loan ends before Close, so the application never holds a closed engine. After Close the
  // engine object still exists, and asking it for its script file must give an empty name.
  library.App().LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  EXPECT_TRUE(RKGetDatabaseScriptFileName(engine.get()).IsEmpty());
}

TEST(ScriptLibrary, MenusNumberTheFirst49ScriptsInListOrderAndF8WithTheHotKeyRunsTheFirstOfALetter) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library(kLibraryStrings);
  ASSERT_TRUE(library.Ready());
  // Sixty scripts exceed the 49 that get commands. The two-digit names make ordinal order equal
  // numeric order; without the padding "T10" would sort before "T2" and the ids below would not
  // match the index.
  for (int i = 0; i < 60; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "T%02d", i);
    // T03 and T07 share a hot key letter in different case, and T03 is also in two menus. The menu
    // names vary in case as well, so both "TOOLS" and "tools" have to land in the same menu.
    const std::string more = i == 3 ? "<menu>search</menu><menu>TOOLS</menu><hotkey>q</hotkey>"
                             : i == 7 ? "<menu>tools</menu><hotkey>Q</hotkey>"
                                      : "<menu>tools</menu>";
    library.WriteScript(std::string("user/") + name, LibraryScript(name, "", more.c_str()));
  }
  // A script without menus uses no id.
  library.WriteScript("user/quiet", LibraryScript("Quiet", ""));
  // "Quiet" sorts before "T00" in the same empty category. If it used up an id, T00 would get
  // 45235 instead of 45234 and the loop below would fail from its first step.
  library.Manager().Load();
  CRKScriptManager& manager = library.Manager();
  const auto& tools = manager.Menus().at(4);
  ASSERT_EQ(tools.size(), 49u);
  for (size_t i = 0; i < tools.size(); ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "T%02zu", i);
    EXPECT_EQ(scriptlib::Utf8(tools[i].Name), name);
    EXPECT_EQ(tools[i].CommandId, 45234 + i);
  }
  EXPECT_EQ(LibraryMenuNames(manager, 3), "T03=45237") << "the same id in both menus";
  // The last id given is 45234 + 48 = 45282. The ids tested here lie just outside the range, 45283
  // above and 45233 below, and neither may find or run a script.
  EXPECT_EQ(manager.FindCommand(45283), nullptr);
  EXPECT_FALSE(manager.RunMenuCommand(45283));
  EXPECT_FALSE(manager.RunMenuCommand(45233));

  // F8, then Q: the first script of that letter, whatever its case.
  CMainFrame& frame = library.Frame();
  VXRMHotKeyManager hotKeys(CRKResManager::Instance());
  // The wait has to be set before F8 is handled, since the second key is awaited inside that call.
  // For the same reason Q is posted to the queue beforehand: once TranslateAcceleratorW is
  // waiting, this thread can no longer post it.
  hotKeys.SequenceWait() = 5000;
  manager.RegisterHotKeys(hotKeys);
  // The two entries are T03 with 45237 and T07 with 45241. Both answer to Q, and the pending
  // command below shows that the earlier one in the list wins.
  ASSERT_EQ(hotKeys.KeyData().size(), 2u) << "one entry per command id, the one in two menus once";
  ::PostMessageW(frame.m_hWnd, WM_KEYDOWN, 'Q', 0);
  const MSG f8{frame.m_hWnd, WM_KEYDOWN, 0x77, 0, 0, {}};
  EXPECT_TRUE(hotKeys.TranslateAcceleratorW(frame.m_hWnd, &f8, false, false, nullptr));
  EXPECT_EQ(frame.GetPendingScriptCommand(), 45237);

  // The frame's menus (the program's own) show the commands of the Tools
  // and Search places with their hot keys, and no placeholder.
  const std::optional<std::u16string> own =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(own);
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(own->c_str(), error, false)) << scriptlib::Utf8(error);
  // The menu is built last, from the resources and the scripts loaded before it, so this order has
  // to stay.
  frame.LoadScripts();
  frame.BuildMainMenu(40009);
  CXTPControl* first = frame.GetCommandBars()->FindControl(xtpControlButton, 45234, FALSE, TRUE);
  ASSERT_TRUE(first);
  EXPECT_EQ(scriptlib::Utf8(first->GetCaption()), "T00");
  EXPECT_TRUE(first->GetBeginGroup());
  // 45234 + 7 = 45241, so this is T07, which shows its own letter in the shortcut text.
  CXTPControl* hot = frame.GetCommandBars()->FindControl(xtpControlButton, 45241, FALSE, TRUE);
  ASSERT_TRUE(hot);
  EXPECT_EQ(scriptlib::Utf8(hot->GetShortcutText()), "F8 + Q");
  for (UINT placeholder = 45228; placeholder <= 45232; ++placeholder)
    EXPECT_EQ(frame.GetCommandBars()->FindControl(xtpControlButton, static_cast<int>(placeholder), FALSE, TRUE), nullptr)
        << placeholder;
}

TEST(ScriptLibrary, MenusSortByNameInTheLocalesCollationAndDropObjectsGiveTheirBits) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library(kLibraryStrings);
  ASSERT_TRUE(library.Ready());
  // List order is alpha (no category), Gamma, beta (A), Alpha (B). Gamma has no menu and takes no
  // id, so alpha gets 45234, beta 45235 and Alpha 45236. The menu then shows alpha, Alpha, beta,
  // where an ordinal sort would have put "Alpha" first.
  library.WriteScript("user/1", LibraryScript("beta", "A", "<menu>commands</menu>"));
  library.WriteScript("user/2", LibraryScript("Alpha", "B", "<menu>commands</menu>"));
  library.WriteScript("user/3", LibraryScript("alpha", "", "<menu>commands</menu>"));
  library.WriteScript("user/4", LibraryScript("Gamma", "",
                                              "<plugin><type>export</type><drop_object>hdrop</drop_object>"
                                              "<drop_object>FOLDERS</drop_object><drop_object>collections</drop_object>"
                                              "</plugin>"));
  library.Manager().Load();
  // Ids in list order (empty category first), captions in collation order.
  EXPECT_EQ(LibraryMenuNames(library.Manager(), 2), "alpha=45234|Alpha=45236|beta=45235");
  CRKScriptManager::PScriptInfo gamma;
  // With true as the last argument the script is found by its source file instead of its
  // descriptor, and the capital ".BAS" checks that case does not matter. The three drop objects
  // must combine into one mask, 0x34000, with "FOLDERS" recognised in capitals.
  ASSERT_TRUE(library.Manager().FindScript(library.Win("user/4.BAS"), gamma, true));
  EXPECT_EQ(library.Manager().GetDropObjectMask(gamma), 0x20000u | 0x4000u | 0x10000u);
  // A library without a "system" folder is no fault of the program's.
  EXPECT_EQ(library.LogText().find(" E>"), std::string::npos) << library.LogText();
}

TEST(ScriptLibrary, NewScriptsStartWithTheirSixLinesAndNeverTakeAnotherScriptsFiles) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library(kLibraryStrings);
  ASSERT_TRUE(library.Ready());
  const struct {
    const char16_t* name;
    const char16_t* file;
  } names[] = {
      {u"Export (fast): Web 2.0", u"Export fast Web 20"},
      {u"Größe ändern", u"Größe ändern"},
      {u"Фото № 5", u"Фото  5"},
      {u"写真の整理", u"写真の整理"},
      {u"a!b$c+d-e=f_g/h\\i*j?k", u"a!b$c+d-e=f_ghijk"},
      {u"().:,;", u""},
  };
  // Dropped characters are removed, not replaced, and what surrounds them is not tidied: taking
  // "№" out of "Фото № 5" leaves two blanks. A name made only of such characters becomes empty,
  // the case refused further down.
  for (const auto& n : names) EXPECT_EQ(plat::ToUtf8(RKMakeScriptFileName(n.name).GetString()), plat::ToUtf8(n.file)) << plat::ToUtf8(n.name);

  library.Manager().Load();
  library.Events().clear();
  auto script = std::make_shared<CRKScriptManager::SScriptInfo>();
  script->Name = u"Export (fast): Web 2.0";
  script->Flags = CRKScriptManager::SIF_USER | CRKScriptManager::SIF_PLUGIN_EXPORT;
  // With true the script gets a folder of its own, named like its files. With false, as in the
  // calls below, the files would lie directly in "user".
  ASSERT_TRUE(library.Manager().CreateScript(script, true));
  const std::string base = "user/Export fast Web 20/Export fast Web 20";
  EXPECT_EQ(script->SourceFile, library.Win(base + ".bas"));
  EXPECT_EQ(script->DescriptorFile, library.Win(base + ".baix"));
  const std::u16string six = u"\uFEFF'#Language \"Orvida Basic\"\r\nOption Explicit\r\n\r\nSub Main\r\n\r\nEnd Sub\r\n";
  // Compares raw bytes, two for each char16_t, so encoding, byte-order mark and line ends are all
  // checked at once. The expected bytes are in the host's order, which is little-endian on the
  // platforms where this holds.
  EXPECT_EQ(testsupport::FileBytes(library.Posix(base + ".bas")),
            std::string(reinterpret_cast<const char*>(six.data()), six.size() * 2))
      << "UTF-16LE with its byte-order mark";
  EXPECT_EQ(library.Events(), (std::vector<Event>{{56, 1, scriptlib::Utf8(library.Win(base + ".baix"))}}));
  // The pointers are compared, not the contents: the manager lists the very record it was given,
  // so the later change to script->Description is a change to the listed record.
  CRKScriptManager::PScriptInfo found;
  EXPECT_TRUE(library.Manager().FindScript(library.Win(base + ".baix"), found) && found == script);

  // Another name that makes the same file name, in the same folder: refused, both files kept.
  library.WriteScript("user/Export fast", LibraryScript("Export fast", ""));
  const std::string source = testsupport::FileBytes(library.Posix("user/Export fast.bas"));
  const std::string descriptor = testsupport::FileBytes(library.Posix("user/Export fast.baix"));
  library.Events().clear();
  // "Export (fast)" loses its parentheses and meets the existing "Export fast"; the second name is
  // equal from the start. No Load follows the writing of those files.
  for (const char16_t* taken : {u"Export (fast)", u"Export fast"}) {
    auto other = std::make_shared<CRKScriptManager::SScriptInfo>();
    other->Name = taken;
    other->Flags = CRKScriptManager::SIF_USER;
    EXPECT_FALSE(library.Manager().CreateScript(other, false)) << plat::ToUtf8(taken);
  }
  EXPECT_EQ(testsupport::FileBytes(library.Posix("user/Export fast.bas")), source);
  EXPECT_EQ(testsupport::FileBytes(library.Posix("user/Export fast.baix")), descriptor);
  // A name of dropped characters only makes no file at all.
  auto nameless = std::make_shared<CRKScriptManager::SScriptInfo>();
  // All three characters are dropped, so the file name would be empty and the source would end up
  // as "user/.bas".
  nameless->Name = u"(:)";
  nameless->Flags = CRKScriptManager::SIF_USER;
  EXPECT_FALSE(library.Manager().CreateScript(nameless, false));
  EXPECT_FALSE(std::filesystem::exists(library.Posix("user/.bas")));
  EXPECT_TRUE(library.Events().empty());

  // Updated and deleted, each announced; a missing source is no failure.
  script->Description = u"Now described";
  EXPECT_TRUE(library.Manager().UpdateScriptInfo(script));
  // Read back from disk into a separate record, because checking script itself would pass even if
  // nothing had been written.
  CRKScriptManager::SScriptInfo reread;
  ASSERT_TRUE(CRKScriptManager::LoadXMLFile(script->DescriptorFile, reread, u"en"));
  EXPECT_EQ(scriptlib::Utf8(reread.Description), "Now described");
  // The source is removed first so that DeleteScript meets a script with only its descriptor left,
  // and must still succeed and announce it.
  std::filesystem::remove(library.Posix(base + ".bas"));
  EXPECT_TRUE(library.Manager().DeleteScript(script));
  EXPECT_FALSE(std::filesystem::exists(library.Posix(base + ".baix")));
  EXPECT_FALSE(library.Manager().FindScript(library.Win(base + ".baix"), found));
  const std::string text = scriptlib::Utf8(library.Win(base + ".baix"));
  EXPECT_EQ(library.Events(), (std::vector<Event>{{57, 1, text}, {58, 1, text}}));
}

// A script menu command reaches the frame's timer, which runs its script
// through the library: the script's message box shows (answered by the
// test's list), a script that does not load gives false with its error in
// the log, and an id without a script runs nothing.
TEST(ScriptLibrary, AScriptMenuCommandRunsItsScriptInTheFrame) {
  // Set before InFreshProcess, so that a process started there inherits the answer from the
  // environment.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1");
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library(kLibraryStrings);
  ASSERT_TRUE(library.Ready());
  library.Write("user/greet.baix", LibraryScript("Greet", "", "<menu>tools</menu>"));
  library.Write("user/greet.bas", "Option Explicit\r\nSub Main\r\n  MsgBox \"Hello from \" & \"the menu\", 0, \"Greet\"\r\nEnd Sub\r\n");
  library.Write("user/broken.baix", LibraryScript("Broken", "", "<menu>tools</menu>"));
  // GoSub names a label that the Sub does not have, so this source fails when it is loaded and no
  // line of it runs.
  library.Write("user/broken.bas", "Sub Main\r\n  GoSub Nowhere\r\nEnd Sub\r\n");
  CMainFrame& frame = library.Frame();
  frame.LoadScripts();
  const auto& tools = library.Manager().Menus().at(4);
  ASSERT_EQ(LibraryMenuNames(library.Manager(), 4), "Broken=45234|Greet=45235");

  // The menu command only leaves its id pending; the script runs in the timer handler, which the
  // test calls directly instead of waiting for the timer. The 1 at the end of the noted line is
  // the answer set through the environment.
  const std::string said = appevents::Said(library.Folder(), [&] {
    frame.SendMessage(WM_COMMAND, tools[1].CommandId, 0);
    EXPECT_EQ(frame.GetPendingScriptCommand(), 45235);
    frame.OnScriptTimer(CMainFrame::kTimerScriptMenu);
  });
  EXPECT_EQ(said, "MessageBox [Greet]: Hello from the menu -> 1\n");
  EXPECT_FALSE(frame.IsScriptRunning());
  EXPECT_FALSE(library.Manager().RunMenuCommand(45234));
  EXPECT_NE(library.LogText().find("Script error"), std::string::npos) << library.LogText();
}

// The program's own scripts, as the build puts them into the shared
// folder's "system" folder: read only, each descriptor loads, each source
// loads in the scripting engine (the language checks it whole).
TEST(ScriptLibrary, TheProgramsOwnScriptsLoadAndTheirSourcesRead) {
  testsupport::TestFolder registry;
  CRegisteredLibraryForTesting registered(registry.Posix("classes.reg"));
  const std::string folder = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/Scripts/system";
  // Counted so that a folder without descriptors fails the test instead of passing with nothing
  // checked.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".baix") continue;
    ++count;
    const std::optional<std::u16string> path = plat::ToWindowsPath(entry.path().string());
    ASSERT_TRUE(path);
    CRKScriptManager::SScriptInfo info;
    EXPECT_TRUE(CRKScriptManager::LoadXMLFile(CString(path->c_str()), info, u"en")) << entry.path();
    EXPECT_FALSE(info.Name.IsEmpty()) << entry.path();
    EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none)
        << entry.path() << " is read only";
    // The Application object's members are the scripts' global names.
    CApplication* application = nullptr;
    // Each script gets its own object and engine, so none can load by leaning on names left by an
    // earlier one. The sources are only loaded, not run.
    ASSERT_EQ(CApplication::CreateApplicationObject(&application), S_OK);
    plat::script::Engine engine;
    engine.SetApplicationClass(static_cast<IApplication*>(application));
    IDispatch* module = nullptr;
    EXPECT_EQ(engine.LoadModule(info.SourceFile, &module), S_OK) << scriptlib::Utf8(engine.LastError().text);
    // A failed load may leave the module null, and the expectation above does not stop the test,
    // so the pointer is tested before its reference is released.
    if (module) module->Release();
    application->Release();
  }
  EXPECT_GT(count, 0);
}
