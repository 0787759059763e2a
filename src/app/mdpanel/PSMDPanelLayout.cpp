// The layout editor's sheet (see PSMDPanelLayout.h); its tree is in
// PSMDPanelLayoutTree.cpp.
#include "src/app/mdpanel/PSMDPanelLayout.h"

#include <algorithm>

#include "base/RKException.h"
#include "resources/VXResManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/PPMDPanelBase.h"
#include "src/app/mdpanel/PPMDPanelCustom.h"
#include "src/app/mdpanel/PPMDPanelPages.h"

namespace {

constexpr const char16_t* kPanelLayoutSource = u"PSMDPanelLayout";
// Keys the sheet hands on to its edit box while a label is edited.
constexpr WPARAM kPanelLayoutEditKeys[] = {VK_RETURN, VK_ESCAPE, VK_DELETE};

}  // namespace

// The panels into display order and the custom ones numbered 0, 1, 2 ...
void PanelLayoutSortAndNumber(CRKPanelLayout& layout) {
  // Stable, so panels that compare equal keep their relative places and repeated calls do not
  // shuffle them.
  std::stable_sort(layout.m_panels.begin(), layout.m_panels.end(),
                   [](const auto& a, const auto& b) { return PanelDefLess(*a, *b); });
  // Only tag panels take a number, and gaps close up: custom panels left with 0 and 2 after a
  // deletion come out as 0 and 1.
  int order = 0;
  for (auto& panel : layout.m_panels)
    if (panel->nKind == SPanelRecord::eKindTags) panel->nOrder = order++;
}

BEGIN_MESSAGE_MAP(CPSMDPanelLayout, CRKPropertySheetBase)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPSMDPanelLayout::CPSMDPanelLayout(VXResManager* pResManager, const CRKPanelLayoutList& layouts)
    : CRKPropertySheetBase(u"", nullptr, 0), m_pResManager(pResManager) {
  CopyPanelLayouts(layouts, m_layouts);
  CreatePages();
  m_strPlacementKey = kPlacementKey;
  m_bStorePlacement = true;
}

CPSMDPanelLayout::~CPSMDPanelLayout() {
  // The tree's records point into the layouts: the window goes first.
  if (m_hWnd) DestroyWindow();
  // Released by hand because ClearPanelLayouts runs in this body, while the member destructors
  // that would free the pages run only after it.
  for (auto& page : m_pages) page.reset();
  ClearPanelLayouts(m_layouts);
}

// Each page sits at its EPage index. DoModal adds the pages in array order, so that value also
// serves as the sheet's page index in calls such as SetActivePage(ePageRoot); a new page needs a
// matching place in both.
void CPSMDPanelLayout::CreatePages() {
  VXResManager* res = m_pResManager;
  m_pages[ePageRoot] = std::make_unique<CPPMDPanelRoot>(res);
  m_pages[ePageLayout] = std::make_unique<CPPMDPanel>(res);
  m_pages[ePageStandardRoot] = std::make_unique<CPPMDPanelStandardRoot>(res);
  m_pages[ePageCustomRoot] = std::make_unique<CPPMDPanelCustomRoot>(res, u"VXRMDLG_MDPANEL_CONFIG_CUSTOMROOT");
  m_pages[ePageRLI] = std::make_unique<CPPMDPanelRLI>(res);
  m_pages[ePageAll] = std::make_unique<CPPMDPanelAll>(res);
  m_pages[ePageCamDashboard] = std::make_unique<CPPMDPanelCamDashboard>(res);
  m_pages[ePageHistogram] = std::make_unique<CPPMDPanelHistogram>(res);
  m_pages[ePageKeywords] = std::make_unique<CPPMDPanelKeywords>(res);
  m_pages[ePageCustom] = std::make_unique<CPPMDPanelCustom>(res);
}

CPPMDPanelBase* CPSMDPanelLayout::GetPanelPage(int nIndex) const {
  return nIndex >= 0 && nIndex < kPageCount ? m_pages[static_cast<size_t>(nIndex)].get() : nullptr;
}

