// CGroupWndRecent: the recent page's window, its events and timers, and
// the clicks on its links. Building the page is in GroupWndRecentPage.cpp.
#include "src/app/grouppanel/GroupWndRecent.h"

#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "gui/VXGUIKeyboard.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kRecentAssignPopup = u"VXR_INFOPOPUP_GROUPPANEL_RECENT_ASSIGN";
constexpr const char16_t* kRecentAssignFileMessage = u"VXR_MSG_CATEGORY_PANEL_RECENT_ASSIGNFILE";
constexpr const char16_t* kRecentTagCategory = u"cat";
constexpr const char16_t* kRecentTagFile = u"file";

// Application events that rebuild the page: settings, and the category
// model reloaded, a node changed, added, removed, moved.
bool RecentRebuildEvent(int type) {
  // The category model's types are 27, 28 and 30 to 32; 29 lies between them and does not rebuild.
  return type == eAppEventSettingsChanged || type == 27 || type == 28 || (type >= 30 && type <= 32);
}

CRKEngine5* RecentEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CMainFrame* RecentFrame() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

// The digits of a tag's id; 0 for none.
UINT RecentTagId(const CString& text) {
  UINT id = 0;
  // Stops at the first character that is no digit: "407" runs through 4, 40, 407, while "12a"
  // gives 12. The tags are written by RecentNumber from a UINT, so their digits fit.
  for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) id = id * 10 + (text[i] - u'0');
  return id;
}

}  // namespace

BEGIN_MESSAGE_MAP(CGroupWndRecent, CGroupWndBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_TIMER()
ON_COMMAND(CGroupWndRecent::kCmdGoto, OnGoto)
ON_UPDATE_COMMAND_UI(CGroupWndRecent::kCmdGoto, OnUpdateGoto)
END_MESSAGE_MAP()

CGroupWndRecent::CGroupWndRecent(const CString& strPageKey)
    : CGroupWndBase(strPageKey), m_pThumbnails(std::make_unique<CXTPImageManager>()) {
  // The markup context gets a plain pointer; m_pThumbnails keeps ownership, and FillThumbnails
  // refills this same manager on each build.
  SetImageManager(m_pThumbnails.get());
}

// The window goes while the markup it shows and the bars it stores from still exist.
CGroupWndRecent::~CGroupWndRecent() {
  // Destroyed here, while the object is still a CGroupWndRecent, so that WM_DESTROY reaches this
  // class's OnDestroy; in a base destructor the message map would already be the base's.
  if (m_hWnd) DestroyWindow();
  ReleaseMarkup();
}

void CGroupWndRecent::ReleaseMarkup() { XTPMarkupReleaseElement(m_pMarkup); }

// ---- the window

int CGroupWndRecent::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CGroupWndBase::OnCreate(lpCreateStruct) == -1) return -1;
  AddHandler(CXTPMarkupHyperlink::m_pClickEvent, CreateMarkupClassDelegate(this, &CGroupWndRecent::OnHyperlinkClick));
  // The name must equal the MouseRightButtonDown value in the category and file templates, which
  // is how the markup refers to this handler.
  SetDelegate(kRightButtonDelegate, CreateMarkupClassDelegate(this, &CGroupWndRecent::OnHyperlinkRightButtonDown));
  SetContextWindow(m_hWnd);
  return 0;
}

void CGroupWndRecent::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerUnused);
  ::KillTimer(m_hWnd, kTimerBuild);
  CGroupWndBase::OnDestroy();
}

// A message the markup handles ends here and does not reach the message map, so handlers such as
// OnPaint see what the markup leaves. Without a page everything goes to the base.
BOOL CGroupWndRecent::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (m_pMarkup) {
    SetContextWindow(m_hWnd);
    LRESULT result = 0;
    if (CXTPMarkupContext::OnWndMsg(m_pMarkup, message, wParam, lParam, &result)) {
      if (pResult) *pResult = result;
      return TRUE;
    }
  }
  return CGroupWndBase::OnWndMsg(message, wParam, lParam, pResult);
}

