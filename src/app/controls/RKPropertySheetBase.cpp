// CRKPropertySheetBase: the sheet's placement in the settings store.
#include "src/app/controls/RKPropertySheetBase.h"

#include <cstring>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/controls/RKDialogBase.h"
#include "ui/WinUser.h"

namespace {

// Saves a property sheet's placement when the window is destroyed and restores it when the derived
// sheet asks. The record is stored as a bare blob with no header, so its size is the only check on
// loading, and both methods do nothing while the key is empty. Failures are caught in both and
// logged here, from inside the catch block.
void PropertySheetBaseLogException(int line) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddCurrentException(line, RK_SOURCE_FILE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKPropertySheetBase, CXTPPropertySheet)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CRKPropertySheetBase::CRKPropertySheetBase(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CXTPPropertySheet(nIDCaption, pParentWnd, iSelectPage) {}

CRKPropertySheetBase::CRKPropertySheetBase(LPCWSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CXTPPropertySheet(pszCaption, pParentWnd, iSelectPage) {}

CRKPropertySheetBase::~CRKPropertySheetBase() = default;

BOOL CRKPropertySheetBase::OnInitDialog() {
  CXTPPropertySheet::OnInitDialog();
  return TRUE;
}

void CRKPropertySheetBase::LoadWindowPlacement() {
  if (m_strPlacementKey.IsEmpty()) return;
  try {
    VXBlob blob;
    if (!VXSettingsStore::Instance()->GetBlobUM(CString(kPlacementKeyPrefix) + m_strPlacementKey, blob)) return;
    WINDOWPLACEMENT placement{};
    // The exact size match is what makes the memcpy below stay within both the blob and the
    // structure.
    if (blob.Size() != sizeof(placement)) return;
    std::memcpy(&placement, blob.Buffer(), sizeof(placement));
    // Monitors may have changed since the record was stored, so the position is corrected before
    // it is applied.
    RKMoveOntoVisibleMonitor(this, placement);
    ::SetWindowPlacement(m_hWnd, &placement);
  } catch (...) {
    PropertySheetBaseLogException(__LINE__);
  }
}

void CRKPropertySheetBase::StoreWindowPlacement() {
  if (m_strPlacementKey.IsEmpty()) return;
  try {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be set beforehand; it also becomes part of the
    // stored record, which SetWindowPlacement later receives.
    placement.length = sizeof(placement);
    if (!::GetWindowPlacement(m_hWnd, &placement)) return;
    VXBlob blob;
    blob.Create(sizeof(placement), reinterpret_cast<const BYTE*>(&placement));
    VXSettingsStore::Instance()->SetBlobUM(CString(kPlacementKeyPrefix) + m_strPlacementKey, blob);
  } catch (...) {
    PropertySheetBaseLogException(__LINE__);
  }
}

void CRKPropertySheetBase::OnDestroy() {
  // The placement is taken before the toolkit's handler runs, while m_hWnd still names the sheet.
  if (m_bStorePlacement && !m_strPlacementKey.IsEmpty()) StoreWindowPlacement();
  CXTPPropertySheet::OnDestroy();
}
