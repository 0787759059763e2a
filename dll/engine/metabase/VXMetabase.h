#pragma once
// The engine's metadata store. So far: the separator of the levels of
// hierarchical keywords, which the keyword categories are named by.
#include <atomic>
#include <mutex>

#include "base/BitVector.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API VXMetabase {
 public:
  // The engine option that holds the keyword level separator.
  static constexpr int kOptPathSepChar = 165;

  explicit VXMetabase(CRKEngine5* engine);
  virtual ~VXMetabase();
  VXMetabase(const VXMetabase&) = delete;
  VXMetabase& operator=(const VXMetabase&) = delete;

  // The option's text, or "|" while the option is not set (or empty).
  CString PathSepChar() const;

  // ---- category operations (keyword categories kept in step with metadata)
  // Switches them on or off; the previous state. On in a new store.
  bool EnableGroupOperation(bool enable);
  bool GroupOperationEnabled() const { return m_groupOperation.load(); }
  // Empties the set of files whose keyword categories are pending.
  void KeywordGroupPendingFilesReset();
  void AddKeywordGroupPendingFilesForTesting(UINT fileId);
  CBitVector KeywordGroupPendingFilesForTesting() const;

 private:
  CRKEngine5* m_engine;

  // ---- category operations
  std::atomic<bool> m_groupOperation{true};
  mutable std::mutex m_pendingLock;
  CBitVector m_keywordPendingFiles;
};
