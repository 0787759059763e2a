// The formula window: creation, the task panel and its pickers, and the
// fragments of picked items (see GroupFormulaWnd.h).
#include "src/app/grouppanel/GroupFormulaWnd.h"

#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "imaging/VXPIP.h"
#include "resources/VXRMDialogData.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/grouppanel/GroupFormulaEditorWnd.h"
#include "src/app/grouppanel/GroupFormulaOperands.h"
#include "src/app/grouppanel/GroupFormulaPickers.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/TreeCtrl.h"
#include "ui/WinUser.h"
#include "gdi/XTPMarkup.h"

namespace {

// The code GetGroup must return for LoadFormula to use the record.
constexpr DWORD kGroupFormulaWndSuccess = 10001;
// Width in pixels of the splitter's left column, which holds the task panel.
constexpr int kGroupFormulaWndPanelWidth = 260;
constexpr int kGroupFormulaWndPickerHeight = 200;

// A collection id inside one of the ranges, bounds included.
bool GroupFormulaWndInRanges(int id, std::initializer_list<std::pair<int, int>> ranges) {
  for (const auto& [low, high] : ranges)
    if (id >= low && id <= high) return true;
  return false;
}

}  // namespace

// The collection element shows once: the second row of the same link is left out.
const CGroupFormulaWnd::SFormulaItem CGroupFormulaWnd::kFormulaItems[] = {
    {0, u"@All", 0, u"@All", true, u"tt_all"},
    {9, u"AND", 0, u"AND", false, u"tt_and"},
    {10, u"OR", 0, u"OR", false, u"tt_or"},
    {11, u"NOT", 0, u"NOT", false, u"tt_not"},
    {12, u"(", 0, u"(", false, u""},
    {13, u")", 0, u")", false, u""},
    {1, u"@Category", 2, u"@Category[????]", true, u"tt_cat"},
    {2, u"@CatNoRecurse", 2, u"@CatNoRecurse[????]", true, u"tt_catnr"},
    {3, u"@CatDistinct", 2, u"@CatDistinct[????]", true, u"tt_catdist"},
    {14, u"@Unassigned", 2, u"@Unassigned", true, u"tt_unassigned"},
    {15, u"@UnCategorized", 2, u"@UnCategorized", true, u"tt_uncat"},
    {16, u"@Builder", 2, u"@Interactive", true, u"tt_inter"},
    {18, u"@Rating", 3, u"@Rating[????]", true, u"tt_rating"},
    {19, u"@Label", 3, u"@Label[????]", true, u"tt_label"},
    {20, u"@Collection", 3, u"@Collection[????]", true, u"tt_col"},
    {4, u"@Folder", 1, u"@Folder[????]", true, u"tt_folder"},
    {5, u"@RFolder", 1, u"@RFolder[????]", true, u"tt_rfolder"},
    {6, u"@FolderRegExp", 1, u"@FolderRegExp[????]", true, u"tt_folderregexp"},
    {7, u"@RFolderRegExp", 1, u"@RFolderRegExp[????]", true, u"tt_rfolderregexp"},
    {8, u"@FileRegExp", 12, u"@FileRegExp[????]", true, u"tt_fileregexp"},
};
const int CGroupFormulaWnd::kFormulaItemCount = static_cast<int>(std::size(CGroupFormulaWnd::kFormulaItems));

CString CGroupFormulaWnd::SFormulaItem::Inserted() const {
  if (!Quoted) return Text;
  CString text;
  text.Format(u"\"%s\"", Text);
  return text;
}

BEGIN_MESSAGE_MAP(CGroupFormulaWnd, CXTPFrameWnd)
ON_MESSAGE(XTPWM_TASKPANEL_NOTIFY, OnTaskPanelNotify)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CGroupFormulaWnd::CGroupFormulaWnd(UINT nGroupId) : m_nGroupId(nGroupId) {}

// The window is destroyed while all members are still alive, because OnDestroy reads the task
// panel and the child windows need their C++ objects. Only then are the trees and the editor
// freed.
CGroupFormulaWnd::~CGroupFormulaWnd() {
  if (m_hWnd) DestroyWindow();
  m_pCollectionTree.reset();
  m_pGroupTree.reset();
  m_pFolderTree.reset();
  m_pEditor.reset();
}

