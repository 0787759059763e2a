// The formula editor and its insertion rules (see GroupFormulaEditorWnd.h).
#include "src/app/grouppanel/GroupFormulaEditorWnd.h"

#include "gui/RKPaintManager.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// Line breaks count here, so the bracket search in PrepareFragment looks across lines. The later
// test for a separating blank accepts only a space or a tab.
bool GroupFormulaEditorIsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

}  // namespace

BEGIN_MESSAGE_MAP(CGroupFormulaEditor, CEdit)
ON_WM_CREATE()
END_MESSAGE_MAP()

int CGroupFormulaEditor::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // A result of -1 from the creation handler makes the window's creation fail.
  if (CEdit::OnCreate(lpCreateStruct) == -1) return -1;
  if (CFont* font = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal))
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
  return 0;
}

BEGIN_MESSAGE_MAP(CGroupFormulaEditorWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CGroupFormulaEditorWnd::CGroupFormulaEditorWnd() : m_pEdit(std::make_unique<CGroupFormulaEditor>()) {}

// The window goes first, while m_pEdit still exists: destroying it destroys the child edit window
// too, whose messages need the C++ object.
CGroupFormulaEditorWnd::~CGroupFormulaEditorWnd() {
  if (m_hWnd) DestroyWindow();
  m_pEdit.reset();
}

BOOL CGroupFormulaEditorWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return CWnd::PreCreateWindow(cs);
}

int CGroupFormulaEditorWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Without ES_AUTOHSCROLL a multi-line edit wraps long lines at its width, so a vertical bar is
  // enough. The empty rectangle is replaced by the first OnSize after creation.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (!m_pEdit->Create(style, CRect(0, 0, 0, 0), this, kEditId)) return -1;
  return 0;
}

void CGroupFormulaEditorWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // m_pEdit itself exists from the constructor on, but a size message may arrive before its window
  // does, hence the test of the handle.
  if (m_pEdit->GetSafeHwnd()) m_pEdit->MoveWindow(0, 0, cx, cy, TRUE);
}

void CGroupFormulaEditorWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (m_pEdit->GetSafeHwnd()) m_pEdit->SetFocus();
}

// The edit control covers the window.
void CGroupFormulaEditorWnd::OnPaint() { CPaintDC dc(this); }

// TRUE reports the background as erased, which avoids a flash under the edit control on resizing.
BOOL CGroupFormulaEditorWnd::OnEraseBkgnd(CDC* pDC) {
  (void)pDC;
  return TRUE;
}

BOOL CGroupFormulaEditorWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The edit control gets a command first, and the window's own routing sees only what it leaves
  // unhandled.
  if (m_pEdit->GetSafeHwnd() && m_pEdit->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CString CGroupFormulaEditorWnd::GetText() const {
  CString text;
  if (m_pEdit->GetSafeHwnd()) m_pEdit->GetWindowText(text);
  return text;
}

// Runs once through the fragment with three states. Blanks before the opening quote are kept, and
// any other character there ends the search for quotes. So "Jazz" in quotes becomes Jazz, while
// a"b" comes back unchanged.
CString CGroupFormulaEditorWnd::Unquoted(const CString& fragment) {
  enum { eBefore, eInside, eAfter } state = eBefore;
  CString out;
  for (int i = 0; i < fragment.GetLength(); ++i) {
    const char16_t c = fragment[i];
    if (c == u'"' && state == eBefore) {
      state = eInside;
      continue;
    }
    if (c == u'"' && state == eInside) {
      state = eAfter;
      continue;
    }
    out.AppendChar(c);
    if (c != u' ' && c != u'\t' && state == eBefore) state = eAfter;
  }
  return out;
}

// The nearest non-blank characters on both sides of the selection decide. The selected text is
// ignored, since the fragment replaces it. In @Category[] with the caret at 10, text[9] is "[" and
// text[10] is "]", so the quotes come off. With a bracket on one side only the fragment stays as
// it is, without a blank in front.
CString CGroupFormulaEditorWnd::PrepareFragment(const CString& text, int start, int end, const CString& fragment) {
  const int length = text.GetLength();
  bool bracketBefore = false, bracketAfter = false;
  if (length > 2) {
    // The character at 0 is never looked at: a "[" there has no operand keyword before it.
    for (int i = start > 0 ? start - 1 : 0; i > 0; --i)
      if (!GroupFormulaEditorIsSpace(text[i])) {
        bracketBefore = text[i] == u'[';
        break;
      }
    for (int i = end; i < length; ++i)
      if (!GroupFormulaEditorIsSpace(text[i])) {
        bracketAfter = text[i] == u']';
        break;
      }
  }
  if (bracketBefore && bracketAfter) return Unquoted(fragment);
  if (bracketBefore || bracketAfter) return fragment;
  // Only the left side gets a blank. At position 0 there is nothing to separate, and the test
  // against length keeps the index inside the text.
  if (start >= 1 && start - 1 < length && text[start - 1] != u' ' && text[start - 1] != u'\t')
    return CString(u" ") + fragment;
  return fragment;
}

void CGroupFormulaEditorWnd::InsertText(const CString& fragment) {
  if (!m_pEdit->GetSafeHwnd()) return;
  int start = 0, end = 0;
  m_pEdit->GetSel(start, end);
  m_pEdit->ReplaceSel(PrepareFragment(GetText(), start, end, fragment).GetString(), TRUE);
  CString text = GetText();
  const int placeholder = text.Find(kPlaceholder);
  if (placeholder < 0) {
    int after = 0;
    m_pEdit->GetSel(start, after);
    m_pEdit->SetSel(after, after);
    return;
  }
  // Removes every placeholder, while the caret goes to where the first one stood. The later ones
  // lie behind that position, so removing them does not shift it.
  text.Replace(kPlaceholder, u"");
  m_pEdit->SetWindowText(text);
  // Has to follow SetWindowText, which resets the selection.
  m_pEdit->SetSel(placeholder, placeholder);
  m_pEdit->SetFocus();
}
