// The thesaurus manager's tree (see ThesMgrWndTree.h).
#include "src/app/mdpanel/ThesMgrWndTree.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "gdi/AfxImageList.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mdpanel/ThesMgrWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

constexpr int kThesTreeImageFolder = 3;
constexpr UINT kThesTreeStateMinBytes = 12;

// Without a current log the text is dropped, so the catch blocks that call this carry on either
// way.
void ThesTreeLog(const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text, line, u"ThesMgrWndTree");
}

// "%s [%s]" of text and code, put together directly: it is asked for
// every shown item in another language.
CString ThesTreeWithCode(const VXLangString& text) {
  // For the text "Haus" with the language code "de" this builds "Haus [de]".
  CString shown = text.Value();
  shown += u" [";
  shown += text.LangID();
  shown += u"]";
  return shown;
}

// Registered on the first call and kept after that. RegisterWindowMessageW gives the same number
// for the same string, so a receiver that registers kNotifyMessage itself gets a matching message.
UINT ThesTreeMessage() {
  static const UINT message = ::RegisterWindowMessageW(CThesMgrWndTree::kNotifyMessage);
  return message;
}

}  // namespace

// The tree view sends its notices to the parent window, and reflection hands them back here first.
// A reflected handler of this kind ends the routing, which is why the handlers pass on through
// Notify what the manager has to hear.
BEGIN_MESSAGE_MAP(CThesMgrWndTree, CRKTreeBase)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, OnItemExpanding)
ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetDispInfo)
ON_NOTIFY_REFLECT(TVN_DELETEITEMW, OnDeleteItem)
ON_NOTIFY_REFLECT(TVN_SELCHANGINGW, OnSelChanging)
ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChanged)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDITW, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDITW, OnEndLabelEdit)
END_MESSAGE_MAP()

CString CThesMgrWndTree::SNode::GetKey() const {
  CString key;
  key.Format(u"%02d%s%s%s", nKind, strID.GetString(), text.Value().GetString(), text.LangID().GetString());
  return key;
}

CThesMgrWndTree::CThesMgrWndTree(CThesMgrWnd* pManager)
    : m_pManager(pManager), m_pImages(std::make_unique<CImageList>()) {}

CThesMgrWndTree::~CThesMgrWndTree() = default;

// The control only refers to the image list and does not destroy it; m_pImages keeps ownership and
// has to stay alive as long as the window uses it.
BOOL CThesMgrWndTree::Create(const RECT& rect, CWnd* pParent) {
  if (!CTreeCtrl::Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_INFOTIP,
                         rect, pParent, kControlID))
    return FALSE;
  // Without the strip the items show their texts alone.
  if (CRKResManager* resources = CRKResManager::Instance();
      resources && resources->CreateImageList(kBitmapID, *m_pImages) && m_pImages->GetSafeHandle())
    SetImageList(m_pImages.get(), TVSIL_NORMAL);
  return TRUE;
}

// ---- building

HTREEITEM CThesMgrWndTree::InsertNode(HTREEITEM hParent, SNode node, LPCWSTR pszText, int nImage, UINT nState,
                                      int nChildren) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
  insert.item.pszText = const_cast<LPWSTR>(pszText);
  insert.item.iImage = insert.item.iSelectedImage = nImage;
  // State and mask are the same bits: 0 changes nothing, and TVIS_BOLD sets just that bit.
  insert.item.state = insert.item.stateMask = nState;
  insert.item.cChildren = nChildren;
  const HTREEITEM item = InsertItem(&insert);
  // emplace_hint leaves an existing record untouched. A deleted item's record must therefore be
  // gone before the control can give the same handle to a new item, or the new item would inherit
  // the old node.
  if (item) m_nodes.emplace_hint(m_nodes.end(), item, std::move(node));
  return item;
}

