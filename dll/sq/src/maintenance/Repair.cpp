// Repairing a damaged database file: what the sqlite3 program can still read
// of it (its dump, which goes on past damaged pages) is loaded into a new
// file beside it, which takes the damaged file's place once it checks sound.
// The dump runs in a child process, so that reading a damaged file cannot
// take this program down. (Debian's sqlite3 is built without the page table
// that its .recover needs; .dump reads a damaged table from both ends.)
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXProcessRunner.h"
#include "connection/Instance.h"
#include "connection/SqlFunctions.h"
#include "win32/Process.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

const char16_t kRepairLogSource[] = u"RKSQLite repair";

// The longest the dump of a damaged file may take.
constexpr DWORD kRepairDumpTimeoutMs = 30 * 60 * 1000;

enum class RepairVerdict { Sound, Damaged, Unknown };

// integrity_check on a handle; the first problem it names goes to problem.
RepairVerdict RepairCheck(sqlite3* db, CString& problem) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  auto finalize = plat::MakeScopeExit([&] { sqlite3_finalize(stmt); });
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const char16_t* first = static_cast<const char16_t*>(sqlite3_column_text16(stmt, 0));
    problem = first ? first : u"";
    return problem == u"ok" ? RepairVerdict::Sound : RepairVerdict::Damaged;
  }
  problem = CString(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
  int primary = plat::sq::Primary(rc);
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? RepairVerdict::Damaged : RepairVerdict::Unknown;
}

