#include "engine/query/RKSorter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXLI.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKResultGuard.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"
#include "win32/Shlwapi.h"

// The tag values of a run of files by file id.
class CRKSorterTagValues : public std::map<UINT, VXMetabase::CTagValues> {};

namespace {

constexpr DWORD kSorterSuccess = 10001;
// Files whose tag values are read in one statement.
constexpr size_t kSorterTagValuesRun = 4096;
constexpr DWORD kSorterNotFound = 10020;
constexpr DWORD kSorterCycle = 15014;

// Key ids.
enum : int {
  kSorterKeyScore = 1,
  kSorterKeyFileId = 2,
  kSorterKeyChecksum = 3,
  kSorterKeyName = 10,
  kSorterKeyFileName = 20,
  kSorterKeyNameNumbers = 21,
  kSorterKeyNameLogical = 22,
  kSorterKeyExtension = 23,
  kSorterKeyBaseName = 24,
  kSorterKeyBaseNameLogical = 25,
  kSorterKeyFormat = 30,
  kSorterKeyFolder = 50,
  kSorterKeyFolderName = 51,
  kSorterKeySize = 60,
  kSorterKeyWidth = 100,
  kSorterKeyHeight = 101,
  kSorterKeyPixels = 102,
  kSorterKeyOrientation = 103,
  kSorterKeyCaptureDate = 200,
  kSorterKeyModified = 201,
  kSorterKeyAdded = 202,
  kSorterKeyUpdated = 203,
  kSorterKeyBookmark = 300,
  kSorterKeyFlag = 301,
  kSorterKeyDot = 302,
  kSorterKeyPin = 303,
  kSorterKeyCategories = 400,
  kSorterKeyAttribute = 500,
  kSorterKeyRating = 600,
  kSorterKeyLabel = 601,
  kSorterKeyVersion = 700,
  kSorterKeyStack = 750,
  kSorterKeyTag = 1000,
};

// Value kinds of key 1000.
constexpr int kSorterKindText = 0;
constexpr int kSorterKindNumber = 10;
constexpr int kSorterKindRawText = 100;
constexpr int kSorterKindRawNumber = 110;

// The system collections of the file states.
constexpr int kSorterBookmarks = 2;
constexpr int kSorterFlags[] = {11, 12};
constexpr int kSorterDots[] = {31, 32, 33};
constexpr int kSorterPins[] = {51, 52, 53};

constexpr VXStringHelper::ECompareMode kSorterCollate = VXStringHelper::eCompareCollate;

template <typename T>
int SorterSign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

bool SorterKeyHasText(int key) {
  switch (key) {
    case kSorterKeyFolder:
    case kSorterKeyFolderName:
    case kSorterKeyCategories:
    case kSorterKeyAttribute:
    case kSorterKeyLabel:
    case kSorterKeyTag:
      return true;
    default:
      return false;
  }
}

bool SorterKindIsNumber(int kind) { return kind == kSorterKindNumber || kind == kSorterKindRawNumber; }

// A shorter list that the longer one begins with orders first, so that the
// order stays transitive ([1] < [1,2] < [1,3]).
int SorterCompareNumbers(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (const int c = SorterSign(a[i], b[i])) return c;
  return SorterSign(a.size(), b.size());
}

// Whole seconds: a tolerance of half a second would not be transitive.
int SorterCompareHistoryDates(const COleDateTime& a, const COleDateTime& b) {
  const bool va = a.GetStatus() == COleDateTime::valid;
  const bool vb = b.GetStatus() == COleDateTime::valid;
  if (!va || !vb) return SorterSign(va, vb);
  return SorterSign(std::llround(static_cast<DATE>(a) * 86400.0), std::llround(static_cast<DATE>(b) * 86400.0));
}

// The digits of a name as one number of any length: leading zeros dropped,
// then the longer is greater, then digit by digit.
int SorterCompareAllDigits(const CString& a, const CString& b) {
  const auto digits = [](const CString& text) {
    std::u16string out;
    for (int i = 0; i < text.GetLength(); ++i) {
      const char16_t c = text[i];
      if (c >= u'0' && c <= u'9' && !(out.empty() && c == u'0')) out += c;
    }
    return out;
  };
  const std::u16string x = digits(a);
  const std::u16string y = digits(b);
  if (x.size() != y.size()) return SorterSign(x.size(), y.size());
  return SorterSign(x.compare(y), 0);
}

int SorterCompareNameNumbers(const CString& a, const CString& b) {
  if (const int c = SorterSign(_wtoi64(a.GetString()), _wtoi64(b.GetString()))) return c;
  if (const int c = SorterCompareAllDigits(a, b)) return c;
  return SorterSign(a.CompareNoCase(b), 0);
}

int SorterCompareText(const CString& a, const CString& b, VXStringHelper::ECompareMode mode) {
  return VXStringHelper::Compare(a, b, mode, false);
}

// "%010lu" and friends of the relation texts.
CString SorterFormatVersionText(CRKEngine5& engine, UINT fileId, const CString& name) {
  CRKRelationManager& relations = engine.RelationManager();
  UINT status = 0;
  CString text;
  if (!relations.GetFileStatus(fileId, status)) {
    text = u"9999999999999";
  } else if (status & CRKRelationManager::eStatusMaster) {
    text.Format(u"%010lu0%02lu", static_cast<DWORD>(fileId), static_cast<DWORD>(status & 0xFF));
  } else if (status & CRKRelationManager::eStatusVersion) {
    std::vector<SRelationLink> links;
    UINT master = fileId;
    if (relations.GetLinkMasters(fileId, links, 0, eRelationVersion) && !links.empty()) master = links.front().Oid;
    text.Format(u"%010lu1%02lu%s", static_cast<DWORD>(master), static_cast<DWORD>(status & 0xFF), name.GetString());
  } else {
    text.Format(u"9999999999999%s", name.GetString());
  }
  return text;
}

CString SorterFormatStackText(CRKEngine5& engine, const CString& name, UINT fileId) {
  ULONG flags = 0;
  ULONG color = 0;
  UINT stack = 0;
  CString text;
  if (!engine.RelationManager().StackGetFileStatus(fileId, flags, stack, color))
    text = u"99999999999";
  else if (flags & CRKRelationManager::eStackStatusTop)
    text.Format(u"%010lu0", static_cast<DWORD>(stack));
  else if (flags & CRKRelationManager::eStackStatusElement)
    text.Format(u"%010lu1%s", static_cast<DWORD>(stack), name.GetString());
  return text;
}

UINT SorterCollectionBits(CRKCollectionManager& collections, const int* ids, size_t count, UINT fileId) {
  UINT value = 0;
  for (size_t i = 0; i < count; ++i)
    if (collections.CollectionContainsFile(ids[i], fileId)) value |= static_cast<UINT>(ids[i]);
  return value;
}

}  // namespace

