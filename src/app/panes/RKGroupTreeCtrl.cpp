// CRKGroupTreeCtrl: settings, loading with branches on demand and the
// filters, texts, icons, sibling order, selection by id, layouts and the
// reactions to application events (see RKGroupTreeCtrl.h; the marks are in
// RKGroupTreeCtrlChecks.cpp).
#include "src/app/panes/RKGroupTreeCtrl.h"

#include <algorithm>
#include <set>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxImageList.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxCtrls.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

using GroupCtrlNode = CDBGroupTree::SNode;
using GroupCtrlProps = CRKGroupTreeCtrl::CProperties;

constexpr DWORD kGroupCtrlBoolOptions = VXPropertySchema::OptionBoolYesNo;  // 16
// VXR_MENU_DBCLIENT_GROUP_TREE: the hot keys of the database view's category tree.
constexpr LONG kGroupCtrlHotKeyMenu = 40075;
constexpr LONG kGroupCtrlIconsLarge = 57, kGroupCtrlIconsSmall = 58;
constexpr DWORD kGroupCtrlSequenceFirst = 0x8000;
// The category update hints of a relayed engine event (its second value).
constexpr DWORD kGroupCtrlHintSiblings = 0x01 | 0x80, kGroupCtrlHintNotify = 0x02 | 0x08;
constexpr DWORD kGroupCtrlHintChildren = 0x04, kGroupCtrlHintColors = 0x200;

COrvidaApp* GroupCtrlApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

COLORREF GroupCtrlAppColor(int id) {
  COrvidaApp* app = GroupCtrlApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : RGB(255, 255, 255);
}

CString GroupCtrlNumber(__int64 value) {
  return VXNLSLocale().Number(static_cast<unsigned int>(std::max<__int64>(value, 0)), 1024);
}

UINT GroupCtrlCountIn(const CBitVector* files, const CBitVector& filter) {
  if (!files) return 0;
  CBitVector both(*files);
  both &= filter;
  return both.Count();
}

}  // namespace

// ---- the drop target

CRKGroupTreeCtrlDropTarget::CRKGroupTreeCtrlDropTarget(CRKGroupTreeCtrl* pTree) : CRKTreeDropTarget(pTree) {}

CRKGroupTreeCtrlDropTarget::~CRKGroupTreeCtrlDropTarget() = default;

// ---- the settings

bool GroupCtrlProps::GetBool(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() && property->GetBool();
}

void GroupCtrlProps::SetBool(int id, bool value) {
  if (VXProperty* property = VXPGetProperty(id)) property->SetBool(value);
}

DWORD GroupCtrlProps::GetChoiceData(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  VXPropertySchema::SStringChoiceItem item;
  if (!property || property->IsNull() || !property->GetSelectedStringChoice(item)) return 0;
  return item.Data;
}

UINT CRKGroupTreeCtrl::NotifyMessage() {
  static const UINT message = ::RegisterWindowMessageW(u"CRKGroupTreeCtrlMsg");
  return message;
}

void CRKGroupTreeCtrl::AddPropertyTemplates(VXPropertyHandler& handler) {
  struct SEntry {
    const char16_t* key;
    int id;
    VXPropertySchema::EType type;
    DWORD options;
  };
  static constexpr SEntry entries[] = {
      {u"objectproperties.cattree.sortmode", CProperties::ePropSortMode, VXPropertySchema::TypeStringChoice, 0},
      {u"objectproperties.cattree.showcounts", CProperties::ePropShowCounts, VXPropertySchema::TypeBool,
       kGroupCtrlBoolOptions},
  };
  CRKResManager* resources = CRKResManager::Instance();
  for (const SEntry& entry : entries) {
    if (resources) {
      resources->AddObjectPropertiesTemplate(&handler, entry.type, entry.id, entry.key, 0, entry.options, 0);
    } else {
      CString missing;
      missing.Format(u"#MISSING (%s)", entry.key);
      handler.AddTemplate(entry.type, entry.id, 0, missing, 0, entry.options, missing, missing);
    }
    VXProperty* property = handler.VXPGetProperty(entry.id);
    if (!property) continue;
    if (entry.type == VXPropertySchema::TypeBool) {
      property->SetBool(true);
    } else {
      const VXPropertySchema& schema = *property->Template();
      VXPropertySchema::SStringChoiceItem choice;
      if (schema.GetDefaultStringChoice(choice))
        property->SetStringChoice(choice);
      else if (!schema.Properties().Choices.empty())
        property->SetStringChoice(schema.Properties().Choices.front());
    }
    property->Template()->SetDefault(property->Data());
  }
}

void CRKGroupTreeCtrl::LoadSettings(VXPropertyHandler& handler, const CString& strName) {
  LoadTreeSettings(handler, u"cattree.settings.%s.%d", strName);
}

void CRKGroupTreeCtrl::StoreSettings(VXPropertyHandler& handler, const CString& strName) {
  StoreTreeSettings(handler, u"cattree.settings.%s.%d", strName, kSettingsChangedEvent);
}

// ---- construction

BEGIN_MESSAGE_MAP(CRKGroupTreeCtrl, CRKObjectTreeBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnClick)
ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetDispInfo)
ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChanged)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnItemExpanding)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITW, OnBeginLabelEditMsg)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDITW, OnEndLabelEditMsg)
END_MESSAGE_MAP()

