#pragma once
// The engine's variable context (id 0): the current file of a parser and
// its metadata values, which the parser reads for "File.MD." variables and
// through which it finds the file for "File.AT." variables.
#include <array>
#include <memory>

#include "engine/RKEngineExport.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKVarParser.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKVarParserContextEngine : public CRKVarParserContext {
 public:
  // Registers itself with the parser (id 0); no file yet.
  explicit CRKVarParserContextEngine(CRKVarParser* parser);
  // The handler, the parser and the file; prepared groups and metadata
  // values start empty in the copy.
  CRKVarParserContextEngine(const CRKVarParserContextEngine& other);
  CRKVarParserContextEngine& operator=(const CRKVarParserContextEngine& other);
  ~CRKVarParserContextEngine() override;

  CRKVarParserContext* Clone() const override;
  void Create() override;

  // Makes the file current; its values are prepared when they are first
  // read, or at once (PrepareData) with prepare set. File 0: none.
  void SetFile(UINT fileOid, bool prepare);
  UINT FileOid() const { return m_fileOid; }
  // The current file's metadata values, read once per file; null when they
  // cannot be read (or the context has no engine).
  VXMetabase::CTagValues* GetTagValues();

 protected:
  // No file, nothing prepared, no metadata values.
  void ClearData();

  // One flag per group of variables already prepared for the current file.
  static constexpr size_t kGroupCount = 8;

  UINT m_fileOid = 0;
  std::array<BYTE, kGroupCount> m_preparedGroups{};
  std::unique_ptr<VXMetabase::CTagValues> m_tagValues;
};