CRKSorter::SSortCacheItem::SSortCacheItem() {
  HistoryDate.SetStatus(COleDateTime::invalid);
  DateAdded.SetStatus(COleDateTime::invalid);
}

void CRKSorter::SSortCacheItem::Clear() {
  KeyTexts.clear();
  BaseName.Empty();
  Extension.Empty();
  VersionText.Empty();
  StackText.Empty();
  KeyNumbers.clear();
  Score = 0.0;
  Rating = 0.0;
  FileId = 0;
  FlagValue = 0;
  DotValue = 0;
  PinValue = 0;
  Bookmarked = false;
  HistoryDate = COleDateTime();
  HistoryDate.SetStatus(COleDateTime::invalid);
  DateAdded = HistoryDate;
}

CRKSorter::CRKSorter(CRKEngine5* engine) : m_engine(engine) {}

CRKSorter::~CRKSorter() = default;

void CRKSorter::SetupSortInfo(const CRKSortDefinition& definition) {
  m_records.clear();
  m_definition = definition;
  std::fill(std::begin(m_load), std::end(m_load), false);
  m_tagIds.clear();
  for (const CRKSortDefinition::SSortKey& key : definition.Data().keys) {
    switch (key.Key) {
      case kSorterKeyFolder: m_load[eLoadFolderLocation] = true; break;
      case kSorterKeyFolderName: m_load[eLoadFolderName] = true; break;
      case kSorterKeyAdded: m_load[eLoadDateAdded] = true; break;
      case kSorterKeyUpdated: m_load[eLoadDateUpdated] = true; break;
      case kSorterKeyBookmark: m_load[eLoadBookmark] = true; break;
      case kSorterKeyFlag: m_load[eLoadFlag] = true; break;
      case kSorterKeyDot: m_load[eLoadDot] = true; break;
      case kSorterKeyPin: m_load[eLoadPin] = true; break;
      case kSorterKeyCategories: m_load[eLoadCategories] = true; break;
      case kSorterKeyAttribute: m_load[eLoadAttributes] = true; break;
      case kSorterKeyRating: m_load[eLoadRating] = true; break;
      case kSorterKeyLabel: m_load[eLoadLabel] = true; break;
      // Their texts hold the file name.
      case kSorterKeyVersion: m_load[eLoadVersion] = m_load[eLoadFile] = true; break;
      case kSorterKeyStack: m_load[eLoadStack] = m_load[eLoadFile] = true; break;
      case kSorterKeyTag:
        m_load[eLoadMetadata] = true;
        m_tagIds.push_back(key.Id);
        break;
      default: m_load[eLoadFile] = true; break;
    }
  }
}

