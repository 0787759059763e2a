#pragma once
// CDlgImpExpEmail: the options of a mail the e-mail module sends. The user
// picks one of the module's presets or edits the settings directly: the
// account (the first entry, the default account, sends through the user's
// mail program and needs no composition here), To, Cc and Bcc, subject and
// message, a stationery file, the HTML and zip options and the image export
// preset that converts the pictures first.
//
// Presets: the combo lists the module's presets (the unnamed default under
// the dialog text "default_preset"). Leaving a named preset whose settings
// the controls changed asks whether to save it first (also before Cancel,
// the preset manager and OK); the default preset never asks. OK stores what
// the dialog shows as the module's default preset and names the chosen
// preset, which the module then sends with; the name of the chosen preset
// is kept per user and machine under "iemanager.modules.email.lastpreset",
// the folder of the stationery file under "iemanager.modules.email.lastfolder".
//
// Address lists are shown joined with the user's list separator and read
// back split at it, a part in double quotes keeping a separator inside it.
//
// With no account stored, the account information shows once, 200 ms after
// the dialog opened, unless the user turned it off.
//
// GUI thread only. Error rule: an unreadable account list is logged under
// the dialog's source name and the accounts read before the damage are
// offered; nothing throws.
#include <vector>

#include "base/VXEmailAccountManager.h"
#include "src/app/controls/RKDialogBase.h"
#include "src/app/importexport/RKIEEMail.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/markup/MarkupStatic.h"
#include "ui/AfxCtrls.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CCmdUI;

class CDlgImpExpEmail : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1323;
  static constexpr int kIDPreset = 1077, kIDPresetManager = 1078, kIDAccount = 1079, kIDAccounts = 1080,
                       kIDTo = 1002, kIDCc = 1003, kIDBcc = 1004, kIDSubject = 1350, kIDBody = 1351,
                       kIDVariables = 1085, kIDStationery = 1352, kIDHTML = 1057, kIDImagePreset = 1081,
                       kIDZip = 1278, kIDMapiNote = 1356, kIDNoImagePresets = 1363;
  static constexpr UINT_PTR kAccountInfoTimer = 1;
  static constexpr UINT kAccountInfoDelay = 200;
  static constexpr const char16_t* kLastPresetKey = u"iemanager.modules.email.lastpreset";
  static constexpr const char16_t* kLastFolderKey = u"iemanager.modules.email.lastfolder";
  static constexpr const char16_t* kAccountInfoPopup = u"importexport.email.accountinfo";

  using SPreset = CRKImportExport::SPreset;
  using SMyPreset = CRKIEEMail::SMyPreset;

  CDlgImpExpEmail(CRKIEManager& manager, const std::vector<UINT>& fileIds, const CRKImportExport::SScope& scope,
                  CWnd* pParent);
  ~CDlgImpExpEmail() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // After OK: the chosen preset's name (empty for the default preset).
  const CString& GetChosenPresetName() const { return m_strChosenPreset; }
  const SMyPreset* GetCurrentPreset() const { return m_pCurrent; }
  // Whether the account information was shown (once at most).
  int AccountInfoShownForTesting() const { return m_nAccountInfoShown; }

  // The address text as the edits show it, and back.
  static CString JoinAddresses(const std::vector<CString>& addresses);
  static std::vector<CString> SplitAddresses(const CString& text);

 protected:
  void OnPresetChanged();
  void OnAccountChanged();
  void OnPresetManager();
  void OnAccounts();
  void OnVariables();
  void OnTextChanged();
  void OnTimer(UINT_PTR nIDEvent);
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpControls();
  void FillImagePresets(const CString& wanted);
  void FillAccounts(const CString& wanted);
  void FillPresets(const CString& wanted);
  void ShowPreset(const SMyPreset& preset);
  void ReadControls(SMyPreset& preset);
  // Asks to save the current named preset when the controls changed it.
  void SavePrompt();
  bool IsDefaultAccount();
  // The composition controls for the account, the note 1356, OK's state.
  void ShowForAccount();
  CString DialogText(const char16_t* key) const;
  CString ItemText(int id);

  CRKIEManager& m_manager;
  std::vector<UINT> m_fileIds;
  CRKImportExport::SScope m_scope;
  CRKIEManager::PresetList m_presets;
  CRKIEManager::PresetList m_imagePresets;
  SMyPreset* m_pCurrent = nullptr;
  VXEmailAccountManager::AccountList m_accounts;
  bool m_bAccountsFilled = false;
  int m_nAccountInfoShown = 0;
  CString m_strChosenPreset;
  CComboBox m_wndPreset, m_wndAccount, m_wndImagePreset;
  CXTPBrowseEdit m_wndStationery;
  CMarkupStatic m_wndMapiNote;
};
