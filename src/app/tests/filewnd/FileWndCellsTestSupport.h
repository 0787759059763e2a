/*
 * Builds a small program with a catalogue and a file window, so that tests can send notices and
 * commands and check menus, texts and calls to the viewer. CommandIds is the one table behind the
 * id map and the commands, and AddMenus writes both, with the menus, while Catalogue constructs
 * its program. A test makes the Catalogue first, because Window needs its engine and borrows the
 * connection of the user's settings store. Neither constructor reports failure except through its
 * ready flag, which has to be checked before use. What the window asks of the viewer ends in the
 * list kept by ViewerHost.
 */
#pragma once
// What the tests of the cells' notices, the file commands, the tips and
// the context menus share: the window's menus, the commands they hold and
// the texts the window asks for, written into the program's resource
// file; a catalogue of the seven versioned files (1 -> 2 -> 3, 4 -> 5; 6
// and 7 alone) with its rating and label tags; and the file window over it
// in a host that records what reaches the viewer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/RKFileGroup.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "src/app/tests/tasks/VersionedCatalog.h"
#include "testsupport/ResourceFiles.h"
#include "ui/PopupMenusTesting.h"

namespace cellstest {

// The window's menus and their commands, by resource id and number.
inline const std::vector<std::pair<std::string, long long>>& CommandIds() {
  // AddMenus takes both number and text from this table, so a command added to a menu below needs
  // a row here too. The prefix matters: IDM_ rows are menus and get a number but no command.
  static const std::vector<std::pair<std::string, long long>> ids = {
      {"ID_CMD_FILE_INFO", 45508},        {"ID_CMD_FWT_CATEGORY_ONLY", 45511}, {"ID_CMD_FILE_RESETCUSTOMSORT", 45512},
      {"ID_CMD_FWT_NOT_TIMELINE", 45514}, {"ID_CMD_FILE_OPEN", 45516},        {"ID_CMD_FILE_OPEN_NAMED", 45517},
      {"ID_CMD_RATING_1", 45542},         {"ID_CMD_RATING_2", 45543},         {"ID_CMD_LABEL_NONE", 45549},
      {"ID_CMD_LABEL_NEXT", 45550},       {"ID_CMD_LABEL_1", 45552},          {"ID_CMD_FWT_COLLECTION_ONLY", 45621},
      {"ID_CMD_VERSION_SELECTALL", 45648}, {"ID_CMD_VERSION_GOTO_MASTER", 45644}, {"ID_CMD_VERSION_OPEN_MASTER", 45646},
      {"ID_CMD_VERSION_VIEWER", 45647},   {"ID_CMD_STACK_SELECT", 45654},     {"ID_CMD_STACK_SETTOP", 45656},
      {"ID_CMD_STACK_SETCOLOR", 45658},   {"ID_CMD_STACK_RESETCOLOR", 45659}, {"ID_CMD_STACK_VIEWER", 45662},
      {"ID_CMD_FOLDER_SETTHUMBNAIL", 45490}, {"ID_CMD_SCRIPT_PH", 45233},
      {"IDM_FWT_CELL", 40091},            {"IDM_FWT_KEYITEM", 40103},         {"IDM_FWT_EMPTY", 40105},
      {"IDM_FWT_RATING", 40094},          {"IDM_FWT_SETTHUMB", 40104},        {"IDM_FWT_STACKCOUNTER", 40109},
      {"IDM_FWT_VERSIONCOUNTER", 40110},  {"IDM_FWT_LABELS", 40190},
  };
  return ids;
}

// The texts go into the XML as they are, so a caller has to escape characters such as an
// ampersand. The hotkey attribute is left out altogether when no key is given.
inline std::string Cmd(const std::string& id, const std::string& text, const std::string& hotkey = {}) {
  return "<cmd resid=\"" + id + "\"><c xml:lang=\"x-default\"" + (hotkey.empty() ? "" : " hotkey=\"" + hotkey + "\"") +
         ">" + text + "</c></cmd>";
}

// {"A", "-", "B"} becomes item A, a separator and item B.
inline std::string Items(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += id == "-" ? "<separator/>" : "<item>" + id + "</item>";
  return out;
}

// The id is also the visible name, so a test can tell which menu it got. The inner part may itself
// hold a Menu, which makes it a sub-menu.
inline std::string Menu(const std::string& id, const std::string& inner) {
  return "<menu resid=\"" + id + "\"><name><n xml:lang=\"x-default\">" + id + "</n></name>" + inner + "</menu>";
}

// The program's file gets the ids, the commands (each its id as text; the
// named open "Open with {0}", the first label a hot key) and the menus.
inline void AddMenus(testsupport::ResourceFile& file) {
  // Each section is read and extended rather than written afresh, so the entries the program
  // itself needs remain.
  std::string ids = file.Section("id_map");
  for (const auto& [id, number] : CommandIds())
    ids += "<rid resid=\"" + id + "\">" + std::to_string(number) + "</rid>";
  file.Set("id_map", ids);
  std::string commands = file.Section("command_table") + "<command_group>";
  for (const auto& [id, number] : CommandIds()) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    if (id.rfind("IDM_", 0) == 0) continue;
    if (id == "ID_CMD_FILE_OPEN_NAMED")
      commands += Cmd(id, "Open with {0}");
    else if (id == "ID_CMD_VERSION_OPEN_MASTER")
      commands += Cmd(id, "Master in {0}");
    else if (id == "ID_CMD_LABEL_1")
      commands += Cmd(id, id, "Alt+1");
    else
      commands += Cmd(id, id);
  }
  file.Set("command_table", commands + "</command_group>");
  // The same sub-menu is put into both the cell and the key item menu.
  const std::string labels = Menu("IDM_FWT_LABELS", Items({"ID_CMD_LABEL_NONE", "ID_CMD_LABEL_NEXT"}));
  const std::string cell = Items({"ID_CMD_FILE_OPEN", "ID_CMD_FWT_CATEGORY_ONLY", "ID_CMD_FILE_RESETCUSTOMSORT",
                                  "ID_CMD_FWT_NOT_TIMELINE", "ID_CMD_FWT_COLLECTION_ONLY", "-", "ID_CMD_STACK_SETTOP",
                                  "ID_CMD_STACK_SETCOLOR", "ID_CMD_STACK_RESETCOLOR", "ID_CMD_VERSION_VIEWER",
                                  "ID_CMD_SCRIPT_PH"});
  file.Set("menu_table",
           file.Section("menu_table") + Menu("IDM_FWT_CELL", cell + labels) + Menu("IDM_FWT_KEYITEM", Items({"ID_CMD_FILE_OPEN"}) + labels) +
               Menu("IDM_FWT_EMPTY", Items({"ID_CMD_FILE_RESETCUSTOMSORT", "ID_CMD_SCRIPT_PH"})) +
               Menu("IDM_FWT_RATING", Items({"ID_CMD_RATING_1", "ID_CMD_RATING_2"})) +
               Menu("IDM_FWT_SETTHUMB", Items({"ID_CMD_FOLDER_SETTHUMBNAIL"})) +
               Menu("IDM_FWT_STACKCOUNTER", Items({"ID_CMD_STACK_SELECT", "ID_CMD_STACK_VIEWER"})) +
               Menu("IDM_FWT_VERSIONCOUNTER",
                    Items({"ID_CMD_VERSION_SELECTALL", "ID_CMD_VERSION_GOTO_MASTER", "ID_CMD_VERSION_VIEWER"})));
}

