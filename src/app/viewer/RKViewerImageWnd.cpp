// CRKViewerImageWnd: construction and end, showing a file, the viewer's
// options, messages, application events, linked windows and the overrides
// of the image window. Drawing is in RKViewerImageWndDraw.cpp, input in
// RKViewerImageWndInput.cpp, commands in RKViewerImageWndCommands.cpp, the
// gadgets in RKViewerImageWndGadgets.cpp.
#include "src/app/viewer/RKViewerImageWnd.h"

#include <algorithm>
#include <cmath>

#include "annotations/VXAnnoLayer.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "gdi/WindowPaint.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/RKViewerGadget.h"
#include "src/app/viewer/RKViewerTagEditor.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kImageWndSource = u"RKViewerImageWnd";
// "CRKDXWndMsg", as the message map needs a variable.
const UINT kImageWndLinkMessage = CRKDXWnd::Message();
// "CRKViewerGadgetMsg", the gadgets' hover threads' notices.
const UINT kImageWndGadgetMessage = CRKViewerGadget::HoverMessage();
using ImageWndProps = CRKViewerWnd::CProperties;

// Codes of the engine's group 10000 the window follows that the engine's
// headers do not name: metadata written and deleted, a label set and cleared.
constexpr UINT kImageWndMetadataWritten = 600, kImageWndMetadataDeleted = 601;
constexpr UINT kImageWndLabelSet = 602, kImageWndLabelCleared = 603;
// A category was added: the tag editor's person paths may have grown.
constexpr UINT kImageWndCategoryAdded = 500;
// The cache's image of a file made (group 520, code 2, first number 1).
constexpr UINT kImageWndCacheImageMade = 1;

// The tool tips' look.
constexpr int kImageWndTipMargin = 10, kImageWndTipWidth = 300;
constexpr int kImageWndTipInitial = 100, kImageWndTipAutoPop = 99999, kImageWndTipReshow = 100;
// Null when the running application is of another class, so each caller tests the result before
// using it.
COrvidaApp* ImageWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* ImageWndEngine() {
  COrvidaApp* app = ImageWndApp();
  return app ? app->GetEngine() : nullptr;
}

// Keeps every task of the undo stack but the annotation edits of one file.
class ImageWndAnnotationTasksOf : public VXTaskManager::CClearFunctor {
 public:
  explicit ImageWndAnnotationTasksOf(UINT fileId) : m_fileId(fileId) {}
  // True keeps the task. One with the annotations' id but another class is kept as well, since its
  // file cannot be read.
  bool operator()(VXTaskManager*, VXTask* task) override {
    if (!task || task->ID() != rktask::kIdAnnotations) return true;
    const auto* annotations = dynamic_cast<const CRKTaskAnnotations*>(task);
    return !annotations || annotations->GetFileId() != m_fileId;
  }

 private:
  UINT m_fileId;
};

}  // namespace