DWORD CRKSorter::LoadItem(UINT fileId, SSortCacheItem& item) {
  item.Clear();
  item.Sorter = this;
  item.FileId = fileId;
  return LoadItemParts(fileId, item);
}

DWORD CRKSorter::LoadItemParts(UINT fileId, SSortCacheItem& item) {
  CRKEngine5& engine = *m_engine;
  const std::vector<CRKSortDefinition::SSortKey>& keys = m_definition.Data().keys;
  const size_t keyCount = keys.size();
  if (std::any_of(keys.begin(), keys.end(), [](const auto& k) { return SorterKeyHasText(k.Key); }))
    item.KeyTexts.resize(keyCount);
  const auto eachKey = [&](int id, auto body) {
    for (size_t i = 0; i < keyCount; ++i)
      if (keys[i].Key == id) body(i, keys[i]);
  };

  // 1. The catalogue record.
  if (m_load[eLoadFile]) {
    const DWORD result = engine.Catalog().LookupFile(fileId, item.File);
    if (result != kSorterSuccess) {
      if (CTZLLogfile* log = engine.Log()) log->AddError(result, __LINE__, RK_SOURCE_FILE);
      return result;
    }
    const CString& name = item.File.Properties().Name;
    item.Extension = VXFileSystem::GetExtFromFileName(name);
    item.BaseName = name.Left(name.GetLength() - item.Extension.GetLength());
  }
  // 2. The folder: its location for key 50, its display name for key 51.
  if (m_load[eLoadFolderLocation] || m_load[eLoadFolderName]) {
    CRKCatFile5 file;
    const DWORD found = engine.Catalog().LookupFile(fileId, file);
    if (found != kSorterSuccess) return found;
    CRKFolder5 folder(0);
    const DWORD result = engine.GetFolder(file.Properties().FolderId, &folder);
    if (result != kSorterSuccess) return result;
    eachKey(kSorterKeyFolderName, [&](size_t i, const auto&) { item.KeyTexts[i] = folder.FriendlyName(); });
    eachKey(kSorterKeyFolder, [&](size_t i, const auto&) {
      item.KeyTexts[i] = folder.MediaSerial() + folder.MediaID() + CString(folder.URI().AsString().c_str());
    });
  }
  // 3. The full names of the categories holding the file, joined.
  if (m_load[eLoadCategories]) {
    std::vector<UINT> groups;
    const DWORD result = engine.GetFileGroups(fileId, groups, false, true);
    if (result != kSorterSuccess) return result;
    std::vector<CString> names;
    for (UINT group : groups) {
      CString name;
      if (engine.GetFullGroupName(group, name) == kSorterSuccess) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    CString joined;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i) joined += u"|";
      joined += names[i];
    }
    eachKey(kSorterKeyCategories, [&](size_t i, const auto&) { item.KeyTexts[i] = joined; });
  }
  // 4. The file states in the system collections.
  if (m_load[eLoadBookmark] || m_load[eLoadFlag] || m_load[eLoadDot] || m_load[eLoadPin]) {
    CRKCollectionManager& collections = engine.CollectionManager();
    if (m_load[eLoadBookmark]) item.Bookmarked = collections.CollectionContainsFile(kSorterBookmarks, fileId);
    if (m_load[eLoadFlag]) item.FlagValue = SorterCollectionBits(collections, kSorterFlags, 2, fileId);
    if (m_load[eLoadDot]) item.DotValue = SorterCollectionBits(collections, kSorterDots, 3, fileId);
    if (m_load[eLoadPin]) item.PinValue = SorterCollectionBits(collections, kSorterPins, 3, fileId);
  }
  // 5. The file history's dates; 1980-01-01 12:00 for a file without any.
  if (m_load[eLoadDateAdded] || m_load[eLoadDateUpdated]) {
    const COleDateTime none(1980, 1, 1, 12, 0, 0);
    CRKFileHistory* history = engine.FileHistory();
    COleDateTime added;
    if (!history || !history->GetFileAdded(fileId, added)) added = none;
    item.DateAdded = added;
    item.HistoryDate = added;
    if (m_load[eLoadDateUpdated]) {
      COleDateTime updated;
      if (history && history->GetFileUpdated(fileId, updated)) item.HistoryDate = updated;
    }
  }
  // 6. Metadata: the values of all tags in one call, then each key its own.
  if (m_load[eLoadMetadata]) {
    VXMetabase::CTagValues read(&engine.Metabase());
    const VXMetabase::CTagValues* found = nullptr;
    if (m_tagValues) {
      const auto it = m_tagValues->find(fileId);
      if (it != m_tagValues->end()) found = &it->second;
    }
    if (!found && engine.Metabase().GetFileValues(fileId, read, nullptr, &m_tagIds, true)) found = &read;
    if (found) {
      const VXMetabase::CTagValues& values = *found;
      eachKey(kSorterKeyTag, [&](size_t i, const CRKSortDefinition::SSortKey& key) {
        std::vector<VXMetabase::STagValue> tagValues;
        if (!values.GetValue(key.Id, tagValues)) return;
        const bool raw = key.ValueKind == kSorterKindRawText || key.ValueKind == kSorterKindRawNumber;
        for (const VXMetabase::STagValue& v : tagValues) {
          const CString& text = raw && !v.raw.Value().IsEmpty() ? v.raw.Value() : v.value.Value();
          if (key.ValueKind == kSorterKindText || key.ValueKind == kSorterKindRawText) {
            item.KeyTexts[i] += text;
          } else if (SorterKindIsNumber(key.ValueKind)) {
            if (item.KeyNumbers.size() < keyCount) item.KeyNumbers.resize(keyCount);
            item.KeyNumbers[i].push_back(VXLI::StringToDouble(text));
          }
        }
      });
    }
  }
  // 7. Attribute values.
  if (m_load[eLoadAttributes]) LoadAttributeTexts(fileId, item);
  // 8, 9. Rating and label.
  if (m_load[eLoadRating]) {
    double rating = 0.0;
    if (engine.Metabase().GetRating(fileId, rating)) item.Rating = rating;
  }
  if (m_load[eLoadLabel]) {
    CString label;
    if (engine.Metabase().GetLabel(fileId, label))
      eachKey(kSorterKeyLabel, [&](size_t i, const auto&) { item.KeyTexts[i] = label; });
  }
  // 10-12. The relation texts.
  item.VersionText.Empty();
  item.StackText.Empty();
  if (m_load[eLoadVersion]) item.VersionText = SorterFormatVersionText(engine, fileId, item.File.Properties().Name);
  if (m_load[eLoadStack]) item.StackText = SorterFormatStackText(engine, item.File.Properties().Name, fileId);
  return kSorterSuccess;
}