inline std::string Strings() {
  using appevents::String;
  // The texts with {0} take an inserted detail and the plain ones do not, so a test can see from
  // the tip whether a detail was filled in.
  return String("VXR_INFOPOPUP_FILEWND_DBLCLICK", "Double-click") +
         String("VXR_INFOPOPUP_FILEWND_DBLCLICK_NONE", "No double-click action") +
         String("VXR_INFOPOPUP_FILEWND_RELCOUNTERCLICK", "Version counter") +
         String("VXR_INFOPOPUP_FILEWND_STACKCOUNTERCLICK", "Stack counter") +
         String("VXR_INFOPOPUP_VIEWER_SINGLESEL", "All files") +
         String("VXR_FILEWNDICONS_WRITEBACK", "Pending: {0}") +
         String("VXR_FILEWNDICONS_WRITEBACK_ERROR", "Write-back failed") +
         String("VXR_FILEWNDICONS_WRITEBACK_ERROR_INFO", "Write-back failed: {0}") +
         String("VXR_FILEWNDICONS_READ_ERROR", "Read failed") +
         String("VXR_FILEWNDICONS_READ_ERROR_INFO", "Read failed: {0}");
}

inline std::string Messages() {
  // Each message has its own id as its text, so what was asked can be recognised by id.
  return mbedittest::Message("VXR_MSG_FILEWND_OPEN_STACK_IN_VIEWER", "VXR_MSG_FILEWND_OPEN_STACK_IN_VIEWER") +
         mbedittest::Message("VXR_MSG_FILEWND_FILEDEL_PROMPT_REJECT", "VXR_MSG_FILEWND_FILEDEL_PROMPT_REJECT") +
         mbedittest::Message("VXR_MSG_RELATIONS_DELETE_COLLAPSED_MASTER", "VXR_MSG_RELATIONS_DELETE_COLLAPSED_MASTER") +
         mbedittest::Message("VXR_MSG_FILEWND_FILERENAME", "VXR_MSG_FILEWND_FILERENAME");
}

