// CRKViewerTagEditor and its recent links (see RKViewerTagEditor.h).
#include "src/app/viewer/RKViewerTagEditor.h"

#include <algorithm>
#include <climits>

#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "gui/VXAutoCompleteListBox.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXGUIWndHelper.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgAnnoTag.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "ui/AfxRes.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kTagEditorSource = u"RKViewerTagEditor";
// Below the measured links: room for the page's padding and a scroll step.
constexpr int kTagEditorRecentExtra = 52;
// What a page answers that could not be measured.
constexpr int kTagEditorUnmeasured = -20;
constexpr int kTagEditorNarrow = 200, kTagEditorRecentNarrow = 400, kTagEditorRecentWide = 300;

// Null when there is no application of this class; the link colours then fall back to the editor's
// own.
CRKEngine5* TagEditorEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// To be called from a catch block, as Refresh does, because it records the exception being handled
// at that moment.
void TagEditorLog(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kTagEditorSource);
}

// A link's place in the recent tags; beyond any list for a tag that is no number.
size_t TagEditorLinkIndex(const CString& tag) {
  size_t index = 0;
  for (int i = 0; i < tag.GetLength(); ++i) {
    const char16_t c = tag[i];
    // The limit is tested before each new digit, so the index never passes 10009 and cannot
    // overflow. "12" gives 1 and then 12; "12a" gives the largest size_t, which fails the caller's
    // range test.
    if (c < u'0' || c > u'9' || index > 1000) return size_t(-1);
    index = index * 10 + size_t(c - u'0');
  }
  return tag.IsEmpty() ? size_t(-1) : index;
}

}  // namespace

// ---- the recent links

