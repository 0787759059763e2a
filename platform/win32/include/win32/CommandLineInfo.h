#pragma once
// The framework's command-line parsing (CCommandLineInfo, filled by
// CWinApp::ParseCommandLine) and the program's own argument vector.
//
// A parameter that begins with '-', or with '/' and holds no other '/', is
// a switch (the flag without that character is handed to ParseParam); so
// a POSIX path is not one. The first parameter that is no switch is the
// file to open. The switches the framework knows, compared
// without regard to case: "Embedding", "Automation", "RegServer",
// "Register", "UnregServer", "Unregister", "nologo"; "p" and "pt" print the
// following file (and printer). A program derives its own class and
// overrides ParseParam to read more; it calls this class's ParseParam first.
//
// Nothing here fails: an unknown switch is ignored, as by the framework.
#include <string>
#include <vector>

#include "win32/Export.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class WIN32P_API CCommandLineInfo {
 public:
  CCommandLineInfo() = default;
  virtual ~CCommandLineInfo() = default;

  // One parameter: the text without its '/' or '-' when bFlag; bLast for
  // the last parameter.
  virtual void ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast);

  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };
  int m_nShellCommand = FileNew;
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;

 private:
  void ParseParamFlag(const CString& flag);
  void ParseParamNotFlag(LPCWSTR pszParam);
  void ParseLast(BOOL bLast);
  // The parameters "p" and "pt" ask for after them.
  int m_nPrintParamsLeft = 0;
};

namespace plat {
// Hands each parameter after the program's name to info's ParseParam, as
// CWinApp::ParseCommandLine does with the process's own vector.
WIN32P_API void ParseArguments(CCommandLineInfo& info, const std::vector<std::u16string>& arguments);
// The argument vector the process was started with (the kernel's copy, as
// exec gave it), the program's name first; UTF-8 turned to UTF-16. Empty
// when it cannot be read.
WIN32P_API std::vector<std::u16string> ProgramArguments();
}  // namespace plat
