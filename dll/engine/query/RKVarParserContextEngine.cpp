// The engine's variable context: the current file and its metadata values.
#include "engine/query/RKVarParserContextEngine.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXPropertyContainer.h"
#include "engine/RKEngine5.h"
#include "win32/Afx.h"

namespace {

constexpr int kVarContextEngineTagValuesPosition = 881;
constexpr const char16_t* kVarContextEngineSource = u"RKVarParserContextEngine";

}  // namespace

CRKVarParserContextEngine::CRKVarParserContextEngine(CRKVarParser* parser) : CRKVarParserContext(parser, 0) {}

CRKVarParserContextEngine::CRKVarParserContextEngine(const CRKVarParserContextEngine& other)
    : CRKVarParserContext(other), m_fileOid(other.m_fileOid) {}

CRKVarParserContextEngine& CRKVarParserContextEngine::operator=(const CRKVarParserContextEngine& other) {
  if (this != &other) {
    CRKVarParserContext::operator=(other);
    m_fileOid = other.m_fileOid;
    m_preparedGroups.fill(0);
    m_tagValues.reset();
  }
  return *this;
}

CRKVarParserContextEngine::~CRKVarParserContextEngine() { m_tagValues.reset(); }

CRKVarParserContext* CRKVarParserContextEngine::Clone() const { return new CRKVarParserContextEngine(*this); }

void CRKVarParserContextEngine::Create() {
  // The file variables are registered with their preparation; the parser
  // reads the current file and its metadata values through this context.
}

void CRKVarParserContextEngine::ClearData() {
  m_fileOid = 0;
  m_preparedGroups.fill(0);
  m_tagValues.reset();
}

void CRKVarParserContextEngine::SetFile(UINT fileOid, bool prepare) {
  if (fileOid == 0 && m_fileOid != 0)
    if (VXPropertyContainer* container = VXPGetPropertyContainer(0)) container->Reset();
  ClearData();
  m_fileOid = fileOid;
  if (prepare) PrepareData();
}

VXMetabase::CTagValues* CRKVarParserContextEngine::GetTagValues() {
  if (m_tagValues) return m_tagValues.get();
  CRKEngine5* engine = Parser() ? Parser()->Engine() : nullptr;
  if (!engine) return nullptr;
  try {
    m_tagValues = std::make_unique<VXMetabase::CTagValues>(&engine->Metabase());
    if (m_fileOid != 0) engine->Metabase().GetFileValues(m_fileOid, *m_tagValues, nullptr, nullptr, false);
    return m_tagValues.get();
  } catch (const CRKException& e) {
    engine->LogFile()->AddError(&e, kVarContextEngineTagValuesPosition, kVarContextEngineSource);
  } catch (const CException& e) {
    engine->LogFile()->AddError(&e, kVarContextEngineTagValuesPosition, kVarContextEngineSource);
  } catch (...) {
    engine->LogFile()->AddError(u"...", kVarContextEngineTagValuesPosition, kVarContextEngineSource);
  }
  return nullptr;
}