// Gives null when the application is of another class or has no engine. The callers then return
// without inserting anything.
CRKEngine5* CGroupFormulaWnd::Engine() const {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// Signals a picked item that cannot go into the formula. The counter goes up with each call,
// whether or not a sound is heard.
void CGroupFormulaWnd::Beep() {
  ++m_nBeeps;
  ::MessageBeep(MB_OK);
}

BOOL CGroupFormulaWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  // Lets Tab move into the child windows. The splitter between the frame and the panes gets the
  // same style in OnCreate, as the dialog navigation would otherwise stop there.
  cs.dwExStyle |= WS_EX_CONTROLPARENT;
  return CXTPFrameWnd::PreCreateWindow(cs);
}

// The picker and editor objects are made first, then the splitter, then its two panes, and last
// the groups and the formula. The panes need the splitter as their parent, the picker trees the
// task panel, and LoadFormula the editor's window. A failed splitter or pane makes the whole
// creation fail, whereas a failed picker only leaves its group empty.
int CGroupFormulaWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CXTPFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_pEditor = std::make_unique<CGroupFormulaEditorWnd>();
  m_pFolderTree = std::make_unique<CGFWFolderTree>();
  m_pGroupTree = std::make_unique<CGFWGroupTree>();
  m_pCollectionTree = std::make_unique<CGFWCollectionTree>();
  if (!m_splitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return -1;
  m_splitter.ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  const DWORD panelStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
  // The splitter finds its panes by their control ids, so each pane has to be created with the id
  // for its row and column.
  if (!m_taskPanel.Create(panelStyle, CRect(0, 0, 0, 0), &m_splitter, m_splitter.IdFromRowCol(0, 0))) return -1;
  // With the frame as owner, the panel's notifications arrive in OnTaskPanelNotify although its
  // parent is the splitter.
  m_taskPanel.SetOwner(this);
  if (!m_pEditor->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &m_splitter,
                           m_splitter.IdFromRowCol(0, 1)))
    return -1;
  m_pEditor->SetOwner(this);
  SetUpIcons();
  m_taskPanel.SetBehaviour(xtpTaskPanelBehaviourToolbox);
  m_taskPanel.SetTheme(0);
  m_taskPanel.AllowDrag(FALSE);
  m_splitter.SetColumnInfo(0, kGroupFormulaWndPanelWidth, 0);
  AddFormulaGroup();
  AddPickerGroups();
  // OnDestroy stores the position of an expanded group, and here the number is used as a group id.
  // The groups therefore have to be added in the order of their ids. Values outside 0 to 3 are
  // ignored.
  const int last = VXSettingsStore::Instance() ? VXSettingsStore::Instance()->GetInt32UM(kLastGroupKey, 0) : 0;
  if (last >= 0 && last <= 3)
    if (CXTPTaskPanelGroup* group = m_taskPanel.FindGroup(static_cast<UINT>(last))) group->SetExpanded(TRUE);
  LoadFormula();
  return 0;
}

// Cuts one bitmap strip into icons numbered from 0, the numbers the Icon column of kFormulaItems
// refers to. If the strip cannot be had, the panel simply works without icons.
void CGroupFormulaWnd::SetUpIcons() {
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  CBitmap bitmap;
  if (!resources || !resources->Bitmaps().GetBitmap(kIconsBitmap, strip) || !strip ||
      !strip->GetBitmap(bitmap, nullptr, 32))
    return;
  // Without a stated item width the icons are taken as square. A strip of 320 by 16 then gives a
  // width of 16 and 20 icons with the ids 0 to 19. A width of 0 gives a count of 0, which avoids
  // the division and skips SetIcons.
  const int width = strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
  const int count = width > 0 ? strip->Width() / width : 0;
  std::vector<UINT> ids(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) ids[static_cast<size_t>(i)] = static_cast<UINT>(i);
  if (count > 0)
    m_taskPanel.GetImageManager()->SetIcons(static_cast<HBITMAP>(bitmap.GetSafeHandle()), ids.data(), count,
                                            CSize(width, strip->Height()), xtpImageNormal);
}

