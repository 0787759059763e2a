// CRKCodeEditorWW: creation, destruction, the settings, the recent files and
// the operations (RKCodeEditorWW.h); the engine's callbacks are in
// RKCodeEditorWWBE.cpp.
#include "src/app/scripting/RKCodeEditorWW.h"

#include <algorithm>

#include "Orvida.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "com/ComPtr.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/atlclasses/ExecutionContext.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKScriptManager.h"
#include "ui/AfxDialog.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPToolBar.h"
#include "win32/ScopeExit.h"

namespace req = plat::script::req;

namespace {

constexpr const char16_t* kCodeEditorSource = u"RKCodeEditorWW";
constexpr DWORD kCodeEditorEngineStyle = 0x4026;
constexpr DWORD kCodeEditorToolBarDocking = 0x41;  // at the top, stretched
// RunFile and RunPlugIn trace the path they are given from this log level upwards. At level 9
// nothing is written.
constexpr int kCodeEditorTraceLevel = 10;
constexpr size_t kCodeEditorErrorMax = 1023;  // characters of an automation error, without its zero

CTZLLogfile* CodeEditorLog() { return COrvidaApp::CurrentLog(); }

// Call it from inside a catch block, because it logs the exception being handled at that moment.
// The line is the caller's, so the log points to the place of the catch.
void CodeEditorLogCurrent(int line) {
  if (CTZLLogfile* log = CodeEditorLog()) log->AddCurrentException(line, kCodeEditorSource);
}

// The level is compared before the call, so below level 10 no text is put together.
void CodeEditorTracePath(const char16_t* method, const CString& strPath, int line) {
  CTZLLogfile* log = CodeEditorLog();
  if (log && log->GetLogLevel() >= kCodeEditorTraceLevel)
    log->AddFormat(u"%s: '%s'", kCodeEditorTraceLevel, line, kCodeEditorSource, method, strPath);
}

// Null when there is no application object or it is of another class. The callers test for that
// and go on without the application's part.
COrvidaApp* CodeEditorApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CString CodeEditorText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The result points into the string's own buffer and holds no copy. The string must therefore
// outlive the request unchanged, which is why callers keep it in a named variable or parameter and
// do not pass a temporary.
LPARAM CodeEditorTextParam(const CString& text) { return reinterpret_cast<LPARAM>(text.GetString()); }

CString CodeEditorQuoted(const CString& strPath) { return CString(u"\"") + strPath + u"\""; }

// LoadSettings and StoreSettings both build the key from the container's position in the handler's
// array. Changing the order of the containers would make stored values come back into the wrong
// one.
CString CodeEditorPropertiesKey(size_t index) {
  CString key;
  key.Format(CRKCodeEditorWW::kKeyProperties, static_cast<int>(index));
  return key;
}

// The message of an automation call that failed, as the caller's
// exception would carry it: the script's own description, else the
// system's text for the result.
CString CodeEditorAutomationMessage(HRESULT hr, const EXCEPINFO& info) {
  // The description is null when the failing call filled in nothing. The text is then empty and
  // the result code decides: DISP_E_MEMBERNOTFOUND, for example, gives "Member not found."
  CString text;
  text = info.bstrDescription;
  if (text.IsEmpty()) {
    switch (hr) {
      case DISP_E_MEMBERNOTFOUND: text = u"Member not found."; break;
      case DISP_E_UNKNOWNNAME: text = u"Unknown name."; break;
      case DISP_E_EXCEPTION: text = u"Exception occurred."; break;
      default: text = _com_error(hr).ErrorMessage(); break;
    }
  }
  // The length counts characters, not bytes: a text of 1023 passes whole, one of 1024 loses its
  // last character.
  if (static_cast<size_t>(text.GetLength()) > kCodeEditorErrorMax) text = text.Left(static_cast<int>(kCodeEditorErrorMax));
  return text;
}

// The module's "Run" with the context as its one argument.
HRESULT CodeEditorCallRun(IDispatch* module, IExecutionContext* context, EXCEPINFO& info) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Run")};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = module->GetIDsOfNames(IID_NULL, names, 1, 1033, &id);
  // A module without "Run" fails in the name lookup, not in the call. The code is changed so that
  // CodeEditorAutomationMessage reports a missing member and not an unknown name.
  if (FAILED(found)) return found == DISP_E_UNKNOWNNAME ? DISP_E_MEMBERNOTFOUND : found;
  // The context goes in as a borrowed pointer without AddRef. The caller's smart pointer must keep
  // it alive until Invoke returns.
  VARIANT argument;
  argument.vt = VT_DISPATCH;
  argument.pdispVal = context;
  DISPPARAMS params{&argument, nullptr, 1, 0};
  // The null result pointer drops whatever "Run" returns, so success means that the call went
  // through and says nothing of the script's own answer. A script exception puts its details in
  // info.
  const HRESULT hr = module->Invoke(id, IID_NULL, 1033, DISPATCH_METHOD, &params, nullptr, &info, nullptr);
  // The argument holds no reference of its own.
  argument.vt = VT_EMPTY;
  return hr;
}

}  // namespace

