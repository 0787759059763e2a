// CTimelineWnd: construction, the settings, creation and tear-down, the
// timers and the message map (see TimelineWnd.h for the other parts).
#include "src/app/dbview/TimelineWnd.h"

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/panes/RKObjectTreeBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "sq/VXSettingsStore.h"
#include "ui/AfxCtrls.h"
#include "ui/WinUser.h"
#include "ui/WindowPartsTesting.h"

namespace {

// The %s takes the window's name and the %d the place of a property container in its list, so
// windows with different names keep separate settings: the name "main" with the first container
// gives "dbview.timelinetree.settings.main.0". ReadSettings and StoreSettings share this pattern;
// a change to it leaves values stored earlier unread.
constexpr const char16_t* kTimelineWndSettingsKey = u"dbview.timelinetree.settings.%s.%d";
constexpr DWORD kTimelineWndBoolFlags = 16;
constexpr int kTimelineWndSelLighten = 32, kTimelineWndFocusLighten = 16;
constexpr COLORREF kTimelineWndDescColor = RGB(0xC0, 0xFF, 0xFF);

// ON_REGISTERED_MESSAGE keeps the address of this variable, not its value, because the number is
// known only at run time. It must therefore stay a named variable that lives as long as the
// message map.
const UINT kTimelineWndPropertyEditorMsg = OrvidaRegisteredMessage(EOrvidaMessage::eVXPropertyEditorDlgMsg);

// Null when there is no application object or it is of another class, so callers test the result.
COrvidaApp* TimelineWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

}  // namespace

BEGIN_MESSAGE_MAP(CTimelineWnd, CRKCommandBarsSiteBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_CONTEXTMENU()
ON_WM_SETFOCUS()
ON_COMMAND(CTimelineWnd::kCmdConfigure, OnConfigure)
ON_UPDATE_COMMAND_UI(CTimelineWnd::kCmdConfigure, OnUpdateConfigure)
ON_REGISTERED_MESSAGE(kTimelineWndPropertyEditorMsg, OnPropertyEditorMsg)
END_MESSAGE_MAP()

UINT CTimelineWnd::NotifyMessage() {
  // The message is registered on the first call and the same number is returned from then on.
  static const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eCTimelineWndMsg);
  return message;
}

// The settings are registered before they are read, since stored values need the properties and
// defaults that RegisterSettings creates. The hot keys and the tip exist before the window does,
// so OnCreate uses them without a test.
CTimelineWnd::CTimelineWnd(const CString& strName)
    : m_strName(strName),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pThumbTip(std::make_unique<CRKThumbTip>()) {
  RegisterSettings();
  ReadSettings();
}

// Members go in reverse order of declaration, which would destroy the levels before the root.
// Clearing the children first lets the nodes go while the levels they point to still exist.
CTimelineWnd::~CTimelineWnd() {
  if (m_pRoot) m_pRoot->ClearChildren();
  m_levels.clear();
}

// These styles are added whatever the caller passes. ScrollBy and OnMouseWheel work on the
// window's own two scroll bars, hence WS_VSCROLL and WS_HSCROLL.
BOOL CTimelineWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID) {
  const DWORD style = dwStyle | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
  return CWnd::Create(nullptr, m_strName, style, rect, pParent, nID);
}

// ---- the settings

void CTimelineWnd::RegisterSettings() {
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40));
  const COLORREF text = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(0xFF, 0xFF, 0xFF));
  const COLORREF high = CAppSettings::ColorOf(CAppSettings::ePrefPanelHighlightDark, RGB(0xFF, 0xC0, 0x40));
  // The selected and focused backgrounds are derived from the panel background, so they stay in
  // tune with whatever colour the application uses at construction.
  const COLORREF selected = CRKPaintManager::LightenColor(back, kTimelineWndSelLighten);
  const COLORREF focused = CRKPaintManager::LightenColor(back, kTimelineWndFocusLighten);
  struct SEntry {
    int id;
    const char16_t* key;
    bool flag;
    COLORREF colour;
  };
  // Each row fills only the column that fits its type: boolean rows use the flag, colour rows the
  // colour, and the other column is ignored.
  const SEntry entries[] = {
      {ePropShowHalfYears, u"objectproperties.timelinetree.showhy", false, COLORREF(0)},
      {ePropShowQuarters, u"objectproperties.timelinetree.showq", false, COLORREF(0)},
      {ePropShowWeeks, u"objectproperties.timelinetree.showw", false, COLORREF(0)},
      {ePropShowCounts, u"objectproperties.timelinetree.showcounts", true, COLORREF(0)},
      {ePropShortNames, u"objectproperties.timelinetree.shortnames", false, COLORREF(0)},
      {ePropShowComments, u"objectproperties.timelinetree.showcomments", false, COLORREF(0)},
      {ePropTextColor, u"objectproperties.timelinetree.textcolor", false, text},
      {ePropTextColorSel, u"objectproperties.timelinetree.textcolorsel", false, text},
      {ePropTextColorHl, u"objectproperties.timelinetree.textcolorhl", false, high},
      {ePropTextColorSelHl, u"objectproperties.timelinetree.textcolorselhl", false, high},
      {ePropTextColorHl2, u"objectproperties.timelinetree.textcolorhl2", false, kTimelineWndDescColor},
      {ePropTextColorSelHl2, u"objectproperties.timelinetree.textcolorselhl2", false, kTimelineWndDescColor},
      {ePropTextColorHl3, u"objectproperties.timelinetree.textcolorhl3", false, high},
      {ePropTextColorSelHl3, u"objectproperties.timelinetree.textcolorselhl3", false, high},
      {ePropBkColor, u"objectproperties.timelinetree.bkcolor", false, back},
      {ePropBkColorSel, u"objectproperties.timelinetree.bkcolorsel", false, selected},
      {ePropBkColorHl, u"objectproperties.timelinetree.bkcolorhl", false, back},
      {ePropBkColorSelHl, u"objectproperties.timelinetree.bkcolorselhl", false, selected},
      {ePropBkColorFocus, u"objectproperties.timelinetree.bkcolorfocus", false, focused},
      {ePropBkColorFocusHl, u"objectproperties.timelinetree.bkcolorfocushl", false, focused},
  };
  CRKResManager* resources = CRKResManager::Instance();
  for (const SEntry& entry : entries) {
    // The id alone decides the type: booleans run up to 130 and colours start at 200, the id of
    // ePropTextColor. A new boolean property needs an id below 200, or it is registered as a
    // colour.
    const bool isBool = entry.id < ePropTextColor;
    const auto type = isBool ? VXPropertySchema::TypeBool : VXPropertySchema::TypeColor;
    const DWORD flags = isBool ? kTimelineWndBoolFlags : 0;
    if (resources) {
      resources->AddObjectPropertiesTemplate(this, type, entry.id, entry.key, flags, 0, 0);
    } else {
      // Without the resource manager the property is still created, with its key shown as
      // "#MISSING (...)" for text.
      CString missing;
      missing.Format(u"#MISSING (%s)", entry.key);
      AddTemplate(type, entry.id, 0, missing, flags, 0, missing, missing);
    }
    VXProperty* property = VXPGetProperty(entry.id);
    if (!property) continue;
    if (isBool)
      property->SetBool(entry.flag);
    else
      property->SetColor(static_cast<DWORD>(entry.colour));
    // This must follow the setter above, because the property's current data becomes the
    // template's default.
    property->Template()->SetDefault(property->Data());
  }
}

