// The toolkit's thin controls (ui/ToolkitControls.h): themes kept, the
// button's colour queries answered through its parent's reflected colour
// question, the edit list's in-place edit and button strip, the font combo
// box's families, the browse edit's button.
#include "ui/ToolkitControls.h"

#include <algorithm>
#include <set>
#include <vector>

#include "controls/ListControls.h"
#include "gdi/WinGdi.h"
#include "ui/CommDlg.h"
#include "ui/Keyboard.h"
#include "win32/Module.h"
#include "win32/Paths.h"
#include "win32/Shell.h"

// ---- CXTPButton

BEGIN_MESSAGE_MAP(CXTPButton, CButton)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CXTPButton::SetTheme(int nTheme) {
  m_theme = nTheme;
  if (m_hWnd) Invalidate();
}
int CXTPButton::GetTheme() const { return m_theme; }
void CXTPButton::SetPushButtonStyle(int nStyle) { m_pushStyle = nStyle; }
int CXTPButton::GetPushButtonStyle() const { return m_pushStyle; }
void CXTPButton::SetFlatStyle(BOOL bFlat) {
  if (!m_hWnd) return;
  const UINT style = GetButtonStyle();
  SetButtonStyle(bFlat ? (style | BS_FLAT) : (style & ~static_cast<UINT>(BS_FLAT)));
}
BOOL CXTPButton::GetFlatStyle() const { return m_hWnd && (GetButtonStyle() & BS_FLAT) ? TRUE : FALSE; }
void CXTPButton::SetTextImageRelation(int nRelation) { m_relation = nRelation; }
int CXTPButton::GetTextImageRelation() const { return m_relation; }
COLORREF CXTPButton::GetButtonTextColor() { return COLORREF(0xFFFFFFFF); }
COLORREF CXTPButton::GetButtonBackColor() { return COLORREF(0xFFFFFFFF); }

HBRUSH CXTPButton::CtlColor(CDC* pDC, UINT) {
  const COLORREF text = GetButtonTextColor(), back = GetButtonBackColor();
  const COLORREF none = COLORREF(0xFFFFFFFF);
  if (text == none && back == none) return nullptr;
  if (text != none) pDC->SetTextColor(text);
  const COLORREF fill = back != none ? back : GetSysColor(COLOR_BTNFACE);
  if (!m_back.m_hObject || m_backColor != fill) {
    m_back.DeleteObject();
    m_back.CreateSolidBrush(fill);
    m_backColor = fill;
  }
  return static_cast<HBRUSH>(m_back.m_hObject);
}

// ---- the themed kinds

void CXTPComboBox::SetTheme(int nTheme) { m_theme = nTheme; }
int CXTPComboBox::GetTheme() const { return m_theme; }
void CXTPEdit::SetTheme(int nTheme) { m_theme = nTheme; }
int CXTPEdit::GetTheme() const { return m_theme; }
void CXTPCheckListBox::SetTheme(int nTheme) { m_theme = nTheme; }
int CXTPCheckListBox::GetTheme() const { return m_theme; }

// ---- the check list

BOOL CXTPCheckListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CCheckListBox::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  Init();
  MeasureAgain();
  return TRUE;
}

void CXTPCheckListBox::PreSubclassWindow() {
  CCheckListBox::PreSubclassWindow();
  Init();
  MeasureAgain();
}

void CXTPCheckListBox::Init() {
  m_rcCheckBox = CRect(0, 0, m_cxCheck, m_cyCheck);
  TEXTMETRICW tm{};
  if (m_hWnd) {
    CClientDC dc(this);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ previous = font ? ::SelectObject(dc.m_hDC, font) : nullptr;
    if (::GetTextMetricsW(dc.m_hDC, &tm)) m_nTextHeight = tm.tmHeight;
    if (previous) ::SelectObject(dc.m_hDC, previous);
  }
}

void CXTPCheckListBox::SetCheckSize(int cx, int cy) {
  m_cxCheck = cx;
  m_cyCheck = cy;
}

