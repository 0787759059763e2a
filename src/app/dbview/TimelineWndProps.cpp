// CTimelineWndProps: the templates, the window, the display of the shown
// node and the writes into the engine's timeline (see TimelineWndProps.h).
#include "src/app/dbview/TimelineWndProps.h"

#include <algorithm>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "imaging/VXPIP.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"

namespace {

// Carries a node's comment and icon between the timeline window, a property grid and the engine.
// ShowNode fills the grid from the window's node and remembers its id. An edit comes back as a
// grid notification through WindowProc to ApplyChange, and StoreEngineNode changes the engine's
// node under the timeline's lock. The window's own node is not written here, so the pane shows a
// stored value again only when an engine event or the refresh timer leads back to ShowNode.
constexpr const char16_t* kTimelinePropsSource = u"TimelineWndProps";
constexpr DWORD kTimelinePropsSuccess = 10001;
// The comment's row: the grid's multi-line editor.
constexpr DWORD kTimelinePropsComment = 0x50000 | VXPropertyXTPGrid::kOptionMultiline;
constexpr DWORD kTimelinePropsIcon = VXPropertyXTPGrid::kOptionThumbnail;

// A closed engine counts as none, so callers need only the null test.
CRKEngine5* TimelinePropsEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTimelineWndProps, CViewPaneGridBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CTimelineWndProps::CTimelineWndProps(CViewWndClientBase* pClient, CTimelineWnd* pWindow)
    : CViewPaneGridBase(pClient, kPaneId, kLayoutKey), m_pWindow(pWindow) {
  AddNodeTemplate(VXPropertySchema::TypeString, ePropComment, u"objectproperties.timelinenode.comment",
                  kTimelinePropsComment);
  AddNodeTemplate(VXPropertySchema::TypeInteger, ePropIcon, u"objectproperties.timelinenode.icon", kTimelinePropsIcon);
  if (VXProperty* icon = VXPGetProperty(ePropIcon)) {
    icon->SetInt(-1);
    // The range covers real icons only, while -1 is set as a value outside it. Ten icons give 0 to
    // 9; without a strip the maximum is held at 0 instead of -1.
    if (icon->Template()) icon->Template()->SetMinMaxInt(0, std::max(IconCount() - 1, 0));
  }
  const CRKEngine5* engine = TimelinePropsEngine();
  if (!engine || !engine->IsReadOnly()) return;
  for (int id : {int(ePropComment), int(ePropIcon)})
    if (VXProperty* property = VXPGetProperty(id); property && property->Template()) property->Template()->SetReadOnly(true);
}

CTimelineWndProps::~CTimelineWndProps() {
  // The windows go while the object is still a whole CTimelineWndProps. In a base destructor the
  // virtual WindowProc and the message map would no longer lead to this class, and OnDestroy would
  // not run.
  if (m_grid.m_hWnd) m_grid.DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

void CTimelineWndProps::AddNodeTemplate(VXPropertySchema::EType eType, int nId, const char16_t* pszResId,
                                        DWORD dwOptions) {
  // ShowNode uses both properties without a null test, so each way of adding a template has to
  // leave a property under nId.
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->AddObjectPropertiesTemplate(this, eType, nId, pszResId, 0, dwOptions, 0);
  else
    AddTemplate(eType, nId, 0, pszResId, 0, dwOptions, pszResId, u"");
}

int CTimelineWndProps::IconCount() {
  VXPIP* strip = CTimelineWnd::IconStrip();
  if (!strip || strip->ItemWidth() <= 0) return 0;
  return strip->Width() / strip->ItemWidth();
}

// ---- the window

int CTimelineWndProps::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneGridBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  if (!CreateGrid()) return -1;
  // Needs the grid from the step before, as ShowNode returns at once without one. The pane thus
  // starts with its grid empty and hidden.
  ShowNode(nullptr);
  UpdateColors();
  LoadLayout();
  return 0;
}

void CTimelineWndProps::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerRefresh);
  CViewPaneGridBase::OnDestroy();
}

LRESULT CTimelineWndProps::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != XTPWM_PROPERTYGRID_NOTIFY) return CViewPaneGridBase::WindowProc(message, wParam, lParam);
  if (wParam == XTP_PGN_ITEMVALUE_CHANGED) {
    // The message carries a CXTPPropertyGridItem pointer, so it is cast to that type first and
    // then checked for the derived one. Another kind of item gives null and is ignored.
    auto* item = dynamic_cast<VXPropertyXTPGridItem*>(reinterpret_cast<CXTPPropertyGridItem*>(lParam));
    if (item && !item->IsCategory()) ApplyChange(item);
  }
  return 0;
}

