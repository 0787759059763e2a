#pragma once
// A CUPS server of the test's own: Debian's cupsd in the foreground as the
// test's user on 127.0.0.1 at a free port, with its ServerRoot, spool, cache
// and state in a temporary folder and a ServerBin whose one back-end is a
// capture script: each job's file lands in the capture folder as
// job-<id>.pdf, beside job-<id>.options with the job's copies and options.
// One raw queue ("Capture") on it, the server's default. With a file "hold"
// in the capture folder, a job's back-end reports the tray empty and waits
// for a file "release" there. The server is
// killed with the object (and with the test process, should that die).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TestFolder.h"

namespace printtest {

class CupsTestServer {
 public:
  static constexpr const char* kCupsd = "/usr/sbin/cupsd";
  static constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
  static bool Installed() { return ::access(kCupsd, X_OK) == 0 && ::access(kLpadmin, X_OK) == 0; }

  CupsTestServer() {
    for (const char* sub : {"root", "spool", "spool/tmp", "cache", "state", "logs", "bin/backend", "bin/daemon", "capture"})
      std::filesystem::create_directories(m_folder.Posix(sub));
    // cupsd starts back-ends through its helpers (cups-exec) in ServerBin.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/cups/daemon", ec))
      std::filesystem::create_symlink(e.path(), m_folder.Posix("bin/daemon/" + e.path().filename().string()), ec);
    WriteBackend();
    // A port that was free when asked may be taken before cupsd binds it: try another.
    for (int attempt = 0; attempt < 3 && !m_ready; ++attempt) {
      m_port = testsupport::FreeLoopbackPort();
      WriteConfiguration();
      m_ready = Launch() && Answers();
      if (!m_ready) Kill();
    }
    m_ready = m_ready &&
              Run({kLpadmin, "-h", Address(), "-p", "Capture", "-E", "-v", "capture:/jobs", "-m", "raw"}) &&
              Run({kLpadmin, "-h", Address(), "-d", "Capture"});
  }
  ~CupsTestServer() { Kill(); }
  CupsTestServer(const CupsTestServer&) = delete;
  CupsTestServer& operator=(const CupsTestServer&) = delete;

  bool Ready() const { return m_ready; }
  // A second queue ("Margins") whose printer keeps margins of a quarter inch
  // left and right and half an inch at top and bottom on A4 and Letter, as
  // its PPD file tells.
  bool AddQueueWithMargins() const {
    m_folder.Write("margins.ppd",
                   "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                   "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"MARGINS.PPD\"\n"
                   "*Manufacturer: \"Test\"\n*Product: \"(Margins)\"\n*ModelName: \"Test Margins\"\n"
                   "*ShortNickName: \"Test Margins\"\n*NickName: \"Test Margins\"\n*PSVersion: \"(3010.000) 0\"\n"
                   "*LanguageLevel: \"3\"\n*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n"
                   "*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
                   "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
                   "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                   "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                   "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
                   "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                   "*PageRegion Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
                   "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
                   "*ImageableArea Letter/Letter: \"18 36 594 756\"\n*DefaultPaperDimension: A4\n"
                   "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Letter/Letter: \"612 792\"\n");
    return Run({kLpadmin, "-h", Address(), "-p", "Margins", "-E", "-v", "capture:/margins", "-P",
                m_folder.Posix("margins.ppd")});
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
  std::string Log() const { return m_folder.Read("logs/error_log"); }
  std::string CaptureFolder() const { return m_folder.Posix("capture"); }
  // The jobs' files that have arrived, sorted.
  std::vector<std::string> Jobs() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(CaptureFolder()))
      if (e.path().extension() == ".pdf") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Options(int job) const { return m_folder.Read("capture/job-" + std::to_string(job) + ".options"); }
  // Holds the server (it accepts connections and answers nothing) or lets it go on.
  // Held: once the kernel shows it stopped, so that no request slips through.
  bool Hold() const {
    ::kill(m_pid, SIGSTOP);
    return testsupport::Eventually([&] {
      std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
      std::string pid, name, state;
      stat >> pid >> name >> state;
      return state == "T" || state == "t";
    });
  }
  void Resume() const { ::kill(m_pid, SIGCONT); }

  // Runs a program to its end; true when it exited with 0.
  bool Run(const std::vector<std::string>& argv) const {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int log = ::open(m_folder.Posix("logs/tools.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(log);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  void WriteBackend() const {
    const std::string capture = m_folder.Posix("capture");
    const std::string backend = m_folder.Posix("bin/backend/capture");
    // The file arrives under a temporary name and is renamed when whole.
    m_folder.Write("bin/backend/capture",
                   "#!/bin/sh\n"
                   "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Test capture\"'; exit 0; fi\n"
                   "dir='" + capture + "'\n"
                   // While the test holds the printer, the job tells of an empty tray and waits.
                   // The back-end is cupsd's child, the test's peer: its poll for "release" only
                   // paces it (a shell script has no other way to hear the test); the test
                   // itself awaits the queue's state and the job file.
                   "if [ -f \"$dir/hold\" ]; then echo 'STATE: +media-empty-error' >&2;\n"
                   "  while [ ! -f \"$dir/release\" ]; do sleep 0.05; done; fi\n"  // paces the peer's poll only
                   "if [ $# -ge 6 ]; then cp \"$6\" \"$dir/job-$1.part\" || exit 1; else cat > \"$dir/job-$1.part\" || exit 1; fi\n"
                   "printf 'copies=%s %s\\n' \"$4\" \"$5\" > \"$dir/job-$1.options\"\n"
                   "mv \"$dir/job-$1.part\" \"$dir/job-$1.pdf\"\n");
    // Mode 0700: a cupsd run as root runs it as root too, so it can write the test's folder.
    ::chmod(backend.c_str(), 0700);
  }

  void WriteConfiguration() const {
    const std::string port = std::to_string(m_port);
    m_folder.Write("root/cupsd.conf",
                   "Listen 127.0.0.1:" + port +
                       "\nLogLevel debug\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n");
    auto at = [&](const char* sub) { return m_folder.Posix(sub); };
    m_folder.Write("root/cups-files.conf", "ServerRoot " + at("root") + "\nServerBin " + at("bin") +
                                               "\nDataDir /usr/share/cups\nRequestRoot " + at("spool") +
                                               "\nTempDir " + at("spool/tmp") + "\nCacheDir " + at("cache") +
                                               "\nStateDir " + at("state") + "\nAccessLog " + at("logs/access_log") +
                                               "\nErrorLog " + at("logs/error_log") + "\nPageLog " +
                                               at("logs/page_log") + "\n");
  }

  bool Launch() {
    const std::string conf = m_folder.Posix("root/cupsd.conf");
    const std::string files = m_folder.Posix("root/cups-files.conf");
    const char* argv[] = {kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
    const int log = ::open(m_folder.Posix("logs/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
      // Gone with the test process, however that ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execv(argv[0], const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(log);
    return m_pid > 0;
  }

  // Until the server accepts connections, or has ended.
  bool Answers() {
    bool ended = false;
    const bool up = testsupport::Eventually([&] {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        ended = true;
        m_pid = -1;
        return true;
      }
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(m_port));
      const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      return connected;
    });
    return up && !ended;
  }

  void Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGCONT);
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
  }

  testsupport::TestFolder m_folder;
  int m_port = 0;
  pid_t m_pid = -1;
  bool m_ready = false;
};

}  // namespace printtest
