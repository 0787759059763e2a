// CRKPackAndGoDlg: opening, the tabs and pages, start and stop of a job,
// the status line, the enable rules, the window placement and the about
// box (the step protocol: RKPackAndGoDlgProtocol.cpp).
#include "src/packandgo/RKPackAndGoDlg.h"

#include <cmath>
#include <ctime>
#include <initializer_list>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "gdi/AfxImageList.h"
#include "resources/VXRMDialogData.h"
#include "src/packandgo/DlgMutex.h"
#include "src/packandgo/DlgPack.h"
#include "src/packandgo/DlgProtocol.h"
#include "src/packandgo/DlgRes.h"
#include "src/packandgo/OrvidaApp.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/PaGDelegate.h"
#include "src/packandgo/PaGSelfTest.h"
#include "src/packandgo/RKPaG.h"
#include "src/toolframe/DialogChrome.h"
#include "src/toolframe/ToolFrame.h"
#include "src/toolframe/WindowPlacement.h"
#include "ui/AfxDialog.h"
#include "ui/CommonCtrls.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/Module.h"

namespace {

constexpr const char16_t* kPaGDlgPlacementKey = u"pack.dlg.wp";
constexpr int kPaGDlgWorkerPriority = -1;
// The tab buttons grow by this at their top and bottom.
constexpr int kPaGDlgTabMarginGrowth = 2;

// The engine's notice message, registered by its name: the engine's own
// may not be made yet while this file's statics are.
const UINT g_paGDlgNoticeMessage = RegisterWindowMessageW(u"CRKPaG::REGMSG");

// The result is null when the running application object is not a COrvidaApp or there is none, so
// callers test it before use.
COrvidaApp* PaGDlgApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The pages of the tabs, in tab order: their templates and dialog ids.
constexpr struct {
  // Template and tab control item share the array index: entry 0 belongs to eTabPack, entry 3 to
  // eTabProtocol. A new tab needs its entry at the position of its enum value.
  UINT templateID;
  // Key of the dialog resource that supplies the tab caption. CreatePages shows this key itself
  // when the resource cannot be loaded.
  const char16_t* dialogID;
} kPaGDlgPages[CRKPackAndGoDlg::eTabCount] = {
    {130, u"VXRMDLG_APP_PACK"},
    {129, u"VXRMDLG_APP_RES"},
    {131, u"VXRMDLG_APP_VERIFY"},
    {132, u"VXRMDLG_APP_PROTOCOL"},
};

}  // namespace

BEGIN_MESSAGE_MAP(CRKPackAndGoDlg, CPAGDlgBase)
  ON_BN_CLICKED(CRKPackAndGoDlg::kTest, OnTest)
  ON_UPDATE_COMMAND_UI(IDOK, OnUpdateStart)
  ON_UPDATE_COMMAND_UI(IDCANCEL, OnUpdateWhileIdle)
  ON_UPDATE_COMMAND_UI(CRKPackAndGoDlg::kTabs, OnUpdateWhileIdle)
  ON_REGISTERED_MESSAGE(g_paGDlgNoticeMessage, OnPackAndGoMessage)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_WM_SYSCOMMAND()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

CRKPackAndGoDlg::CRKPackAndGoDlg() : CPAGDlgBase(IDD, u"VXRMDLG_APP_MAIN") {
  m_wndPlaceholder.SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
  m_wndStatus.SetBackgroundColor(GetSysColor(COLOR_BTNFACE));
  if (COrvidaApp* app = PaGDlgApp()) m_pLog = app->GetLog();
  m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIcon));
}

CRKPackAndGoDlg::~CRKPackAndGoDlg() {
  // The worker was given the engine and the log, so it goes before any page does. The explicit
  // resets keep that order even if the members are declared in another one.
  m_pDelegate.reset();
  for (auto& page : m_pages) page.reset();
}

