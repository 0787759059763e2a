#pragma once
// The file window's rule for one step that may throw, shared by the parts
// of the window that run steps in order (creation, tear-down, the drop
// target): what a step throws is logged with the source name VXFileWnd and
// the caller's line ("..." for an exception of unknown type) and the step
// answers false, so that the caller goes on with its next step.
#include <exception>

#include "base/RKException.h"
#include "src/app/application/OrvidaApp.h"

template <typename Step>
bool FileWndGuardedStep(int line, Step&& step) {
  try {
    step();
    return true;
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(e.GetErrorMessage().c_str()), line, u"VXFileWnd");
  } catch (const std::exception& e) {
    COrvidaApp::LogToProgram(true, CString(e.what()), line, u"VXFileWnd");
  } catch (...) {
    COrvidaApp::LogToProgram(true, u"...", line, u"VXFileWnd");
  }
  return false;
}
