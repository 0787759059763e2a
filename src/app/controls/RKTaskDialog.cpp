// The program's task dialog: the toolkit's buttons with the resource file's texts.
#include "src/app/controls/RKTaskDialog.h"

#include "resources/VXResManager.h"
#include "ui/Dialogs.h"
#include "ui/WinUser.h"

namespace {

// The standard buttons by control id and the string ids of their texts.
struct RKTaskDialogButtonText {
  int id;
  const char16_t* stringId;
};

constexpr RKTaskDialogButtonText kRKTaskDialogButtonTexts[] = {
    {IDOK, u"VXR_APP_BTN_OK"},   {IDCANCEL, u"VXR_APP_BTN_CANCEL"}, {IDRETRY, u"VXR_APP_BTN_RETRY"},
    {IDYES, u"VXR_APP_BTN_YES"}, {IDNO, u"VXR_APP_BTN_NO"},         {IDCLOSE, u"VXR_APP_BTN_CLOSE"},
};

const char16_t* RKTaskDialogStringIdOf(int id) {
  for (const auto& b : kRKTaskDialogButtonTexts) {
    if (b.id == id) return b.stringId;
  }
  return nullptr;
}

}  // namespace

CRKTaskDialog::CRKTaskDialog(CWnd* pParentWnd, const VXResManager* pResManager)
    : CXTPTaskDialog(pParentWnd), m_pResManager(pResManager) {}

CRKTaskDialog::~CRKTaskDialog() = default;

int CRKTaskDialog::CreateCommandButtons() {
  const int made = CXTPTaskDialog::CreateCommandButtons();
  if (made == 0 || !m_pResManager || !m_hWnd) return made;
  // The buttons are the dialog's children in the order the toolkit made
  // them; its other parts carry ids of their own, which have no text here.
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const char16_t* stringId = RKTaskDialogStringIdOf(static_cast<int>(::GetWindowLongPtrW(child, GWLP_ID)));
    if (!stringId) continue;
    const CString text = m_pResManager->GetString(stringId);
    if (!text.IsEmpty()) ::SetWindowTextW(child, text);
  }
  return made;
}