// The forwarded runs need their command and update entries with the same limits. An id in the
// command entry alone would lack its state handling, and one in the update entry alone would have
// no handler here when chosen. Ids not listed are looked up in the map of CRKCodeEditor.
BEGIN_MESSAGE_MAP(CRKCodeEditorWW, CRKCodeEditor)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_MESSAGE(CRKCodeEditorWW::kMsgInitPopup, OnInitPopup)
// The engine's own commands, in the runs of ids the table of
// RKCodeEditorWWCommands.cpp gives.
ON_COMMAND_RANGE(57634, 57637, OnForwardedCommand)
ON_UPDATE_COMMAND_UI_RANGE(57634, 57637, OnUpdateForwardedCommand)
ON_COMMAND_RANGE(57640, 57644, OnForwardedCommand)
ON_UPDATE_COMMAND_UI_RANGE(57640, 57644, OnUpdateForwardedCommand)
ON_COMMAND_RANGE(46085, 46093, OnForwardedCommand)
ON_UPDATE_COMMAND_UI_RANGE(46085, 46093, OnUpdateForwardedCommand)
ON_COMMAND_RANGE(46095, 46099, OnForwardedCommand)
ON_UPDATE_COMMAND_UI_RANGE(46095, 46099, OnUpdateForwardedCommand)
ON_COMMAND_RANGE(46103, 46111, OnForwardedCommand)
ON_UPDATE_COMMAND_UI_RANGE(46103, 46111, OnUpdateForwardedCommand)
ON_COMMAND_RANGE(46113, 46114, OnForwardedCommand)
ON_UPDATE_COMMAND_UI_RANGE(46113, 46114, OnUpdateForwardedCommand)
ON_COMMAND_RANGE(46116, 46121, OnForwardedCommand)
ON_UPDATE_COMMAND_UI_RANGE(46116, 46121, OnUpdateForwardedCommand)
// The host's own.
ON_COMMAND(CRKCodeEditorWW::eCmdClose, OnCloseIDE)
ON_UPDATE_COMMAND_UI(CRKCodeEditorWW::eCmdClose, OnUpdateAlways)
ON_COMMAND(CRKCodeEditorWW::eCmdRun, OnRun)
ON_UPDATE_COMMAND_UI(CRKCodeEditorWW::eCmdRun, OnUpdateRun)
ON_COMMAND(CRKCodeEditorWW::eCmdPause, OnPauseCommand)
ON_UPDATE_COMMAND_UI(CRKCodeEditorWW::eCmdPause, OnUpdatePause)
ON_COMMAND(CRKCodeEditorWW::eCmdEnd, OnEnd)
ON_UPDATE_COMMAND_UI(CRKCodeEditorWW::eCmdEnd, OnUpdateEnd)
ON_COMMAND(CRKCodeEditorWW::eCmdDesignMode, OnDesignMode)
ON_UPDATE_COMMAND_UI(CRKCodeEditorWW::eCmdDesignMode, OnUpdateDesignMode)
ON_COMMAND(CRKCodeEditorWW::eCmdSheetNext, OnSheetNext)
ON_UPDATE_COMMAND_UI(CRKCodeEditorWW::eCmdSheetNext, OnUpdateSheetNext)
ON_COMMAND_RANGE(CRKCodeEditorWW::eCmdSheetList1, CRKCodeEditorWW::eCmdSheetList10, OnSheetList)
ON_UPDATE_COMMAND_UI_RANGE(CRKCodeEditorWW::eCmdSheetList1, CRKCodeEditorWW::eCmdSheetList10, OnUpdateSheetList)
ON_COMMAND_RANGE(CRKCodeEditorWW::eCmdFileList1, CRKCodeEditorWW::eCmdFileList10, OnFileList)
ON_UPDATE_COMMAND_UI_RANGE(CRKCodeEditorWW::eCmdFileList1, CRKCodeEditorWW::eCmdFileList10, OnUpdateAlways)
ON_COMMAND(CRKCodeEditorWW::eCmdHelp, OnScriptHelp)
ON_UPDATE_COMMAND_UI(CRKCodeEditorWW::eCmdHelp, OnUpdateAlways)
END_MESSAGE_MAP()

