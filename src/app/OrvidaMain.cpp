// ORVIDA5's entry and its one application object. The program's version
// resource is registered, the shell's file-type icons come from the
// desktop's icon themes (a file without a thumbnail shows its type's icon),
// the file window's HTML side panes get their template panel, a database
// file named on the command line (typed as a POSIX path) is taken in its
// Windows form, and the framework's entry runs the application object as
// MFC's does.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "gdi/ShellIcons.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/RKHTMLDialog.h"
#include "src/app/filewnd/ViewPaneFileWndHTMLHosted.h"
#include "src/app/viewer/RKPlayerWndWB.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/Sync.h"
#include "win32/Version.h"

namespace {

// The program's version, 5.8.0.3.
constexpr DWORD kOrvidaVersionMS = (5u << 16) | 8u;
constexpr DWORD kOrvidaVersionLS = (0u << 16) | 3u;

// SIGUSR1 asks for the restart command (close, then start again), taken by
// a watcher thread of its own. The end of the session (SIGTERM, SIGINT,
// SIGHUP) is the framework's; its signals are blocked before this thread
// is made, so that no thread but the framework's watcher takes them.
void OrvidaMainWatchRestartRequests() {
  sigset_t requests;
  sigemptyset(&requests);
  sigaddset(&requests, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &requests, nullptr);
  // Its watcher thread inherits the block of SIGUSR1 made just before.
  plat::ui::InstallEndSession();
  const DWORD mainThread = ::GetCurrentThreadId();
  std::thread([requests, mainThread] {
    for (;;) {
      int signal = 0;
      if (sigwait(&requests, &signal) == 0)
        ::PostThreadMessageW(mainThread, COrvidaApp::kEndRequestMessage, COrvidaApp::kEndRequestRestart, 0);
    }
  }).detach();
}

}  // namespace

COrvidaApp theApp;

int main(int argc, char** argv) {
  plat::RegisterResource(nullptr, VS_VERSION_INFO, RT_VERSION, plat::FixedVersionBlock(kOrvidaVersionMS, kOrvidaVersionLS));
  OrvidaMainWatchRestartRequests();
  plat::InstallThemedFileIcons();
  CViewPaneFileWndHTMLHosted::InstallMaker();
  CRKPlayerWndWB::InstallMaker();
  CRKHTMLDialog::AddToObjectMap();
  if (argc > 1)
    if (const auto file = plat::ToWindowsPath(argv[1])) theApp.SetCommandLineFile(CString(file->c_str()));
  return plat::ui::AfxWinMain(std::vector<std::string>(argv, argv + argc));
}
