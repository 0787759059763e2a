#pragma once
// CRKViewerTagEditor: the small panel a viewer image window opens just below
// a face region to name the person: an edit that completes the keyword
// paths below the person base paths of the thesaurus (engine option 251),
// and below it the tags used last as links, newest first. Enter or a click
// on a link commits; Escape closes the completion list first, then
// cancels. The commit runs 100 ms later, after the message that caused it:
// a tag that is not empty moves to the front of the recent tags
// ("dlg.annotag.recent" in the database's user settings, each tag once, at
// most 20), then the image window closes the editor and writes the tag
// (CRKViewerImageWnd::CloseTagEditor).
//
// The image window makes the object on first use and keeps it; its window
// lives from one opening to the end of that edit. The keywords are read at
// the first opening and again after a category was added (MarkKeywordsStale).
//
// GUI thread only. Error rule: without the thesaurus entry or base paths
// the edit completes nothing; a recent page that does not parse leaves the
// links out (logged); nothing throws.
#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/XTPMarkup.h"
#include "gui/VXAutoCompleteEdit.h"
#include "ui/AfxWin.h"
#include "win32/WinString.h"

class CRKViewerImageWnd;
class CRKViewerTagEditor;
class VXRMHotKeyManager;

// The recent tags as links of one markup page.
class CRKViewerTagEditorRecentKW : public CWnd, public CXTPMarkupContext {
 public:
  static constexpr const char16_t* kScrollViewerName = u"scrollv1";

  explicit CRKViewerTagEditorRecentKW(CRKViewerTagEditor* editor);
  ~CRKViewerTagEditorRecentKW() override;

  // The page built and parsed anew, at the old scroll position with keep.
  virtual void Refresh(bool keepScroll);
  // The page's markup of the editor's recent tags, newest first: each a
  // link whose tag is its place in the list, the text escaped, in the
  // keyword's colours where the engine has them.
  virtual CString BuildMarkup();
  virtual void OnHyperlinkClick(CXTPMarkupObject* pSender, CXTPMarkupRoutedEventArgs* pArgs);

  CXTPMarkupUIElement* GetPage() const { return m_page; }
  const CString& GetMarkupText() const { return m_markup; }

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void ReleasePage();

  CRKViewerTagEditor* m_editor;  // not owned
  CXTPMarkupUIElement* m_page = nullptr;
  CString m_markup;
};

class CRKViewerTagEditor : public CWnd {
 public:
  static constexpr UINT kWindowId = 5029, kEditId = 100, kRecentId = 101;
  static constexpr UINT_PTR kTimerCommit = 1, kTimerShowText = 2;
  static constexpr UINT kCommitMs = 100, kShowTextMs = 200;
  static constexpr int kMargin = 5;
  // The completion list's height, and the editor's least width.
  static constexpr int kDropHeight = 200, kMinWidth = 300;
  static constexpr const char16_t* kKeyRecent = u"dlg.annotag.recent";

  // The edit: its own keys of the edit commands, Enter commits, Escape
  // closes the list or cancels.
  class CInnerEdit : public VXAutoCompleteEdit {
   public:
    explicit CInnerEdit(CRKViewerTagEditor* editor);
    ~CInnerEdit() override;
    void CreateControl() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

   private:
    CRKViewerTagEditor* m_editor;  // not owned
    std::unique_ptr<VXRMHotKeyManager> m_hotKeys;
  };

  explicit CRKViewerTagEditor(CRKViewerImageWnd* owner);
  ~CRKViewerTagEditor() override;

  // The text to write (none: empty) and whether to throw it away; the
  // commit runs in timer 1.
  void Finish(bool cancel, const CString* text);
  // The recent links' height for the editor's width: the page's own + 52,
  // else 300 (400 in an editor at most 200 wide).
  int GetRecentHeight();
  void Layout();
  // The person paths of the thesaurus as the edit's entries.
  void LoadKeywords();
  void MarkKeywordsStale() { m_keywordsStale = true; }
  bool KeywordsStale() const { return m_keywordsStale; }

  CString& Text() { return m_text; }
  bool IsCancelled() const { return m_cancelled; }
  void SetCancelled(bool cancelled) { m_cancelled = cancelled; }
  void SetRecentHeight(int height) { m_recentHeight = height; }
  const CRect& EditRect() const { return m_editRect; }
  CInnerEdit& Edit() { return m_edit; }
  CRKViewerTagEditorRecentKW& Recent() { return *m_recent; }
  // Oldest first, as stored.
  const std::vector<CString>& RecentTags() const { return m_recentTags; }
  const std::vector<CString>& Keywords() const { return m_keywords; }
  COLORREF Background() const { return m_background; }
  COLORREF TextColor() const { return m_textColor; }
  // The committing timer's work: the recent tags, then the owner's close.
  void Commit();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  CRKViewerImageWnd* m_owner;  // not owned
  CInnerEdit m_edit;
  CRect m_editRect;
  COLORREF m_background;
  CBrush m_backgroundBrush;
  COLORREF m_textColor;
  int m_recentHeight = 0;
  std::vector<CString> m_keywords;
  std::unique_ptr<CRKViewerTagEditorRecentKW> m_recent;
  CString m_text;
  std::vector<CString> m_recentTags;
  bool m_cancelled = false;
  bool m_keywordsStale = true;
};
