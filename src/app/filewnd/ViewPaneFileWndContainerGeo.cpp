// CViewPaneFileWndContainerGeo: the map pane's on-line test, off-line
// message, timer and passing of files.
#include "src/app/filewnd/ViewPaneFileWndContainerGeo.h"

#include "gdi/XTPMarkup.h"
#include "geo/VXGeoCoder.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/filewnd/ViewPaneFileWndHosted.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/XTPDockingPane.h"

namespace {

// Shows a map when an on-line test succeeds as the pane is created, and otherwise paints a message
// in its place. The result is kept in m_bOffline and decides whether a hosted map exists; the
// other methods mostly test GetHosted and so do little in an off-line pane. Files reach the map
// directly through PassFiles or after a delay through timer 1, whose handler uses the pending flag
// to tell whether the map's files are out of date. Showing and focusing the pane therefore only
// set or keep the flag and start the timer.
std::function<bool()>& GeoOnlineCheck() {
  static std::function<bool()> check;
  return check;
}

bool GeoIsOnline() {
  // A check that was set replaces the whole test; neither the settings nor the network is touched
  // then.
  if (const std::function<bool()>& check = GeoOnlineCheck()) return check();
  VXSettingsStore* settings = VXSettingsStore::Instance();
  // The default address serves both an unavailable settings store and a store without this key.
  const CString url = settings && settings->IsOpen()
                          ? settings->GetStringU(CViewPaneFileWndContainerGeo::kTestUrlKey,
                                                 CViewPaneFileWndContainerGeo::kTestUrlDefault)
                          : CString(CViewPaneFileWndContainerGeo::kTestUrlDefault);
  return VXGeoCoder::IsOnline(url);
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneFileWndContainerGeo, CViewPaneFileWndContainerBase)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CViewPaneFileWndContainerGeo::CViewPaneFileWndContainerGeo()
    : CViewPaneFileWndContainerBase(VXFileWndPane::ePaneCategories) {}

void CViewPaneFileWndContainerGeo::SetOnlineCheckForTesting(std::function<bool()> check) {
  GeoOnlineCheck() = std::move(check);
}

CString CViewPaneFileWndContainerGeo::OfflineMarkup(COLORREF crText, int nPoints, const CString& strText) {
  CString content;
  // The arguments fill the colour, the size and the text in that order; '%upt' is %u followed by
  // the letters pt, so 12 points give FontSize='12pt'.
  content.Format(
      u"<Border Margin='10 10 10 10'><TextBlock VerticalAlignment=\"Center\" HorizontalAlignment=\"Center\" "
      u"TextAlignment='Center' TextWrapping='Wrap' Foreground='%s' FontSize='%upt'>%s</TextBlock></Border>",
      CRKPaintManager::HTMLColor(crText).GetString(), static_cast<unsigned>(nPoints), strText.GetString());
  return u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
         u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>" +
         content + u"</Page>";
}

void CViewPaneFileWndContainerGeo::CreateHosted() {
  // Tested once per window creation: a connection that comes back later does not bring up the map
  // in this window.
  m_bOffline = !GeoIsOnline();
  if (m_bOffline) return;
  CViewPaneFileWndContainerBase::CreateHosted();
  // Covers a pane that gets no notice after its creation; PassFiles stops the timer if files come
  // sooner.
  if (GetHosted()) StartTimer(kTimer1, kCreatedDelay);
}

void CViewPaneFileWndContainerGeo::PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) {
  if (HoldIfHidden()) return;
  SetPending(false);
  // The map gets its files now, so a waiting tick has nothing left to do. A hidden pane returns
  // earlier and keeps its timer.
  StopTimer(kTimer1);
  if (CViewPaneFileWndHosted* map = GetHosted()) map->SetFiles(fileIds, nFocusFileId);
}