void CGroupWndRecent::RecalcLayout() {
  CRect rest;
  GetClientRect(&rest);
  // A minimised or empty window keeps its last rectangle and page; there is no room to lay out.
  if (IsIconic() || rest.IsRectEmpty()) return;
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
  // The first call moves the bars; this one moves nothing and returns in rest the area they leave
  // free, which becomes the markup's rectangle.
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &rest);
  m_rcMarkup = rest;
  // Built at once, not through the timer, and also on an inactive page, which clears its stale
  // mark.
  BuildPage(true);
  Invalidate(FALSE);
}

void CGroupWndRecent::OnSize(UINT nType, int cx, int cy) {
  CGroupWndBase::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CGroupWndRecent::OnPaint() {
  // Created before the early return: CPaintDC validates the update region, and without that
  // Windows would keep sending WM_PAINT for an empty client area.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC buffer(&dc, client);
  buffer.DC()->FillSolidRect(&client, CGroupWnd::ReadColor(CGroupWnd::kColorBack));
  if (m_pMarkup && !m_rcMarkup.IsRectEmpty()) {
    CXTPMarkupDrawingContext context(buffer.DC()->GetSafeHdc());
    // The order is fixed: Measure finds the sizes wanted, Arrange places the elements by them, and
    // Render draws at those places.
    m_pMarkup->Measure(&context, m_rcMarkup.Size());
    m_pMarkup->Arrange(m_rcMarkup);
    m_pMarkup->Render(&context);
  }
  buffer.BitBlt(&dc, client.left, client.top, 0, 0, 0, 0);
}

// Reports the background as erased, because OnPaint fills the whole client area in its buffer;
// erasing here as well would flicker.
BOOL CGroupWndRecent::OnEraseBkgnd(CDC*) { return TRUE; }

HBRUSH CGroupWndRecent::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  if (const CGroupWnd* panel = GetPanel(); panel && pDC) {
    pDC->SetTextColor(panel->TextColor);
    pDC->SetBkColor(panel->BackColor);
  }
  return GetBackgroundBrush();
}

void CGroupWndRecent::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    // A window timer repeats until it is killed, so it is stopped before the build to make each
    // request run once.
    case kTimerBuild:
      ::KillTimer(m_hWnd, kTimerBuild);
      BuildPage(true);
      Invalidate(FALSE);
      break;
    case kTimerUnused: ::KillTimer(m_hWnd, kTimerUnused); break;
    default: CGroupWndBase::OnTimer(nIDEvent); break;
  }
}

// ---- the page base's operations

void CGroupWndRecent::ScheduleBuild(UINT nDelay) {
  // Setting a timer that is already running restarts it, so a burst of changes ends in one build,
  // timed by the last request: Refresh at 0 ms and a recent-files change at 100 ms build at 600
  // ms. An inactive page just remembers that it is stale.
  if (IsActive() && m_hWnd)
    ::SetTimer(m_hWnd, kTimerBuild, nDelay, nullptr);
  else
    m_bStale = true;
}

void CGroupWndRecent::Refresh() { ScheduleBuild(kRefreshDelay); }
void CGroupWndRecent::OnRecentFilesChanged() { ScheduleBuild(kChangeDelay); }

void CGroupWndRecent::SetActive(bool bActive) {
  CGroupWndBase::SetActive(bActive);
  // m_bStale starts out true, so the first activation of a page not yet built schedules its build.
  // The flag stays set until BuildPage clears it.
  if (bActive && m_bStale && m_hWnd) ::SetTimer(m_hWnd, kTimerBuild, kChangeDelay, nullptr);
}

void CGroupWndRecent::OnAppEvent(const SAppEvent& event) {
  CGroupWndBase::OnAppEvent(event);
  bool rebuild = RecentRebuildEvent(event.m_nType);
  if (event.m_nType == eAppEventEngine && event.m_pEvent) {
    const VXEvent& engineEvent = *event.m_pEvent;
    // For an engine event this replaces the result above: what counts is the storing of the set
    // CategoryEntries last read. The id is 0 until a set has been read, and the test against 0
    // keeps an event with Data1 of 0 from matching then.
    rebuild = engineEvent.Major() == CRKEngine5::kEventGroup && engineEvent.Minor() == kEventFavoriteSetStored &&
              m_nFavoriteSetId != 0 && engineEvent.Data1() == m_nFavoriteSetId;
  }
  if (rebuild) ScheduleBuild(kChangeDelay);
}

