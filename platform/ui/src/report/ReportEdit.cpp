// The report control's in-place editing (ui/XTPReportControl.h): the edit
// made over the edited cell only and destroyed when the edit ends, the
// drop-down list of a cell's constraints, the combo button's press, and the
// item's calls in their order (OnBeginEdit, then at the end OnCancelEdit,
// which applies an accepted text through OnValidateEdit and OnEditChanged;
// a chosen constraint goes through OnConstraintChanged first).
#include <algorithm>
#include <utility>

#include "ui/Keyboard.h"
#include "ui/XTPReportControl.h"

namespace {

// How many entries the constraints' list shows before it scrolls.
constexpr int kReportEditListLines = 8;

}  // namespace

// The constraints of a cell in a drop-down list: Enter or a choice in the
// list applies, Escape or leaving it gives up.
class CXTPReportControl::InplaceList : public CComboBox {
 public:
  // The control owns the list, so the reference stays valid for the list's whole life.
  explicit InplaceList(CXTPReportControl& control) : m_control(control) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
      // This call destroys the list's window, so the message must not be passed on to the base
      // afterwards.
      m_control.EndInplaceList(wParam == VK_RETURN);
      return 0;
    }
    // Both keys are dealt with on key-down; their characters are swallowed so the combo box does
    // not act on them as well.
    if (message == WM_CHAR && (wParam == u'\r' || wParam == 0x1B)) return 0;
    // Asks a surrounding dialog to leave Enter and Escape to the list.
    if (message == WM_GETDLGCODE) return CComboBox::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    if (message == WM_KILLFOCUS) {
      // The base handles the loss of focus first, while the window still exists. If the list is
      // already being closed, the call after it does nothing.
      const LRESULT result = CComboBox::WindowProc(message, wParam, lParam);
      m_control.EndInplaceList(false);
      return result;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
  }

 private:
  CXTPReportControl& m_control;
};

CXTPReportControl::CXTPReportControl()
    : m_pInplaceEdit(std::make_unique<CXTPReportInplaceEdit>()), m_pInplaceList(std::make_unique<InplaceList>(*this)) {
  m_columns.m_pControl = this;
  m_selectedRows.m_pControl = this;
}

CXTPReportControl::~CXTPReportControl() {
  // Destroyed here, while the members and the WindowProc override still exist, because WM_DESTROY
  // ends a running edit through them.
  if (m_hWnd) DestroyWindow();
  if (m_hMeasureDC) ::DeleteDC(m_hMeasureDC);
}

CXTPReportInplaceEdit::CXTPReportInplaceEdit() = default;
CXTPReportInplaceEdit::~CXTPReportInplaceEdit() = default;

