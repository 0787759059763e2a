// Find, copy, templates and the commands on the focused control of CRKControlPanel
// (see RKControlPanel.h).
//
// The browser command takes its address from a file's metadata: only a
// web or file-transfer address is opened, as one argument of the desktop's
// opener, and the address pattern is matched with the expression
// library's limit, so that a long value cannot hold up the idle updates.
#include <algorithm>

#include "base/VXRegExp.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKMBControl.h"

namespace {

// The address pattern of the browser command: scheme, a host that starts
// and ends with a letter or digit, an optional port, then a path, query or
// fragment. Written without nested repetition and with the path opened by
// its mark, so that a long value is matched in linear time; ";" and other
// separators a command line knows have no place in it.
constexpr const char16_t* kPanelFindAddressPattern =
    u"^(ht|f)tps?://[0-9a-zA-Z]([-.\\w]*[0-9a-zA-Z])?(:[0-9]*)?([/?#][a-zA-Z0-9\\-.?,'/\\\\+&%$#_=~]*)?$";

// The template with "{n}" and "{v}" filled in one pass: a name or value
// holding a placeholder's text stays as it is.
CString PanelFindFillRow(const CString& strRow, const CString& strName, const CString& strValue) {
  CString out;
  for (int i = 0; i < strRow.GetLength();) {
    if (strRow.Mid(i, 3) == u"{n}") {
      out += strName;
      i += 3;
    } else if (strRow.Mid(i, 3) == u"{v}") {
      out += strValue;
      i += 3;
    } else {
      out += strRow[i++];
    }
  }
  return out;
}

}  // namespace

// ---- find

