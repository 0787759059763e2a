// CRKHTMLTemplateWnd: the template panel's tool bar, its template list and
// its displays of the focused file.
#include "src/app/panes/RKHTMLTemplateWnd.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "engine/query/RKVarParser.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/WWBDelegate.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/Monitors.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kTemplateWndSource = u"RKHTMLTemplateWnd";
constexpr UINT kTemplateEvAttributes = 5700, kTemplateEvCatalog = 10000;
constexpr int kTemplateNotifySelChange = 1, kTemplateNotifySelEndOk = 5;
constexpr const char16_t* kTemplateEmptyPage = u"<html><body></body></html>";

// One flag for every panel: a display pumps messages while its page loads,
// and no other display may start inside it.
bool g_bTemplateShowing = false;

// The message map stores the address of this variable and not its value, so it has to be an object
// that lives as long as the map.
const UINT kTemplateRunnerMsg = CWWBDelegate::CompletionMessage();

void TemplateWndError(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, kTemplateWndSource);
}

bool TemplateWndFileTime(const CString& path, FILETIME& lastWrite) {
  FILETIME creation{}, access{};
  return VXFileSystem::GetFileTime(path, creation, access, lastWrite);
}

// A zero time stands for "not known" throughout this file.
bool TemplateWndTimeSet(const FILETIME& time) { return time.dwLowDateTime != 0 || time.dwHighDateTime != 0; }

bool TemplateWndSameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Sizes are given for 96 dpi: 200 becomes 300 at 144 dpi. If the device reports no resolution, the
// size is used as it is.
int TemplateWndScaled(int pixels) {
  CWindowDC dc(nullptr);
  const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
  return dpi > 0 ? pixels * dpi / 96 : pixels;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKHTMLTemplateWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(kTemplateRunnerMsg, OnScriptRunnerDone)
END_MESSAGE_MAP()

CRKHTMLTemplateWnd::CRKHTMLTemplateWnd(int nPanel)
    : m_nPanel(nPanel),
      m_html(std::make_unique<CRKHTMLWnd>()),
      m_manager(std::make_unique<CRKHTMLTemplateManager>()) {
  // With another application object, or none, the context is built on a null engine.
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  m_varContext = std::make_unique<CRKVarContext>(app ? app->GetEngine() : nullptr,
                                                 CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  // The page is read by the person: its paths and names as they read them.
  m_varContext->m_parser->SetShownPaths(true);
}

CRKHTMLTemplateWnd::~CRKHTMLTemplateWnd() {
  // The runner posts to this window, so it is stopped while the window still exists. If OnDestroy
  // has already run, the call finds no runner and returns.
  StopScriptRunner();
  if (m_html && m_html->GetSafeHwnd()) m_html->DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

CString CRKHTMLTemplateWnd::LastTemplateKey(int nPanel) {
  // The panel number is part of the key, so each panel remembers its own template.
  return CRKWorkspaceManager::MakeSettingsKey(nPanel, kLastTemplateKey);
}

void CRKHTMLTemplateWnd::SetHostPane(CViewPaneFileWndContainerBase* pPane) { m_pHostPane = pPane; }

void CRKHTMLTemplateWnd::SetFileWndContainer(VXFileWndContainerBase* pContainer) {
  m_pContainer = pContainer;
  // m_html exists from the constructor on, so the container can be set before or after the window
  // is created; OnCreate passes it on once more.
  m_html->m_pContainer = pContainer;
}

// Looked up anew on each call and null as long as the bars, the tool bar or the box are missing;
// the callers have to test it.
CXTPControlComboBox* CRKHTMLTemplateWnd::GetCombo() const {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->GetToolBar(kToolBarID) : nullptr;
  return bar ? dynamic_cast<CXTPControlComboBox*>(bar->GetControls()->FindControl(static_cast<int>(kCmdCombo)))
             : nullptr;
}

// The steps build on each other: the templates are read before the list is filled, the page window
// is created before the blank page goes into it, the runner gets a valid window handle, and the
// box exists before FillTemplateList looks for it. A return of -1 makes the creation of the window
// fail.
int CRKHTMLTemplateWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  m_manager->Open();
  m_html->m_pContainer = m_pContainer;
  m_html->m_nInstanceID = m_nPanel;
  if (!m_html->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kHTMLWndID)) return -1;
  ShowBlankPage();
  m_runner = std::make_unique<CWWBDelegate>(CWWBDelegate::kTemplatePrototype, m_hWnd);

  CXTPCommandBars* bars = GetCommandBars();
  if (CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr) {
    InitToolBar(bar);
    bar->SetBarID(kToolBarID);
    if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kToolBarMenu, bar);
    bar->EnableDocking(xtpFlagAlignTop | xtpFlagStretched);
    CXTPControls* controls = bar->GetControls();
    // The menu may carry the combo's command as a plain button: the box takes its place.
    if (CXTPControl* plain = controls->FindControl(static_cast<int>(kCmdCombo))) controls->Remove(plain);
    auto* combo = static_cast<CXTPControlComboBox*>(controls->Add(xtpControlComboBox, kCmdCombo, nullptr, 0));
    if (combo) combo->SetWidth(TemplateWndScaled(kComboWidth));
  }
  // An empty or no longer existing path selects the automatic entry.
  FillTemplateList(VXSettingsStore::Instance()->GetStringUM(LastTemplateKey(m_nPanel), u""));
  RecalcLayout();
  // The first display is left to the timer, so it starts from the message loop and not in the
  // middle of the creation.
  StartShowTimer(kFirstShowMs);
  return 0;
}