CRKCodeEditorWW::CRKCodeEditorWW()
    : m_pEditor(std::make_unique<CRKCodeEditorWWBE>(*this)),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  // The hot keys come from the same menu that fills the menu bar, so a key changed in that
  // resource changes here too. PreTranslateMessage applies them.
  m_pHotKeys->LoadAccelFromMenu(kMainMenu, false);
}

CRKCodeEditorWW::~CRKCodeEditorWW() {
  // The window has to go while this class is still whole: OnDestroy uses m_pEditor, the properties
  // and the recent files. In a base class destructor those members would be gone and the message
  // map of this class no longer in effect.
  if (m_hWnd) DestroyWindow();
}

BOOL CRKCodeEditorWW::PreCreateWindow(CREATESTRUCTW& cs) {
  // The clip styles keep the host from painting over the editor and the bars. They must be set
  // before the base call returns them for creation; that call also runs SetupProperties.
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return CRKCodeEditor::PreCreateWindow(cs);
}

// ---- settings

void CRKCodeEditorWW::SetupProperties() {
  // The order matters: the templates are added first because the lookups below are used without a
  // null test, then the values are set, and at the end those values become the defaults. Clearing
  // first lets a second creation of the window start from the same state. LoadSettings runs later
  // and works on these entries.
  VXPropertyHandler& handler = GetProperties();
  handler.VXPClear();
  using Type = VXPropertySchema::EType;
  struct Row {
    Type type;
    int id;
  };
  static const Row kRows[] = {{Type::TypeColor, ePropMarginColour}, {Type::TypeColor, ePropTextColour},
                              {Type::TypeBool, ePropUnicodeFiles},  {Type::TypeInteger, ePropFontHeight},
                              {Type::TypeString, ePropFolder},      {Type::TypeInteger, ePropTabWidth}};
  for (const Row& row : kRows) handler.AddInternalTemplate(row.type, row.id, 0, VXPropertySchema::FlagInternal);
  COrvidaApp* app = CodeEditorApp();
  // 15790320 is 0xF0F0F0, a light grey with red, green and blue all at 240, so the byte order of
  // the colour plays no part.
  handler.VXPGetProperty(ePropMarginColour)->SetColor(15790320);
  handler.VXPGetProperty(ePropTextColour)->SetColor(0);
  handler.VXPGetProperty(ePropUnicodeFiles)->SetBool(true);
  handler.VXPGetProperty(ePropFontHeight)->SetInt(150);
  handler.VXPGetProperty(ePropFolder)->SetString(app ? app->GetScriptsFolder() : CString());
  handler.VXPGetProperty(ePropTabWidth)->SetInt(4);
  // The value just set is copied into the template as its default, so the numbers above are
  // written down once. A new setting needs its row and its value before this loop.
  for (const Row& row : kRows) {
    VXProperty* property = handler.VXPGetProperty(row.id);
    property->Template()->SetDefault(property->Data());
  }
}

void CRKCodeEditorWW::LoadSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  VXPropertyHandler& handler = GetProperties();
  const VXPropertyHandler::CContainerArray& containers = handler.VXPGetPropertyContainers();
  for (size_t i = 0; i < containers.size(); ++i)
    store->GetUM(CodeEditorPropertiesKey(i), *containers[i], handler.VXPGetSchemaContainer());
  std::vector<CString> recent;
  // The list is replaced only after a successful read. Cutting at the end drops the oldest
  // entries, since NoteRecentFile puts the newest in front.
  if (store->GetStringVectorUM(kKeyRecentFiles, recent)) {
    if (recent.size() > kRecentFilesMax) recent.resize(kRecentFilesMax);
    m_recentFiles = std::move(recent);
  }
}

