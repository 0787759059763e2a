#pragma once
// The toolkit's versions of the standard controls, as thin classes over
// ui/AfxCtrls.h: a theme number each (kept; the look is the standard
// controls' own), the toolkit button's colour queries, the edit list with
// its in-place edit and its new, delete, up and down buttons, the masked
// edit, the font combo box and the browse edit.
//
// The toolkit button paints in the colours its overridable GetButtonTextColor
// and GetButtonBackColor answer: it answers its parent's reflected colour
// question with them (the parent must be a CWnd that leaves the question to
// it). The browse edit's button calls OnBrowse, which opens the folder
// dialog (BES_XTP_CHOOSEDIR) or the open or save file dialog at the edit's
// text and puts the choice into the edit; without the GUI library loaded
// there is no file dialog and the edit keeps its text. A file dialog takes
// the browse edit's initial folder, name, default extension, filter and
// flags where they are set. An edit that shows POSIX paths (what a person
// reads and types) hands its text to the dialog through the drive table
// and takes the choice back in POSIX form.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/AfxCtrls.h"

// The toolkit buttons' push-button styles.
#define xtpButtonNormal 0
#define xtpButtonDropDown 1
#define xtpButtonSplitDropDown 2

class UIP_API CXTPButton : public CButton {
 public:
  // The kit's control theme by number; the last set.
  void SetTheme(int nTheme);
  int GetTheme() const;
  void SetPushButtonStyle(int nStyle);
  int GetPushButtonStyle() const;
  // A flat button (BS_FLAT).
  void SetFlatStyle(BOOL bFlat = TRUE);
  BOOL GetFlatStyle() const;
  // 0: the image beside no text; other values place it as the kit does.
  void SetTextImageRelation(int nRelation);
  int GetTextImageRelation() const;
  // The colours the button paints in; -1 (CLR_DEFAULT): the standard ones.
  virtual COLORREF GetButtonTextColor();
  virtual COLORREF GetButtonBackColor();

 protected:
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  int m_theme = 0;
  int m_pushStyle = xtpButtonNormal;
  int m_relation = 0;
  CBrush m_back;
  COLORREF m_backColor = COLORREF(0xFFFFFFFF);
};

class UIP_API CXTPComboBox : public CComboBox {
 public:
  void SetTheme(int nTheme);
  int GetTheme() const;

 private:
  int m_theme = 0;
};

class UIP_API CXTPEdit : public CEdit {
 public:
  void SetTheme(int nTheme);
  int GetTheme() const;

 private:
  int m_theme = 0;
};

class UIP_API CXTPListBox : public CListBox {
 public:
  // Prepares the list for the kit: with bAutoFont the GUI font, then Init.
  virtual void Initialize(bool bAutoFont = true);
  virtual void Init();
  void SetListStyle(int nStyle);
  int GetListStyle() const;

 private:
  int m_listStyle = 0;
};

// The kit's check list: each item is its check box, in the check-box
// rectangle at the item's left (centred in the item's height), and the rest
// right of it, which DrawItem draws (the kit draws the text in the window
// colours). Init settles the check box and the text height: Create runs it,
// and so does a list a dialog made, as it is subclassed; the items are then
// measured again, each as high as CalcMinimumItemHeight answers.
class UIP_API CXTPCheckListBox : public CCheckListBox {
 public:
  // The kit's own check box: the size of the system's check mark.
  static constexpr int kCheckSize = 13;

  void SetTheme(int nTheme);
  int GetTheme() const;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  virtual void Init();
  // The taller of the text height and the check box's.
  virtual int CalcMinimumItemHeight();
  // The kit's background of the items.
  virtual COLORREF GetBackColor();
  // The check box's size the kit keeps, and where it draws the box.
  int GetCheckWidth() const { return m_cxCheck; }
  int GetCheckHeight() const { return m_cyCheck; }
  void SetCheckSize(int cx, int cy);
  CRect GetCheckBoxRect() const { return m_rcCheckBox; }
  void SetCheckBoxRect(const CRect& rect) { m_rcCheckBox = rect; }
  int GetTextHeight() const { return m_nTextHeight; }
  void SetTextHeight(int nHeight) { m_nTextHeight = nHeight; }

  // The check box, then DrawItem with the rectangle right of it.
  void PreDrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  // The items take their heights again (after Init or a font change).
  void MeasureAgain();