BEGIN_MESSAGE_MAP(CRKViewerImageWnd, CRKDXWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_KILLFOCUS()
ON_WM_SETCURSOR()
ON_WM_CONTEXTMENU()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_WM_TIMER()
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_REGISTERED_MESSAGE(kImageWndLinkMessage, OnDXWndMessage)
ON_REGISTERED_MESSAGE(kImageWndGadgetMessage, OnGadgetHover)
ON_UPDATE_COMMAND_UI_RANGE(eCmdAnnoFirst, eCmdAnnoLast, OnUpdateAnnoCommand)
ON_COMMAND_RANGE(eCmdAnnoFirst, eCmdAnnoLast, OnAnnoCommand)
ON_COMMAND(eCmdCopy, OnEditCopy)
ON_COMMAND(eCmdPaste, OnPaste)
ON_UPDATE_COMMAND_UI(eCmdCopy, OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(eCmdPaste, OnUpdateEditPaste)
ON_COMMAND(eCmdCopyImage, OnEditCopyImage)
ON_UPDATE_COMMAND_UI(eCmdCopyImage, OnUpdateEditCopyImage)
ON_COMMAND(eCmdPasteAttributes, OnPasteAttributes)
ON_UPDATE_COMMAND_UI(eCmdPasteAttributes, OnUpdatePasteAttributes)
END_MESSAGE_MAP()

CRKViewerImageWnd::CRKViewerImageWnd(CRKViewerWnd* viewer, CTZLLogfile* log)
    : m_log(log),
      m_hotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_viewer(viewer),
      m_annotations(std::make_unique<CRKViewerAnnoContainer>(this)) {
  // The overlays are drawn with GDI on each frame.
  SetGdiCompatible(true);
}

CRKViewerImageWnd::~CRKViewerImageWnd() {
  try {
    // The gadgets and the container belong to this window and the container was given a pointer to
    // it, so they go while the other members still exist. OnDestroy has normally ended the gadgets
    // before.
    m_gadgets.clear();
    m_annotations.reset();
    m_hotKeys.reset();
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, kImageWndSource);
  }
}

// ---- the viewer's options

bool CRKViewerImageWnd::ViewerBool(int id, bool fallback) const {
  // The three readers share one rule: without a viewer, without the property or with a null value
  // the caller's fallback counts.
  const VXProperty* property = m_viewer ? m_viewer->GetProperties().VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property->GetBool() : fallback;
}

__int64 CRKViewerImageWnd::ViewerInt(int id, __int64 fallback) const {
  const VXProperty* property = m_viewer ? m_viewer->GetProperties().VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property->GetInt() : fallback;
}

COLORREF CRKViewerImageWnd::ViewerColor(int id, COLORREF fallback) const {
  const VXProperty* property = m_viewer ? m_viewer->GetProperties().VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

bool CRKViewerImageWnd::IsLinking() const { return ViewerBool(ImageWndProps::eLinkWindows, true); }

// ---- creation and end

int CRKViewerImageWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker tracker(m_log, 5, u"CRKViewerImageWnd::OnCreate", __LINE__, RK_SOURCE_FILE);
  EnableToolTips(TRUE);
  // Leaving with -1 makes the window's creation fail; the tips, hot keys and timer below need the
  // created window.
  if (CRKDXWnd::OnCreate(lpCreateStruct) == -1) return -1;
  COrvidaApp* app = ImageWndApp();
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr) settings->InitToolTipContext(&m_toolTip, true);
  // The tip's present colours are the fallbacks, so settings without a colour leave them as they
  // are.
  m_toolTip.SetTipBkColor(CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupBackground, m_toolTip.GetTipBkColor()));
  m_toolTip.SetTipTextColor(CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupText, m_toolTip.GetTipTextColor()));
  m_toolTip.SetDelayTime(TTDT_INITIAL, kImageWndTipInitial);
  m_toolTip.SetDelayTime(TTDT_AUTOPOP, kImageWndTipAutoPop);
  m_toolTip.SetDelayTime(TTDT_RESHOW, kImageWndTipReshow);
  m_toolTip.SetMargin(CRect(kImageWndTipMargin, kImageWndTipMargin, kImageWndTipMargin, kImageWndTipMargin));
  m_toolTip.SetMaxTipWidth(kImageWndTipWidth);
  m_hotKeys->LoadAccelFromMenu(kMenuAnnoObject, false);
  // No file is shown yet, so nothing is reloaded; the call ends in OnResize, which reads the DPI
  // and lays out the gadgets for the first time.
  ApplySettings(false);
  // The idle time counts from the creation. Left at 0, the whole time since the system started
  // would look idle.
  m_lastMouseMove = GetTickCount64();
  ::SetTimer(m_hWnd, eTimerIdlePointer, UINT(kIdlePointerMs), nullptr);
  return 0;
}