CRKGroupTreeCtrl::CRKGroupTreeCtrl(const CString& strSettingsName)
    : m_strSettingsName(strSettingsName),
      m_pNormalImages(std::make_unique<CImageList>()),
      m_pStateImages(std::make_unique<CImageList>()),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  NotifyMessage();
  AddPropertyTemplates(m_properties);
  m_pDropTarget.reset(CreateDropTarget());
  LoadSettings(m_properties, m_strSettingsName);
  CacheSortMode();
}

CRKGroupTreeCtrl::~CRKGroupTreeCtrl() = default;

CRKGroupTreeCtrlDropTarget* CRKGroupTreeCtrl::CreateDropTarget() { return new CRKGroupTreeCtrlDropTarget(this); }

CDBGroupTree* CRKGroupTreeCtrl::Model() const {
  COrvidaApp* app = GroupCtrlApp();
  return app ? app->GetGroupTree() : nullptr;
}

CRKEngine5* CRKGroupTreeCtrl::Engine() const {
  COrvidaApp* app = GroupCtrlApp();
  return app ? app->GetEngine() : nullptr;
}

void CRKGroupTreeCtrl::Guarded(const std::function<void()>& step, int line) {
  try {
    step();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
  }
}

void CRKGroupTreeCtrl::Beep() {
  ++m_nBeeps;
  ::MessageBeep(MB_OK);
}

void CRKGroupTreeCtrl::StartTimer(UINT_PTR id, UINT delay) {
  if (m_hWnd) ::SetTimer(m_hWnd, id, delay, nullptr);
}

void CRKGroupTreeCtrl::CacheSortMode() { m_nSortMode = m_properties.GetChoiceData(CProperties::ePropSortMode); }

bool CRKGroupTreeCtrl::IsSortBySequence() const { return m_nSortMode > 0x7FFF; }

void CRKGroupTreeCtrl::SetStyle(DWORD dwStyle) {
  Style = dwStyle;
  if (m_hWnd) ApplyColors();
}

BOOL CRKGroupTreeCtrl::PreTranslateMessage(MSG* pMsg) {
  CWnd* main = AfxGetMainWnd();
  if (main && m_pHotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, false, m_hWnd)) return TRUE;
  return CRKObjectTreeBase::PreTranslateMessage(pMsg);
}

void CRKGroupTreeCtrl::LoadAccelerators() {
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->CreateHotKeyManagerFromMenu(kGroupCtrlHotKeyMenu, *m_pHotKeys, false, false);
}

// ---- colours and images

void CRKGroupTreeCtrl::ApplyColors() {
  if (!m_hWnd) return;
  SetImageList(nullptr, TVSIL_NORMAL);
  SetImageList(nullptr, TVSIL_STATE);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->CreateImageList(TreeIconSize() <= 16 ? kGroupCtrlIconsSmall : kGroupCtrlIconsLarge, *m_pNormalImages);
  CreateStateImages(m_pStateImages.get());
  SetBkColor(GetTreeColor(eColorBack));
  SetTextColor(GetTreeColor(eColorText));
  SetInsertMarkColor(GetTreeColor(eColorText));
  if (m_pNormalImages->GetSafeHandle()) SetImageList(m_pNormalImages.get(), TVSIL_NORMAL);
  if (m_pStateImages->GetSafeHandle()) SetImageList(m_pStateImages.get(), TVSIL_STATE);
  SetIndent(static_cast<UINT>((TreeIconSize() + 0.5) * 0.5));
  Invalidate();
}

void CRKGroupTreeCtrl::ApplyItemColors(HTREEITEM hItem, const GroupCtrlNode& node) {
  if (node.CategoryFlags & GroupCtrlNode::eCategoryDataDrivenAuto) {
    // Automatic data-driven categories read as half their own colour: what
    // the engine made, not the user.
    const COLORREF panelText = GroupCtrlAppColor(CAppSettings::ePrefPanelTextDark);
    const COLORREF text = (node.Flags & GroupCtrlNode::eFlagTextColor) ? node.TextColor : panelText;
    const COLORREF back = (node.Flags & GroupCtrlNode::eFlagBackColor) ? node.BackColor : panelText;
    SetItemColor(hItem, CRKPaintManager::BlendColors(text, back, 0.5));
    SetItemBackColor(hItem, CLR_DEFAULT);
    return;
  }
  // Without colours of its own an item takes the tree's, which are the
  // same two properties: nothing to store for it.
  SetItemColor(hItem, (node.Flags & GroupCtrlNode::eFlagTextColor) ? node.TextColor : CLR_DEFAULT);
  SetItemBackColor(hItem, (node.Flags & GroupCtrlNode::eFlagBackColor) ? node.BackColor : CLR_DEFAULT);
}

void CRKGroupTreeCtrl::RecolorBranch(HTREEITEM hItem) {
  if (!hItem) return;
  if (const NodePtr node = NodeOf(hItem)) ApplyItemColors(hItem, *node);
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) RecolorBranch(child);
}

// ---- records

const CRKGroupTreeCtrl::SItemRecord* CRKGroupTreeCtrl::FindItemRecord(HTREEITEM hItem) const {
  auto found = m_items.find(hItem);
  return found == m_items.end() ? nullptr : &found->second;
}

