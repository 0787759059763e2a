// The items of a dialog by control id: their text, their text as a number,
// the check state of buttons, and messages to them. Each is a message to the
// child GetDlgItem finds; the controls answer.
#include <climits>
#include <string>

#include "ui/WinUser.h"

namespace {

// Up to this many characters are read for a number: more digits than any
// 32-bit value has leave it out of range anyway.
constexpr int kDialogItemsNumberText = 64;

bool DialogItemsIsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// The decimal number of the text, or false.
bool DialogItemsParse(const char16_t* text, bool isSigned, UINT* value) {
  const char16_t* p = text;
  while (DialogItemsIsSpace(*p)) ++p;
  bool negative = false;
  if (isSigned && *p == u'-') {
    negative = true;
    ++p;
  }
  long long magnitude = 0;
  const char16_t* digits = p;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    magnitude = magnitude * 10 + (*p - u'0');
    if (magnitude > 0xFFFFFFFFLL) return false;
  }
  if (p == digits) return false;
  while (DialogItemsIsSpace(*p)) ++p;
  if (*p) return false;
  const long long signedValue = negative ? -magnitude : magnitude;
  if (isSigned && (signedValue < INT_MIN || signedValue > INT_MAX)) return false;
  *value = static_cast<UINT>(static_cast<uint32_t>(signedValue));
  return true;
}

}  // namespace

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  if (lpString && cchMax > 0) *lpString = u'\0';
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item || !lpString || cchMax <= 0) return 0;
  return static_cast<UINT>(SendMessageW(item, WM_GETTEXT, static_cast<WPARAM>(cchMax), reinterpret_cast<LPARAM>(lpString)));
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  char16_t text[kDialogItemsNumberText + 1] = {};
  if (!GetDlgItem(hDlg, nIDDlgItem)) return 0;
  GetDlgItemTextW(hDlg, nIDDlgItem, text, kDialogItemsNumberText + 1);
  UINT value = 0;
  if (!DialogItemsParse(text, bSigned != FALSE, &value)) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  return value;
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  const std::string digits =
      bSigned ? std::to_string(static_cast<int>(static_cast<int32_t>(uValue))) : std::to_string(uValue);
  const std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  return button ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (!GetDlgItem(hDlg, nIDCheckButton)) return FALSE;
  for (HWND child = GetWindow(hDlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = static_cast<int>(GetWindowLongPtrW(child, GWLP_ID));
    if (id < nIDFirstButton || id > nIDLastButton) continue;
    SendMessageW(child, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}