void CRKViewerImageWnd::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerTagEditor);
  // The editor works on an object of the container, so it is closed, its text dropped, before the
  // annotations are stored and the gadgets go.
  CloseTagEditor(true);
  m_tagEditor.reset();
  for (const UINT_PTR timer : {UINT_PTR(eTimerIdlePointer), UINT_PTR(eTimerMessage), UINT_PTR(eTimerRetry),
                               UINT_PTR(eTimerGadgets), UINT_PTR(eTimerCollections), UINT_PTR(eTimerClickDelay),
                               UINT_PTR(eTimerZoomLabel), UINT_PTR(eTimerEditTagInfo), UINT_PTR(eTimerFade)})
    ::KillTimer(m_hWnd, timer);
  CTZLogfileMethodTracker tracker(m_log, 5, u"CRKViewerImageWnd::OnDestroy", __LINE__, RK_SOURCE_FILE);
  // Needs the container's file id and content, so it runs before anything clears them; the undo
  // steps of the same file go right after it.
  StoreAnnotations();
  ClearAnnotationUndo(m_annotations->FileOid());
  m_fading = false;
  DestroyGadgets();
  // The base comes last, as the steps above still use the window and its image.
  CRKDXWnd::OnDestroy();
}

// TRUE tells Windows that the background is done; erasing it before each frame would flicker.
BOOL CRKViewerImageWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- showing a file

void CRKViewerImageWnd::ShowFile(UINT fileId, bool marked) {
  CloseTagEditor(true);
  ::KillTimer(m_hWnd, eTimerClickDelay);
  ::KillTimer(m_hWnd, eTimerRetry);
  StoreAnnotations();
  ClearAnnotationUndo(m_annotations->FileOid());
  m_marked = marked;
  SetDim(marked);
  m_annotations->Clear();
  // With id 0 StoreAnnotations and ClearAnnotationUndo do nothing. Leaving again before the new
  // file's annotations have arrived therefore cannot take the empty container for a deletion.
  m_annotations->FileOid() = 0;
  LoadFile(fileId);
  Invalidate(FALSE);
}

// A changed container is stored for its file; one emptied deletes what the
// file had.
void CRKViewerImageWnd::StoreAnnotations() {
  CRKAnnoContainer& container = *m_annotations;
  if (!container.Modified() || container.FileOid() == 0) return;
  CRKEngine5* engine = ImageWndEngine();
  // Without an engine the container stays marked as changed, so a later call can still store it.
  if (!engine) return;
  // The window's address cut to 32 bits serves as the sender's id.
  const DWORD sender = DWORD(reinterpret_cast<uintptr_t>(this));
  bool stored = false;
  try {
    if (container.IsEmpty())
      stored = engine->AnnoManager().DeleteContainer(container.FileOid(), sender, true, false, 0);
    else
      stored = engine->AnnoManager().SetContainer(container.FileOid(), container, CRKAnnoManager::eUpdateNone, sender, 0);
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, kImageWndSource);
  }
  if (!stored) COrvidaApp::LogToProgram(true, u"The annotations of the file shown could not be stored", __LINE__,
                                        kImageWndSource);
  // Also after a failure, so one failed store is logged once and not again at each later call.
  container.SetModified(false);
}

void CRKViewerImageWnd::ClearAnnotationUndo(UINT fileId) {
  COrvidaApp* app = ImageWndApp();
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  // Id 0 means that no file's annotations are loaded, so there are no steps to look for.
  if (!tasks || fileId == 0) return;
  ImageWndAnnotationTasksOf functor(fileId);
  tasks->ClearUndoTasks(functor);
}

