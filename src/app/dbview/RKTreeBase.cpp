// CRKTreeBase: the walk that fills children on demand, the text search,
// the visitor walk, the selected items, the branch collapse key and the
// message-string handlers.
#include "src/app/dbview/RKTreeBase.h"

#include <algorithm>

#include "gui/VXGUIKeyboard.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "win32/Crt.h"

// Searches and walks a tree whose branches may be filled only when a walk reaches them. FindNext
// picks the start, FindItem resets the state of the run, and FindFrom steps with NextItem or
// PrevItem, which load a branch before entering it. A cancelled load also comes back as a null
// item, so m_bRunCancelled must be checked before null is taken for the end of the tree.
BEGIN_MESSAGE_MAP(CRKTreeBase, CXTPCommandBarsSiteBase<CXTPTreeCtrl>)
ON_WM_KEYDOWN()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
END_MESSAGE_MAP()

CRKTreeBase::~CRKTreeBase() = default;

bool CRKTreeBase::CFCollapse::operator()(CRKTreeBase* pTree, HTREEITEM hItem) {
  // TVE_COLLAPSE alone keeps the child items, so a recursive walk can still go down into the
  // branch just collapsed.
  pTree->Expand(hItem, TVE_COLLAPSE);
  return true;
}

void CRKTreeBase::UpdateCommandBars() { SetupCommandBars(GetCommandBars()); }

void CRKTreeBase::SetupCommandBars(CXTPCommandBars* pCommandBars) { CRKCommandBarsSiteBase::SetupCommandBars(pCommandBars); }

// ---- the walk

bool CRKTreeBase::LoadChildrenOf(HTREEITEM hItem) {
  LoadChildItems(hItem, false);
  // Outside a search the answer is true, so a direct call of NextItem or LastDescendant is not
  // stopped by a flag left from a cancelled run.
  return !m_bFinding || FindMayGoOn();
}

HTREEITEM CRKTreeBase::NextItem(HTREEITEM hItem) {
  if (ItemHasChildren(hItem)) {
    if (!LoadChildrenOf(hItem)) return nullptr;
    if (HTREEITEM child = GetChildItem(hItem)) return child;
  }
  // Also reached when an item claims children but loading gave none. The climb starts at the item
  // itself, so the last child of a branch leads to the branch's next sibling, and the last item of
  // the tree to null.
  for (HTREEITEM at = hItem; at; at = GetParentItem(at))
    if (HTREEITEM next = GetNextSiblingItem(at)) return next;
  return nullptr;
}

HTREEITEM CRKTreeBase::PrevItem(HTREEITEM hItem) {
  if (HTREEITEM previous = GetPrevSiblingItem(hItem)) return LastDescendant(previous);
  return GetParentItem(hItem);
}

HTREEITEM CRKTreeBase::LastDescendant(HTREEITEM hItem) {
  HTREEITEM at = hItem;
  if (!at)
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) at = root;
  while (at && ItemHasChildren(at)) {
    if (!LoadChildrenOf(at)) return nullptr;
    HTREEITEM last = nullptr;
    for (HTREEITEM child = GetChildItem(at); child; child = GetNextSiblingItem(child)) last = child;
    // An item that claims children but has none after loading is itself the deepest one.
    if (!last) break;
    at = last;
  }
  return at;
}

// ---- the search

HTREEITEM CRKTreeBase::FindNext(LPCWSTR lpszText, bool bDown, bool bCaseSensitive, bool bWholeWord) {
  m_bFindCancelled = false;
  const CString text(lpszText ? lpszText : u"");
  const bool same = bCaseSensitive ? text.Compare(m_strLastSearch) == 0 : text.CompareNoCase(m_strLastSearch) == 0;
  // Forgetting the hit makes a new text test the caret item first. With case sensitivity on, going
  // from "Abc" to "abc" counts as a new text; with it off, it does not.
  if (!same) m_hLastFound = nullptr;
  m_strLastSearch = text;
  const HTREEITEM caret = GetSelectedItem();
  HTREEITEM start = caret;
  if (caret && caret == m_hLastFound)
    start = bDown ? CXTPTreeBase::GetNextItem(caret) : CXTPTreeBase::GetPrevItem(caret);
  if (!start) start = CXTPTreeBase::GetNextItem(nullptr);
  m_hLastFound = FindItem(text, bCaseSensitive, bDown, bWholeWord, start);
  return m_hLastFound;
}

HTREEITEM CRKTreeBase::FindItem(LPCWSTR lpszSearch, BOOL bCaseSensitive, BOOL bDownDir, BOOL bWholeWord, HTREEITEM hItem) {
  m_strLastSearch = lpszSearch ? lpszSearch : u"";
  if (m_strLastSearch.IsEmpty()) return nullptr;
  HTREEITEM start = hItem ? hItem : GetSelectedItem();
  if (!start) start = GetRootItem();
  if (!start) return nullptr;
  CString search = m_strLastSearch;
  if (!bCaseSensitive) search.MakeLower();
  CWaitCursor wait;
  m_bFinding = true;
  m_bRunCancelled = false;
  m_tFindNoted = ::GetTickCount64();
  const HTREEITEM found = FindFrom(start, search, bCaseSensitive != FALSE, bDownDir != FALSE, bWholeWord != FALSE);
  m_bFinding = false;
  return found;
}

