// The steps of an orvida-web run (see WebHost.h).
#include "src/webhost/WebHost.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <stdlib.h>
#include <unistd.h>

#include "base/RKException.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/webhost/WebHostSystem.h"
#include "webservices/config/RKWSConfig.h"
#include "win32/FileApi.h"
#include "win32/MessageDigest.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/SystemInfo.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace webhost {
namespace {

// How long a run waits for another that holds the service log.
constexpr std::chrono::seconds kWebHostLogWait{30};
// What the engine is told of its user interface's idle time: a day, as the
// host has no user whose work the background workers should step aside for.
constexpr DWORD kWebHostNoUserIdleMs = 24 * 3600 * 1000;

// Says what the stop waits for once one of its steps has taken a second:
// a stop that seems to hang tells what it hangs on.
class WebHostStopWatch {
 public:
  // The thread begins with an empty m_what, so it sleeps until the first Step or the destructor
  // wakes it.
  WebHostStopWatch() : m_watcher([this] { Watch(); }) {}
  ~WebHostStopWatch() {
    {
      // The flag changes under the lock, so the watcher cannot test it, miss the notification and
      // then sleep for good while join waits.
      std::lock_guard<std::mutex> lock(m_lock);
      m_done = true;
    }
    m_wake.notify_all();
    m_watcher.join();
  }
  WebHostStopWatch(const WebHostStopWatch&) = delete;
  WebHostStopWatch& operator=(const WebHostStopWatch&) = delete;

  // Names the step that begins now and restarts its second. The counter, not the text, marks the
  // change, so two steps of the same name still count as two.
  void Step(std::string what) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_what = std::move(what);
      m_since = std::chrono::steady_clock::now();
      ++m_step;
    }
    m_wake.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_done) {
      // Remembers the step this round is about; the waits below end when m_step has moved on from
      // it, even if the wake-up itself was spurious.
      const unsigned step = m_step;
      const auto moved = [&] { return m_done || m_step != step; };
      // wait_until gives false when the deadline passes with the step unchanged, and then the line
      // is said. A step that ends after 0.4 seconds gives true and stays silent.
      if (!m_what.empty() && !m_wake.wait_until(lock, m_since + std::chrono::seconds(1), moved))
        Say("info", "stopping: waiting for " + m_what);
      // Waits without a deadline, so a step is reported once however long it lasts: one of 30
      // seconds gives a line after the first second and no more. If the step has already moved,
      // this returns at once and the loop takes up the new one.
      m_wake.wait(lock, moved);
    }
  }

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::string m_what;
  std::chrono::steady_clock::time_point m_since;
  unsigned m_step = 0;
  bool m_done = false;
  std::thread m_watcher;  // last: it starts on the members above
};

constexpr const char* kWebHostUsage =
    "usage: orvida-web [--database FILE] [--config FILE] [--port PORT] [--set-password USER] [FOLDER...]";
// The engine's codes the host tells apart.
constexpr DWORD kWebHostEngineOk = 10001;
constexpr DWORD kWebHostEngineCancelled = 10010;
constexpr DWORD kWebHostEngineLocked = 10505;

std::string WebHostUtf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// 20 letters and digits, each drawn without bias from the kernel's random bytes.
std::string WebHostNewPassword() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string password;
  while (password.size() < 20) {
    unsigned char byte = 0;
    // An empty password is the sign of failure; MakeConfiguration tests for it before it writes
    // the configuration.
    if (plat::FillRandomBytes(&byte, 1) != 0) return std::string();
    // The bytes 248 to 255 are thrown away and drawn again. Kept, they would give the first eight
    // letters a fifth chance where the other characters have four: 250 % 62 is 2, one more C.
    if (byte < 248) password += kAlphabet[byte % 62];  // 248 = 4 * 62
  }
  return password;
}