void CRKSorter::LoadAttributeTexts(UINT fileId, SSortCacheItem& item) {
  const std::vector<CRKSortDefinition::SSortKey>& keys = m_definition.Data().keys;
  std::vector<size_t> attributeKeys;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i].Key == kSorterKeyAttribute) attributeKeys.push_back(i);
  VXSimpleDB& db = m_engine->SimpleDB();
  const UINT asked = attributeKeys.size() == 1 ? keys[attributeKeys.front()].Id : 0;
  VXSimpleDB::InstanceMap instances;
  if (!db.DataGet(fileId, instances, 0, asked)) return;
  for (const size_t i : attributeKeys) {
    std::vector<VXSimpleDB::SValue> values;
    for (const auto& [instance, list] : instances) {
      for (const VXSimpleDB::SValue& value : list) {
        if (value.attribute_oid != keys[i].Id || value.IsNull()) continue;
        if (value.dtype != VXSimpleDB::DataTypeReference) {
          values.push_back(value);
          continue;
        }
        VXSimpleDB::SValue resolved;
        if (db.DataResolveReference(value, resolved)) values.push_back(resolved);
      }
    }
    std::stable_sort(values.begin(), values.end());
    CString& text = item.KeyTexts[i];
    for (const VXSimpleDB::SValue& value : values) {
      switch (value.dtype) {
        case VXSimpleDB::DataTypeDate:
        case VXSimpleDB::DataTypeTime:
        case VXSimpleDB::DataTypeDateTime:
          text += value.val;
          break;
        case VXSimpleDB::DataTypeInt:
          text += VXLI::Format(u"%032I64d", static_cast<__int64>(_wtoi64(value.val.GetString())));
          break;
        case VXSimpleDB::DataTypeReal:
          text += VXLI::Format(u"%032f", VXLI::StringToDouble(value.val));
          break;
        case VXSimpleDB::DataTypeCurrency: {
          const VXSimpleDB::AttributePtr attribute = db.GetAttribute(value.attribute_oid);
          text += attribute ? VXLI::Format(u"%032f%s", VXLI::StringToDouble(value.val),
                                           attribute->currency_unit.GetString())
                            : VXLI::Format(u"%032f", VXLI::StringToDouble(value.val));
          break;
        }
        default:
          text += db.DataFormat(value, nullptr, false);
          break;
      }
    }
  }
}