BEGIN_MESSAGE_MAP(CRKViewerTagEditorRecentKW, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CRKViewerTagEditorRecentKW::CRKViewerTagEditorRecentKW(CRKViewerTagEditor* editor) : m_editor(editor) {}

CRKViewerTagEditorRecentKW::~CRKViewerTagEditorRecentKW() {
  // The window goes first: its last messages still pass through OnWndMsg, which uses the page.
  if (m_hWnd) DestroyWindow();
  ReleasePage();
}

void CRKViewerTagEditorRecentKW::ReleasePage() {
  if (!m_page) return;
  // The context hears of the release while the tree still exists and can drop what it holds on its
  // elements.
  OnTreeReleased(m_page);
  XTPMarkupReleaseElement(m_page);
}

CString CRKViewerTagEditorRecentKW::BuildMarkup() {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  double size = paint.GetFontPointSize(CRKPaintManager::Font12);
  if (m_hWnd) {
    CClientDC dc(this);
    // The point size is scaled by the screen's resolution over 96: 9 points at 144 dpi become
    // 13.5. Before the window exists the size stays unscaled.
    size = size * dc.GetDeviceCaps(LOGPIXELSY) / 96.0;
  }
  CString page =
      u"<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
      u"xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">"
      u"<Page.Resources><Style x:Key=\"{x:Type Hyperlink}\" TargetType=\"Hyperlink\">"
      u"<Setter Property=\"TextDecorations\" Value=\"\"/>"
      u"<Style.Triggers><Trigger Property=\"IsMouseOver\" Value=\"True\">"
      u"<Setter Property=\"Foreground\" Value=\"#ffaa20\"/><Setter Property=\"TextDecorations\" Value=\"Underline\"/>"
      u"</Trigger></Style.Triggers></Style></Page.Resources>"
      u"<ScrollViewer Name=\"scrollv1\" Margin=\"0\" VerticalScrollBarVisibility=\"Auto\">"
      u"<TextBlock Cursor=\"Hand\" TextWrapping=\"Wrap\" Padding=\"4,2,4,2\">";
  const std::vector<CString>& tags = m_editor->RecentTags();
  CRKEngine5* engine = TagEditorEngine();
  // Runs from the last tag to the first and needs no signed index: three tags give 2, 1, 0, and an
  // empty list ends at once. Each link carries the tag's index in the list, not its place on the
  // page, and OnHyperlinkClick looks it up by that.
  for (size_t i = tags.size(); i-- > 0;) {
    COLORREF fore = m_editor->TextColor(), back = m_editor->Background();
    CRKEngineColors::SColorData colors;
    // A keyword's own colours replace the editor's one by one: a keyword with only a valid text
    // colour keeps the editor's background.
    if (engine && engine->GetKeywordColor(tags[i], colors) == CRKResManager::kErrorSuccess) {
      if (colors.textcolorvalid) fore = colors.textcolor;
      if (colors.backcolorvalid) back = colors.backcolor;
    }
    CString link;
    link.Format(
        u"<TextBlock><Hyperlink Tag=\"%d\"><Run FontSize=\"%0.2fpt\" Foreground=\"%s\" Background=\"%s\">"
        u"%s</Run></Hyperlink>&#160;&#160; </TextBlock>",
        int(i), size, CRKPaintManager::HTMLColor(fore).GetString(), CRKPaintManager::HTMLColor(back).GetString(),
        VXXML::EscapeString(tags[i]).GetString());
    page += link;
  }
  page += u"</TextBlock></ScrollViewer></Page>";
  m_markup = page;
  return page;
}

// Rebuilds the page from the current tags. The three steps fail separately: a scroll position that
// cannot be read counts as 0 and does not stop the new page, and one that cannot be restored
// leaves the new page in place.
void CRKViewerTagEditorRecentKW::Refresh(bool keepScroll) {
  int offset = 0;
  try {
    if (keepScroll && m_page)
      if (auto* scroll = dynamic_cast<CXTPMarkupScrollViewer*>(m_page->FindName(kScrollViewerName)))
        offset = scroll->GetVerticalOffset();
  } catch (...) {
    TagEditorLog(__LINE__);
  }
  try {
    ReleasePage();
    // The result may be null. The window then paints its background alone and passes its messages
    // to CWnd.
    m_page = Parse(BuildMarkup());
    if (!m_page && COrvidaApp::CurrentLog())
      COrvidaApp::LogToProgram(true, GetLastParseError(), __LINE__, kTagEditorSource);
  } catch (...) {
    TagEditorLog(__LINE__);
  }
  try {
    if (keepScroll && m_page)
      if (auto* scroll = dynamic_cast<CXTPMarkupScrollViewer*>(m_page->FindName(kScrollViewerName)))
        scroll->SetVerticalOffset(std::max(0, offset));
  } catch (...) {
    TagEditorLog(__LINE__);
  }
  if (m_hWnd) Invalidate(FALSE);
}

void CRKViewerTagEditorRecentKW::OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs) {
  SetFocus();
  const auto* link = dynamic_cast<CXTPMarkupHyperlink*>(pSender);
  if (!link || link->GetTag().IsEmpty()) return;
  if (pArgs) pArgs->SetHandled();
  const std::vector<CString>& tags = m_editor->RecentTags();
  const size_t index = TagEditorLinkIndex(link->GetTag());
  // Covers a tag that is no number as well as an index beyond a list that has become shorter.
  if (index >= tags.size()) return;
  // A copy, so that the text does not hang on an entry of a list that Commit replaces.
  const CString tag = tags[index];
  // Finish only sets a timer. Committing here would rebuild the page, and so release the link
  // whose click is still being handled.
  m_editor->Finish(false, &tag);
}

BOOL CRKViewerTagEditorRecentKW::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The markup sees a message before the window does and can use it up, which is how links react
  // to the mouse. Without a page the window behaves like a plain CWnd.
  if (m_page) {
    SetContextWindow(m_hWnd);
    LRESULT result = 0;
    if (CXTPMarkupContext::OnWndMsg(m_page, message, wParam, lParam, &result)) {
      if (pResult) *pResult = result;
      return TRUE;
    }
  }
  return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