CRKGroupTreeCtrl::SItemRecord* CRKGroupTreeCtrl::RecordOf(HTREEITEM hItem) {
  auto found = m_items.find(hItem);
  return found == m_items.end() ? nullptr : &found->second;
}

HTREEITEM CRKGroupTreeCtrl::FindItemById(UINT categoryId) const {
  auto found = m_idToItem.find(categoryId);
  return found == m_idToItem.end() ? nullptr : found->second;
}

CDBGroupTree::NodePtr CRKGroupTreeCtrl::NodeOf(HTREEITEM hItem) const {
  CDBGroupTree* model = Model();
  NodePtr node;
  if (!hItem || !model || !model->FindNode(static_cast<UINT>(GetItemData(hItem)), node)) return nullptr;
  return node;
}

CDBGroupTree::NodePtr CRKGroupTreeCtrl::GetSelectedNode() const {
  if (!m_hWnd) return nullptr;
  return NodeOf(IsMultiSelect() ? GetFocusedItem() : GetSelectedItem());
}

bool CRKGroupTreeCtrl::IsSpecial(const GroupCtrlNode& node) const {
  return node.Type == GroupCtrlNode::eAllFiles || node.Type == GroupCtrlNode::eBuilder ||
         (node.CategoryFlags & GroupCtrlNode::eCategorySystem) != 0;
}

// ---- loading

void CRKGroupTreeCtrl::ForgetAllItems() {
  if (m_hWnd) DeleteAllItems();
  m_items.clear();
  m_idToItem.clear();
  m_idToState.clear();
  m_hPendingExpand = nullptr;
}

void CRKGroupTreeCtrl::Load(bool bKeepViewState, CBitVector* pCountFilter, UINT nRootId) {
  if (!m_hWnd) return;
  CWaitCursor wait;
  CountFilter = pCountFilter;
  RootId = nRootId;
  ++m_nLoads;
  SendMessage(WM_SETREDRAW, FALSE);
  Guarded(
      [&] {
        CTreeItemStateMap states;
        std::unordered_map<UINT, int> keptMarks;
        if (bKeepViewState) {
          SaveViewState(states);
          // Marks in branches the reload does not bring back would be lost
          // with the map, and the filters built from them would change.
          for (const auto& [id, state] : m_idToState)
            if (state >= eStateIncluded && state <= eStateSecondMarkOther) keptMarks[id] = state;
        }
        ForgetAllItems();
        m_idToState = std::move(keptMarks);
        CDBGroupTree* model = Model();
        NodePtr root = model && RootId ? model->FindCategory(RootId) : nullptr;
        if (!root && model) root = model->GetRoot();
        if (!root) return;
        TVINSERTSTRUCTW insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_FIRST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
        insert.item.pszText = LPSTR_TEXTCALLBACKW;
        insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
        insert.item.state = ChecksShown() ? INDEXTOSTATEIMAGEMASK(eStateUnchecked) : 0;
        insert.item.stateMask = TVIS_STATEIMAGEMASK;
        insert.item.lParam = static_cast<LPARAM>(root->Id);
        const auto item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (!item) return;
        if (ChecksShown()) m_idToState[RootId ? RootId : root->CategoryId] = eStateUnchecked;
        m_items[item] = SItemRecord{eStateUnchecked, root};
        m_idToItem[root->CategoryId] = item;
        // LoadChildren loads nothing under the emptiness filter, so that
        // filter, too, needs the whole tree now.
        if (!FilterText.IsEmpty() || FilterFlags != 0 || (Style & eStyleLoadAll)) {
          m_bBulk = true;
          for (const NodePtr& child : root->Children)
            if (InsertNode(item, child, !FilterText.IsEmpty(), true)) SortChildrenOf(item);
          m_bBulk = false;
          RefreshPartialStates();
        } else if (!root->Children.empty()) {
          MarkHasChildren(item, true);
        }
        // The top level loads at once and alone: through the expand timer
        // the root's opening would load every branch below it.
        m_bLayout = true;
        Expand(item, TVE_EXPAND);
        m_bLayout = false;
        if (bKeepViewState)
          RestoreViewState(states);
        else
          SelectItem(item);
        RefreshPartialStates();
      },
      __LINE__);
  m_bBulk = false;
  m_bLayout = false;
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
}