void CRKCodeEditorWW::ApplySettings() {
  const VXPropertyHandler& handler = GetProperties();
  Send(req::kColour, 8, static_cast<LPARAM>(handler.VXPGetProperty(ePropMarginColour)->GetColor()));
  Send(req::kColour, 7, static_cast<LPARAM>(handler.VXPGetProperty(ePropTextColour)->GetColor()));
  const LPARAM unicode = handler.VXPGetProperty(ePropUnicodeFiles)->GetBool() ? plat::script::opt::kUnicodeFiles : 0;
  Send(req::kOptions, plat::script::opt::kUnicodeFiles, unicode);
  Send(req::kOptions, plat::script::opt::kUnicodeFiles, plat::script::opt::kUnicodeFiles);
  // Only the low 16 bits are sent: 150 stays 150, while 65686 would also arrive as 150. The tab
  // width is cut in the same way.
  Send(req::kSetFontHeight, 0, static_cast<LPARAM>(handler.VXPGetProperty(ePropFontHeight)->GetInt() & 0xFFFF));
  const CString folder = handler.VXPGetProperty(ePropFolder)->GetString();
  Send(req::kSetFolder, 0, CodeEditorTextParam(folder));
  Send(req::kSetTabWidth, 0, static_cast<LPARAM>(handler.VXPGetProperty(ePropTabWidth)->GetInt() & 0xFFFF));
}

// The engine's editor window answers its settings after it closed.
void CRKCodeEditorWW::ReadBackSettings() {
  // The requests need a living window, so this has to run between the WM_CLOSE and DestroyEditor
  // in OnDestroy. Without a window the properties keep the values they had, and those are stored.
  // The two colours are not asked for and stay as loaded.
  if (!HasEditor()) return;
  VXPropertyHandler& handler = GetProperties();
  const LONG_PTR style = ::GetWindowLongPtrW(m_pEditor->GetSafeHwnd(), GWL_STYLE);
  // The Unicode setting is read from bit 0x10 of the editor window's style and not through a
  // request like the others.
  handler.VXPGetProperty(ePropUnicodeFiles)->SetBool((style & 0x10) != 0);
  handler.VXPGetProperty(ePropFontHeight)->SetInt(static_cast<int>(Send(req::kGetFontHeight)));
  handler.VXPGetProperty(ePropFolder)->SetString(m_pEditor->QueryText(req::kGetFolder));
  handler.VXPGetProperty(ePropTabWidth)->SetInt(static_cast<int>(Send(req::kGetTabWidth)));
}

// The settings in one transaction; the recent files whether or not it began.
void CRKCodeEditorWW::StoreSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (CRKSQLite* connection = store->GetConnection()) {
    CSQLiteTransaction transaction(connection, false, u"CRKCodeEditorWW::OnDestroy", __LINE__);
    // The first container that fails ends the loop and the commit is left out, so a partly written
    // set is never committed.
    if (transaction.BeginTrans()) {
      bool stored = true;
      const VXPropertyHandler::CContainerArray& containers = GetProperties().VXPGetPropertyContainers();
      for (size_t i = 0; i < containers.size() && stored; ++i)
        stored = store->SetUM(CodeEditorPropertiesKey(i), *containers[i]);
      if (stored) transaction.Commit();
    }
  }
  if (!store->SetStringVectorUM(kKeyRecentFiles, m_recentFiles))
    if (CTZLLogfile* log = CodeEditorLog())
      log->AddError(u"The script editor's recent files could not be stored.", __LINE__, kCodeEditorSource);
}

void CRKCodeEditorWW::NoteRecentFile(const CString& strPath) {
  // An existing entry moves to the front and does not appear twice: noting C in A, B, C gives C,
  // A, B. The comparison is exact, so two spellings that differ in case are two entries. The path
  // must not be a reference into m_recentFiles, because the erase shifts the elements before the
  // insert reads it.
  std::erase(m_recentFiles, strPath);
  m_recentFiles.insert(m_recentFiles.begin(), strPath);
  if (m_recentFiles.size() > kRecentFilesMax) m_recentFiles.resize(kRecentFilesMax);
}

