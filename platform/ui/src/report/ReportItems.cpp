// The report control's data (ui/XTPReportControl.h): items and their text,
// number and date kinds, edit options, records, columns with their sort
// order, rows, the selected rows and the paint manager. The control itself
// is in ReportControl.cpp.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <string>
#include <string_view>

#include "ui/XTPReportControl.h"
#include "win32/CrtStrftime.h"
#include "win32/TextConv.h"

namespace {

// RGB() leaves the top byte zero, so no colour made with it equals this value. Black, which is 0,
// can therefore be set explicitly and still be told apart from "no colour set".
constexpr COLORREF kReportItemsDefaultColor = static_cast<COLORREF>(0xFF000000u);
// The kinds' default formats; an item keeps a format of its own only when
// given one, so that 100,000 items do not each hold a copy.
constexpr const char16_t* kReportItemsNumberFormat = u"%g";
constexpr const char16_t* kReportItemsDateFormat = u"%Y-%m-%d %H:%M:%S";
// Records are filled with a few items each: room for them at the first.
constexpr size_t kReportItemsPerRecord = 8;

// The format given, or none for the default.
CString ReportItemsOwnFormat(LPCWSTR format, const char16_t* fallback) {
  // Empty stands for "use the default" in the number and date items. Null and a format equal to
  // the default both give empty: for a number "%g" is not stored, while "%.2f" is.
  return format && std::u16string_view(format) != fallback ? CString(format) : CString();
}

// Compare methods return int, and casting a difference to int would lose fractions: 0.4 would
// become 0, "equal", where this gives 1. A NaN fails both tests and gives 0.
int ReportItemsSign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

}  // namespace

XTP_REPORTRECORDITEM_ARGS::XTP_REPORTRECORDITEM_ARGS(CXTPReportControl* control, CXTPReportRow* row,
                                                     CXTPReportColumn* column)
    : pControl(control), pRow(row), pColumn(column) {
  // The item is looked up only when row, record and column are all there. It can still come out
  // null, when the record has no item at the column's item index.
  if (row && row->GetRecord() && column) pItem = row->GetRecord()->GetItem(column);
}

