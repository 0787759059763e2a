// CViewWndDatabaseClient: the fixed tabs, the tab control and its
// notifications, the clients' activation, the stored selected tab and the
// focus the area reports to the view. The Result tabs live in
// ViewWndDatabaseClientResults.cpp, the commands and go-to operations in
// ViewWndDatabaseClientCommands.cpp.
#include "src/app/dbview/ViewWndDatabaseClient.h"

#include <algorithm>
#include <cstring>

#include "base/RKException.h"
#include "base/VXProperty.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndClientCollections.h"
#include "src/app/dbview/ViewWndClientFolders.h"
#include "src/app/dbview/ViewWndClientGroups.h"
#include "src/app/dbview/ViewWndClientTimeline.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "gdi/AfxImageList.h"
#include "imaging/VXPIP.h"
#include "ui/XTPToolTip.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/CommonCtrls.h"

namespace {

// One fixed tab: its control id, its texts and its image.
struct DatabaseClientFixedTab {
  // The id becomes the client window's control id, and TabOfControlId reads it back from the
  // window to find the tab again.
  UINT id;
  // The caption, tip and status are text ids, not shown text: CreateFixedTab looks the first two
  // up in the resource manager and hands the third to RKSetStatusTextId.
  const char16_t* caption;
  const char16_t* tip;
  const char16_t* status;
  // An index into the list LoadTabImages builds. The blank picture is added there first, so image
  // 1 is the first picture of the strip.
  int image;
};

// The row order is a rule: CreateFixedTab uses one index for the row, the eTab value that picks
// the client's class, and the position of the tab. Moving a row alone would put a caption over
// another tab's client.
constexpr DatabaseClientFixedTab kDatabaseClientFixedTabs[CViewWndDatabaseClient::kFixedTabs] = {
    {CViewWndDatabaseClient::kIDFolders, u"VXR_VIEW_DBVIEW_TABNAME_MEDIAFOLDERS",
     u"VXR_VIEW_DBVIEW_TABNAME_MEDIAFOLDERS_TIP", u"VXR_MAINFRAME_STATUSBAR_INITVIEW_FM", 1},
    {CViewWndDatabaseClient::kIDCategories, u"VXR_VIEW_DBVIEW_TABNAME_CATEGORIES",
     u"VXR_VIEW_DBVIEW_TABNAME_CATEGORIES_TIP", u"VXR_MAINFRAME_STATUSBAR_INITVIEW_CAT", 2},
    {CViewWndDatabaseClient::kIDTimeline, u"VXR_VIEW_DBVIEW_TABNAME_TIMELINE",
     u"VXR_VIEW_DBVIEW_TABNAME_TIMELINE_TIP", u"VXR_MAINFRAME_STATUSBAR_INITVIEW_TIMELINE", 3},
    {CViewWndDatabaseClient::kIDCollections, u"VXR_VIEW_DBVIEW_TABNAME_COLLECTIONS",
     u"VXR_VIEW_DBVIEW_TABNAME_COLLECTIONS_TIP", u"VXR_MAINFRAME_STATUSBAR_INITVIEW_COLL", 4},
};

// A picture of the size whose every pixel is transparent (the tabs'
// image 0).
bool DatabaseClientEmptyPicture(int nSize, CBitmap& bitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = nSize;
  // A negative height makes the rows run from the top down. At 32 bits a pixel no colour table is
  // needed, so the plain BITMAPINFO is enough.
  info.bmiHeader.biHeight = -nSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP handle = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!handle || !bits) return false;
  // Zero in all four bytes also means zero alpha. Rows of 32-bit pixels need no padding, so a size
  // of 16 clears 16 x 16 x 4 = 1024 bytes.
  std::memset(bits, 0, static_cast<size_t>(nSize) * static_cast<size_t>(nSize) * 4);
  // From here the CBitmap owns the handle and deletes it with itself.
  return bitmap.Attach(handle) != FALSE;
}