INT_PTR CPSMDPanelLayout::DoModal() {
  // The index test keeps a second run of the same sheet from adding its pages twice.
  for (auto& page : m_pages)
    if (GetPageIndex(page.get()) < 0) AddPage(page.get());
  // The tree object exists from here on, but its window comes only with its Create(). That is why
  // the other methods test m_hWnd as well as the pointer.
  m_pTree = new CPSMDPanelLayoutTree(this, m_pResManager);
  SetNavigator(m_pTree);
  SetResizable(TRUE);
  SetPageSize(CSize(kPageWidth, kPageHeight));
  return CRKPropertySheetBase::DoModal();
}

BOOL CPSMDPanelLayout::OnInitDialog() {
  CRKPropertySheetBase::OnInitDialog();
  LoadWindowPlacement();
  // The tree is filled only after the base class has set the dialog up, since BuildTree switches
  // pages through the sheet's window.
  if (m_pTree && m_pTree->m_hWnd) m_pTree->BuildTree();
  return TRUE;
}

BOOL CPSMDPanelLayout::PreTranslateMessage(MSG* pMsg) {
  // Enter, Escape and Delete belong to an open label edit, not to the sheet.
  if (pMsg->message == WM_KEYDOWN && m_pTree && m_pTree->m_hWnd &&
      std::find(std::begin(kPanelLayoutEditKeys), std::end(kPanelLayoutEditKeys), pMsg->wParam) !=
          std::end(kPanelLayoutEditKeys)) {
    // There is an edit control only while a label is being edited; at other times the three keys
    // take the sheet's normal route.
    if (CEdit* edit = m_pTree->GetEditControl(); edit && edit->m_hWnd) {
      ::SendMessageW(edit->m_hWnd, WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
      // Answering TRUE ends the handling here. Passed on, Enter could press the default button and
      // Escape could close the whole sheet instead of just ending the edit.
      return TRUE;
    }
  }
  return CRKPropertySheetBase::PreTranslateMessage(pMsg);
}

BOOL CPSMDPanelLayout::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The context menus and hot keys aim at the sheet; the tree acts on them.
  if (m_pTree && m_pTree->m_hWnd && m_pTree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands the tree has no handler for arrive here. The same route carries the update requests,
  // so the tree also decides which menu items are enabled.
  return CRKPropertySheetBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CPSMDPanelLayout::OnDestroy() {
  // Done while the sheet closes, so the list read through GetLayouts after the run is in display
  // order with its custom panels numbered without gaps.
  for (auto& layout : m_layouts) PanelLayoutSortAndNumber(*layout);
  CRKPropertySheetBase::OnDestroy();
}

// Searches every layout and takes the first match, so ids must be unique across the whole list,
// not just within one layout. The pointer survives sorting and adding, because the list holds the
// panels by pointer, but not the panel's removal.
SPanelDef* CPSMDPanelLayout::FindPanelById(const CString& id) const {
  if (id.IsEmpty()) return nullptr;
  for (const auto& layout : m_layouts)
    for (const auto& panel : layout->m_panels)
      if (panel->strID.str() == id.str()) return panel.get();
  return nullptr;
}

// A null node makes every page forget, which DeleteAllNodes uses; otherwise only pages showing
// that very node are touched.
void CPSMDPanelLayout::ForgetNode(const SLayoutTreeItem* pNode) {
  for (auto& page : m_pages)
    if (page && (!pNode || page->GetNode() == pNode)) page->ForgetNode();
}

void CPSMDPanelLayout::ApplyPanelData(SLayoutTreeItem* pNode, const SPanelDef& panel) {
  if (!pNode) return;
  if (!pNode->panelId.IsEmpty()) {
    SPanelDef* target = FindPanelById(pNode->panelId);
    // The panel may already be gone: DeleteCustomPanel erases it before moving the selection, and
    // values a page stores on being left are then dropped here.
    if (!target) return;
    // The id, name and place are the editor's, not the page's.
    const CString id = target->strID, name = target->strName;
    const int order = target->nOrder;
    *target = panel;
    target->strID = id;
    target->strName = name;
    target->nOrder = order;
    if (pNode->kind == eLayoutNodeCustom && m_pTree && m_pTree->m_hWnd && pNode->item) {
      m_pTree->SetItemText(pNode->item, target->strCaption);
      m_pTree->SortChildren(m_pTree->GetParentItem(pNode->item));
    }
  } else if (pNode->kind == eLayoutNodeLayout && pNode->layout && m_pTree && m_pTree->m_hWnd && pNode->item) {
    // A layout node has no panel to fill. Its name is read from the layout itself, so only the
    // label and the place among its siblings are refreshed.
    m_pTree->SetItemText(pNode->item, pNode->layout->m_strName);
    m_pTree->SortChildren(m_pTree->GetParentItem(pNode->item));
  }
}

SPanelDef* CPSMDPanelLayout::AddCustomPanel(SLayoutTreeItem* pNode, std::unique_ptr<SPanelDef> pPanel) {
  if (!pNode || !pNode->layout || !m_pTree || !m_pTree->m_hWnd) return nullptr;
  if (pNode->kind != eLayoutNodeCustomFolder && pNode->kind != eLayoutNodeCustom) return nullptr;
  // A custom node stands for its folder here, so adding works the same with the folder or one of
  // its panels selected.
  const HTREEITEM folder = pNode->kind == eLayoutNodeCustomFolder ? pNode->item : m_pTree->GetParentItem(pNode->item);
  CRKPanelLayout* layout = pNode->layout;
  if (!pPanel) {
    pPanel = SPanelRecord::CreateNew();
    pPanel->nKind = SPanelRecord::eKindTags;
    pPanel->strCaption =
        m_pResManager ? m_pResManager->GetString(u"VXR_MDCONTAINER_PANEL_CAPTION_DEFAULT") : CString(u"Panel");
  }
  // Starts from the panel's own number so that the result exceeds both it and every custom
  // panel's. With 0, 1, 2 present, a panel arriving with 7 gets 8 and is then numbered down to 3.
  int top = pPanel->nOrder;
  for (const auto& panel : layout->m_panels)
    if (panel->nKind == SPanelRecord::eKindTags) top = std::max(top, panel->nOrder);
  pPanel->nOrder = top + 1;
  // Taken before the move; the panel itself stays at the same address while the list grows and is
  // sorted.
  SPanelDef* added = pPanel.get();
  layout->m_panels.push_back(std::move(pPanel));
  PanelLayoutSortAndNumber(*layout);
  const HTREEITEM item =
      m_pTree->InsertNode(folder, eLayoutNodeCustom, added->strCaption, 4, layout, added->strID, added->nOrder);
  m_pTree->SortChildren(folder);
  // Selecting the node goes through the tree's OnSelChanging, which has the old page store its
  // values and loads the new panel into the custom page.
  m_pTree->SelectItem(item);
  m_pTree->EnsureVisible(item);
  return added;
}

void CPSMDPanelLayout::DeleteCustomPanel(SLayoutTreeItem* pNode) {
  if (!pNode || pNode->kind != eLayoutNodeCustom || !pNode->layout || !m_pTree || !m_pTree->m_hWnd) return;
  CRKPanelLayout* layout = pNode->layout;
  auto found = std::find_if(layout->m_panels.begin(), layout->m_panels.end(),
                            [pNode](const auto& panel) { return panel->strID.str() == pNode->panelId.str(); });
  if (found == layout->m_panels.end()) return;
  layout->m_panels.erase(found);
  PanelLayoutSortAndNumber(*layout);
  const HTREEITEM item = pNode->item;
  // The selection moves to the next sibling, else the previous one, else the folder. Deleting the
  // last of three panels selects the second; deleting the only one selects the folder.
  HTREEITEM next = m_pTree->GetNextSiblingItem(item);
  if (!next) next = m_pTree->GetPrevSiblingItem(item);
  if (!next) next = m_pTree->GetParentItem(item);
  // Moved before the node is deleted, so that the page already shows another node when the record
  // is freed.
  if (next) m_pTree->SelectItem(next);
  m_pTree->DeleteNode(item);
  if (HTREEITEM shown = m_pTree->GetSelectedItem()) m_pTree->EnsureVisible(shown);
}

void CPSMDPanelLayout::AddLayout() {
  // A new layout shares the metabase of the first one, or gets null when the list is empty.
  VXMetabase* store = m_layouts.empty() ? nullptr : m_layouts.front()->m_pMetabase;
  std::unique_ptr<CRKPanelLayout> layout = CreateDefaultPanelLayout(store, false, false);
  if (!layout) return;
  // Only a layout made for an empty list is the default one.
  if (!m_layouts.empty()) layout->m_nFlags &= ~static_cast<DWORD>(CRKPanelLayout::eFlagDefault);
  // The page shown stores its values before the nodes go.
  if (m_hWnd && !SetActivePage(ePageRoot)) return;
  m_layouts.push_back(std::move(layout));
  if (m_pTree && m_pTree->m_hWnd) {
    // Stored before the rebuild, because BuildTree selects the root first and would otherwise lose
    // the user's expansion and selection.
    m_pTree->StoreTreeState();
    m_pTree->BuildTree();
  }
}

void CPSMDPanelLayout::DeleteLayout(SLayoutTreeItem* pNode) {
  // At least one layout always remains.
  if (m_layouts.size() < 2 || !pNode || !pNode->layout) return;
  // Copied out because DeleteAllNodes below frees the record behind pNode, which must not be read
  // after that.
  CRKPanelLayout* doomed = pNode->layout;
  auto found = std::find_if(m_layouts.begin(), m_layouts.end(),
                            [doomed](const auto& layout) { return layout.get() == doomed; });
  if (found == m_layouts.end()) return;
  // The page shown stores its values before its layout may go.
  if (m_hWnd && !SetActivePage(ePageRoot)) return;
  if (m_pTree && m_pTree->m_hWnd) {
    // The state keys read layout names through the records, so the order is fixed: store the
    // state, drop the nodes, then erase the layout. If the deleted layout was selected, its key
    // finds no node and the root stays selected.
    m_pTree->StoreTreeState();
    m_pTree->DeleteAllNodes();
  }
  m_layouts.erase(found);
  if (m_pTree && m_pTree->m_hWnd) m_pTree->BuildTree();
}

void CPSMDPanelLayout::ShowStandardPanels(bool bShow) {
  SLayoutTreeItem* record = m_pTree ? m_pTree->GetSelectedRecord() : nullptr;
  if (!record || !record->layout) return;
  for (auto& panel : record->layout->m_panels) {
    // Keyword and tag panels are not standard ones and keep their mode; for all the others the
    // mode set before is overwritten.
    if (panel->nKind == SPanelRecord::eKindKeywords || panel->nKind == SPanelRecord::eKindTags) continue;
    panel->nShowMode = bShow ? SPanelRecord::eShowAlways : SPanelRecord::eShowNever;
  }
}

void CPSMDPanelLayout::ReplaceLayouts(const CRKPanelLayoutList& layouts) {
  if (layouts.empty()) return;
  try {
    if (m_hWnd && !SetActivePage(ePageRoot)) return;
    // The nodes go before the layouts they point into.
    if (m_pTree && m_pTree->m_hWnd) m_pTree->DeleteAllNodes();
    // The given list must not be the sheet's own, as GetLayouts returns it, since it would be
    // emptied here before being copied.
    ClearPanelLayouts(m_layouts);
    CopyPanelLayouts(layouts, m_layouts);
    if (m_pTree && m_pTree->m_hWnd) m_pTree->BuildTree();
    // Success leaves here; both handlers below run on to the EndDialog call.
    return;
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, e.GetErrorMessage(), __LINE__, kPanelLayoutSource);
  } catch (...) {
    COrvidaApp::LogToProgram(true, u"The layouts could not be replaced.", __LINE__, kPanelLayoutSource);
  }
  // A half-replaced list is never handed out.
  if (m_hWnd) EndDialog(IDCANCEL);
}
