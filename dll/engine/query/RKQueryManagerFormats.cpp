// Files by format id, and format tags counted over files.
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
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

// One walk of the catalogue's file columns (no record copied, the lock not
// taken per file), counting by extension as written; each extension is then
// looked up once.
void CRKQueryManager::GetFormatsForFiles(const CBitVector& files, std::map<UINT, UINT>& counts,
                                         const std::atomic<bool>* cancel) {
  counts.clear();
  if (!m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetFormatsForFiles", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    VXPlugInManager* plugIns = m_engine->PlugInManager();
    if (!plugIns) return;
    const std::shared_ptr<const CRKCatalog::SFileColumns> columns = m_engine->Catalog().FileColumns();
    // The extensions are parts of the columns' names, which live as long as columns.
    std::unordered_map<std::u16string_view, UINT> byExtension;
    for (UINT id = files.NextSet(0); id != CBitVector::npos; id = files.NextSet(id + 1)) {
      if (cancel && cancel->load(std::memory_order_relaxed)) break;
      if (!columns->held.Test(id)) continue;
      ++byExtension[VXFileSystem::GetExtViewFromFileName(columns->Name(id))];
    }
    for (const auto& [extension, count] : byExtension) {
      UINT format = 0;
      CString tag, formatClass;
      if (plugIns->GetFormatTagFromExtension(CString(extension), format, tag, formatClass)) counts[format] += count;
    }
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}
