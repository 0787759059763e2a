// CRKPaneOutputWnd: a channel of the output pane and its edit (see
// RKPaneOutputWnd.h).
#include "src/app/panes/RKPaneOutputWnd.h"

#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/panes/RKPaneOutput.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxRes.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

constexpr DWORD kPaneOutputWndEditStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_WANTRETURN | ES_MULTILINE;
constexpr COLORREF kPaneOutputWndBackFallback = RGB(50, 50, 50);
constexpr COLORREF kPaneOutputWndTextFallback = RGB(230, 230, 230);

COLORREF PaneOutputWndBackground() {
  return CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, kPaneOutputWndBackFallback);
}

COLORREF PaneOutputWndTextColour() {
  return CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, kPaneOutputWndTextFallback);
}

bool PaneOutputWndHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool PaneOutputWndLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// ---- the edit

BEGIN_MESSAGE_MAP(CRKPaneOutputWnd::CInnerEdit, CEdit)
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
ON_COMMAND(ID_EDIT_CLEAR_ALL, OnEditClearAll)
END_MESSAGE_MAP()

CRKPaneOutputWnd::CInnerEdit::CInnerEdit(CRKPaneOutputWnd& owner)
    : m_owner(owner), m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  for (LONG command : {ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CUT, ID_EDIT_UNDO, ID_EDIT_SELECT_ALL, ID_EDIT_CLEAR_ALL})
    m_pHotKeys->AddAccel(command);
}

CRKPaneOutputWnd::CInnerEdit::~CInnerEdit() = default;

BOOL CRKPaneOutputWnd::CInnerEdit::PreTranslateMessage(MSG* pMsg) {
  if (VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, false, m_hWnd))
    return TRUE;
  return CEdit::PreTranslateMessage(pMsg);
}

void CRKPaneOutputWnd::CInnerEdit::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CEdit::OnRButtonDown(nFlags, point);
}

void CRKPaneOutputWnd::CInnerEdit::OnContextMenu(CWnd*, CPoint point) {
  CRKResManager* resources = CRKResManager::Instance();
  CRKPaneOutput* pane = m_owner.GetOwnerPane();
  if (resources)
    resources->TrackPopupMenu(kContextMenu, pane ? pane->GetCommandBars() : nullptr, nullptr, TPM_RIGHTBUTTON,
                              AfxGetMainWnd(), 0, point.x, point.y);
}

void CRKPaneOutputWnd::CInnerEdit::OnEditCopy() { SendMessage(WM_COPY); }
void CRKPaneOutputWnd::CInnerEdit::OnEditPaste() { SendMessage(WM_PASTE); }
void CRKPaneOutputWnd::CInnerEdit::OnEditCut() { SendMessage(WM_CUT); }
void CRKPaneOutputWnd::CInnerEdit::OnEditUndo() { SendMessage(EM_UNDO); }

void CRKPaneOutputWnd::CInnerEdit::OnEditSelectAll() {
  SetSel(0, -1);
  SendMessage(EM_SCROLLCARET);
}

void CRKPaneOutputWnd::CInnerEdit::OnEditClearAll() { SetWindowText(u""); }

// ---- the channel window

BEGIN_MESSAGE_MAP(CRKPaneOutputWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRKPaneOutputWnd::CRKPaneOutputWnd(CRKPaneOutput* pPane, int nChannel)
    : m_pPane(pPane), m_nChannel(nChannel), m_edit(*this) {}

CRKPaneOutputWnd::~CRKPaneOutputWnd() {
  if (m_hWnd) DestroyWindow();
}

BOOL CRKPaneOutputWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  return CWnd::PreCreateWindow(cs);
}

int CRKPaneOutputWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_edit.Create(kPaneOutputWndEditStyle, CRect(0, 0, 0, 0), this, kEditID)) return -1;
  m_edit.LimitText(0);
  ApplyAppearance();
  return 0;
}

void CRKPaneOutputWnd::ApplyAppearance() {
  m_brush.DeleteObject();
  m_brush.CreateSolidBrush(PaneOutputWndBackground());
  if (!m_edit.m_hWnd) return;
  CRKPaintManager& paint = CRKPaintManager::Instance();
  if (CFont* font = paint.GetFont(CRKPaintManager::FontFixed)) m_edit.SetFont(font, TRUE);
  const TEXTMETRICW* metrics = paint.GetFontMetrics(CRKPaintManager::FontFixed);
  int stop = 4 * (metrics ? static_cast<int>(metrics->tmAveCharWidth) : 8);
  m_edit.SendMessage(EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
}

HBRUSH CRKPaneOutputWnd::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  pDC->SetTextColor(PaneOutputWndTextColour());
  pDC->SetBkColor(PaneOutputWndBackground());
  return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

void CRKPaneOutputWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_edit.m_hWnd) m_edit.MoveWindow(0, 0, cx, cy, TRUE);
}

void CRKPaneOutputWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
    app->AppContext().SetContext(CRKPaneOutput::ChannelContext(m_nChannel));
  if (m_edit.m_hWnd) m_edit.SetFocus();
}

BOOL CRKPaneOutputWnd::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CRKPaneOutputWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_edit.m_hWnd && m_edit.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- writing

int CRKPaneOutputWnd::TrimPosition(const CString& strText) {
  const int length = strText.GetLength();
  if (length <= kTrimAbove) return 0;
  const int cut = length - kKeep;
  const char16_t* text = strText.GetString();
  if (text[cut - 1] == u'\n') return cut;
  for (int i = cut; i + 1 < length; ++i)
    if (text[i] == u'\n') return i + 1;
  // One line longer than what stays: at least no half of a character.
  return PaneOutputWndHighSurrogate(text[cut - 1]) && PaneOutputWndLowSurrogate(text[cut]) ? cut + 1 : cut;
}

// The oldest text goes as a replacement of the edit's selection, never by
// setting what stays as the new text.
void CRKPaneOutputWnd::TrimFront() {
  CString text;
  m_edit.GetWindowText(text);
  const int cut = TrimPosition(text);
  if (cut <= 0) return;
  m_edit.SendMessage(EM_SETSEL, 0, cut);
  m_edit.SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u""));
}

void CRKPaneOutputWnd::WriteText(const CString& strText, bool bAppend) {
  if (!m_edit.m_hWnd) return;
  if (!bAppend) m_edit.SetWindowText(u"");
  if (m_edit.GetWindowTextLength() > kTrimAbove) TrimFront();
  const int length = m_edit.GetWindowTextLength();
  m_edit.SendMessage(EM_SETSEL, static_cast<WPARAM>(length), length);
  m_edit.SendMessage(EM_SCROLLCARET);
  m_edit.SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(strText.GetString()));
}