int CRKSorter::CompareKey(size_t keyIndex, const SSortCacheItem& a, const SSortCacheItem& b) const {
  const CRKSortDefinition::SSortKey& key = m_definition.Data().keys[keyIndex];
  const CRKCatFile5::SData& fa = a.File.Properties();
  const CRKCatFile5::SData& fb = b.File.Properties();
  const auto keyText = [keyIndex](const SSortCacheItem& item) -> const CString& {
    static const CString empty;
    return keyIndex < item.KeyTexts.size() ? item.KeyTexts[keyIndex] : empty;
  };
  switch (key.Key) {
    case kSorterKeyScore:
      return SorterSign(a.Score, b.Score);
    case kSorterKeyFileId:
      return SorterSign(a.FileId, b.FileId);
    case kSorterKeyChecksum:
      return SorterSign(static_cast<DWORD>(fa.CRC), static_cast<DWORD>(fb.CRC));
    case kSorterKeyName:
    case kSorterKeyFileName:
      return SorterCompareText(fa.Name, fb.Name, key.CompareMode);
    case kSorterKeyNameNumbers:
      return SorterCompareNameNumbers(fa.Name, fb.Name);
    case kSorterKeyNameLogical:
      return StrCmpLogicalW(fa.Name.GetString(), fb.Name.GetString());
    case kSorterKeyExtension:
      return SorterSign(a.Extension.CompareNoCase(b.Extension), 0);
    case kSorterKeyBaseName:
      return SorterCompareText(a.BaseName, b.BaseName, key.CompareMode);
    case kSorterKeyBaseNameLogical:
      return StrCmpLogicalW(a.BaseName.GetString(), b.BaseName.GetString());
    case kSorterKeyFormat:
      return SorterSign(fa.Format, fb.Format);
    case kSorterKeyFolder:
    case kSorterKeyFolderName:
    case kSorterKeyCategories:
      return SorterCompareText(keyText(a), keyText(b), key.CompareMode);
    case kSorterKeySize:
      return SorterSign(static_cast<ULONGLONG>(fa.Size), static_cast<ULONGLONG>(fb.Size));
    case kSorterKeyWidth:
      return SorterSign(static_cast<int>(fa.Width), static_cast<int>(fb.Width));
    case kSorterKeyHeight:
      return SorterSign(static_cast<int>(fa.Height), static_cast<int>(fb.Height));
    case kSorterKeyPixels:
      // 64 bits: two 32-bit dimensions overflow a 32-bit product.
      return SorterSign(static_cast<int64_t>(static_cast<int>(fa.Width)) * static_cast<int>(fa.Height),
                        static_cast<int64_t>(static_cast<int>(fb.Width)) * static_cast<int>(fb.Height));
    case kSorterKeyOrientation:
      return SorterSign(fa.Width > fa.Height, fb.Width > fb.Height);
    case kSorterKeyCaptureDate:
      return SorterSign(static_cast<DATE>(a.File.GetEffectiveDate()), static_cast<DATE>(b.File.GetEffectiveDate()));
    case kSorterKeyModified:
      return SorterSign(static_cast<DATE>(fa.LastUpdated), static_cast<DATE>(fb.LastUpdated));
    case kSorterKeyAdded:
      return SorterCompareHistoryDates(a.DateAdded, b.DateAdded);
    case kSorterKeyUpdated:
      return SorterCompareHistoryDates(a.HistoryDate, b.HistoryDate);
    case kSorterKeyBookmark:
      return SorterSign(a.Bookmarked, b.Bookmarked);
    case kSorterKeyFlag:
      return SorterSign(b.FlagValue, a.FlagValue);
    case kSorterKeyDot:
      return SorterSign(b.DotValue, a.DotValue);
    case kSorterKeyPin:
      return SorterSign(b.PinValue, a.PinValue);
    case kSorterKeyAttribute:
      return SorterCompareText(keyText(a), keyText(b), kSorterCollate);
    case kSorterKeyRating:
      return SorterSign(b.Rating, a.Rating);
    case kSorterKeyLabel: {
      const CString& la = keyText(a);
      const CString& lb = keyText(b);
      if (la.IsEmpty() != lb.IsEmpty()) return la.IsEmpty() ? -1 : 1;
      return SorterCompareText(la, lb, kSorterCollate);
    }
    case kSorterKeyVersion:
      return SorterCompareText(a.VersionText, b.VersionText, kSorterCollate);
    case kSorterKeyStack:
      return SorterCompareText(a.StackText, b.StackText, kSorterCollate);
    case kSorterKeyTag: {
      if (!SorterKindIsNumber(key.ValueKind)) return SorterCompareText(keyText(a), keyText(b), kSorterCollate);
      static const std::vector<double> none;
      const std::vector<double>& na = keyIndex < a.KeyNumbers.size() ? a.KeyNumbers[keyIndex] : none;
      const std::vector<double>& nb = keyIndex < b.KeyNumbers.size() ? b.KeyNumbers[keyIndex] : none;
      return SorterCompareNumbers(na, nb);
    }
    default:
      return 0;
  }
}