// Sorts a copy, because the order in the manager decides which template SelectTemplate picks. The
// item data ties the box to the copy: 0 is the automatic choice and n stands for m_templateList[n
// - 1], so the third template carries 3. Box and list have to be refilled together.
void CRKHTMLTemplateWnd::FillTemplateList(const CString& strSelectPath) {
  CXTPControlComboBox* combo = GetCombo();
  if (!combo) return;
  combo->ResetContent();
  m_templateList = m_manager->GetTemplates();
  std::stable_sort(m_templateList.begin(), m_templateList.end(), [](const SHTMLTemplate& a, const SHTMLTemplate& b) {
    // The user's templates come before the system ones, and the name decides within each group.
    // The stable sort keeps the manager's order for equal names.
    if (a.IsUser() != b.IsUser()) return a.IsUser();
    return a.m_strName.Compare(b.m_strName) < 0;
  });
  CRKResManager* resources = CRKResManager::Instance();
  const auto text = [&](const char16_t* id) { return resources ? resources->GetString(id) : CString(); };
  combo->SetItemData(combo->AddString(text(u"VXR_HTML_PANELL_TEMPL_AUTO").GetString()), 0);
  int selected = 0;
  for (size_t i = 0; i < m_templateList.size(); ++i) {
    const SHTMLTemplate& entry = m_templateList[i];
    CString item = text(entry.IsUser() ? u"VXR_HTML_PANELL_TEMPL_USER" : u"VXR_HTML_PANELL_TEMPL_SYS");
    item.Replace(u"{0}", entry.m_strName.GetString());
    const int at = combo->AddString(item.GetString());
    combo->SetItemData(at, i + 1);
    // Paths are compared without regard to case. If no entry matches, "selected" stays 0, the
    // automatic one.
    if (!strSelectPath.IsEmpty() && entry.m_strHTMLFile.CompareNoCase(strSelectPath) == 0) selected = at;
  }
  combo->SetCurSel(selected);
}

void CRKHTMLTemplateWnd::StoreLastTemplate() {
  CXTPControlComboBox* combo = GetCombo();
  if (!combo || combo->GetCurSel() < 0) return;
  const size_t data = combo->GetItemData(combo->GetCurSel());
  // The automatic entry, or data beyond the list, is stored as an empty path, which
  // FillTemplateList reads back as automatic.
  const CString path = data > 0 && data <= m_templateList.size() ? m_templateList[data - 1].m_strHTMLFile : CString();
  VXSettingsStore::Instance()->SetStringUM(LastTemplateKey(m_nPanel), path.GetString());
}

void CRKHTMLTemplateWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect rest;
  GetClientRect(&rest);
  // The first call just works out what the bars leave free and moves nothing; the second one
  // places the bars. The page then gets the free part.
  RepositionBars(kToolBarID, kToolBarID + 0xFF, 0, reposQuery, &rest);
  RepositionBars(kToolBarID, kToolBarID + 0xFF, 0);
  if (m_html->GetSafeHwnd()) m_html->MoveWindow(&rest);
}

void CRKHTMLTemplateWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  // A minimised or empty window has no room to share out, so the last layout is kept.
  if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0) RecalcLayout();
}

void CRKHTMLTemplateWnd::OnSetFocus(CWnd* pOldWnd) {
  CRKCommandBarsSiteBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kContextID);
  // The focus goes on to the page, which also makes OnCmdMsg offer it the commands first.
  if (m_html->GetSafeHwnd()) m_html->SetFocus();
}

// The bars and the page fill the client area, so erasing it first would just flicker.
BOOL CRKHTMLTemplateWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKHTMLTemplateWnd::OnDestroy() {
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerShow);
  // The runner posts to this window: it ends before the window does.
  StopScriptRunner();
  CRKCommandBarsSiteBase::OnDestroy();
}

BOOL CRKHTMLTemplateWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A command while the page has the focus is the page's first.
  const HWND focus = ::GetFocus();
  CWnd* page = m_html.get();
  if (m_html->GetSafeHwnd() && focus && (focus == m_html->m_hWnd || ::IsChild(m_html->m_hWnd, focus)) &&
      page->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  const bool update = nCode == CN_UPDATE_COMMAND_UI_CODE;
  if (nID == kCmdReload || nID == kCmdStop) {
    if (update) {
      // Reload can be used at any time, stop just while the page is still loading.
      if (pExtra) static_cast<CCmdUI*>(pExtra)->Enable(nID == kCmdReload || !m_html->IsReady());
      return TRUE;
    }
    if (nCode != CN_COMMAND) return FALSE;
    // With pHandlerInfo set the framework asks whether a handler exists; the answer is yes, but
    // the command must not run.
    if (pHandlerInfo) return TRUE;
    if (nID == kCmdReload) {
      // With no path remembered, ShowTemplate sees a different template and reads the text from
      // disk again.
      m_strTemplatePath.Empty();
      StartShowTimer(kReloadShowMs);
    } else {
      m_html->Stop();
    }
    return TRUE;
  }
  if (nID == kCmdCombo) {
    if (update) {
      if (pExtra) static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
      return TRUE;
    }
    // Changing the selection may arrive under more than one of these codes. Each restarts the same
    // timer, so they end in one display.
    if (nCode == CN_COMMAND || nCode == kTemplateNotifySelChange || nCode == kTemplateNotifySelEndOk) {
      if (!pHandlerInfo) StartShowTimer(kComboShowMs);
      return TRUE;
    }
  }
  return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Setting a timer with the same id replaces the pending one, so calls in quick succession lead to
// a single display, counted from the last call.
void CRKHTMLTemplateWnd::StartShowTimer(UINT nElapse) {
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerShow, nElapse, nullptr);
}

void CRKHTMLTemplateWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerShow) return CRKCommandBarsSiteBase::OnTimer(nIDEvent);
  // A window timer repeats until it is killed; this one is meant to fire once.
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerShow);
  // With the time unknown, ShowTemplate loads a template of kind eKindApp anew instead of just
  // moving its selection.
  m_ftTemplate = FILETIME{};
  // A copy, because ShowFiles assigns its argument to m_fileIds.
  const std::vector<UINT> ids = m_fileIds;
  ShowFiles(ids, m_nFocusFileId, false);
}

