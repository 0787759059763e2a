#pragma once
// orvida-web: makes or opens one catalogue, scans the folders it is given
// into it, and hosts the web services over it until SIGINT or SIGTERM.
//
//   orvida-web [--database FILE] [--config FILE] [--port PORT] [--set-password USER] [FOLDER...]
//
// A run is a list of named steps (Run); each step either goes on or ends the
// run with its exit code, having said the cause in one line on standard
// error: 2 bad command line, 3 configuration unreadable, invalid or refused,
// 4 the database is written by another program, 5 the database cannot be
// made or opened, 6 a listening address is in use, 7 any other failed
// start, 130 interrupted. --port serves on that port for this run instead
// of the configured one; the line that says where the service listens
// names every bound address.
//
// Lines go to standard error as "orvida-web: LEVEL: text" (with a time stamp
// unless a service manager's journal takes them); the service's own log is
// "$XDG_STATE_HOME/orvida/orvida-web.log". Paths on the command line are POSIX
// paths (folders may be typed in Windows form too) and are converted here, at
// the edge; every path it says is a POSIX path. The end of a scan says how
// many files it catalogued and, when there are any, how many things it could
// not catalogue, each of which the service log names.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPlugInManager.h"
#include "webservices/service/OrvidaWebServicesCW.h"
#include "win32/AfxMt.h"

namespace webhost {

enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 2,
  kExitConfig = 3,
  kExitDatabaseBusy = 4,
  kExitDatabase = 5,
  kExitAddressInUse = 6,
  kExitStart = 7,
  kExitInterrupted = 130
};

struct Options {
  std::string database;  // POSIX; empty: the default
  std::string config;    // POSIX; empty: the default
  std::string setPasswordUser;
  std::optional<LONG> port;
  bool setPassword = false;
  std::vector<std::string> folders;  // as typed: POSIX or Windows form
};

// The options, or the exit code with its line said.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode);

// "orvida-web: LEVEL: text" on standard error.
void Say(const char* level, const std::string& text);

// The plug-in manager over the build's plug-in folder.
class CWebHostPlugIns : public VXPlugInManager {
 public:
  CWebHostPlugIns() = default;
};

class CWebHost {
 public:
  explicit CWebHost(Options options);
  ~CWebHost();
  CWebHost(const CWebHost&) = delete;
  CWebHost& operator=(const CWebHost&) = delete;

  int Run();
  // From the signal watcher: cancels a scan, or ends the wait of a run.
  void RequestStop();

 private:
  // A step answers kContinue or the run's exit code.
  static constexpr int kContinue = -1;

  int FindFolders();
  int OpenServiceLog();
  int LoadConfiguration();
  int SetPassword();
  int OpenDatabase();
  int ScanFolders();
  int WaitForUpdates();
  int StartService();
  int Serve();

  int MakeConfiguration();
  CString Win(const std::string& posix) const;
  // The form of a Windows path that lines and messages show.
  static std::string Shown(const CString& windows);
  bool Stopping() const { return ::WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0; }
  // The errors the service log gained since the mark, one line each.
  void SayLoggedErrorsSince(size_t mark);
  size_t LogMark();

  Options m_options;
  std::vector<CString> m_folders;  // the folders to scan, in Windows form
  std::string m_dataHome, m_configHome, m_cacheHome, m_stateHome;
  std::string m_configPath, m_databasePath, m_logPath, m_share;
  CTZLLogfile m_log;
  COrvidaWebServices::SSettings m_settings;
  VXFileSystem m_fs;
  CWebHostPlugIns m_plugIns;
  std::unique_ptr<CRKEngine5> m_engine;
  std::unique_ptr<COrvidaWebServicesCW> m_service;
  CEvent m_stop{FALSE, TRUE};
};

}  // namespace webhost
