// orvida-web's entry: the signals and the data folders are settled before
// any library looks at them, then the run's steps (WebHost.h).
#include "src/webhost/WebHost.h"
#include "src/webhost/WebHostSystem.h"

namespace {

webhost::CWebHost* g_webHost = nullptr;

void WebHostOnStopSignal() {
  if (g_webHost) g_webHost->RequestStop();
}

}  // namespace

int main(int argc, char** argv) {
  webhost::LimitHeapArenas();
  // The build's share folder first, so that the web services find their
  // application-data folder (and its schema) there; set before the first
  // thread, as every variable of the process is.
  webhost::PrependDataDir(webhost::ProgramFolder() + "/../share");
  webhost::WatchStopSignals(&WebHostOnStopSignal);
  int exitCode = webhost::kExitUsage;
  std::optional<webhost::Options> options = webhost::ParseCommandLine(argc, argv, exitCode);
  if (!options) return exitCode;
  webhost::CWebHost host(std::move(*options));
  g_webHost = &host;
  const int code = host.Run();
  g_webHost = nullptr;
  return code;
}