LRESULT CXTPReportInplaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Enter applies (a new line in a multi-line edit), Escape gives up,
  // leaving the edit applies.
  if (m_pControl && message == WM_KEYDOWN && (wParam == VK_ESCAPE || (wParam == VK_RETURN && !m_bMultiLine))) {
    // Ending the edit destroys this window, so nothing may touch it afterwards. m_pControl is set
    // only while an edit runs; without it the keys go to the base.
    m_pControl->EndEditItem(wParam == VK_RETURN);
    return 0;
  }
  if (message == WM_CHAR && ((wParam == u'\r' && !m_bMultiLine) || wParam == 0x1B)) return 0;
  if (message == WM_GETDLGCODE) return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
  if (message == WM_KILLFOCUS && m_pControl) {
    const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
    // Destroying the focused edit also comes through here; m_bEnding in the control stops that
    // second call.
    m_pControl->EndEditItem(TRUE);
    return result;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

// Takes ownership of pEdit; null brings back a plain editor. A running edit is given up first,
// since its window belongs to the object being replaced.
void CXTPReportControl::SetInplaceEdit(CXTPReportInplaceEdit* pEdit) {
  if (m_editing.pItem) EndEditItem(FALSE);
  m_pInplaceEdit.reset(pEdit ? pEdit : new CXTPReportInplaceEdit());
}

CComboBox* CXTPReportControl::GetInplaceList() const {
  // Non-null only while the list's window exists, which is how EndEditItem tells a list edit from
  // a text edit.
  return m_pInplaceList && m_pInplaceList->m_hWnd ? m_pInplaceList.get() : nullptr;
}

CXTPReportRecordItemEditOptions* CXTPReportControl::EditOptionsOf(CXTPReportRecordItem* pItem,
                                                                  CXTPReportColumn* pColumn) {
  return pItem->GetEditOptions(pColumn);
}

bool CXTPReportControl::CanEdit(CXTPReportRow*, CXTPReportColumn* pColumn, CXTPReportRecordItem* pItem) const {
  // The control, the record, the item and the cell's edit options must all permit it; one refusal
  // is enough.
  return m_bAllowEdit && pItem && pItem->GetRecord() && pItem->GetRecord()->IsEditable() && pItem->IsEditable() &&
         pColumn && pItem->GetEditOptions(pColumn)->m_bAllowEdit;
}

// Starts an edit in steps that can each refuse: the cell's own permission, the parent's request
// notification, then the focus change. Null arguments instead apply and end the running edit, and
// return FALSE.
BOOL CXTPReportControl::EditItem(XTP_REPORTRECORDITEM_ARGS* pItemArgs) {
  if (!pItemArgs) {
    EndEditItem(TRUE);
    return FALSE;
  }
  CXTPReportRow* row = pItemArgs->pRow;
  CXTPReportColumn* column = pItemArgs->pColumn;
  if (!m_rows.Contains(row) || !IsOwnColumn(column) || !column->IsVisible()) return FALSE;
  CXTPReportRecordItem* item = row->GetRecord()->GetItem(column);
  // A check box is turned over, not edited.
  if (!item || item->GetHasCheckbox() || !CanEdit(row, column, item)) return FALSE;
  // The earlier edit is applied before the parent is asked, so it is over even if the new one is
  // then refused.
  if (m_editing.pItem) EndEditItem(TRUE);
  XTP_NM_REPORTREQUESTEDIT request{};
  request.pRow = row;
  request.pItem = item;
  request.pColumn = column;
  SendNotifyMessage(XTP_NM_REPORT_REQUESTEDIT, &request.hdr);
  if (request.bCancel) return FALSE;
  if (row != GetFocusedRow() && !SetFocusedRow(row)) return FALSE;
  if (m_bFocusSubItems && column != m_pFocusedColumn && !SetFocusedColumn(column)) return FALSE;
  EnsureVisible(row);
  // Taken after EnsureVisible, because scrolling moves the cell.
  const CRect cell = CellRect(row, column);
  if (cell.IsRectEmpty()) return FALSE;
  m_editing = XTP_REPORTRECORDITEM_ARGS(this, row, column);
  m_editing.pItem = item;
  m_editing.rcItem = cell;
  CXTPReportRecordItemEditOptions* options = EditOptionsOf(item, column);
  // The exchange uses up the request from PressInplaceButton, so it holds for one edit. A cell
  // without constraints falls through to the text edit.
  const bool list = std::exchange(m_bListRequested, false) || options->m_bConstraintEdit;
  if (list && options->GetConstraints()->GetCount() > 0) return OpenInplaceList();
  CRect rect = cell;
  rect.DeflateRect(1, 1);
  // Leaves the combo button uncovered; the maximum keeps the width from going negative in a narrow
  // cell.
  if (ShowsComboButton(row, column)) rect.right = std::max(ComboButtonRect(cell).left, rect.left);
  CXTPReportInplaceEdit* edit = m_pInplaceEdit.get();
  edit->m_bMultiLine = (options->m_dwEditStyle & ES_MULTILINE) != 0;
  if (!edit->Create(WS_CHILD | WS_VISIBLE | options->m_dwEditStyle, rect, this, 0)) {
    // No editor came up, so the control must not go on believing that it is editing.
    m_editing = XTP_REPORTRECORDITEM_ARGS();
    return FALSE;
  }
  // Linked only after Create succeeded, so messages during creation cannot end the edit.
  edit->m_pControl = this;
  edit->m_pItem = item;
  edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_paintManager.GetTextFont()), FALSE);
  edit->SetWindowText(item->GetEditText(column));
  edit->SetSel(0, -1);
  edit->SetFocus();
  // Called last, when the editor already has its text, selection and focus for the item to adjust.
  item->OnBeginEdit(&m_editing);
  return TRUE;
}

void CXTPReportControl::EndEditItem(BOOL bApply) {
  // Destroying the focused editor sends WM_KILLFOCUS, which calls back into this method; the flag
  // makes that call return.
  if (m_bEnding || !m_editing.pItem) return;
  if (GetInplaceList()) {
    EndInplaceList(bApply != FALSE);
    return;
  }
  m_bEnding = true;
  CXTPReportInplaceEdit* edit = m_pInplaceEdit.get();
  // The arguments are copied and m_editing cleared before the item is called, so code it runs sees
  // no edit in progress. m_ending and m_endingText carry the state meanwhile.
  const XTP_REPORTRECORDITEM_ARGS args = m_editing;
  m_editing = XTP_REPORTRECORDITEM_ARGS();
  CString text;
  if (edit->m_hWnd) edit->GetWindowText(text);
  m_ending = args;
  m_endingText = text;
  // The item is told while its editor still shows what was typed.
  args.pItem->OnCancelEdit(this, bApply);
  m_ending = XTP_REPORTRECORDITEM_ARGS();
  m_endingText.Empty();
  // Must be read before the window goes. Focus returns to the control only if the editor had it,
  // so a click into another window is not undone.
  const bool hadFocus = edit->m_hWnd && ::GetFocus() == edit->m_hWnd;
  if (edit->m_hWnd) edit->DestroyWindow();
  edit->m_pControl = nullptr;
  edit->m_pItem = nullptr;
  m_bEnding = false;
  if (hadFocus && m_hWnd) SetFocus();
  RedrawControl();
}

