#pragma once
// CRKSpellEdit: the program's edit control that checks spelling as the user
// types, with the program's one spell checker (COrvidaApp::GetHunspell).
// Misspelled words get squiggly underlines while the control has the focus;
// its context menu over one offers up to 20 suggestions, adding the word to
// the user dictionary and, with more than one dictionary, the choice of the
// dictionary (which switches it for every spell edit of the program).
//
// When to check: with "app.spelling.auto" on, window timer 1 runs 50 ms
// after creation, 200 ms after the focus comes or the dictionary changed and
// 500 ms after each update of the text; it checks only once 501 ms have
// passed since the last change of the text, so typing never waits for it.
//
// User-interface thread only. Nothing here fails towards its caller: without
// a spell checker the control is a plain edit.
#include <memory>

#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"

class VXSpeller;

class CRKSpellEdit : public CEdit {
 public:
  // The context menu's commands.
  static constexpr UINT kCmdAddWord = 46144;  // ID_CMD_SPELL_USERDIC_ADD
  static constexpr UINT kCmdSuggestionFirst = 46145, kCmdSuggestionLast = 46164;
  static constexpr UINT kCmdDictionaryFirst = 46165, kCmdDictionaryLast = 46184;
  static constexpr int kMaxMenuItems = 20;
  static constexpr UINT_PTR kCheckTimer = 1;
  static constexpr UINT kCheckAfterCreate = 50, kCheckAfterFocus = 200, kCheckAfterUpdate = 500,
                        kCheckAfterSwitch = 200;
  // A check waits until this long after the last change of the text.
  static constexpr ULONGLONG kQuietTime = 501;
  // The speller's option of the second checking mode (texts with variables).
  static constexpr DWORD kCheckModeOption = 4096;

  CRKSpellEdit();
  ~CRKSpellEdit() override;

  // Appends the spelling items of the speller's last queried word to a menu:
  // its suggestions (every "&" doubled so that it shows as itself), a
  // separator and the add command, then, with more than one dictionary, a
  // separator and the dictionaries by the names of their language codes.
  static void AddSpellingMenuItems(VXSpeller* pSpeller, CMenu* pMenu);
  // The spelling menu of the word at the client point (up to nMaxItems
  // suggestions), tracked at the screen point through the command bars
  // with pTarget's commands; false, with no menu, when the word has no
  // suggestions, so the caller shows its edit's own menu.
  static bool TrackSpellingMenu(VXSpeller* pSpeller, CWnd* pTarget, CPoint client, CPoint screen, int nMaxItems);
  // Whether "app.spelling.auto" asks for checking as you type (on without
  // a program or a value).
  static bool IsCheckingAsYouType();
  // The dictionary's language code becomes "app.spelling.diclang".
  static void StoreDictionaryLanguage(const CString& strLanguage);
  // The spelling menu's commands for any edit over a speller; true when
  // the edit's text or the checker changed, so the caller checks again.
  // The speller's last queried word, when the edit still holds it there,
  // is replaced by suggestion n (0-based, undoable) or added to the user
  // dictionary; dictionary n is switched to and stored as the setting.
  static bool ReplaceWithSuggestion(CEdit& edit, VXSpeller* pSpeller, size_t nSuggestion);
  static bool AddWordToUserDictionary(VXSpeller* pSpeller);
  static bool SwitchToDictionary(VXSpeller* pSpeller, size_t nDictionary);
  // Whether dictionary n is the checker's current one.
  static bool IsCurrentDictionary(const VXSpeller* pSpeller, size_t nDictionary);
  VXSpeller* GetSpeller() const { return m_speller.get(); }
  // The second checking mode: the checks pass kCheckModeOption.
  void SetCheckMode(bool bOn) { m_bCheckMode = bOn; }
  bool GetCheckMode() const { return m_bCheckMode; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnPaint();
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnChange();
  void OnUpdate();
  void OnTimer(UINT_PTR nIDEvent);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnDestroy();
  void OnAddWord();
  void OnUpdateWordCommand(CCmdUI* pCmdUI);
  void OnSuggestion(UINT nID);
  void OnDictionary(UINT nID);
  void OnUpdateDictionary(CCmdUI* pCmdUI);

 private:
  void Check();
  // Arms timer 1 when checking as you type is on.
  void ArmCheck(UINT nElapse);

  std::unique_ptr<VXSpeller> m_speller;
  ULONGLONG m_nLastChange = 0;
  bool m_bCheckMode = false;

  DECLARE_MESSAGE_MAP()
};
