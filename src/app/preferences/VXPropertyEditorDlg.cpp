// VXPropertyEditorDlg: the working copies, the grid in the dialog, the
// owner's notices, the values handed back on OK and the layout kept per
// settings name (see VXPropertyEditorDlg.h).
#include "src/app/preferences/VXPropertyEditorDlg.h"

#include <algorithm>
#include <cstring>

#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "ui/WinUser.h"

namespace {

// The edited values into the caller's own property objects, which others
// may hold: assigning whole containers would free those objects.
void PropertyEditorCopyBack(const VXPropertyContainer& edited, VXPropertyContainer& caller) {
  // Pairs are found by template id, not by position. A target without a template or without a
  // counterpart keeps its value. The assignment goes through the pointer, so the target object
  // keeps its address.
  for (VXProperty* target : caller.Properties()) {
    if (!target || !target->Template()) continue;
    if (const VXProperty* source = edited.GetProperty(target->Template()->ID())) *target = *source;
  }
}

// Rows of other classes fail the cast and count as no heading. RestoreHeadings and StoreLayout
// share this test, so they read and write the keys of the same kind of row.
bool PropertyEditorIsHeading(CXTPPropertyGridItem* row) {
  const auto* item = dynamic_cast<VXPropertyXTPGridItem*>(row);
  return item && item->GetKind() == VXPropertyXTPGridItem::eKindGroup;
}

// The result is in the dialog's client coordinates, which is what creating or moving a child
// window expects.
CRect PropertyEditorChildRect(CWnd& dialog, int id) {
  CRect rect;
  if (CWnd* child = dialog.GetDlgItem(id)) {
    child->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
  }
  return rect;
}

}  // namespace

// Only addresses of the sources and the image strip are kept here. Both are read in OnInitDialog,
// so the strip too must live at least until the dialog has opened.
VXPropertyEditorDlg::VXPropertyEditorDlg(const CString& strSettingsName, const CString& strCaption,
                                         const VXPropertyHandler::CContainerArray& sources, bool bShowApply,
                                         bool bShowDefaults, CWnd* pParent, LPARAM userValue, const VXPIP* pImageStrip)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_PROPERTYEDITOR", pParent),
      m_strSettingsName(strSettingsName),
      m_strCaption(strCaption),
      m_pSources(&sources),
      m_bShowApply(bShowApply),
      m_bShowDefaults(bShowDefaults),
      m_userValue(userValue),
      m_pImageStrip(pImageStrip) {
  // The placement goes under this dialog's own key (Load/StoreWindowPlacement).
  m_strPlacementKey = strSettingsName;
  m_bStorePlacement = true;
}

// m_edited holds plain pointers into m_copies, so it is cleared before the copies are freed.
VXPropertyEditorDlg::~VXPropertyEditorDlg() {
  // The rows point into the copies: they go first.
  if (m_pGrid && m_pGrid->m_hWnd) {
    m_pGrid->ResetContent();
    m_pGrid->DestroyWindow();
  }
  m_pGrid.reset();
  m_edited.clear();
  m_copies.clear();
}

UINT VXPropertyEditorDlg::NotifyMessage() { return OrvidaRegisteredMessage(EOrvidaMessage::eVXPropertyEditorDlgMsg); }

// Loading and storing both build the key here and so always agree. For the settings name "tool"
// and the heading "Colors" it is "propedtdlg.cas.tool.Colors".
CString VXPropertyEditorDlg::HeadingKey(const CString& strSettingsName, const CString& strCaption) {
  return CString(kHeadingPrefix) + strSettingsName + u"." + strCaption;
}

// Copies the pointers, not the containers: the grid works on the same objects as m_copies.
std::vector<VXPropertyContainer*> VXPropertyEditorDlg::EditedList() const {
  return std::vector<VXPropertyContainer*>(m_edited.begin(), m_edited.end());
}

