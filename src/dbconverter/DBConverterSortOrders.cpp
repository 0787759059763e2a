// CDBConverter::ProcessLightTableSortOrders: the users' manual file orders
// of folders, categories and the bookmark collection (DBConverter.h).
#include <map>
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "src/dbconverter/DBConverter.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

namespace {
constexpr int kSortOrdersTrackLevel = 5;
constexpr UINT kSortOrdersBookmarkCollection = 2;
}  // namespace

void CDBConverter::ProcessLightTableSortOrders() {
  CTZLogfileMethodTracker track(m_log, kSortOrdersTrackLevel, u"CDBConverter::ProcessLightTableSortOrders", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Converting custom sort orders.");
  // An entry whose file has no new id (deleted, or left out with its
  // folder) is dropped: its old number could be the new id of an unrelated
  // file and sort it into the list.
  const auto translate = [this](const std::vector<UINT>& order) {
    std::vector<UINT> translated;
    translated.reserve(order.size());
    for (const UINT id : order)
      if (const auto found = m_fileMap.find(id); found != m_fileMap.end()) translated.push_back(found->second);
    return translated;
  };
  struct SOrders {
    LPCWSTR table;
    const char16_t* countLine;
    const std::map<UINT, UINT>* owners;  // null: the bookmark collection
    CRKEngine5::EBlobStoreID store;
  };
  const SOrders kinds[] = {
      {orvida4::kFolderOrderTable, u"\t%lu custom folder sort orders.", &m_folderMap, CRKEngine5::eBlobSortArray1},
      {orvida4::kGroupOrderTable, u"\t%lu custom category sort orders.", &m_categoryMap, CRKEngine5::eBlobSortArray2},
      {orvida4::kBookmarkOrderTable, u"\t%lu custom bookmark sort orders into Bookmark Collection.", nullptr,
       CRKEngine5::eBlobSortArray4},
  };
  for (const SOrders& kind : kinds) {
    if (m_abort.load()) break;
    __int64 count = 0;
    CString error;
    // The step never fails: a table that cannot be read converts no order.
    if (CountOrvida4Table(*m_source, kind.table, count, error) != 0) continue;
    WriteLine(Text(kind.countLine, static_cast<UINT>(count)));
    std::map<UINT, std::vector<UINT>> orders;
    if (ReadOrvida4SortOrders(*m_source, kind.table, orders, *this, error) != 0) continue;
    if (kind.owners == nullptr) {
      if (count == 1 && orders.size() == 1)
        m_engine->UpdateSortArray(kind.store, kSortOrdersBookmarkCollection, translate(orders.begin()->second), 0);
      continue;
    }
    for (const auto& [oid, order] : orders) {
      if (const auto owner = kind.owners->find(oid); owner != kind.owners->end())
        m_engine->UpdateSortArray(kind.store, owner->second, translate(order), 0);
      if (m_abort.load()) break;
    }
  }
  WriteStepDuration(start);
}
