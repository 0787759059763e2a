#pragma once
// The main program's command line: the framework's (a database file to
// open, the embedding and registration switches) and three switches of its
// own, each found as a word anywhere in any parameter, switch or file name,
// in any letter case: RESETWP (reset the main frame's window placements and
// layouts), DBG (a pause before start-up goes on) and CRASH (a test crash
// that writes a dump). So "/resetwp", "-ResetWP" and a file name holding
// "dbg" all count.
#include "win32/CommandLineInfo.h"

class CRKCommandLineInfo : public CCommandLineInfo {
 public:
  void ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast) override;

  bool m_bResetWindowPlacements = false;
  bool m_bDebugPause = false;
  bool m_bTestCrash = false;
};
