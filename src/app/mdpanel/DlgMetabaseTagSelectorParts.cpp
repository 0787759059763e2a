// The tag selector's parts: the search worker, the list tabs, the result
// tree and the selection list (the dialog itself is in
// DlgMetabaseTagSelector.cpp; see DlgMetabaseTagSelector.h).
#include <algorithm>
#include <cwctype>

#include "base/VXLangString.h"
#include "base/VXXML.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// Searches the metabase for tags on a worker and shows tags in lists and a tree whose rows carry a
// tag id besides their text. Prepare stores the search under a lock, Invoke runs it into m_groups
// and posts a message with the outcome and the run number, so the results themselves stay in the
// delegate. The list tabs fill from the store's definitions or from ids in the settings and hand
// double-clicked tags to the owning dialog. The tree keeps its ids in a map beside the control,
// and the selection list turns the Delete key into the dialog's remove command.
constexpr const char16_t* kTagSelPartsIconMarkup =
    u"<StackPanel HorizontalAlignment='Left' VerticalAlignment='Center' Orientation='Horizontal'><Border "
    u"Margin='2,2,8,2'><Image Source='%ld'></Image></Border><TextBlock VerticalAlignment='Center' "
    u"HorizontalAlignment='Left'>%s</TextBlock></StackPanel>";
constexpr const char16_t* kTagSelPartsPlainMarkup =
    u"<StackPanel HorizontalAlignment='Left' VerticalAlignment='Center' Orientation='Horizontal'><TextBlock "
    u"VerticalAlignment='Center' HorizontalAlignment='Left'>%s</TextBlock></StackPanel>";

// Without a settings store the result is an empty list, so callers can loop over it unchecked.
std::vector<UINT> TagSelPartsStoredIds(const char16_t* key) {
  std::vector<unsigned int> ids;
  if (VXSettingsStore* settings = VXSettingsStore::Instance())
    settings->Get(key, ids, nullptr, settings->GetUserName());
  return std::vector<UINT>(ids.begin(), ids.end());
}

// Folds one UTF-16 unit by the C locale. Both sides of a comparison have to go through it.
char16_t TagSelPartsUpper(char16_t c) { return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c))); }

}  // namespace

// ---- the worker

CDlgMetabaseTagSelectorLoaderDelegate::CDlgMetabaseTagSelectorLoaderDelegate(VXMetabase* store)
    : VXDelegate(u"CDlgMBTagSelectorLoaderDelegate"), m_store(store) {}

CDlgMetabaseTagSelectorLoaderDelegate::~CDlgMetabaseTagSelectorLoaderDelegate() {
  // The owner stops it first; this only makes sure no run outlives it.
  KillAndWait(INFINITE);
  // The members Invoke works on are destroyed right after this body, so the thread must have ended
  // by here.
  WaitForThreadEnd(INFINITE);
}

// Takes the lock that Invoke holds for its whole search, so a call during a run waits until that
// search returns. Calling Kill first signals the search to stop and keeps the wait short.
void CDlgMetabaseTagSelectorLoaderDelegate::Prepare(const CString& groupPattern, const CString& tagPattern,
                                                    UINT options, UINT run, HWND target) {
  VXCriticalSectionLock lock(&m_lock);
  m_target = target;
  m_groupPattern = groupPattern;
  m_tagPattern = tagPattern;
  m_options = options;
  m_run = run;
  // The last run's groups go here; whoever needs them must have taken them before.
  m_groups.clear();
  // A cancel left over from an earlier Kill would otherwise reach the new search too.
  m_cancel.ResetEvent();
}

// Takes no lock on purpose: Invoke holds it while searching, so waiting for it would delay the
// cancel until there was nothing left to cancel. The event is what a search already under way gets
// to see.
void CDlgMetabaseTagSelectorLoaderDelegate::Kill() {
  m_cancel.SetEvent();
  VXDelegate::Kill();
}

// An exception counts as nothing found, and the message is posted all the same, so the target
// hears of a failed run too. Run 7 with groups found posts 1 and 7, without any 0 and 7.
DWORD CDlgMetabaseTagSelectorLoaderDelegate::Invoke() {
  bool found = false;
  UINT run = 0;
  HWND target = nullptr;
  try {
    // The lock ends with the try block, before the message is posted, so the posting thread no
    // longer holds it when the target reacts.
    VXCriticalSectionLock lock(&m_lock);
    // Run number and target are copied under the lock, because a later Prepare may change the
    // members before the message goes out.
    run = m_run;
    target = m_target;
    if (m_store)
      found = m_store->SelectGroups(m_groupPattern, m_tagPattern, m_options, m_groups, m_store->LangID(), &m_cancel);
  } catch (...) {
    found = false;
  }
  ::PostMessageW(target, CDlgMetabaseTagSelector::LoaderMessage(), found ? 1 : 0, static_cast<LPARAM>(run));
  // The selection of tags with data read the database on this thread.
  try {
    // The instance is named by the current thread's id, so this has to happen here and not on the
    // GUI thread. It follows the post, so the target may handle the message before it is done.
    if (m_store && m_store->Database()) m_store->Database()->RemoveInstance(GetCurrentThreadId());
  } catch (...) {
  }
  return found ? 1 : 0;
}