// The order matters: the grid takes the placeholder's area, the buttons are placed before their
// anchors are set, and the copies exist before the grid loads them. The placement comes last, so
// the resizing it causes reaches controls that are already anchored.
BOOL VXPropertyEditorDlg::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
  EnableTransparency(true);
  VXSettingsStore* store = VXSettingsStore::Instance();

  CRect area = PropertyEditorChildRect(*this, kIDPlaceholder);
  if (CWnd* place = GetDlgItem(kIDPlaceholder)) place->ShowWindow(SW_HIDE);
  m_pGrid = std::make_unique<VXPropertyXTPGrid>();
  // If the grid cannot be created, the dialog still opens. For this reason the later methods test
  // the grid's window and not just the pointer.
  const bool gridMade = m_pGrid->Create(area, this, kIDGrid, LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT) != FALSE;
  if (gridMade) {
    m_pGrid->SetOwner(this);
    // A stored height is held between 20 and 200: 500 becomes 200 and 5 becomes 20. With nothing
    // stored it is 80.
    const int help = store->GetInt32UM(CString(kHelpHeightPrefix) + m_strSettingsName, kDefaultHelpHeight);
    m_pGrid->SetHelpHeight(std::clamp(help, kMinHelpHeight, kMaxHelpHeight));
    m_pGrid->ShowHelp(TRUE);
    m_pGrid->SetVariableSplitterPos(TRUE);
    m_pGrid->SetColorScheme(VXPropertyXTPGrid::eSchemeDefault, true);
    m_pGrid->SetViewDivider(store->GetDoubleUM(CString(kDividerPrefix) + m_strSettingsName, 0.5));
    if (VXPIP* source = m_pGrid->GetImageSource(); m_pImageStrip && source && source->Copy(*m_pImageStrip)) {
      // The strip's slices are as wide as it is high unless it says otherwise.
      const int slice = const_cast<VXPIP*>(m_pImageStrip)->ItemWidth();
      source->ItemWidth() = slice;
      // A strip 16 high with an item width of 0 gives cells of 16 by 16; with an item width of 24
      // they are 24 by 16.
      m_pGrid->SetCellSize(slice > 0 ? slice : m_pImageStrip->Height(), m_pImageStrip->Height());
    }
  }
  SetMinSize(CSize(kMinSize, kMinSize));
  PlaceButtons();
  if (gridMade) SetResize(kIDGrid, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : {static_cast<int>(IDOK), kIDApply, static_cast<int>(IDCANCEL)})
    SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDDefaults, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  // The button is disabled as well as hidden because a hidden button can still answer to its
  // access key.
  if (CWnd* defaults = GetDlgItem(kIDDefaults)) {
    defaults->ShowWindow(m_bShowDefaults ? SW_SHOW : SW_HIDE);
    defaults->EnableWindow(m_bShowDefaults);
  }

  m_copies.clear();
  m_edited.clear();
  for (const VXPropertyContainer* source : *m_pSources) {
    // Null sources get no copy, so positions shift: sources A, null, B give the copies A and B at
    // 0 and 1. OnOK must skip nulls the same way.
    if (!source) continue;
    m_copies.push_back(std::make_unique<VXPropertyContainer>(*source));
    m_edited.push_back(m_copies.back().get());
  }
  if (gridMade) {
    m_pGrid->LoadContainers(EditedList(), true);
    // Needs the rows that the fill has just made.
    RestoreHeadings();
  }
  LoadWindowPlacement();
  return TRUE;
}

// Without Apply, Cancel and OK move one place right so the buttons stay
// flush with the right edge.
void VXPropertyEditorDlg::PlaceButtons() {
  CWnd* apply = GetDlgItem(kIDApply);
  if (apply) {
    apply->ShowWindow(m_bShowApply ? SW_SHOW : SW_HIDE);
    apply->EnableWindow(m_bShowApply);
  }
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (m_bShowApply || !apply || !ok || !cancel) return;
  // All three rectangles are read before anything moves, because OK goes to the place Cancel is
  // about to leave. With OK at 100, Cancel at 200 and Apply at 300, Cancel moves to 300 and OK to
  // 200, each keeping its own size.
  const CRect applyRect = PropertyEditorChildRect(*this, kIDApply);
  const CRect cancelRect = PropertyEditorChildRect(*this, IDCANCEL);
  const CRect okRect = PropertyEditorChildRect(*this, IDOK);
  cancel->MoveWindow(CRect(applyRect.TopLeft(), cancelRect.Size()), TRUE);
  ok->MoveWindow(CRect(cancelRect.TopLeft(), okRect.Size()), TRUE);
}

// Only the group headings are remembered; the containers' own categories
// stay open as the fill left them. Opening or closing one changes the view's
// rows, so the count is read again each time.
void VXPropertyEditorDlg::RestoreHeadings() {
  CXTPPropertyGridView& view = m_pGrid->GetGridView();
  VXSettingsStore* store = VXSettingsStore::Instance();
  for (int i = 0; i < view.GetCount(); ++i) {
    CXTPPropertyGridItem* row = view.GetItem(i);
    if (!PropertyEditorIsHeading(row)) continue;
    // A heading without a stored key starts closed. StoreLayout relies on this default when it
    // deletes the key of a closed heading.
    if (store->GetBoolUM(HeadingKey(m_strSettingsName, row->GetCaption()), false))
      row->Expand();
    else
      row->Collapse();
  }
}

// Runs on WM_DESTROY, when the grid's window still exists: a parent receives that message before
// its children are destroyed.
void VXPropertyEditorDlg::StoreLayout() {
  if (!m_pGrid || !m_pGrid->m_hWnd) return;
  VXSettingsStore* store = VXSettingsStore::Instance();
  store->SetInt32UM(CString(kHelpHeightPrefix) + m_strSettingsName, m_pGrid->GetHelpHeight());
  store->SetDoubleUM(CString(kDividerPrefix) + m_strSettingsName, m_pGrid->GetViewDivider());
  CXTPPropertyGridView& view = m_pGrid->GetGridView();
  for (int i = 0; i < view.GetCount(); ++i) {
    CXTPPropertyGridItem* row = view.GetItem(i);
    if (!PropertyEditorIsHeading(row)) continue;
    const CString key = HeadingKey(m_strSettingsName, row->GetCaption());
    // Only open headings leave a key behind. Deleting it for the current machine and user makes
    // the next GetBoolUM fall back to its default of false.
    if (row->IsExpanded())
      store->SetBoolUM(key, true);
    else
      store->Delete(key, store->GetMachineName(), store->GetUserName());
  }
}