void CTimelineWnd::ReadSettings() { CRKObjectTreeBase::LoadTreeSettings(*this, kTimelineWndSettingsKey, m_strName); }

void CTimelineWnd::StoreSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  int index = 0;
  // The index is the container's place in the list, so two containers are stored under keys ending
  // in .0 and .1.
  for (const VXPropertyContainer* container : VXPGetPropertyContainers()) {
    CString key;
    key.Format(kTimelineWndSettingsKey, m_strName.GetString(), index++);
    store->SetU(key, *container);
  }
}

// An unknown or null property reads as false, and in GetColor as black, so callers need no test of
// their own.
bool CTimelineWnd::GetBool(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() && property->GetBool();
}

COLORREF CTimelineWnd::GetColor(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : COLORREF(0);
}

CRKEngine5* CTimelineWnd::Engine() const {
  COrvidaApp* app = TimelineWndApp();
  return app ? app->GetEngine() : nullptr;
}

VXPIP* CTimelineWnd::IconStrip() {
  COrvidaApp* app = TimelineWndApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  // A size of 16, or no settings at all, gives the small strip; 24 gives the large one.
  const bool large = settings && settings->GetIconSize() > 16;
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->TreeStrip(large) : nullptr;
}

// ---- creation and tear-down

int CTimelineWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Returning -1 from WM_CREATE makes Windows give up creating the window.
  if (CRKCommandBarsSiteBase::OnCreate(lpCreateStruct) == -1) return -1;
  COrvidaApp* app = TimelineWndApp();
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr) settings->InitToolTipContext(m_pThumbTip.get(), true);
  // While this is set, NodeAt and MappedNodes find nothing, so early mouse messages hit no node.
  m_bDirty = true;
  InitMetrics();
  BuildLevels();
  m_pHotKeys->LoadAccelFromMenu(kMenuTimeline, false);
  if (CRKResManager* resources = CRKResManager::Instance())
    if (CXTPCommandBars* bars = GetCommandBars()) resources->RegisterAccelerators(bars, kMenuTimeline);
  EnableToolTips(TRUE);
  UpdateLayout(true, true);
  plat::ui::SetWindowMapParts(m_hWnd, [this] { return MappedNodes(); });
  return 0;
}

void CTimelineWnd::OnDestroy() {
  // Pending work must not run on a window being torn down. Killing a timer that is not running
  // merely fails.
  for (UINT_PTR timer : {eTimerContextMenu, eTimerReload, eTimerLayout}) ::KillTimer(m_hWnd, timer);
  m_pHotNode = nullptr;
  m_pPaintBuffer.reset();
  CRKCommandBarsSiteBase::OnDestroy();
}

// Setting a running timer again restarts it, so a drag that sizes the window at 0, 200 and 400 ms
// causes one layout at about 900 ms instead of three.
void CTimelineWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  ::SetTimer(m_hWnd, eTimerLayout, kLayoutDelay, nullptr);
}

// Windows timers repeat, so the timer is killed first to make it fire once; the handler may then
// start it anew.
void CTimelineWnd::OnTimer(UINT_PTR nIDEvent) {
  ::KillTimer(m_hWnd, nIDEvent);
  switch (nIDEvent) {
    case eTimerLayout: UpdateLayout(true, true); break;
    case eTimerReload: Load(true); break;
    // Normally the node at the stored point has the focus by now, so this call opens the menu. If
    // the focus has moved meanwhile, ShowContextMenu focuses the node again and waits once more.
    case eTimerContextMenu: ShowContextMenu(m_ptContextMenu.x, m_ptContextMenu.y); break;
    default: CRKCommandBarsSiteBase::OnTimer(nIDEvent); break;
  }
}