// ---- edit options
CXTPReportRecordItemConstraint* CXTPReportRecordItemConstraints::GetAt(int nIndex) const {
  // A negative or too large index gives null instead of reading outside the list. The other GetAt
  // methods and GetItem keep the same rule, so callers must test the result.
  return nIndex >= 0 && nIndex < GetCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

// The edit options own the constraint, and the caller gets a plain pointer for reading or changing
// it. The list holds owning pointers, so that address stays good when more constraints are added.
CXTPReportRecordItemConstraint* CXTPReportRecordItemEditOptions::AddConstraint(LPCWSTR lpszConstraint,
                                                                               DWORD_PTR dwData) {
  auto constraint = std::make_unique<CXTPReportRecordItemConstraint>();
  constraint->m_strConstraint = lpszConstraint ? lpszConstraint : u"";
  constraint->m_dwData = dwData;
  // Taken before the push, so the index equals the position the constraint is about to get: 0 for
  // the first, 1 for the second.
  constraint->m_nIndex = m_constraints.GetCount();
  m_constraints.m_items.push_back(std::move(constraint));
  return m_constraints.m_items.back().get();
}

// A linear search where the first match wins: of two constraints added with the same data, the
// later one is never found here.
CXTPReportRecordItemConstraint* CXTPReportRecordItemEditOptions::FindConstraint(DWORD_PTR dwData) const {
  for (const auto& c : m_constraints.m_items)
    if (c->m_dwData == dwData) return c.get();
  return nullptr;
}

// Null is looked up as empty text, matching how AddConstraint stores a null.
CXTPReportRecordItemConstraint* CXTPReportRecordItemEditOptions::FindConstraint(LPCWSTR lpszConstraint) const {
  for (const auto& c : m_constraints.m_items)
    if (c->m_strConstraint == (lpszConstraint ? lpszConstraint : u"")) return c.get();
  return nullptr;
}

// ---- items
CXTPReportRecordItem::CXTPReportRecordItem() = default;
CXTPReportRecordItem::~CXTPReportRecordItem() = default;

CString CXTPReportRecordItem::GetCaption(CXTPReportColumn*) { return m_strCaption; }

void CXTPReportRecordItem::SetCaption(LPCWSTR lpszCaption) {
  m_strCaption = lpszCaption ? lpszCaption : u"";
  Changed();
}

// Items order by their displayed text, without regard to case. An item sorts after a missing one.
// The number and date kinds fall back to this when the other item is of a different kind.
int CXTPReportRecordItem::Compare(CXTPReportColumn* pColumn, CXTPReportRecordItem* pItem) {
  if (!pItem) return 1;
  return GetCaption(pColumn).CollateNoCase(pItem->GetCaption(pColumn));
}

void CXTPReportRecordItem::SetEditable(BOOL bEditable) { m_bEditable = bEditable != FALSE; }

void CXTPReportRecordItem::HasCheckbox(BOOL bHasCheckbox) {
  m_bHasCheckbox = bHasCheckbox != FALSE;
  Changed();
}

void CXTPReportRecordItem::SetChecked(BOOL bChecked) {
  m_bChecked = bChecked != FALSE;
  Changed();
}

// Colours, font, alignment and tooltip live in a separate block made by the first setter that
// needs it, so a plain item carries only a null pointer. The getters must not call this, or merely
// painting would allocate a block for each item. The new block starts with default colours, no
// font and alignment -1.
CXTPReportRecordItem::Look& CXTPReportRecordItem::OwnLook() {
  if (!m_pLook) m_pLook.reset(new Look{kReportItemsDefaultColor, kReportItemsDefaultColor, nullptr, -1, CString()});
  return *m_pLook;
}

COLORREF CXTPReportRecordItem::GetTextColor() const { return m_pLook ? m_pLook->text : kReportItemsDefaultColor; }

COLORREF CXTPReportRecordItem::GetBackgroundColor() const {
  return m_pLook ? m_pLook->background : kReportItemsDefaultColor;
}

void CXTPReportRecordItem::SetTextColor(COLORREF clrText) {
  OwnLook().text = clrText;
  Changed();
}

void CXTPReportRecordItem::SetBackgroundColor(COLORREF clrBackground) {
  OwnLook().background = clrBackground;
  Changed();
}

// Only the pointer is kept and the font is not owned here, so the caller must keep it alive for as
// long as the item may use it.
void CXTPReportRecordItem::SetFont(CFont* pFont) {
  OwnLook().font = pFont;
  Changed();
}

void CXTPReportRecordItem::SetAlignment(int nAlignment) {
  OwnLook().alignment = nAlignment;
  Changed();
}

void CXTPReportRecordItem::SetTooltip(LPCWSTR lpszTooltip) { OwnLook().tooltip = lpszTooltip ? lpszTooltip : u""; }

// The item's own options come first, then the column's, and only a call without a column creates
// own ones. Once created, they hide the column's options from then on. What is returned for a
// column is shared, so a constraint added to it serves the other items of that column too.
CXTPReportRecordItemEditOptions* CXTPReportRecordItem::GetEditOptions(CXTPReportColumn* pColumn) {
  if (m_pEditOptions) return m_pEditOptions.get();
  // Asked with its column: the column's options serve the item.
  if (pColumn) return pColumn->GetEditOptions();
  m_pEditOptions = std::make_unique<CXTPReportRecordItemEditOptions>();
  return m_pEditOptions.get();
}

// Found by searching the record, so the cost grows with the number of items. An item not yet added
// to a record gives -1.
int CXTPReportRecordItem::GetIndex() const { return m_pRecord ? m_pRecord->IndexOf(this) : -1; }

// Setters call this after storing the new state. Nothing is told while the item has no record or
// the record no control, so items can be filled in freely before they are added.
void CXTPReportRecordItem::Changed() {
  if (m_pRecord && m_pRecord->m_pControl) m_pRecord->m_pControl->OnItemChanged(m_pRecord);
}

void CXTPReportRecordItem::OnDblClick(XTP_REPORTRECORDITEM_CLICKARGS* pClickArgs) {
  if (pClickArgs && pClickArgs->pControl) pClickArgs->pControl->EditItem(pClickArgs);
}

void CXTPReportRecordItem::OnBeginEdit(XTP_REPORTRECORDITEM_ARGS*) {}

// Ends an edit either way: without bApply the item is left untouched. Otherwise the cell and text
// come from the control's m_ending and m_endingText, which must be filled before this call, and
// OnValidateEdit can still refuse the text.
void CXTPReportRecordItem::OnCancelEdit(CXTPReportControl* pControl, BOOL bApply) {
  if (!pControl || !bApply) return;
  // A copy, so the handlers below work on their own arguments and not on the control's member.
  XTP_REPORTRECORDITEM_ARGS args = pControl->m_ending;
  if (OnValidateEdit(&args)) OnEditChanged(&args, pControl->m_endingText);
}

BOOL CXTPReportRecordItem::OnValidateEdit(XTP_REPORTRECORDITEM_ARGS*) { return TRUE; }

void CXTPReportRecordItem::OnEditChanged(XTP_REPORTRECORDITEM_ARGS* pItemArgs, LPCWSTR szText) {
  // Stored before the parent is told, so a handler of the notification reads the new value.
  SetValueText(szText);
  if (pItemArgs && pItemArgs->pControl)
    pItemArgs->pControl->SendMessageToParent(pItemArgs->pRow, this, pItemArgs->pColumn, XTP_NM_REPORT_VALUECHANGED);
}

// Picking a constraint goes the same way as typed text: its string is parsed or stored by
// SetValueText, and the parent gets the same notification.
void CXTPReportRecordItem::OnConstraintChanged(XTP_REPORTRECORDITEM_ARGS* pItemArgs,
                                               CXTPReportRecordItemConstraint* pConstraint) {
  if (pConstraint) OnEditChanged(pItemArgs, pConstraint->m_strConstraint);
}

void CXTPReportRecordItem::SetValueText(LPCWSTR szText) { SetCaption(szText); }

// ---- text
CXTPReportRecordItemText::CXTPReportRecordItemText(LPCWSTR szText) : m_strText(szText ? szText : u"") {}

// A caption set explicitly wins over the value. Setting it to empty text brings the value back,
// since empty means "no caption"; the number and date items follow the same rule.
CString CXTPReportRecordItemText::GetCaption(CXTPReportColumn* pColumn) {
  return m_strCaption.IsEmpty() ? m_strText : CXTPReportRecordItem::GetCaption(pColumn);
}

void CXTPReportRecordItemText::SetValue(LPCWSTR szText) {
  m_strText = szText ? szText : u"";
  // The value shows from now on, not a caption set before.
  m_strCaption.Empty();
  Changed();
}

// ---- numbers
CXTPReportRecordItemNumber::CXTPReportRecordItemNumber(double dValue, LPCWSTR strFormat)
    : m_dValue(dValue), m_strFormat(ReportItemsOwnFormat(strFormat, kReportItemsNumberFormat)) {}

CString CXTPReportRecordItemNumber::GetCaption(CXTPReportColumn* pColumn) {
  if (!m_strCaption.IsEmpty()) return CXTPReportRecordItem::GetCaption(pColumn);
  CString text;
  // The format is applied printf style to one double, so a custom format must take exactly that.
  // With the default, 2.50 shows as "2.5".
  text.Format(m_strFormat.IsEmpty() ? kReportItemsNumberFormat : m_strFormat.GetString(), m_dValue);
  return text;
}

// Two numbers compare by value, so 9 comes before 10, where their captions as text would put "10"
// first. A null or another kind of item makes the cast null and goes to the base comparison.
int CXTPReportRecordItemNumber::Compare(CXTPReportColumn* pColumn, CXTPReportRecordItem* pItem) {
  if (auto* number = dynamic_cast<CXTPReportRecordItemNumber*>(pItem))
    return ReportItemsSign(m_dValue - number->m_dValue);
  return CXTPReportRecordItem::Compare(pColumn, pItem);
}

void CXTPReportRecordItemNumber::SetValue(double dValue) {
  m_dValue = dValue;
  // Without this a caption set earlier would keep hiding the new number.
  m_strCaption.Empty();
  Changed();
}

void CXTPReportRecordItemNumber::SetFormatString(LPCWSTR strFormat) {
  m_strFormat = ReportItemsOwnFormat(strFormat, kReportItemsNumberFormat);
  Changed();
}

void CXTPReportRecordItemNumber::SetValueText(LPCWSTR szText) {
  // Kept in a named variable because end points into its buffer and is compared after the parse.
  const std::string utf8 = plat::ToUtf8(szText ? szText : u"");
  char* end = nullptr;
  const double value = std::strtod(utf8.c_str(), &end);
  // strtod leaves end at the start when it finds no number, so "abc" or empty text keeps the old
  // value. Trailing text is ignored: "12 pcs" sets 12.
  if (end == utf8.c_str()) return;
  SetValue(value);
}

// ---- dates
CXTPReportRecordItemDateTime::CXTPReportRecordItemDateTime(COleDateTime odtValue) : m_odtValue(odtValue) {}

CString CXTPReportRecordItemDateTime::GetCaption(CXTPReportColumn* pColumn) {
  if (!m_strCaption.IsEmpty()) return CXTPReportRecordItem::GetCaption(pColumn);
  SYSTEMTIME st{};
  // An invalid or null date shows as an empty cell.
  if (m_odtValue.GetStatus() != COleDateTime::valid || !m_odtValue.GetAsSystemTime(st)) return CString();
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. Day of the
  // month needs no shift, and both structures count weekdays from Sunday as 0.
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  tm.tm_wday = st.wDayOfWeek;
  // GetDayOfYear starts at 1 for January 1st, tm_yday at 0.
  tm.tm_yday = m_odtValue.GetDayOfYear() - 1;
  char16_t buffer[256] = {};
  // Zero means the result did not fit into 256 characters with its terminator, or was empty. The
  // buffer's content is not to be relied on then, so an empty caption is returned.
  if (wcsftime(buffer, 256, m_strFormat.IsEmpty() ? kReportItemsDateFormat : m_strFormat.GetString(), &tm) == 0)
    return CString();
  return CString(buffer);
}

int CXTPReportRecordItemDateTime::Compare(CXTPReportColumn* pColumn, CXTPReportRecordItem* pItem) {
  auto* other = dynamic_cast<CXTPReportRecordItemDateTime*>(pItem);
  if (!other) return CXTPReportRecordItem::Compare(pColumn, pItem);
  const bool mine = m_odtValue.GetStatus() == COleDateTime::valid;
  const bool theirs = other->m_odtValue.GetStatus() == COleDateTime::valid;
  // Invalid dates sort before valid ones and equal each other: valid against invalid gives 1 - 0 =
  // 1, both invalid 0 - 0 = 0.
  if (!mine || !theirs) return (mine ? 1 : 0) - (theirs ? 1 : 0);
  // As doubles the dates count days, so a six-hour gap is 0.25. Taking the sign keeps it from
  // rounding to "equal".
  return ReportItemsSign(static_cast<double>(m_odtValue) - static_cast<double>(other->m_odtValue));
}

void CXTPReportRecordItemDateTime::SetValue(const COleDateTime& odtValue) {
  m_odtValue = odtValue;
  m_strCaption.Empty();
  Changed();
}

void CXTPReportRecordItemDateTime::SetFormatString(LPCWSTR strFormat) {
  m_strFormat = ReportItemsOwnFormat(strFormat, kReportItemsDateFormat);
  Changed();
}

// ---- records
CXTPReportRecord::CXTPReportRecord() = default;
CXTPReportRecord::~CXTPReportRecord() = default;

// The record takes ownership of the item on success. Null, or an item that already has a record,
// is refused with a null result and stays with whoever held it, so one item never gets two owners.
CXTPReportRecordItem* CXTPReportRecord::AddItem(CXTPReportRecordItem* pItem) {
  if (!pItem || pItem->m_pRecord) return nullptr;
  pItem->m_pRecord = this;
  // Reserved with the first item, so a record that stays empty allocates nothing here.
  if (m_items.empty()) m_items.reserve(kReportItemsPerRecord);
  m_items.emplace_back(pItem);
  if (m_pControl) m_pControl->OnItemChanged(this);
  return pItem;
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(int nIndex) const {
  return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

// Goes by the column's item index, not its position on screen, so dragging columns into another
// order leaves the records untouched.
CXTPReportRecordItem* CXTPReportRecord::GetItem(CXTPReportColumn* pColumn) const {
  return pColumn ? GetItem(pColumn->GetItemIndex()) : nullptr;
}

int CXTPReportRecord::IndexOf(const CXTPReportRecordItem* pItem) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == pItem) return static_cast<int>(i);
  return -1;
}

CXTPReportRecord* CXTPReportRecords::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_records[static_cast<size_t>(nIndex)].get() : nullptr;
}