bool CRKSorter::KeyCompare(const SSortCacheItem& a, const SSortCacheItem& b) const {
  const std::vector<CRKSortDefinition::SSortKey>& keys = m_definition.Data().keys;
  for (size_t i = 0; i < keys.size(); ++i) {
    int c = CompareKey(i, a, b);
    if (c == 0) continue;
    if (keys[i].Order == CRKSortDefinition::eDescending) c = -c;
    return c < 0;
  }
  return false;
}

DWORD CRKSorter::SortResultSet(std::vector<SResultEntry>& entries, const CRKSortDefinition& definition,
                               UINT objectId, int storeId, bool reverse) {
  if (entries.size() < 2) return kSorterSuccess;
  return rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
    m_records.clear();
    SetupSortInfo(definition);
    if (definition.Data().flags & CRKSortDefinition::eFlagCustomOrder) {
      std::vector<UINT> order;
      if (objectId != 0 && storeId != 0) {
        const DWORD result =
            m_engine->GetSortArray(static_cast<CRKEngine5::EBlobStoreID>(storeId), objectId, order);
        if (result != kSorterSuccess && result != kSorterNotFound) return result;
      }
      bool changed = false;
      return SortCustom(entries, order, changed);
    }
    m_records.reserve(entries.size());
    CRKSorterTagValues run;
    const auto forgetRun = plat::MakeScopeExit([this] { m_tagValues = nullptr; });
    for (size_t i = 0; i < entries.size(); ++i) {
      if (m_load[eLoadMetadata] && i % kSorterTagValuesRun == 0) {
        std::vector<UINT> ids;
        for (size_t j = i; j < entries.size() && j < i + kSorterTagValuesRun; ++j) ids.push_back(entries[j].FileId);
        run.clear();
        m_tagValues = m_engine->Metabase().GetFileValues(ids, run, nullptr, &m_tagIds) ? &run : nullptr;
      }
      m_records.emplace_back();
      const DWORD result = LoadItem(entries[i].FileId, m_records.back());
      if (result != kSorterSuccess) {
        m_records.clear();
        return result;
      }
      m_records.back().Score = entries[i].Score;
    }
    // Sorting positions keeps the records where they were loaded; the
    // stable sort keeps the entries' order among equal records.
    std::vector<UINT> positions(m_records.size());
    std::iota(positions.begin(), positions.end(), 0u);
    std::stable_sort(positions.begin(), positions.end(),
                     [this](UINT a, UINT b) { return KeyCompare(m_records[a], m_records[b]); });
    const size_t n = positions.size();
    for (size_t i = 0; i < n; ++i) {
      const SSortCacheItem& record = m_records[positions[reverse ? n - 1 - i : i]];
      entries[i] = SResultEntry(record.Score, record.FileId);
    }
    return kSorterSuccess;
  });
}

