#pragma once
// The task pattern of the file window's commands and cell notices: one
// operation on a new interactive task, which goes to the application's
// task manager when it succeeds (the manager drops one that cannot be
// undone) and is deleted otherwise; a local command's task is deleted in
// any case, as there is nothing for Undo to take back. Nothing the
// operation throws leaves: it is logged under the caller's source name.
#include <exception>
#include <type_traits>

#include "base/RKException.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tasks/RKTaskManager.h"
#include "win32/WinString.h"

// An operation answering an engine code succeeds with this one.
inline constexpr DWORD kFileWndTaskSuccess = 10001;

template <typename Task, typename Operation>
bool FileWndRunTask(Task* task, const char16_t* source, Operation&& operation, bool local = false) {
  bool done = false;
  const auto log = [&](const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, source); };
  try {
    const auto result = operation(*task);
    if constexpr (std::is_same_v<std::decay_t<decltype(result)>, bool>)
      done = result;
    else
      done = result == kFileWndTaskSuccess;
  } catch (const CRKException& e) {
    log(CString(e.GetErrorMessage().c_str()), __LINE__);
  } catch (const std::exception& e) {
    log(CString(e.what()), __LINE__);
  } catch (...) {
    log(u"...", __LINE__);
  }
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKTaskManager* manager = app ? app->GetTaskManager() : nullptr;
  if (done && manager && !local)
    manager->Add(task);
  else
    delete task;
  return done;
}
