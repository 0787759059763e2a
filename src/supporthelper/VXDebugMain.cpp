// VXDEBUG's entry: the program's strings are registered and the GUI
// started, then the application object does all its work in InitInstance,
// which answers FALSE, so the program ends when it returns. Its version
// record is the release's (cmake/ModuleVersion.cpp), which names the report.
#include <string>
#include <vector>

#include "src/supporthelper/VXDebugApp.h"
#include "src/supporthelper/VXDebugDlg.h"
#include "ui/Gui.h"
#include "win32/Afx.h"

int main(int argc, char** argv) {
  plat::RegisterStringResource(nullptr, CVXDebugDlg::kAboutText, u"&About VXDebug...");
  // Without a display the start has said why: the program ends with an error.
  if (!plat::ui::StartGui(std::vector<std::string>(argv, argv + argc))) return 1;
  {
    CVXDebugApp app;
    app.InitInstance();
    app.ExitInstance();
  }
  plat::ui::StopGui();
  // Every way this program ends once its GUI runs is a normal end: what
  // stops it before the dialog stops it silently by design, and the frame's
  // exit code would be whatever message the dialog's loop handled last.
  return 0;
}
