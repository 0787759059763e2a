// The framework's command-line parsing and the process's own argument vector.
#include "win32/CommandLineInfo.h"

#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/WinApp.h"

void CCommandLineInfo::ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast) {
  if (bFlag)
    ParseParamFlag(CString(pszParam));
  else
    ParseParamNotFlag(pszParam);
  ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const CString& flag) {
  struct Known {
    const char16_t* name;
    void (*apply)(CCommandLineInfo&);
  };
  static const Known kKnown[] = {
      {u"pt", [](CCommandLineInfo& info) { info.m_nShellCommand = FilePrintTo, info.m_nPrintParamsLeft = 4; }},
      {u"p", [](CCommandLineInfo& info) { info.m_nShellCommand = FilePrint, info.m_nPrintParamsLeft = 1; }},
      {u"dde", [](CCommandLineInfo& info) { info.m_nShellCommand = FileDDE; }},
      {u"Embedding", [](CCommandLineInfo& info) { info.m_bRunEmbedded = TRUE, info.m_bShowSplash = FALSE; }},
      {u"Automation", [](CCommandLineInfo& info) { info.m_bRunAutomated = TRUE, info.m_bShowSplash = FALSE; }},
      {u"RegServer", [](CCommandLineInfo& info) { info.m_nShellCommand = AppRegister; }},
      {u"Register", [](CCommandLineInfo& info) { info.m_nShellCommand = AppRegister; }},
      {u"UnregServer", [](CCommandLineInfo& info) { info.m_nShellCommand = AppUnregister; }},
      {u"Unregister", [](CCommandLineInfo& info) { info.m_nShellCommand = AppUnregister; }},
      {u"nologo", [](CCommandLineInfo& info) { info.m_bShowSplash = FALSE; }},
  };
  for (const Known& known : kKnown)
    if (flag.CompareNoCase(known.name) == 0) {
      known.apply(*this);
      return;
    }
}

void CCommandLineInfo::ParseParamNotFlag(LPCWSTR pszParam) {
  if (m_nPrintParamsLeft > 0 && !m_strFileName.IsEmpty()) {
    // After "pt" the file comes first, then printer, driver and port.
    CString* fields[] = {&m_strPrinterName, &m_strDriverName, &m_strPortName};
    const int index = 3 - m_nPrintParamsLeft;
    if (index >= 0 && index < 3) *fields[index] = pszParam;
    --m_nPrintParamsLeft;
    return;
  }
  if (!m_strFileName.IsEmpty()) return;
  m_strFileName = pszParam;
  if (m_nPrintParamsLeft > 0) {
    --m_nPrintParamsLeft;
    return;
  }
  if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
  // Started for embedding or automation without a file: nothing to open.
  if (bLast && m_nShellCommand == FileNew && (m_bRunEmbedded || m_bRunAutomated)) m_nShellCommand = FileNothing;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) { plat::ParseArguments(rCmdInfo, plat::ProgramArguments()); }

namespace plat {

void ParseArguments(CCommandLineInfo& rCmdInfo, const std::vector<std::u16string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::u16string& parameter = arguments[i];
    // "/resetwp" is a switch; "/home/ann/a.rkd5", a POSIX path, a file.
    const bool flag = !parameter.empty() && (parameter[0] == u'-' ||
                                             (parameter[0] == u'/' && parameter.find(u'/', 1) == std::u16string::npos));
    const std::u16string text = flag ? parameter.substr(1) : parameter;
    rCmdInfo.ParseParam(text.c_str(), flag, i + 1 == arguments.size());
  }
}

std::vector<std::u16string> ProgramArguments() {
  ProcessDetails details;
  if (!QueryOwnUserProcess(::GetCurrentProcessId(), &details, false)) return {};
  return details.arguments;
}

}  // namespace plat