void CRKHTMLTemplateWnd::OnAppEvent(SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) {
    Invalidate();
    m_varContext->RefreshAppContext();
    // The page gets the event as well, after the variables have been refreshed and before the
    // display is scheduled.
    m_html->OnAppEvent(event);
    StartShowTimer(kEventShowMs);
  } else if (event.m_nType == eAppEventEngine && event.m_pEvent) {
    const VXEvent& engineEvent = *event.m_pEvent;
    // Of the engine's events, just these two kinds count, and just for the focused file; with
    // focus id 0 none does.
    const bool ours = (engineEvent.Major() == kTemplateEvAttributes || engineEvent.Major() == kTemplateEvCatalog) &&
                      m_nFocusFileId != 0 && engineEvent.Data1() == m_nFocusFileId;
    // A hidden pane does not schedule a display. Without a host pane the panel is taken as
    // visible.
    if (ours && (!m_pHostPane || m_pHostPane->IsPaneVisible())) StartShowTimer(kEventShowMs);
  }
}

void CRKHTMLTemplateWnd::ShowBlankPage() {
  const COLORREF background = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  CString page;
  page.Format(u"<html><body style='background: %s;' scroll='auto'></body><html>",
              CRKPaintManager::HTMLColor(background).GetString());
  m_html->LoadHTML(page, 0, CString());
}

void CRKHTMLTemplateWnd::StopScriptRunner() {
  // Both OnDestroy and the destructor come here; the pointer is null after the first call, so the
  // second one does nothing.
  if (!m_runner) return;
  m_runner->Stop();
  m_runner.reset();
}

LRESULT CRKHTMLTemplateWnd::OnScriptRunnerDone(WPARAM wParam, LPARAM) {
  // A message posted earlier can still arrive after the runner was stopped and released.
  if (!m_runner) return 0;
  if (wParam == CWWBDelegate::kCallDone) {
    // The runner's lock is taken inside GetResult: the copy is whole.
    m_html->m_bEventsEnabled = false;
    m_html->LoadHTML(m_runner->GetResult(), m_nFocusFileId, m_runner->GetScriptFile());
  } else {
    // Any outcome other than kCallDone is shown in the panel as an error page.
    ShowScriptError(m_runner->GetErrorText());
  }
  return 0;
}

void CRKHTMLTemplateWnd::ShowScriptError(const CString& strError) {
  const COLORREF background = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  CString page;
  // The error text is escaped, so a "<" in it appears as a character and does not break the page.
  page.Format(u"<html><body style='background: %s;'><p>%s</p></body></html>",
              CRKPaintManager::HTMLColor(background).GetString(), VXXML::EscapeString(strError).GetString());
  m_html->m_bEventsEnabled = false;
  m_html->LoadHTML(page, m_nFocusFileId, CString());
}

void CRKHTMLTemplateWnd::ReadTextTemplate(const CString& strPath) {
  // The path is remembered before the reading is tried. After a failure the empty page stands for
  // this template, with no time known for it.
  m_strTemplatePath = strPath;
  m_ftTemplate = FILETIME{};
  try {
    CString text;
    FILETIME written{};
    if (CRKFile::ReadTextFile(strPath.GetString(), text, 0, true)) {
      m_strTemplateText = text;
      if (TemplateWndFileTime(strPath, written)) m_ftTemplate = written;
    } else {
      m_strTemplateText = kTemplateEmptyPage;
    }
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, kTemplateWndSource);
    m_strTemplateText = kTemplateEmptyPage;
  } catch (const std::exception& e) {
    TemplateWndError(CString(u"Reading the HTML template failed: ") + CString(e.what()), __LINE__);
    m_strTemplateText = kTemplateEmptyPage;
  }
  CString base = strPath;
  const int slash = base.ReverseFind(u'\\');
  base = slash >= 0 ? base.Left(slash + 1) : CString();
  base.Replace(u"\\", u"/");
  m_strTemplateText.Replace(u"{base}", base.GetString());
}

