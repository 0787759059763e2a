#pragma once
// CRKVarParserContextImpExpEmail: the variables of an e-mail export: the
// message, the files sent (full paths or names, joined with the list
// separator) and their number, and the file the message text came from.
// The export sets its mail record and the file ids; without a mail record
// every variable is null. One thread at a time; nothing throws.
#include <vector>

#include "engine/query/RKVarParser.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKVarParserContextImpExpEmail : public CRKVarParserContext {
 public:
  static constexpr int kContextID = 40000;
  enum EVars : int {
    eVarMessage = 40000,
    eVarFileList = 40001,
    eVarFileListNamesOnly = 40002,
    eVarFileListCount = 40003,
    eVarExternalFile = 40004,
  };

  // What the context reads of an e-mail job's mail record.
  struct SMail {
    CString strMessage;
    // The file the message text is taken from.
    CString strMessageFile;
  };

  explicit CRKVarParserContextImpExpEmail(CRKVarParser* parser);
  // A clone starts without a mail record and without files.
  CRKVarParserContextImpExpEmail(const CRKVarParserContextImpExpEmail& other);

  CRKVarParserContext* Clone() const override;
  void Create() override;
  void PrepareProperty(VXProperty* property) override;

  // Not owned; null: none.
  void SetMail(const SMail* mail) { m_pMail = mail; }
  void SetFileIds(const std::vector<UINT>& ids) { m_fileIds = ids; }

 private:
  // The locations of the files the engine can place, joined; the others
  // are left out.
  CString FileList(bool namesOnly) const;

  const SMail* m_pMail = nullptr;
  std::vector<UINT> m_fileIds;
};