// ---- columns
CXTPReportColumn::CXTPReportColumn(int nItemIndex, LPCWSTR strName, int nWidth, BOOL bAutoSize, int, BOOL bSortable,
                                   BOOL bVisible)
    : m_nItemIndex(nItemIndex),
      m_strName(strName ? strName : u""),
      m_nWidth(std::max(nWidth, 0)),
      m_bAutoSize(bAutoSize),
      m_bSortable(bSortable),
      m_bVisible(bVisible) {}

CXTPReportColumn::~CXTPReportColumn() = default;

void CXTPReportColumn::SetCaption(LPCWSTR strName) {
  m_strName = strName ? strName : u"";
  if (m_pControl) m_pControl->Invalidate(FALSE);
}

// Returns the width before the call. The new one is never below the minimum: asking for 30 with a
// minimum of 50 gives 50. The control is told only when the stored width really changes.
int CXTPReportColumn::SetWidth(int nWidth) {
  const int old = m_nWidth;
  m_nWidth = std::max(nWidth, m_nMinWidth);
  if (m_pControl && old != m_nWidth) m_pControl->OnColumnsChanged();
  return old;
}

void CXTPReportColumn::SetMinWidth(int nMinWidth) {
  m_nMinWidth = std::max(nMinWidth, 0);
  // Raising the minimum above the current width widens the column at once, 60 to 80 for a minimum
  // of 80. Lowering it leaves the width alone.
  if (m_nWidth < m_nMinWidth) SetWidth(m_nMinWidth);
}

