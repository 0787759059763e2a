// The spell-checking edit control of RKSpellEdit.h: when it checks, how it
// paints the underlines, and its context menu with the commands in it.
#include "src/app/controls/RKSpellEdit.h"

#include <map>

#include "base/VXProperty.h"
#include "resources/VXRMCommand.h"
#include "spell/VXHunspell.h"
#include "spell/VXSpeller.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "win32/Sync.h"

namespace {

// Runs spelling checks behind an edit control and carries out the commands of its spelling menu.
// Text changes, focus and creation arm one timer; its handler waits for a pause in typing, runs
// the check and repaints, and OnPaint draws the underlines over the edit's own output. The menu
// query leaves a word, its position and its suggestions in the speller, and the command handlers
// work on that state later. The static methods do the same work for other edits, whose callers
// must check again when one returns true.
COrvidaApp* SpellEditApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

VXProperty* SpellEditSetting(int id) {
  COrvidaApp* app = SpellEditApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(id) : nullptr;
}

// Checking is on unless a value says otherwise: a missing program, missing settings or a null
// value all count as on.
bool SpellEditAutomatic() {
  const VXProperty* automatic = SpellEditSetting(CAppSettings::ePrefSpellingAuto);
  return !automatic || automatic->IsNull() || automatic->GetBool();
}

// A language code as the resource file's table of codes writes it ("de-de").
CString SpellEditTableCode(const CString& code) {
  // Both the dictionary's code and the table's codes pass through here before they are compared,
  // so "de_DE" and "de-de" meet as the same key.
  CString key = code;
  key.Replace(u'_', u'-');
  key.MakeLower();
  return key;
}

// The name of a dictionary's language in the resource file's table of
// language codes, kept once found; the code itself when the table lacks it.
CString SpellEditLanguageName(const CString& code) {
  // The cache is an unguarded static, which relies on calls from the user-interface thread only. A
  // code that was not found is not cached and is searched for again next time.
  static std::map<CString, CString> names;
  const CString key = SpellEditTableCode(code);
  if (auto known = names.find(key); known != names.end()) return known->second;
  for (const VXRMSISOLanguage& language : CRKResManager::Instance()->ISOLanguages())
    if (SpellEditTableCode(language.strLID) == key && !language.strName.IsEmpty())
      return names[key] = language.strName;
  return code;
}

CString SpellEditMenuText(CString text) {
  // A single "&" in a menu text marks the access key, so "R&D" has to be passed as "R&&D".
  text.Replace(u"&", u"&&");
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKSpellEdit, CEdit)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
ON_CONTROL_REFLECT(EN_UPDATE, OnUpdate)
ON_WM_TIMER()
ON_WM_CONTEXTMENU()
ON_WM_DESTROY()
ON_COMMAND(CRKSpellEdit::kCmdAddWord, OnAddWord)
ON_UPDATE_COMMAND_UI(CRKSpellEdit::kCmdAddWord, OnUpdateWordCommand)
ON_COMMAND_RANGE(CRKSpellEdit::kCmdSuggestionFirst, CRKSpellEdit::kCmdSuggestionLast, OnSuggestion)
ON_UPDATE_COMMAND_UI_RANGE(CRKSpellEdit::kCmdSuggestionFirst, CRKSpellEdit::kCmdSuggestionLast, OnUpdateWordCommand)
ON_COMMAND_RANGE(CRKSpellEdit::kCmdDictionaryFirst, CRKSpellEdit::kCmdDictionaryLast, OnDictionary)
ON_UPDATE_COMMAND_UI_RANGE(CRKSpellEdit::kCmdDictionaryFirst, CRKSpellEdit::kCmdDictionaryLast, OnUpdateDictionary)
END_MESSAGE_MAP()

CRKSpellEdit::CRKSpellEdit() {
  COrvidaApp* app = SpellEditApp();
  // The speller is created even without a checker, so the handlers can use m_speller without a
  // null test.
  m_speller = std::make_unique<VXSpeller>(this, app ? app->GetHunspell() : nullptr);
}

CRKSpellEdit::~CRKSpellEdit() = default;

void CRKSpellEdit::AddSpellingMenuItems(VXSpeller* pSpeller, CMenu* pMenu) {
  if (!pSpeller || !pMenu) return;
  const auto& suggestions = pSpeller->GetSuggestions();
  // The command ID carries the index: suggestion 0 becomes 46145 and suggestion 19 becomes 46164,
  // the last of the range. The limit keeps further entries from running into the dictionary IDs,
  // which start at 46165.
  for (size_t i = 0; i < suggestions.size() && i < size_t(kMaxMenuItems); ++i)
    pMenu->AppendMenu(MF_STRING, kCmdSuggestionFirst + UINT(i), SpellEditMenuText(suggestions[i]));
  pMenu->AppendMenu(MF_SEPARATOR);
  VXRMCommand add;
  const CString addText = CRKResManager::Instance()->GetCommand(LONG(kCmdAddWord), add) ? add.Text() : CString();
  pMenu->AppendMenu(MF_STRING, kCmdAddWord, addText);
  const VXHunspell* checker = pSpeller->GetHunspell();
  if (!checker || checker->GetDictionaries().size() < 2) return;
  pMenu->AppendMenu(MF_SEPARATOR);
  const auto& dictionaries = checker->GetDictionaries();
  for (size_t i = 0; i < dictionaries.size() && i < size_t(kMaxMenuItems); ++i) {
    const bool current = dictionaries[i].m_language == checker->GetCurrentDicLanguage();
    pMenu->AppendMenu(MF_STRING | (current ? MF_CHECKED : MF_UNCHECKED), kCmdDictionaryFirst + UINT(i),
                      SpellEditMenuText(SpellEditLanguageName(dictionaries[i].m_language)));
  }
}

bool CRKSpellEdit::IsCheckingAsYouType() { return SpellEditAutomatic(); }

void CRKSpellEdit::StoreDictionaryLanguage(const CString& strLanguage) {
  if (VXProperty* language = SpellEditSetting(CAppSettings::ePrefSpellingLanguage)) {
    VXPropertySchema::SStringChoiceItem item;
    item.Text = strLanguage;
    language->SetStringChoice(item);
  }
}

void CRKSpellEdit::ArmCheck(UINT nElapse) {
  // Setting a timer that already runs restarts its interval, so each new update of the text pushes
  // the check back.
  if (GetSafeHwnd() && SpellEditAutomatic()) ::SetTimer(GetSafeHwnd(), kCheckTimer, nElapse, nullptr);
}

void CRKSpellEdit::Check() {
  m_speller->Spellcheck(m_bCheckMode ? kCheckModeOption : 0);
  // The repaint makes new underlines appear and outdated ones vanish, because they are drawn only
  // in OnPaint.
  Invalidate(FALSE);
}

int CRKSpellEdit::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CEdit::OnCreate(lpCreateStruct) == -1) return -1;
  ArmCheck(kCheckAfterCreate);
  return 0;
}