 protected:
  void PreSubclassWindow() override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  int m_theme = 0;
  int m_cxCheck = kCheckSize;
  int m_cyCheck = kCheckSize;
  CRect m_rcCheckBox{0, 0, kCheckSize, kCheckSize};
  int m_nTextHeight = 0;
};

// A list whose items the user edits in place: F2 or the new button opens an
// edit over the item (a new one at the end), Enter or the focus leaving
// keeps what was typed, Escape gives it up; the delete, up and down buttons
// call the overridable members with the selected item.
class UIP_API CXTPEditListBox : public CXTPListBox {
 public:
  CXTPEditListBox();
  ~CXTPEditListBox() override;
  // The strip of buttons above the list, in the list's parent, as high as
  // given (the list gives up that much of its top).
  BOOL CreateEditButtons(int nHeight = 24);
  virtual void EditListItem(BOOL bNewItem);
  virtual void DeleteItem();
  virtual void MoveItemUp(int nIndex);
  virtual void MoveItemDown(int nIndex);
  using CListBox::DeleteItem;
  // The in-place edit while an item is edited, else null.
  CEdit* GetEditControl();
  // The strip's new, delete, up and down buttons (index 0 to 3), or null.
  CButton* GetEditButton(int nIndex);
  // Ends the in-place edit: with bKeep the text becomes the item's.
  void EndEdit(bool bKeep);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class ButtonStrip;
  class InPlaceEdit;
  std::unique_ptr<ButtonStrip> m_strip;
  std::unique_ptr<InPlaceEdit> m_edit;
  int m_editIndex = -1;
  bool m_editNew = false;
};

// An edit whose text follows a mask: each mask character takes one kind of
// character ('0' a digit, '9' a digit or space, '#' a digit, sign or space,
// 'L' a letter, '?' a letter or space, 'A' a letter or digit, 'a' a letter,
// digit or space, '&' and 'C' any character); every other mask character is
// a literal the user cannot change, shown as the literal text has it. Empty
// places show the prompt character.
template <class TEdit>
class CXTPMaskEditT : public TEdit {
 public:
  BOOL SetEditMask(LPCWSTR lpszMask, LPCWSTR lpszLiteral, LPCWSTR lpszDefault = nullptr);
  void SetPromptChar(TCHAR ch);
  TCHAR GetPromptChar() const { return m_prompt; }
  CString GetMask() const { return m_mask; }
  // Whether a character fits the mask character (a literal fits nothing).
  static bool IsMaskChar(TCHAR maskChar);
  static bool FitsMask(TCHAR maskChar, TCHAR ch);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CString m_mask;
  CString m_literal;
  TCHAR m_prompt = u'_';
};

class UIP_API CXTPMaskEdit : public CXTPMaskEditT<CXTPEdit> {};

// A drop-down list of the installed font families, sorted.
class UIP_API CXTPFontComboBox : public CXTPComboBox {
 public:
  // Fills the list (again).
  void InitControl();
  BOOL SetSelFont(LPCWSTR lpszFaceName);
  CString GetSelFont() const;
};

// An edit with a browse button at its right, in the edit's parent.
#define BES_XTP_CHOOSEFILE 0x0001
#define BES_XTP_CHOOSEDIR 0x0002
#define BES_XTP_SAVEFILE 0x0004
class UIP_API CXTPBrowseEdit : public CXTPEdit {
 public:
  CXTPBrowseEdit();
  ~CXTPBrowseEdit() override;
  // The button beside the edit, as wide as given (the edit gives that much up).
  BOOL CreateBrowseButton(DWORD dwBStyle = BES_XTP_CHOOSEFILE, int nWidth = 24);
  DWORD GetBrowseStyle() const { return m_browseStyle; }
  CButton* GetBrowseButton();
  // The button was clicked: the dialog of the browse style, its choice put
  // into the edit (marked modified); a cancel leaves the edit as it was.
  virtual void OnBrowse();

