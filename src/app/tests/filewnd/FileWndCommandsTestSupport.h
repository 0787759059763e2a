#pragma once
// What the file window's command tests share: the window in a host of its
// own over the catalogue lent to the application, and the catalogue of
// seven files with their version chains and the rating and label tags.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "ui/AfxRes.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "src/app/tests/tasks/VersionedCatalog.h"

namespace filewndtest {

// The file window in a host of its own over the catalogue lent to the
// application: the per-view settings in the program's store, every file
// of 1..count an item of one folder.
struct CommandsWindow {
  CommandsWindow(CRKEngine5& engine, UINT count) {
    VXSettingsStore::DBIDInstance()->SetUserName(u"ann");
    ready = VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    ready = ready && host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                   CRect(0, 0, 640, 480), nullptr, 0);
    window = std::make_unique<VXFileWnd>(3, &host);
    ready = ready && window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host, 100);
    window->SetActive(true);
    std::vector<UINT> ids;
    for (UINT id = 1; id <= count; ++id) ids.push_back(id);
    ready = ready && Show(engine, ids, VXFileWnd::eKindFolder, 1);
  }
  // The files as the one group of the kind and object, in their order.
  bool Show(CRKEngine5& engine, const std::vector<UINT>& ids, int kind, UINT refId) {
    std::vector<CRKCatFile5> files;
    bool read = true;
    for (UINT id : ids) {
      CRKCatFile5 file;
      read = engine.GetFile(id, &file) == 10001u && read;
      files.push_back(file);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window->LoadForTesting(group, files, kind, refId, CBitVector());
    return read;
  }
  ~CommandsWindow() {
    if (frame) frame->SetActiveViewForTesting(nullptr);
    window.reset();
    host.DestroyWindow();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  // The files selected, the first of them focused (none: no focus).
  void Select(const std::vector<UINT>& ids) {
    window->ClearSelection();
    window->ClearFocus(false);
    if (!ids.empty()) window->SelectFileIds(ids, ids.front());
  }
  // Through the main frame when there is one, as the menus and keys send them.
  void Send(UINT id) { (frame ? static_cast<CWnd*>(frame) : window.get())->SendMessage(WM_COMMAND, id, 0); }
  bool Enabled(UINT id) { return apptest::UpdateCommand(*window, id).enabled == 1; }

  filewndtest::Host host;
  std::unique_ptr<VXFileWnd> window;
  CMainFrame* frame = nullptr;  // its active view is the window
  bool ready = false;
};

// The seven files with their version chains, the rating and label tags,
// and the messages the commands ask with, each saying its own id.
struct CommandsCatalogue {
  explicit CommandsCatalogue(const std::string& moreMessages = {})
      : program(versionedtest::kFiles, {}, {},
                mbedittest::Message("VXR_MSG_FILEOP_REMOVEFILE", "VXR_MSG_FILEOP_REMOVEFILE") + moreMessages) {
    ready = program.ready && versionedtest::LinkVersions(*program.engine);
    if (!ready) return;
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    sfvtest::PutTags(*program.engine, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
    ready = !::testing::Test::HasFatalFailure();
  }
  CRKEngine5& Engine() { return *program.engine; }
  taskstest::Catalogued program;
  bool ready = false;
};

// The catalogue in a window whose frame sends the commands; Undo is the frame's.
struct TaskCommands {
  explicit TaskCommands(const std::string& messages = {}) : db(messages) {
    ready = db.ready && db.program.framed.program.App().StartTaskManagerForTesting();
    if (!ready) return;
    window = std::make_unique<filewndtest::CommandsWindow>(db.Engine(), versionedtest::kFiles);
    ready = window->ready;
    window->frame = &db.program.Frame();
    window->frame->SetActiveViewForTesting(window->window.get());
  }
  CRKEngine5& Engine() { return db.Engine(); }
  CRKTaskManager& Manager() { return *db.program.framed.program.App().GetTaskManager(); }
  bool Undo() {
    const DWORD before = Manager().UndoQueueLength();
    window->Send(ID_EDIT_UNDO);
    return Manager().UndoQueueLength() + 1 == before;
  }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(db.program.framed.folder, calls); }

  filewndtest::CommandsCatalogue db;
  std::unique_ptr<filewndtest::CommandsWindow> window;
  bool ready = false;
};

}  // namespace filewndtest