int CTimelineWndProps::OnAppEvent(const SAppEvent& event) {
  CViewPaneGridBase::OnAppEvent(event);
  // m_bShown is tested because m_nShownId is 0 while nothing is shown, and an event with node id 0
  // would otherwise match.
  if (event.m_nType != eAppEventEngine || !event.m_pEvent || !m_bShown) return 0;
  const VXEvent& engineEvent = *event.m_pEvent;
  if (engineEvent.Major() == CRKEngine5::kEventGroup && engineEvent.Minor() == kEventNodeChanged &&
      static_cast<int>(engineEvent.Data1()) == m_nShownId)
    ShowNode(ShownNode());
  return 0;
}

void CTimelineWndProps::RefreshSoon() {
  // The timer lets the current grid notification finish before the grid is loaded again. Repeated
  // calls reuse the same timer id, so they end in one refresh.
  if (m_hWnd) ::SetTimer(m_hWnd, eTimerRefresh, 0, nullptr);
}

void CTimelineWndProps::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != eTimerRefresh) {
    CViewPaneGridBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, eTimerRefresh);
  // If the window no longer has the node, ShownNode gives null and the grid is emptied and hidden.
  ShowNode(ShownNode());
}

// ---- the display

CTimelineWndNode* CTimelineWndProps::ShownNode() const {
  if (!m_bShown || !m_pWindow || !m_pWindow->Root()) return nullptr;
  if (m_pWindow->Root()->ID() == m_nShownId) return m_pWindow->Root();
  return static_cast<CTimelineWndNode*>(m_pWindow->Root()->FindGroup(m_nShownId));
}

void CTimelineWndProps::ShowNode(CTimelineWndNode* pNode) {
  if (!m_grid.m_hWnd) return;
  CRKBusyScope busy(true, true, false);
  m_bShown = pNode != nullptr;
  m_nShownId = pNode ? pNode->ID() : 0;
  // Read before the grid is emptied or loaded again, so that the same row can be selected
  // afterwards.
  const int index = SelectedRowIndex();
  if (!pNode) {
    m_grid.ResetContent();
    m_grid.ShowWindow(SW_HIDE);
    m_grid.EnableWindow(FALSE);
    Invalidate();
    return;
  }
  m_grid.ShowWindow(SW_SHOW);
  m_grid.EnableWindow(TRUE);
  VXPGetProperty(ePropComment)->SetString(pNode->m_strComment);
  VXPGetProperty(ePropIcon)->SetInt(pNode->m_nIcon);
  m_grid.LoadContainers({VXPGetPropertyContainer(0)});
  SelectRowIndex(index);
}

// ---- the writes

template <typename Change>
bool CTimelineWndProps::StoreEngineNode(Change&& change) {
  CTimelineWndNode* node = ShownNode();
  CRKEngine5* engine = TimelinePropsEngine();
  CRKTimeline* timeline = engine ? engine->Timeline() : nullptr;
  CRKTimelineNode* engineNode = nullptr;
  if (node && timeline) {
    // The lock covers both the lookup and the change, so the node cannot be altered between them
    // by another holder of the lock. It is released before UpdateNode is called.
    VXCriticalSectionLock lock(&timeline->Data().lock);
    engineNode = timeline->GetNode(node->ID());
    if (engineNode) change(engineNode->Data());
  }
  if (!engineNode) {
    RefreshSoon();
    return false;
  }
  // The timeline is not null here, since engineNode could only be found through it.
  const DWORD result = timeline->UpdateNode(engineNode, true);
  if (result == kTimelinePropsSuccess) return true;
  // The grid still holds the refused value, so it is loaded again from the window's node.
  RefreshSoon();
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(result, __LINE__, kTimelinePropsSource);
  if (CRKResManager* resources = CRKResManager::Instance()) resources->ShowErrorMessage(result, nullptr, this);
  return false;
}

void CTimelineWndProps::ApplyChange(VXPropertyXTPGridItem* pItem) {
  CTimelineWndNode* node = ShownNode();
  VXProperty* property = pItem ? pItem->GetProperty() : nullptr;
  if (!node || !property) return;
  switch (pItem->GetID()) {
    case ePropComment: {
      const CString comment = property->GetString();
      // An unchanged value ends here, which saves a store and the events that come with it.
      if (comment == node->m_strComment) return;
      // The lambda may capture locals by reference because it runs before StoreEngineNode returns.
      // The result is not needed: failures are reported and the refresh is asked for in there.
      StoreEngineNode([&](CRKTimelineNode::SData& data) { data.comment = comment; });
      return;
    }
    case ePropIcon: {
      const int icon = static_cast<int>(property->GetInt());
      if (icon == node->m_nIcon) return;
      StoreEngineNode([&](CRKTimelineNode::SData& data) { data.icon = icon; });
      return;
    }
    default: return;
  }
}
