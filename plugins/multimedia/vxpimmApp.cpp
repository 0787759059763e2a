// The plug-in library's application object, started when the library loads.
#include "vxpimmApp.h"

CvxpimmApp::CvxpimmApp() = default;

BOOL CvxpimmApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

namespace {

CvxpimmApp theApp;
// As the library's entry would: the application starts once it is loaded.
const bool g_vxpimmAppStarted = theApp.InitInstance() != FALSE;

}  // namespace
