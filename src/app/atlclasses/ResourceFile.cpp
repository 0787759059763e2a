// CResourceFile (ResourceFile.h): loading a script resource file and its
// dispatch members.
#include "src/app/atlclasses/ResourceFile.h"

#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "xml/XmlDom.h"

namespace {

// Loads the texts of one language from an XML file into a map and looks them up by key for C++
// callers and scripts. The script's Load converts its strings and calls the C++ Load, which resets
// the object, parses the file and lets ReadStrings fill the map. Lookups read only that map, so
// before a successful Load they find nothing.
constexpr const char16_t* kResourceFileSource = u"atlclasses/ResourceFile";

// The two-character escapes of a text, in the order they are replaced.
CString ResourceFileUnescape(CString text) {
  // The backslash itself has no escape, so a text such as C:\new would get a line feed after the
  // colon. Texts of that kind need the dontparse attribute.
  text.Replace(u"\\r\\n", u"\r\n");
  text.Replace(u"\\r", u"\r");
  text.Replace(u"\\n", u"\n");
  text.Replace(u"\\t", u"\t");
  return text;
}

}  // namespace

CResourceFile::CResourceFile(const CString& strUILanguage) : m_strLangID(strUILanguage) {}

CResourceFile::CResourceFile() {
  // If the running application is not a COrvidaApp, or there is none, the cast gives null and the
  // language stays empty.
  if (const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) m_strLangID = app->GetLanguage();
}

bool CResourceFile::Load(const CString& strFileName, const CString& strLangID, const CString& strFallbackLangID,
                         CString& strError) {
  m_strLangID = strLangID;
  m_strFallbackLangID = strFallbackLangID;
  m_strings.clear();
  strError.Empty();
  try {
    IXMLDOMDocument2Ptr document;
    CString reason;
    if (!VXXML::LoadDocument(strFileName, document, reason)) {
      IXMLDOMParseErrorPtr parse = document ? document->GetparseError() : IXMLDOMParseErrorPtr();
      strError.Format(u"XML parser error %x at line %d: '%s' file: %s",
                      static_cast<unsigned>(parse ? parse->GeterrorCode() : 0), parse ? parse->Getline() : 0,
                      parse ? parse->Getreason().GetString() : u"", ShownPath(strFileName).GetString());
      if (CTZLLogfile* log = COrvidaApp::CurrentLog())
        log->AddWarning(strError.GetString(), 1, __LINE__, kResourceFileSource);
      return false;
    }
    ReadStrings(document);
    return true;
  } catch (...) {
    // The exception may come halfway through ReadStrings; clearing drops the texts already added,
    // so a failed load never leaves a partial set.
    m_strings.clear();
    strError = u"The resource file could not be read";
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kResourceFileSource);
    return false;
  }
}

void CResourceFile::ReadStrings(IXMLDOMDocument* document) {
  IXMLDOMNodeListPtr nodes = document->selectNodes(_bstr_t(u"ressource_file/strings/string"));
  const LONG count = nodes ? nodes->Getlength() : 0;
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMElementPtr element(nodes->Getitem(i));
    CString key, dontParse;
    if (!element || !VXXML::HasAttribute(element, u"resid", key)) continue;
    // An element with no usable s child is skipped, so its key is missing from the map instead of
    // holding an empty text.
    IXMLDOMElementPtr text = VXXML::FindLangNode(element, u"s", m_strLangID.GetString(), m_strFallbackLangID, true);
    if (!text) continue;
    CString value = VXXML::NodeTypedValue(text);
    bool raw = false;
    // Escapes are decoded unless dontparse holds a readable true. The reset covers an absent
    // attribute as well as a value ParseBool rejects.
    if (!VXXML::HasAttribute(element, u"dontparse", dontParse) || !VXXML::ParseBool(dontParse, raw)) raw = false;
    if (!raw) value = ResourceFileUnescape(value);
    // The first text of a key stays.
    m_strings.emplace(key, value);
  }
}

// A missing key and a key with an empty text look the same here; get_GetString keeps them apart.
CString CResourceFile::GetString(const CString& strKey) const {
  const auto it = m_strings.find(strKey);
  return it == m_strings.end() ? CString() : it->second;
}

HRESULT CResourceFile::get_LangID(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kResourceFileSource, __LINE__, [&] {
    *pVal = SysAllocStringLen(m_strLangID.GetString(), static_cast<UINT>(m_strLangID.GetLength()));
    return S_OK;
  });
}

HRESULT CResourceFile::get_GetString(BSTR Key, BSTR* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kResourceFileSource, __LINE__, [&] {
    // A null Key has length 0 and is looked up as the empty key.
    const auto it = m_strings.find(CString(Key ? Key : u"", static_cast<int>(SysStringLen(Key))));
    // A missing key gives the null string.
    if (it != m_strings.end())
      *pVal = SysAllocStringLen(it->second.GetString(), static_cast<UINT>(it->second.GetLength()));
    return S_OK;
  });
}

// A file that cannot be loaded is not a failed call: the script gets S_OK with Result False.
// ErrorMessage may be null, and a successful load leaves it unwritten.
HRESULT CResourceFile::Load(BSTR FileName, BSTR LangID, BSTR FallbackLangID, VARIANT* ErrorMessage,
                            VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kResourceFileSource, __LINE__, [&] {
    // Takes the length from the BSTR and not from a terminator; a null string becomes an empty
    // one.
    auto text = [](BSTR value) { return CString(value ? value : u"", static_cast<int>(SysStringLen(value))); };
    CString error;
    // The CString arguments select the C++ overload, not this member again.
    if (Load(text(FileName), text(LangID), text(FallbackLangID), error)) {
      *Result = VARIANT_TRUE;
    } else if (ErrorMessage != nullptr) {
      *ErrorMessage = VARIANT(error);
    }
    return S_OK;
  });
}