// Must run before OnInitDialog, which hands the engine pointer to the worker and to each page it
// makes. A null log keeps the one the constructor took from the application, while a null engine
// is stored and makes StartJob return at once.
void CRKPackAndGoDlg::SetEngine(CRKPaG* engine, CTZLLogfile* log) {
  m_pEngine = engine;
  if (log) m_pLog = log;
}

// An index outside 0 to 3 is ignored and the page passed in is deleted on return. CreatePages
// fills only empty slots, so a page set here stays in use.
void CRKPackAndGoDlg::SetPageForTesting(int nTab, std::unique_ptr<CPAGDlgBase> page) {
  if (nTab >= 0 && nTab < eTabCount) m_pages[nTab] = std::move(page);
}

// Before the tab control has a window only the number is kept, and CreatePages selects that tab
// after inserting all four.
void CRKPackAndGoDlg::SetCurrentTab(int nTab) {
  m_nCurrentTab = nTab;
  if (m_wndTabControl.GetSafeHwnd()) m_wndTabControl.SetCurSel(nTab);
}

// Binds the controls that come from the template. The tab control is missing here because
// CreateTabControl makes it at run time.
void CRKPackAndGoDlg::DoDataExchange(CDataExchange* pDX) {
  CPAGDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, kPlaceholder, m_wndPlaceholder);
  DDX_Control(pDX, kStatus, m_wndStatus);
  DDX_Control(pDX, kOverallBar, m_wndOverallBar);
  DDX_Control(pDX, kItemBar, m_wndItemBar);
  DDX_Control(pDX, IDOK, m_btnStart);
  DDX_Control(pDX, kTest, m_btnTest);
}

BOOL CRKPackAndGoDlg::OnInitDialog() {
  // The base call runs the data exchange, so the button, bars and status members have their
  // windows only after it.
  CPAGDlgBase::OnInitDialog();
  ShowTestButton();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  if (!WaitForMainProgram()) {
    // EndDialog only marks the dialog as finished, and OnDestroy still runs later. At that point
    // there is no worker and CreatePages has not run, which ApplyPages and StartJob allow for.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  CreateWorker();
  AddAboutItem();
  // The tab control comes first because the images, the pages (its child windows) and the anchors
  // all need its window.
  CreateTabControl();
  LoadTabImages();
  CreatePages();
  // The anchors are set before the placement is restored, so that a restored size already moves
  // and stretches the controls.
  SetAnchors();
  // In the middle of the screen's work area unless a stored placement says otherwise.
  CenterWindow();
  RestorePlacement();
  AddLine(eLineStep, CPAGResManager::Instance()->GetString(u"VXR_STEP_INIT"));
  RefreshProtocol();
  return TRUE;
}

void CRKPackAndGoDlg::ShowTestButton() {
  const COrvidaApp* app = PaGDlgApp();
  const bool developer = app && app->IsDeveloperMode();
  m_btnTest.ShowWindow(developer ? SW_SHOW : SW_HIDE);
  // Hiding alone is not enough: the mnemonic of a hidden button can still trigger it, a disabled
  // one does not react.
  m_btnTest.EnableWindow(developer ? TRUE : FALSE);
}

// The main program must not run while a job touches its data: false when
// the user gave up waiting for it.
bool CRKPackAndGoDlg::WaitForMainProgram() {
  // The process holds the mutex from its first success on: it never waits for itself.
  if (CDlgMutex::GetRunningMutex() != nullptr || CDlgMutex::CreateRunningMutex()) return true;
  // Shown only when the mutex could not be had at once. Any result but IDCANCEL lets the opening
  // go on.
  CDlgMutex waiting(this);
  return waiting.DoModal() != IDCANCEL;
}

void CRKPackAndGoDlg::CreateWorker() {
  // One worker serves all jobs of the dialog; StartJob tells it the operation before each run.
  m_pDelegate = std::make_unique<CPaGDelegate>(CPaGDelegate::kThreadName, m_pEngine, m_pLog);
}

void CRKPackAndGoDlg::AddAboutItem() {
  // FALSE asks for this window's own copy of the system menu, so the added items do not appear in
  // other windows.
  CMenu* menu = GetSystemMenu(FALSE);
  if (menu == nullptr) return;
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, kAboutCommand, CPAGResManager::Instance()->GetString(u"VXR_APP_ABOUT"));
}