int CRKViewerTagEditorRecentKW::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Registered once on the context, not on a page, so the pages that Refresh makes later need no
  // handler of their own.
  AddHandler(CXTPMarkupHyperlink::m_pClickEvent,
             CreateMarkupClassDelegate(this, &CRKViewerTagEditorRecentKW::OnHyperlinkClick));
  SetContextWindow(m_hWnd);
  // A page may exist already from GetRecentHeight, made without a window; this one takes the
  // screen's resolution into account.
  Refresh(false);
  return 0;
}

void CRKViewerTagEditorRecentKW::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Refresh(true);
}

void CRKViewerTagEditorRecentKW::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // The paint DC exists by now and has validated the window. Leaving before that would make
  // Windows send the paint message again and again.
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC buffer(&dc, client);
  buffer.DC()->FillSolidRect(&client, m_editor->Background());
  if (m_page) {
    CXTPMarkupDrawingContext context(buffer.DC()->GetSafeHdc());
    // Markup has to be measured, then arranged, then rendered, since each step uses the result of
    // the one before. All of it goes to the buffer, and one copy brings it to the screen without
    // flicker.
    m_page->Measure(&context, client.Size());
    m_page->Arrange(client);
    m_page->Render(&context);
  }
  buffer.BitBlt(&dc, client.left, client.top, 0, 0, 0, 0);
}

// OnPaint covers the whole client area, so erasing first would only cause flicker.
BOOL CRKViewerTagEditorRecentKW::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKViewerTagEditorRecentKW::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CWnd::OnLButtonDown(nFlags, point);
}

void CRKViewerTagEditorRecentKW::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CWnd::OnRButtonDown(nFlags, point);
}

// ---- the edit

CRKViewerTagEditor::CInnerEdit::CInnerEdit(CRKViewerTagEditor* editor)
    : m_editor(editor), m_hotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  // The edit has hot keys of its own for these commands, and PreTranslateMessage tries them ahead
  // of everything else, so copy or undo acts on the text while it is being edited.
  for (const LONG command :
       {ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_PASTE_SPECIAL, ID_EDIT_CUT, ID_EDIT_UNDO, ID_EDIT_SELECT_ALL})
    m_hotKeys->AddAccel(command);
}

CRKViewerTagEditor::CInnerEdit::~CInnerEdit() = default;

void CRKViewerTagEditor::CInnerEdit::CreateControl() {
  VXAutoCompleteEdit::CreateControl();
  // The styles can be changed only once the list has a window, hence after the base class. A thin
  // border replaces the sunken edge.
  if (VXAutoCompleteListBox* list = List(); list && list->GetSafeHwnd()) {
    list->ModifyStyle(0, WS_BORDER);
    list->ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  }
}

BOOL CRKViewerTagEditor::CInnerEdit::PreTranslateMessage(MSG* pMsg) {
  if (m_hotKeys->TranslateAcceleratorW(this, pMsg, false, false, nullptr)) return TRUE;
  // Return takes the text as it stands and commits it by timer, as Finish does: the commit closes
  // the editor, which must not happen while its edit is still handling a key.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
    ShowControl(false);
    CString text;
    GetWindowText(text);
    m_editor->Text() = text;
    m_editor->SetCancelled(false);
    ::SetTimer(m_editor->GetSafeHwnd(), kTimerCommit, kCommitMs, nullptr);
    return TRUE;
  }
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    // Escape works in two steps: the first press closes an open suggestion list, the next one
    // cancels the editing.
    if (ListVisible())
      ShowControl(false);
    else
      m_editor->Finish(true, nullptr);
    return TRUE;
  }
  return VXAutoCompleteEdit::PreTranslateMessage(pMsg);
}

// ---- the editor