// A file name as an argument of a dot command of the sqlite3 program: in
// double quotes, where a backslash escapes the next character.
std::u16string RepairDotCommandName(std::u16string_view name) {
  std::u16string quoted(u"\"");
  for (char16_t c : name) {
    if (c == u'"' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  quoted += u'"';
  return quoted;
}

// Whether the statement only steers the dump's own transaction.
bool RepairIsTransactionControl(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size()) {  // past white space and comments
    if (isspace(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      size_t end = sql.find('\n', i);
      i = end == std::string::npos ? sql.size() : end + 1;
    } else if (sql.compare(i, 2, "/*") == 0) {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  size_t end = i;
  while (end < sql.size() && isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  std::string word = sql.substr(i, end - i);
  for (char& c : word) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return word == "BEGIN" || word == "COMMIT" || word == "END" || word == "ROLLBACK";
}

// Runs the sqlite3 program's dump of the file into sqlPath.
bool RepairDump(const std::string& damaged, const std::string& sqlPath, CString& message) {
  // -init /dev/null: no start-up file of the user's steers the dump. The
  // file's path is absolute (it never reads as an option) and goes as one
  // argument whatever it holds; so does the dot command that names the dump.
  std::u16string command;
  if (!plat::JoinCommandLine({u"sqlite3", u"-batch", u"-init", u"/dev/null", plat::FromUtf8(damaged),
                              u".output " + RepairDotCommandName(plat::FromUtf8(sqlPath)), u".dump"},
                             command)) {
    message = u"Repair: the file's name cannot be given to the sqlite3 program.";
    return false;
  }
  VXProcessRunner runner;
  if (!runner.Run(CString(command), nullptr, 0, kRepairDumpTimeoutMs)) {
    if (runner.GetStartError() != 0)
      message.Format(u"Repair: the sqlite3 program cannot be started (error %lu).", runner.GetStartError());
    else
      message = u"Repair: the dump of the damaged file took too long.";
    return false;
  }
  if (runner.GetExitCode() != 0 || !plat::sq::FileExists(sqlPath)) {
    message.Format(u"Repair: the dump of the damaged file failed (exit code %lu): %s", runner.GetExitCode(),
                   plat::FromUtf8(std::string_view(runner.ErrorOutput().GetString())).c_str());
    return false;
  }
  return true;
}

// Loads the dump into a new file, in one transaction of its own; statements
// the damage made unusable are left out (counted in the log).
bool RepairLoad(const std::string& sqlPath, const std::string& target, CTZLLogfile* log, CString& message) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  auto close = plat::MakeScopeExit([&] { sqlite3_close(db); });
  // Indexes and views may use the functions every handle has.
  if (rc == SQLITE_OK) rc = plat::sq::RegisterSqlFunctions(db);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    message.Format(u"Repair: cannot make the new file: %s", static_cast<const char16_t*>(sqlite3_errmsg16(db)));
    return false;
  }
  std::ifstream in(sqlPath, std::ios::binary);
  std::string statement, line;
  ULONG failed = 0;
  while (std::getline(in, line)) {
    statement += line;
    statement += '\n';
    if (!sqlite3_complete(statement.c_str())) continue;
    if (!RepairIsTransactionControl(statement) &&
        sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK && failed++ == 0 && log)
      log->AddWarning(CString(plat::FromUtf8(sqlite3_errmsg(db))).GetString(), 0, __LINE__, kRepairLogSource);
    statement.clear();
  }
  if (failed && log) log->AddFormat(u"Repair: %lu statements of the dump could not be used.", 0, __LINE__,
                                    kRepairLogSource, failed);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    message.Format(u"Repair: cannot write the new file: %s", static_cast<const char16_t*>(sqlite3_errmsg16(db)));
    return false;
  }
  // An empty result is no repair: it would put an empty file in the damaged one's place.
  sqlite3_stmt* stmt = nullptr;
  bool tables = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
  sqlite3_finalize(stmt);
  if (!tables) {
    message = u"Repair: nothing could be read from the damaged file.";
    return false;
  }
  CString problem;
  if (RepairCheck(db, problem) != RepairVerdict::Sound) {
    message.Format(u"Repair: the new file is not sound either: %s", problem.GetString());
    return false;
  }
  return true;
}

// A name beside the file that nothing has: <name>.damaged, .damaged.2, ...
std::string RepairFreeName(const std::string& path) {
  std::string name = path + ".damaged";
  for (int n = 2; plat::sq::FileExists(name) || plat::sq::FileExists(name + "-wal"); ++n)
    name = path + ".damaged." + std::to_string(n);
  return name;
}

// Puts the new file in the damaged one's place; the damaged one, with its
// log if it has one, moves to its new name.
bool RepairSwap(const std::string& path, const std::string& repaired, const std::string& kept, CString& message) {
  if (::rename(path.c_str(), kept.c_str()) != 0) {
    message.Format(u"Repair: cannot move the damaged file aside (errno %d).", errno);
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"})
    if (plat::sq::FileExists(path + suffix)) ::rename((path + suffix).c_str(), (kept + suffix).c_str());
  if (::rename(repaired.c_str(), path.c_str()) != 0) {
    message.Format(u"Repair: cannot put the new file in place (errno %d).", errno);
    ::rename(kept.c_str(), path.c_str());
    for (const char* suffix : {"-wal", "-shm"})
      if (plat::sq::FileExists(kept + suffix)) ::rename((kept + suffix).c_str(), (path + suffix).c_str());
    return false;
  }
  return true;
}

}  // namespace

bool CRKSQLite::AttemptRepair() {
  SInstanceData::State* state = plat::sq::StateOf(GetInstance());
  if (!state) {
    Log(u"Repair: the database is not open.");
    return false;
  }
  CString problem;
  RepairVerdict verdict = RepairCheck(state->db, problem);
  if (verdict == RepairVerdict::Sound) return true;
  if (verdict == RepairVerdict::Unknown) {
    Log(u"Repair: the file cannot be checked: " + problem);
    return false;
  }
  Log(u"Repair: the file is damaged: " + problem);
  if (m_readOnly) {
    Log(u"Repair: a file opened read-only is not repaired.");
    return false;
  }
  Shared& shared = *m_shared;
  if (shared.openTransactions.load() > 0) {
    Log(u"Repair: the file is in use by a transaction.");
    return false;
  }
  // What the connection opens again, on the repaired file or on the damaged one.
  const std::u16string path = shared.path;
  const std::string posix = shared.posixPath;
  const int syncMode = shared.syncMode;
  const bool writeAheadLog = shared.writeAheadLog;
  const bool foreignKeys = shared.foreignKeys;
  const int busySeconds = static_cast<int>(shared.busyMs / 1000);
  Close();

  const std::string sqlPath = posix + ".dump.sql";
  const std::string repaired = posix + ".repaired";
  plat::sq::RemoveDatabaseFiles(repaired);
  ::unlink(sqlPath.c_str());
  bool done = false;
  auto tidy = plat::MakeScopeExit([&] {
    ::unlink(sqlPath.c_str());
    if (!done) plat::sq::RemoveDatabaseFiles(repaired);
  });
  CString message;
  const std::string kept = RepairFreeName(posix);
  done = RepairDump(posix, sqlPath, message) && RepairLoad(sqlPath, repaired, m_log, message) &&
         RepairSwap(posix, repaired, kept, message);
  if (done) {
    CString note;
    note.Format(u"Repair: the file was rebuilt; the damaged file is kept as %s%s", path.c_str(),
                plat::FromUtf8(std::string_view(kept).substr(posix.size())).c_str());
    if (m_log) m_log->AddWarning(note.GetString(), 0, __LINE__, kRepairLogSource);
  } else {
    Log(message);
  }
  int rc = Open(path.c_str(), syncMode, false, writeAheadLog, foreignKeys, busySeconds);
  return done && rc == SQLITE_OK;
}
