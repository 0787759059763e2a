// orvida-web's entry: the signals and the data folders are settled before
// any library looks at them, then the run's steps (WebHost.h).
#include "base/VXDelegate.h"
#include "src/webhost/WebHost.h"
#include "src/webhost/WebHostSystem.h"
#include "win32/Sync.h"

namespace {

webhost::CWebHost* g_webHost = nullptr;

void WebHostOnStopSignal() {
  if (g_webHost) g_webHost->RequestStop();
}

}  // namespace

int main(int argc, char** argv) {
  // A server has no user to step aside for: its workers run at its own
  // priority, and so do the metadata tools and picture loaders they start,
  // which a child takes from its starter.
  VXDelegate::SetLowestPriority(THREAD_PRIORITY_NORMAL);
  // The build's share folder first, so that the web services find their
  // application-data folder (and its schema) there; set before the first
  // thread, as every variable of the process is.
  webhost::PrependDataDir(webhost::ProgramFolder() + "/../share");
  int exitCode = webhost::kExitUsage;
  std::optional<webhost::Options> options = webhost::ParseCommandLine(argc, argv, exitCode);
  if (!options) return exitCode;
  // Before the first thread: the limit is read when a second thread first allocates.
  webhost::LimitHeapArenas(!options->folders.empty());
  webhost::WatchStopSignals(&WebHostOnStopSignal);
  webhost::CWebHost host(std::move(*options));
  g_webHost = &host;
  const int code = host.Run();
  g_webHost = nullptr;
  return code;
}