void CRKGroupTreeCtrl::MarkHasChildren(HTREEITEM hItem, bool bHas) {
  TVITEMW item{};
  item.mask = TVIF_CHILDREN;
  item.hItem = hItem;
  item.cChildren = bHas ? 1 : 0;
  SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CRKGroupTreeCtrl::LoadChildren(HTREEITEM hItem, bool bWholeSubTree) {
  if (!hItem || !FilterText.IsEmpty() || FilterFlags != 0) return;
  // Not the control's expanded-once bit: the opening that asks for the
  // branch sets it before the branch is there.
  if (GetChildItem(hItem)) return;
  const NodePtr node = NodeOf(hItem);
  if (!node) return;
  const bool whole = bWholeSubTree || (Style & eStyleLoadAll);
  const bool bulk = m_bBulk;
  m_bBulk = true;
  for (const NodePtr& child : node->Children) InsertNode(hItem, child, false, whole);
  m_bBulk = bulk;
  SortChildrenOf(hItem);
  if (!GetChildItem(hItem)) MarkHasChildren(hItem, false);
}

bool CRKGroupTreeCtrl::Skipped(const GroupCtrlNode& node) const {
  const DWORD flags = node.CategoryFlags;
  if ((Style & eStyleHideSystem) && (flags & GroupCtrlNode::eCategorySystem)) return true;
  if ((Style & eStyleHideDataDriven) &&
      (flags & (GroupCtrlNode::eCategoryDataDrivenRoot | GroupCtrlNode::eCategoryDataDrivenChild)))
    return true;
  return (Style & eStyleHideKeywordRoots) && (flags & GroupCtrlNode::eCategoryKeywordRoot);
}

bool CRKGroupTreeCtrl::HiddenByText(const GroupCtrlNode& node) const {
  if (FilterText.IsEmpty()) return false;
  const CString& compared = (FilterFlags & eFilterDescription) ? node.Description : node.Name;
  if (FilterMode == eFilterRegExp)
    return VXRegExp::MatchPattern(FilterText, compared, false, nullptr) != VXRegExp::ReMatch;
  CString text(compared), filter(FilterText);
  text.MakeUpper();
  filter.MakeUpper();
  const int at = text.Find(filter);
  if (at < 0) return true;
  switch (FilterMode) {
    case eFilterStartsWith: return at > 0;
    case eFilterEndsWith: return text.Right(filter.GetLength()) != filter;
    default: return false;
  }
}

HTREEITEM CRKGroupTreeCtrl::InsertNode(HTREEITEM hParent, const NodePtr& node, bool bExpand, bool bWholeSubTree) {
  if (!node || Skipped(*node)) return nullptr;
  const bool filtering = !FilterText.IsEmpty() || FilterFlags != 0;
  if (filtering) bWholeSubTree = true;
  bool hide = HiddenByText(*node);
  if (!hide && (FilterFlags & eFilterEmpty) && !(node->CategoryFlags & GroupCtrlNode::eCategorySystem)) {
    if (!(node->Flags & GroupCtrlNode::eFlagCountsKnown)) node->CalcCounts(false);
    hide = node->OwnFileCount == 0 && node->FileCount == 0;
  }
  if (HTREEITEM existing = FindItemById(node->CategoryId)) return existing;
  TVINSERTSTRUCTW insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  // The mark goes in with the item: a state set afterwards would tell the
  // parent of a change once per inserted item.
  auto stored = m_idToState.find(node->CategoryId);
  const int state = stored == m_idToState.end() ? eStateUnchecked : stored->second;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = LPSTR_TEXTCALLBACKW;
  insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
  insert.item.lParam = static_cast<LPARAM>(node->Id);
  insert.item.state = ChecksShown() ? INDEXTOSTATEIMAGEMASK(state) : 0;
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  // Straight to the control: a whole-tree load makes one for every category.
  const auto item = reinterpret_cast<HTREEITEM>(DefWindowProc(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) return nullptr;
  if ((node->Flags & (GroupCtrlNode::eFlagTextColor | GroupCtrlNode::eFlagBackColor)) ||
      (node->CategoryFlags & GroupCtrlNode::eCategoryDataDrivenAuto))
    ApplyItemColors(item, *node);
  if (bWholeSubTree) {
    // The record goes in first: the children's partial states read it.
    m_items[item] = SItemRecord{eStateUnchecked, node};
    m_idToItem[node->CategoryId] = item;
    for (const NodePtr& child : node->Children) InsertNode(item, child, bExpand, true);
    if (hide && !GetChildItem(item)) {
      m_items.erase(item);
      m_idToItem.erase(node->CategoryId);
      DeleteItem(item);
      return nullptr;
    }
  } else {
    if (hide) {
      DeleteItem(item);
      return nullptr;
    }
    if (!node->Children.empty()) MarkHasChildren(item, true);
  }
  m_idToState[node->CategoryId] = state;
  m_items[item] = SItemRecord{state, node};
  m_idToItem[node->CategoryId] = item;
  if (bExpand && GetChildItem(item)) Expand(item, TVE_EXPAND);
  if (!m_bBulk) UpdatePartialStates(item);
  if (!node->Children.empty()) SortChildrenOf(item);
  return item;
}

void CRKGroupTreeCtrl::SortChildrenOf(HTREEITEM hItem) {
  if (!hItem || !GetChildItem(hItem)) return;
  TVSORTCB sort{hItem, &CRKGroupTreeCtrl::CompareItems, reinterpret_cast<LPARAM>(this)};
  SortChildrenCB(&sort);
}

int CALLBACK CRKGroupTreeCtrl::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  const auto* tree = reinterpret_cast<const CRKGroupTreeCtrl*>(lParamSort);
  CDBGroupTree* model = tree ? tree->Model() : nullptr;
  NodePtr a, b;
  const UINT idA = static_cast<UINT>(lParam1), idB = static_cast<UINT>(lParam2);
  if (!model || !model->FindNode(idA, a) || !model->FindNode(idB, b) || !a || !b)
    return idA < idB ? -1 : (idA > idB ? 1 : 0);
  return CompareNodes(*a, *b, tree->m_nSortMode);
}

int CRKGroupTreeCtrl::CompareNodes(const GroupCtrlNode& a, const GroupCtrlNode& b, DWORD sortMode) {
  const auto names = [&] {
    return VXStringHelper::Compare(a.Name, b.Name, static_cast<VXStringHelper::ECompareMode>(sortMode), false);
  };
  const int sa = a.SortSequence, sb = b.SortSequence;
  if (sa < 0 || sb < 0 || (sortMode & kGroupCtrlSequenceFirst)) {
    if (sa != sb) return sa < sb ? -1 : 1;
    return names();
  }
  return names();
}

// ---- removing

void CRKGroupTreeCtrl::ForgetRecords(HTREEITEM hItem) {
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) ForgetRecords(child);
  auto found = m_items.find(hItem);
  if (found == m_items.end()) return;
  if (found->second.Node) {
    m_idToState.erase(found->second.Node->CategoryId);
    m_idToItem.erase(found->second.Node->CategoryId);
  }
  m_items.erase(found);
}