void CRKPackAndGoDlg::CreateTabControl() {
  CRect place;
  // The placeholder in the template marks the area for the tabs. Its rectangle comes in screen
  // coordinates and must be turned into client coordinates before it can place a child window.
  if (CWnd* placeholder = GetDlgItem(kPlaceholder)) {
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  m_wndTabControl.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | 0x100, place, this, kTabs);
  // Lets the Tab key move into the controls of the pages, which are children of the tab control
  // and not of the dialog itself.
  m_wndTabControl.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  m_wndTabControl.GetPaintManager()->SetPosition(xtpTabPositionTop);
  m_wndTabControl.GetPaintManager()->DisableLunaColors(TRUE);
  m_wndTabControl.SetLayoutStyle(xtpTabLayoutAutoSize);
}

bool CRKPackAndGoDlg::IsLargeScreen() const {
  // -1 means no override, so the application decides; 0 and 1 force small and large.
  if (m_largeScreenForTesting >= 0) return m_largeScreenForTesting == 1;
  const COrvidaApp* app = PaGDlgApp();
  return app && app->IsLargeScreen();
}

void CRKPackAndGoDlg::LoadTabImages() {
  const bool large = IsLargeScreen();
  // Icon size and bitmap name depend on the same flag and must change together: 32 goes with the
  // 32x32 strip, 16 with the 16x16 one.
  m_nTabIconSize = large ? 32 : 16;
  CPAGResManager::Instance()->CreateImageList(CString(large ? u"VXR_BM_TABICONS_32x32" : u"VXR_BM_TABICONS_16x16"),
                                              m_imgTabs);
  m_wndTabControl.SetImageList(m_imgTabs.GetSafeHandle());
  CXTPTabPaintManager* paint = m_wndTabControl.GetPaintManager();
  // The growth is added to the margin in force: a top of 3 becomes 5. A second call would add
  // another 2, so this belongs to the opening only.
  CRect margin = paint->GetButtonMargin();
  margin.top += kPaGDlgTabMarginGrowth;
  margin.bottom += kPaGDlgTabMarginGrowth;
  paint->SetButtonMargin(margin);
}

void CRKPackAndGoDlg::CreatePages() {
  const VXResManager* resources = CPAGResManager::Instance();
  for (int tab = 0; tab < eTabCount; ++tab) {
    if (!m_pages[tab]) m_pages[tab] = MakePage(tab);
    CPAGDlgBase* page = m_pages[tab].get();
    // A page that already has a window is not created again.
    if (page && !page->GetSafeHwnd()) page->Create(kPaGDlgPages[tab].templateID, &m_wndTabControl);
    VXRMDialogData data;
    // The dialog id stands in as the caption until the resource has been loaded.
    CString caption = kPaGDlgPages[tab].dialogID;
    if (resources->DialogLoad(kPaGDlgPages[tab].dialogID, data)) caption = data.Caption();
    // The tab number serves both as the position and as the icon index, so the image strip must
    // hold its icons in tab order.
    CXTPTabManagerItem* item =
        m_wndTabControl.InsertItem(tab, caption, page ? page->GetSafeHwnd() : nullptr, tab);
    // OnTabChanged reads this pointer back as CPAGDlgBase*, so it must be stored as exactly that
    // type: reinterpret_cast adjusts nothing. The item does not own the page, m_pages does.
    if (item) item->SetData(reinterpret_cast<DWORD_PTR>(page));
  }
  m_wndTabControl.SetCurSel(m_nCurrentTab);
}