void CXTPReportColumn::SetAlignment(int nAlignment) {
  m_nAlignment = nAlignment;
  if (m_pControl) m_pControl->OnColumnsChanged();
}

void CXTPReportColumn::SetVisible(BOOL bVisible) {
  if (m_bVisible == bVisible) return;
  m_bVisible = bVisible;
  if (m_pControl) m_pControl->OnColumnsChanged();
}

// The position among the control's columns, which ChangeColumnOrder can change, unlike the item
// index. A column without a control gives -1.
int CXTPReportColumn::GetIndex() const { return m_pControl ? m_pControl->GetColumns()->IndexOf(this) : -1; }

BOOL CXTPReportColumn::IsSorted() const {
  return m_pControl && m_pControl->GetColumns()->GetSortOrder()->IndexOf(this) >= 0;
}

CXTPReportColumn* CXTPReportColumnOrder::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_columns[static_cast<size_t>(nIndex)] : nullptr;
}

// Accepts only columns that the owning collection holds, since the order keeps plain pointers to
// them. Adding a column again changes its direction but keeps its place among the sort keys.
BOOL CXTPReportColumnOrder::Add(CXTPReportColumn* pColumn, BOOL bSortIncreasing) {
  if (!pColumn || !m_pColumns || m_pColumns->IndexOf(pColumn) < 0) return FALSE;
  pColumn->m_bSortIncreasing = bSortIncreasing;
  if (IndexOf(pColumn) < 0) m_columns.push_back(pColumn);
  return TRUE;
}