// Missing texts do not stop the group: it is returned without a caption or tooltip, and only a
// failed AddGroup gives null.
CXTPTaskPanelGroup* CGroupFormulaWnd::AddGroup(UINT nId, const char16_t* captionKey, const char16_t* tooltipKey) {
  CXTPTaskPanelGroup* group = m_taskPanel.AddGroup(nId);
  VXRMDialogData data;
  CRKResManager* resources = CRKResManager::Instance();
  if (!group || !resources || !resources->DialogLoad(kDialogId, data)) return group;
  CString text;
  if (data.GetTextData(captionKey, text)) group->SetCaption(text);
  if (data.GetTextData(tooltipKey, text)) group->SetTooltip(text);
  return group;
}

void CGroupFormulaWnd::AddFormulaGroup() {
  CXTPTaskPanelGroup* group = AddGroup(eGroupFormulas, u"caption_formulas", u"caption_formulas_help");
  if (!group) return;
  group->SetExpanded(TRUE);
  VXRMDialogData data;
  CRKResManager* resources = CRKResManager::Instance();
  // The dialog's texts are loaded once for all rows. When that fails the links still get their
  // captions, which come from the table.
  const bool texts = resources && resources->DialogLoad(kDialogId, data);
  for (const SFormulaItem& row : kFormulaItems) {
    // The row's id becomes the link's id, by which OnTaskPanelNotify finds the row again after a
    // click.
    CXTPTaskPanelGroupItem* link = group->AddLinkItem(row.Id, row.Icon);
    if (!link) continue;
    link->SetCaption(row.Caption);
    CString tip;
    // The two bracket rows have an empty key and so get no tooltip.
    if (texts && *row.TooltipKey && data.GetTextData(row.TooltipKey, tip)) link->SetTooltip(tip);
  }
}

// The tree must already have its window, since the group receives the handle. The owner set here
// is what leads GroupFormulaWndOf from a clicked tree back to this frame. Label editing is
// switched off, so a click on a label cannot start a rename.
void CGroupFormulaWnd::AddPickerItem(CXTPTaskPanelGroup* group, CWnd& tree) {
  tree.SetOwner(this);
  tree.ModifyStyle(TVS_EDITLABELS, 0);
  group->AddControlItem(tree.GetSafeHwnd());
  group->SetItemsMargins(0, 0, 0, 0);
}

// Creates the three trees without filling them; LoadPicker does that when their group is expanded.
// Style and options are set before each Create, colours and images after it.
void CGroupFormulaWnd::AddPickerGroups() {
  const DWORD treeStyle = WS_CHILD | WS_VISIBLE;
  const CRect place(0, 0, 0, kGroupFormulaWndPickerHeight);
  if (CXTPTaskPanelGroup* group = AddGroup(eGroupFolders, u"caption_folders", u"caption_folders_help")) {
    m_pFolderTree->Style = 0;
    if (m_pFolderTree->Create(treeStyle, place, &m_taskPanel, kFolderTreeId)) {
      m_pFolderTree->ApplyColorsAndImages();
      AddPickerItem(group, *m_pFolderTree);
    }
  }
  if (CXTPTaskPanelGroup* group = AddGroup(eGroupCategories, u"caption_groups", u"caption_groups_help")) {
    m_pGroupTree->SetStyle(CGFWGroupTree::kPickerStyle);
    if (m_pGroupTree->Create(treeStyle, place, &m_taskPanel, kGroupTreeId)) {
      m_pGroupTree->ApplyColors();
      // With single selection a click stands for exactly one category.
      m_pGroupTree->EnableMultiSelect(FALSE);
      AddPickerItem(group, *m_pGroupTree);
    }
  }
  if (CXTPTaskPanelGroup* group = AddGroup(eGroupCollections, u"caption_cols", u"caption_cols_help")) {
    m_pCollectionTree->Options = 0;
    if (m_pCollectionTree->Create(treeStyle, place, &m_taskPanel, kCollectionTreeId)) {
      m_pCollectionTree->ApplyColorsAndImages();
      AddPickerItem(group, *m_pCollectionTree);
    }
  }
}

// The formula goes through InsertText like any other fragment. In the empty editor it gets no
// leading blank and keeps its quotes, and the caret ends up behind it. If the category cannot be
// read, or something throws, the editor stays empty and the window opens all the same.
void CGroupFormulaWnd::LoadFormula() {
  CRKEngine5* engine = Engine();
  if (!engine) return;
  try {
    CRKGroup5 record;
    if (engine->GetGroup(m_nGroupId, &record) != kGroupFormulaWndSuccess) return;
    const CString formula = record.Expression(engine->Catalog());
    if (!formula.IsEmpty()) m_pEditor->InsertText(formula);
  } catch (...) {
  }
}