// One factory for the whole process, made on first use. While it is empty it tests false, and
// CreateFixedTab then makes the usual clients.
CViewWndDatabaseClient::FixedClientFactory& DatabaseClientFactory() {
  static CViewWndDatabaseClient::FixedClientFactory factory;
  return factory;
}

}  // namespace

IMPLEMENT_DYNCREATE(CViewWndDatabaseClient, CWnd)

BEGIN_MESSAGE_MAP(CViewWndDatabaseClient, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_MOUSEACTIVATE()
ON_COMMAND(CViewWndDatabaseClient::kCmdGotoFolder, OnGotoFolder)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdGotoFolder, OnUpdateEnable)
ON_COMMAND(CViewWndDatabaseClient::kCmdGotoTimeline, OnGotoTimeline)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdGotoTimeline, OnUpdateEnable)
ON_COMMAND(CViewWndDatabaseClient::kCmdResultClose, OnResultClose)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdResultClose, OnUpdateResultsExist)
ON_COMMAND(CViewWndDatabaseClient::kCmdResultCloseThis, OnResultCloseThis)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdResultCloseThis, OnUpdateResultsExist)
ON_COMMAND(CViewWndDatabaseClient::kCmdResultCloseAll, OnResultCloseAll)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdResultCloseAll, OnUpdateResultsExist)
ON_COMMAND(CViewWndDatabaseClient::kCmdResultCloseAllButThis, OnResultCloseAllButThis)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdResultCloseAllButThis, OnUpdateTwoResultsExist)
ON_COMMAND_RANGE(CViewWndDatabaseClient::kCmdSwitchFolders, CViewWndDatabaseClient::kCmdSwitchPrev, OnSwitchTab)
ON_UPDATE_COMMAND_UI_RANGE(CViewWndDatabaseClient::kCmdSwitchFolders, CViewWndDatabaseClient::kCmdSwitchPrev,
                           OnUpdateEnable)
ON_COMMAND(CViewWndDatabaseClient::kCmdSwitchFileWindow, OnSwitchFileWindow)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdSwitchFileWindow, OnUpdateEnable)
ON_COMMAND(CViewWndDatabaseClient::kCmdShowThumbTips, OnShowThumbTips)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdShowThumbTips, OnUpdateShowThumbTips)
ON_COMMAND(CViewWndDatabaseClient::kCmdShowProtectedFiles, OnShowProtectedFiles)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdShowProtectedFiles, OnUpdateShowProtectedFiles)
ON_COMMAND(CViewWndDatabaseClient::kCmdSearchDupes, OnSearchDupes)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdSearchDupes, OnUpdateSearchSelection)
ON_COMMAND(CViewWndDatabaseClient::kCmdSearchVisualQueryRerun, OnSearchVisualQueryRerun)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdSearchVisualQueryRerun, OnUpdateSearchSelection)
ON_COMMAND(CViewWndDatabaseClient::kCmdRelationManage, OnRelationManage)
ON_UPDATE_COMMAND_UI(CViewWndDatabaseClient::kCmdRelationManage, OnUpdateRelationManage)
END_MESSAGE_MAP()

CViewWndDatabaseClient::FixedClientsForTesting::FixedClientsForTesting(FixedClientFactory factory)
    : m_previous(std::move(DatabaseClientFactory())) {
  // The factory in force was moved into m_previous before this assignment, so scopes can nest as
  // long as they end in the reverse order.
  DatabaseClientFactory() = std::move(factory);
}

CViewWndDatabaseClient::FixedClientsForTesting::~FixedClientsForTesting() {
  DatabaseClientFactory() = std::move(m_previous);
}

CViewWndDatabaseClient::CViewWndDatabaseClient(CViewWndDatabase* pView) : m_pView(pView) {}

