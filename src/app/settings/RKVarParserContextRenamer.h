#pragma once
// CRKVarParserContextRenamer: "Renamer.ProjectCode", the project codes of
// the renamer set-up in use, as one string array. The renamer sets them
// (SetProjectCodes); the context prepares nothing itself. One thread at a
// time; nothing throws.
#include <vector>

#include "engine/query/RKVarParser.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKVarParserContextRenamer : public CRKVarParserContext {
 public:
  static constexpr int kContextID = 20000;
  static constexpr int kVarProjectCode = 20000;
  // The kind of a set-up's item that holds a project code.
  static constexpr LONG kItemKindProjectCode = 20;

  // One item of a renamer set-up's item list, as far as the context reads it.
  struct SSetupItem {
    LONG nKind = 0;
    CString strText;
  };

  explicit CRKVarParserContextRenamer(CRKVarParser* parser);
  CRKVarParserContextRenamer(const CRKVarParserContextRenamer& other) = default;

  CRKVarParserContext* Clone() const override;
  void Create() override;
  // The texts of the project-code items, in list order.
  void SetProjectCodes(const std::vector<SSetupItem>& items);
};