int CXTPReportColumnOrder::IndexOf(const CXTPReportColumn* pColumn) const {
  const auto it = std::find(m_columns.begin(), m_columns.end(), pColumn);
  return it == m_columns.end() ? -1 : static_cast<int>(it - m_columns.begin());
}

// Takes the column out of the sort order only; the column itself belongs to CXTPReportColumns and
// lives on.
void CXTPReportColumnOrder::RemoveAt(int nIndex) {
  if (nIndex >= 0 && nIndex < GetCount()) m_columns.erase(m_columns.begin() + nIndex);
}

// The sort order needs its collection to check membership; without this link its Add refuses every
// column.
CXTPReportColumns::CXTPReportColumns() { m_sortOrder.m_pColumns = this; }

CXTPReportColumn* CXTPReportColumns::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_columns[static_cast<size_t>(nIndex)].get() : nullptr;
}

int CXTPReportColumns::GetVisibleColumnsCount() const {
  return static_cast<int>(
      std::count_if(m_columns.begin(), m_columns.end(), [](const auto& c) { return c->IsVisible(); }));
}

// Searches by item index, not by position. If several columns show the same item, the first in the
// current order is returned.
CXTPReportColumn* CXTPReportColumns::Find(int nItemIndex) const {
  for (const auto& c : m_columns)
    if (c->GetItemIndex() == nItemIndex) return c.get();
  return nullptr;
}

