// The face detection's options dialog (see DlgToolsFaceDetect.h).
#include "src/app/dialogs/DlgToolsFaceDetect.h"

#include <vector>

#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgAnnoTag.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

// Carries three choices from the settings store into members at construction, from there into the
// controls in OnInitDialog, and back through both in OnOK; cancelling leaves the store untouched.
// The remove option rules over the ignore option: the pair is reconciled at opening, at each click
// on remove and again on OK, so OnOK never stores both as true.
CDlgToolsFaceDetect::CDlgToolsFaceDetect(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_FACE_DETECT", pParent) {
  LoadChoices();
}

CDlgToolsFaceDetect::~CDlgToolsFaceDetect() {
  if (m_wndTag.GetSafeHwnd()) m_wndTag.DestroyWindow();
}

void CDlgToolsFaceDetect::LoadChoices() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  m_bIgnore = store->GetBoolU(kKeyIgnore, true);
  m_bRemove = store->GetBoolU(kKeyRemove, false);
  m_strTag = store->GetStringU(kKeyTag, u"");
}

void CDlgToolsFaceDetect::StoreChoices() const {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store) return;
  store->SetBoolU(kKeyIgnore, m_bIgnore);
  store->SetBoolU(kKeyRemove, m_bRemove);
  store->SetStringU(kKeyTag, m_strTag);
}

BOOL CDlgToolsFaceDetect::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  // A store that holds remove as true but has no ignore value loads as true and true, because
  // ignore defaults to true; remove wins here.
  if (m_bRemove) m_bIgnore = false;
  CheckDlgButton(kIDIgnore, m_bIgnore ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDRemove, m_bRemove ? BST_CHECKED : BST_UNCHECKED);
  UpdateIgnore();
  if (m_wndTag.SubclassDlgItem(kIDTag, this)) {
    m_wndTag.Initialize(this);
    m_wndTag.SetText(m_strTag, true);
    m_wndTag.ShowSecondaryHits(false);
    {
      CWaitCursor wait;
      auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
      CRKEngine5* engine = app ? app->GetEngine() : nullptr;
      m_wndTag.SetEntries(CDlgAnnoTag::BuildSuggestions(engine && engine->IsOpen() ? engine : nullptr));
    }
    m_wndTag.SetFocus();
    // FALSE tells the dialog manager that the focus is already set; with TRUE it would move the
    // focus away from the tag edit to its own default control.
    return FALSE;
  }
  return TRUE;
}

void CDlgToolsFaceDetect::UpdateIgnore() {
  const bool remove = IsDlgButtonChecked(kIDRemove) == BST_CHECKED;
  // Ticking remove clears the ignore box for good: unticking it enables the box again but does not
  // bring back the earlier tick.
  if (remove) CheckDlgButton(kIDIgnore, BST_UNCHECKED);
  if (CWnd* ignore = GetDlgItem(kIDIgnore)) ignore->EnableWindow(remove ? FALSE : TRUE);
}

BOOL CDlgToolsFaceDetect::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kIDRemove && HIWORD(wParam) == BN_CLICKED) UpdateIgnore();
  return CRKDialogBase::OnCommand(wParam, lParam);
}

void CDlgToolsFaceDetect::OnCancel() {
  // Escape then belongs to the completion list.
  if (m_wndTag.GetSafeHwnd() && m_wndTag.ListVisible()) return;
  CRKDialogBase::OnCancel();
}

void CDlgToolsFaceDetect::OnOK() {
  m_bRemove = IsDlgButtonChecked(kIDRemove) == BST_CHECKED;
  // Faces removed first leave no file with faces to skip.
  m_bIgnore = !m_bRemove && IsDlgButtonChecked(kIDIgnore) == BST_CHECKED;
  GetDlgItemTextW(kIDTag, m_strTag);
  m_strTag.Trim();
  StoreChoices();
  CRKDialogBase::OnOK();
}