void CRKSpellEdit::OnPaint() {
  // The edit paints itself first, or its text would cover the underlines. That also validates the
  // update region, so the drawing below uses a client DC, where a paint DC would be clipped to
  // nothing.
  Default();
  if (::GetFocus() != GetSafeHwnd() || !m_speller->HasMisspelledWords()) return;
  CClientDC dc(this);
  m_speller->DrawDrawSquiglies(dc.GetSafeHdc());
}

void CRKSpellEdit::OnSetFocus(CWnd* pOldWnd) {
  CEdit::OnSetFocus(pOldWnd);
  ArmCheck(kCheckAfterFocus);
}

void CRKSpellEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  // The underlines show only with the focus.
  Invalidate();
}

void CRKSpellEdit::OnChange() { m_nLastChange = GetTickCount64(); }

void CRKSpellEdit::OnUpdate() {
  m_nLastChange = GetTickCount64();
  ArmCheck(kCheckAfterUpdate);
}

void CRKSpellEdit::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kCheckTimer) {
    CEdit::OnTimer(nIDEvent);
    return;
  }
  // Returning without killing the timer lets it fire again. With a 500 ms interval and the last
  // change at 1000, the tick at 1500 finds only 500 ms passed and returns; the tick at 2000 goes
  // on to the check.
  if (GetTickCount64() - m_nLastChange < kQuietTime) return;
  ::KillTimer(GetSafeHwnd(), kCheckTimer);
  Check();
}

void CRKSpellEdit::OnContextMenu(CWnd* pWnd, CPoint point) {
  // Taking the focus first matters because the underlines are drawn only in the focused control.
  SetFocus();
  CPoint client = point;
  // Coordinates of -1, -1 mean that the menu was requested from the keyboard.
  if (point.x == -1 && point.y == -1) {
    // From the keyboard: at the caret.
    int start = 0, end = 0;
    GetSel(start, end);
    client = PosFromChar(UINT(start));
    point = client;
    ClientToScreen(&point);
  } else {
    ScreenToClient(&client);
  }
  // After a keyboard request, point already holds the caret's screen position, so the edit's own
  // menu opens there too.
  if (!TrackSpellingMenu(m_speller.get(), this, client, point, kMaxMenuItems)) CEdit::OnContextMenu(pWnd, point);
}

