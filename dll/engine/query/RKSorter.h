#pragma once
// Orders the files of a list by a sort definition: one sort record per file,
// built once, then a stable sort whose comparison walks the definition's keys.
//
// So far the keys the relation manager's orders hold are compared: 22 the
// file names in logical order, 200 the capture time, 1000 a tag's value.
// Every other key compares equal, and a custom order (definition flag 2) is
// not applied: such definitions keep the order of the keys above.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/query/RKSortDefinition.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API CRKSorter {
 public:
  // The sort record of one file.
  struct RKENGINE_API SSortCacheItem {
    const CRKSorter* Sorter = nullptr;
    CRKCatFile5 File;
    CString SortText;  // the texts of the key 1000 values
    UINT FileId = 0;
    std::vector<double> Numbers;  // key 1000 values read as numbers
    void Clear();
  };

  explicit CRKSorter(CRKEngine5* engine);
  CRKSorter(const CRKSorter&) = default;
  CRKSorter& operator=(const CRKSorter&) = default;
  virtual ~CRKSorter();

  // Sorts the ids in place; lists of fewer than two ids stay as they are.
  // The object and store ids name a custom order (not applied yet, see
  // above). A file the catalogue lacks stops the sort with its code, the
  // ids untouched.
  DWORD SortFiles(std::vector<UINT>& files, const CRKSortDefinition& definition, UINT objectId, int storeId,
                  bool reverse);

 protected:
  void SetupSortInfo(const CRKSortDefinition& definition);
  DWORD LoadItem(UINT fileId, SSortCacheItem& item);
  // Whether a orders before b under the definition's keys.
  bool KeyCompare(const SSortCacheItem& a, const SSortCacheItem& b) const;

 private:
  CRKEngine5* m_engine;
  CRKSortDefinition m_definition;
  std::vector<SSortCacheItem> m_records;
  bool m_loadFile = false;
  bool m_loadMetadata = false;
  std::vector<UINT> m_tagIds;
};
