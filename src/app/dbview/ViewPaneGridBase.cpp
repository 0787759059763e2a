// CViewPaneGridBase: the grid's window, colours, focus and layout record
// (see ViewPaneGridBase.h).
#include "src/app/dbview/ViewPaneGridBase.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"

namespace {

// Hosts a property grid that fills its pane: the pane creates it, sizes it, colours it from the
// settings and passes focus and commands to it. While the grid is hidden, the pane paints its own
// background. The height of the grid's help area is written to and read from the settings store as
// a small binary record. Most methods test the grid's window handle first, since they can run
// before CreateGrid or after the window is gone.
constexpr UINT kGridPaneGrowth = 4096;
constexpr COLORREF kGridPaneBackground = RGB(50, 50, 50), kGridPaneText = RGB(220, 220, 220);
constexpr LONG kGridPaneLineLighten = 32;

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneGridBase, CViewPaneBase)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewPaneGridBase::~CViewPaneGridBase() {
  if (m_grid.m_hWnd) m_grid.DestroyWindow();
}

bool CViewPaneGridBase::CreateGrid() {
  // Created with an empty rectangle; OnSize gives the grid its real size.
  if (!m_grid.Create(CRect(0, 0, 0, 0), this, kGridId)) return false;
  m_grid.SetColorScheme(VXPropertyXTPGrid::eSchemeDark, true);
  m_grid.SetAppContext(m_nPaneId);
  return true;
}

// The grid covers the pane, or the pane paints itself.
BOOL CViewPaneGridBase::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

void CViewPaneGridBase::OnPaint() {
  // Must be constructed even when the grid covers the pane: it validates the update region, and
  // without that Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (m_grid.m_hWnd && m_grid.IsWindowVisible()) return;
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kGridPaneBackground));
}

void CViewPaneGridBase::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, cy, TRUE);
}

void CViewPaneGridBase::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  // The application context is set to this pane before the focus moves on to the grid.
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(m_nPaneId);
  if (m_grid.m_hWnd) m_grid.SetFocus();
}

BOOL CViewPaneGridBase::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The grid gets a command first, but only while the focus is in it or one of its children; what
  // it doesn't handle goes on to the base class.
  if (m_grid.m_hWnd && VXGUIWndHelper::HasFocusRecurse(&m_grid) &&
      m_grid.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CViewPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneGridBase::OnSettingsChanged() {
  UpdateColors();
  if (m_hWnd) Invalidate();
}

void CViewPaneGridBase::UpdateColors() {
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kGridPaneBackground);
  const COLORREF text = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, kGridPaneText);
  // Works without a grid window too; only the repaint below needs one.
  m_grid.SetCustomColors(back, text, CRKPaintManager::LightenColor(back, kGridPaneLineLighten), back, text, text);
  if (m_grid.m_hWnd) m_grid.Invalidate();
}

void CViewPaneGridBase::OnStoreWorkspaceData() {
  CRKMemFile file(false, kGridPaneGrowth, kGridPaneGrowth);
  // LoadLayout reads these fields back in the same order, version and then height, so both methods
  // must change together.
  file << kLayoutVersion << static_cast<int>(m_grid.GetHelpHeight());
  file.Rewind();
  if (!VXSettingsStore::Instance()->SetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, m_pszLayoutKey), &file))
    COrvidaApp::LogToProgram(true, CString(u"The layout of a properties pane was not stored: ") + m_pszLayoutKey,
                             __LINE__, u"ViewPaneGridBase");
}

void CViewPaneGridBase::LoadLayout() {
  CRKMemFile file(false, kGridPaneGrowth, kGridPaneGrowth);
  if (!VXSettingsStore::Instance()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, m_pszLayoutKey), &file))
    return;
  file.Rewind();
  try {
    WORD version = 0;
    int height = 0;
    // The version is read to get to the height behind it; its value is not compared.
    file >> version >> height;
    m_grid.SetHelpHeight(height);
  } catch (const CRKException&) {
    // A short record keeps the default height.
  }
}

// Returns -1 when nothing is selected or the selected item is not among the view's rows.
// SelectRowIndex ignores -1, so the result can be handed back to it untested.
int CViewPaneGridBase::SelectedRowIndex() {
  const CXTPPropertyGridItem* selected = m_grid.GetSelectedItem();
  for (int i = 0; selected && i < m_grid.GetGridView().GetCount(); ++i)
    if (m_grid.GetGridView().GetItem(i) == selected) return i;
  return -1;
}

void CViewPaneGridBase::SelectRowIndex(int nIndex) {
  // An index past the end, such as 5 after the view has shrunk to 4 rows, leaves the selection as
  // it is.
  if (nIndex >= 0 && nIndex < m_grid.GetGridView().GetCount()) m_grid.GetGridView().GetItem(nIndex)->Select();
}