// The engine's progress callback of a create or an open: the tool's tag list
// takes seconds the first time a tool version meets a catalogue, so the line
// comes before them. Every answer is that of no callback.
int WebHostEngineProgress(VXEvent* event, DWORD_PTR) {
  if (event && event->Major() == 104 && event->Minor() == 100)
    Say("info", "reading ExifTool's tag list (once per tool version)");
  return 0;
}

// The progress of a scan: one line rewritten in place on a terminal, a line
// every 5 seconds otherwise.
struct WebHostScanProgress {
  bool terminal = IsTerminal(STDERR_FILENO);
  UINT total = 0;
  UINT files = 0;
  UINT uncatalogued = 0;
  std::chrono::steady_clock::time_point last{};

  // On a terminal the line is redrawn at each call; elsewhere calls within 5 seconds of the last
  // line are dropped unless force is set, as it is for the final count.
  void Show(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!terminal && !force && now - last < std::chrono::seconds(5)) return;
    last = now;
    std::ostringstream text;
    // The total is left out while it is still 0: "scanning: 12 files" becomes "scanning: 12 files
    // of 340" once the engine has announced it.
    text << "scanning: " << files << " files" << (total ? " of " + std::to_string(total) : std::string());
    // The carriage return goes back to the start of the line and the escape sequence clears the
    // rest of it, so a shorter text leaves no tail of the longer one before it.
    if (terminal)
      std::cerr << "\r" << text.str() << "\x1b[K" << std::flush;
    else
      Say("info", text.str());
  }
  // The engine's plain callback finds its object through the value, which carries the object's
  // address. ScanFolders keeps that object on its stack for the whole scan, so the pointer must
  // not be used after the scan returns.
  static int Callback(VXEvent* event, DWORD_PTR value) {
    auto* self = reinterpret_cast<WebHostScanProgress*>(value);
    if (event->Major() == CRKEngine5::eEventScanTotal) self->total = event->Data1();
    if (event->Major() == CRKEngine5::eEventScanFile) ++self->files;
    if (event->Major() == CRKEngine5::eEventScanDone) self->uncatalogued = event->Data1();
    self->Show(false);
    return 1;  // go on
  }
};

// The user running the program, the database user of the first
// configuration.
CString LoginName() {
  char16_t name[256];
  // GetUserNameW takes the size in characters, not bytes, with the terminating null included.
  DWORD size = sizeof name / sizeof name[0];
  if (GetUserNameW(name, &size)) return CString(name);
  // Without a login name the environment is asked, and the last resort is a fixed name, so the
  // result is never taken from a null pointer.
  const char* user = ::getenv("USER");
  return CString(plat::FromUtf8(user ? user : "orvida").c_str());
}

}  // namespace

