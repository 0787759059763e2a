// CRKVarParserContextImpExpEmail: the e-mail export's variables (see RKVarParserContextImpExpEmail.h).
#include "src/app/settings/RKVarParserContextImpExpEmail.h"

#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/fileops/ShownPaths.h"

// Gives the parser the variables of an e-mail being exported. Create only registers the templates;
// each value is read from the mail record and the file ids when PrepareProperty is called, so the
// export has to set both before a text is expanded. The mail record is only pointed to and must
// outlive its use here.
CRKVarParserContextImpExpEmail::CRKVarParserContextImpExpEmail(CRKVarParser* parser)
    : CRKVarParserContext(parser, kContextID) {}

// Only the base is copied, so a clone answers null until SetMail is called on it.
CRKVarParserContextImpExpEmail::CRKVarParserContextImpExpEmail(const CRKVarParserContextImpExpEmail& other)
    : CRKVarParserContext(other) {}

CRKVarParserContext* CRKVarParserContextImpExpEmail::Clone() const {
  return new CRKVarParserContextImpExpEmail(*this);
}

void CRKVarParserContextImpExpEmail::Create() {
  typedef VXPropertySchema S;
  VXPClear();
  AddTemplate(S::TypeString, eVarMessage, 0, u"Email.Message", 0, 0, nullptr, nullptr);
  AddTemplate(S::TypeString, eVarFileList, 0, u"Email.FileList", 0, 0, nullptr, nullptr);
  AddTemplate(S::TypeString, eVarFileListNamesOnly, 0, u"Email.FileList.NamesOnly", 0, 0, nullptr, nullptr);
  AddTemplate(S::TypeInteger, eVarFileListCount, 0, u"Email.FileList.Count", 0, 0, nullptr, nullptr);
  AddTemplate(S::TypeString, eVarExternalFile, 0, u"Email.ExternalFile", 0, 0, nullptr, nullptr);
}

void CRKVarParserContextImpExpEmail::PrepareProperty(VXProperty* property) {
  if (!property || !property->Template()) return;
  // Tested before the id, so the file count is null as well when ids are set but no mail record
  // is.
  if (!m_pMail) {
    property->SetNull(true);
    return;
  }
  switch (property->Template()->ID()) {
    case eVarMessage:
      property->SetString(m_pMail->strMessage);
      return;
    case eVarExternalFile:
      property->SetString(m_pMail->strMessageFile);
      return;
    // The count and the lists can differ: of three ids with one the engine cannot place, the count
    // is 3 and the list has two entries.
    case eVarFileListCount:
      // Every file sent, also one whose location is unknown.
      property->SetInt(static_cast<__int64>(m_fileIds.size()));
      return;
    case eVarFileList:
    case eVarFileListNamesOnly:
      property->SetString(FileList(property->Template()->ID() == eVarFileListNamesOnly));
      return;
    default:
      property->SetNull(true);
      return;
  }
}

CString CRKVarParserContextImpExpEmail::FileList(bool namesOnly) const {
  CRKEngine5* engine = Parser() ? Parser()->Engine() : nullptr;
  if (!engine) return CString();
  const CString separator = VXNLS::Instance().Formatter().DefListSep();
  CString list;
  for (UINT id : m_fileIds) {
    CRKURI location;
    if (engine->GetFileURI(id, location) != 10001) continue;
    // The test is on the text and not on the loop position, so a first file that was left out does
    // not cause a leading separator.
    if (!list.IsEmpty()) list += separator;
    // The mail is read by a person: names and paths as they are on disk.
    list += namesOnly ? ShownName(CString(location.FileName().c_str())) : ShownPath(location.WindowsPath());
  }
  return list;
}