int CXTPReportColumns::IndexOf(const CXTPReportColumn* pColumn) const {
  for (size_t i = 0; i < m_columns.size(); ++i)
    if (m_columns[i].get() == pColumn) return static_cast<int>(i);
  return -1;
}

BOOL CXTPReportColumns::ChangeColumnOrder(int nNewOrder, CXTPReportColumn* pColumn) {
  const int from = IndexOf(pColumn);
  if (from < 0) return FALSE;
  // The count is at least 1 here because the column was found, so the bounds of the clamp are in
  // order.
  const int to = std::clamp(nNewOrder, 0, GetCount() - 1);
  // Moved out before the erase, which would otherwise destroy the column.
  std::unique_ptr<CXTPReportColumn> moving = std::move(m_columns[static_cast<size_t>(from)]);
  m_columns.erase(m_columns.begin() + from);
  // The target is the final position, counted after the removal: with A, B, C, D, moving A to 2
  // gives B, C, A, D. The highest allowed target equals the size after the erase, which inserts at
  // the end.
  m_columns.insert(m_columns.begin() + to, std::move(moving));
  if (m_pControl) m_pControl->OnColumnsChanged();
  return TRUE;
}

void CXTPReportColumns::Clear() {
  // Emptied before the columns are destroyed, so that it never holds pointers to deleted ones.
  m_sortOrder.Clear();
  m_columns.clear();
  if (!m_pControl) return;
  m_pControl->m_defaultColumns.clear();
  m_pControl->OnColumnsChanged();
}

// ---- rows
BOOL CXTPReportRow::IsSelected() const { return m_pControl && m_pControl->m_selectedRows.Contains(this); }

// Goes through the selected rows collection, so the index list stays sorted and free of
// duplicates. A row without a control cannot be selected.
void CXTPReportRow::SetSelected(BOOL bSelected) {
  if (!m_pControl) return;
  if (bSelected)
    m_pControl->m_selectedRows.Add(this);
  else
    m_pControl->m_selectedRows.Remove(this);
}

BOOL CXTPReportRow::IsFocused() const { return m_pControl && m_pControl->GetFocusedRow() == this; }

CRect CXTPReportRow::GetRect() const {
  return m_pControl ? m_pControl->CellRect(const_cast<CXTPReportRow*>(this), nullptr) : CRect();
}

// The result points into the row storage itself, so it holds only until the rows are rebuilt.
CXTPReportRow* CXTPReportRows::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? const_cast<CXTPReportRow*>(&m_rows[static_cast<size_t>(nIndex)])
                                            : nullptr;
}

CXTPReportRow* CXTPReportRows::Find(const CXTPReportRecord* pRecord) const {
  if (!pRecord) return nullptr;
  for (const CXTPReportRow& row : m_rows)
    if (row.m_pRecord == pRecord) return const_cast<CXTPReportRow*>(&row);
  return nullptr;
}

bool CXTPReportRows::Contains(const CXTPReportRow* pRow) const {
  if (!pRow || m_rows.empty()) return false;
  // Compared as addresses only: a stale pointer is never read.
  const auto address = reinterpret_cast<uintptr_t>(pRow);
  const auto first = reinterpret_cast<uintptr_t>(m_rows.data());
  const auto end = reinterpret_cast<uintptr_t>(m_rows.data() + m_rows.size());
  // The remainder rejects an address inside the range that is not the start of a row.
  return address >= first && address < end && (address - first) % sizeof(CXTPReportRow) == 0;
}

// ---- the selected rows: row indexes kept sorted by the control
int CXTPReportSelectedRows::GetCount() const {
  return m_pControl ? static_cast<int>(m_pControl->m_selection.size()) : 0;
}

CXTPReportRow* CXTPReportSelectedRows::GetAt(int nIndex) const {
  if (!m_pControl || nIndex < 0 || nIndex >= GetCount()) return nullptr;
  // The selection stores row indexes, not pointers, so each one is turned into a row here.
  return m_pControl->m_rows.GetAt(m_pControl->m_selection[static_cast<size_t>(nIndex)]);
}