// A host that notes what reaches the viewer.
class ViewerHost : public filewndtest::Host {
 public:
  // When sorted is false, store and group are 0 only as fillers. Check sorted before reading them.
  struct Viewed {
    std::vector<UINT> ids;
    UINT focus = 0;
    bool sorted = false;
    int store = 0, group = 0;
    int activation = 0;
  };
  void OpenInViewer(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext,
                    int nActivation) override {
    // The sort context may be null. Otherwise its first two numbers are copied here, so the record
    // does not depend on the caller's array after the call.
    viewed.push_back({fileIds, nFocusFileId, pSortContext != nullptr, pSortContext ? pSortContext[0] : 0,
                      pSortContext ? pSortContext[1] : 0, nActivation});
  }
  std::vector<Viewed> viewed;
};

// The seven versioned files in the program with the window's resources.
struct Catalogue {
  // count files; shape changes their records; links replace the version chains.
  explicit Catalogue(UINT count = versionedtest::kFiles, const std::function<void(CRKCatFile5&)>& shape = {},
                     const std::vector<std::pair<UINT, UINT>>& links = {{1, 2}, {2, 3}, {4, 5}})
      : program(count, shape, Strings(), Messages(), [](testsupport::ResourceFile& file) { AddMenus(file); }) {
    // The links are tried only when the program came up, since the engine is dereferenced for
    // them.
    ready = program.ready && versionedtest::LinkVersionPairs(*program.engine, links);
    if (!ready) return;
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    // Tag constants count from 1 and the list from 0, hence the - 1.
    sfvtest::PutTags(*program.engine,
                     {tags[sfvtest::kError - 1], tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
    versionedtest::SetPropagate(*program.engine, false);
    // A file window is active only while the frame shows the database view.
    program.Frame().SetDatabaseViewShownForTesting(true);
    // A fatal assertion inside a void helper leaves only that helper, not this constructor, so
    // failures are picked up here. The task manager is started last, and only over a complete
    // catalogue.
    ready = !::testing::Test::HasFatalFailure() && program.framed.program.App().StartTaskManagerForTesting();
  }
  CRKEngine5& Engine() { return *program.engine; }
  COrvidaApp& App() { return program.framed.program.App(); }
  CMainFrame& Frame() { return program.Frame(); }
  taskstest::Catalogued program;
  bool ready = false;
};

// The file window over every file of the catalogue as one folder, with
// the relation states a load would give.
struct Window {
  Window(CRKEngine5& engine, UINT count = versionedtest::kFiles) {
    VXSettingsStore::DBIDInstance()->SetUserName(u"ann");
    // The database's part shares the user store's connection, so that store must be open before a
    // Window is made.
    ready = VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    ready = ready && host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                   CRect(0, 0, 640, 480), nullptr, 0);
    // The window object is made even if an earlier step failed, because the calls below and the
    // destructor's order count on it. A failure shows only in ready.
    window = std::make_unique<VXFileWnd>(3, &host);
    ready = ready && window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host, 100);
    window->SetActive(true);
    Load(engine, count, VXFileWnd::eKindFolder);
  }
  // The file window goes before the host it was given as parent. The database's part is one shared
  // instance that outlives this object, so its id is cleared and it is closed for the next user.
  ~Window() {
    window.reset();
    host.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // May be called again to show the same files as another kind. It can turn ready false but never
  // back to true.
  void Load(CRKEngine5& engine, UINT count, int kind) {
    std::vector<CRKCatFile5> files;
    std::vector<UINT> ids;
    for (UINT id = 1; id <= count; ++id) {
      CRKCatFile5 file;
      // Any answer but 10001 clears ready, and the remaining files are then not read. A record is
      // still added for each id, so files and ids keep the same length.
      ready = ready && engine.GetFile(id, &file) == 10001u;
      files.push_back(file);
      ids.push_back(id);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window->LoadForTesting(group, files, kind, 1, CBitVector());
    for (VXFileWndItem* item : window->GetItems()) {
      const UINT id = item->m_nFileID;
      // The states follow the default chains: 1 has versions, 2 has versions and is one, 3 is one;
      // 4 has versions and 5 is one; 6 and 7 get 0. They are fixed here, so a Catalogue built with
      // other links does not change them. They are set after loading, on the items it made, and
      // again at each Load.
      item->m_nRelationState = (id == 1 || id == 2 || id == 4 ? VXFileWndItem::eRelHasVersions : 0) |
                               (id == 2 || id == 3 || id == 5 ? VXFileWndItem::eRelVersion : 0);
    }
  }
  // Returns null when no item shows the file, so check before use.
  VXFileWndItem* Item(UINT file) const {
    for (VXFileWndItem* item : window->GetItems())
      if (item->m_nFileID == file) return item;
    return nullptr;
  }
  // Old selection and focus are cleared first, so the result does not depend on earlier steps.
  // Select({2, 3}) focuses 2, Select({2, 3}, 3) focuses 3, and an empty list leaves nothing
  // selected or focused.
  void Select(const std::vector<UINT>& ids, UINT focus = 0) {
    window->ClearSelection();
    window->ClearFocus(false);
    if (!ids.empty()) window->SelectFileIds(ids, focus ? focus : ids.front());
  }
  std::vector<UINT> Selected() const {
    std::vector<UINT> ids;
    window->GetSelectedFileIds(ids, false);
    return ids;
  }

  // Declared before the window, so that it is destroyed after the window that points to it.
  ViewerHost host;
  std::unique_ptr<VXFileWnd> window;
  bool ready = false;
};

// The texts of a menu's entries, "-" for a separator, a sub-menu as "[...]".
inline std::vector<std::string> Texts(const std::vector<plat::ui::MenuEntryForTesting>& entries) {
  std::vector<std::string> texts;
  // Sub-menus are not entered; call this again on their popup entries. A sub-menu without entries
  // appears as plain text, without brackets. A shortcut follows a tab, as in ID_CMD_LABEL_1, tab,
  // Alt+1.
  for (const auto& entry : entries) {
    if (entry.separator)
      texts.push_back("-");
    else if (!entry.popup.empty())
      texts.push_back("[" + plat::ToUtf8(entry.text) + "]");
    else
      texts.push_back(plat::ToUtf8(entry.text) + (entry.shortcut.empty() ? "" : "\t" + plat::ToUtf8(entry.shortcut)));
  }
  return texts;
}

}  // namespace cellstest