// ---- creation and destruction

int CRKCodeEditorWW::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Only a failure of the window itself stops the creation. Whatever goes wrong later still ends
  // in 0, which leaves a host with its window but perhaps without an editor; this is why the other
  // methods test HasEditor.
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  try {
    CreateCommandBars();
    CreateMenuBar();
    CreateToolBar();
    // The stored values must be in the properties before ApplySettings sends them, and the editor
    // window must exist by then, because Send does nothing without it.
    LoadSettings();
    if (!CreateEditorControl()) return 0;
    PrepareEngine();
    ApplySettings();
    m_pEditor->AddExtension(CString(u"StoreUTF-16 True"), nullptr, false);
    AttachObjectModel();
    Send(req::kLoadState);
    // PrepareEngine switched design mode on. It is switched off here, after the object model is
    // attached and the state loaded, so both of these steps happen in design mode.
    Send(req::kSetDesignMode, 0, 0);
    UpdateBars();
  } catch (...) {
    CodeEditorLogCurrent(__LINE__);
  }
  return 0;
}

void CRKCodeEditorWW::CreateMenuBar() {
  CXTPCommandBars* bars = GetCommandBars();
  if (!bars) return;
  CXTPMenuBar* menuBar = bars->GetMenuBar();
  // The bar is created without a menu resource of its own (id 0); LoadMenuBar fills it. A menu bar
  // that already exists is used again.
  if (!menuBar) menuBar = bars->SetMenu(u"MENU", 0);
  if (CRKResManager* resources = CRKResManager::Instance(); resources && menuBar)
    resources->LoadMenuBar(kMainMenu, menuBar);
}

void CRKCodeEditorWW::CreateToolBar() {
  CXTPCommandBars* bars = GetCommandBars();
  CXTPToolBar* bar = bars ? bars->Add(u"Toolbar", xtpBarTop) : nullptr;
  if (!bar) return;
  InitToolBar(bar);
  // OnSize finds the bars to lay out by their ids, from kToolBarId to kToolBarId + 255. A bar with
  // an id outside that range would not be given room there.
  bar->SetBarID(kToolBarId);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->LoadToolBar(kToolBarMenu, bar);
  // This comes after LoadToolBar because that call adds docking flags to those the bar already
  // has, while this one names the full set.
  bar->EnableDocking(kCodeEditorToolBarDocking);
}

bool CRKCodeEditorWW::CreateEditorControl() {
  // The load is a trial: when it fails, no window is attempted. A success is undone at once, so
  // this method holds no load of its own when it creates the window.
  if (!plat::script::CWW_Basic::LoadEngine()) return false;
  plat::script::CWW_Basic::UnloadEngine();
  // The editor starts with an empty rectangle; OnSize gives it the space the bars leave.
  return m_pEditor->Create(WS_CHILD | WS_VISIBLE | kCodeEditorEngineStyle, CRect(0, 0, 0, 0), m_hWnd, kEditorId) !=
         FALSE;
}

void CRKCodeEditorWW::PrepareEngine() {
  // A system icon loaded without a module is shared, so it must not be destroyed.
  const HICON icon = ::LoadIconW(nullptr, IDI_APPLICATION);
  Send(req::kBigIcon, 0, reinterpret_cast<LPARAM>(icon));
  Send(req::kSmallIcon, 0, reinterpret_cast<LPARAM>(icon));
  Send(req::kSetDesignMode, 0, 1);
  Send(req::kHostKind, 0, 0);
  Send(req::kLayout, 0, 2);
  Send(req::kOptions, plat::script::opt::kStoreUtf16, plat::script::opt::kStoreUtf16);
  m_pEditor->AddExtension(CString(u"$Feature StoreUTF-16 On"), nullptr, false);
  // The three texts are held in variables because the requests below pass pointers into them.
  const CString title = CodeEditorText(u"VXR_PANEL_SCRIPTS_IDE_CAPTION");
  const CString description = CodeEditorText(u"VXR_PANEL_SCRIPTS_IDE_FILEDLG_DESC");
  const CString extension = CodeEditorText(u"VXR_PANEL_SCRIPTS_IDE_FILEDLG_EXT");
  Send(req::kTitle, 0, CodeEditorTextParam(title));
  Send(req::kDialogDescription, 0, CodeEditorTextParam(description));
  Send(req::kDialogExtension, 0, CodeEditorTextParam(extension));
}