// The clients' windows go with the area's; an area deleted with its window
// still up takes it down first, so no client outlives its window's parent.
CViewWndDatabaseClient::~CViewWndDatabaseClient() {
  // OnDestroy runs inside this call and still looks for the active client in the two lists, so the
  // window has to go before they are cleared.
  if (m_hWnd) DestroyWindow();
  m_results.clear();
  m_fixed.clear();
}

void CViewWndDatabaseClient::SetView(CViewWndDatabase* pView, int nCellIndex) {
  m_pView = pView;
  m_nCellIndex = nCellIndex;
}

// The order of the steps matters: the tab control is the parent of the clients, the stored
// selection can only be applied once the tabs exist, and the pictures need the control's window.
// Returning -1 makes the creation of the area's window fail.
int CViewWndDatabaseClient::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabaseClient::OnCreate", __LINE__,
                                  RK_SOURCE_FILE);
  CRKBusyScope busy(true, false, false);
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_pTabs = std::make_unique<CVWDCTab>(this);
  // The control starts with no extent; OnSize stretches it over the area.
  if (!m_pTabs->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this, kIDTabs))
    return -1;
  m_pTabs->SetAppearance(10);
  m_pTabs->GetPaintManager()->SetPosition(xtpTabPositionTop);
  m_pTabs->SetLayoutStyle(xtpTabLayoutAutoSize);
  m_pTabs->GetPaintManager()->DisableLunaColors(FALSE);
  m_pTabs->EnableToolTips(xtpTabToolTipAlways);
  ApplyTabToolTips();
  for (int i = 0; i < kFixedTabs; ++i) CreateFixedTab(i);
  m_nNextResultId = kFirstResultId;
  // Clears the status text that the last CreateFixedTab left behind.
  RKSetStatusText(u"");
  LoadClientLayout();
  LoadTabImages();
  RKPumpPaintMessages();
  return 0;
}

// Picks the client in steps, each taken only while there is none yet: the test factory, the class
// for the index, then the plain base class. A factory may therefore replace a single tab and
// return null for the rest.
void CViewWndDatabaseClient::CreateFixedTab(int nIndex) {
  const DatabaseClientFixedTab& tab = kDatabaseClientFixedTabs[nIndex];
  RKSetStatusTextId(tab.status);
  std::unique_ptr<CViewWndClientBase> client;
  if (DatabaseClientFactory()) client = DatabaseClientFactory()(this, nIndex);
  if (!client && nIndex == eTabFolders) client = std::make_unique<CViewWndClientFolders>(this);
  if (!client && nIndex == eTabCategories) client = std::make_unique<CViewWndClientGroups>(this);
  if (!client && nIndex == eTabTimeline) client = std::make_unique<CViewWndClientTimeline>(this);
  if (!client && nIndex == eTabCollections) client = std::make_unique<CViewWndClientCollections>(this);
  if (!client) client = std::make_unique<CViewWndClientBase>(this);
  // The client is a child of the tab control, not of the area. If its window cannot be made, the
  // object is freed on return and no tab is inserted for it.
  if (!client->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pTabs.get(), tab.id)) return;
  CRKResManager* resources = CRKResManager::Instance();
  CXTPTabManagerItem* item = m_pTabs->InsertItem(nIndex, resources->GetString(tab.caption), client->m_hWnd, tab.image);
  // The parent is the tab control, so the owner is set apart from it: MFC's GetOwner now answers
  // with the area.
  client->SetOwner(this);
  if (item) item->SetTooltip(resources->GetString(tab.tip));
  // The tab only knows the window handle; this list owns the object behind it.
  m_fixed.push_back(std::move(client));
}

void CViewWndDatabaseClient::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The control may not exist yet, or have lost its window already, when a size arrives.
  if (m_pTabs && m_pTabs->m_hWnd) m_pTabs->MoveWindow(0, 0, cx, cy);
}