// The default also covers the formula group, which has nothing to load, so false does not mean
// that a load is due. LoadPicker checks the range of the id itself.
bool CGroupFormulaWnd::IsPickerLoaded(UINT nGroup) const {
  switch (nGroup) {
    case eGroupFolders: return m_pFolderTree && m_pFolderTree->m_bLoaded;
    case eGroupCategories: return m_pGroupTree && m_pGroupTree->m_bLoaded;
    case eGroupCollections: return m_pCollectionTree && m_pCollectionTree->m_bLoaded;
    default: return false;
  }
}

// Fills a picker the first time its group expands. The range check up front leaves only the
// collections for the default branch.
void CGroupFormulaWnd::LoadPicker(UINT nGroup) {
  if (IsPickerLoaded(nGroup) || nGroup < eGroupFolders || nGroup > eGroupCollections) return;
  CWaitCursor wait;
  switch (nGroup) {
    case eGroupFolders:
      if (m_pFolderTree->GetSafeHwnd()) m_pFolderTree->Load(false, nullptr);
      // Set even when the tree has no window, so each picker is tried at most once through this
      // function.
      m_pFolderTree->m_bLoaded = true;
      break;
    case eGroupCategories:
      if (m_pGroupTree->GetSafeHwnd()) m_pGroupTree->Load(false, nullptr, 0);
      m_pGroupTree->m_bLoaded = true;
      break;
    default:
      if (m_pCollectionTree->GetSafeHwnd()) m_pCollectionTree->Load(nullptr);
      m_pCollectionTree->m_bLoaded = true;
      break;
  }
}

LRESULT CGroupFormulaWnd::OnTaskPanelNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam == XTP_TPN_CLICK) {
    const auto* item = reinterpret_cast<const CXTPTaskPanelItem*>(lParam);
    if (!item || !m_pEditor) return 0;
    // The loop does not stop at the first match, so the ids in kFormulaItems must be unique. Two
    // rows with the same id would both be inserted on one click.
    for (const SFormulaItem& row : kFormulaItems)
      if (row.Id == item->GetID()) m_pEditor->InsertText(row.Inserted());
    // Handled here: the link's id is no command of the frame's.
    return 1;
  }
  if (wParam == XTP_TPN_GROUPEXPANDING) {
    const auto* expanding = reinterpret_cast<const XTP_TPNGROUPEXPANDING*>(lParam);
    // The notification comes for collapsing as well, with bExpanding false, and then nothing is
    // loaded.
    if (expanding && expanding->bExpanding && expanding->pGroup) LoadPicker(expanding->pGroup->GetID());
  }
  return 0;
}

// Runs before the base class's handler, while the task panel and its groups still exist. The first
// expanded group is the one remembered; if none is expanded, the stored value stays as it was.
void CGroupFormulaWnd::OnDestroy() {
  CXTPTaskPanelGroups* groups = m_taskPanel.GetSafeHwnd() ? m_taskPanel.GetGroups() : nullptr;
  for (int i = 0; groups && i < groups->GetCount(); ++i)
    if (groups->GetAt(i)->IsExpanded()) {
      if (VXSettingsStore::Instance()) VXSettingsStore::Instance()->SetInt32UM(kLastGroupKey, i);
      break;
    }
  CXTPFrameWnd::OnDestroy();
}

void CGroupFormulaWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(30, 30, 30));
}

void CGroupFormulaWnd::OnSize(UINT nType, int cx, int cy) {
  CXTPFrameWnd::OnSize(nType, cx, cy);
  // Size messages can arrive during creation, before the splitter has a window.
  if (m_splitter.GetSafeHwnd()) m_splitter.MoveWindow(0, 0, cx, cy, TRUE);
}

void CGroupFormulaWnd::OnSetFocus(CWnd* pOldWnd) {
  CXTPFrameWnd::OnSetFocus(pOldWnd);
  // Passes the focus to the editor window, which in turn gives it to its edit control, so typing
  // works as soon as the frame is activated.
  if (m_pEditor && m_pEditor->GetSafeHwnd()) m_pEditor->SetFocus();
}

