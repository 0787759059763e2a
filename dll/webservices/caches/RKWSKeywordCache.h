#pragma once
// Every keyword of the database (the hierarchical keywords tag, levels
// separated by "|"), read once when the service starts: each distinct
// keyword with its last level and upper-case forms, the files of each, and
// the keywords by their number of files. The keyword endpoints answer the
// most used keywords and the search by pattern from it.
//
// No lock: Start (through LoadData) fills it before the HTTP service takes
// requests and Stop empties it after that service has stopped; in between
// the request threads only read.
//
// Error rule: a load that fails leaves the cache empty and logs the failure
// as an error, so that no partial list is served as a whole one; no call
// throws.
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "webservices/RKWSExport.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKWS_API CRKWSKeywordCache : public CRKWSCacheBase {
 public:
  struct RKWS_API SKeywordEntry {
    explicit SKeywordEntry(const CString& keyword);

    CString Keyword;  // as stored
    CString Leaf;     // after the last "|" (past the first character); the whole keyword without one
    CString KeywordUpper;
    CString LeafUpper;
  };
  struct RKWS_API SKeywordCount {
    CString Keyword;
    CString Leaf;
    DWORD Count = 0;  // files with the keyword
  };

  explicit CRKWSKeywordCache(COrvidaWebServices* owner);
  ~CRKWSKeywordCache() override;

  // LoadData; true whatever it answers (a failed load is logged and empty).
  bool Start() override;
  // Empties every list and the estimate; true.
  bool Stop() override;
  // Appends "keywords" with "entries" and "memoryUsage".
  void AddStatistics(std::shared_ptr<VXJSONNode> parent) override;

  // Reads all keywords; false (logged, the cache empty) after a failure.
  bool LoadData();
  // The n most used keywords, or all of them when there are not more.
  void GetTopN(size_t n, std::vector<SKeywordCount>& result) const;
  // The keywords, in their order, whose text (or leaf only) the pattern
  // matches anywhere, without regard to case; up to maximum (0: all). A
  // pattern that does not compile finds nothing.
  void Find(std::vector<SKeywordEntry>& result, const CString& pattern, bool leafOnly, size_t maximum) const;

  const std::vector<SKeywordEntry>& Entries() const { return m_entries; }
  const std::vector<SKeywordCount>& ByCount() const { return m_byCount; }
  const std::map<CString, CBitVector>& FilesByKeyword() const { return m_filesByKeyword; }
  LONG MemoryEstimate() const { return m_memoryEstimate; }

 private:
  void Clear();
  void AddKeyword(const CString& keyword, CBitVector files);

  std::vector<SKeywordEntry> m_entries;  // in the query's order (by keyword text)
  std::vector<SKeywordCount> m_byCount;  // most files first
  std::map<CString, CBitVector> m_filesByKeyword;  // upper-case keyword -> files; the first of equal ones kept
  LONG m_memoryEstimate = 0;
};