HTREEITEM CRKTreeBase::FindFrom(HTREEITEM hStart, const CString& strSearch, bool bCaseSensitive, bool bDown,
                                bool bWholeWord) {
  bool firstPass = true, wrapped = false;
  for (HTREEITEM at = hStart; at;) {
    // The start is tested once, on the first pass; meeting it again means a full round. Searching
    // down from B in the roots A, B, C tests B, C, A and stops at B.
    if (at == hStart && !firstPass) return nullptr;
    if (!FindMayGoOn()) return nullptr;
    firstPass = false;
    CString text = GetItemText(at);
    if (!bCaseSensitive) text.MakeLower();
    if (FindMatches(text, strSearch, bWholeWord) && IsFindValid(at)) return at;
    HTREEITEM next = bDown ? NextItem(at) : PrevItem(at);
    // Must come before the wrap: a cancelled step also gives null and would otherwise restart the
    // search at the other end.
    if (m_bRunCancelled) return nullptr;
    if (!next) {
      // A second end of the tree stops the loop even if the start item is never met again.
      if (wrapped) return nullptr;
      wrapped = true;
      next = bDown ? GetRootItem() : LastDescendant(nullptr);
      if (m_bRunCancelled) return nullptr;
    }
    at = next;
    if (at) LoadChildItems(at, false);
  }
  return nullptr;
}

// An occurrence counts as a word when neither neighbour is a letter or
// '_'; otherwise the search goes on after it.
bool CRKTreeBase::FindMatches(CString strText, const CString& strSearch, bool bWholeWord) {
  const int length = strSearch.GetLength();
  for (int at = strText.Find(strSearch); at >= 0; at = strText.Find(strSearch)) {
    if (!bWholeWord) return true;
    // Digits are not word characters here: "cat" is a whole word in "cat2" but not in "cat_2".
    const auto wordChar = [](char16_t c) { return iswalpha(c) != 0 || c == u'_'; };
    const bool before = at > 0 && wordChar(strText[at - 1]);
    const bool after = at + length < strText.GetLength() && wordChar(strText[at + length]);
    if (!before && !after) return true;
    strText = strText.Right(strText.GetLength() - at - length);
  }
  return false;
}

bool CRKTreeBase::FindMayGoOn() {
  if (m_bRunCancelled) return false;
  if (::GetTickCount64() - m_tFindNoted <= kContinueFindPeriod) return true;
  if (!ContinueFind()) {
    // The run flag stops this search at every level; the other outlives it, so that callers can
    // tell a cancel from no match.
    m_bFindCancelled = m_bRunCancelled = true;
    return false;
  }
  // Noted after the answer, so time spent inside ContinueFind does not count towards the next
  // period.
  m_tFindNoted = ::GetTickCount64();
  return true;
}

// ---- visiting, the selection and the keys

bool CRKTreeBase::ForEachItem(HTREEITEM hItem, CFECFunctor& visitor, bool bRecursive) {
  // The next sibling is read only after the visit, so a visitor must not delete the item it is
  // given. An item is visited before its own children.
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) {
    if (!visitor(this, child)) return false;
    if (bRecursive && !ForEachItem(child, visitor, true)) return false;
  }
  return true;
}

void CRKTreeBase::GetSelectedItems(std::vector<HTREEITEM>& items, bool bIncludeFocused) const {
  CXTPTreeBase::GetSelectedItems(items);
  const HTREEITEM focused = GetFocusedItem();
  if (bIncludeFocused && focused && std::find(items.begin(), items.end(), focused) == items.end())
    items.insert(items.begin(), focused);
}

// Ctrl with keypad * collapses the branches below the focused item, which
// keeps its own state; keypad * alone expands all, as every tree does.
void CRKTreeBase::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_MULTIPLY && VXGUIKeyboard::CTRLPressed()) {
    if (HTREEITEM focused = GetFocusedItem()) {
      CFCollapse collapse;
      ForEachItem(focused, collapse, true);
    }
    // The key is used up even without a focused item, so the base never sees it as a plain keypad
    // *.
    return;
  }
  CXTPCommandBarsSiteBase<CXTPTreeCtrl>::OnKeyDown(nChar, nRepCnt, nFlags);
}

LRESULT CRKTreeBase::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  CRKCommandBarsSiteBase::ShowMessageText(
      CRKCommandBarsSiteBase::MessageStringOf(static_cast<UINT>(wParam), reinterpret_cast<LPCWSTR>(lParam)).GetString());
  return 0;
}

LRESULT CRKTreeBase::OnPopMessageString(WPARAM, LPARAM) {
  CRKCommandBarsSiteBase::ShowMessageText(nullptr);
  return 0;
}