bool CRKSpellEdit::TrackSpellingMenu(VXSpeller* pSpeller, CWnd* pTarget, CPoint client, CPoint screen, int nMaxItems) {
  // This query also sets the word and position that the menu's commands act on afterwards.
  if (!pSpeller || !pSpeller->GetWordSuggestions(client, nMaxItems)) return false;
  CMenu menu;
  // True although no menu appears: the word does have suggestions, and false would make the caller
  // open the edit's own menu.
  if (!menu.CreatePopupMenu()) return true;
  AddSpellingMenuItems(pSpeller, &menu);
  UINT flags = TPM_RIGHTBUTTON;
  // A nonzero metric means that the system aligns drop-down menus to the right, and this menu
  // follows it.
  if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
  CXTPCommandBars::TrackPopupMenu(&menu, flags, screen.x, screen.y, AfxGetMainWnd(), nullptr, pTarget);
  return true;
}

void CRKSpellEdit::OnDestroy() {
  ::KillTimer(GetSafeHwnd(), kCheckTimer);
  CEdit::OnDestroy();
}

// A negative position means that the speller holds no word, which disables the add command and the
// suggestions alike.
void CRKSpellEdit::OnUpdateWordCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_speller->GetWordPos() >= 0); }

// The word the speller saw is where it saw it only while the text holds it
// there: the edit may have been typed into, or given another text, since.
bool CRKSpellEdit::ReplaceWithSuggestion(CEdit& edit, VXSpeller* pSpeller, size_t nSuggestion) {
  if (!pSpeller || !edit.GetSafeHwnd()) return false;
  const auto& suggestions = pSpeller->GetSuggestions();
  const int pos = pSpeller->GetWordPos();
  const CString word = pSpeller->GetWord();
  if (pos < 0 || nSuggestion >= suggestions.size()) return false;
  CString text;
  edit.GetWindowText(text);
  // With "teh" seen at position 4 of "see teh cat", characters 4 to 6 must still read "teh". Text
  // that has become shorter gives a shorter piece and fails the comparison too.
  if (text.Mid(pos, word.GetLength()) != word) return false;
  const CString replacement = suggestions[nSuggestion];
  edit.SetSel(pos, pos + word.GetLength());
  edit.SendMessage(EM_SCROLLCARET);
  edit.ReplaceSel(replacement, TRUE);
  // A start of -1 removes the selection and leaves the caret behind the inserted word.
  edit.SetSel(-1, 0);
  edit.SendMessage(EM_SCROLLCARET);
  return true;
}

bool CRKSpellEdit::AddWordToUserDictionary(VXSpeller* pSpeller) {
  VXHunspell* checker = pSpeller ? pSpeller->GetHunspell() : nullptr;
  if (!checker || pSpeller->GetWordPos() < 0 || pSpeller->GetWord().IsEmpty()) return false;
  checker->CustomDictionaryAddWord(pSpeller->GetWord(), nullptr);
  return true;
}

bool CRKSpellEdit::SwitchToDictionary(VXSpeller* pSpeller, size_t nDictionary) {
  VXHunspell* checker = pSpeller ? pSpeller->GetHunspell() : nullptr;
  if (!checker || nDictionary >= checker->GetDictionaries().size()) return false;
  // A copy, so the language stored below does not depend on the checker's list staying unchanged
  // through the switch.
  const VXHunspellDic dictionary = checker->GetDictionaries()[nDictionary];
  {
    // The inner block ends the wait cursor as soon as the switch is done.
    CWaitCursor wait;
    checker->SwitchDic(dictionary, nullptr);
  }
  StoreDictionaryLanguage(dictionary.m_language);
  return true;
}

bool CRKSpellEdit::IsCurrentDictionary(const VXSpeller* pSpeller, size_t nDictionary) {
  const VXHunspell* checker = pSpeller ? pSpeller->GetHunspell() : nullptr;
  // The index is tested before the access, so an ID beyond the list simply reads as not current.
  return checker && nDictionary < checker->GetDictionaries().size() &&
         checker->GetDictionaries()[nDictionary].m_language == checker->GetCurrentDicLanguage();
}

void CRKSpellEdit::OnAddWord() {
  if (AddWordToUserDictionary(m_speller.get())) Check();
}

void CRKSpellEdit::OnSuggestion(UINT nID) {
  // The ID turns back into an index: 46147 minus 46145 is 2, the third suggestion. A successful
  // replacement is checked at once, without the quiet time.
  if (ReplaceWithSuggestion(*this, m_speller.get(), nID - kCmdSuggestionFirst)) Check();
}

void CRKSpellEdit::OnUpdateDictionary(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(IsCurrentDictionary(m_speller.get(), pCmdUI->m_nID - kCmdDictionaryFirst) ? 1 : 0);
}

void CRKSpellEdit::OnDictionary(UINT nID) {
  // Unlike the two word commands, this goes through the timer, so with automatic checking off a
  // switch of dictionary starts no check.
  if (SwitchToDictionary(m_speller.get(), nID - kCmdDictionaryFirst)) ArmCheck(kCheckAfterSwitch);
}