  // The file dialog's start when the edit's text names no folder (a Windows
  // folder) and no name.
  void SetDlgInitialDir(LPCWSTR lpszInitialDir);
  void SetDlgFileName(LPCWSTR lpszFileName);
  // The extension added to a name typed without one (no dot).
  void SetDlgDefExt(LPCWSTR lpszDefExt);
  // Pairs of a description and its patterns, each part ended by '|', the
  // list by another ("Databases (*.rkd5)|*.rkd5|All Files (*.*)|*.*||").
  void SetDlgFilter(LPCWSTR lpszFilter);
  // The dialog's OFN_ flags in place of the style's own (the save dialog
  // asks before it names an existing file, the open one takes only those).
  void SetDlgStyle(DWORD dwFlags);
  // The edit shows and takes POSIX paths (plat::DisplayPath and
  // plat::PathFromUser); the dialog works in Windows paths as ever.
  void SetPosixPaths(bool bPosix) { m_posix = bPosix; }

 private:
  class BrowseButton;
  // The text of the edit as the dialog takes it, and the choice as the edit shows it.
  std::u16string DialogPath(const CString& text) const;
  CString ShownChoice(const std::u16string& chosen) const;
  std::unique_ptr<BrowseButton> m_button;
  DWORD m_browseStyle = BES_XTP_CHOOSEFILE;
  CString m_initialDir, m_fileName, m_defExt, m_filter;
  std::optional<DWORD> m_dialogFlags;
  bool m_posix = false;
};

// ---- the masked edit's members
template <class TEdit>
bool CXTPMaskEditT<TEdit>::IsMaskChar(TCHAR c) {
  return c == u'0' || c == u'9' || c == u'#' || c == u'L' || c == u'?' || c == u'A' || c == u'a' || c == u'&' ||
         c == u'C';
}

template <class TEdit>
bool CXTPMaskEditT<TEdit>::FitsMask(TCHAR m, TCHAR ch) {
  const bool digit = ch >= u'0' && ch <= u'9';
  const bool letter = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch > 0x7F;
  switch (m) {
    case u'0': return digit;
    case u'9': return digit || ch == u' ';
    case u'#': return digit || ch == u' ' || ch == u'+' || ch == u'-';
    case u'L': return letter;
    case u'?': return letter || ch == u' ';
    case u'A': return letter || digit;
    case u'a': return letter || digit || ch == u' ';
    case u'&':
    case u'C': return ch >= 0x20;
    default: return false;
  }
}

template <class TEdit>
BOOL CXTPMaskEditT<TEdit>::SetEditMask(LPCWSTR lpszMask, LPCWSTR lpszLiteral, LPCWSTR lpszDefault) {
  m_mask = lpszMask ? lpszMask : u"";
  m_literal = lpszLiteral ? lpszLiteral : u"";
  if (m_literal.GetLength() != m_mask.GetLength()) return FALSE;
  CString shown = lpszDefault ? CString(lpszDefault) : m_literal;
  if (shown.GetLength() != m_mask.GetLength()) shown = m_literal;
  for (int i = 0; i < shown.GetLength(); ++i)
    if (IsMaskChar(m_mask[i]) && shown[i] == u'_') shown.SetAt(i, m_prompt);
  if (this->m_hWnd) this->SetWindowText(shown);
  return TRUE;
}

template <class TEdit>
void CXTPMaskEditT<TEdit>::SetPromptChar(TCHAR ch) {
  m_prompt = ch;
}

template <class TEdit>
LRESULT CXTPMaskEditT<TEdit>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CHAR || m_mask.IsEmpty()) return TEdit::WindowProc(message, wParam, lParam);
  const auto ch = static_cast<TCHAR>(wParam);
  int start = 0, end = 0;
  this->GetSel(start, end);
  int at = start;
  if (ch == 0x08) {
    // Back over the literals to the place before, which shows the prompt again.
    do --at;
    while (at >= 0 && !IsMaskChar(m_mask[at]));
    if (at < 0) return 0;
    const TCHAR prompt[2] = {m_prompt, 0};
    this->SetSel(at, at + 1);
    this->ReplaceSel(prompt, TRUE);
    this->SetSel(at, at);
    return 0;
  }
  if (ch < 0x20) return TEdit::WindowProc(message, wParam, lParam);
  while (at < m_mask.GetLength() && !IsMaskChar(m_mask[at])) ++at;
  if (at >= m_mask.GetLength() || !FitsMask(m_mask[at], ch)) return 0;
  const TCHAR typed[2] = {ch, 0};
  this->SetSel(at, at + 1);
  this->ReplaceSel(typed, TRUE);
  int next = at + 1;
  while (next < m_mask.GetLength() && !IsMaskChar(m_mask[next])) ++next;
  this->SetSel(next, next);
  return 0;
}
// ----