void CViewWndDatabaseClient::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (m_pTabs && m_pTabs->m_hWnd) m_pTabs->SetFocus();
}

// The tab control covers the whole area.
BOOL CViewWndDatabaseClient::OnEraseBkgnd(CDC*) { return TRUE; }

// Windows sends WM_DESTROY to a parent before its children are destroyed, so the tab control and
// the clients still have their windows here. The last deactivation goes to the client alone,
// without the view being told through TellActivated.
void CViewWndDatabaseClient::OnDestroy() {
  CloseResultTabs(nullptr, nullptr);
  if (CViewWndClientBase* active = GetActiveClient()) active->ActivateClient(false);
  CWnd::OnDestroy();
}

// ---- the tabs

CViewWndClientBase* CViewWndDatabaseClient::GetActiveClient() const {
  // Null while the tab control has no window, so callers may ask at any time in the life of the
  // area but must check the answer.
  return m_pTabs && m_pTabs->m_hWnd ? GetClient(m_pTabs->GetCurSel()) : nullptr;
}

// A tab is matched to its client by window handle, not by position, because the fixed clients and
// the Result clients live in two separate lists.
CViewWndClientBase* CViewWndDatabaseClient::GetClient(int nIndex) const {
  const CXTPTabManagerItem* item = m_pTabs && m_pTabs->m_hWnd ? m_pTabs->GetItem(nIndex) : nullptr;
  if (!item) return nullptr;
  for (const auto& client : m_fixed)
    if (client->m_hWnd == item->GetHandle()) return client.get();
  for (const auto& result : m_results)
    if (result->m_hWnd == item->GetHandle()) return result.get();
  return nullptr;
}

int CViewWndDatabaseClient::GetClientCount() const { return m_pTabs && m_pTabs->m_hWnd ? m_pTabs->GetItemCount() : 0; }

CViewWndClientResults* CViewWndDatabaseClient::ResultOfTab(int nIndex) const {
  // Null both for a fixed tab and for an index without a tab, since the cast passes a null client
  // through.
  return dynamic_cast<CViewWndClientResults*>(GetClient(nIndex));
}

int CViewWndDatabaseClient::TabOf(const CWnd* pClient) const {
  // A client without a window has a null handle, which must not be compared with the tabs'
  // handles.
  if (!pClient || !pClient->m_hWnd) return -1;
  for (int i = 0; i < GetClientCount(); ++i)
    if (m_pTabs->GetItem(i)->GetHandle() == pClient->m_hWnd) return i;
  return -1;
}

int CViewWndDatabaseClient::TabOfControlId(int nID) const {
  // Zero is refused because GetWindowLongPtrW also returns 0 when it fails, and such a page would
  // otherwise count as a match.
  if (nID == 0) return -1;
  for (int i = 0; i < GetClientCount(); ++i) {
    HWND page = m_pTabs->GetItem(i)->GetHandle();
    if (page && ::IsWindow(page) && static_cast<int>(::GetWindowLongPtrW(page, GWLP_ID)) == nID) return i;
  }
  return -1;
}

// Selects a tab from code and tells the clients in a fixed order: the old one is deactivated while
// its tab is still selected, then the selection moves, then the new one is activated. Selecting
// the current tab again tells nobody, nor does a change made while Result tabs close.
void CViewWndDatabaseClient::SelectTab(int nIndex) {
  if (!m_pTabs || !m_pTabs->GetItem(nIndex)) return;
  CViewWndClientBase* old = GetActiveClient();
  // Worked out before SetCurSel: afterwards the current index would equal nIndex and no change
  // would be seen.
  const bool tell = !m_bClosing && m_pTabs->GetCurSel() != nIndex;
  if (tell && old) TellActivated(old, false);
  m_pTabs->SetCurSel(nIndex);
  if (!tell) return;
  if (CViewWndClientBase* now = GetActiveClient()) TellActivated(now, true);
}