void CRKGroupTreeCtrl::RemoveItem(HTREEITEM hItem, bool bKeepTreeItem) {
  if (!hItem) return;
  HTREEITEM focus = nullptr;
  bool wasSelected = false;
  if (GetFocusedItem() == hItem || GetSelectedItem() == hItem) {
    focus = GetNextSiblingItem(hItem);
    if (!focus) focus = GetPrevSiblingItem(hItem);
    wasSelected = IsSelected(hItem) != FALSE;
  }
  const HTREEITEM parent = GetParentItem(hItem);
  ForgetRecords(hItem);
  if (!bKeepTreeItem) {
    DeleteItem(hItem);
    if (parent && !GetChildItem(parent)) MarkHasChildren(parent, false);
  }
  if (focus) {
    FocusItem(focus);
    if (wasSelected) SelectItem(focus);
    EnsureVisible(focus);
  }
  if (parent) UpdatePartialStates(parent);
}

// ---- texts and icons

CString CRKGroupTreeCtrl::GetItemText(HTREEITEM hItem) const {
  if (FilterFlags & eFilterDescription) {
    const NodePtr node = NodeOf(hItem);
    return node ? node->Name : CString();
  }
  return const_cast<CRKGroupTreeCtrl*>(this)->GetDisplayText(hItem);
}

CString CRKGroupTreeCtrl::GetDisplayText(HTREEITEM hItem) {
  const NodePtr node = NodeOf(hItem);
  if (!node) return CString();
  if (!m_properties.GetBool(CProperties::ePropShowCounts)) return node->Name;
  const bool children = !node->Children.empty(), formula = (node->Flags & GroupCtrlNode::eFlagFormula) != 0;
  CString text;
  if (!CountFilter) {
    if (!(node->Flags & GroupCtrlNode::eFlagCountsKnown)) node->CalcCounts(false);
    return CountsLabel(*node);
  }
  if (!(node->Flags & GroupCtrlNode::eFlagCountsKnown) || !(node->Flags & GroupCtrlNode::eFlagFileSetsKept))
    node->CalcCounts(true);
  const UINT own = GroupCtrlCountIn(node->OwnFiles.get(), *CountFilter);
  const UINT all = GroupCtrlCountIn(node->Files.get(), *CountFilter);
  if (!children)
    text.Format(u"%s (%s)", node->Name.GetString(), GroupCtrlNumber(formula ? own + all : own).GetString());
  else
    text.Format(u"%s (%s / %s)", node->Name.GetString(), GroupCtrlNumber(own).GetString(),
                GroupCtrlNumber(all).GetString());
  return text;
}

int CRKGroupTreeCtrl::GetDisplayIcon(HTREEITEM hItem) {
  const NodePtr node = NodeOf(hItem);
  return node ? NodeIcon(*node) : -1;
}

CString CRKGroupTreeCtrl::CountsLabel(const GroupCtrlNode& node) {
  CString text;
  const bool formula = (node.Flags & GroupCtrlNode::eFlagFormula) != 0;
  if (node.Flags & GroupCtrlNode::eFlagAlias)
    text.Format(u"%s (%s)", node.Name.GetString(), GroupCtrlNumber(node.FileCount).GetString());
  else if (node.Children.empty())
    text.Format(u"%s (%s)", node.Name.GetString(), GroupCtrlNumber(formula ? node.FileCount : node.OwnFileCount).GetString());
  else
    text.Format(u"%s (%s / %s)", node.Name.GetString(), GroupCtrlNumber(node.OwnFileCount).GetString(),
                GroupCtrlNumber(node.FileCount).GetString());
  return text;
}