// The application object is the only one the engine gets: scripts reach
// every other object through it. Without the application class the event
// class is not tried.
void CRKCodeEditorWW::AttachObjectModel() {
  COrvidaApp* app = CodeEditorApp();
  CApplication* object = app ? app->GetApplicationObject() : nullptr;
  // The cast names the interface whose IDispatch the engine receives. Without an application
  // object the pointer stays null.
  IDispatch* dispatch = object ? static_cast<IApplication*>(object) : nullptr;
  CTZLLogfile* log = CodeEditorLog();
  if (!m_pEditor->AddExtension(CString(u"{}"), dispatch, false)) {
    if (log)
      log->AddFormat(u"Scripting: Failed to add application class (LR: %lu)", 0, __LINE__, kCodeEditorSource,
                     static_cast<ULONG>(::GetLastError()));
    return;
  }
  CString eventClass;
  // The script file name is joined to the class part: a file name of "X" gives "X|-Application".
  eventClass.Format(u"%s|-Application", RKGetAppScriptFileName());
  if (!m_pEditor->AddExtension(eventClass, dispatch, true) && log)
    log->AddFormat(u"Scripting: Failed to add application event class for application script (LR: %lu)", 0, __LINE__,
                   kCodeEditorSource, static_cast<ULONG>(::GetLastError()));
}

// The engine's window is asked to close first: its settings are read back
// from it afterwards.
void CRKCodeEditorWW::OnDestroy() {
  try {
    if (HasEditor()) ::SendMessageW(m_pEditor->GetSafeHwnd(), WM_CLOSE, 0, 0);
    ReadBackSettings();
    StoreSettings();
  } catch (...) {
    CodeEditorLogCurrent(__LINE__);
  }
  // This stands outside the try block, so the editor and the base class are taken down even when
  // reading or storing the settings threw.
  m_pEditor->DestroyEditor();
  CRKCodeEditor::OnDestroy();
}

// ---- window messages

void CRKCodeEditorWW::OnSize(UINT nType, int cx, int cy) {
  CRKCodeEditor::OnSize(nType, cx, cy);
  // A minimised or empty window leaves the bars and the editor at their last size.
  if (nType == SIZE_MINIMIZED || cx <= 0 || cy <= 0) return;
  CRect rest;
  GetClientRect(&rest);
  // The first call moves nothing and only works out the rectangle the bars leave free; the second
  // one places the bars. In a client area of 800 by 600 with a bar 28 high at the top, the editor
  // gets 800 by 572 starting at 28.
  RepositionBars(kToolBarId, kToolBarId + 0xFF, 0, reposQuery, &rest);
  RepositionBars(kToolBarId, kToolBarId + 0xFF, 0);
  if (HasEditor())
    ::MoveWindow(m_pEditor->GetSafeHwnd(), rest.left, rest.top, rest.Width(), rest.Height(), TRUE);
}

void CRKCodeEditorWW::OnSetFocus(CWnd* pOldWnd) {
  CRKCodeEditor::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = CodeEditorApp()) app->AppContext().SetContext(kContextScriptIDE);
  // The focus goes on to the editor so that typing reaches it. PreTranslateMessage counts a
  // focused child as the host's own, so the hot keys still work.
  if (HasEditor()) ::SetFocus(m_pEditor->GetSafeHwnd());
}

// TRUE tells Windows that the background is done. The bars and the editor cover the client area,
// and erasing it first would make it flicker.
BOOL CRKCodeEditorWW::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT CRKCodeEditorWW::OnKickIdle(WPARAM, LPARAM) {
  UpdateBars();
  // Zero tells a modal loop of MFC that no further idle call is wanted before the next message.
  return 0;
}

void CRKCodeEditorWW::UpdateBars() {
  if (CXTPCommandBars* bars = GetCommandBars()) bars->UpdateCommandBars();
}