std::unique_ptr<CPAGDlgBase> CRKPackAndGoDlg::MakePage(int tab) {
  switch (tab) {
    case eTabPack: return std::make_unique<CDlgPack>(m_pEngine);
    case eTabRestore: return std::make_unique<CDlgRes>(m_pEngine);
    case eTabVerify: return std::make_unique<CDlgVer>(m_pEngine);
    default: {
      // Stays empty when there is no application object or it has no protocol file.
      CString protocolFile;
      if (COrvidaApp* app = PaGDlgApp(); app && app->GetProtocolFile())
        protocolFile = CString(app->GetProtocolFile()->Name().c_str());
      return std::make_unique<CDlgProtocol>(m_pEngine, m_pLog, protocolFile);
    }
  }
}

void CRKPackAndGoDlg::SetAnchors() {
  // The four factors say how far the left, top, right and bottom edges follow the window's growth.
  // If it grows by 100 across and 50 down, the tabs stretch by both, the status line and bars
  // widen by 100 and move down 50, and the buttons keep their size and move by both.
  SetResize(kTabs, 0, 0, 1, 1);
  for (int id : std::initializer_list<int>{kStatus, kOverallBar, kItemBar}) SetResize(id, 0, 1, 1, 1);
  SetResize(kHelp, 0, 1, 0, 1);
  for (int id : std::initializer_list<int>{IDOK, IDCANCEL, kTest}) SetResize(id, 1, 1, 1, 1);
}

CString CRKPackAndGoDlg::ControlText(const char16_t* key) const {
  VXRMDialogData::SControlItem item;
  GetResData().GetControlData(key, item);
  return item.strText;
}

// ---- the window placement

CSize CRKPackAndGoDlg::TemplatePixelSize() {
  CDialogTemplate dialogTemplate;
  // Stays 0 by 0 when the template cannot be loaded. Otherwise the dialog units are converted with
  // the dialog's font, so the result depends on the system's font and scaling.
  SIZE size{0, 0};
  if (dialogTemplate.Load(MAKEINTRESOURCEW(IDD))) dialogTemplate.GetSizeInPixels(&size);
  return CSize(size.cx, size.cy);
}

void CRKPackAndGoDlg::RestorePlacement() {
  toolframe::RestoreWindowPlacement(*this, kPaGDlgPlacementKey, TemplatePixelSize(), m_pLog);
}

void CRKPackAndGoDlg::StorePlacement() {
  toolframe::StoreWindowPlacement(*this, kPaGDlgPlacementKey, TemplatePixelSize(), m_pLog);
}

// ---- jobs

void CRKPackAndGoDlg::ApplyPages() {
  // Without a pack page the dialog ended before its pages were made, and there is nothing to
  // apply. OnDestroy reaches this when the user gave up waiting for the main program.
  if (!m_pages[eTabPack]) return;
  for (int tab : {eTabPack, eTabRestore, eTabVerify})
    if (m_pages[tab]) m_pages[tab]->ApplyToEngine();
}

void CRKPackAndGoDlg::OnStartStop() {
  if (!m_bRunning) {
    StartJob();
    return;
  }
  // The first Stop only asks for the end: m_bRunning stays true here, and OnUpdateStart greys the
  // button so that the request is made once.
  m_bAbortRequested = true;
  if (m_pEngine) m_pEngine->Abort();
}