BEGIN_MESSAGE_MAP(CRKViewerTagEditor, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_TIMER()
END_MESSAGE_MAP()

CRKViewerTagEditor::CRKViewerTagEditor(CRKViewerImageWnd* owner)
    : m_owner(owner),
      m_edit(this),
      m_background(CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(0x32, 0x32, 0x32))),
      m_textColor(CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, RGB(0xC0, 0xC0, 0xC0))),
      m_recent(std::make_unique<CRKViewerTagEditorRecentKW>(this)) {
  // OnCtlColor hands this brush to Windows, so it has to live as long as the editor.
  m_backgroundBrush.CreateSolidBrush(m_background);
}

CRKViewerTagEditor::~CRKViewerTagEditor() {
  // Destroys the child windows as well while the edit and the link objects still exist; the
  // members are destroyed only after this body.
  if (m_hWnd) DestroyWindow();
}

// Stores the outcome and leaves the rest to the commit timer, so it can be called from a child's
// handler. A null text empties m_text, and Commit then leaves the recent tags alone. Without a
// window no timer is set.
void CRKViewerTagEditor::Finish(bool cancel, const CString* text) {
  m_text = text ? *text : CString();
  m_cancelled = cancel;
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerCommit, kCommitMs, nullptr);
}

int CRKViewerTagEditor::GetRecentHeight() {
  CRect client(0, 0, 0, 0);
  if (m_hWnd) GetClientRect(&client);
  // Before the window exists this is negative, and the measuring below uses at least 1.
  const int width = client.Width() - 2 * kMargin;
  if (!m_recent->GetPage()) m_recent->Refresh(false);
  if (CXTPMarkupUIElement* page = m_recent->GetPage()) {
    // The height is practically unlimited, so the answer is what the wrapped links need at this
    // width. A measured height of 100 returns 152.
    const CSize measured = XTPMarkupMeasureElement(page, std::max(1, width), INT_MAX);
    if (measured.cy != kTagEditorUnmeasured) return measured.cy + kTagEditorRecentExtra;
  }
  // Without a measurement the width decides: up to 200 pixels the links wrap more, so 400 high is
  // assumed, otherwise 300.
  return client.Width() <= kTagEditorNarrow ? kTagEditorRecentNarrow : kTagEditorRecentWide;
}

void CRKViewerTagEditor::Layout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  VXGUIWndHelper::SDialogMetrics metrics;
  VXGUIWndHelper::GetDialogMetrics(metrics);
  // Measured anew at each layout, since a change of width wraps the links differently.
  m_recentHeight = GetRecentHeight();
  m_editRect = CRect(kMargin, kMargin, client.Width() - kMargin, kMargin + metrics.nEditHeight + 2);
  // OnSize can arrive before the children are created, so each is moved only if it has a window.
  if (m_edit.GetSafeHwnd()) m_edit.MoveWindow(&m_editRect, TRUE);
  if (m_recent->GetSafeHwnd())
    m_recent->MoveWindow(kMargin, m_editRect.bottom + kMargin, client.Width() - 2 * kMargin, m_recentHeight, TRUE);
}

void CRKViewerTagEditor::LoadKeywords() {
  CWaitCursor wait;
  m_keywordsStale = false;
  // Kept until marked stale, so opening the editor again need not ask the engine for the list.
  m_keywords = CDlgAnnoTag::BuildSuggestions(TagEditorEngine());
}

