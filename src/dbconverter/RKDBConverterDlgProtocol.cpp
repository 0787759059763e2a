// CRKDBConverterDlg: the protocol view (its boxes, the page, the links) and
// the conversion protocol file the dialog owns (the rest of the dialog:
// RKDBConverterDlg.cpp).
#include "base/RKException.h"
#include "base/ShownNames.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "src/dbconverter/ConverterDelegate.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/DBConverter.h"
#include "src/dbconverter/OrvidaApp.h"
#include "src/dbconverter/RKDBConverterDlg.h"
#include "src/toolframe/ProtocolView.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/FileApi.h"
#include "win32/Shell.h"

namespace {

constexpr const char16_t* kProtocolAppLogName = u"OrvidaDBConverterLog.txt";
// The dialog keeps the protocol file open until its destructor runs, while the "protfile" link
// hands the same path to another program. The file is therefore created with read sharing.
constexpr DWORD kProtocolShareRead = 1;

}  // namespace

// The format puts nothing between the folder and the name, so the temporary folder has to arrive
// with its closing backslash. CreateProtocolFile and the "protfile" link both take the path from
// here and so mean the same file.
CString CRKDBConverterDlg::ProtocolFilePath() {
  CString path;
  path.Format(u"%s%s", VXFileSystem::GetTempPathW().GetString(), CDBConverter::kProtocolFileName);
  return path;
}

CString CRKDBConverterDlg::AppLogPath() { return VXFileSystem::GetTempPathW() + kProtocolAppLogName; }

// A file that cannot be made is logged; every later write then has no effect.
void CRKDBConverterDlg::CreateProtocolFile() {
  const CString path = ProtocolFilePath();
  ::DeleteFileW(path);
  try {
    m_protocolFile.Create(std::u16string(path.GetString()), false, kProtocolShareRead, 0);
    // UTF-16 little-endian byte order mark. It has to precede the first WriteProtocol call,
    // because programs that open the file recognise the encoding by its first two bytes.
    const BYTE byteOrderMark[2] = {0xFF, 0xFE};
    m_protocolFile.Write(byteOrderMark, sizeof(byteOrderMark));
  } catch (const CRKException& e) {
    if (m_log != nullptr) m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (m_log != nullptr) m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (m_log != nullptr) m_log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  // Decided by the state of the file and not by whether something was caught above, so a file that
  // is open still gets its opening lines.
  if (!m_protocolFile.IsOpen()) return;
  WriteProtocol(u"Orvida Database Converter started.\r\n");
  DWORD first = 0, second = 0, third = 0;
  COrvidaApp* app = COrvidaApp::Current();
  // The version line is optional: without an application object, or when it cannot tell its
  // version, the protocol simply goes on after the first line. Numbers 5, 8 and 3 give "Version
  // 5.8.3".
  if (app == nullptr || !app->GetProgramVersion(first, second, third)) return;
  CString line;
  line.Format(u"Version %lu.%lu.%lu\r\n", first, second, third);
  WriteProtocol(line);
}

// Paths within the text are put into their shown form before writing. Nothing may escape from
// here, since the destructor calls it too and an exception leaving a destructor ends the program.
void CRKDBConverterDlg::WriteProtocol(const CString& text) {
  if (!m_protocolFile.IsOpen()) return;
  try {
    m_protocolFile.WriteString(CString(rklib::ShownPathsInText(text.view()).c_str()));
  } catch (...) {
    if (m_log != nullptr) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

CRKDBConverterDlg::~CRKDBConverterDlg() {
  WriteProtocol(u"Orvida database converter closed.\r\n");
  // The run writes into the file until its thread has ended.
  if (m_delegate) m_delegate->WaitForThreadEnd(INFINITE);
  // Members are destroyed only after this body has finished, which would be after the file is
  // closed below. The explicit reset makes the delegate go while the file is still open.
  m_delegate.reset();
  try {
    if (m_protocolFile.IsOpen()) m_protocolFile.Close();
  } catch (...) {
    if (m_log != nullptr) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

// Only appends to m_entries; the view shows the entry after the next RefreshProtocol. The paths
// are escaped because the entry's text is markup: a folder named "A&B" must go in as "A&amp;B".
// The second resource text takes two values, the protocol file first and the application log
// second.
void CRKDBConverterDlg::AddLogFileEntry(bool appLogOnly) {
  SProtocolEntry entry;
  const CString appLog = VXXML::EscapeString(AppLogPath());
  if (appLogOnly)
    entry.text.Format(LoadConverterString(u"VXR_DBIMP_PROT_APPLOG").GetString(), appLog.GetString());
  else
    entry.text.Format(LoadConverterString(u"VXR_DBIMP_PROT_LOGFIILE").GetString(),
                      VXXML::EscapeString(ProtocolFilePath()).GetString(), appLog.GetString());
  entry.textColour = u"#000000";
  entry.background = u"#f0f0ff";
  entry.border = u"#e0e0f0";
  m_entries.push_back(entry);
}

void CRKDBConverterDlg::RefreshProtocol() {
  CString boxes;
  for (const SProtocolEntry& entry : m_entries) boxes += ProtocolBoxMarkup(entry);
  m_protocolView.SetMarkup(ProtocolPageMarkup(boxes));
  try {
    // Comes after SetMarkup and asks for the element afresh, because the page to scroll is the one
    // just set. If scrolling fails, the new page stays in place and only the log tells.
    toolframe::ScrollProtocolToEnd(m_protocolView, m_protocolView.GetElement());
  } catch (...) {
    if (m_log != nullptr) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void CRKDBConverterDlg::OnProtocolLinkClick(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args) {
  auto* link = dynamic_cast<CXTPMarkupHyperlink*>(sender);
  if (link == nullptr || args == nullptr) return;
  // Set before the tag is looked at, so a click on a hyperlink with an unknown tag counts as
  // handled as well, although nothing opens.
  args->SetHandled();
  const CString tag = link->GetTag();
  if (tag == u"logfile") {
    OpenFile(AppLogPath());
  } else if (tag == u"protfile") {
    OpenFile(ProtocolFilePath());
  } else if (tag == u"diagfile") {
    // Without a delegate there is no converter to ask; the empty path then leads to the beep, as
    // does a diagnosis log that does not exist on disk.
    const CString diagnosis = m_delegate ? m_delegate->GetConverter().DiagnosisLogPath() : CString();
    if (!diagnosis.IsEmpty() && VXFileSystem::FileExistsStatic(diagnosis))
      OpenFile(diagnosis);
    else
      ::MessageBeep(MB_OK);
  }
}

// The shell's "open" verb: the file's default program, owned by the main window.
void CRKDBConverterDlg::OpenFile(const CString& path) {
  CWnd* main = AfxGetMainWnd();
  ::ShellExecuteW(main ? main->GetSafeHwnd() : nullptr, u"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}