void CRKPackAndGoDlg::StartJob() {
  if (m_pEngine == nullptr || !m_pDelegate) return;
  // The engine must have the pages' current values before the worker starts.
  ApplyPages();
  if (COrvidaApp* app = PaGDlgApp()) app->CloseSettingsDB();
  // Read before SetCurrentTab below switches to the protocol. Started from the restore page this
  // gives 1, whereas after the switch it would give 3, which is no job.
  m_nOperation = m_wndTabControl.GetSafeHwnd() ? m_wndTabControl.GetCurSel() : m_nCurrentTab;
  m_bAbortRequested = false;
  m_lines.clear();
  CString protocolFile;
  if (COrvidaApp* app = PaGDlgApp(); app && app->GetProtocolFile())
    protocolFile = CString(app->GetProtocolFile()->Name().c_str());
  CString line = CPAGResManager::Instance()->GetString(u"VXR_STEP_PROTFILE");
  line.Replace(u"{0}", VXXML::EscapeString(protocolFile));
  AddLine(eLineStep, line);
  RefreshProtocol();
  m_btnStart.SetWindowText(ControlText(u"#l_btn_stop"));
  // From here the enable rules block Close and the tabs, and the OK button acts as Stop.
  m_bRunning = true;
  m_wndOverallBar.SetPos(0);
  m_wndItemBar.SetPos(0);
  SetMarquee(true);
  SetCurrentTab(eTabProtocol);
  m_pDelegate->SetOperation(m_nOperation);
  // A worker that posted its end may still be leaving its thread.
  m_pDelegate->WaitForThreadEnd(INFINITE);
  // Done between two threads: the previous one has ended and the next has not begun, so no worker
  // is using the engine meanwhile.
  m_pEngine->ArmOperation();
  m_pDelegate->BeginInvoke(kPaGDlgWorkerPriority, false);
  ::SetTimer(m_hWnd, kStatusTimer, kStatusPeriod, nullptr);
}

void CRKPackAndGoDlg::OnTimer(UINT_PTR nIDEvent) {
  CPAGDlgBase::OnTimer(nIDEvent);
  if (nIDEvent == kStatusTimer) UpdateStatusLine();
}

void CRKPackAndGoDlg::UpdateStatusLine() {
  // Only the pack, restore and verify operations, 0 to 2, have a current item to show.
  if (m_pEngine == nullptr || m_nOperation < eTabPack || m_nOperation > eTabVerify) return;
  CString markup;
  markup.Format(u"<TextBlock TextWrapping='Wrap'>%s</TextBlock>",
                VXXML::EscapeString(m_pEngine->GetCurrentItem()).GetString());
  m_wndStatus.SetMarkup(markup);
}

// ---- the enable rules

void CRKPackAndGoDlg::OnUpdateWhileIdle(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bRunning); }

void CRKPackAndGoDlg::OnUpdateStart(CCmdUI* pCmdUI) {
  if (m_bRunning) {
    // Stop can be pressed until an abort has been requested.
    pCmdUI->Enable(!m_bAbortRequested);
    return;
  }
  const int tab = m_wndTabControl.GetSafeHwnd() ? m_wndTabControl.GetCurSel() : m_nCurrentTab;
  // The protocol tab gives a null page, so no job can be started from there; on the other tabs the
  // page decides through CanStart.
  CPAGDlgBase* page = tab >= eTabPack && tab <= eTabVerify ? m_pages[tab].get() : nullptr;
  pCmdUI->Enable(page != nullptr && page->CanStart());
}

BOOL CRKPackAndGoDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The tab change is taken here, ahead of the base class's routing, and TRUE reports it as
  // handled.
  if (header && header->idFrom == kTabs && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
    OnTabChanged(const_cast<NMHDR*>(header), pResult);
    return TRUE;
  }
  return CPAGDlgBase::OnNotify(wParam, lParam, pResult);
}

void CRKPackAndGoDlg::OnTabChanged(NMHDR*, LRESULT* pResult) {
  // Keeps the member in step with the user's clicks, since SetCurrentTab does not run for them.
  m_nCurrentTab = m_wndTabControl.GetCurSel();
  if (CXTPTabManagerItem* item = m_wndTabControl.GetSelectedItem())
    if (auto* page = reinterpret_cast<CPAGDlgBase*>(item->GetData())) page->OnPageActivated();
  if (pResult) *pResult = 0;
}