int CRKViewerTagEditor::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  // Each -1 in this method makes the creation of the editor's window fail as a whole.
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (m_keywordsStale) LoadKeywords();
  if (!m_edit.CreateEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_WANTRETURN | ES_AUTOHSCROLL,
                       CRect(0, 0, 10, 10), this, kEditId))
    return -1;
  if (CFont* font = CRKPaintManager::Instance().GetFont(CRKPaintManager::FontUser))
    m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
  m_edit.ShowSecondaryHits(false);
  VXAutoCompleteEdit::SColors& colors = m_edit.Colors();
  colors.crBackground = m_background;
  // The old brush is freed first, because a CBrush that still holds one must not be given another.
  colors.brBackground.DeleteObject();
  colors.brBackground.CreateSolidBrush(m_background);
  colors.crText = m_textColor;
  colors.crSecondaryText = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDarkDimmed, RGB(0x80, 0x80, 0x80));
  colors.crSelectedBackground =
      CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDarkSelected, RGB(0x50, 0x50, 0x50));
  colors.crSelectedText = CAppSettings::ColorOf(CAppSettings::ePrefPanelHighlightDark, RGB(0xFF, 0x80, 0x00));
  m_edit.SetEntries(m_keywords);
  // Loaded before the link window is created, since that window builds its page from this list in
  // its own OnCreate.
  m_recentTags.clear();
  if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) store->GetStringVectorU(kKeyRecent, m_recentTags);
  // At least 10 high, so the window starts with a real size even if no height has been measured;
  // Layout sets the final one.
  if (!m_recent->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, std::max(10, m_recentHeight)), this,
                          kRecentId))
    return -1;
  // Both children exist now, so this call places them together.
  Layout();
  m_edit.SetFocus();
  ::SetTimer(m_hWnd, kTimerShowText, kShowTextMs, nullptr);
  return 0;
}

void CRKViewerTagEditor::OnDestroy() {
  ::KillTimer(m_hWnd, kTimerCommit);
  ::KillTimer(m_hWnd, kTimerShowText);
  // With both timers stopped above, no commit or late text can reach an editor whose window is
  // gone.
  CWnd::OnDestroy();
}

void CRKViewerTagEditor::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Only the ground is painted here; the edit and the links draw themselves.
  dc.FillSolidRect(&client, m_background);
}

void CRKViewerTagEditor::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  Layout();
}

void CRKViewerTagEditor::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  // The editor has nothing to type into itself, so focus given to it moves on to the edit.
  if (m_edit.GetSafeHwnd()) m_edit.SetFocus();
}

BOOL CRKViewerTagEditor::OnEraseBkgnd(CDC*) { return TRUE; }

// Gives the edit the panel's colours. The brush remains the editor's; Windows only borrows it.
HBRUSH CRKViewerTagEditor::OnCtlColor(CDC* pDC, CWnd*, UINT) {
  if (pDC) {
    pDC->SetTextColor(m_textColor);
    pDC->SetBkColor(m_background);
  }
  return static_cast<HBRUSH>(m_backgroundBrush.GetSafeHandle());
}

void CRKViewerTagEditor::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerShowText:
      ::KillTimer(m_hWnd, kTimerShowText);
      // The name comes a moment after the editor opens: what the user typed
      // meanwhile stays, only an untouched edit shows it.
      if (m_edit.GetSafeHwnd() && !m_edit.GetModify()) m_edit.SetText(m_text, true);
      break;
    case kTimerCommit:
      ::KillTimer(m_hWnd, kTimerCommit);
      // The commit asks the owner to close the editor, so no member may be touched after it
      // returns.
      Commit();
      break;
    default:
      CWnd::OnTimer(nIDEvent);
      break;
  }
}

// Ends the editing. A text that is not empty joins the recent tags, which are shown and stored
// under the key that OnCreate reads. The owner is called last, because it closes the editor.
void CRKViewerTagEditor::Commit() {
  if (!m_text.IsEmpty()) {
    m_recentTags = CDlgAnnoTag::AddRecent(m_recentTags, m_text);
    m_recent->Refresh(true);
    if (VXSettingsStore* store = VXSettingsStore::DBIDInstance()) store->SetStringVectorU(kKeyRecent, m_recentTags);
  }
  if (m_owner) m_owner->CloseTagEditor(m_cancelled);
}

BOOL CRKViewerTagEditor::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The edit comes first, so that editing commands from a menu or hot key act on its text.
  if (m_edit.GetSafeHwnd() && m_edit.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