// Brings the window in line with the viewer's options. With reload the file is shown again and the
// layout follows when its image is loaded; without it the layout is done here at once.
void CRKViewerImageWnd::ApplySettings(bool reload) {
  SetGreyscale(ViewerBool(ImageWndProps::eGreyscale, false));
  Invalidate(FALSE);
  const int proxy = ViewerBool(ImageWndProps::eVisualProxy, false) ? 1 : 0;
  // The member starts at -1, which differs from both 0 and 1, so the first call passes the option
  // on and later calls do so only when it changed.
  if (proxy != m_appliedVisualProxy) {
    m_appliedVisualProxy = proxy;
    if (GetCache()) GetCache()->SetUseVisualProxy(proxy != 0);
  }
  // Without the option the value 3 stands in for the gadget's flags; the gadget counts as shown
  // while the hidden bit is not set.
  const bool histogram = (ViewerInt(ImageWndProps::eHistogramGadget, 3) & ImageWndProps::kHidden) == 0;
  // This only turns the calculation on, never off. It comes before the reload, so the file shown
  // again is loaded with it on.
  if (histogram && GetCache() && !GetCache()->GetCalculateHistogram()) GetCache()->SetCalculateHistogram(true);
  if (reload) {
    ShowFile(GetCurrentId(), m_marked);
    return;
  }
  OnResize();
  Invalidate(FALSE);
}

// ---- the message box

void CRKViewerImageWnd::ShowMessage(const CString& text) {
  ::KillTimer(m_hWnd, eTimerMessage);
  // The timer is stopped and started around the new text, so a message that replaces another gets
  // its full two seconds.
  m_message = text;
  ::SetTimer(m_hWnd, eTimerMessage, kMessageMs, nullptr);
  Invalidate(FALSE);
}

void CRKViewerImageWnd::SetMarked(bool marked) {
  if (marked == m_marked) return;
  m_marked = marked;
  SetDim(marked);
  // The mark may be set before the window exists; there is nothing to repaint then.
  if (m_hWnd) Invalidate(FALSE);
}

void CRKViewerImageWnd::ClearMessage() {
  ::KillTimer(m_hWnd, eTimerMessage);
  // The timer is gone by now in either case; without a text the repaint is spared.
  if (m_message.IsEmpty()) return;
  m_message.Empty();
  Invalidate(FALSE);
}

// ---- application events

void CRKViewerImageWnd::OnAppEvent(const SAppEvent& event) {
  switch (event.m_nType) {
    case eAppEventReload:
    case eAppEventInfoTips:
      for (const auto& gadget : m_gadgets) gadget->OnAppEvent(event);
      // The base's resize is called directly, so this window's own override, with its DPI query
      // and gadget layout, does not run here.
      CRKDXWnd::OnResize();
      return;
    case eAppEventTaskUndone: ReloadAnnotationsFromTask(event); return;
    case eAppEventViewerCache:
    case eAppEventViewerCreated:
      if (GetCache()) GetCache()->ClearCache();
      return;
    case eAppEventEngine:
      // With no file shown there is no id to compare the event's with, so engine events are
      // dropped.
      if (event.m_pEvent && GetCurrentId() != 0) OnEngineEvent(*event.m_pEvent);
      return;
    default: return;
  }
}

void CRKViewerImageWnd::OnEngineEvent(const VXEvent& event) {
  if (event.Major() == CRKCacheManager::kEventGroup) {
    // An image the cache made for another window replaces the one shown;
    // this window's own (its cache in the flags) is the one it waits for.
    const bool forOther = event.SourceID() != DWORD(reinterpret_cast<uintptr_t>(GetCache()));
    if (event.Minor() == CRKCacheManager::eEventCreated && event.Data1() == kImageWndCacheImageMade &&
        event.Data2() == GetCurrentId() && forOther) {
      // The old image has to leave the cache first; otherwise ShowFile could be served the very
      // image that was replaced.
      RemoveFromCache(GetCurrentId());
      ShowFile(GetCurrentId(), m_marked);
    }
    return;
  }
  if (event.Major() != CRKEngine5::kEventGroup) return;
  switch (event.Minor()) {
    case CRKEngine5::eEventFileChanged:
    case CRKEngine5::eEventFileRenamed:
    case CRKEngine5::eEventFileMoved:
    case CRKEngine5::eEventFileRemoved:
    case CRKEngine5::kEventFileTransforms:
    case CRKRelationManager::eEventLinksChanged:
      // Events of other files are ignored. For the shown one the order is as above: out of the
      // cache, then shown again, which also stores the pending annotation edits.
      if (event.Data1() != GetCurrentId()) return;
      RemoveFromCache(GetCurrentId());
      ShowFile(GetCurrentId(), m_marked);
      return;
    case CRKCollection::eEventChanged:
    case CRKCollection::eEventLabelsRebuilt:
    case kImageWndLabelSet:
    // Setting a running timer again restarts it, so a burst of such events leads to one update,
    // 200 ms after the last of them.
    case kImageWndLabelCleared: ::SetTimer(m_hWnd, eTimerCollections, kGadgetDelayMs, nullptr); return;
    case kImageWndCategoryAdded:
      // Only an editor that exists but has no window now is marked; one that is open is left
      // alone.
      if (m_tagEditor && !m_tagEditor->GetSafeHwnd()) m_tagEditor->MarkKeywordsStale();
      return;
    case CRKEngine5::eEventGroupChanged:
      ::SetTimer(m_hWnd, eTimerCollections, kGadgetDelayMs, nullptr);
      Invalidate(FALSE);
      return;
    case kImageWndMetadataWritten:
    case kImageWndMetadataDeleted: ::SetTimer(m_hWnd, eTimerGadgets, kGadgetDelayMs, nullptr); return;
    default: return;
  }
}