BOOL CXTPReportControl::OpenInplaceList() {
  CXTPReportRecordItem* item = m_editing.pItem;
  CXTPReportRecordItemConstraints* constraints = EditOptionsOf(item, m_editing.pColumn)->GetConstraints();
  CRect rect = m_editing.rcItem;
  rect.bottom = rect.top + TextLineHeight() * (kReportEditListLines + 1);
  InplaceList* list = m_pInplaceList.get();
  if (!list->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rect, this, 0)) {
    m_editing = XTP_REPORTRECORDITEM_ARGS();
    return FALSE;
  }
  const CString caption = item->GetCaption(m_editing.pColumn);
  for (int i = 0; i < constraints->GetCount(); ++i) {
    const int at = list->AddString(constraints->GetAt(i)->m_strConstraint);
    // The constraint's index travels with the entry, so the choice is traced back by it and not by
    // its place in the list.
    list->SetItemData(at, static_cast<DWORD_PTR>(i));
    // If no constraint equals the caption, nothing is preselected, and Enter then applies nothing.
    if (constraints->GetAt(i)->m_strConstraint == caption) list->SetCurSel(at);
  }
  list->SetFocus();
  list->ShowDropDown(TRUE);
  item->OnBeginEdit(&m_editing);
  return TRUE;
}

void CXTPReportControl::EndInplaceList(bool bApply) {
  InplaceList* list = m_pInplaceList.get();
  if (m_bEnding || !list->m_hWnd || !m_editing.pItem) return;
  m_bEnding = true;
  const XTP_REPORTRECORDITEM_ARGS args = m_editing;
  m_editing = XTP_REPORTRECORDITEM_ARGS();
  const int chosen = list->GetCurSel();
  // Read before DestroyWindow, which takes the entries and their data with it.
  const DWORD_PTR index = chosen >= 0 ? list->GetItemData(chosen) : 0;
  const bool hadFocus = ::GetFocus() == list->m_hWnd;
  list->DestroyWindow();
  CXTPReportRecordItemConstraint* constraint =
      chosen >= 0 ? EditOptionsOf(args.pItem, args.pColumn)->GetConstraints()->GetAt(static_cast<int>(index)) : nullptr;
  // The item gets a copy it may change; the original arguments are still needed for the closing
  // call.
  XTP_REPORTRECORDITEM_ARGS told = args;
  if (bApply && constraint) args.pItem->OnConstraintChanged(&told, constraint);
  // The choice is applied already: the end of the edit applies nothing more.
  m_ending = args;
  args.pItem->OnCancelEdit(this, FALSE);
  m_ending = XTP_REPORTRECORDITEM_ARGS();
  m_bEnding = false;
  if (hadFocus && m_hWnd) SetFocus();
  RedrawControl();
}

BOOL CXTPReportControl::PressInplaceButton(CXTPReportColumn* pColumn) {
  CXTPReportRow* row = GetFocusedRow();
  // A null column stands for the focused one.
  CXTPReportColumn* column = pColumn ? pColumn : m_pFocusedColumn;
  if (!row || !IsOwnColumn(column) || !ShowsComboButton(row, column)) return FALSE;
  CXTPReportRecordItem* item = row->GetRecord()->GetItem(column);
  if (m_editing.pItem) EndEditItem(TRUE);
  // A nonzero answer means that the parent has dealt with the press, so no list opens.
  if (SendMessageToParent(row, item, column, XTP_NM_REPORT_INPLACEBUTTONDOWN)) return TRUE;
  if (EditOptionsOf(item, column)->GetConstraints()->GetCount() > 0) {
    m_bListRequested = true;
    XTP_REPORTRECORDITEM_ARGS args(this, row, column);
    EditItem(&args);
    // EditItem can return before it uses the request up, and a leftover would turn a later text
    // edit into a list.
    m_bListRequested = false;
  }
  return TRUE;
}