// Rebuilds everything from the manager's working data. Only the entry and its direct elements get
// items at once; deeper levels wait until an item is opened. When the current entry is not found
// the tree stays empty.
void CThesMgrWndTree::Reload(bool bKeepState) {
  CWaitCursor wait;
  CStateMap state;
  // Has to run before the items and m_nodes are cleared, since the keys and flags are read from
  // them.
  if (bKeepState) SaveState(state);
  SendMessage(WM_SETREDRAW, FALSE, 0);
  try {
    DeleteAllItems();
    m_nodes.clear();
    // These handles die with the old items. An expand timer that is still running then finds no
    // pending item in OnTimer and does nothing.
    m_hFound = m_hPendingExpand = nullptr;
    CRKResManager* resources = CRKResManager::Instance();
    m_strSynFolder = resources ? resources->GetString(u"VXR_MDTHESMGRWND_TREE_SYNNODENAME") : CString();
    VXThesaurus::STEntry* entry = nullptr;
    if (m_pManager->Working().GetEntry(m_pManager->GetCurrentEntryID(), entry)) {
      const CString& language = m_pManager->GetDisplayLanguage();
      const VXLangString name(language, VXLangString::FindByLang(entry->Names, language, true, u""));
      const SNode root{eKindEntry, entry->ID, name, entry->SortType};
      const HTREEITEM rootItem = InsertNode(TVI_ROOT, root, name.Value(), 0, 0, entry->Elements.empty() ? 0 : 1);
      if (rootItem && !entry->Elements.empty()) {
        for (size_t k = 0; k < entry->Elements.size(); ++k) InsertElementAt(entry->Elements[k], rootItem, false, k);
        Expand(rootItem, TVE_EXPAND);
      }
      if (bKeepState) RestoreState(state);
      // Without a restored selection the root takes the focus, so a filled tree has a focused
      // node.
      if (!GetFocusedItem() && rootItem) SelectItem(rootItem);
    }
  } catch (...) {
    ThesTreeLog(u"Rebuilding the thesaurus tree failed.", __LINE__);
  }
  // Outside the try block, so that painting is switched on again after a failure as well.
  SendMessage(WM_SETREDRAW, TRUE, 0);
  Invalidate();
}

HTREEITEM CThesMgrWndTree::InsertElement(const VXThesaurus::SElement& element, HTREEITEM hParent, bool bFully) {
  // The place -1 becomes the largest size_t, which is below no vector's size, so ElementOf looks
  // this item up by its ID.
  return InsertElementAt(element, hParent, bFully, static_cast<size_t>(-1));
}

// Gives an element one item per name: first the name in the display language, then the names in
// other languages as siblings. The children hang only under the first item inserted, whichever
// language it has. Returns that item, or null if the element has no names.
HTREEITEM CThesMgrWndTree::InsertElementAt(const VXThesaurus::SElement& element, HTREEITEM hParent, bool bFully,
                                           size_t nPlace) {
  const CString& language = m_pManager->GetDisplayLanguage();
  // Offsets the picture of grouped elements: a plain element uses 1 and 2 for its own and other
  // languages, a grouped one 6 and 7.
  const int group = element.Group() ? 5 : 0;
  // The first item shows a button whether the element has children or not:
  // they are looked at when it opens.
  HTREEITEM first = nullptr;
  for (const VXThesaurus::SValue& name : element.Names)
    if (name.LangID() == language) {
      first = InsertNode(hParent, SNode{eKindElem, element.ID, name, element.SortType, nPlace}, LPSTR_TEXTCALLBACKW,
                         1 + group, TVIS_BOLD, 1);
      break;
    }
  for (const VXThesaurus::SValue& name : element.Names) {
    // The name in the display language already has its item from the loop above.
    if (name.LangID() == language) continue;
    const HTREEITEM item =
        InsertNode(hParent, SNode{eKindElemAlt, element.ID, name, element.SortType, nPlace}, LPSTR_TEXTCALLBACKW,
                   2 + group, 0, first ? 0 : 1);
    if (item && !first) first = item;
  }
  if (first && bFully) {
    InsertChildren(element, first, true);
    // Marks the subtree as present, so that LoadChildren does not add the same children a second
    // time when the item opens.
    m_nodes[first].bLoaded = true;
  }
  return first;
}