int CXTPCheckListBox::CalcMinimumItemHeight() { return std::max(m_nTextHeight, m_rcCheckBox.Height()); }

COLORREF CXTPCheckListBox::GetBackColor() { return GetSysColor(COLOR_WINDOW); }

void CXTPCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  lpMeasureItemStruct->itemHeight = static_cast<UINT>(std::max(CalcMinimumItemHeight(), 1));
}

void CXTPCheckListBox::MeasureAgain() {
  if (m_hWnd) plat::ui::controls::ListBoxMeasureAgain(m_hWnd);
}

BOOL CXTPCheckListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM) return CCheckListBox::OnChildNotify(message, wParam, lParam, pResult);
  PreDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}

void CXTPCheckListBox::PreDrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  DRAWITEMSTRUCT rest = *lpDrawItemStruct;
  const CRect item(lpDrawItemStruct->rcItem);
  const int index = static_cast<int>(lpDrawItemStruct->itemID);
  if (index >= 0 && (lpDrawItemStruct->itemAction & ODA_DRAWENTIRE)) {
    CDC dc;
    dc.Attach(lpDrawItemStruct->hDC);
    CRect box = m_rcCheckBox;
    box.OffsetRect(item.left + 1, item.top + std::max(0, (item.Height() - box.Height()) / 2));
    dc.FillSolidRect(CRect(item.left, item.top, box.right + 1, item.bottom), GetBackColor());
    dc.FillSolidRect(box, GetSysColor(COLOR_WINDOWTEXT));
    dc.FillSolidRect(CRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), GetSysColor(COLOR_WINDOW));
    const int check = GetCheck(index);
    if (check == BST_CHECKED || check == BST_INDETERMINATE)
      dc.FillSolidRect(CRect(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3),
                       GetSysColor(check == BST_CHECKED ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    dc.Detach();
  }
  rest.rcItem.left = item.left + m_rcCheckBox.Width() + 2;
  DrawItem(&rest);
}

void CXTPCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (static_cast<int>(lpDrawItemStruct->itemID) < 0) return;
  CDC dc;
  dc.Attach(lpDrawItemStruct->hDC);
  const CRect item(lpDrawItemStruct->rcItem);
  const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  dc.FillSolidRect(item, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBackColor());
  CString text;
  GetText(static_cast<int>(lpDrawItemStruct->itemID), text);
  CRect textRect(item.left + 2, item.top, item.right, item.bottom);
  ::SetBkMode(dc.m_hDC, TRANSPARENT);
  dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::DrawTextW(dc.m_hDC, text.GetString(), text.GetLength(), &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (lpDrawItemStruct->itemState & ODS_FOCUS) dc.DrawFocusRect(&item);
  dc.Detach();
}
// ----

void CXTPListBox::Initialize(bool bAutoFont) {
  if (bAutoFont && m_hWnd) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  Init();
}
void CXTPListBox::Init() {}
void CXTPListBox::SetListStyle(int nStyle) { m_listStyle = nStyle; }
int CXTPListBox::GetListStyle() const { return m_listStyle; }

// ---- CXTPEditListBox

namespace {
const UINT kToolkitEditListButtons[] = {101, 102, 103, 104};
const char16_t* const kToolkitEditListTexts[] = {u"New", u"Delete", u"Up", u"Down"};
}  // namespace

// The strip above the list: its buttons' clicks go to the list's members.
class CXTPEditListBox::ButtonStrip : public CWnd {
 public:
  explicit ButtonStrip(CXTPEditListBox& list) : m_list(list) {}
  CButton buttons[4];

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) != BN_CLICKED || !lParam) return CWnd::OnCommand(wParam, lParam);
    const int selected = m_list.GetCurSel();
    switch (LOWORD(wParam)) {
      case 101: m_list.EditListItem(TRUE); break;
      case 102: m_list.DeleteItem(); break;
      case 103: m_list.MoveItemUp(selected); break;
      case 104: m_list.MoveItemDown(selected); break;
      default: return FALSE;
    }
    return TRUE;
  }

 private:
  CXTPEditListBox& m_list;
};

