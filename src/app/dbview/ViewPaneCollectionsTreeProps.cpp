// CViewPaneCollectionsTreeProps: the templates, the window and the shown
// collection (see ViewPaneCollectionsTreeProps.h).
#include "src/app/dbview/ViewPaneCollectionsTreeProps.h"

#include "base/VXProperty.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

CRKCollectionManager* CollPropsManager() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? &engine->CollectionManager() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewPaneCollectionsTreeProps, CViewPaneGridBase)
ON_WM_CREATE()
END_MESSAGE_MAP()

CViewPaneCollectionsTreeProps::CViewPaneCollectionsTreeProps(CViewWndClientBase* pClient)
    : CViewPaneGridBase(pClient, kPaneId, kLayoutKey) {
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
  if (CViewPaneGridBase::OnCreate(lpCreateStruct) == -1) return -1;
  CreateCommandBars();
  if (!CreateGrid()) return -1;
  m_grid.SetCopyMode(VXPropertyXTPGrid::eCopyValue);
  ShowNode(nullptr);
  UpdateColors();
  LoadLayout();
  return 0;
}

LRESULT CViewPaneCollectionsTreeProps::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Nothing here is edited: the grid's notifications need no answer.
  if (message == XTPWM_PROPERTYGRID_NOTIFY) return 0;
  return CViewPaneGridBase::WindowProc(message, wParam, lParam);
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
