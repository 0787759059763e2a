#pragma once
// What the tests of the tasks share: the program around a main frame (the
// application object, the resource file with the tasks' texts, the frame as
// the main window) from the application-event tests, an engine over a
// catalogue the test writes, lent to the application so that tasks made now
// work through it, and looks at the frame's busy state and at the
// catalogue's queue rows.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "ui/XTPStatusBar.h"

namespace taskstest {

// Titles VXR_TEST_T1 .. VXR_TEST_T11: "T1" .. "T11".
inline std::string TitleStrings() {
  std::string strings;
  for (int i = 1; i <= 11; ++i) {
    const std::string n = std::to_string(i);
    strings += appevents::String(("VXR_TEST_T" + n).c_str(), ("T" + n).c_str());
  }
  return strings;
}

// The tasks' texts, each its own id where a test reads it back.
inline std::string Strings() {
  using appevents::String;
  return String("VXR_TASKMAN_MENU_UNDO", "Undo {0}") + String("VXR_TASKMAN_MENU_UNDO_NOAVAIL", "Nothing to undo") +
         String("VXR_MAINFRAME_STATUSBAR_UNDO", "Undoing") +
         String("VXR_MAINFRAME_STATUSBAR_TASKMAN_PURGE", "Purging the undo history") +
         String("VXR_TASKMAN_RELATIONS", "Maintenance") +
         String("VXR_CACHEMANMAGER_PURGEREBUILD_DIALOG_HEADLINE", "Purging cached images") +
         String("VXR_TEST_RENAME", "Rename of IMG_1.jpg") + String("VXR_TEST_N", "N") + String("VXR_TEST_F", "F") +
         TitleStrings();
}

inline std::string Messages() {
  return "<msg resid=\"VXR_MSG_ERR_RUNTIME\"><m xml:lang=\"x-default\"><cap>The operation failed</cap></m></msg>";
}

// Whether the frame's busy pane is up: the first rise of the busy count
// shows it, and only the frame's timer, which these tests never let run,
// takes it down again.
inline bool BusyPaneShown(CMainFrame& frame) {
  return frame.GetStatusBar()->FindPane(CMainFrame::kPaneBusy)->IsVisible() != FALSE;
}
inline void HideBusyPane(CMainFrame& frame) { frame.GetStatusBar()->FindPane(CMainFrame::kPaneBusy)->SetVisible(FALSE); }

// The program and its frame, and an engine over a catalogue of the given
// files in three folders (folder 1 the top one, 2 and 3 below it; file n in
// folder (n - 1) % 3 + 1), its cache folder in the test's folder, lent to
// the application. shape changes each file's record before it is written; a
// family's tests add the texts and messages of their own.
struct Catalogued {
  explicit Catalogued(UINT fileCount = 0, const std::function<void(CRKCatFile5&)>& shape = {},
                      const std::string& moreStrings = {}, const std::string& moreMessages = {},
                      const std::function<void(testsupport::ResourceFile&)>& resources = {})
      : framed(Strings() + moreStrings, Messages() + moreMessages, resources) {
    ready = framed.ready;
    if (!ready || fileCount == 0) return;
    engine = std::make_unique<CRKEngine5>(&log, nullptr, &fs);
    engine->VXPGetProperty(1100)->SetString(CString(framed.folder.Win(u"cache").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    engine->VXPGetProperty(CRKEngine5::eOptETPath)
        ->SetString(CString(framed.folder.Win(u"no-tool\\exiftool").c_str()));
    const CString path(framed.folder.Win(u"tasks.rkd5").c_str());
    ready = engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) == 10001u;
    engine->Close(nullptr, 0);
    {
      CRKSQLite db;
      ready = ready && db.Open(path.GetString(), 1, false, true, true, 10) == 0 &&
              testsupport::WriteCatalogFixture(db, fileCount, 3, 0, shape);
    }
    ready = ready && engine->Open(path, nullptr, 0, false, true, false) == 10001u;
    ready = ready && (engine->CacheManager() || engine->InitCacheManager());
    // The workers stay idle, so that what the tasks queue stays in the table.
    if (ready) engine->UpdateQueue().Enable(false);
    framed.program.App().LendEngineForTesting(engine.get());
  }
  ~Catalogued() {
    framed.program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  CMainFrame& Frame() { return framed.frame; }

  appevents::Framed framed;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;
};

// The rows of the update queue as (file, type, flags), in that order.
using QueueRow = std::tuple<UINT, UINT, UINT>;
inline std::vector<QueueRow> QueueRows(CRKEngine5& engine) {
  std::vector<QueueRow> rows;
  CRKSQLite::CStatement statement(&engine.DB());
  if (statement.Prepare(u"SELECT oid, type, flags FROM updqueue ORDER BY oid, type") != 0) return rows;
  for (int step = statement.Execute(); step == 100; step = statement.Step())
    rows.emplace_back(static_cast<UINT>(statement.GetInt(0)), static_cast<UINT>(statement.GetInt(1)),
                      static_cast<UINT>(statement.GetInt(2)));
  return rows;
}

// The state bits of the file's record that the tasks touch: 1024 pending,
// 2048 pending metadata.
inline UINT PendingBits(CRKEngine5& engine, UINT file) {
  CRKCatFile5 record;
  if (engine.GetFile(file, &record) != 10001u) return 0xFFFFFFFFu;
  return (record.GetPending() ? 1024u : 0u) | (record.GetPendingMetadata() ? 2048u : 0u);
}

}  // namespace taskstest