DWORD CRKSorter::SortFiles(std::vector<UINT>& files, const CRKSortDefinition& definition, UINT objectId,
                           int storeId, bool reverse) {
  if (files.size() < 2) return kSorterSuccess;
  std::vector<SResultEntry> entries;
  entries.reserve(files.size());
  for (UINT file : files) entries.emplace_back(100.0, file);
  const DWORD result = SortResultSet(entries, definition, objectId, storeId, reverse);
  files.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) files[i] = entries[i].FileId;
  return result;
}

DWORD CRKSorter::SortCustom(std::vector<SResultEntry>& entries, std::vector<UINT>& order, bool& changed) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKSorter::SortCustom", __LINE__, RK_SOURCE_FILE);
  changed = false;
  return rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
    if (order.empty()) {
      CRKSortDefinition byName;
      byName.Data().name = u"#";
      byName.Data().keys.emplace_back();  // key 20 ascending
      CRKSorter sorter(m_engine);
      const DWORD result = sorter.SortResultSet(entries, byName, 0, 0, false);
      if (result != kSorterSuccess) return result;
      for (const SResultEntry& entry : entries) order.push_back(entry.FileId);
      changed = true;
      return kSorterSuccess;
    }
    const std::unordered_set<UINT> ordered(order.begin(), order.end());
    std::vector<SResultEntry> aside;
    std::unordered_map<UINT, SResultEntry> byId;
    byId.reserve(entries.size());
    for (const SResultEntry& entry : entries) {
      if (!ordered.count(entry.FileId)) {
        aside.push_back(entry);
        changed = true;
      }
      byId.emplace(entry.FileId, entry);
    }
    std::vector<SResultEntry> result;
    result.reserve(entries.size());
    for (UINT id : order) {
      const auto it = byId.find(id);
      if (it != byId.end()) result.push_back(it->second);
    }
    result.insert(result.end(), aside.begin(), aside.end());
    entries.swap(result);
    if (changed) {
      order.clear();
      for (const SResultEntry& entry : entries) order.push_back(entry.FileId);
    }
    return kSorterSuccess;
  });
}

