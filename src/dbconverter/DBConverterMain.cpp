// RKDBConverter5's entry: the program's version resource and its strings
// are registered, the GUI started (the start-up's boxes need it), then the
// application object runs as MFC's frame runs one: start-up, and shutdown
// when it answers FALSE.
#include <string>
#include <vector>

#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/OrvidaApp.h"
#include "ui/Gui.h"
#include "win32/Version.h"

namespace {

// The program's version, 5.8.0.3.
constexpr DWORD kConverterVersionMS = (5u << 16) | 8u;
constexpr DWORD kConverterVersionLS = (0u << 16) | 3u;

}  // namespace

int main(int argc, char** argv) {
  plat::RegisterResource(nullptr, VS_VERSION_INFO, RT_VERSION,
                         plat::FixedVersionBlock(kConverterVersionMS, kConverterVersionLS));
  RegisterConverterStringResources();
  // Without a display the start has said why: the program ends with an error.
  if (!plat::ui::StartGui(std::vector<std::string>(argv, argv + argc))) return 1;
  int code = 0;
  {
    COrvidaApp app;
    code = app.InitInstance() ? app.Run() : app.ExitInstance();
  }
  plat::ui::StopGui();
  return code;
}