void Say(const char* level, const std::string& text) {
  std::string stamp;
  // systemd sets this variable for a service whose output goes to the journal, which stamps the
  // lines itself; a second time in the text would only repeat it.
  if (!::getenv("JOURNAL_STREAM")) {
    char buffer[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S ", &local);
    stamp = buffer;
  }
  // Messages go to standard error, which leaves standard output to the usage text of --help.
  std::cerr << stamp << "orvida-web: " << level << ": " << text << std::endl;
}

// Gives the options, or nothing with the exit code to end with. The code is set to the usage error
// at the start, so the early returns need not set it; --help alone changes it. When options are
// returned the code has no meaning.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode) {
  Options options;
  exitCode = kExitUsage;
  // Takes the next argument as the value, whatever it looks like, and moves the caller's index
  // past it. With "--port 8090" at positions 1 and 2, i becomes 2 here and the loop goes on at 3.
  auto value = [&](int& i, const std::string& name, std::string& target) {
    if (i + 1 >= argc) {
      Say("error", "the option " + name + " needs a value; " + kWebHostUsage);
      return false;
    }
    target = argv[++i];
    return true;
  };
  bool onlyFolders = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The empty test comes before arg[0] is looked at, so an empty argument counts as a folder.
    // After "--" a folder may begin with a dash; before it, a lone "-" ends as an unknown option.
    if (onlyFolders || arg.empty() || arg[0] != '-') {
      options.folders.push_back(arg);
    } else if (arg == "--") {
      onlyFolders = true;
    } else if (arg == "--database") {
      if (!value(i, arg, options.database)) return std::nullopt;
    } else if (arg == "--port") {
      std::string port;
      if (!value(i, arg, port)) return std::nullopt;
      char* end = nullptr;
      const long number = std::strtol(port.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "80a" leaves end on the a and is
      // refused. A number too large for a long is clamped to its limit and fails the upper bound,
      // as 70000 does.
      if (port.empty() || *end != '\0' || number < 1 || number > 65535) {
        Say("error", "the port must be a number from 1 to 65535: '" + port + "'");
        return std::nullopt;
      }
      options.port = static_cast<LONG>(number);
    } else if (arg == "--config") {
      if (!value(i, arg, options.config)) return std::nullopt;
    } else if (arg == "--set-password") {
      if (!value(i, arg, options.setPasswordUser)) return std::nullopt;
      options.setPassword = true;
    } else if (arg == "--help") {
      std::cout << kWebHostUsage << "\n";
      exitCode = kExitOk;
      return std::nullopt;
    } else {
      Say("error", "unknown option '" + arg + "'; " + kWebHostUsage);
      return std::nullopt;
    }
  }
  // Tested after the loop because the folders may stand before or after the option.
  if (options.setPassword && !options.folders.empty()) {
    Say("error", "--set-password takes no folders; " + std::string(kWebHostUsage));
    return std::nullopt;
  }
  // An empty path stays empty: FindFolders and LoadConfiguration read that as the option not being
  // given and use their own defaults.
  for (std::string* path : {&options.database, &options.config})
    if (!path->empty()) *path = AbsolutePath(*path);
  return options;
}

CWebHost::CWebHost(Options options) : m_options(std::move(options)) {}

// Cleans up after a run that ended before Serve did so, for example when the service could not
// start. The service holds a plain pointer to the engine, so it is stopped and destroyed before
// the engine closes. After a full Serve both pointers are null and nothing is done.
CWebHost::~CWebHost() {
  if (m_service) m_service->Stop();
  m_service.reset();
  if (m_engine) m_engine->Close(nullptr, 0);
}

// The event is looked at while waiting for the log, scanning, waiting for updates and serving. A
// request that arrives during another step takes effect when the run next reaches one of these.
void CWebHost::RequestStop() { m_stop.SetEvent(); }

// Runs the steps in turn and stops at the first that returns something other than kContinue; that
// value is the exit code. kContinue must therefore differ from kExitOk too, as a finished password
// change ends the run with it.
int CWebHost::Run() {
  using Step = int (CWebHost::*)();
  // The order matters. The log is open before the configuration, which reports into it; the
  // configuration names the database; the password is set before the database is touched; and the
  // scan and its updates are finished before the service starts.
  static constexpr Step kSteps[] = {&CWebHost::FindFolders,   &CWebHost::OpenServiceLog,  &CWebHost::LoadConfiguration,
                                    &CWebHost::SetPassword,   &CWebHost::OpenDatabase,    &CWebHost::ScanFolders,
                                    &CWebHost::WaitForUpdates, &CWebHost::StartService,   &CWebHost::Serve};
  for (Step step : kSteps)
    if (const int code = (this->*step)(); code != kContinue) return code;
  return kExitOk;
}

std::string CWebHost::Shown(const CString& windows) { return plat::ToUtf8(plat::DisplayPath(windows.view())); }

// A path without a Windows form gives an empty text, not an error, so the failure shows in the
// call that is handed the result.
CString CWebHost::Win(const std::string& posix) const {
  const std::optional<std::u16string> windows = plat::ToWindowsPath(posix);
  return windows ? CString(windows->c_str()) : CString();
}