// At most once every 500 ms, for all hosts, and only while nothing for the
// host waits: updating the bars on every message would slow typing.
BOOL CRKCodeEditorWW::PreTranslateMessage(MSG* pMsg) {
  static ULONGLONG s_lastBarsUpdate = 0;
  const HWND focus = ::GetFocus();
  // Hot keys count only while the focus is in the host or one of its children, so they do not take
  // keys from other windows. A translated message ends here and is not dispatched again.
  if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, false, false, nullptr))
    return TRUE;
  const ULONGLONG now = ::GetTickCount64();
  MSG pending;
  // The time is tested first, so the queue is looked at only when an update is due: after one at
  // 10000 ms, a message at 10400 skips the look and one at 10500 makes it. PM_NOREMOVE leaves the
  // message found in the queue.
  if (now - s_lastBarsUpdate >= 500 && !::PeekMessageW(&pending, m_hWnd, 0, 0, PM_NOREMOVE)) {
    s_lastBarsUpdate = now;
    UpdateBars();
  }
  return CRKCodeEditor::PreTranslateMessage(pMsg);
}

// ---- engine requests

bool CRKCodeEditorWW::HasEditor() const { return m_pEditor && ::IsWindow(m_pEditor->GetSafeHwnd()); }

LRESULT CRKCodeEditorWW::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Without an editor the answer is 0, which IsRunning and IsPaused read as no. For kOpenFile and
  // kRunQuoted 0 means success, so OpenFile and RunFile must test HasEditor before they send.
  return HasEditor() ? m_pEditor->Send(message, wParam, lParam) : 0;
}

CString CRKCodeEditorWW::SheetFile(int nSheet) const {
  // The file name request has no sheet number, so the sheet has to be selected first. It stays
  // selected afterwards.
  if (!HasEditor() || !Send(req::kSelectSheet, static_cast<WPARAM>(nSheet))) return CString();
  const CString name = m_pEditor->QueryText(req::kSheetFile);
  // A Windows file name cannot contain a question mark, so such a name belongs to no file and is
  // answered as empty.
  return name.Find(u'?') >= 0 ? CString() : name;
}

// ---- the operations

bool CRKCodeEditorWW::OpenFile(const CString& strPath, bool bActivate) {
  if (!HasEditor()) return false;
  if (Send(req::kOpenFile, 1, CodeEditorTextParam(strPath)) != 0) return false;
  if (bActivate) {
    // The sheet number is the low word of the answer: 0x10003 means sheet 3. A negative answer or
    // a low word of 0 activates nothing, and the result is still true because the file is open.
    const LRESULT sheet = Send(req::kFindSheet, 0, CodeEditorTextParam(strPath));
    if (sheet > 0 && (sheet & 0xFFFF)) Send(req::kActivateSheet, static_cast<WPARAM>(sheet & 0xFFFF));
  }
  return true;
}

// Both tests are needed: the counter covers calls of RunFile and RunPlugIn that have not returned,
// and the engine's answer covers a run that neither of them started.
bool CRKCodeEditorWW::IsRunUnderWay() { return m_nRuns > 0 || IsRunning(); }

bool CRKCodeEditorWW::MayStartRun(CString& strError) {
  if (!IsRunUnderWay()) return true;
  // The text is set only when the run is refused; otherwise strError stays as the caller passed
  // it.
  strError = CodeEditorText(u"VXR_SCRIPTS_ALREADY_RUNNING");
  if (CTZLLogfile* log = CodeEditorLog()) log->AddWarning(strError.GetString(), 1, __LINE__, kCodeEditorSource);
  return false;
}

bool CRKCodeEditorWW::RunFile(const CString& strPath) {
  CodeEditorTracePath(u"CRKCodeEditorWW::RunFile", strPath, __LINE__);
  CString error;
  if (!HasEditor() || !MayStartRun(error)) return false;
  ++m_nRuns;
  // The flag is cleared before the request, so a true found afterwards belongs to this run and not
  // to an earlier one.
  m_bRunFailed = false;
  const CString quoted = CodeEditorQuoted(strPath);
  const LRESULT refused = Send(req::kRunQuoted, 0, CodeEditorTextParam(quoted));
  --m_nRuns;
  // The engine refuses a file it cannot read.
  return refused == 0 && !m_bRunFailed;
}

