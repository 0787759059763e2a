// RKPackAndGo5's entry: the program's version resource is registered, the
// GUI started (the start-up's boxes need it), then the application object
// runs as MFC's frame runs one: start-up, and shutdown when it answers FALSE.
#include <string>
#include <vector>

#include "src/packandgo/OrvidaApp.h"
#include "ui/Gui.h"
#include "win32/Paths.h"
#include "win32/Version.h"

namespace {

// The program's version, 5.8.0.3.
constexpr DWORD kPackAndGoVersionMS = (5u << 16) | 8u;
constexpr DWORD kPackAndGoVersionLS = (0u << 16) | 3u;

}  // namespace

int main(int argc, char** argv) {
  plat::RegisterResource(nullptr, VS_VERSION_INFO, RT_VERSION,
                         plat::FixedVersionBlock(kPackAndGoVersionMS, kPackAndGoVersionLS));
  // Without a display the start has said why: the program ends with an error.
  if (!plat::ui::StartGui(std::vector<std::string>(argv, argv + argc))) return 1;
  int code = 0;
  {
    COrvidaApp app;
    // A file to open: typed as a POSIX path, the program works with its Windows form.
    if (argc > 1)
      if (const auto file = plat::ToWindowsPath(argv[1])) app.SetCommandLineFile(CString(file->c_str()));
    code = app.InitInstance() ? app.Run() : app.ExitInstance();
  }
  plat::ui::StopGui();
  return code;
}