void CViewWndDatabaseClient::ActivateClientTab(CViewWndClientBase* pClient, bool bActivate) {
  // A client that is already active gets neither a new activation nor a reload, even with
  // bActivate set.
  if (!pClient || pClient == GetActiveClient()) return;
  const int index = TabOf(pClient);
  if (index < 0) return;
  SelectTab(index);
  if (!bActivate) return;
  // While Result tabs close, SelectTab moves the selection silently, so this call is what
  // activates the client then.
  TellActivated(pClient, true);
  pClient->ReloadFileWnd(false);
}

// Gives a client that is not loaded yet one activation by visiting its tab and coming back. With
// tab 0 selected and the client on tab 2, the calls are: 0 deactivated, 2 activated, 2
// deactivated, 0 activated. The view hears each of them through TellActivated.
void CViewWndDatabaseClient::PrepareClient(CViewWndClientBase* pClient) {
  if (!pClient || pClient->IsClientLoaded() || pClient == GetActiveClient()) return;
  const int index = TabOf(pClient);
  if (index < 0) return;
  const int before = m_pTabs->GetCurSel();
  SelectTab(index);
  SelectTab(before);
}

// The clients hear the event before the area acts on it itself, the fixed ones ahead of the Result
// ones.
void CViewWndDatabaseClient::OnAppEvent(SAppEvent& event) {
  for (const auto& client : m_fixed) client->OnAppEvent(event);
  for (const auto& result : m_results) result->OnAppEvent(event);
  if (event.m_nType == eAppEventSettingsChanged && m_pTabs && m_pTabs->m_hWnd) {
    // The settings decide whether the pictures are grey and how the tips look, and LoadTabImages
    // applies both again.
    LoadTabImages();
    m_pTabs->Invalidate();
  }
  // A database opened read-only, or again writable, colours its tab.
  if (event.m_nType == eAppEventDatabaseOpened || event.m_nType == eAppEventReloadDatabase) UpdateTabColors();
  if (event.m_nType == eAppEventStoreWorkspace) StoreClientLayout();
}

// Every change of the selected tab ends in an activation: the tabs' colours
// follow it there.
void CViewWndDatabaseClient::TellActivated(CViewWndClientBase* pClient, bool bActive) {
  // The client is told before the view, so by the time the view reacts the client has already
  // changed its own state.
  pClient->ActivateClient(bActive);
  if (m_pView) m_pView->OnClientActivated(pClient, bActive);
  // A deactivation comes while the old tab is still selected, and TabColor depends on the
  // selection, so the colours wait for the activation.
  if (bActive) UpdateTabColors();
}

void CViewWndDatabaseClient::ApplyTabToolTips() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  CXTPToolTipContext* tips = m_pTabs ? m_pTabs->GetToolTipContext() : nullptr;
  if (!tips) return;
  if (settings) settings->InitToolTipContext(tips, false);
  // Set after the settings have filled the context, so that this width is the one that stays.
  tips->SetMaxTipWidth(kTabTipWidth);
}