// Works out the default places and checks the folders typed. As this is the first step, a mistyped
// folder ends the run before a log, configuration or database is made.
int CWebHost::FindFolders() {
  m_dataHome = plat::XdgBaseFolder("XDG_DATA_HOME", ".local/share");
  m_configHome = plat::XdgBaseFolder("XDG_CONFIG_HOME", ".config");
  m_cacheHome = plat::XdgBaseFolder("XDG_CACHE_HOME", ".cache");
  m_stateHome = plat::XdgBaseFolder("XDG_STATE_HOME", ".local/state");
  m_configPath = m_options.config.empty() ? m_configHome + "/orvida/rkws_config.xml" : m_options.config;
  // The shared folder lies beside the program's folder: /opt/orvida/bin gives /opt/orvida/share.
  m_share = std::filesystem::path(ProgramFolder()).parent_path().string() + "/share";
  for (const std::string& typed : m_options.folders) {
    const std::optional<std::u16string> folder = plat::PathFromUser(plat::FromUtf8(typed));
    if (!folder) {
      Say("error", "no drive covers the folder: " + typed);
      return kExitUsage;
    }
    CString path(folder->c_str());
    if (!VXFileSystem::DirectoryExistsStatic(path)) {
      Say("error", "not a folder: " + Shown(path));
      return kExitUsage;
    }
    VXFileSystem::AppendBackslash(path);
    m_folders.push_back(path);
  }
  return kContinue;
}

// The open log doubles as the lock that keeps two runs of the same user state apart, so it comes
// before the steps that write the configuration or the database.
int CWebHost::OpenServiceLog() {
  m_logPath = m_stateHome + "/orvida/orvida-web.log";
  if (!MakeFolders(m_stateHome + "/orvida")) {
    Say("error", "the service log's folder cannot be made: " + m_stateHome + "/orvida");
    return kExitStart;
  }
  // Another run holds the log until its very end: one that is stopping
  // (a restart, a password set meanwhile) is waited for, for a while.
  const auto giveUp = std::chrono::steady_clock::now() + kWebHostLogWait;
  bool told = false;
  while (!m_log.Open(Win(m_logPath).GetString(), 5)) {
    // A sharing violation means that another run holds the file and is worth waiting for; another
    // error would not go away by waiting. The code is read right after Open, before other calls
    // can overwrite it.
    if (::GetLastError() != ERROR_SHARING_VIOLATION) {
      Say("error", "the service log cannot be opened: " + m_logPath);
      return kExitStart;
    }
    if (std::chrono::steady_clock::now() >= giveUp) {
      Say("error", "another orvida-web is running (it holds the service log " + m_logPath + "): stop it first");
      return kExitStart;
    }
    if (!told) {
      Say("info", "waiting for the orvida-web that holds the service log to end");
      told = true;
    }
    // Serves as the pause between two tries and as the check for a stop: a tenth of a second
    // passes, or the run ends at once.
    if (m_stop.Lock(100)) return kExitInterrupted;
  }
  Say("info", "service log: " + m_logPath);
  return kContinue;
}

// Gives the log's present length in bytes, to be passed to SayLoggedErrorsSince later. It has to
// be taken before the work whose errors are wanted. If the size cannot be read the mark is 0, the
// start of the file.
size_t CWebHost::LogMark() {
  m_log.Flush();
  std::error_code ec;
  const auto size = std::filesystem::file_size(m_logPath, ec);
  return ec ? 0 : static_cast<size_t>(size);
}

