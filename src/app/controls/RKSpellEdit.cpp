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

COrvidaApp* SpellEditApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

VXProperty* SpellEditSetting(int id) {
  COrvidaApp* app = SpellEditApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(id) : nullptr;
}

bool SpellEditAutomatic() {
  const VXProperty* automatic = SpellEditSetting(CAppSettings::ePrefSpellingAuto);
  return !automatic || automatic->IsNull() || automatic->GetBool();
}

// A language code as the resource file's table of codes writes it ("de-de").
CString SpellEditTableCode(const CString& code) {
  CString key = code;
  key.Replace(u'_', u'-');
  key.MakeLower();
  return key;
}

// The name of a dictionary's language in the resource file's table of
// language codes, kept once found; the code itself when the table lacks it.
CString SpellEditLanguageName(const CString& code) {
  static std::map<CString, CString> names;
  const CString key = SpellEditTableCode(code);
  if (auto known = names.find(key); known != names.end()) return known->second;
  for (const VXRMSISOLanguage& language : CRKResManager::Instance()->ISOLanguages())
    if (SpellEditTableCode(language.strLID) == key && !language.strName.IsEmpty())
      return names[key] = language.strName;
  return code;
}

CString SpellEditMenuText(CString text) {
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
  m_speller = std::make_unique<VXSpeller>(this, app ? app->GetHunspell() : nullptr);
}

CRKSpellEdit::~CRKSpellEdit() = default;

void CRKSpellEdit::AddSpellingMenuItems(VXSpeller* pSpeller, CMenu* pMenu) {
  if (!pSpeller || !pMenu) return;
  const auto& suggestions = pSpeller->GetSuggestions();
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
  if (GetSafeHwnd() && SpellEditAutomatic()) ::SetTimer(GetSafeHwnd(), kCheckTimer, nElapse, nullptr);
}

void CRKSpellEdit::Check() {
  m_speller->Spellcheck(0);
  Invalidate(FALSE);
}

int CRKSpellEdit::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CEdit::OnCreate(lpCreateStruct) == -1) return -1;
  ArmCheck(kCheckAfterCreate);
  return 0;
}

void CRKSpellEdit::OnPaint() {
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
  if (GetTickCount64() - m_nLastChange < kQuietTime) return;
  ::KillTimer(GetSafeHwnd(), kCheckTimer);
  Check();
}

void CRKSpellEdit::OnContextMenu(CWnd* pWnd, CPoint point) {
  SetFocus();
  CPoint client = point;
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
  if (!m_speller->GetWordSuggestions(client, kMaxMenuItems)) {
    CEdit::OnContextMenu(pWnd, point);
    return;
  }
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  AddSpellingMenuItems(m_speller.get(), &menu);
  UINT flags = TPM_RIGHTBUTTON;
  if (::GetSystemMetrics(SM_MENUDROPALIGNMENT)) flags |= TPM_RIGHTALIGN;
  CXTPCommandBars::TrackPopupMenu(&menu, flags, point.x, point.y, AfxGetMainWnd(), nullptr, this);
}

void CRKSpellEdit::OnDestroy() {
  ::KillTimer(GetSafeHwnd(), kCheckTimer);
  CEdit::OnDestroy();
}

void CRKSpellEdit::OnUpdateWordCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_speller->GetWordPos() >= 0); }

void CRKSpellEdit::OnAddWord() {
  VXHunspell* checker = m_speller->GetHunspell();
  if (m_speller->GetWordPos() < 0 || m_speller->GetWord().IsEmpty() || !checker) return;
  checker->CustomDictionaryAddWord(m_speller->GetWord(), nullptr);
  Check();
}

void CRKSpellEdit::OnSuggestion(UINT nID) {
  const size_t index = nID - kCmdSuggestionFirst;
  const auto& suggestions = m_speller->GetSuggestions();
  const int pos = m_speller->GetWordPos();
  if (pos < 0 || index >= suggestions.size()) return;
  const CString replacement = suggestions[index];
  SetSel(pos, pos + m_speller->GetWord().GetLength());
  SendMessage(EM_SCROLLCARET);
  ReplaceSel(replacement, TRUE);
  SetSel(-1, 0);
  SendMessage(EM_SCROLLCARET);
  Check();
}

void CRKSpellEdit::OnUpdateDictionary(CCmdUI* pCmdUI) {
  const VXHunspell* checker = m_speller->GetHunspell();
  const size_t index = pCmdUI->m_nID - kCmdDictionaryFirst;
  const bool current = checker && index < checker->GetDictionaries().size() &&
                       checker->GetDictionaries()[index].m_language == checker->GetCurrentDicLanguage();
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(current ? 1 : 0);
}

void CRKSpellEdit::OnDictionary(UINT nID) {
  VXHunspell* checker = m_speller->GetHunspell();
  const size_t index = nID - kCmdDictionaryFirst;
  if (!checker || index >= checker->GetDictionaries().size()) return;
  const VXHunspellDic dictionary = checker->GetDictionaries()[index];
  {
    CWaitCursor wait;
    checker->SwitchDic(dictionary, nullptr);
  }
  StoreDictionaryLanguage(dictionary.m_language);
  ArmCheck(kCheckAfterSwitch);
}
