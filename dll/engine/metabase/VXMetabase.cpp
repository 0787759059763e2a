#include "engine/metabase/VXMetabase.h"

#include "engine/RKEngine5.h"

VXMetabase::VXMetabase(CRKEngine5* engine) : m_engine(engine) {}

VXMetabase::~VXMetabase() = default;

CString VXMetabase::PathSepChar() const {
  // An empty separator would make every keyword path one level.
  const CString separator = m_engine ? m_engine->GetTextOption(kOptPathSepChar) : CString();
  return separator.IsEmpty() ? CString(u"|") : separator;
}

// ---- category operations

bool VXMetabase::EnableGroupOperation(bool enable) { return m_groupOperation.exchange(enable); }

void VXMetabase::KeywordGroupPendingFilesReset() {
  std::lock_guard<std::mutex> lock(m_pendingLock);
  m_keywordPendingFiles.Reset();
}

void VXMetabase::AddKeywordGroupPendingFilesForTesting(UINT fileId) {
  std::lock_guard<std::mutex> lock(m_pendingLock);
  m_keywordPendingFiles.Set(fileId, 32);
}

CBitVector VXMetabase::KeywordGroupPendingFilesForTesting() const {
  std::lock_guard<std::mutex> lock(m_pendingLock);
  return m_keywordPendingFiles;
}