DWORD CRKSorter::SortFolders(std::vector<UINT>& folders, CRKSortDefinition::EOrder order,
                             VXStringHelper::ECompareMode mode) {
  return rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
    m_records.clear();
    std::vector<std::pair<CString, UINT>> keyed;
    keyed.reserve(folders.size());
    for (UINT id : folders) {
      CRKFolder5 folder(0);
      const DWORD result = m_engine->GetFolder(id, &folder);
      if (result != kSorterSuccess) return result;
      keyed.emplace_back(CString(folder.URI().AsString().c_str()), id);
    }
    const bool down = order == CRKSortDefinition::eDescending;
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      const int c = SorterCompareText(a.first, b.first, mode);
      return down ? c > 0 : c < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) folders[i] = keyed[i].second;
    return kSorterSuccess;
  });
}

DWORD CRKSorter::SortGroups(std::vector<UINT>& groups, CRKSortDefinition::EOrder order,
                            VXStringHelper::ECompareMode mode, bool ignoreManualOrder) {
  return rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
    m_records.clear();
    std::vector<std::pair<CString, UINT>> keyed;
    keyed.reserve(groups.size());
    for (UINT id : groups) {
      CString path;
      // A parent cycle of a damaged database ends the walk at the category
      // met twice.
      std::unordered_set<UINT> met;
      for (UINT level = id; level != 0;) {
        if (!met.insert(level).second) return kSorterCycle;
        CRKGroup5 group;
        const DWORD result = m_engine->GetGroup(level, &group);
        if (result != kSorterSuccess) return result;
        const int position = ignoreManualOrder || group.SortSequence() < 0 ? 0 : group.SortSequence();
        CString part;
        part.Format(u"%03d_%s", position, group.Name().GetString());
        path = part + path;
        level = group.Parent();
      }
      keyed.emplace_back(path, id);
    }
    const bool down = order == CRKSortDefinition::eDescending;
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      const int c = SorterCompareText(a.first, b.first, mode);
      return down ? c > 0 : c < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) groups[i] = keyed[i].second;
    return kSorterSuccess;
  });
}

void CRKSorter::SortFavoriteSet(CRKFavoriteSet& set, VXStringHelper::ECompareMode mode) {
  SortFavorites(set.Favorites(), mode);
}

void CRKSorter::SortFavorites(std::vector<CRKFavorite>& favorites, VXStringHelper::ECompareMode mode) {
  std::sort(favorites.begin(), favorites.end(), [mode](const CRKFavorite& a, const CRKFavorite& b) {
    return SorterCompareText(a.Data().Name, b.Data().Name, mode) < 0;
  });
}