// The edit over an item: Enter keeps, Escape gives up, leaving keeps.
class CXTPEditListBox::InPlaceEdit : public CEdit {
 public:
  explicit InPlaceEdit(CXTPEditListBox& list) : m_list(list) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
      m_list.EndEdit(wParam == VK_RETURN);
      return 0;
    }
    if (message == WM_CHAR && (wParam == u'\r' || wParam == 0x1B)) return 0;
    if (message == WM_GETDLGCODE) return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
    if (message == WM_KILLFOCUS) {
      const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
      m_list.EndEdit(true);
      return result;
    }
    return CEdit::WindowProc(message, wParam, lParam);
  }

 private:
  CXTPEditListBox& m_list;
};

CXTPEditListBox::CXTPEditListBox() = default;
CXTPEditListBox::~CXTPEditListBox() = default;

BOOL CXTPEditListBox::CreateEditButtons(int nHeight) {
  CWnd* parent = GetParent();
  if (!m_hWnd || !parent || m_strip) return FALSE;
  CRect rect;
  GetWindowRect(&rect);
  ::ScreenToClient(parent->m_hWnd, reinterpret_cast<POINT*>(&rect.left));
  ::ScreenToClient(parent->m_hWnd, reinterpret_cast<POINT*>(&rect.right));
  auto strip = std::make_unique<ButtonStrip>(*this);
  if (!strip->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(rect.left, rect.top, rect.right, rect.top + nHeight),
                       parent, 0))
    return FALSE;
  const int width = std::max(nHeight, 1);
  for (int i = 0; i < 4; ++i) {
    const int right = rect.Width() - (3 - i) * width;
    if (!strip->buttons[i].Create(kToolkitEditListTexts[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                  CRect(right - width, 0, right, nHeight), strip.get(), kToolkitEditListButtons[i]))
      return FALSE;
  }
  m_strip = std::move(strip);
  MoveWindow(rect.left, rect.top + nHeight, rect.Width(), std::max(rect.Height() - nHeight, 0));
  return TRUE;
}

CButton* CXTPEditListBox::GetEditButton(int nIndex) {
  return m_strip && nIndex >= 0 && nIndex < 4 ? &m_strip->buttons[nIndex] : nullptr;
}

CEdit* CXTPEditListBox::GetEditControl() { return m_edit && m_edit->m_hWnd ? m_edit.get() : nullptr; }

void CXTPEditListBox::EditListItem(BOOL bNewItem) {
  if (m_edit) EndEdit(true);
  int index = bNewItem ? GetCount() : GetCurSel();
  if (index < 0) return;
  CString text;
  if (bNewItem) {
    index = InsertString(-1, u"");
  } else {
    GetText(index, text);
  }
  SetCurSel(index);
  CRect rect;
  if (GetItemRect(index, &rect) == LB_ERR) return;
  CRect client;
  GetClientRect(&client);
  rect.right = std::max(rect.right, client.right);
  m_edit = std::make_unique<InPlaceEdit>(*this);
  m_editIndex = index;
  m_editNew = bNewItem != FALSE;
  if (!m_edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, this, 1)) {
    m_edit.reset();
    return;
  }
  m_edit->SetWindowText(text);
  m_edit->SetSel(0, -1);
  m_edit->SetFocus();
}

void CXTPEditListBox::EndEdit(bool bKeep) {
  if (!m_edit) return;
  // Taken first: the edit's losing the focus as it goes ends nothing again.
  std::unique_ptr<InPlaceEdit> edit = std::move(m_edit);
  CString text;
  edit->GetWindowText(text);
  const int index = m_editIndex;
  if (bKeep && !text.IsEmpty()) {
    const DWORD_PTR data = GetItemData(index);
    DeleteString(static_cast<UINT>(index));
    InsertString(index, text);
    SetItemData(index, data);
    SetCurSel(index);
  } else if (m_editNew) {
    DeleteString(static_cast<UINT>(index));
  }
  m_editIndex = -1;
  edit->DestroyWindow();
  SetFocus();
}

