// The application's script services on the offscreen platform, with the
// program's object library registered and its Application object made:
// the application script ("user\orvida5.bas" of the scripts folder) is
// loaded as a module through the editor control of the script IDE window,
// which is made hidden for it; a missing file is no failure and makes no
// window, a file the engine refuses is one (logged, the editor shown with
// the error); disabling lets the script go.
#include <gtest/gtest.h>

#include <string>

#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/scripting/ScriptLibrary.h"
#include "testsupport/FreshProcess.h"

TEST(ScriptModules, TheApplicationScriptLoadsThroughTheHiddenScriptEditor) {
  if (!testsupport::InFreshProcess()) return;
  scriptlib::Library library;
  ASSERT_TRUE(library.Ready());
  apptest::RegisteredLibrary registered(library.Folder());
  ASSERT_TRUE(registered.Registered());
  library.App().CreateApplicationObjectForTesting();
  ASSERT_NE(library.App().GetApplicationObject(), nullptr);
  struct Case {
    const char* name;
    const char* source;  // null: no file
    bool result, loaded;
    const char* logged;
  } cases[] = {
      {"no file", nullptr, true, false, ""},
      {"a sound script", "Sub Main\r\nEnd Sub\r\n", true, true, "Scripting: Application script loaded successfully from"},
      {"a script the engine refuses", "Sub Main\r\n  If\r\nEnd Sub\r\n", false, false,
       "Scripting: No application script found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(library.Posix("user/orvida5.bas"));
    if (c.source) library.Write("user/orvida5.bas", c.source);
    EXPECT_EQ(library.App().EnableAppScript(true), c.result);
    EXPECT_EQ(library.App().IsAppScriptLoaded(), c.loaded);
    EXPECT_NE(library.LogText().find(c.logged), std::string::npos) << library.LogText();
    EXPECT_EQ(library.Frame().GetScriptHost() != nullptr, c.source != nullptr);
    // The editor shows itself for an error, as it does for every error of the engine.
    EXPECT_EQ(library.Frame().IsScriptIDEVisible(), c.source && !c.result);
  }
  library.Write("user/orvida5.bas", "Sub Main\r\nEnd Sub\r\n");
  ASSERT_TRUE(library.App().EnableAppScript(true));
  ASSERT_TRUE(library.App().IsAppScriptLoaded());
  EXPECT_TRUE(library.App().EnableAppScript(false));
  EXPECT_FALSE(library.App().IsAppScriptLoaded());
  library.Frame().CloseScriptIDE();
  library.App().ReleaseApplicationObjectForTesting();
}
