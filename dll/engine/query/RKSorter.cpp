#include "engine/query/RKSorter.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "engine/RKEngine5.h"
#include "engine/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/OleDateTime.h"
#include "win32/Shlwapi.h"

namespace {

constexpr DWORD kSorterSuccess = 10001;
// Value kinds of key 1000 read as numbers.
constexpr int kSorterKindNumber = 10;
constexpr int kSorterKindRawNumber = 110;
constexpr int kSorterKindRawText = 100;

int SorterSign(double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); }

int SorterCompareDates(const CRKCatFile5& a, const CRKCatFile5& b) {
  return SorterSign(static_cast<DATE>(a.GetEffectiveDate()), static_cast<DATE>(b.GetEffectiveDate()));
}

int SorterCompareNumbers(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (const int c = SorterSign(a[i], b[i])) return c;
  return 0;
}

}  // namespace

void CRKSorter::SSortCacheItem::Clear() {
  SortText.Empty();
  Numbers.clear();
  FileId = 0;
}

CRKSorter::CRKSorter(CRKEngine5* engine) : m_engine(engine) {}

CRKSorter::~CRKSorter() = default;

void CRKSorter::SetupSortInfo(const CRKSortDefinition& definition) {
  m_records.clear();
  m_definition = definition;
  m_loadFile = false;
  m_loadMetadata = false;
  m_tagIds.clear();
  for (const CRKSortDefinition::SSortKey& key : definition.Data().keys) {
    if (key.Key == CRKSortDefinition::eKeyTagValue) {
      m_loadMetadata = true;
      m_tagIds.push_back(key.Id);
    } else {
      m_loadFile = true;
    }
  }
}

DWORD CRKSorter::LoadItem(UINT fileId, SSortCacheItem& item) {
  item.Clear();
  item.Sorter = this;
  item.FileId = fileId;
  if (m_loadFile) {
    const DWORD result = m_engine->Catalog().LookupFile(fileId, item.File);
    if (result != kSorterSuccess) {
      if (CTZLLogfile* log = m_engine->Log()) log->AddError(result, __LINE__, RK_SOURCE_FILE);
      return result;
    }
  }
  if (m_loadMetadata) {
    VXMetabase::CTagValues values(&m_engine->Metabase());
    if (m_engine->Metabase().GetFileValues(fileId, values, nullptr, &m_tagIds, true)) {
      for (const CRKSortDefinition::SSortKey& key : m_definition.Data().keys) {
        if (key.Key != CRKSortDefinition::eKeyTagValue) continue;
        std::vector<VXMetabase::STagValue> tagValues;
        if (!values.GetValue(key.Id, tagValues)) continue;
        for (const VXMetabase::STagValue& v : tagValues) {
          const bool raw = key.ValueKind == kSorterKindRawText || key.ValueKind == kSorterKindRawNumber;
          const CString& text = raw && !v.raw.Value().IsEmpty() ? v.raw.Value() : v.value.Value();
          if (key.ValueKind == 0 || key.ValueKind == kSorterKindRawText)
            item.SortText += text;
          else if (key.ValueKind == kSorterKindNumber || key.ValueKind == kSorterKindRawNumber)
            item.Numbers.push_back(VXLI::StringToDouble(text));
        }
      }
    }
  }
  return kSorterSuccess;
}

bool CRKSorter::KeyCompare(const SSortCacheItem& a, const SSortCacheItem& b) const {
  for (const CRKSortDefinition::SSortKey& key : m_definition.Data().keys) {
    int c = 0;
    switch (key.Key) {
      case CRKSortDefinition::eKeyFileNameLogical:
        c = StrCmpLogicalW(a.File.Properties().Name.GetString(), b.File.Properties().Name.GetString());
        break;
      case CRKSortDefinition::eKeyCaptureTime:
        c = SorterCompareDates(a.File, b.File);
        break;
      case CRKSortDefinition::eKeyTagValue:
        c = key.ValueKind == kSorterKindNumber || key.ValueKind == kSorterKindRawNumber
                ? SorterCompareNumbers(a.Numbers, b.Numbers)
                : VXStringHelper::Compare(a.SortText, b.SortText, static_cast<VXStringHelper::ECompareMode>(0), false);
        break;
      default:
        break;
    }
    if (c == 0) continue;
    if (key.Order == CRKSortDefinition::eDescending) c = -c;
    return c < 0;
  }
  return false;
}

DWORD CRKSorter::SortFiles(std::vector<UINT>& files, const CRKSortDefinition& definition, UINT, int, bool reverse) {
  if (files.size() < 2) return kSorterSuccess;
  return rk::GuardedResult(m_engine->Log(), __LINE__, [&]() -> DWORD {
    SetupSortInfo(definition);
    m_records.reserve(files.size());
    SSortCacheItem working;
    for (UINT file : files) {
      const DWORD result = LoadItem(file, working);
      if (result != kSorterSuccess) {
        m_records.clear();
        return result;
      }
      m_records.push_back(working);
    }
    std::stable_sort(m_records.begin(), m_records.end(),
                     [this](const SSortCacheItem& a, const SSortCacheItem& b) { return KeyCompare(a, b); });
    const size_t n = m_records.size();
    for (size_t i = 0; i < n; ++i) files[i] = m_records[reverse ? n - 1 - i : i].FileId;
    return kSorterSuccess;
  });
}
