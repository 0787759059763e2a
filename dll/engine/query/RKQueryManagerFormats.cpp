// Files by format id, and format tags counted over files.
#include <map>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQueryManager.h"
#include "plugincore/VXPlugInManager.h"

void CRKQueryManager::GetFilesForFormat(const std::vector<UINT>& formats, CBitVector& files,
                                        const CBitVector* scope) {
  files.Clear();
  if (!m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetFilesForFormat", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CBitVector wanted;
    for (UINT format : formats) wanted.Set(format, 32);
    // The catalogue reads its records under its own lock in one pass.
    m_engine->Catalog().GetFilesForFormat(wanted, files);
    if (scope) files &= *scope;
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    files.Clear();
  }
}

void CRKQueryManager::GetFormatsForFiles(const CBitVector& files, std::map<UINT, UINT>& counts,
                                         const std::atomic<bool>* cancel) {
  counts.clear();
  if (!m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetFormatsForFiles", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    VXPlugInManager* plugIns = m_engine->PlugInManager();
    if (!plugIns) return;
    CRKCatalog& catalog = m_engine->Catalog();
    for (UINT id = files.NextSet(0); id != 0xFFFFFFFF; id = files.NextSet(id + 1)) {
      if (cancel && cancel->load()) return;
      CRKCatFile5 record;
      if (catalog.LookupFile(id, record) != 10001) continue;
      UINT format = 0;
      CString tag, formatClass;
      if (!plugIns->GetFormatTagFromExtension(VXFileSystem::GetExtFromFileName(record.Properties().Name), format,
                                              tag, formatClass))
        continue;
      ++counts[format];
    }
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}