BOOL CXTPReportSelectedRows::Contains(const CXTPReportRow* pRow) const {
  // Membership is tested first because GetIndex below reads the row, which a stale pointer must
  // not reach.
  if (!m_pControl || !m_pControl->m_rows.Contains(pRow)) return FALSE;
  const auto& selection = m_pControl->m_selection;
  // Relies on the selection being sorted by row index.
  return std::binary_search(selection.begin(), selection.end(), pRow->GetIndex()) ? TRUE : FALSE;
}

// Replaces the whole selection with this one row, where Add keeps the others.
void CXTPReportSelectedRows::Select(CXTPReportRow* pRow) {
  if (!m_pControl || !m_pControl->m_rows.Contains(pRow)) return;
  m_pControl->ChangeSelection({pRow->GetIndex()});
}

void CXTPReportSelectedRows::Add(CXTPReportRow* pRow) {
  if (!m_pControl || !m_pControl->m_rows.Contains(pRow) || Contains(pRow)) return;
  // Edited as a copy, so the control's own list changes only through ChangeSelection.
  std::vector<int> selection = m_pControl->m_selection;
  // Inserts in sorted place, as the binary searches need: adding row 6 to 2, 5, 9 gives 2, 5, 6,
  // 9. The Contains test above keeps the index from entering twice.
  selection.insert(std::upper_bound(selection.begin(), selection.end(), pRow->GetIndex()), pRow->GetIndex());
  m_pControl->ChangeSelection(std::move(selection));
}

void CXTPReportSelectedRows::Remove(CXTPReportRow* pRow) {
  if (!m_pControl || !Contains(pRow)) return;
  std::vector<int> selection = m_pControl->m_selection;
  // lower_bound gives the first index not below the row's, which is the row's own only because
  // Contains has just confirmed it. Without that check another row could be dropped, or the end
  // erased.
  selection.erase(std::lower_bound(selection.begin(), selection.end(), pRow->GetIndex()));
  m_pControl->ChangeSelection(std::move(selection));
}

void CXTPReportSelectedRows::Clear() {
  if (m_pControl) m_pControl->ChangeSelection({});
}

// ---- the paint manager
CXTPReportPaintManager::CXTPReportPaintManager()
    : m_clrControlBack(::GetSysColor(COLOR_WINDOW)),
      m_clrWindowText(::GetSysColor(COLOR_WINDOWTEXT)),
      m_clrHighlight(::GetSysColor(COLOR_HIGHLIGHT)),
      m_clrHighlightText(::GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_clrGridLine(RGB(214, 214, 214)),
      m_clrHeaderControl(::GetSysColor(COLOR_BTNFACE)),
      m_clrCaptionText(::GetSysColor(COLOR_WINDOWTEXT)) {}

CXTPReportPaintManager::~CXTPReportPaintManager() = default;

void CXTPReportPaintManager::SetTextFont(const LOGFONTW& lf) {
  // The old font must go before the new one is created in the same object. A handle taken earlier
  // from GetTextFont is invalid from here on.
  m_fontText.DeleteObject();
  m_fontText.CreateFontIndirect(&lf);
  // The height belonged to the old font, so it is reset.
  m_nTextHeight = 0;
}

void CXTPReportPaintManager::SetCaptionFont(const LOGFONTW& lf) {
  m_fontCaption.DeleteObject();
  m_fontCaption.CreateFontIndirect(&lf);
  m_nCaptionHeight = 0;
}

// Until a text font is set, the stock GUI font serves. The caller must not delete the handle: it
// belongs either to m_fontText or to the system.
HFONT CXTPReportPaintManager::GetTextFont() const {
  return m_fontText.m_hObject ? static_cast<HFONT>(m_fontText.m_hObject)
                              : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

// Falls back in steps: the caption font, then the text font, then the stock font.
HFONT CXTPReportPaintManager::GetCaptionFont() const {
  return m_fontCaption.m_hObject ? static_cast<HFONT>(m_fontCaption.m_hObject) : GetTextFont();
}

void CXTPReportPaintManager::SetGridStyle(BOOL bVertical, XTPReportGridStyle gridStyle) {
  (bVertical ? m_verticalGrid : m_horizontalGrid) = gridStyle;
}