// The undone edit's snapshot of the file's container comes back.
void CRKViewerImageWnd::ReloadAnnotationsFromTask(const SAppEvent& event) {
  if (event.m_strText != rktask::kIdAnnotations || !event.m_pData) return;
  // The event carries an untyped pointer. It is taken as a task first, and the dynamic cast then
  // makes sure that it is an annotation task.
  const auto* task = dynamic_cast<const CRKTaskAnnotations*>(static_cast<VXTask*>(event.m_pData));
  // A snapshot the container does not take changes nothing, so no repaint follows.
  if (task && m_annotations->LoadFromTask(*task)) Invalidate(FALSE);
}

// ---- linked windows

void CRKViewerImageWnd::NotifyLinked(int code) {
  if (!IsLinking()) return;
  const UINT redraw = RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE;
  if (code == eLinkScroll) {
    ::RedrawWindow(m_hWnd, nullptr, nullptr, redraw);
    for (CRKViewerImageWnd* other : m_linked) {
      // The list may hold this window itself, and windows that are already destroyed or not yet
      // created.
      if (other == this || !other->GetSafeHwnd()) continue;
      // Sets the other window's position without calling its NotifyLinked, so the scroll does not
      // come back.
      other->SetScrollPos(GetPan());
      ::RedrawWindow(other->GetSafeHwnd(), nullptr, nullptr, redraw);
    }
    return;
  }
  for (CRKViewerImageWnd* other : m_linked)
    if (other != this && other->GetSafeHwnd())
      ::PostMessageW(other->GetSafeHwnd(), CRKDXWnd::Message(), WPARAM(code), reinterpret_cast<LPARAM>(this));
}

// A posted sender may be gone by now: only a window of the current list is read.
bool CRKViewerImageWnd::IsLinkedWindow(LPARAM sender) const {
  const auto* wnd = reinterpret_cast<const CRKViewerImageWnd*>(sender);
  // The order matters: the pointer is only compared until the list confirms it, and only then is
  // its window handle read. A sender that is gone fails the search without being touched.
  return wnd && wnd != this && std::find(m_linked.begin(), m_linked.end(), wnd) != m_linked.end() &&
         wnd->GetSafeHwnd();
}

