#pragma once
// The settings a file-window benchmark's program runs on: the settings
// store in the bench's folder with the database id "bench", and the
// application's settings made (no first run). The store opens before the
// application object is made, the application's settings after; it
// closes after everything that uses it.
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "testsupport/TestFolder.h"

inline bool FileWndBenchOpenSettings(const testsupport::TestFolder& folder) {
  if (!VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true)) return false;
  VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
  VXSettingsStore::DBIDInstance()->SetDBID(u"bench");
  return true;
}

// The store closed again at the program's end, its database id first.
inline void FileWndBenchCloseSettings() {
  VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
  VXSettingsStore::DBIDInstance()->Close();
  VXSettingsStore::Instance()->Close();
}

inline void FileWndBenchPrepareApp(COrvidaApp& app) {
  app.SetFirstRunForTesting(false);
  app.CreateAppSettingsForTesting();
}