// Repeats on standard error the error entries logged since the mark, so the user sees the reason
// and not just the failed step. The flush comes first, as the file is read back from the disk.
void CWebHost::SayLoggedErrorsSince(size_t mark) {
  m_log.Flush();
  std::ifstream in(m_logPath, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream lines(CTZLLogfile::TextOfFile(raw, mark));
  for (std::string line; std::getline(lines, line);) {
    // Lines without the error tag are skipped. From "... E> bad port  'x.cpp'" the text "bad port"
    // remains; where no quoted source follows, the count becomes huge and substr takes the rest of
    // the line.
    const size_t tag = line.find(" E> ");
    if (tag == std::string::npos) continue;
    // The text between the tag and the source the entry names.
    std::string entry = line.substr(tag + 4, line.rfind("  '") - (tag + 4));
    const size_t first = entry.find_first_not_of(' ');
    const size_t last = entry.find_last_not_of(' ');
    if (first != std::string::npos) Say("error", entry.substr(first, last - first + 1));
  }
}

int CWebHost::LoadConfiguration() {
  // Set before the configuration is looked for, because MakeConfiguration writes this path into a
  // new one.
  m_databasePath = m_options.database.empty() ? m_dataHome + "/orvida/orvida.rkd5" : m_options.database;
  if (!Exists(m_configPath)) {
    // Setting a password needs a user who already exists, so no first configuration is made for
    // it.
    if (m_options.setPassword) {
      Say("error", "no configuration file: " + m_configPath);
      return kExitConfig;
    }
    if (const int code = MakeConfiguration(); code != kContinue) return code;
  }
  CRKWSConfig config(&m_log);
  // Marked after a possible MakeConfiguration, so that the errors repeated below are those of this
  // Load.
  const size_t mark = LogMark();
  if (!config.Load(Win(m_configPath), m_settings)) {
    Say("error", "the configuration cannot be used: " + m_configPath);
    SayLoggedErrorsSince(mark);
    return kExitConfig;
  }
  // The database on the command line is the one served. One the
  // configuration names may be written in either form of a path: it is
  // opened, and shown, as the one file it names.
  if (!m_options.database.empty())
    m_settings.DBFileName = Win(m_databasePath);
  else if (const auto named = plat::PathFromUser(m_settings.DBFileName.view()))
    m_settings.DBFileName = CString(named->c_str());
  // Keeps the POSIX form, used for messages and file checks, in step with the name in the
  // settings. A name with no such form leaves the earlier path in place.
  m_databasePath = plat::ToPosixPath(m_settings.DBFileName.GetString()).value_or(m_databasePath);
  return kContinue;
}

// The first configuration: this machine only, authentication on, one
// administrator with a random password said once, the database read-only.
int CWebHost::MakeConfiguration() {
  // Builds the settings in memory, saves them, and then writes and says the password.
  // LoadConfiguration reads the saved file back afterwards, so a first run and later ones get
  // their settings the same way.
  const std::string folder = std::filesystem::path(m_configPath).parent_path().string();
  const std::string passwordFile = folder + "/admin-password";
  for (const std::string& f : {folder, m_dataHome + "/orvida", m_cacheHome + "/orvida/web-cache"})
    if (!MakeFolders(f)) {
      Say("error", "the folder cannot be made: " + f);
      return kExitConfig;
    }
  const std::string password = WebHostNewPassword();
  COrvidaWebServices::SSettings s;
  s.ListenAddress = u"127.0.0.1";
  s.Port = 8081;
  s.Flags |= COrvidaWebServices::SSettings::eFlagAuthentication;
  s.RequestTimeout = 60;
  s.DefaultUser = COrvidaWebServices::DefaultUserName();
  COrvidaWebServices::SSettings::SGroup admins;
  admins.Name = u"administrators";
  admins.Flags = 3;
  s.Groups.push_back(admins);
  // The user name goes into the hash call with the password; SetPassword likewise passes the
  // user's name, so the two must stay alike.
  COrvidaWebServices::SSettings::SUser admin(u"admin", CRKWSConfig::HashPassword(u"admin", CString(
                                                                                      plat::FromUtf8(password).c_str())));
  admin.Role = rkws::RoleAdmin;
  admin.GroupNames.push_back(u"administrators");
  s.Users.push_back(admin);
  s.DBFileName = Win(m_databasePath);
  s.DBUser = LoginName();
  s.DBReadOnly = true;
  s.CacheFolder = Win(m_cacheHome + "/orvida/web-cache");
  s.StorageDBFileName = Win(m_dataHome + "/orvida/rkws5.pts");
  s.DocumentRoot = Win(m_share + "/orvida/web");
  CRKWSConfig config(&m_log);
  // The tests run from left to right and stop at the first failure: without a password or a hash
  // no file is made, and Save runs only once the empty private file stands at that path.
  if (password.empty() || admin.PasswordHash.IsEmpty() || !MakeEmptyPrivateFile(m_configPath) ||
      !config.Save(Win(m_configPath), s)) {
    Say("error", "the configuration cannot be made: " + m_configPath);
    return kExitConfig;
  }
  if (!WriteNewPrivateFile(passwordFile, password + "\n")) {
    Say("error", "the password file cannot be made: " + passwordFile);
    return kExitConfig;
  }
  Say("info", "made the configuration " + m_configPath);
  Say("info", "the password of the user admin is " + password + " (kept in " + passwordFile + ")");
  return kContinue;
}

// Does nothing unless --set-password was given; then it ends the run, with success or an error,
// before the database is opened.
int CWebHost::SetPassword() {
  if (!m_options.setPassword) return kContinue;
  const CString user(plat::FromUtf8(m_options.setPasswordUser).c_str());
  // The iterator points into m_settings, so the new hash set through it is part of what Save
  // writes.
  auto found = std::find_if(m_settings.Users.begin(), m_settings.Users.end(),
                            [&](const COrvidaWebServices::SSettings::SUser& u) { return u.UserId == user; });
  if (found == m_settings.Users.end()) {
    Say("error", "no user '" + m_options.setPasswordUser + "' in " + m_configPath);
    return kExitConfig;
  }
  std::string password;
  // The prompt appears only when someone types; a password piped in by a script is read without
  // it.
  if (IsTerminal(STDIN_FILENO)) std::cerr << "new password for " << m_options.setPasswordUser << ": " << std::flush;
  if (!ReadSecretLine(password) || password.empty()) {
    Say("error", "no password given on standard input");
    return kExitUsage;
  }
  found->PasswordHash = CRKWSConfig::HashPassword(user, CString(plat::FromUtf8(password).c_str()));
  CRKWSConfig config(&m_log);
  // An empty hash means that hashing failed; it is tested first so that it never replaces the old
  // one in the file.
  if (found->PasswordHash.IsEmpty() || !config.Save(Win(m_configPath), m_settings)) {
    Say("error", "the configuration cannot be written: " + m_configPath);
    return kExitConfig;
  }
  Say("info", "the password of " + m_options.setPasswordUser + " is changed");
  return kExitOk;
}

// Starts the plug-ins, builds the engine on them, sets its paths and idle time, and then makes the
// database if it is missing and opens it. The engine is given pointers to the log, the plug-ins
// and the file system, so these must outlive it.
int CWebHost::OpenDatabase() {
  m_plugIns.Startup(&m_log, Win(ProgramFolder() + "/plugins"), nullptr);
  m_engine = std::make_unique<CRKEngine5>(&m_log, &m_plugIns, &m_fs);
  m_engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(Win(ProgramFolder() + "/exiftool/exiftool"));
  // The metadata configuration (rkmbcfg.xml) is the one shipped in the
  // programs' shared folder, as every program that opens a catalogue reads it.
  m_engine->VXPGetProperty(CRKEngine5::eOptConfigFolder)->SetString(Win(m_share + "/Quelltar/Orvida5/config") + u"\\");
  // The engine's own caches (thumbnails, previews) below the user's cache folder.
  m_engine->VXPGetProperty(1100)->SetString(Win(m_cacheHome + "/orvida/engine"));
  // Told nothing, the engine takes its user for busy: the update queue's
  // workers then rest after every file and every batch.
  m_engine->SetApplicationUIIdleTime(kWebHostNoUserIdleMs);
  const CString path = Win(m_databasePath);
  // A database made here still goes through the Open below, so new and old ones are opened with
  // the same mode and the same error handling.
  if (!Exists(m_databasePath)) {
    CRKEngine5::SCreateInfo info;
    if (!MakeFolders(std::filesystem::path(m_databasePath).parent_path().string()) ||
        m_engine->Create(path, &WebHostEngineProgress, 0, info) != kWebHostEngineOk) {
      Say("error", "the database cannot be made: " + m_databasePath);
      return kExitDatabase;
    }
    Say("info", "made the database " + m_databasePath);
  }
  // A scan has to write, so folders on the command line overrule the read-only setting. With
  // DBReadOnly true, a run without folders opens read-only and a run with one folder opens for
  // writing; it stays so while serving, as the engine is not opened again.
  const bool readOnly = m_options.folders.empty() && m_settings.DBReadOnly;
  const DWORD opened = m_engine->Open(path, &WebHostEngineProgress, 0, readOnly, false, false);
  // Tested before the general failure because a database in use has its own message and exit code,
  // which lets a caller tell it from a damaged or missing one.
  if (opened == kWebHostEngineLocked) {
    Say("error", "the database is in use by another program that writes to it: " + m_databasePath);
    return kExitDatabaseBusy;
  }
  if (opened != kWebHostEngineOk) {
    Say("error", "the database cannot be opened (" + std::to_string(opened) + "): " + m_databasePath);
    return kExitDatabase;
  }
  return kContinue;
}

// Adds the folders to the catalogue and then scans them all in one call, with the stop event as
// the engine's cancel signal. Without folders the step passes.
int CWebHost::ScanFolders() {
  if (m_options.folders.empty()) return kContinue;
  for (const CString& path : m_folders) {
    UINT id = 0;
    m_engine->AddFolder(path, id);
    Say("info", "scanning the folder " + Shown(path));
  }
  WebHostScanProgress progress;
  CEvent* cancel = &m_stop;
  const DWORD scanned = m_engine->ScanFolders(m_folders, false, cancel, nullptr, &WebHostScanProgress::Callback,
                                              reinterpret_cast<DWORD_PTR>(&progress));
  // Forced, because the last callbacks may have been held back by the 5-second pace; the line
  // break then closes the line rewritten on a terminal.
  progress.Show(true);
  if (progress.terminal) std::cerr << "\n";
  // Both are asked: the engine may report the cancel, or the stop may come just as the scan ends
  // with another result.
  if (scanned == kWebHostEngineCancelled || Stopping()) {
    Say("info", "interrupted: the files scanned so far are kept");
    return kExitInterrupted;
  }
  if (scanned != kWebHostEngineOk) {
    Say("error", "the scan failed (" + std::to_string(scanned) + ")");
    return kExitStart;
  }
  std::string said = "scanned " + std::to_string(progress.files) + " files";
  // The second part appears only when there is something to tell: "scanned 1200 files; 3 could not
  // be catalogued, see the log".
  if (progress.uncatalogued != 0)
    said += "; " + std::to_string(progress.uncatalogued) + " could not be catalogued, see the log";
  Say("info", said);
  return kContinue;
}

// Holds the service back until the work queued by the scan is done, by asking the queue again and
// again. Without folders the step passes, and updates left from an earlier run are not waited for.
int CWebHost::WaitForUpdates() {
  if (m_options.folders.empty()) return kContinue;
  CRKEngineUpdateQueue& queue = m_engine->UpdateQueue();
  auto remaining = [&queue] {
    DWORD count = 0;
    for (auto type : {CRKEngineUpdateQueue::eMetaWrite, CRKEngineUpdateQueue::eRelMan, CRKEngineUpdateQueue::eCore,
                      CRKEngineUpdateQueue::eMeta})
      count += queue.Count(type);
    return count;
  };
  // Set 10 seconds back so that the first round speaks at once; after that 5 seconds pass between
  // lines.
  auto last = std::chrono::steady_clock::now() - std::chrono::seconds(10);
  // Both conditions count: the sum covers the four types listed above, and the queue itself must
  // also report that it is empty.
  for (DWORD left = remaining(); left != 0 || !queue.Empty(); left = remaining()) {
    if (std::chrono::steady_clock::now() - last >= std::chrono::seconds(5)) {
      Say("info", "updating: " + std::to_string(left) + " updates to go (metadata, thumbnails)");
      last = std::chrono::steady_clock::now();
    }
    // The queue says nothing when it is done; a short look at the stop event
    // paces the asking (short: the wait after the last update is part of
    // every first catalogue's time, and each asking costs a few counts).
    if (m_stop.Lock(50)) {
      Say("info", "interrupted: the updates left are done at the next start");
      return kExitInterrupted;
    }
  }
  Say("info", "the catalogue is up to date");
  return kContinue;
}

int CWebHost::StartService() {
  // The port of the command line is applied here, after SetPassword has had its chance to save the
  // settings, so it holds for this run and is not written to the file.
  if (m_options.port) m_settings.Port = *m_options.port;
  m_service = std::make_unique<COrvidaWebServicesCW>(&m_log, m_engine.get(), COrvidaWebServices::EEnvironment{});
  // One mark serves both failures below, so errors logged while validating are repeated when the
  // start fails as well.
  const size_t mark = LogMark();
  if (!m_service->ValidateSettings(m_settings)) {
    Say("error", "the configuration is refused: " + m_configPath);
    SayLoggedErrorsSince(mark);
    return kExitConfig;
  }
  if (!m_service->Start(m_settings)) {
    // An address in use gets its own exit code and names the address, so the log entries are not
    // repeated.
    if (m_service->StartFailedOnAddressInUse()) {
      Say("error", "the listening address is in use: " + WebHostUtf8(m_service->ListeningPorts()));
      return kExitAddressInUse;
    }
    Say("error", "the web services cannot start");
    SayLoggedErrorsSince(mark);
    return kExitStart;
  }
  return kContinue;
}

// Says where the service listens, sleeps until a stop is asked for, and takes everything down in
// order.
int CWebHost::Serve() {
  std::string where;
  for (const COrvidaWebServicesCW::SListener& listener : m_service->Listeners()) {
    const std::string address = WebHostUtf8(listener.Address);
    where += std::string(where.empty() ? "" : ", ") + (listener.TLS ? "https://" : "http://") +
             (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
             std::to_string(listener.Port) + "/";
  }
  Say("info", "the web services over " + m_databasePath + " (" + std::to_string(m_engine->Catalog().NumberOfFiles()) +
                  " files) listen on " + where);
  m_stop.Lock(INFINITE);
  m_log.AddInformal(u"stopping", 2, __LINE__, RK_SOURCE_FILE);
  Say("info", "stopping");
  const auto began = std::chrono::steady_clock::now();
  {
    // The inner block ends the watch, and joins its thread, before the time is taken and the last
    // line is said.
    WebHostStopWatch watch;
    watch.Step("the web services (open connections, caches, monitors)");
    m_service->Stop();
    // The service is destroyed before the engine it points to is closed. Both pointers end up
    // null, which tells the destructor that nothing is left to do.
    m_service.reset();
    watch.Step("the catalogue (its update queue, metadata tools and database)");
    m_engine->Close(nullptr, 0);
    m_engine.reset();
  }
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // The same second as in the stop watch: a quick stop says nothing more, a slow one ends with a
  // line such as "stopped after 2.3 s".
  if (took >= 1.0) {
    char said[64];
    std::snprintf(said, sizeof said, "stopped after %.1f s", took);
    Say("info", said);
  }
  return kExitOk;
}

}  // namespace webhost