// The synonym folder comes first and is added even when there are no synonyms, so an opened
// element has at least this child. With bFully the whole subtree is built, otherwise just one
// level.
void CThesMgrWndTree::InsertChildren(const VXThesaurus::SElement& element, HTREEITEM hItem, bool bFully) {
  const HTREEITEM folder =
      InsertNode(hItem, SNode{eKindSynFolder, element.ID, VXLangString(), VXThesaurus::eSortAlphabetical}, m_strSynFolder,
                 kThesTreeImageFolder);
  const CString& language = m_pManager->GetDisplayLanguage();
  for (const VXLangString& synonym : element.Synonyms) {
    const bool other = synonym.LangID() != language;
    // Folder and synonym nodes carry the ID of the element they belong to, not one of their own.
    const SNode node{other ? eKindSynAlt : eKindSyn, element.ID, synonym, VXThesaurus::eSortAlphabetical};
    InsertNode(folder, node, other ? ThesTreeWithCode(synonym) : synonym.Value(), other ? 5 : 4);
  }
  for (size_t k = 0; k < element.Elements.size(); ++k) InsertElementAt(element.Elements[k], hItem, bFully, k);
}

// Fills an element item once; bLoaded turns repeated calls into no-ops. Entries, folders and
// synonyms are left alone, as their children are inserted together with them.
void CThesMgrWndTree::LoadChildren(HTREEITEM hItem, bool bFully) {
  const auto node = m_nodes.find(hItem);
  if (node == m_nodes.end() || node->second.bLoaded) return;
  if (node->second.nKind != eKindElem && node->second.nKind != eKindElemAlt) return;
  const VXThesaurus::SElement* element = ElementOf(hItem);
  if (!element) return;
  // Set only after the element was found, so a failed lookup can be tried again later.
  node->second.bLoaded = true;
  InsertChildren(*element, hItem, bFully);
}

// A large entry is opened one element at a time: the path down costs the
// depth, not a search of every element.
const VXThesaurus::SElement* CThesMgrWndTree::ElementOf(HTREEITEM hItem) {
  // Collected from the item upwards, so the item itself is at the front; the loop below walks it
  // backwards, from the top level down.
  std::vector<const SNode*> path;
  for (HTREEITEM item = hItem; item; item = GetParentItem(item)) {
    const SNode* node = NodeOf(item);
    if (!node || node->nKind == eKindEntry) break;
    path.push_back(node);
  }
  VXThesaurus::STEntry* entry = nullptr;
  const std::vector<VXThesaurus::SElement>* level = nullptr;
  if (m_pManager->Working().GetEntry(m_pManager->GetCurrentEntryID(), entry)) level = &entry->Elements;
  const VXThesaurus::SElement* found = nullptr;
  for (auto step = path.rbegin(); level && step != path.rend(); ++step) {
    const SNode& node = **step;
    found = nullptr;
    // nPlace is a hint and counts only if the ID there agrees. If an element stored at place 1 has
    // moved to 2 because another was put before it, the ID at 1 differs and the level is searched.
    if (node.nPlace < level->size() && (*level)[node.nPlace].ID == node.strID) {
      found = &(*level)[node.nPlace];
    } else {
      const auto match = std::find_if(level->begin(), level->end(),
                                      [&](const VXThesaurus::SElement& e) { return e.ID == node.strID; });
      if (match != level->end()) found = &*match;
    }
    // A step without a match ends the walk and leaves found null.
    level = found ? &found->Elements : nullptr;
  }
  if (found && !path.empty() && found->ID == path.front()->strID) return found;
  // Reached when the path does not lead to the element, for example from a synonym or its folder,
  // whose ID names the element above them. The lookup then goes by ID through GetElem.
  const SNode* node = NodeOf(hItem);
  VXThesaurus::SElement* searched = nullptr;
  return node && m_pManager->Working().GetElem(node->strID, searched) ? searched : nullptr;
}

// ---- looking up

const CThesMgrWndTree::SNode* CThesMgrWndTree::NodeOf(HTREEITEM hItem) const {
  const auto found = m_nodes.find(hItem);
  return found == m_nodes.end() ? nullptr : &found->second;
}