LRESULT CRKViewerImageWnd::OnDXWndMessage(WPARAM wParam, LPARAM lParam) {
  const int code = int(wParam);
  // The range also lets 18 and 19 through, which are no link codes; they end in the default case
  // without effect.
  if (code < eLinkScroll || code > eLinkDragEnd || !IsLinkedWindow(lParam)) return 0;
  CRKViewerImageWnd& sender = *reinterpret_cast<CRKViewerImageWnd*>(lParam);
  switch (code) {
    case eLinkScroll: SetScrollPos(sender.GetPan()); break;
    case eLinkZoom:
      // The base's zoom: a zoom received is not sent on.
      CRKDXWnd::SetZoom(sender.GetZoom(), nullptr);
      // Set after the zoom, so the sender's pan is what remains, whatever the zoom did to this
      // window's own.
      SetScrollPos(sender.GetPan());
      SyncAnnotationView();
      Invalidate(FALSE);
      break;
    case eLinkFit:
      // The base's call again: this window's own SetFit would send the code back to the sender,
      // and the two would go on answering each other.
      CRKDXWnd::SetFit(sender.GetFit());
      SyncAnnotationView();
      break;
    case eLinkDragStart:
    case eLinkDragEnd: Invalidate(FALSE); break;
    default: break;
  }
  return 0;
}

// ---- the image window's operations

void CRKViewerImageWnd::SetZoom(float zoom, const CPoint* point) {
  // The editor is placed under its object, whose place on the screen moves with the zoom; its text
  // is dropped.
  CloseTagEditor(true);
  const float before = GetZoom();
  CRKDXWnd::SetZoom(zoom, point);
  // Compared after the call, as the base may leave the zoom as it was; the linked windows hear
  // only of a real change.
  if (GetZoom() != before) NotifyLinked(eLinkZoom);
  // Runs at an unchanged zoom too, and SyncAnnotationView itself finds out whether the view
  // differs.
  SyncAnnotationView();
}

void CRKViewerImageWnd::SetFit(bool fit) {
  CRKDXWnd::SetFit(fit);
  // Sent on each call, even if the fit was the same; the receivers use the base's SetFit and do
  // not answer.
  NotifyLinked(eLinkFit);
  SyncAnnotationView();
}

void CRKViewerImageWnd::OnResize() {
  CRKDXWnd::OnResize();
  {
    CClientDC dc(this);
    // Read before the layout below, because gadgets such as the text overlay scale by these
    // values. The device context is released at the end of the block.
    m_screenDpiX = dc.GetDeviceCaps(LOGPIXELSX);
    m_screenDpiY = dc.GetDeviceCaps(LOGPIXELSY);
  }
  LayoutGadgets();
  SyncAnnotationView();
  Invalidate(FALSE);
}

// The second half of showing a file. The layout comes first, since it makes the gadgets the
// options ask for; then each one is updated for the new file, and the annotations are loaded now
// that the image is ready.
void CRKViewerImageWnd::OnImageLoaded() {
  CRKDXWnd::OnImageLoaded();
  LayoutGadgets();
  for (const auto& gadget : m_gadgets) gadget->Update();
  LoadAnnotations();
  Invalidate(FALSE);
}

// The library maps image point = client point / zoom + origin: the origin is
// the image point at the client's top-left corner.
void CRKViewerImageWnd::SyncAnnotationView() {
  VXAnnoContainer::SProperties& view = m_annotations->Properties();
  const VXAnnoContainer::SProperties before = view;
  // Before an image is shown the zoom may be 0; 1 stands in so that the origin below is not
  // divided by zero.
  const float zoom = GetZoom() > 0 ? GetZoom() : 1.0f;
  const CPoint pan = GetPan();
  view.Zoom = zoom;
  view.ImageSize = Gdiplus::SizeF(GetImageSize().width, GetImageSize().height);
  // The formula above solved for the client's corner. With a pan of 300, an image origin of 100
  // and a zoom of 2 the view's origin is (300 - 100) / 2 = 100, so the client point 50 lies at 50
  // / 2 + 100 = 125 in the image.
  view.Origin = Gdiplus::PointF((float(pan.x) - GetOrigin().x) / zoom, (float(pan.y) - GetOrigin().y) / zoom);
  // The container is told only when the view really differs, so callers may sync after any step
  // without causing needless work.
  if (!CRKViewerAnnoContainer::ViewEquals(before, view)) m_annotations->OnPropertiesChanged();
}
