// CResourceFile (ResourceFile.h): loading a script resource file and its
// dispatch members.
#include "src/app/atlclasses/ResourceFile.h"

#include <string_view>

#include "base/TZLLogfile.h"
#include "base/VXXML.h"
#include "src/app/application/OrvidaApp.h"
#include "xml/XmlDom.h"

namespace {

constexpr const char16_t* kResourceFileSource = u"atlclasses/ResourceFile";
constexpr DISPID kResourceFileGetString = 0, kResourceFileLangID = 2, kResourceFileLoad = 20;

// The two-character escapes of a text, in the order they are replaced.
CString ResourceFileUnescape(CString text) {
  text.Replace(u"\\r\\n", u"\r\n");
  text.Replace(u"\\r", u"\r");
  text.Replace(u"\\n", u"\n");
  text.Replace(u"\\t", u"\t");
  return text;
}

}  // namespace

CResourceFile::CResourceFile(const CString& strUILanguage) : m_strLangID(strUILanguage) {}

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
                      parse ? parse->Getreason().GetString() : u"", strFileName);
      if (CTZLLogfile* log = COrvidaApp::CurrentLog())
        log->AddWarning(strError.GetString(), 1, __LINE__, kResourceFileSource);
      return false;
    }
    ReadStrings(document);
    return true;
  } catch (...) {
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
    IXMLDOMElementPtr text = VXXML::FindLangNode(element, u"s", m_strLangID.GetString(), m_strFallbackLangID, true);
    if (!text) continue;
    CString value = VXXML::NodeTypedValue(text);
    bool raw = false;
    if (!VXXML::HasAttribute(element, u"dontparse", dontParse) || !VXXML::ParseBool(dontParse, raw)) raw = false;
    if (!raw) value = ResourceFileUnescape(value);
    // The first text of a key stays.
    m_strings.emplace(key, value);
  }
}

CString CResourceFile::GetString(const CString& strKey) const {
  const auto it = m_strings.find(strKey);
  return it == m_strings.end() ? CString() : it->second;
}

HRESULT CResourceFile::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT result = S_OK;
  for (UINT i = 0; i < count; ++i) {
    const std::u16string_view name = names[i] ? names[i] : u"";
    ids[i] = name == u"GetString" ? kResourceFileGetString
             : name == u"LangID"  ? kResourceFileLangID
             : name == u"Load"    ? kResourceFileLoad
                                  : DISPID_UNKNOWN;
    if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

HRESULT CResourceFile::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              UINT*) {
  const UINT given = params ? params->cArgs : 0;
  // The argument by its place in the call.
  auto argument = [&](UINT index) { return params->rgvarg[given - 1 - index].ToString(); };
  try {
    VARIANT answer;
    if (id == kResourceFileGetString) {
      if (given != 1) return DISP_E_BADPARAMCOUNT;
      answer = VARIANT(GetString(argument(0)));
    } else if (id == kResourceFileLangID) {
      if (given != 0) return DISP_E_BADPARAMCOUNT;
      answer = VARIANT(m_strLangID);
    } else if (id == kResourceFileLoad) {
      // The fallback language is "en" unless given; the error text has no
      // way out here (values are not passed by reference).
      if (given < 2 || given > 4) return DISP_E_BADPARAMCOUNT;
      CString error;
      answer = VARIANT(Load(argument(0), argument(1), given >= 3 ? argument(2) : CString(u"en"), error));
    } else {
      return DISP_E_MEMBERNOTFOUND;
    }
    if (result) *result = answer;
    return S_OK;
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kResourceFileSource);
    return E_FAIL;
  }
}