int CRKGroupTreeCtrl::NodeIcon(const GroupCtrlNode& node) {
  const bool pending = (node.DataDrivenFlags & GroupCtrlNode::eDataDrivenPending) != 0;
  switch (node.Type) {
    case GroupCtrlNode::eAllFiles: return eIconAll;
    case GroupCtrlNode::eBuilder: return eIconBuilder;
    case GroupCtrlNode::eKeywords: return pending ? eIconKeywordsPending : eIconKeywords;
    default: break;
  }
  const DWORD flags = node.Flags, category = node.CategoryFlags;
  if (flags & GroupCtrlNode::eFlagInError) return eIconFormulaError;
  if (category & GroupCtrlNode::eCategoryKeywordChild) return pending ? eIconKeywordPending : eIconKeyword;
  if (node.DataDrivenFlags & (GroupCtrlNode::eDataDrivenRoot | GroupCtrlNode::eDataDrivenChild))
    return pending ? eIconDataDrivenPending : eIconDataDriven;
  const bool sealed = (category & GroupCtrlNode::eCategorySealed) != 0;
  if (flags & GroupCtrlNode::eFlagAlias) return sealed ? eIconAliasSealed : eIconAlias;
  if (sealed) return (flags & GroupCtrlNode::eFlagFormula) ? eIconSealedFormula : eIconSealed;
  return (flags & GroupCtrlNode::eFlagFormula) ? eIconFormula : eIconCategory;
}

void CRKGroupTreeCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  TVITEMW& item = info->item;
  Guarded(
      [&] {
        if (item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) item.iImage = item.iSelectedImage = GetDisplayIcon(item.hItem);
        if ((item.mask & TVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
          const CString text = GetDisplayText(item.hItem);
          const int length = std::min(text.GetLength(), item.cchTextMax - 1);
          std::copy_n(text.GetString(), length, item.pszText);
          item.pszText[length] = 0;
        }
      },
      __LINE__);
}

void CRKGroupTreeCtrl::SetCountFilter(CBitVector* pCountFilter) {
  CountFilter = pCountFilter;
  Invalidate();
}

void CRKGroupTreeCtrl::ShowCounts(bool bShow) {
  m_properties.SetBool(CProperties::ePropShowCounts, bShow);
  Invalidate();
}

// ---- selection

void CRKGroupTreeCtrl::SelectGroups(const std::vector<UINT>& categoryIds, bool bMakeVisible) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKGroupTreeCtrl::SelectGroups", __LINE__,
                                  RK_SOURCE_FILE);
  if (IsMultiSelect()) SelectAll(FALSE);
  HTREEITEM first = nullptr;
  std::set<UINT> pending;
  const auto select = [&](HTREEITEM item) {
    if (IsMultiSelect())
      SelectItems(item, item, TRUE);
    else
      SelectItem(item);
    if (!first) first = item;
  };
  for (UINT id : categoryIds) {
    if (HTREEITEM item = FindItemById(id))
      select(item);
    else
      pending.insert(id);
  }
  CRKEngine5* engine = Engine();
  CDBGroupTree* model = Model();
  if (!pending.empty() && engine && model) {
    CWaitCursor wait;
    for (UINT id : pending) {
      if (FindItemById(id)) continue;
      CRKGroup5 record;
      UINT at = id;
      HTREEITEM ancestor = nullptr;
      while (!ancestor && at && engine->GetGroup(at, &record) == 10001u) {
        at = record.Parent();
        ancestor = FindItemById(at ? at : model->GetRoot() ? model->GetRoot()->CategoryId : 0);
      }
      const NodePtr node = ancestor ? NodeOf(ancestor) : nullptr;
      if (!node) continue;
      for (const NodePtr& child : node->Children) InsertNode(ancestor, child, false, true);
      SortChildrenOf(ancestor);
      Expand(ancestor, TVE_EXPAND);
      // The branch walked down to the category opens too.
      if (HTREEITEM item = FindItemById(id))
        for (HTREEITEM up = GetParentItem(item); up && up != ancestor; up = GetParentItem(up)) Expand(up, TVE_EXPAND);
    }
    for (UINT id : pending)
      if (HTREEITEM item = FindItemById(id)) select(item);
    RefreshPartialStates();
  }
  if (first) {
    FocusItem(first);
    if (bMakeVisible) EnsureVisible(first);
  }
}

void CRKGroupTreeCtrl::GetSelectedGroups(std::vector<NodePtr>& nodes, bool bTopmostOnly, bool bWithoutSpecial) {
  nodes.clear();
  std::vector<HTREEITEM> items;
  GetSelectedItems(items, false);
  std::set<UINT> chosen;
  for (HTREEITEM item : items) {
    const SItemRecord* record = FindItemRecord(item);
    if (!record || !record->Node || (bWithoutSpecial && IsSpecial(*record->Node))) continue;
    nodes.push_back(record->Node);
    chosen.insert(record->Node->Id);
  }
  if (!bTopmostOnly) return;
  std::erase_if(nodes, [&](const NodePtr& node) {
    for (NodePtr up = node->Parent.lock(); up; up = up->Parent.lock())
      if (chosen.count(up->Id)) return true;
    return false;
  });
}

void CRKGroupTreeCtrl::GetSelectedIds(std::vector<UINT>& ids, bool bTopmostOnly, bool bWithoutSpecial) {
  std::vector<NodePtr> nodes;
  GetSelectedGroups(nodes, bTopmostOnly, bWithoutSpecial);
  ids.clear();
  for (const NodePtr& node : nodes) ids.push_back(node->CategoryId);
}

HTREEITEM CRKGroupTreeCtrl::FindFirstItemOf(const std::vector<UINT>& categoryIds) {
  const std::set<UINT> wanted(categoryIds.begin(), categoryIds.end());
  std::function<HTREEITEM(HTREEITEM)> walk = [&](HTREEITEM item) -> HTREEITEM {
    for (; item; item = GetNextSiblingItem(item)) {
      const SItemRecord* record = FindItemRecord(item);
      if (record && record->Node && wanted.count(record->Node->CategoryId)) return item;
      if (HTREEITEM found = walk(GetChildItem(item))) return found;
    }
    return nullptr;
  };
  return walk(GetRootItem());
}

