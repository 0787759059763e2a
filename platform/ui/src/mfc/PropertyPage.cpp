// CPropertyPage: its caption, its window made as the sheet's child from its
// template on first activation, and the sheet's notifications reaching its
// overridables. The sheet is in PropertySheet.cpp.
#include "dialogmgr/DialogManager.h"
#include "mfc/PropertySheetTemplate.h"
#include "ui/AfxPropSheet.h"
#include "ui/AfxRes.h"
#include "win32/Afx.h"
#include "win32/ScopeExit.h"

// Gives a dialog the life of a property page. The sheet calls CreatePage, which rewrites the
// page's template into one for a child window, and then drives the page with WM_NOTIFY messages.
// OnNotify turns those into calls of overridables such as OnSetActive, OnKillActive and OnApply
// and hands their answers back as PSN results. In the other direction the page reaches the sheet
// by sending messages to its parent window, so SetModified, CancelToClose and QuerySiblings have
// no effect until the page's window exists.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

BEGIN_MESSAGE_MAP(CPropertyPage, CDialog)
ON_COMMAND(IDOK, OnPageOK)
ON_COMMAND(IDCANCEL, OnPageCancel)
END_MESSAGE_MAP()

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate) { InitCaption(nIDCaption); }

CPropertyPage::CPropertyPage(LPCWSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName) {
  InitCaption(nIDCaption);
}

CPropertyPage::~CPropertyPage() = default;

// The title pointer aims into m_strCaption's buffer, so the two are set together: changing the
// string alone could leave the pointer stale. With no ID, or a string that doesn't load, the flag
// is left alone and GetPageCaption can fall back to the template's title.
void CPropertyPage::InitCaption(UINT nIDCaption) {
  if (!nIDCaption) return;
  WCHAR text[256] = {};
  if (::LoadStringW(AfxGetResourceHandle(), nIDCaption, text, 256) <= 0) return;
  m_strCaption = text;
  m_psp.pszTitle = m_strCaption.GetString();
  m_psp.dwFlags |= PSP_USETITLE;
}

namespace {
// The page's template as read, or false when there is none to read.
bool PropertyPageContents(LPCWSTR name, plat::ui::DialogTemplateContents* contents, HINSTANCE* module) {
  if (!name) return false;
  size_t size = 0;
  const void* bytes = plat::ui::FindDialogTemplate(nullptr, name, &size, module);
  return bytes && plat::ui::ReadDialogTemplate(bytes, size, contents);
}
}  // namespace

CString CPropertyPage::GetPageCaption() const {
  if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle) return CString(m_psp.pszTitle);
  plat::ui::DialogTemplateContents contents;
  HINSTANCE module = nullptr;
  if (!PropertyPageContents(m_lpszTemplateName, &contents, &module)) return CString();
  return CString(contents.title.c_str());
}

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet) {
  plat::ui::DialogTemplateContents contents;
  HINSTANCE module = nullptr;
  if (!PropertyPageContents(m_lpszTemplateName, &contents, &module)) return FALSE;
  // Whatever frame the template asks for, a page is a control of the sheet.
  contents.style &= ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME |
                                        WS_VISIBLE | WS_DISABLED);
  // DS_CONTROL makes the child dialog act as part of its parent, so Tab can move between the
  // page's controls and the sheet's buttons.
  contents.style |= WS_CHILD | WS_TABSTOP | DS_CONTROL;
  contents.x = contents.y = 0;
  HGLOBAL block = plat::ui::detail::PropertySheetTemplateBlock(plat::ui::WriteDialogTemplate(contents));
  const auto free = plat::MakeScopeExit([&] { ::GlobalFree(block); });
  // Both members are set before the window is made, because OnInitDialog runs inside
  // CreateIndirect and may already look at the sheet.
  m_pSheet = sheet;
  m_bFirstSetActive = true;
  return block && CreateIndirect(block, sheet);
}

// ---- the sheet's notifications

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Notifications from the page's own controls arrive here too and go to the base class; the
  // switch below is for those the sheet sends.
  if (!header || header->hwndFrom != ::GetParent(m_hWnd)) return CDialog::OnNotify(wParam, lParam, pResult);
  LRESULT answer = 0;
  switch (header->code) {
    case PSN_SETACTIVE: answer = OnSetActive() ? 0 : -1; break;
    // Zero means consent to the sheet, so the BOOL is turned round: a FALSE from OnKillActive
    // becomes TRUE, and LeaveActivePage then keeps the page.
    case PSN_KILLACTIVE: answer = OnKillActive() ? FALSE : TRUE; break;
    // This refusal leaves the sheet on the page it is showing, where PSNRET_INVALID would make it
    // switch to the refusing page.
    case PSN_APPLY: answer = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; break;
    case PSN_RESET: OnReset(); break;
    case PSN_QUERYCANCEL: answer = OnQueryCancel() ? FALSE : TRUE; break;
    case PSN_HELP: SendMessage(WM_COMMAND, ID_HELP); break;
    default: return CDialog::OnNotify(wParam, lParam, pResult);
  }
  if (pResult) *pResult = answer;
  return TRUE;
}

BOOL CPropertyPage::OnSetActive() {
  // OnInitDialog has just put the data into the controls.
  if (m_bFirstSetActive)
    m_bFirstSetActive = false;
  else
    UpdateData(FALSE);
  return TRUE;
}

// Reads the controls into the members; failed validation gives FALSE, which holds the user on the
// page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }

// An IDOK that lands in the page is passed up as if the sheet's button had been pressed. The
// page's own OnOK runs later, from OnApply, when the sheet sends PSN_APPLY.
void CPropertyPage::OnPageOK() { ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, IDOK, 0); }
void CPropertyPage::OnPageCancel() { ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND, IDCANCEL, 0); }

// ---- calls on the sheet

void CPropertyPage::SetModified(BOOL bChanged) {
  if (m_hWnd)
    ::SendMessageW(::GetParent(m_hWnd), bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose() {
  if (m_hWnd) ::SendMessageW(::GetParent(m_hWnd), PSM_CANCELTOCLOSE, 0, 0);
}

LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::SendMessageW(::GetParent(m_hWnd), PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}