// The editor is the splitter's active pane.
BOOL CGroupFormulaWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pEditor && m_pEditor->GetSafeHwnd() && m_pEditor->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CXTPFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CString CGroupFormulaWnd::GetFormula() const { return m_pEditor ? m_pEditor->GetText() : CString(); }

// Takes what the operand functions filled in and can ignore their bool result, as an empty operand
// says the same.
void CGroupFormulaWnd::InsertOperand(const CString& operand, const CString& name) {
  if (!operand.IsEmpty()) {
    m_pEditor->InsertText(operand);
    return;
  }
  // A name that was read but cannot be written is refused aloud; an object
  // the engine could not give inserts nothing, silently.
  if (!name.IsEmpty()) CGroupFormulaOperands::ShowRefused(name, this);
}

void CGroupFormulaWnd::InsertFolder(HTREEITEM hItem) {
  CRKEngine5* engine = Engine();
  const CDBFolderTree::NodePtr node = hItem && m_pFolderTree ? m_pFolderTree->NodeOf(hItem) : nullptr;
  // Only real folder nodes have a folder id to look up. A click on any other node of the tree is
  // ignored without a beep.
  if (!engine || !node || node->Type != CDBFolderTree::SNode::eFolder) return;
  CString operand, name;
  CGroupFormulaOperands::ForFolder(*engine, node->FolderId, operand, &name);
  InsertOperand(operand, name);
}

void CGroupFormulaWnd::InsertGroup(HTREEITEM hItem) {
  CRKEngine5* engine = Engine();
  const CDBGroupTree::NodePtr node = hItem && m_pGroupTree ? m_pGroupTree->NodeOf(hItem) : nullptr;
  if (!engine || !node) return;
  // The fixed nodes have no category behind them, so their operands are written out here with
  // their quotes and skip the read-back test. Node types not listed insert nothing.
  switch (node->Type) {
    case CDBGroupTree::SNode::eAllFiles: m_pEditor->InsertText(u"\"@All\""); return;
    case CDBGroupTree::SNode::eBuilder: m_pEditor->InsertText(u"\"@Builder\""); return;
    case CDBGroupTree::SNode::eKeywords: m_pEditor->InsertText(u"\"@Keywords\""); return;
    case CDBGroupTree::SNode::eOther: break;
    default: return;
  }
  // A formula that names its own category would refer to itself, so this pick is turned down with
  // a beep.
  if (node->CategoryId == m_nGroupId) {
    Beep();
    return;
  }
  CString operand, name;
  CGroupFormulaOperands::ForGroup(*engine, node->CategoryId, operand, &name);
  InsertOperand(operand, name);
}

// Tells whether a collection can stand in a formula and, through invariant, whether its path uses
// the invariant names. Id 12 lies in 11 to 13 and gives true with invariant set; 15000 lies in
// 11002 to 19999 and gives true without it; 3 and 100005 lie in no range and give false. The flag
// is written in every case.
bool CGroupFormulaWnd::NamesCollection(int id, bool& invariant) {
  invariant = id == 2 || id == 4 || id == 5 ||
              GroupFormulaWndInRanges(id, {{11, 13}, {31, 34}, {51, 54}, {71, 77}, {91, 97}, {111, 117},
                                           {10001, 10007}, {11001, 11001}, {100001, 100002}});
  return invariant || GroupFormulaWndInRanges(id, {{100010, 105000}, {11002, 19999}, {220000, 5200001}});
}

void CGroupFormulaWnd::InsertCollection(HTREEITEM hItem) {
  CRKEngine5* engine = Engine();
  const CRKCollectionTreeCtrl::SItemData* record =
      hItem && m_pCollectionTree ? m_pCollectionTree->GetItemRecord(hItem) : nullptr;
  if (!engine || !record) return;
  bool invariant = false;
  // A known item whose collection cannot be named answers with a beep, while an item without a
  // record is passed over silently above.
  if (!NamesCollection(record->CollectionId, invariant)) {
    Beep();
    return;
  }
  CString operand, name;
  CGroupFormulaOperands::ForCollection(*engine, record->CollectionId, invariant, operand, &name);
  InsertOperand(operand, name);
}