void CViewPaneFileWndContainerGeo::OnPaneShown() {
  CViewPaneFileWndHosted* map = GetHosted();
  if (!map) return;
  // Without the flag the timer would leave a map that already has files as it is, even if the
  // selection changed meanwhile.
  SetPending(true);
  map->SetActive(true);
  StartTimer(kTimer1, kShownDelay);
}

void CViewPaneFileWndContainerGeo::SetState(int nState) {
  CViewPaneFileWndContainerBase::SetState(nState);
  CViewPaneFileWndHosted* map = GetHosted();
  if (!nState || !map) return;
  map->SetActive(false);
  // The flag is not touched here, so the tick fetches only if an update is owed or the map has no
  // files.
  StartTimer(kTimer1, kShownDelay);
}

void CViewPaneFileWndContainerGeo::OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) {
  if (!pAction) return;
  const int action = pAction->action;
  CViewPaneFileWndHosted* map = GetHosted();
  if (action == xtpPaneActionActivated) {
    // Comes before the test for a map, so an off-line pane also sets its context and repaints its
    // message.
    OnActivated();
    if (!map) return;
    map->SetActive(true);
    std::vector<UINT> ids;
    UINT focus = 0;
    if (FetchFiles(ids, focus) && DiffersFromHosted(ids, focus)) PassFiles(ids, focus);
  } else if (!map) {
    return;
  } else if (action == xtpPaneActionClosed || action == xtpPaneActionDeactivated) {
    map->SetActive(false);
  } else if (action == xtpPaneActionLayoutHold || action == xtpPaneActionLayoutRelease) {
    // One call serves both actions: hold passes true, release passes false.
    map->SetLayoutHold(action == xtpPaneActionLayoutHold);
  }
}

int CViewPaneFileWndContainerGeo::OnAppEvent(const SAppEvent& event) {
  CViewPaneFileWndContainerBase::OnAppEvent(event);
  if (CViewPaneFileWndHosted* map = GetHosted()) map->OnAppEvent(event);
  return 0;
}

// The flag stays for the timer: it is what tells it the map's files are old.
void CViewPaneFileWndContainerGeo::OnFocusPending() {
  CViewPaneFileWndHosted* map = GetHosted();
  if (!map) return;
  map->SetActive(false);
  StartTimer(kTimer1, kShownDelay);
}

void CViewPaneFileWndContainerGeo::OnPaint() {
  // With a map the base's empty paint is enough, as the map covers the pane.
  if (!m_bOffline) return CViewPaneFileWndContainerBase::OnPaint();
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // The pane's WM_ERASEBKGND handler draws nothing, so the background has to be filled here before
  // the text.
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)));
  CRKResManager* resources = CRKResManager::Instance();
  // Without a resource manager the text's id is shown instead of the text.
  const CString text = resources ? resources->GetString(kOfflineTextID) : CString(kOfflineTextID);
  const int points = CRKPaintManager::Instance().GetFontPointSize(CRKPaintManager::Font12, &dc);
  const CString markup =
      OfflineMarkup(CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(230, 230, 230)), points, text);
  CXTPMarkupContext* context = XTPMarkupCreateContext(nullptr, FALSE);
  XTPMarkupRenderText(context, dc.m_hDC, &client, markup);
  // The context belongs to this one paint and is released here; otherwise each repaint would leave
  // one behind.
  XTPMarkupReleaseContext(context);
}

void CViewPaneFileWndContainerGeo::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimer1) return CViewPaneFileWndContainerBase::OnTimer(nIDEvent);
  // A Windows timer repeats until it is killed; stopping it first makes this a single tick.
  StopTimer(kTimer1);
  // Not pending, with files and a focused file in the map: nothing to do. Pending, or a map
  // without files: fetch.
  if (!GetHosted() || (!IsPending() && HostedHasFiles())) return;
  // If the pane has been hidden meanwhile, PassFiles only sets the pending flag; without a
  // container nothing happens and the flag stays as it was.
  PassCurrentFiles();
}