// Builds the whole new list before the control sees it: the strip is copied, cut to kMaxTabImages,
// turned grey if the settings ask for it, and added behind a blank picture. Each early return
// leaves the pictures shown so far in place.
void CViewWndDatabaseClient::LoadTabImages() {
  if (!m_pTabs || !m_pTabs->m_hWnd) return;
  ApplyTabToolTips();
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  // The strip is a row of square pictures, so its height is the side of one. Refusing a zero
  // height and a width below the height keeps the division below valid and the count at 1 or more.
  if (!resources || !resources->GetBitmap(kTabImageStrip, strip) || !strip || strip->Height() <= 0 ||
      strip->Width() < strip->Height()) {
    COrvidaApp::LogToProgram(true, u"The database view's tab pictures (strip 21) are missing", __LINE__,
                             RK_SOURCE_FILE);
    return;
  }
  const int size = strip->Height();
  // A strip 96 wide and 16 high holds 96 / 16 = 6 pictures.
  const int count = strip->Width() / size;
  VXPIP shown;
  // Crop and GrayScale change the picture they are called on, so they work on a copy and the
  // resource manager's strip stays as it was.
  shown.Copy(*strip);
  // The cut is given as a fraction of the width. If the limit were 6, a strip of 8 pictures of 16
  // pixels would keep 96 / 128 = 0.75 of it.
  if (count > kMaxTabImages) shown.Crop(0.0f, 0.0f, 0.0f, float(kMaxTabImages * size) / float(strip->Width()), 1.0f);
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* grey = settings ? settings->VXPGetProperty(CAppSettings::ePrefUseGrayscaleIcons) : nullptr;
  if (grey && grey->GetBool()) shown.GrayScale();
  CBitmap empty, pictures;
  auto images = std::make_unique<CImageList>();
  // The blank goes in first, which is why the tabs' image numbers are one higher than the place in
  // the strip. Adding copies the pixels, so both bitmaps may go at the end of the method.
  if (!images->Create(size, size, ILC_COLOR32, std::min(count, kMaxTabImages) + 1, 0) ||
      !DatabaseClientEmptyPicture(size, empty) || !shown.GetBitmap(pictures, nullptr, 32) ||
      images->Add(&empty, nullptr) < 0 || images->Add(&pictures, nullptr) < 0) {
    COrvidaApp::LogToProgram(true, u"The database view's tab pictures could not be made", __LINE__, RK_SOURCE_FILE);
    return;
  }
  // The control gets the new list before the assignment below destroys the old one; the other way
  // round it would hold a deleted handle for a moment.
  m_pTabs->SetImageList(images->GetSafeHandle());
  m_pTabImages = std::move(images);
}

// Asks TabColor about each tab and sets only what differs. With a read-only database, choosing
// another tab colours the folders tab, and choosing the folders tab again brings it back to
// kColorNone.
void CViewWndDatabaseClient::UpdateTabColors() {
  if (!m_pTabs || !m_pTabs->m_hWnd) return;
  for (int i = 0; i < m_pTabs->GetItemCount(); ++i) {
    COLORREF color = CXTPTabManagerItem::kColorNone;
    if (!m_pTabs->TabColor(i, color)) color = CXTPTabManagerItem::kColorNone;
    CXTPTabManagerItem* item = m_pTabs->GetItem(i);
    if (item->GetColor() != color) item->SetColor(color);
  }
}

// The tab control tells the user's choice of a tab: the change is always
// allowed (0). While Result tabs close, the closing picks the tab to show.
BOOL CViewWndDatabaseClient::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || header->idFrom != kIDTabs) return CWnd::OnNotify(wParam, lParam, pResult);
  // The same call finds both clients: at TCN_SELCHANGING the old tab is still selected, at
  // TCN_SELCHANGE the new one is.
  CViewWndClientBase* client = m_bClosing ? nullptr : GetActiveClient();
  // The TCN codes are negative numbers while the header's code is unsigned, hence the cast.
  if (client && header->code == static_cast<UINT>(TCN_SELCHANGING)) TellActivated(client, false);
  if (client && header->code == static_cast<UINT>(TCN_SELCHANGE)) TellActivated(client, true);
  if (pResult) *pResult = 0;
  return TRUE;
}

int CViewWndDatabaseClient::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
  const int result = CWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
  // Windows' default handling passes WM_MOUSEACTIVATE from a child up to its parent, so a click
  // inside a client can arrive here too. The view learns from it which area was used last.
  if (m_pView) m_pView->OnClientMouseActivate(this);
  return result;
}