// ---- view state and layouts

void CRKGroupTreeCtrl::SaveViewState(CTreeItemStateMap& states) {
  CWaitCursor wait;
  states.clear();
  const HTREEITEM focused = GetFocusedItem();
  for (const auto& [item, record] : m_items) {
    if (!record.Node) continue;
    STreeItemState state;
    const UINT bits = GetItemState(item, TVIS_EXPANDED | TVIS_SELECTED);
    if (bits & TVIS_EXPANDED) state.m_dwFlags |= STreeItemState::eExpanded;
    if (bits & TVIS_SELECTED) state.m_dwFlags |= STreeItemState::eSelected;
    if (item == focused) state.m_dwFlags |= STreeItemState::eFocused;
    state.m_nValue2 = record.CheckState;
    states[record.Node->GetKey()] = state;
  }
}

void CRKGroupTreeCtrl::RestoreWalk(HTREEITEM hItem, const CTreeItemStateMap& states) {
  const SItemRecord* record = FindItemRecord(hItem);
  auto found = record && record->Node ? states.find(record->Node->GetKey()) : states.end();
  // Applied before the children (opening loads them) and after (their
  // walk may have moved the caret).
  if (found != states.end()) found->second.Apply(*this, hItem);
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) RestoreWalk(child, states);
  if (found == states.end()) return;
  found->second.Apply(*this, hItem);
  if (ChecksShown()) {
    const int state = found->second.m_nValue2;
    if (SItemRecord* own = RecordOf(hItem)) own->CheckState = state;
    m_idToState[record->Node->CategoryId] = state;
    ShowCheck(hItem, state);
  }
}

void CRKGroupTreeCtrl::RestoreViewState(const CTreeItemStateMap& states) {
  CWaitCursor wait;
  m_bLayout = true;
  if (HTREEITEM root = GetRootItem()) RestoreWalk(root, states);
  if (HTREEITEM focused = GetFocusedItem()) EnsureVisible(focused);
  m_bLayout = false;
  RefreshPartialStates();
  StartTimer(kNotifyTimer, kNotifyDelay);
}

void CRKGroupTreeCtrl::StoreLayout(CRKFile* pFile) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKGroupTreeCtrl::StoreLayout", __LINE__,
                                  RK_SOURCE_FILE);
  if (!pFile) return;
  Guarded(
      [&] {
        CTreeItemStateMap states;
        SaveViewState(states);
        *pFile << static_cast<WORD>(0x0500);
        RKStoreTreeState(*pFile, states);
      },
      __LINE__);
}

void CRKGroupTreeCtrl::LoadLayout(CRKFile* pFile) {
  if (!pFile) return;
  Guarded(
      [&] {
        WORD version = 0;
        *pFile >> version;
        CTreeItemStateMap states;
        RKLoadTreeState(*pFile, states);
        RestoreViewState(states);
      },
      __LINE__);
}

// ---- label editing

void CRKGroupTreeCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 1;
  if (!(Style & eStyleEditLabels)) return;
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  m_hEdited = info->item.hItem;
  const NodePtr node = NodeOf(m_hEdited);
  CRKEngine5* engine = Engine();
  if (!node || !engine || engine->IsReadOnly()) return;
  const DWORD flags = node->CategoryFlags;
  const bool keyword = (flags & GroupCtrlNode::eCategoryKeywordChild) != 0;
  const bool plain = !(flags & GroupCtrlNode::eCategorySystem) && !(flags & GroupCtrlNode::eCategoryDataDrivenChild);
  if (!keyword && !plain) return;
  m_pHotKeys->Enable(false);
  *pResult = 0;
  // The shown text carries the counts; the edit starts from the name.
  if (CEdit* edit = GetEditControl()) edit->SetWindowText(node->Name);
  Invalidate();
}

void CRKGroupTreeCtrl::OnEndLabelEdit(NMHDR*, LRESULT* pResult) {
  m_hEdited = nullptr;
  m_pHotKeys->Enable(true);
  *pResult = 1;
}

// ---- window messages

BOOL CRKGroupTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CRKObjectTreeBase::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  if (!m_bWindowSetUp) SetUpWindow();
  return TRUE;
}

int CRKGroupTreeCtrl::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKObjectTreeBase::OnCreate(lpCreateStruct) == -1) return -1;
  SetUpWindow();
  return 0;
}

void CRKGroupTreeCtrl::SetUpWindow() {
  m_bWindowSetUp = true;
  InitCommandBars();
  UpdateCommandBars();
  LoadAccelerators();
  EnableMultiSelect(TRUE);
  ApplyColors();
  if (m_pDropTarget) m_pDropTarget->Register(this);
}

void CRKGroupTreeCtrl::OnDestroy() {
  if (m_pDropTarget) m_pDropTarget->Revoke();
  for (UINT_PTR id : {kReloadTimer, kExpandTimer, kNotifyTimer}) ::KillTimer(m_hWnd, id);
  DeleteAllItems();
  m_items.clear();
  m_idToItem.clear();
  m_hPendingExpand = nullptr;
  CRKObjectTreeBase::OnDestroy();
}

void CRKGroupTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kNotifyTimer:
      ::KillTimer(m_hWnd, kNotifyTimer);
      if (CWnd* parent = GetParent()) parent->SendMessage(NotifyMessage(), eNotifyChanged, 0);
      break;
    case kExpandTimer:
      ::KillTimer(m_hWnd, kExpandTimer);
      if (HTREEITEM item = m_hPendingExpand) {
        Guarded(
            [&] {
              m_bBulk = true;
              LoadChildren(item, true);
              m_bBulk = false;
              m_hPendingExpand = nullptr;
              Expand(item, TVE_EXPAND);
              RefreshPartialStates();
            },
            __LINE__);
        m_bBulk = false;
        m_hPendingExpand = nullptr;
      }
      break;
    case kReloadTimer:
      ::KillTimer(m_hWnd, kReloadTimer);
      Load(true, CountFilter, RootId);
      break;
    default: CRKObjectTreeBase::OnTimer(nIDEvent); break;
  }
}

void CRKGroupTreeCtrl::OnSelChanged(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  StartTimer(kNotifyTimer, kNotifyDelay);
}

// A branch opens empty and fills 100 ms later, so that a burst of openings
// (a held arrow key) loads only the last one.
void CRKGroupTreeCtrl::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  auto* info = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
  if (!(info->action & TVE_EXPAND)) return;
  const HTREEITEM item = info->itemNew.hItem;
  if (!item || GetChildItem(item)) return;
  if (m_bLayout) {
    Guarded([&] { LoadChildren(item, false); }, __LINE__);
    return;
  }
  m_hPendingExpand = item;
  StartTimer(kExpandTimer, kExpandDelay);
}

// ---- application events

int CRKGroupTreeCtrl::OnAppEvent(const SAppEvent& event) {
  Guarded(
      [&] {
        const auto* node = static_cast<const NodePtr*>(event.m_pData);
        CDBGroupTree* model = Model();
        switch (event.m_nType) {
          case eAppEventSettingsChanged:
            ApplyColors();
            if (GetRootItem() && model && model->GetRoot())
              for (const auto& [item, record] : m_items)
                if (record.Node) ApplyItemColors(item, *record.Node);
            break;
          case eGroupTreeRebuild: StartTimer(kReloadTimer, kReloadDelay); break;
          case eGroupTreeNodeChanged: {
            HTREEITEM item = node && *node ? FindItemById((*node)->CategoryId) : nullptr;
            if (!item) break;
            const DWORD hint = event.m_pEvent ? static_cast<DWORD>(event.m_pEvent->Data2()) : 0;
            if (hint & kGroupCtrlHintColors) RecolorBranch(item);
            if (hint & kGroupCtrlHintNotify) StartTimer(kNotifyTimer, kNotifyDelay);
            if (hint & kGroupCtrlHintChildren) SortChildrenOf(item);
            if (hint & kGroupCtrlHintSiblings) SortChildrenOf(GetParentItem(item));
            Invalidate();
            break;
          }
          case eGroupTreeNodeColors:
            if (node && *node) RecolorBranch(FindItemById((*node)->CategoryId));
            Invalidate();
            break;
          case eGroupTreeNodeAdded: {
            if (!node || !*node) break;
            const NodePtr parent = (*node)->Parent.lock();
            HTREEITEM parentItem = parent ? FindItemById(parent->CategoryId) : nullptr;
            if (!parentItem) break;
            const UINT bits = GetItemState(parentItem, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
            if (bits & (TVIS_EXPANDED | TVIS_EXPANDEDONCE)) {
              InsertNode(parentItem, *node, false, !FilterText.IsEmpty() || (Style & eStyleLoadAll));
              SortChildrenOf(parentItem);
            } else if (!GetChildItem(parentItem)) {
              MarkHasChildren(parentItem, true);
            }
            Invalidate();
            break;
          }
          case eGroupTreeNodeRemoving: RemoveItem(FindItemById(static_cast<UINT>(event.m_nParam)), false); break;
          case eGroupTreeNodeMoved: {
            NodePtr parent;
            if (!node || !*node || !model || event.m_nValue < 0 ||
                !model->FindNode(static_cast<UINT>(event.m_nValue), parent) || !parent)
              break;
            HTREEITEM item = FindItemById((*node)->CategoryId), parentItem = FindItemById(parent->CategoryId);
            if (!item || !parentItem) break;
            RemoveItem(item, false);
            if (GetItemState(parentItem, TVIS_EXPANDED) & TVIS_EXPANDED) {
              InsertNode(parentItem, *node, false, !FilterText.IsEmpty() || (Style & eStyleLoadAll));
              SortChildrenOf(parentItem);
            } else if (!GetChildItem(parentItem)) {
              MarkHasChildren(parentItem, true);
            }
            Invalidate();
            break;
          }
          case kSettingsChangedEvent:
            if (!m_hWnd) break;
            LoadSettings(m_properties, m_strSettingsName);
            CacheSortMode();
            ApplyColors();
            Load(true, CountFilter, RootId);
            break;
          default: break;
        }
      },
      __LINE__);
  return 0;
}
