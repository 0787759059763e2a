// CViewPaneCollectionsTreeProps: the templates, the window, the grid's
// colours, the shown collection and the layout record (see
// ViewPaneCollectionsTreeProps.h).
#include "src/app/dbview/ViewPaneCollectionsTreeProps.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kCollPropsGrowth = 4096;
constexpr COLORREF kCollPropsBackground = RGB(50, 50, 50), kCollPropsText = RGB(220, 220, 220);
constexpr LONG kCollPropsLineLighten = 32;

CRKCollectionManager* CollPropsManager() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? &engine->CollectionManager() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneCollectionsTreeProps, CViewPaneBase)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CViewPaneCollectionsTreeProps::CViewPaneCollectionsTreeProps(CViewWndClientBase* pClient) : CViewPaneBase(pClient) {
  AddNodeTemplate(kPropName, u"objectproperties.collnode.name");
  AddNodeTemplate(kPropDesc, u"objectproperties.collnode.desc");
}

CViewPaneCollectionsTreeProps::~CViewPaneCollectionsTreeProps() {
  if (m_grid.m_hWnd) m_grid.DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

void CViewPaneCollectionsTreeProps::AddNodeTemplate(int nId, const char16_t* pszResId) {
  std::shared_ptr<VXPropertySchema> schema;
  if (CRKResManager* resources = CRKResManager::Instance())
    schema = resources->AddObjectPropertiesTemplate(this, VXPropertySchema::TypeString, nId, pszResId,
                                                    kTemplateFlags, 0, 0);
  else
    schema = AddTemplate(VXPropertySchema::TypeString, nId, 0, pszResId, kTemplateFlags, 0, pszResId, u"");
  if (schema) schema->SetReadOnly(true);
}

// ---- the window

int CViewPaneCollectionsTreeProps::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CViewPaneBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  if (!m_grid.Create(CRect(0, 0, 0, 0), this, kGridId)) return -1;
  m_grid.SetCopyMode(VXPropertyXTPGrid::eCopyValue);
  m_grid.SetColorScheme(VXPropertyXTPGrid::eSchemeDark, true);
  m_grid.SetAppContext(kPaneId);
  ShowNode(nullptr);
  UpdateColors();
  LoadLayout();
  return 0;
}

LRESULT CViewPaneCollectionsTreeProps::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing here is edited: the grid's notifications need no answer.
  if (message == XTPWM_PROPERTYGRID_NOTIFY) return 0;
  return CViewPaneBase::WindowProc(message, wParam, lParam);
}

// The grid covers the pane, or the pane paints itself.
BOOL CViewPaneCollectionsTreeProps::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

void CViewPaneCollectionsTreeProps::OnPaint() {
  CPaintDC dc(this);
  if (m_grid.m_hWnd && m_grid.IsWindowVisible()) return;
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kCollPropsBackground));
}

void CViewPaneCollectionsTreeProps::OnSize(UINT nType, int cx, int cy) {
  CViewPaneBase::OnSize(nType, cx, cy);
  if (m_grid.m_hWnd) m_grid.MoveWindow(0, 0, cx, cy, TRUE);
}

void CViewPaneCollectionsTreeProps::OnSetFocus(CWnd* pOldWnd) {
  CViewPaneBase::OnSetFocus(pOldWnd);
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kPaneId);
  if (m_grid.m_hWnd) m_grid.SetFocus();
}

BOOL CViewPaneCollectionsTreeProps::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_grid.m_hWnd && VXGUIWndHelper::HasFocusRecurse(&m_grid) &&
      m_grid.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return CViewPaneBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CViewPaneCollectionsTreeProps::OnSettingsChanged() {
  UpdateColors();
  if (m_hWnd) Invalidate();
}

void CViewPaneCollectionsTreeProps::UpdateColors() {
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kCollPropsBackground);
  const COLORREF text = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, kCollPropsText);
  m_grid.SetCustomColors(back, text, CRKPaintManager::LightenColor(back, kCollPropsLineLighten), back, text, text);
  if (m_grid.m_hWnd) m_grid.Invalidate();
}

// ---- the shown collection

void CViewPaneCollectionsTreeProps::ShowNode(const CViewPaneCollectionsTreeCtrl::SCollectionNode* pNode) {
  if (!m_grid.m_hWnd) return;
  CRKBusyScope busy(true, false, false);
  const CXTPPropertyGridItem* selected = m_grid.GetSelectedItem();
  int index = -1;
  for (int i = 0; selected && i < m_grid.GetGridView().GetCount(); ++i)
    if (m_grid.GetGridView().GetItem(i) == selected) index = i;
  m_grid.ResetContent();
  if (!pNode) {
    m_grid.ShowWindow(SW_HIDE);
    m_grid.EnableWindow(FALSE);
    Invalidate();
    return;
  }
  m_grid.ShowWindow(SW_SHOW);
  m_grid.EnableWindow(TRUE);
  if (CRKCollectionManager* manager = CollPropsManager()) {
    // Brought up to date before the lock: a recalculation begins a
    // transaction, which comes before the manager's lock.
    const int id = static_cast<int>(pNode->collectionId);
    (void)manager->GetCollection(id, false);
    VXCriticalSectionLock lock(&manager->CriticalSection());
    if (CRKCollection* collection = manager->GetCollection(id, true)) {
      if (VXProperty* name = VXPGetProperty(kPropName)) name->SetString(collection->Name());
      if (VXProperty* desc = VXPGetProperty(kPropDesc)) {
        desc->SetString(collection->Desc());
        if (desc->Template()) desc->Template()->SetHidden(collection->Desc().IsEmpty());
      }
    }
  }
  m_grid.LoadContainers({VXPGetPropertyContainer(0)});
  if (index >= 0 && index < m_grid.GetGridView().GetCount()) m_grid.GetGridView().GetItem(index)->Select();
}

// ---- the layout record

void CViewPaneCollectionsTreeProps::OnStoreWorkspaceData() {
  CRKMemFile file(false, kCollPropsGrowth, kCollPropsGrowth);
  file << kLayoutVersion << static_cast<int>(m_grid.GetHelpHeight());
  file.Rewind();
  if (!VXSettingsStore::Instance()->SetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), &file))
    COrvidaApp::LogToProgram(true, u"CViewPaneCollectionsTreeProps: the layout was not stored.", __LINE__,
                             u"ViewPaneCollectionsTreeProps");
}

void CViewPaneCollectionsTreeProps::LoadLayout() {
  CRKMemFile file(false, kCollPropsGrowth, kCollPropsGrowth);
  if (!VXSettingsStore::Instance()->GetFileU(CRKWorkspaceManager::MakeSettingsKey(-1, kLayoutKey), &file)) return;
  file.Rewind();
  try {
    WORD version = 0;
    int height = 0;
    file >> version >> height;
    m_grid.SetHelpHeight(height);
  } catch (const CRKException&) {
    // A short record keeps the default height.
  }
}