const CThesMgrWndTree::SNode* CThesMgrWndTree::GetFocusedNode() const { return NodeOf(GetFocusedItem()); }

// Gives -1 when nothing is focused or the focused item has no record.
int CThesMgrWndTree::GetFocusedKind() const {
  const SNode* node = GetFocusedNode();
  return node ? node->nKind : -1;
}

// Scans the records, so it knows only elements that already have an item; those below an unopened
// element yield null. An element with several names has several items, and the first in map order
// is returned.
HTREEITEM CThesMgrWndTree::FindElementItem(const CString& strElemID) const {
  for (const auto& [item, node] : m_nodes)
    if ((node.nKind == eKindElem || node.nKind == eKindElemAlt) && node.strID == strElemID) return item;
  return nullptr;
}

// Element labels are composed from the record. Asking the control for them would lead back to
// OnGetDispInfo, which calls this method; the other kinds have their text stored in the control.
CString CThesMgrWndTree::GetItemText(HTREEITEM hItem) const {
  const SNode* node = NodeOf(hItem);
  if (!node || (node->nKind != eKindElem && node->nKind != eKindElemAlt)) return CRKTreeBase::GetItemText(hItem);
  return node->text.LangID() != m_pManager->GetDisplayLanguage() ? ThesTreeWithCode(node->text) : node->text.Value();
}

// ---- changing

void CThesMgrWndTree::SetNodeText(HTREEITEM hItem, const CString& strText) {
  const auto found = m_nodes.find(hItem);
  if (found == m_nodes.end()) return;
  SNode& node = found->second;
  // The language of the node stays; only the wording changes.
  node.text = VXLangString(node.text.LangID(), strText);
  // Element names are drawn from their records; the others keep a text of their own.
  if (node.nKind == eKindSyn || node.nKind == eKindSynAlt)
    SetItemText(hItem, node.text.LangID() != m_pManager->GetDisplayLanguage() ? ThesTreeWithCode(node.text) : strText);
  else if (node.nKind == eKindEntry)
    SetItemText(hItem, strText);
  Invalidate();
}

// Removes everything below the item and, with bItself, the item too. A synonym folder is only
// emptied, never removed itself. Records are erased before their items, so no record outlives its
// handle.
void CThesMgrWndTree::RemoveItem(HTREEITEM hItem, bool bItself) {
  try {
    const HTREEITEM parent = GetParentItem(hItem);
    const auto node = m_nodes.find(hItem);
    const bool deleted = bItself && node != m_nodes.end() && node->second.nKind != eKindSynFolder;
    if (deleted) m_nodes.erase(node);
    // Collected first, because a deleted item can no longer be asked for its next sibling.
    std::vector<HTREEITEM> children;
    for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) children.push_back(child);
    for (const HTREEITEM child : children) {
      m_nodes.erase(child);
      RemoveItem(child, false);
      // When the item itself goes, the DeleteItem below takes its whole subtree along, so the
      // children need no call of their own.
      if (!deleted) DeleteItem(child);
    }
    if (deleted) DeleteItem(hItem);
    // Takes away the button of a parent that has just lost its last child.
    if (parent && !GetChildItem(parent)) {
      TVITEMW none{};
      none.mask = TVIF_CHILDREN;
      none.hItem = parent;
      none.cChildren = 0;
      SetItem(&none);
    }
  } catch (...) {
    ThesTreeLog(u"Removing a thesaurus tree item failed.", __LINE__);
  }
}

void CThesMgrWndTree::SwapWithSibling(HTREEITEM hItem, bool bUp) {
  const HTREEITEM other = bUp ? GetPrevSiblingItem(hItem) : GetNextSiblingItem(hItem);
  if (!other) return;
  const DWORD_PTR data = GetItemData(hItem);
  SetItemData(hItem, GetItemData(other));
  SetItemData(other, data);
  const CString text = CTreeCtrl::GetItemText(hItem);
  SetItemText(hItem, CTreeCtrl::GetItemText(other));
  SetItemText(other, text);
  // nPlace travels with the record and may no longer fit the element's position; ElementOf notices
  // this by the ID and searches the level.
  std::swap(m_nodes[hItem], m_nodes[other]);
  Invalidate();
}

