// SQLite's own log, caught for the whole process. SQLite takes its log
// callback (and its other process-wide settings) only before it starts, so
// it is installed while this library loads, before any of its code can open
// a handle; EnableErrorCallback only switches where the messages go.
#include <sqlite3.h>

#include <mutex>

#include "base/TZLLogfile.h"
#include "connection/Instance.h"
#include "win32/TextConv.h"

namespace {

const char16_t kErrorLogSource[] = u"SQLite";

struct ErrorLogTarget {
  std::mutex lock;  // held while a message is written, so a switch waits for it
  bool on = false;
  CTZLLogfile* log = nullptr;
};

ErrorLogTarget& ErrorLogTargetOf() {
  static ErrorLogTarget target;
  return target;
}

void ErrorLogWrite(void*, int code, const char* message) {
  ErrorLogTarget& target = ErrorLogTargetOf();
  std::lock_guard<std::mutex> hold(target.lock);
  if (!target.on || !target.log) return;
  CString text;
  text.Format(u"SQLite %d: %s", code, plat::FromUtf8(message ? message : "").c_str());
  int primary = plat::sq::Primary(code);
  // SQLite says so each time a statement finds the schema changed by
  // another connection, before it prepares the statement again and runs
  // it on: only when that fails does the caller get an error of its own.
  if (primary == SQLITE_NOTICE || primary == SQLITE_WARNING || primary == SQLITE_SCHEMA)
    target.log->AddWarning(text.GetString(), 0, __LINE__, kErrorLogSource);
  else
    target.log->AddError(text.GetString(), __LINE__, kErrorLogSource);
}

const bool errorLogInstalled = sqlite3_config(SQLITE_CONFIG_LOG, ErrorLogWrite, nullptr) == SQLITE_OK;
// SQLite's memory statistics take one process-wide mutex on every allocation
// and free: a hundred threads that each prepare and step statements queue
// there more than they work. Nothing here reads those statistics.
[[maybe_unused]] const bool memoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

}  // namespace

bool CRKSQLite::EnableErrorCallback(bool on, CTZLLogfile* log) {
  ErrorLogTarget& target = ErrorLogTargetOf();
  std::lock_guard<std::mutex> hold(target.lock);
  target.on = on;
  target.log = on ? log : nullptr;
  return errorLogInstalled;
}
