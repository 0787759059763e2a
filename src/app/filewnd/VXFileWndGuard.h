#pragma once
// The file window's rule for one step that may throw, shared by the parts
// of the window that run steps in order (creation, tear-down, the drop
// target): what a step throws is logged with the source name VXFileWnd and
// the caller's line ("..." for an exception of unknown type) and the step
// answers false, so that the caller goes on with its next step.
#include <exception>
#include <utility>

#include "base/RKException.h"
#include "src/app/application/OrvidaApp.h"

// The same under another source name (the side panes give their own).
template <typename Step>
bool FileWndGuardedStep(int line, const char16_t* source, Step&& step) {
  try {
    step();
    return true;
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(e.GetErrorMessage().c_str()), line, source);
  } catch (const std::exception& e) {
    COrvidaApp::LogToProgram(true, CString(e.what()), line, source);
  } catch (...) {
    COrvidaApp::LogToProgram(true, u"...", line, source);
  }
  return false;
}

template <typename Step>
bool FileWndGuardedStep(int line, Step&& step) {
  return FileWndGuardedStep(line, u"VXFileWnd", std::forward<Step>(step));
}