// ---- state

void CThesMgrWndTree::SaveState(CStateMap& state) const {
  state.clear();
  const HTREEITEM focused = GetFocusedItem();
  const HTREEITEM firstShown = GetFirstVisibleItem();
  for (const auto& [item, node] : m_nodes) {
    const UINT bits = GetItemState(item, TVIS_EXPANDED | TVIS_SELECTED);
    UINT flags = (bits & TVIS_EXPANDED) ? 1 : 0;
    if (bits & TVIS_SELECTED) flags |= 2;
    if (item == focused) flags |= 4;
    if (item == firstShown) flags |= 8;
    state[node.GetKey()] = SState{flags, 0};
  }
}

// Handles the item, its later siblings and all their descendants. Only flags 1 and 4 are used
// here; an item whose key is not in the map keeps its state.
void CThesMgrWndTree::RestoreItem(HTREEITEM hItem, const CStateMap& state) {
  for (HTREEITEM item = hItem; item; item = GetNextSiblingItem(item)) {
    const SNode* node = NodeOf(item);
    const auto found = node ? state.find(node->GetKey()) : state.end();
    const auto apply = [&] {
      if (found == state.end()) return;
      const UINT flags = found->second.nFlags;
      Expand(item, (flags & 1) ? TVE_EXPAND : TVE_COLLAPSE);
      if (flags & 4) SelectItem(item);
    };
    // While this is set, OnItemExpanding loads the children at once instead of waiting for the
    // timer, so the recursion below finds them in place.
    m_bRestoring = true;
    apply();
    m_bRestoring = false;
    RestoreItem(GetChildItem(item), state);
    // Applied again because selecting a descendant can open its collapsed ancestors; this puts the
    // saved state of the item back.
    apply();
  }
}

void CThesMgrWndTree::RestoreState(const CStateMap& state) {
  CWaitCursor wait;
  RestoreItem(GetRootItem(), state);
  if (const HTREEITEM focused = GetFocusedItem()) EnsureVisible(focused);
}

// The stream: an empty text, then the count and each key with its flags
// and spare value.
void CThesMgrWndTree::StoreLayout(CRKFile& stream) const {
  try {
    CStateMap state;
    SaveState(state);
    stream << CString() << static_cast<UINT>(state.size());
    for (const auto& [key, value] : state) stream << key << value.nFlags << value.nSpare;
  } catch (...) {
    ThesTreeLog(u"CThesMgrWndTree::StoreLayout failed.", __LINE__);
  }
}

void CThesMgrWndTree::LoadLayout(CRKFile& stream) {
  try {
    CString ignored;
    stream >> ignored;
    const DWORD count = stream.ReadCount(kThesTreeStateMinBytes);
    CStateMap state;
    for (DWORD k = 0; k < count; ++k) {
      CString key;
      SState value;
      stream >> key >> value.nFlags >> value.nSpare;
      state[key] = value;
    }
    // Runs only after every key has been read: an exception while reading skips it and leaves the
    // tree as it was.
    RestoreState(state);
  } catch (...) {
    ThesTreeLog(u"CThesMgrWndTree::LoadLayout: the stored tree state is unreadable.", __LINE__);
  }
}

// ---- search

void CThesMgrWndTree::SetFindText(const CString& strText) {
  if (strText == m_strFind) return;
  HighlightMatch(false);
  m_hFound = nullptr;
  m_strFind = strText;
}

void CThesMgrWndTree::ShowFound(HTREEITEM hFound) {
  m_hFound = hFound;
  // The match is remembered even if the search was cancelled, but it is then neither selected nor
  // highlighted.
  if (!hFound || IsFindCancelled()) return;
  SelectItem(hFound);
  EnsureVisible(hFound);
  HighlightMatch(true);
}

void CThesMgrWndTree::FindNextMatch() {
  CWaitCursor wait;
  HighlightMatch(false);
  if (m_strFind.IsEmpty()) {
    m_hFound = nullptr;
    return;
  }
  ShowFound(FindNext(m_strFind, true, false, false));
}