BOOL CViewWndDatabaseClient::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  CViewWndClientBase* active = GetActiveClient();
  // The active client is asked first, so where it handles a command that the area's message map
  // also lists, the client's handler wins.
  if (active && active->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the stored selected tab

CString CViewWndDatabaseClient::ClientLayoutKey() { return CRKWorkspaceManager::MakeSettingsKey(-1, kClientLayoutKey); }

// The key carries no cell index: in a split view the areas share one record, and the last one to
// store it decides the tab.
void CViewWndDatabaseClient::StoreClientLayout() {
  if (!m_pTabs || !m_pTabs->m_hWnd) return;
  CRKMemFile file(false, 64, 64);
  // LoadClientLayout reads a WORD and then an int, so the order and the types written here must
  // stay in step with it.
  file << kClientLayoutVersion << static_cast<int>(m_pTabs->GetCurSel());
  file.Rewind();
  VXSettingsStore::Instance()->SetFileU(ClientLayoutKey(), &file);
}

// The version word is written, not compared; an index without a tab leaves
// the selection as it is.
void CViewWndDatabaseClient::LoadClientLayout() {
  // The client is deactivated before the selection may move under it. The stored index is then set
  // with SetCurSel directly, and the single activation at the end also runs when nothing was
  // stored or the record was cut short.
  if (CViewWndClientBase* active = GetActiveClient()) active->ActivateClient(false);
  CRKMemFile file(false, 64, 64);
  if (VXSettingsStore::Instance()->GetFileU(ClientLayoutKey(), &file)) {
    try {
      WORD version = 0;
      int index = -1;
      file.Rewind();
      file >> version >> index;
      // Only the fixed tabs exist when the area is created, so an index stored for a Result tab
      // finds none: a stored 5 with four tabs changes nothing.
      if (m_pTabs->GetItem(index)) m_pTabs->SetCurSel(index);
    } catch (const CRKException&) {
      COrvidaApp::LogToProgram(true, u"The stored tab of the database view is cut short", __LINE__,
                               u"ViewWndDatabaseClient");
    }
  }
  if (CViewWndClientBase* active = GetActiveClient()) TellActivated(active, true);
}

// ---- the tab control

bool CViewWndDatabaseClient::CVWDCTab::TabColor(int nIndex, COLORREF& color) const {
  // Only the folders tab can take the colour, and only while another tab is selected.
  // UpdateTabColors therefore has to run again after each change of the selection.
  if (nIndex != eTabFolders || GetCurSel() == eTabFolders) return false;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine || !engine->IsReadOnly()) return false;
  color = kReadOnlyTabColor;
  return true;
}

LRESULT CViewWndDatabaseClient::CVWDCTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RBUTTONDOWN) {
    // The handler passes the message to the base class itself, so it must not reach the call below
    // as well.
    OnRightButtonDown(wParam, lParam);
    return 0;
  }
  return CXTPTabControl::WindowProc(message, wParam, lParam);
}

// Only a Result tab is closable; the area closes it as any other closing.
void CViewWndDatabaseClient::CVWDCTab::OnItemClose(CXTPTabManagerItem* pItem) {
  if (pItem && pItem->IsClosable()) m_pOwner->CloseResultTab(pItem);
}

void CViewWndDatabaseClient::CVWDCTab::OnRightButtonDown(WPARAM wParam, LPARAM lParam) {
  SetFocus();
  // The base class is named on purpose: a plain WindowProc call would come back to this handler
  // without end.
  CXTPTabControl::WindowProc(WM_RBUTTONDOWN, wParam, lParam);
  // Kept in the tab control's own coordinates and before the menu opens, so a command chosen there
  // finds it set. GET_X_LPARAM keeps the sign of a coordinate, which LOWORD would lose.
  m_pOwner->m_lastRightClick = CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  CPoint screen = m_pOwner->m_lastRightClick;
  // Only the copy is converted, because the menu is placed in screen coordinates.
  ClientToScreen(&screen);
  CRKResManager::Instance()->TrackPopupMenu(kMenuResultTab, screen.x, screen.y, nullptr, 0);
}