void CXTPEditListBox::DeleteItem() {
  const int selected = GetCurSel();
  if (selected < 0) return;
  DeleteString(static_cast<UINT>(selected));
  SetCurSel(std::min(selected, GetCount() - 1));
}

namespace {
// Moves an item and its data to another place, selected there.
void ToolkitEditListMove(CListBox& list, int from, int to) {
  if (from < 0 || to < 0 || from >= list.GetCount() || to >= list.GetCount()) return;
  CString text;
  list.GetText(from, text);
  const DWORD_PTR data = list.GetItemData(from);
  list.DeleteString(static_cast<UINT>(from));
  list.InsertString(to, text);
  list.SetItemData(to, data);
  list.SetCurSel(to);
}
}  // namespace

void CXTPEditListBox::MoveItemUp(int nIndex) { ToolkitEditListMove(*this, nIndex, nIndex - 1); }
void CXTPEditListBox::MoveItemDown(int nIndex) { ToolkitEditListMove(*this, nIndex, nIndex + 1); }

LRESULT CXTPEditListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_F2) {
    EditListItem(FALSE);
    return 0;
  }
  if (message == WM_LBUTTONDBLCLK) {
    const LRESULT result = CXTPListBox::WindowProc(message, wParam, lParam);
    EditListItem(FALSE);
    return result;
  }
  return CXTPListBox::WindowProc(message, wParam, lParam);
}

// ---- CXTPFontComboBox

namespace {
int CALLBACK ToolkitFontFamily(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM param) {
  reinterpret_cast<std::set<std::u16string>*>(param)->insert(lf->lfFaceName);
  return 1;
}
}  // namespace

void CXTPFontComboBox::InitControl() {
  std::set<std::u16string> families;
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, &ToolkitFontFamily, reinterpret_cast<LPARAM>(&families), 0);
  DeleteDC(dc);
  ResetContent();
  for (const std::u16string& family : families) AddString(family.c_str());
}

BOOL CXTPFontComboBox::SetSelFont(LPCWSTR lpszFaceName) {
  const int index = FindStringExact(-1, lpszFaceName);
  if (index < 0) return FALSE;
  SetCurSel(index);
  return TRUE;
}

CString CXTPFontComboBox::GetSelFont() const {
  CString face;
  const int selected = GetCurSel();
  if (selected >= 0) GetLBText(selected, face);
  return face;
}

// ---- CXTPBrowseEdit

class CXTPBrowseEdit::BrowseButton : public CButton {
 public:
  explicit BrowseButton(CXTPBrowseEdit& edit) : m_edit(edit) {}

 protected:
  void OnClicked() { m_edit.OnBrowse(); }
  DECLARE_MESSAGE_MAP()

 private:
  CXTPBrowseEdit& m_edit;
};