void CThesMgrWndTree::FindPreviousMatch() {
  CWaitCursor wait;
  HighlightMatch(false);
  if (m_strFind.IsEmpty()) {
    m_hFound = nullptr;
    return;
  }
  ShowFound(FindNext(m_strFind, false, false, false));
}

// Switching on saves the item's own colours for switching off. Two calls with true in a row would
// save the highlight as the item's own colours, so the search methods switch it off first.
void CThesMgrWndTree::HighlightMatch(bool bOn) {
  // RemoveItem may have dropped the item while m_hFound still holds its handle, hence the look
  // into the records.
  if (!m_hFound || !NodeOf(m_hFound)) return;
  if (bOn) {
    m_clrFoundText = GetItemColor(m_hFound);
    m_clrFoundBack = GetItemBackColor(m_hFound);
    SetItemBackColor(m_hFound, m_pManager->GetColor(CThesMgrWnd::eColorFindBk));
    SetItemColor(m_hFound, m_pManager->GetColor(CThesMgrWnd::eColorFind));
  } else {
    SetItemBackColor(m_hFound, m_clrFoundBack);
    SetItemColor(m_hFound, m_clrFoundText);
  }
}

bool CThesMgrWndTree::ContinueSearch() { return m_pManager->ContinueSearch(); }

// ---- the manager hears

LRESULT CThesMgrWndTree::Notify(int nCode, LPARAM lParam) {
  CWnd* target = GetParent();
  return target && target->GetSafeHwnd() ? target->SendMessage(ThesTreeMessage(), static_cast<WPARAM>(nCode), lParam)
                                         : 0;
}

void CThesMgrWndTree::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerExpand);
  CRKTreeBase::OnDestroy();
}

// A Windows timer repeats until it is killed, so the first tick ends it before the pending item is
// opened.
void CThesMgrWndTree::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerExpand) {
    CRKTreeBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kTimerExpand);
  const HTREEITEM item = m_hPendingExpand;
  m_hPendingExpand = nullptr;
  // The item may have been removed between the click and the tick.
  if (!item || !NodeOf(item)) return;
  // Comes before Expand: with bLoaded set, the notice raised by Expand passes OnItemExpanding
  // instead of starting the timer again.
  LoadChildren(item, false);
  Expand(item, TVE_EXPAND);
}

// Holds back the first opening of an element: the result 1 refuses it, and OnTimer loads the
// children and expands the item. Collapsing, loaded items and other kinds pass with 0.
void CThesMgrWndTree::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* info = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
  *pResult = 0;
  const HTREEITEM item = info->itemNew.hItem;
  const SNode* node = NodeOf(item);
  if (!(info->action & TVE_EXPAND) || !node || node->bLoaded) return;
  if (node->nKind != eKindElem && node->nKind != eKindElemAlt) return;
  if (m_bRestoring) {
    LoadChildren(item, false);
    return;
  }
  // The item opens once its children are there.
  m_hPendingExpand = item;
  ::SetTimer(m_hWnd, kTimerExpand, kExpandDelay, nullptr);
  *pResult = 1;
}

// A deleted item's notice ends here: the records go with Reload and
// RemoveItem, and nothing above the tree wants the notice, so a reload of
// thousands of items does not send each one through the manager's routing.
void CThesMgrWndTree::OnDeleteItem(NMHDR* /*pNMHDR*/, LRESULT* pResult) { *pResult = 0; }

void CThesMgrWndTree::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  *pResult = 0;
  if (!(info->item.mask & TVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0) return;
  const CString text = GetItemText(info->item.hItem);
  // One place is kept for the terminating null. With a buffer of 260 and a text of 300 characters,
  // 259 are copied and the null goes to index 259.
  const int length = std::min(text.GetLength(), info->item.cchTextMax - 1);
  std::copy_n(text.GetString(), length, info->item.pszText);
  info->item.pszText[length] = u'\0';
}