// ---- the list tabs

BEGIN_MESSAGE_MAP(CDlgMBTagSelListWnd, CWnd)
ON_WM_SIZE()
ON_LBN_DBLCLK(CDlgMBTagSelListWnd::kIDList, OnListDblClk)
END_MESSAGE_MAP()

CDlgMBTagSelListWnd::CDlgMBTagSelListWnd(EKind kind, CDlgMetabaseTagSelector* owner) : m_kind(kind), m_owner(owner) {}

const char16_t* CDlgMBTagSelListWnd::SettingsKey() const {
  switch (m_kind) {
    case eKindRecent: return CDlgMetabaseTagSelector::kKeyRecent;
    case eKindFavourites: return CDlgMetabaseTagSelector::kKeyFavourites;
    default: return CDlgMetabaseTagSelector::kKeyStandard;
  }
}

// The window starts hidden and 10 by 10 pixels; the caller sizes and shows it, and OnSize
// stretches the list to fit.
BOOL CDlgMBTagSelListWnd::Create(CWnd* parent, UINT nID) {
  if (!CreateEx(0, nullptr, u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 10, 10), parent, nID)) return FALSE;
  // LBS_NOTIFY is what makes the list report double clicks to OnListDblClk, and LBS_EXTENDEDSEL
  // lets several rows be selected together.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_OWNERDRAWVARIABLE | LBS_EXTENDEDSEL |
                LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
  // The other two kinds keep the order in which Fill adds their rows.
  if (m_kind == eKindFavourites) style |= LBS_SORT;
  CRect client;
  GetClientRect(&client);
  return m_list.Create(style, client, this, kIDList);
}

void CDlgMBTagSelListWnd::OnSize(UINT, int cx, int cy) {
  // WM_SIZE also arrives while CreateEx is still running, before the list exists.
  if (m_list.m_hWnd) m_list.MoveWindow(0, 0, cx, cy);
}

void CDlgMBTagSelListWnd::OnListDblClk() {
  if (!m_owner) return;
  // A double click adds the whole selection, not just the row hit. The ids are a copy, so the loop
  // does not depend on the list's later state.
  for (UINT tag : SelectedTags()) m_owner->AddToSelection(tag);
}

// The text goes into markup, so characters such as & or < in a tag name must be escaped or they
// would be read as markup. A negative icon chooses the layout without an image; 0 still counts as
// an icon.
CString CDlgMBTagSelListWnd::ItemMarkup(const CString& text, LONG icon) {
  const CString escaped = VXXML::EscapeString(text);
  CString markup;
  if (icon < 0)
    markup.Format(kTagSelPartsPlainMarkup, escaped.GetString());
  else
    markup.Format(kTagSelPartsIconMarkup, icon, escaped.GetString());
  return markup;
}

void CDlgMBTagSelListWnd::AddItem(UINT tag, const CString& text, LONG icon) {
  const CString markup = ItemMarkup(text, icon);
  // The text is the sort key too: the favourites sort by it, and a letter typed finds it.
  SMarkupItem* item = MarkupItemCreate(&m_list, markup, text);
  // SelectedTags casts this back to UINT, so ids above 0x7FFFFFFF survive the signed field.
  item->nValue2 = static_cast<LONG>(tag);
  // The item pointer itself is added as the row's data; SelectedTags and CharToItem get it back
  // through GetItemData.
  if (m_list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)) < 0) {
    // Not added: nobody else frees it.
    XTPMarkupReleaseElement(item->pElement);
    delete item;
  }
}

// Rebuilds the list from nothing. A store that is missing or not ready leaves it empty. Redrawing
// is off in between, so no path may return before it is switched on again.
void CDlgMBTagSelListWnd::Fill() {
  if (!m_list.m_hWnd || !m_owner) return;
  VXMetabase* store = m_owner->GetStore();
  CWaitCursor wait;
  m_list.SendMessage(WM_SETREDRAW, FALSE);
  m_list.ResetContent();
  if (store && m_owner->IsStoreReady()) {
    if (m_kind == eKindStandard) {
      // Read so that a list stored there stays read; the store's own
      // definitions are what the list shows.
      TagSelPartsStoredIds(CDlgMetabaseTagSelector::kKeyStandard);
      for (const std::shared_ptr<VXMetabase::STag>& own : store->OrvidaTagDef()) {
        if (!own) continue;
        const CString name = VXLangString::FindByLang(own->names, store->UILangID(), true, own->tag);
        // A tag of class 1 is listed under its alias: oid 900 with aliasOid 12 gives 12, while
        // aliasOid 0 leaves 900.
        const UINT tag = own->tclass == 1 && own->aliasOid ? own->aliasOid : own->oid;
        AddItem(tag, name, CDlgMetabaseTagSelector::ListIcon(own->category));
      }
    } else {
      for (UINT tag : TagSelPartsStoredIds(SettingsKey())) {
        CString name;
        VXMetabase::STag definition;
        // A stored id that no longer yields a name is passed over in the list but not removed from
        // the settings.
        if (!store->GetFormattedTagName(tag, CDlgMetabaseTagSelector::kNameFormat, name) || name.IsEmpty()) continue;
        // A tag with a name but no readable definition is still shown, with the icon of category
        // 1.
        const UINT category = store->GetTag(tag, definition, nullptr, false) ? definition.category : 1;
        AddItem(tag, name, CDlgMetabaseTagSelector::ListIcon(category));
      }
    }
  }
  m_list.SendMessage(WM_SETREDRAW, TRUE);
  m_list.Invalidate();
}