void CRKControlPanel::ClearFindMarks() {
  for (const auto& control : m_controls) control->ModifyFlags(CRKControlBase::eFlagFindMark, 0);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

bool CRKControlPanel::MatchControl(CRKMBControl* pControl, const CString& strUpper, CRect* pRect) {
  bool match = false;
  if (pControl->HasEditState()) {
    CString label = pControl->GetLabel();
    label.MakeUpper();
    match = label.Find(strUpper) >= 0;
  }
  CString value;
  if (!match && pControl->GetValueText(value)) {
    value.MakeUpper();
    match = value.Find(strUpper) >= 0;
  }
  if (match && pRect) *pRect = pControl->GetRect();
  return match;
}

bool CRKControlPanel::Find(bool bForward, const CString& strText, __int64& nPos, CRect& rect) {
  CString upper = strText;
  upper.MakeUpper();
  const auto count = static_cast<unsigned long long>(GetControlCount());
  auto position = static_cast<unsigned long long>(nPos);
  if ((position >> 32) != 0 || (position & 0xFFFFFFFFull) >= count) return false;
  for (;;) {
    const auto low = position & 0xFFFFFFFFull;
    CRKMBControl* control = GetControl(static_cast<int>(bForward ? low : count - 1 - low));
    if (MatchControl(control, upper, &rect)) {
      control->ModifyFlags(0, CRKControlBase::eFlagFindMark);
      nPos = static_cast<__int64>(position);
      if (GetSafeHwnd()) Invalidate(FALSE);
      return true;
    }
    ++position;
    if ((position >> 32) != 0 || (position & 0xFFFFFFFFull) >= count) {
      nPos = -1;
      return false;
    }
  }
}

bool CRKControlPanel::FindFirst(bool bForward, const CString& strText, __int64& nPos, CRect& rect) {
  ClearFindMarks();
  nPos = 0;
  return Find(bForward, strText, nPos, rect);
}

bool CRKControlPanel::FindNext(bool bForward, const CString& strText, __int64& nPos, CRect& rect) {
  ClearFindMarks();
  nPos = nPos + 1;
  // Past the last row the search has run off the end, as a miss there
  // would: the next search starts again at the first row.
  if (nPos >= GetControlCount()) {
    nPos = -1;
    return false;
  }
  return Find(bForward, strText, nPos, rect);
}

// ---- copy

bool CRKControlPanel::CopyValues(CString& strOut, const CString& strRow) {
  VXMetabase* metabase = m_pContainer ? m_pContainer->GetMetabase() : nullptr;
  for (const auto& control : m_controls) {
    CString value, name;
    if (!control->GetValueText(value) || !metabase ||
        !metabase->GetFormattedTagName(control->GetTagID(), VXMetabase::eFormatLocalized, name))
      continue;
    strOut += PanelFindFillRow(strRow, name, value);
  }
  return true;
}

// ---- templates

bool CRKControlPanel::ToTemplate(VXMDTemplate& tpl) {
  return std::all_of(m_controls.begin(), m_controls.end(),
                     [&](const auto& control) { return control->ToTemplate(&tpl); });
}

bool CRKControlPanel::FromTemplate(const VXMDTemplate& tpl) {
  EndEdit(true);
  // The controls read the template without changing it.
  auto* source = const_cast<VXMDTemplate*>(&tpl);
  const bool all = std::all_of(m_controls.begin(), m_controls.end(),
                               [&](const auto& control) { return control->FromTemplate(source); });
  InvalidateLayout();
  RecalcLayout();
  if (GetSafeHwnd()) Invalidate(FALSE);
  return all;
}

// ---- the commands on the focused control

CString CRKControlPanel::BrowserAddress(const CString& strValue) {
  CString value = strValue;
  value.Trim();
  if (value.IsEmpty()) return CString();
  const int dot = value.Find(u'.', 1), slash = value.Find(u'/', 1);
  if (dot < 1 && slash < 1) return CString();
  CString upper = value;
  upper.MakeUpper();
  const CString address = upper.Left(4) == u"WWW." ? CString(u"http://") + value : value;
  // A match the library gives up on counts as none.
  return VXRegExp::MatchPattern(kPanelFindAddressPattern, address, false) == VXRegExp::ReMatch ? address : CString();
}

void CRKControlPanel::OnCopyValue() {
  if (CRKMBControl* focused = GetFocusedControl()) focused->OnCmdMsg(kCmdCopyValue, CN_COMMAND, nullptr, nullptr);
}

void CRKControlPanel::OnCopyTagName() {
  if (CRKMBControl* focused = GetFocusedControl()) focused->OnCmdMsg(kCmdCopyTagName, CN_COMMAND, nullptr, nullptr);
}

void CRKControlPanel::OnCopyAsVariable() {
  if (CRKMBControl* focused = GetFocusedControl())
    focused->OnCmdMsg(kCmdCopyAsVariable, CN_COMMAND, nullptr, nullptr);
}

void CRKControlPanel::OnQuery() {
  if (CRKMBControl* focused = GetFocusedControl()) focused->OnCmdMsg(kCmdQuery, CN_COMMAND, nullptr, nullptr);
}

void CRKControlPanel::OnUpdateOpenInBrowser(CCmdUI* pCmdUI) {
  CRKMBControl* focused = GetFocusedControl();
  CString value;
  pCmdUI->Enable(focused && focused->GetValueText(value) && !BrowserAddress(value).IsEmpty());
}

void CRKControlPanel::OnOpenInBrowser() {
  CRKMBControl* focused = GetFocusedControl();
  CString value;
  if (!focused || !focused->GetValueText(value)) return;
  const CString address = BrowserAddress(value);
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (!address.IsEmpty() && app) app->OpenURL(address);
}

void CRKControlPanel::OnNextFile() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (VXFileWnd* files = frame ? frame->GetActiveFileWnd() : nullptr) files->MoveFocus(true, true, false, true);
}

void CRKControlPanel::OnPrevFile() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (VXFileWnd* files = frame ? frame->GetActiveFileWnd() : nullptr) files->MoveFocus(false, true, false, true);
}