// CLR_DEFAULT stands for no special colour and covers the entry, names in the display language,
// folders and items without a record.
COLORREF CThesMgrWndTree::GetKindColor(HTREEITEM hItem) const {
  const SNode* node = NodeOf(hItem);
  switch (node ? node->nKind : -1) {
    case eKindElemAlt:
      return m_pManager->GetColor(CThesMgrWnd::eColorElemAlt);
    case eKindSyn:
      return m_pManager->GetColor(CThesMgrWnd::eColorSyn);
    case eKindSynAlt:
      return m_pManager->GetColor(CThesMgrWnd::eColorSynAlt);
    default:
      return CLR_DEFAULT;
  }
}

// The colours of names in other languages and of synonyms are given as the
// items are drawn: a colour of its own per item would cost every large
// entry a record per item. The highlighted match keeps its own.
void CThesMgrWndTree::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
  *pResult = CDRF_DODEFAULT;
  // The control reports single items only if this first stage asks for it.
  if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYITEMDRAW;
    return;
  }
  if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return;
  const auto item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
  if (item == m_hFound) return;
  const COLORREF color = GetKindColor(item);
  if (color != CLR_DEFAULT) draw->clrText = color;
}

// A nonzero answer from the manager keeps the old selection.
void CThesMgrWndTree::OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = Notify(eNotifySelChanging, reinterpret_cast<LPARAM>(pNMHDR));
}

void CThesMgrWndTree::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  Notify(eNotifySelChanged, reinterpret_cast<LPARAM>(pNMHDR));
}

void CThesMgrWndTree::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = Notify(eNotifyBeginEdit, reinterpret_cast<LPARAM>(pNMHDR));
  // A nonzero answer has cancelled the edit, so there is no text to prepare.
  if (*pResult) return;
  const auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  // The label may show "Haus [de]"; the edit gets the bare "Haus", so that the code does not
  // become part of the name.
  const SNode* node = NodeOf(info->item.hItem);
  // The edit exists while this is asked, before EditLabel has wrapped it.
  if (const auto edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0)); edit && node)
    ::SetWindowTextW(edit, node->text.Value().GetString());
  Invalidate();
}

void CThesMgrWndTree::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = Notify(eNotifyEndEdit, reinterpret_cast<LPARAM>(pNMHDR));
  const auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  // pszText is null when the edit was cancelled. The record takes the new text only if the manager
  // answered 1, and it still holds the old one while the manager is being asked.
  if (*pResult != 1 || !info->item.pszText) return;
  const auto node = m_nodes.find(info->item.hItem);
  if (node != m_nodes.end()) node->second.text = VXLangString(node->second.text.LangID(), info->item.pszText);
  Invalidate();
}

void CThesMgrWndTree::OnRButtonDown(UINT nFlags, CPoint point) {
  CRKTreeBase::OnRButtonDown(nFlags, point);
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  // TVHT_ONITEM covers the icon and the label; clicks on the button, the indent or the space to
  // the right select nothing and are not reported.
  if (!item || !(flags & TVHT_ONITEM)) return;
  // Selected first, so that the manager finds the clicked item focused when the notice arrives.
  SelectItem(item);
  Notify(eNotifyRButton, MAKELPARAM(point.x, point.y));
}

void CThesMgrWndTree::OnContextMenu(CWnd*, CPoint point) {
  // Windows passes (-1, -1) when the menu is called from the keyboard. The menu then belongs to
  // the focused item, at the top centre of its label: a label from 40 to 100 with its top at 64
  // gives (70, 64).
  if (point.x == -1 && point.y == -1) {
    const HTREEITEM focused = GetFocusedItem();
    if (!focused) {
      ::MessageBeep(MB_OK);
      return;
    }
    CRect text;
    GetItemRect(focused, &text, TRUE);
    point = CPoint(text.CenterPoint().x, text.top);
  } else {
    ScreenToClient(&point);
  }
  // The position is in client coordinates of the tree in both cases. Each half of the LPARAM holds
  // 16 bits, so the receiver has to read them as signed values.
  Notify(eNotifyContextMenu, MAKELPARAM(point.x, point.y));
}