// The files are stored before anything can return, so a skipped or postponed display later shows
// the latest ones. The pending timer is killed because this call takes its place.
void CRKHTMLTemplateWnd::ShowFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId, bool bSkip) {
  m_fileIds = fileIds;
  m_nFocusFileId = nFocusFileId;
  if (m_hWnd) ::KillTimer(m_hWnd, kTimerShow);
  if (bSkip || !m_hWnd) return;
  // The page is still loading; the timer calls back with the stored files until it is ready.
  if (!m_html->IsReady()) {
    StartShowTimer(kBusyRetryMs);
    return;
  }
  if (g_bTemplateShowing) return;
  g_bTemplateShowing = true;
  // Every exception is caught here because the flag has to be cleared at the end: if it stayed
  // set, no template panel could show anything again.
  try {
    CString path;
    CXTPControlComboBox* combo = GetCombo();
    const size_t data = combo && combo->GetCurSel() >= 0 ? combo->GetItemData(combo->GetCurSel()) : 0;
    // 0 stands for the automatic entry and also for a missing box or an empty selection. m_current
    // changes just when a template was found; otherwise the path stays empty and the page in place
    // is kept.
    if (data == 0) {
      SHTMLTemplate chosen;
      if (m_manager->SelectTemplate(m_nFocusFileId, path, &chosen)) m_current = chosen;
    } else if (data <= m_templateList.size()) {
      path = m_templateList[data - 1].m_strHTMLFile;
      m_current = m_templateList[data - 1];
    }
    if (!path.IsEmpty()) ShowTemplate(path);
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, kTemplateWndSource);
  } catch (const std::exception& e) {
    TemplateWndError(CString(u"Showing the HTML template failed: ") + CString(e.what()), __LINE__);
  } catch (...) {
    TemplateWndError(u"Showing the HTML template failed.", __LINE__);
  }
  g_bTemplateShowing = false;
}

void CRKHTMLTemplateWnd::ShowTemplate(const CString& strPath) {
  // A text template is expanded here, with the focused file's values, and handed over as finished
  // HTML. The other kind is loaded as a file and gets events.
  if (m_current.m_nKind == SHTMLTemplate::eKindText) {
    if (m_nFocusFileId == 0) {
      ShowBlankPage();
      return;
    }
    // Has to come before Parse, which takes its values from the file set here.
    m_varContext->SetFile(m_nFocusFileId, true);
    FILETIME written{};
    // The text is kept between displays, so moving to another file just expands it again. For the
    // same path it is read anew when both times are known and differ; if the file cannot be
    // queried at the moment, the stored text is used.
    if (strPath != m_strTemplatePath)
      ReadTextTemplate(strPath);
    else if (TemplateWndTimeSet(m_ftTemplate) && TemplateWndFileTime(strPath, written) &&
             !TemplateWndSameTime(written, m_ftTemplate))
      ReadTextTemplate(strPath);
    // The values are the files' own: they are escaped for markup, the
    // template's markup is left as it is.
    CString page;
    // When the expansion fails, the page shown before stays in place.
    if (!m_varContext->m_parser || !m_varContext->m_parser->Parse(m_strTemplateText, page, false, true, false)) {
      TemplateWndError(CString(u"The HTML template does not expand: ") + strPath, __LINE__);
      return;
    }
    m_html->m_bEventsEnabled = false;
    m_html->LoadHTML(page, m_nFocusFileId, strPath);
    return;
  }
  // The HTML file's own path is the page's location: "file://" before a
  // Windows path makes no address the browser view can open.
  const CString location = strPath;
  m_html->m_bEventsEnabled = true;
  FILETIME written{};
  const bool readable = TemplateWndFileTime(strPath, written);
  // If the page already shows this file and the file has not changed, just the selection moves and
  // the page is not loaded again. A file whose time cannot be read now counts as unchanged.
  if (m_html->GetURL() == location && TemplateWndTimeSet(m_ftTemplate) &&
      (!readable || TemplateWndSameTime(written, m_ftTemplate))) {
    m_html->SetSelection(m_nFocusFileId);
    return;
  }
  m_html->LoadFile(m_nFocusFileId, location);
  // Remembering this path also means that a later switch to a text template is seen as a new path
  // and reads its text.
  m_strTemplatePath = strPath;
  // A zero time makes the next display load the page again, as the test above needs a known time.
  m_ftTemplate = readable ? written : FILETIME{};
}