bool CRKCodeEditorWW::RunPlugIn(const CString& strPath, const SExecutionContext* pContext, CString& strError) {
  CodeEditorTracePath(u"CRKCodeEditorWW::RunPlugIn", strPath, __LINE__);
  strError.Empty();
  if (!HasEditor() || !MayStartRun(strError)) return false;
  try {
    const CString quoted = CodeEditorQuoted(strPath);
    const LRESULT loaded = Send(req::kLoadModule, 0, CodeEditorTextParam(quoted));
    // 0 and -1 stand for a failed load. Any other answer is the module's interface pointer, so
    // both must be ruled out before the cast below.
    if (loaded == 0 || loaded == -1) {
      strError.Format(u"Error: %ld '%s' at line %ld", static_cast<LONG>(Send(req::kErrorNumber)),
                      m_pEditor->QueryText(req::kErrorText), static_cast<LONG>(Send(req::kErrorLine)));
      return false;
    }
    _com_ptr_t<IDispatch> module;
    // Attach takes over the reference without adding one, and the smart pointer releases it on
    // every way out.
    module.Attach(reinterpret_cast<IDispatch*>(loaded));
    CExecutionContext* object = CExecutionContext::Create();
    _com_ptr_t<IExecutionContext> context;
    void* asked = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IExecutionContext, &asked)) || !asked) {
      // No reference owns the object until QueryInterface has succeeded, so it is deleted directly
      // here; for a null pointer the delete does nothing. After the Attach below the smart pointer
      // is the owner, and deleting the object by hand would free it twice.
      delete object;
      strError = _com_error(E_OUTOFMEMORY).ErrorMessage();
      return false;
    }
    context.Attach(static_cast<IExecutionContext*>(asked));
    if (pContext) object->SetContext(*pContext);
    // The structure is cleared because a call that fails before the script runs may leave it
    // untouched, and CodeEditorAutomationMessage then has to find an empty description.
    EXCEPINFO info = EXCEPINFO();
    ++m_nRuns;
    // The count goes down again on return and on an exception alike. If it stayed up,
    // IsRunUnderWay would refuse every later run.
    const auto ended = plat::MakeScopeExit([this] { --m_nRuns; });
    const HRESULT hr = CodeEditorCallRun(module, context, info);
    if (SUCCEEDED(hr)) return true;
    strError = CodeEditorAutomationMessage(hr, info);
  } catch (...) {
    CodeEditorLogCurrent(__LINE__);
  }
  return false;
}

bool CRKCodeEditorWW::IsRunning() { return Send(req::kRunning) == 1; }

bool CRKCodeEditorWW::IsPaused() { return Send(req::kPaused) == 1; }

bool CRKCodeEditorWW::Pause() {
  Send(req::kPause, 0, 1);
  return true;
}

// The script's dialogs wait in loops of their own: they go first, so that
// the run can reach its next statement and end.
bool CRKCodeEditorWW::Stop() {
  if (CRKScriptDialogManager* dialogs = CRKScriptDialogManager::GetProgramManager())
    dialogs->CloseDialogs(::GetCurrentThreadId());
  Send(req::kStop);
  return true;
}

bool CRKCodeEditorWW::CloseEditor() {
  // A host without an editor counts as closed. Any answer other than 0 to WM_CLOSE is reported as
  // not closed.
  return !HasEditor() || ::SendMessageW(m_pEditor->GetSafeHwnd(), WM_CLOSE, 0, 0) == 0;
}

void CRKCodeEditorWW::ToggleDesignMode() {
  Send(req::kSetDesignMode, 0, Send(req::kDesignMode) ? 0 : 1);
  COrvidaApp* app = CodeEditorApp();
  if (!app) return;
  // The engine is asked again after the switch, so both kinds of script follow the mode it is
  // really in: with design mode on they are disabled, with it off they are enabled.
  app->EnableAppScript(Send(req::kDesignMode) == 0);
  app->EnableDBScript(Send(req::kDesignMode) == 0);
}

void CRKCodeEditorWW::ShowContextMenu(CPoint point) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  // The user's Windows setting decides on which side of the point the menu opens. The point must
  // be in screen coordinates.
  const UINT align = ::GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  resources->TrackPopupMenu(kMainMenu, GetCommandBars(), nullptr, TPM_RIGHTBUTTON | align, this, 0, point.x, point.y);
}