void VXPropertyEditorDlg::LoadWindowPlacement() {
  VXBlob blob;
  if (!VXSettingsStore::Instance()->GetBlobUM(CString(kPlacementPrefix) + m_strSettingsName, blob)) return;
  WINDOWPLACEMENT placement{};
  // The bytes are copied straight into the structure, so a record of any other size is refused and
  // the dialog stays where it was created.
  if (blob.Size() != sizeof(placement) || sizeof(placement) != static_cast<size_t>(kPlacementLength)) return;
  std::memcpy(&placement, blob.Buffer(), sizeof(placement));
  // SetWindowPlacement requires the right length, so the field is not taken from the stored bytes.
  placement.length = sizeof(placement);
  // The record may date from another monitor arrangement, so it is adjusted before it is applied.
  RKMoveOntoVisibleMonitor(this, placement);
  ::SetWindowPlacement(m_hWnd, &placement);
}

void VXPropertyEditorDlg::StoreWindowPlacement() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  // On failure nothing is written and the placement stored earlier remains.
  if (!::GetWindowPlacement(m_hWnd, &placement)) return;
  VXBlob blob;
  blob.Create(sizeof(placement), reinterpret_cast<const BYTE*>(&placement));
  VXSettingsStore::Instance()->SetBlobUM(CString(kPlacementPrefix) + m_strSettingsName, blob);
}

LRESULT VXPropertyEditorDlg::NotifyOwner(WPARAM code) {
  CWnd* owner = GetOwner();
  // The notice must not come back to the dialog itself, so an owner equal to the dialog is
  // replaced by the parent.
  if (!owner || owner == this) owner = GetParent();
  if (!owner || !owner->m_hWnd || !::IsWindow(owner->m_hWnd)) return 0;
  // The record lives on this stack frame. That works because SendMessage returns only after the
  // owner has handled it; a posted message would carry a dangling address.
  SNotify record{this, m_userValue};
  return ::SendMessageW(owner->m_hWnd, NotifyMessage(), code, reinterpret_cast<LPARAM>(&record));
}

void VXPropertyEditorDlg::OnApply() {
  // Commits the open in-place edit so that the owner finds its value in the working copies.
  // Nothing is written to the caller's containers here; that is left to the owner or to OK.
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->EndEditItem(TRUE);
  NotifyOwner(kCodeApply);
}

void VXPropertyEditorDlg::OnDefaults() {
  CWaitCursor wait;
  if (!m_pGrid || !m_pGrid->m_hWnd) return;
  // The open edit belongs to a row that the reload below replaces, so it is ended first.
  m_pGrid->EndEditItem(TRUE);
  // Reloading rebuilds the rows, so the scroll position is kept across it.
  const int top = m_pGrid->GetGridView().GetTopIndex();
  // Only the working copies change, and Cancel still discards the defaults. Properties without a
  // default keep their edited value.
  for (VXPropertyContainer* copy : m_edited)
    for (VXProperty* property : copy->Properties())
      if (property && property->Template() && property->Template()->HasDefault())
        property->Data() = property->Template()->Default();
  m_pGrid->LoadContainers(EditedList(), true);
  m_pGrid->GetGridView().SetTopIndex(top);
  NotifyOwner(kCodeDefaults);
}

LRESULT VXPropertyEditorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // A click counts only if the caller asked for the button. Otherwise the message goes on to the
    // base class.
    if (LOWORD(wParam) == kIDApply && m_bShowApply) {
      OnApply();
      return 0;
    }
    if (LOWORD(wParam) == kIDDefaults && m_bShowDefaults) {
      OnDefaults();
      return 0;
    }
  }
  // Stored ahead of the base handler and whichever way the dialog closes, so the layout is kept
  // after Cancel too.
  if (message == WM_DESTROY) StoreLayout();
  return CRKDialogBase::WindowProc(message, wParam, lParam);
}

// The edit still open (the default button pressed from the keyboard, or
// OK clicked) is committed before the copies go back.
void VXPropertyEditorDlg::OnOK() {
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->EndEditItem(TRUE);
  const VXPropertyHandler::CContainerArray& sources = *m_pSources;
  // Two counters run because null sources have no copy. For sources A, null, B, copy 0 goes to A,
  // the null is passed over without advancing, and copy 1 goes to B. The second bound stops the
  // loop if the list has grown since the dialog opened.
  for (size_t i = 0, copy = 0; i < sources.size() && copy < m_copies.size(); ++i) {
    if (!sources[i]) continue;
    PropertyEditorCopyBack(*m_copies[copy++], *sources[i]);
  }
  CRKDialogBase::OnOK();
}
