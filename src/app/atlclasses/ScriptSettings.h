#pragma once
// CScriptSettings: named texts scripts keep between runs, in the store
// "scripts" of the program's settings database (one name space for every
// script; names are used as given). A value may be kept enciphered
// (VXTextCoder): it must then be read with Decrypt.
//
// Each object has its own connection to the settings database, opened as
// the program opens its own store; a failed open is logged and the members
// still ask the store, which then answers nothing. One thread at a time (the
// script's).
//
// Error rule: the method pattern (RKScriptHelper.h) under
// "atlclasses/ScriptSettings".
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class VXSettingsStore;

class CScriptSettings : public CRKComClass<CScriptSettings, IScriptSettings, CLSID_ScriptSettings> {
 public:
  // The program's settings database.
  CScriptSettings();
  // The settings database of that file.
  explicit CScriptSettings(const CString& strSettingsFile);
  ~CScriptSettings() override;

  // IScriptSettings
  HRESULT Get(BSTR Name, VARIANT Default, VARIANT_BOOL Decrypt, BSTR* pVal) override;
  HRESULT Set(BSTR Name, BSTR Value, VARIANT_BOOL Encrypt) override;
  HRESULT Delete(BSTR Name) override;
  HRESULT Exists(BSTR Name, VARIANT_BOOL* pVal) override;
  HRESULT Names(VARIANT* pVal) override;

 private:
  void OpenStore(const CString& strSettingsFile);

  std::unique_ptr<VXSettingsStore> m_store;
};
