#pragma once
// CResourceFile: the resource-file object of scripts and HTML pages: the
// texts of one language, loaded from a script's own XML resource file
// (root ressource_file, strings/string elements keyed by resid, one s child
// per language), read through the platform's XML DOM, not the resource
// manager. Members by dispatch id: GetString (0, the default member),
// LangID (2) and Load (20); scripts also make it through its class object.
//
// Each Load replaces the whole content: a failed one leaves the object empty
// with the languages asked for. One thread at a time (the caller's GUI or
// script thread).
//
// Error rule: Load answers bool and hands the parser's message back (also
// logged as a warning under "atlclasses/ResourceFile"); nothing throws out
// of a member; the script members follow the method pattern (RKScriptHelper.h).
#include <map>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinString.h"

class CResourceFile : public CRKComClass<CResourceFile, IResourceFile, CLSID_ResourceFile> {
 public:
  // Made by a script through the class object: the program's language.
  CResourceFile();
  // The language is the program's user-interface language until a Load.
  explicit CResourceFile(const CString& strUILanguage);

  bool Load(const CString& strFileName, const CString& strLangID, const CString& strFallbackLangID,
            CString& strError);
  // The text of exactly that key (case counts); empty without one.
  CString GetString(const CString& strKey) const;
  const CString& LangID() const { return m_strLangID; }
  const CString& FallbackLangID() const { return m_strFallbackLangID; }

  // IResourceFile
  HRESULT get_LangID(BSTR* pVal) override;
  HRESULT get_GetString(BSTR Key, BSTR* pVal) override;
  HRESULT Load(BSTR FileName, BSTR LangID, BSTR FallbackLangID, VARIANT* ErrorMessage, VARIANT_BOOL* Result) override;

 private:
  void ReadStrings(class IXMLDOMDocument* document);

  CString m_strLangID;
  CString m_strFallbackLangID;
  std::map<CString, CString> m_strings;
};