// ---- the window

void CRKPackAndGoDlg::OnDestroy() {
  ::KillTimer(m_hWnd, kStatusTimer);
  // WM_DESTROY reaches a parent before its children are destroyed, so the placement and the page
  // controls can still be read here.
  StorePlacement();
  ApplyPages();
  CPAGDlgBase::OnDestroy();
}

void CRKPackAndGoDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off: 0x12
  // becomes 0x10, which is kAboutCommand. The command's own low four bits must therefore be zero.
  if ((nID & 0xFFF0) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CPAGDlgBase::OnSysCommand(nID, lParam);
}

void CRKPackAndGoDlg::OnSize(UINT nType, int cx, int cy) { CPAGDlgBase::OnSize(nType, cx, cy); }

void CRKPackAndGoDlg::OnPaint() {
  // The base class paints only when the helper has not drawn the icon of a minimised window.
  if (!toolframe::PaintIconWhileMinimised(*this, m_hIcon)) CPAGDlgBase::OnPaint();
}

HCURSOR CRKPackAndGoDlg::OnQueryDragIcon() { return m_hIcon; }

// The developer's self-test of the container, after a warning: it writes
// test files and packages into a work folder of the temporary folder.
void CRKPackAndGoDlg::OnTest() {
  const VXResManager* resources = CPAGResManager::Instance();
  if (AfxMessageBox(resources->GetString(u"VXR_SELFTEST_WARNING"), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  // Takes the path of the first file database among the scan items that has one, and stays empty
  // without an engine or such an item.
  CString database;
  if (m_pEngine)
    for (const pag::SScanItem& item : m_pEngine->GetRunSettings().m_ScanItems)
      if (item.m_nKind == pag::etFileDatabase && database.IsEmpty()) database = item.m_strPath;
  CWaitCursor wait;
  CPaGSelfTest test(VXFileSystem::GetTempPathW() + u"OrvidaPaGSelfTest\\", m_pLog);
  // The test runs on this thread, so the window does not respond until it ends. Each failure gets
  // its own message box, and an empty list shows none.
  for (const CString& failure : test.Run(toolframe::ProgramFolder(), database)) {
    CString text = resources->GetString(u"VXR_SELFTEST_FAILED");
    text.Replace(u"{0}", failure);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  }
}

// ---- the about box

CAboutDlg::CAboutDlg() : CPAGDlgBase(IDD, u"VXRMDLG_APP_ABOUT") {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CPAGDlgBase::DoDataExchange(pDX);
  DDX_Control(pDX, kText, m_wndText);
}

CString CAboutDlg::AboutMarkup(int year, const CString& version) {
  CString block(
      u"<TextBlock TextWrapping='Wrap' VerticalAlignment='Top' HorizontalAlignment='Center'>"
      u"<Bold><Run FontSize='11pt'>Orvida 5 Pack and Go</Run>.</Bold><LineBreak/>"
      u"Copyright (c) {y} Quelltar. All rights reserved.<LineBreak/><LineBreak/>Version {v}</TextBlock>");
  CString yearText;
  yearText.Format(u"%d", year);
  block.Replace(u"{y}", yearText);
  if (!version.IsEmpty()) block.Replace(u"{v}", version);
  return block;
}

BOOL CAboutDlg::OnInitDialog() {
  CPAGDlgBase::OnInitDialog();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Stays empty when the program's version cannot be read, and AboutMarkup then leaves its
  // placeholder alone.
  CString version;
  DWORD first = 0, second = 0, third = 0;
  if (toolframe::ProgramVersion(first, second, third)) version.Format(u"%lu.%lu.%lu", first, second, third);
  // tm_year counts from 1900, so 130 stands for 2030.
  m_wndText.SetMarkup(AboutMarkup(local.tm_year + 1900, version));
  return TRUE;
}