// ---- the links

void CGroupWndRecent::OnHyperlinkRightButtonDown(CXTPMarkupObject*, CXTPMarkupRoutedEventArgs*) {}

// Splits the link's tag at the colon and dispatches on the first part: "cat:12" becomes "cat" and
// "12" and calls ClickCategory(12). A tag with fewer than two parts or an unknown first part does
// nothing.
void CGroupWndRecent::OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  SetFocus();
  CRKEngine5* engine = RecentEngine();
  if (!engine || engine->IsReadOnly()) {
    ::MessageBeep(MB_OK);
    return;
  }
  const auto* link = dynamic_cast<CXTPMarkupHyperlink*>(pSender);
  if (!link) return;
  const CString tag = link->GetTag();
  // Set before the tag is checked, so the click counts as handled even when the tag leads nowhere.
  if (pArgs) pArgs->SetHandled();
  std::vector<CString> parts;
  VXStringHelper::Tokenize(tag, parts, u':', u'"', false, false);
  if (parts.size() < 2) return;
  const UINT id = RecentTagId(parts[1]);
  if (parts[0] == kRecentTagCategory) ClickCategory(id);
  if (parts[0] == kRecentTagFile) ClickFile(id);
}

// The category is marked, not committed here: the immediate mark has a delay of 0, and the panel's
// commit timer runs the task shortly afterwards. The popup appears for an assignment, not for a
// removal.
void CGroupWndRecent::ClickCategory(UINT nCategoryId) {
  CGroupWnd* panel = GetPanel();
  if (!panel) return;
  const bool remove = VXGUIKeyboard::SHIFTPressed();
  panel->MarkCategory(nCategoryId, !remove, true);
  if (remove) return;
  CMainFrame* frame = RecentFrame();
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  if (popups) popups->ShowPopupId(cursor, kRecentAssignPopup, CString(kRecentAssignPopup), true, true, 0);
}

// Unlike a category click, this copies through the engine directly, without marks or a
// CRKTaskGroup; pending marks stay as they are.
void CGroupWndRecent::ClickFile(UINT nFileId) {
  CGroupWnd* panel = GetPanel();
  CRKEngine5* engine = RecentEngine();
  if (!panel || !engine) return;
  // Read before the question is shown, because the user may have let go of Shift by the time the
  // dialog closes.
  const bool replace = VXGUIKeyboard::SHIFTPressed();
  if (CMainFrame* frame = RecentFrame(); frame && frame->IsInfoPopupEnabled(kPromptKey)) {
    CRKTaskDialogParams params;
    params.m_dwFlags |= CRKTaskDialogParams::kVerification;
    CRKResManager* resources = CRKResManager::Instance();
    // Without a resource manager the question cannot be asked, and the answer counts as Cancel, so
    // nothing is copied.
    const int answer = resources ? resources->ShowTaskDialog(kRecentAssignFileMessage, this,
                                                             CRKResManager::kButtonOK | CRKResManager::kButtonCancel,
                                                             &params)
                                 : IDCANCEL;
    // Evaluated before the answer, so the ticked box takes effect even if the user then cancels.
    if (params.m_nVerificationState == 1) frame->DisableInfoPopup(kPromptKey);
    if (answer != IDOK) return;
  }
  CRKCatFile5 file;
  // The page may be older than the catalogue, so the clicked file is looked up again before its
  // categories are used.
  if (engine->GetFile(nFileId, &file) != CRKGroup5::eResultSuccess) {
    ::MessageBeep(MB_OK);
    return;
  }
  const std::vector<UINT> files = panel->GetFiles();
  // Without Shift the third argument is true and the files keep their own categories; with Shift
  // it is false and the clicked file's categories take their place.
  if (engine->CopyFileGroups(nFileId, files, !replace, true) != CRKGroup5::eResultSuccess) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddError(u"Copying the categories of a recent file failed", __LINE__, kLogSource);
    return;
  }
  // Reached after a successful copy. The panel then notifies its pages, which schedules this
  // page's rebuild, so the category frames follow the new assignments.
  panel->RecordRecentFiles(files);
}
