// CDlgProtocol: the protocol page (DlgProtocol.h).
#include "src/packandgo/DlgProtocol.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/packandgo/RKPaG.h"
#include "src/toolframe/ProtocolView.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

constexpr const char16_t* kDlgProtocolLine =
    u"<Border Margin='2,2,2,2' Padding='2,2,2,2' Background='{bg}'><TextBlock Foreground='{fg}' TextWrapping='Wrap' "
    u"VerticalAlignment='Top' HorizontalAlignment='Left'>{data}</TextBlock></Border>";

// The text and background colours of a line's kind.
struct DlgProtocolColours {
  const char16_t* text;
  const char16_t* background;
};

DlgProtocolColours DlgProtocolColoursOf(int kind) {
  switch (kind) {
    case CRKPackAndGoDlg::eLineFailed:
      return {u"#ff0000", u"#fff0f0"};
    case CRKPackAndGoDlg::eLineCompleted:
      return {u"#002000", u"#c0ffc0"};
    case CRKPackAndGoDlg::eLineWarnings:
      return {u"#002000", u"#ffd0d0"};
    case CRKPackAndGoDlg::eLineAborted:
      return {u"#002000", u"#ffe0e0"};
    default:
      return {u"#000000", u"#ffffff"};
  }
}

HWND DlgProtocolOwner() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

CDlgProtocol::CDlgProtocol(CRKPaG* engine, CTZLLogfile* log, const CString& protocolFile)
    : CPAGDlgBase(IDD, u"VXRMDLG_APP_PROTOCOL"), m_pEngine(engine), m_pLog(log), m_strProtocolFile(protocolFile) {}

void CDlgProtocol::DoDataExchange(CDataExchange* pDX) {
  CPAGDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, kView, m_wndView);
}

BOOL CDlgProtocol::OnInitDialog() {
  CPAGDlgBase::OnInitDialog();
  // The handler is the view's, so it serves every page the view parses.
  m_wndView.AddHandler(CXTPMarkupHyperlink::m_pClickEvent,
                       CreateMarkupClassDelegate(this, &CDlgProtocol::OnProtocolLinkClick));
  SetResize(kView, 0, 0, 1, 1);
  RefreshProtocol();
  return TRUE;
}

CString CDlgProtocol::LineMarkup(const SProtocolLine& line) {
  const DlgProtocolColours colours = DlgProtocolColoursOf(line.nKind);
  CString box(kDlgProtocolLine);
  box.Replace(u"{fg}", colours.text);
  box.Replace(u"{bg}", colours.background);
  box.Replace(u"{data}", line.strText);
  return box;
}

void CDlgProtocol::RefreshProtocol() {
  try {
    Rebuild();
  } catch (...) {
    // The log's own guard: each kind of exception through its entry, any other as "...".
    if (m_pLog) m_pLog->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void CDlgProtocol::Rebuild() {
  if (!m_wndView.GetSafeHwnd()) return;
  CString body;
  for (const SProtocolLine& line : m_lines) body += LineMarkup(line);
  m_wndView.SetMarkup(toolframe::ProtocolPageMarkup(body));
  toolframe::ScrollProtocolToEnd(m_wndView, m_wndView.GetElement());
}

void CDlgProtocol::OnProtocolLinkClick(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args) {
  auto* link = dynamic_cast<CXTPMarkupHyperlink*>(sender);
  if (link == nullptr || args == nullptr) return;
  const CString tag = link->GetTag();
  if (tag.IsEmpty()) return;
  args->SetHandled();
  if (tag == u"protfile") {
    OpenFile(m_strProtocolFile);
  } else if (tag == u"logfile") {
    if (m_pLog) OpenFile(CString(m_pLog->GetFilename().c_str()));
  } else if (tag == u"pagfile") {
    if (m_pEngine) ShowInFileManager(m_pEngine->GetRunSummary().m_strPackageFile);
  } else if (tag == u"targetfolder") {
    if (m_pEngine) ShowInFileManager(m_pEngine->GetRunSummary().m_strRestoreRoot);
  }
}

// The shell's "open" verb: the file's default program. A failure is ignored.
void CDlgProtocol::OpenFile(const CString& path) const {
  if (path.IsEmpty()) return;
  ::ShellExecuteW(DlgProtocolOwner(), u"open", path, nullptr, nullptr, SW_SHOWNORMAL);
}

// A new window of the desktop's file manager with the item selected. A failure is ignored.
void CDlgProtocol::ShowInFileManager(const CString& path) const {
  if (path.IsEmpty()) return;
  CString parameters;
  parameters.Format(u"/n, /select,\"%s\"", path.GetString());
  ::ShellExecuteW(DlgProtocolOwner(), u"open", u"explorer.exe", parameters, nullptr, SW_SHOWNORMAL);
}