BEGIN_MESSAGE_MAP(CXTPBrowseEdit::BrowseButton, CButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CXTPBrowseEdit::CXTPBrowseEdit() = default;
CXTPBrowseEdit::~CXTPBrowseEdit() = default;

BOOL CXTPBrowseEdit::CreateBrowseButton(DWORD dwBStyle, int nWidth) {
  CWnd* parent = GetParent();
  if (!m_hWnd || !parent || m_button) return FALSE;
  m_browseStyle = dwBStyle;
  CRect rect;
  GetWindowRect(&rect);
  ::ScreenToClient(parent->m_hWnd, reinterpret_cast<POINT*>(&rect.left));
  ::ScreenToClient(parent->m_hWnd, reinterpret_cast<POINT*>(&rect.right));
  auto button = std::make_unique<BrowseButton>(*this);
  if (!button->Create(u"...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                      CRect(rect.right - nWidth, rect.top, rect.right, rect.bottom), parent,
                      static_cast<UINT>(GetDlgCtrlID() + 1)))
    return FALSE;
  m_button = std::move(button);
  MoveWindow(rect.left, rect.top, std::max(rect.Width() - nWidth, 0), rect.Height());
  return TRUE;
}

CButton* CXTPBrowseEdit::GetBrowseButton() { return m_button ? m_button.get() : nullptr; }

namespace {

// The callback that starts the folder dialog at the edit's folder.
int CALLBACK BrowseEditStartAt(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
  if (uMsg == BFFM_INITIALIZED && lpData) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
  return 0;
}

}  // namespace

void CXTPBrowseEdit::SetDlgInitialDir(LPCWSTR lpszInitialDir) { m_initialDir = lpszInitialDir ? lpszInitialDir : u""; }
void CXTPBrowseEdit::SetDlgFileName(LPCWSTR lpszFileName) { m_fileName = lpszFileName ? lpszFileName : u""; }
void CXTPBrowseEdit::SetDlgDefExt(LPCWSTR lpszDefExt) { m_defExt = lpszDefExt ? lpszDefExt : u""; }
void CXTPBrowseEdit::SetDlgFilter(LPCWSTR lpszFilter) { m_filter = lpszFilter ? lpszFilter : u""; }
void CXTPBrowseEdit::SetDlgStyle(DWORD dwFlags) { m_dialogFlags = dwFlags; }

std::u16string CXTPBrowseEdit::DialogPath(const CString& text) const {
  if (!m_posix || text.IsEmpty()) return std::u16string(text.view());
  return plat::PathFromUser(text.view()).value_or(std::u16string());
}

CString CXTPBrowseEdit::ShownChoice(const std::u16string& chosen) const {
  return CString((m_posix ? plat::DisplayPath(chosen) : chosen).c_str());
}

void CXTPBrowseEdit::OnBrowse() {
  CString text;
  GetWindowText(text);
  const std::u16string current = DialogPath(text);
  CWnd* parent = GetParent();
  const HWND owner = parent ? parent->m_hWnd : m_hWnd;
  std::u16string chosen;
  if (m_browseStyle & BES_XTP_CHOOSEDIR) {
    BROWSEINFOW info{};
    WCHAR display[MAX_PATH] = {};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseEditStartAt;
    info.lParam = current.empty() ? 0 : reinterpret_cast<LPARAM>(current.c_str());
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    if (!list) return;
    WCHAR path[MAX_PATH] = {};
    const BOOL named = SHGetPathFromIDListW(list, path);
    CoTaskMemFree(list);
    if (!named) return;
    chosen = path;
  } else {
    // The file dialogs belong to the GUI library; without it loaded there is
    // no dialog to show and the edit keeps its text.
    const bool save = (m_browseStyle & BES_XTP_SAVEFILE) != 0;
    using FileDialogCall = BOOL (*)(LPOPENFILENAMEW);
    const auto call = reinterpret_cast<FileDialogCall>(
        GetProcAddress(GetModuleHandleW(u"comdlg32.dll"), save ? "GetSaveFileNameW" : "GetOpenFileNameW"));
    if (!call) return;
    // The edit's text, else the name set for the start.
    const std::u16string start = current.empty() ? std::u16string(m_fileName.view()) : current;
    std::vector<WCHAR> file(32768, u'\0');
    std::copy_n(start.begin(), std::min(start.size(), file.size() - 1), file.begin());
    // The filter's '|' separators are the NULs the dialog reads.
    std::u16string filter(m_filter.view());
    std::replace(filter.begin(), filter.end(), u'|', u'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = m_initialDir.IsEmpty() ? nullptr : m_initialDir.GetString();
    ofn.lpstrDefExt = m_defExt.IsEmpty() ? nullptr : m_defExt.GetString();
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.Flags = m_dialogFlags ? *m_dialogFlags
                : save        ? (OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY)
                              : (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    if (!call(&ofn)) return;
    chosen = file.data();
  }
  SetWindowText(ShownChoice(chosen));
  SetModify(TRUE);
}