std::vector<UINT> CDlgMBTagSelListWnd::SelectedTags() const {
  std::vector<UINT> tags;
  if (!m_list.m_hWnd) return tags;
  const int count = m_list.GetCount();
  for (int i = 0; i < count; ++i) {
    // GetSel gives a negative value on error, so the test drops failed rows along with unselected
    // ones.
    if (m_list.GetSel(i) <= 0) continue;
    const auto* item = reinterpret_cast<const SMarkupItem*>(m_list.GetItemData(i));
    if (item) tags.push_back(static_cast<UINT>(item->nValue2));
  }
  return tags;
}

// Answers as WM_CHARTOITEM expects: -2 when the selection has been made here, -1 to leave the key
// to the default handling. Case is ignored, and only the first character of the sort text counts.
int CDlgMBTagSelListWnd::CLB::CharToItem(UINT nChar, int nIndex) {
  const int count = GetCount();
  if (count <= 0) return -1;
  const char16_t wanted = TagSelPartsUpper(static_cast<char16_t>(nChar));
  const int start = nIndex >= 0 && nIndex < count ? nIndex : -1;
  // From the item after the caret round to the caret itself.
  for (int step = 1; step <= count; ++step) {
    // With 5 rows and the caret on 3 the order is 4, 0, 1, 2, 3. Without a caret start is -1 and
    // the order is 0 to 4.
    const int index = (start + step + count) % count;
    const auto* item = reinterpret_cast<const SMarkupItem*>(GetItemData(index));
    if (!item) continue;
    const CString& text = item->strSortText;
    if (text.IsEmpty() || TagSelPartsUpper(text[0]) != wanted) continue;
    // Index -1 clears all rows, since selecting one in a multiple selection list leaves the others
    // selected. Moving the caret along makes the same letter typed again go on to the next match.
    SetSel(-1, FALSE);
    SetSel(index, TRUE);
    SetCaretIndex(index);
    return -2;
  }
  return -1;
}

// Control characters such as Backspace and Enter lie below 0x20 and go to the base, as does a
// letter that matches no row. A match ends here, so the base cannot move the selection again.
LRESULT CDlgMBTagSelListWnd::CLB::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam >= 0x20 && CharToItem(static_cast<UINT>(wParam), GetCaretIndex()) == -2) return 0;
  return CMarkupListCtrl::WindowProc(message, wParam, lParam);
}

// ---- the result tree

void CMBTSTree::ClearItems() {
  // The map is keyed by item handles, which mean nothing once the items are deleted, so both are
  // emptied together.
  if (m_hWnd) DeleteAllItems();
  m_items.clear();
}

// A failed insertion returns null and leaves no entry in the map.
HTREEITEM CMBTSTree::AddItem(HTREEITEM parent, const CString& text, int image, UINT id, int type) {
  const HTREEITEM item = InsertItem(text, image, image, parent, TVI_LAST);
  if (item) m_items[item] = SItem{id, type};
  return item;
}

// Null for a handle that AddItem did not record. The pointer leads into the map and is dead after
// ClearItems.
const CMBTSTree::SItem* CMBTSTree::Find(HTREEITEM item) const {
  const auto found = m_items.find(item);
  return found == m_items.end() ? nullptr : &found->second;
}

// Selected rows of other types are left out, because their ids are not tag ids.
std::vector<UINT> CMBTSTree::SelectedTags() const {
  std::vector<HTREEITEM> items;
  GetSelectedItems(items);
  std::vector<UINT> tags;
  for (HTREEITEM item : items)
    if (const SItem* entry = Find(item); entry && entry->type == eTypeTag) tags.push_back(entry->id);
  return tags;
}

// ---- the selection list

LRESULT CLBResult::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // With nothing selected the key goes on to the list's own handling.
  if (message == WM_KEYDOWN && wParam == VK_DELETE && GetSelCount() > 0) {
    // Posted rather than sent, so the rows are removed only after the list has finished with this
    // key. The message looks like a click on the remove button.
    if (CWnd* dialog = GetParent())
      dialog->PostMessage(WM_COMMAND, MAKEWPARAM(CDlgMetabaseTagSelector::kIDRemove, BN_CLICKED), 0);
    return 0;
  }
  return CRKListBox::WindowProc(message, wParam, lParam);
}
