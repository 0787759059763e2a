#include "engine/query/RKSorter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/ShownNames.h"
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
#include "engine/query/RKSorterNameKeys.h"
#include "win32/Crt.h"
#include "win32/Paths.h"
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

// Names and folders are kept in their Windows form, where a character
// Windows refuses is a private-use unit that sorts after every letter: they
// sort by their real characters ("colon 12:30.jpg" among the "colon 12"
// names, where ':' sorts). Texts without such units stay as they are.
CString SorterShown(const CString& text) {
  return plat::HasNameEscapes(text.view()) ? CString(rklib::ShownNames(text.view())) : text;
}

void SorterMakeShown(CString& text) {
  if (plat::HasNameEscapes(text.view())) text = CString(rklib::ShownNames(text.view()));
}

// The file's name as the sort compares it: the shown one when it differs.
const CString& SorterNameOf(const CRKSorter::SSortCacheItem& item) {
  return item.ShownName.IsEmpty() ? item.File.Properties().Name : item.ShownName;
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
  ShownName.Empty();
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
    const CString& stored = item.File.Properties().Name;
    item.ShownName = plat::HasNameEscapes(stored.view()) ? CString(rklib::ShownNames(stored.view())) : CString();
    const CString& name = SorterNameOf(item);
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
    eachKey(kSorterKeyFolderName, [&](size_t i, const auto&) { item.KeyTexts[i] = SorterShown(folder.FriendlyName()); });
    eachKey(kSorterKeyFolder, [&](size_t i, const auto&) {
      item.KeyTexts[i] =
          folder.MediaSerial() + folder.MediaID() + SorterShown(CString(folder.URI().AsString().c_str()));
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
        // The file's own tags hold its name and folder.
        SorterMakeShown(item.KeyTexts[i]);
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
  if (m_load[eLoadVersion]) item.VersionText = SorterFormatVersionText(engine, fileId, SorterNameOf(item));
  if (m_load[eLoadStack]) item.StackText = SorterFormatStackText(engine, SorterNameOf(item), fileId);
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
      return SorterCompareText(SorterNameOf(a), SorterNameOf(b), key.CompareMode);
    case kSorterKeyNameNumbers:
      return SorterCompareNameNumbers(SorterNameOf(a), SorterNameOf(b));
    case kSorterKeyNameLogical:
      return StrCmpLogicalW(SorterNameOf(a).GetString(), SorterNameOf(b).GetString());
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
    if (!m_compareRecords) {
      DWORD result = kSorterSuccess;
      if (SortByKeyBytes(entries, reverse, result)) return result;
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
  // By one name key the ids themselves are put in order, without entries.
  if (!m_compareRecords && (definition.Data().flags & CRKSortDefinition::eFlagCustomOrder) == 0) {
    bool done = false;
    const DWORD quick = rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
      m_records.clear();
      SetupSortInfo(definition);
      DWORD result = kSorterSuccess;
      done = SortFileIdsByKeptRanks(files, reverse, result);
      return result;
    });
    if (done) return quick;
  }
  std::vector<SResultEntry> entries;
  entries.reserve(files.size());
  for (UINT file : files) entries.emplace_back(100.0, file);
  const DWORD result = SortResultSet(entries, definition, objectId, storeId, reverse);
  files.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) files[i] = entries[i].FileId;
  return result;
}

DWORD CRKSorter::SortFileSet(const CBitVector& files, const CRKSortDefinition& definition, UINT objectId,
                             int storeId, bool reverse, std::vector<UINT>& ordered) {
  const size_t members = files.Count();
  if (members >= 2 && !m_compareRecords && (definition.Data().flags & CRKSortDefinition::eFlagCustomOrder) == 0) {
    bool done = false;
    const DWORD quick = rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
      m_records.clear();
      SetupSortInfo(definition);
      done = SortFileSetByKeptRanks(files, members, reverse, ordered);
      return kSorterSuccess;
    });
    if (done) return quick;
  }
  files.Convert(ordered);
  return SortFiles(ordered, definition, objectId, storeId, reverse);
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

namespace {
// Defined with the sort by key bytes below.
bool SorterModeIsLogical(VXStringHelper::ECompareMode mode);
bool SorterPutText(std::string& out, std::u16string_view text, VXStringHelper::ECompareMode mode);

// The positions of keyed in the order of their texts under the mode. Each
// text's bytes under the mode are made once and compared as bytes; the
// logical order, and a real number that reads as NaN, have no byte form
// and compare the texts.
std::vector<size_t> SorterOrderOfTexts(const std::vector<std::pair<CString, UINT>>& keyed,
                                       VXStringHelper::ECompareMode mode, bool down) {
  std::vector<std::string> bytes(SorterModeIsLogical(mode) ? 0 : keyed.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!SorterPutText(bytes[i], keyed[i].first.view(), mode)) bytes.clear();
  std::vector<size_t> order(keyed.size());
  std::iota(order.begin(), order.end(), size_t{0});
  if (bytes.size() == keyed.size()) {
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return down ? bytes[b] < bytes[a] : bytes[a] < bytes[b]; });
  } else {
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const int c = SorterCompareText(keyed[a].first, keyed[b].first, mode);
      return down ? c > 0 : c < 0;
    });
  }
  return order;
}
}  // namespace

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
      keyed.emplace_back(SorterShown(CString(folder.URI().AsString().c_str())), id);
    }
    const std::vector<size_t> byPath = SorterOrderOfTexts(keyed, mode, order == CRKSortDefinition::eDescending);
    for (size_t i = 0; i < byPath.size(); ++i) folders[i] = keyed[byPath[i]].second;
    return kSorterSuccess;
  });
}

DWORD CRKSorter::SortGroups(std::vector<UINT>& groups, CRKSortDefinition::EOrder order,
                            VXStringHelper::ECompareMode mode, bool ignoreManualOrder) {
  return rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
    m_records.clear();
    std::vector<std::pair<CString, UINT>> keyed;
    keyed.reserve(groups.size());
    CRKGroup5 group;
    for (UINT id : groups) {
      CString path;
      // A parent cycle of a damaged database ends the walk at the category
      // met twice.
      std::unordered_set<UINT> met;
      for (UINT level = id; level != 0;) {
        if (!met.insert(level).second) return kSorterCycle;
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
    const std::vector<size_t> byPath = SorterOrderOfTexts(keyed, mode, order == CRKSortDefinition::eDescending);
    for (size_t i = 0; i < byPath.size(); ++i) groups[i] = keyed[byPath[i]].second;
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

// ---- the sort by key bytes ---------------------------------------------------

namespace {

// Where one key of one file lies in the arena.
struct SorterSlot {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// One file in the sort: its first key's leading bytes (big-endian, zeros
// after a shorter key), where the whole key lies, and its place in the input.
struct SorterRecord {
  uint64_t prefix = 0;
  SorterSlot first;
  uint32_t position = 0;
};

// Sorts after which a thread's maker of logical keys is made afresh.
constexpr size_t kSorterLogicalMakerSorts = 4096;
// Files of the sort by kept ranks a thread keeps its work arrays for.
constexpr size_t kSorterScratchKept = size_t{1} << 18;

// Files at least this many: a tag's rows are read whole, not by file lists.
constexpr size_t kSorterWholeTagFrom = 20000;
constexpr size_t kSorterIdListRun = 500;

// Whether the key has a byte form.
bool SorterKeyHasBytes(const CRKSortDefinition::SSortKey& key) {
  switch (key.Key) {
    case kSorterKeyNameNumbers:
    case kSorterKeyFolder:
    case kSorterKeyFolderName:
    case kSorterKeyAdded:
    case kSorterKeyUpdated:
    case kSorterKeyBookmark:
    case kSorterKeyFlag:
    case kSorterKeyDot:
    case kSorterKeyPin:
    case kSorterKeyCategories:
    case kSorterKeyAttribute:
    case kSorterKeyRating:
    case kSorterKeyLabel:
    case kSorterKeyVersion:
    case kSorterKeyStack:
      return false;
    default:
      return true;  // the number and date keys, the tags and the keys that order nothing
  }
}

void SorterPutU64(std::string& out, uint64_t v) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(v >> (56 - 8 * i));
  out.append(bytes, 8);
}

void SorterPutI64(std::string& out, int64_t v) { SorterPutU64(out, static_cast<uint64_t>(v) ^ (1ull << 63)); }

// Negative numbers with their bits turned round, the others with the sign
// bit set: the bytes order as the numbers. Both zeros are one; NaN, which
// compares equal to every number, has no byte form.
bool SorterPutDouble(std::string& out, double v) {
  if (std::isnan(v)) return false;
  if (v == 0.0) v = 0.0;
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  SorterPutU64(out, (bits >> 63) ? ~bits : bits | (1ull << 63));
  return true;
}

bool SorterModeIsLogical(VXStringHelper::ECompareMode mode) {
  return (static_cast<int>(mode) & ~VXStringHelper::eCompareIgnoredBit) == VXStringHelper::eCompareLogical;
}

void SorterPutUnits(std::string& out, std::u16string_view text) {
  for (const char16_t c : text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
}

// The bytes of a text under a compare mode, as VXStringHelper::Compare
// orders it without numeric runs; false for a NaN read by the real mode.
bool SorterPutText(std::string& out, std::u16string_view text, VXStringHelper::ECompareMode mode) {
  switch (static_cast<int>(mode) & ~VXStringHelper::eCompareIgnoredBit) {
    case VXStringHelper::eCompareCollate:
      plat::AppendCollationKey(text, false, out);
      return true;
    case VXStringHelper::eCompareCollateNoCase:
      plat::AppendCollationKey(text, true, out);
      return true;
    case VXStringHelper::eCompareNoCase:
      SorterPutUnits(out, plat::FoldForCompare(text));
      return true;
    case VXStringHelper::eCompareOrdinal:
      SorterPutUnits(out, text);
      return true;
    case VXStringHelper::eCompareInteger:
      SorterPutI64(out, _wtol(std::u16string(text).c_str()));
      return true;
    case VXStringHelper::eCompareDouble:
      return SorterPutDouble(out, _wtof(std::u16string(text).c_str()));
    default:
      return true;  // every text equal
  }
}

int SorterCompareSlots(const std::string& arena, SorterSlot a, SorterSlot b) {
  const int c = std::memcmp(arena.data() + a.offset, arena.data() + b.offset, std::min(a.length, b.length));
  if (c) return c;
  return SorterSign(a.length, b.length);
}

void SorterPutU32(std::string& out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, 4);
}

bool SorterNameKeyIsLogical(const CRKSortDefinition::SSortKey& key) {
  return key.Key == kSorterKeyNameLogical || key.Key == kSorterKeyBaseNameLogical ||
         (key.Key != kSorterKeyExtension && SorterModeIsLogical(key.CompareMode));
}

// The bytes of a name key of a stored file name: the name as shown, whole,
// without its extension or the extension alone.
bool SorterPutNameKey(std::string& out, std::u16string_view stored, const CRKSortDefinition::SSortKey& key,
                      plat::LogicalKeyMaker* logical) {
  std::u16string shown;
  if (plat::HasNameEscapes(stored)) shown = rklib::ShownNames(stored);
  std::u16string_view text = shown.empty() ? stored : std::u16string_view(shown);
  const bool whole = key.Key == kSorterKeyName || key.Key == kSorterKeyFileName || key.Key == kSorterKeyNameLogical;
  if (!whole) {
    const CString extension = VXFileSystem::GetExtFromFileName(CString(text));
    if (key.Key == kSorterKeyExtension) {
      SorterPutUnits(out, plat::FoldForCompare(extension.view()));
      return true;
    }
    text = text.substr(0, text.size() - extension.GetLength());
  }
  // The logical comparison reads the texts as C strings.
  if (SorterNameKeyIsLogical(key)) return logical && logical->Append(text.substr(0, text.find(u'\0')), out);
  return SorterPutText(out, text, key.CompareMode);
}

// What a name key's bytes depend on, for the kept keys; false for the
// modes that read numbers, whose bytes follow the run time's number format.
bool SorterNameKindOf(const CRKSortDefinition::SSortKey& key, const plat::LogicalKeyMaker* logical,
                      CRKSorterNameKeys::SKind& kind) {
  kind.key = key.Key;
  if (key.Key == kSorterKeyExtension) return true;  // folded, whatever the mode
  if (SorterNameKeyIsLogical(key)) {
    kind.mode = VXStringHelper::eCompareLogical;
    kind.locale = logical ? logical->Locale() : std::string();
    return logical != nullptr;
  }
  kind.mode = static_cast<int>(key.CompareMode) & ~VXStringHelper::eCompareIgnoredBit;
  switch (kind.mode) {
    case VXStringHelper::eCompareInteger:
    case VXStringHelper::eCompareDouble:
      return false;
    case VXStringHelper::eCompareCollate:
    case VXStringHelper::eCompareCollateNoCase:
      kind.locale = plat::CollationKeyLocale();
      return true;
    default:
      return true;
  }
}

// File id to the positions holding it (a list may name a file twice).
class SorterPositions {
 public:
  explicit SorterPositions(const std::vector<UINT>& ids) : m_next(ids.size(), kNone) {
    const UINT maxId = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
    m_dense = maxId <= ids.size() * 4 + 65536;
    if (m_dense) m_head.assign(static_cast<size_t>(maxId) + 1, kNone);
    for (size_t i = ids.size(); i-- > 0;) {
      uint32_t& head = m_dense ? m_head[ids[i]] : m_sparse.try_emplace(ids[i], kNone).first->second;
      m_next[i] = head;
      m_twice |= head != kNone;
      head = static_cast<uint32_t>(i);
    }
  }
  uint32_t First(int64_t id) const {
    if (id < 0 || id > UINT32_MAX) return kNone;
    if (m_dense) return static_cast<size_t>(id) < m_head.size() ? m_head[static_cast<size_t>(id)] : kNone;
    const auto it = m_sparse.find(static_cast<UINT>(id));
    return it == m_sparse.end() ? kNone : it->second;
  }
  // A look at the chain misses the cache: only lists naming a file twice have one.
  uint32_t Next(uint32_t position) const { return m_twice ? m_next[position] : kNone; }
  static constexpr uint32_t kNone = UINT32_MAX;

 private:
  bool m_dense = false;
  bool m_twice = false;
  std::vector<uint32_t> m_head;
  std::unordered_map<UINT, uint32_t> m_sparse;
  std::vector<uint32_t> m_next;
};

// Distinct texts numbered in the order they are first met.
class SorterTexts {
 public:
  uint32_t Id(std::u16string_view text) {
    const auto it = m_ids.find(text);
    if (it != m_ids.end()) return it->second;
    const uint32_t id = static_cast<uint32_t>(m_texts.size());
    m_texts.push_back(&m_ids.emplace(std::u16string(text), id).first->first);
    return id;
  }
  std::u16string_view Text(uint32_t id) const { return *m_texts[id]; }
  uint32_t Count() const { return static_cast<uint32_t>(m_texts.size()); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };
  std::unordered_map<std::u16string, uint32_t, Hash, std::equal_to<>> m_ids;
  std::vector<const std::u16string*> m_texts;  // the map's keys stay where they are
};

// The names and record values of the files, copied under the catalogue's
// lock; the key bytes are made after it.
class SorterRecordReader : public CRKCatalog::CFileVisitor {
 public:
  SorterRecordReader(const std::vector<CRKSortDefinition::SSortKey>& keys, size_t files, std::string& arena,
                     std::vector<SorterSlot>& slots, bool readNames)
      : m_keys(keys), m_arena(arena), m_slots(slots) {
    for (const auto& key : keys)
      if (readNames && KeyReadsName(key.Key)) m_names = true;
    if (m_names) {
      m_nameSpans.resize(files);
      m_nameUnits.reserve(files * 16);  // a guess: growing it copies every name again
    }
  }

  static bool KeyReadsName(int key) {
    switch (key) {
      case kSorterKeyName:
      case kSorterKeyFileName:
      case kSorterKeyNameLogical:
      case kSorterKeyExtension:
      case kSorterKeyBaseName:
      case kSorterKeyBaseNameLogical:
        return true;
      default:
        return false;
    }
  }

  void Visit(size_t index, const CRKCatFile5& file) override {
    const CRKCatFile5::SData& p = file.Properties();
    if (m_names) {
      m_nameSpans[index] = {m_nameUnits.size(), static_cast<size_t>(p.Name.GetLength())};
      m_nameUnits.append(p.Name.view());
    }
    const size_t keyCount = m_keys.size();
    for (size_t k = 0; k < keyCount; ++k) {
      const size_t start = m_arena.size();
      switch (m_keys[k].Key) {
        case kSorterKeyChecksum: SorterPutU64(m_arena, static_cast<DWORD>(p.CRC)); break;
        case kSorterKeyFormat: SorterPutU64(m_arena, p.Format); break;
        case kSorterKeySize: SorterPutU64(m_arena, static_cast<ULONGLONG>(p.Size)); break;
        case kSorterKeyWidth: SorterPutI64(m_arena, static_cast<int>(p.Width)); break;
        case kSorterKeyHeight: SorterPutI64(m_arena, static_cast<int>(p.Height)); break;
        case kSorterKeyPixels:
          SorterPutI64(m_arena, static_cast<int64_t>(static_cast<int>(p.Width)) * static_cast<int>(p.Height));
          break;
        case kSorterKeyOrientation: m_arena.push_back(p.Width > p.Height ? 1 : 0); break;
        case kSorterKeyCaptureDate:
          m_failed |= !SorterPutDouble(m_arena, static_cast<DATE>(file.GetEffectiveDate(m_memo)));
          break;
        case kSorterKeyModified: m_failed |= !SorterPutDouble(m_arena, static_cast<DATE>(p.LastUpdated)); break;
        default: continue;  // made elsewhere
      }
      m_slots[index * keyCount + k] = {static_cast<uint32_t>(start), static_cast<uint32_t>(m_arena.size() - start)};
    }
  }

  bool Failed() const { return m_failed; }
  std::u16string_view Name(size_t index) const {
    return std::u16string_view(m_nameUnits).substr(m_nameSpans[index].first, m_nameSpans[index].second);
  }

 private:
  const std::vector<CRKSortDefinition::SSortKey>& m_keys;
  std::string& m_arena;
  std::vector<SorterSlot>& m_slots;
  bool m_names = false;
  bool m_failed = false;
  std::u16string m_nameUnits;
  std::vector<std::pair<size_t, size_t>> m_nameSpans;  // start and length
  CRKCatFile5::SLocalTimeMemo m_memo;
};

}  // namespace

namespace {

// Whether a key reads the file record beyond its name.
bool SorterReadsRecords(const std::vector<CRKSortDefinition::SSortKey>& keys) {
  return std::any_of(keys.begin(), keys.end(), [](const CRKSortDefinition::SSortKey& key) {
    switch (key.Key) {
      case kSorterKeyChecksum:
      case kSorterKeyFormat:
      case kSorterKeySize:
      case kSorterKeyWidth:
      case kSorterKeyHeight:
      case kSorterKeyPixels:
      case kSorterKeyOrientation:
      case kSorterKeyCaptureDate:
      case kSorterKeyModified:
        return true;
      default:
        return false;
    }
  });
}

// The calling thread's maker of logical keys, kept from sort to sort so
// that the runs of text that names share ("IMG_", ".jpg") are collated once
// rather than once a sort; made afresh when the user's locale changed, and
// after many sorts, so that the runs it keeps cannot grow without end.
// A sorter keeping its plan holds the maker it planned with.
const std::shared_ptr<plat::LogicalKeyMaker>& SorterSharedLogicalKeyMaker() {
  thread_local std::shared_ptr<plat::LogicalKeyMaker> kept;
  thread_local size_t sorts = 0;
  auto made = std::make_shared<plat::LogicalKeyMaker>();
  if (!kept || kept->Locale() != made->Locale() || ++sorts > kSorterLogicalMakerSorts) {
    kept = std::move(made);
    sorts = 0;
  }
  return kept;
}

plat::LogicalKeyMaker& SorterLogicalKeyMaker() { return *SorterSharedLogicalKeyMaker(); }

// Whether every entry has the same score, which then orders nothing (a NaN
// score, which has no byte form, is never alike).
bool SorterScoresAlike(const std::vector<CRKSorter::SResultEntry>& entries) {
  const double first = entries.front().Score;
  return std::all_of(entries.begin(), entries.end(),
                     [first](const CRKSorter::SResultEntry& entry) { return entry.Score == first; });
}

// The work arrays of the sort by kept ranks, kept by each thread from sort
// to sort: a load's are large, and fresh ones cost the system's zeroed
// pages every time. Let go after a list longer than kSorterScratchKept.
struct SorterRankScratch {
  std::vector<UINT> ids, ordered;
  std::vector<uint32_t> positions;
  std::vector<CRKSorter::SResultEntry> sorted;

  static SorterRankScratch& OfThread() {
    thread_local SorterRankScratch scratch;
    return scratch;
  }
  void LetGoIfLarge() {
    if (ids.capacity() <= kSorterScratchKept) return;
    *this = SorterRankScratch();
  }
};

// The name keys of the files as the ranks of their kept keys (made where
// the engine keeps none), or as their bytes where the mode reads numbers.
bool SorterPutNameKeys(CRKSorterNameKeys& kept, const std::vector<CRKSortDefinition::SSortKey>& keys,
                       const std::vector<UINT>& ids, const CRKSorterNameKeys::FName& nameOf,
                       const std::shared_ptr<const void>& names, std::string& arena, std::vector<SorterSlot>& slots) {
  const size_t n = ids.size(), keyCount = keys.size();
  const auto close = [&](size_t i, size_t k, size_t start) {
    slots[i * keyCount + k] = {static_cast<uint32_t>(start), static_cast<uint32_t>(arena.size() - start)};
  };
  plat::LogicalKeyMaker* logical = nullptr;
  std::vector<uint32_t> ranks;
  for (size_t k = 0; k < keyCount; ++k) {
    const CRKSortDefinition::SSortKey& key = keys[k];
    if (!SorterRecordReader::KeyReadsName(key.Key)) continue;
    if (SorterNameKeyIsLogical(key) && !logical) logical = &SorterLogicalKeyMaker();
    const auto make = [&key, logical](std::u16string_view stored, std::string& out) {
      return SorterPutNameKey(out, stored, key, logical);
    };
    CRKSorterNameKeys::SKind kind;
    const bool keptKind = SorterNameKindOf(key, logical, kind);
    if (keptKind && !kept.Ranks(kind, ids, nameOf, make, names, ranks)) return false;
    for (size_t i = 0; i < n; ++i) {
      const size_t start = arena.size();
      if (keptKind)
        SorterPutU32(arena, ranks[i]);
      else if (!make(nameOf(i), arena))
        return false;
      close(i, k, start);
    }
  }
  return true;
}

// The bytes of a slot of at most 8 bytes as one number, the first byte
// highest: two such numbers order as the bytes do.
uint64_t SorterSlotNumber(const std::string& arena, SorterSlot s) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, arena.data() + s.offset, s.length);
  uint64_t value = 0;
  for (uint32_t b = 0; b < s.length; ++b) value = (value << 8) | bytes[b];
  return value;
}

// Whether every file holds the same bytes under the key.
bool SorterKeyIsConstant(const std::string& arena, const std::vector<SorterSlot>& slots, size_t keyCount, size_t k,
                         size_t n) {
  const SorterSlot first = slots[k];
  // Numbers and ranks, the most keys, compare as one number each.
  if (first.length <= 8) {
    const uint64_t value = SorterSlotNumber(arena, first);
    for (size_t i = 1; i < n; ++i) {
      const SorterSlot s = slots[i * keyCount + k];
      if (s.length != first.length || SorterSlotNumber(arena, s) != value) return false;
    }
    return true;
  }
  for (size_t i = 1; i < n; ++i) {
    const SorterSlot s = slots[i * keyCount + k];
    if (s.length != first.length || std::memcmp(arena.data() + s.offset, arena.data() + first.offset, s.length) != 0)
      return false;
  }
  return true;
}

// A file's keys joined into one number, and its place in the input.
struct SorterNarrow {
  uint64_t value;
  uint32_t position;
};

// The keys' bytes joined, in key order, into one number per file where each
// key has one width for all files and together they fit in 8 bytes (the
// bytes of a descending key turned round); false otherwise.
bool SorterJoinNarrow(const std::string& arena, const std::vector<SorterSlot>& slots, const std::vector<size_t>& live,
                      const std::vector<bool>& descending, size_t n, std::vector<SorterNarrow>& records) {
  const size_t keyCount = descending.size();
  size_t total = 0;
  for (const size_t k : live) {
    const uint32_t width = slots[k].length;
    total += width;
    if (total > 8) return false;
    for (size_t i = 1; i < n; ++i)
      if (slots[i * keyCount + k].length != width) return false;
  }
  records.resize(n);
  // Each key's bytes as one number, a descending key's turned round.
  std::vector<uint64_t> flips;
  for (const size_t k : live) {
    const uint32_t width = slots[k].length;
    const uint64_t all = width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
    flips.push_back(descending[k] ? all : 0);
  }
  for (size_t i = 0; i < n; ++i) {
    uint64_t value = 0;
    for (size_t j = 0; j < live.size(); ++j) {
      const SorterSlot s = slots[i * keyCount + live[j]];
      value = (s.length >= 8 ? 0 : value << (8 * s.length)) | (SorterSlotNumber(arena, s) ^ flips[j]);
    }
    records[i] = {value, static_cast<uint32_t>(i)};
  }
  return true;
}

// A stable sort by value of records in input order, a byte at a time from
// the lowest, skipping the bytes in which no two values differ.
void SorterRadixSort(std::vector<SorterNarrow>& records) {
  uint64_t ored = 0, anded = ~0ull;
  bool inOrder = true;
  for (size_t i = 0; i < records.size(); ++i) {
    ored |= records[i].value;
    anded &= records[i].value;
    inOrder = inOrder && (i == 0 || records[i - 1].value <= records[i].value);
  }
  if (inOrder) return;
  const uint64_t varying = ored ^ anded;
  std::vector<SorterNarrow> buffer(records.size());
  for (int shift = 0; shift < 64; shift += 8) {
    if (((varying >> shift) & 0xFF) == 0) continue;
    size_t starts[257] = {};
    for (const SorterNarrow& r : records) ++starts[((r.value >> shift) & 0xFF) + 1];
    for (size_t b = 0; b < 256; ++b) starts[b + 1] += starts[b];
    for (const SorterNarrow& r : records) buffer[starts[(r.value >> shift) & 0xFF]++] = r;
    records.swap(buffer);
  }
}

// The records sorted by their keys' bytes, the first key's leading bytes
// compared first.
std::vector<uint32_t> SorterSortRecords(const std::string& arena, const std::vector<SorterSlot>& slots,
                                        const std::vector<size_t>& live, const std::vector<bool>& descending,
                                        size_t n) {
  const size_t keyCount = descending.size();
  const auto slot = [&](size_t i, size_t k) { return slots[i * keyCount + k]; };
  const auto prefixOf = [&arena](SorterSlot s) {
    uint64_t prefix = 0;
    for (uint32_t b = 0; b < 8; ++b)
      prefix = (prefix << 8) | (b < s.length ? static_cast<unsigned char>(arena[s.offset + b]) : 0u);
    return prefix;
  };
  const size_t firstKey = live[0];
  const bool firstDown = descending[firstKey];
  std::vector<SorterRecord> records(n);
  for (size_t i = 0; i < n; ++i) {
    SorterRecord& r = records[i];
    r.first = slot(i, firstKey);
    r.position = static_cast<uint32_t>(i);
    r.prefix = prefixOf(r.first);
  }
  std::sort(records.begin(), records.end(), [&](const SorterRecord& a, const SorterRecord& b) {
    if (a.prefix != b.prefix) return (a.prefix < b.prefix) != firstDown;
    if (const int c = SorterCompareSlots(arena, a.first, b.first)) return (c < 0) != firstDown;
    for (size_t j = 1; j < live.size(); ++j) {
      const size_t k = live[j];
      if (const int c = SorterCompareSlots(arena, slot(a.position, k), slot(b.position, k)))
        return (c < 0) != descending[k];
    }
    return a.position < b.position;
  });
  std::vector<uint32_t> positions(n);
  for (size_t i = 0; i < n; ++i) positions[i] = records[i].position;
  return positions;
}

// The input positions in the keys' order, ties in input order as the
// stable sort by comparison keeps them. A key every file holds alike (the
// scores of a folder's files) orders nothing and is left out; keys of one
// small width (numbers, dates, ranks of names) sort as numbers.
std::vector<uint32_t> SorterOrderPositions(const std::string& arena, const std::vector<SorterSlot>& slots,
                                           const std::vector<bool>& descending, size_t n) {
  const size_t keyCount = descending.size();
  std::vector<size_t> live;
  for (size_t k = 0; k < keyCount; ++k)
    if (!SorterKeyIsConstant(arena, slots, keyCount, k, n)) live.push_back(k);
  std::vector<uint32_t> positions(n);
  std::vector<SorterNarrow> narrow;
  if (live.empty()) {
    std::iota(positions.begin(), positions.end(), 0u);
  } else if (SorterJoinNarrow(arena, slots, live, descending, n, narrow)) {
    SorterRadixSort(narrow);
    for (size_t i = 0; i < n; ++i) positions[i] = narrow[i].position;
  } else {
    positions = SorterSortRecords(arena, slots, live, descending, n);
  }
  return positions;
}

}  // namespace

// What the quick sort by kept ranks reads: the one name key of the
// definition (a score key besides orders nothing where the scores are
// alike), its kind and the catalogue's columns the names come from.
struct CRKSorter::SRankPlan {
  const CRKSortDefinition::SSortKey* nameKey = nullptr;
  bool scoreKey = false;
  std::shared_ptr<plat::LogicalKeyMaker> logical;
  CRKSorterNameKeys::SKind kind;
  std::shared_ptr<const CRKCatalog::SFileColumns> columns;
};

namespace {

using SorterRankPlan = CRKSorter::SRankPlan;

// False where the definition asks for more than one name key and scores;
// the kind comes from known where given (the same keys sorted before).
bool SorterPlanRanks(const CRKSortDefinition& definition, CRKEngine5& engine, size_t n, SorterRankPlan& plan,
                     const SorterRankPlan* known) {
  if (n >= UINT32_MAX) return false;
  for (const CRKSortDefinition::SSortKey& key : definition.Data().keys) {
    if (key.Key == kSorterKeyScore) {
      plan.scoreKey = true;
      continue;
    }
    if (!SorterRecordReader::KeyReadsName(key.Key) || plan.nameKey) return false;
    plan.nameKey = &key;
  }
  if (!plan.nameKey) return false;
  if (known) {
    plan.logical = known->logical;
    plan.kind = known->kind;
  } else {
    if (SorterNameKeyIsLogical(*plan.nameKey)) plan.logical = SorterSharedLogicalKeyMaker();
    if (!SorterNameKindOf(*plan.nameKey, plan.logical.get(), plan.kind)) return false;
  }
  CRKCatalog& catalog = engine.Catalog();
  plan.columns = n * 8 >= catalog.NumberOfFiles() ? catalog.FileColumns() : catalog.KeptFileColumns();
  return plan.columns != nullptr;
}

// Whether the catalogue holds every file, its held set read in place: a
// call a file would cost more than the walk.
bool SorterAllHeld(const CRKCatalog::SFileColumns& columns, const UINT* ids, size_t n) {
  const BYTE* held = columns.held.GetList();
  const UINT heldSize = columns.held.Size();
  bool all = held != nullptr || n == 0;
  for (size_t i = 0; i < n; ++i) all = all && ids[i] < heldSize && ((held[ids[i] >> 3] >> (ids[i] & 7)) & 1u) != 0;
  return all;
}

}  // namespace

bool CRKSorter::PlanKeptRanks(size_t n, SRankPlan& plan) {
  SRankPlan known;
  const bool same = m_keepRankKind && m_rankKnown && m_rankKeys == m_definition.Data().keys;
  if (same) {
    known.kind = m_rankKind;
    known.logical = m_rankLogical;
  }
  if (!SorterPlanRanks(m_definition, *m_engine, n, plan, same ? &known : nullptr)) return false;
  if (m_keepRankKind && !same) {
    m_rankKeys = m_definition.Data().keys;
    m_rankKind = plan.kind;
    m_rankLogical = plan.logical;
    m_rankKnown = true;
  }
  return true;
}

bool CRKSorter::OrderByKeptRanks(const std::vector<UINT>& ids, bool byFiles, std::vector<UINT>& ordered,
                                 std::vector<uint32_t>& positions, DWORD& result, const SRankPlan* planned) {
  SorterRankPlan own;
  if (!planned && !PlanKeptRanks(ids.size(), own)) return false;
  const SorterRankPlan& plan = planned ? *planned : own;
  if (!SorterAllHeld(*plan.columns, ids.data(), ids.size())) {
    if (CTZLLogfile* log = m_engine->Log()) log->AddError(kSorterNotFound, __LINE__, RK_SOURCE_FILE);
    result = kSorterNotFound;
    return true;
  }
  const CRKCatalog::SFileColumns& columns = *plan.columns;
  const auto nameOf = [&](size_t i) { return columns.Name(ids[i]); };
  const CRKSortDefinition::SSortKey& nameKey = *plan.nameKey;
  plat::LogicalKeyMaker* logical = plan.logical.get();
  const auto make = [&nameKey, logical](std::u16string_view stored, std::string& out) {
    return SorterPutNameKey(out, stored, nameKey, logical);
  };
  const bool descending = nameKey.Order == CRKSortDefinition::eDescending;
  CRKSorterNameKeys& kept = m_engine->SorterNameKeys();
  if (!(byFiles ? kept.OrderFiles(plan.kind, ids, nameOf, make, plan.columns, descending, ordered)
                : kept.Order(plan.kind, ids, nameOf, make, plan.columns, descending, positions)))
    return false;
  result = kSorterSuccess;
  return true;
}

bool CRKSorter::SortByKeptRanks(std::vector<SResultEntry>& entries, bool reverse, DWORD& result) {
  const size_t n = entries.size();
  SorterRankPlan plan;
  if (!PlanKeptRanks(n, plan)) return false;
  // Entries alike but for their files take the files in order as they are.
  const bool alike = n == 0 || SorterScoresAlike(entries);
  if (plan.scoreKey && !alike) return false;
  SorterRankScratch& scratch = SorterRankScratch::OfThread();
  const auto letGo = plat::MakeScopeExit([&scratch] { scratch.LetGoIfLarge(); });
  std::vector<UINT>& ids = scratch.ids;
  ids.resize(n);
  for (size_t i = 0; i < n; ++i) ids[i] = entries[i].FileId;
  if (!OrderByKeptRanks(ids, alike, scratch.ordered, scratch.positions, result, &plan)) return false;
  if (result != kSorterSuccess) return true;
  if (alike) {
    for (size_t i = 0; i < n; ++i) entries[i].FileId = scratch.ordered[reverse ? n - 1 - i : i];
    return true;
  }
  std::vector<SResultEntry>& sorted = scratch.sorted;
  sorted.resize(n);
  for (size_t i = 0; i < n; ++i) sorted[i] = entries[scratch.positions[reverse ? n - 1 - i : i]];
  std::copy(sorted.begin(), sorted.end(), entries.begin());
  return true;
}

bool CRKSorter::SortFileSetByKeptRanks(const CBitVector& files, size_t members, bool reverse,
                                       std::vector<UINT>& ordered) {
  SorterRankPlan plan;
  if (!PlanKeptRanks(members, plan)) return false;
  // A file the catalogue lacks is logged by the listed sort.
  if (!files.GetList() || files.CountAnd(plan.columns->held) != members) return false;
  const bool descending = plan.nameKey->Order == CRKSortDefinition::eDescending;
  if (!m_engine->SorterNameKeys().OrderKnownSet(plan.kind, files.GetList(), files.BufferSize(), members,
                                                 plan.columns, descending, ordered))
    return false;
  if (reverse) std::reverse(ordered.begin(), ordered.end());
  return true;
}

bool CRKSorter::SortFileIdsByKeptRanks(std::vector<UINT>& files, bool reverse, DWORD& result) {
  SorterRankScratch& scratch = SorterRankScratch::OfThread();
  const auto letGo = plat::MakeScopeExit([&scratch] { scratch.LetGoIfLarge(); });
  if (!OrderByKeptRanks(files, true, scratch.ordered, scratch.positions, result)) return false;
  if (result != kSorterSuccess) return true;
  if (reverse)
    std::reverse_copy(scratch.ordered.begin(), scratch.ordered.end(), files.begin());
  else
    std::copy(scratch.ordered.begin(), scratch.ordered.end(), files.begin());
  return true;
}

bool CRKSorter::RanksForLists(const std::vector<UINT>& ids, const CRKSortDefinition& definition,
                              std::vector<uint32_t>& ranks, bool& descending, bool& scoreKey) {
  if (m_compareRecords || (definition.Data().flags & CRKSortDefinition::eFlagCustomOrder) != 0) return false;
  bool ranked = false;
  rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
    m_records.clear();
    SetupSortInfo(definition);
    SorterRankPlan plan;
    if (!PlanKeptRanks(ids.size(), plan) || !SorterAllHeld(*plan.columns, ids.data(), ids.size())) return kSorterSuccess;
    const CRKCatalog::SFileColumns& columns = *plan.columns;
    const CRKSortDefinition::SSortKey& nameKey = *plan.nameKey;
    plat::LogicalKeyMaker* logical = plan.logical.get();
    const auto nameOf = [&](size_t i) { return columns.Name(ids[i]); };
    const auto make = [&nameKey, logical](std::u16string_view stored, std::string& out) {
      return SorterPutNameKey(out, stored, nameKey, logical);
    };
    ranked = m_engine->SorterNameKeys().RanksWhenKeyed(plan.kind, ids, nameOf, make, plan.columns, ranks);
    descending = nameKey.Order == CRKSortDefinition::eDescending;
    scoreKey = plan.scoreKey;
    return kSorterSuccess;
  });
  return ranked;
}

std::shared_ptr<const CRKSorterNameKeys::SRanksById> CRKSorter::CurrentRanksById(size_t n,
                                                                                  const CRKSortDefinition& definition,
                                                                                  bool& descending, bool& scoreKey) {
  if (m_compareRecords || (definition.Data().flags & CRKSortDefinition::eFlagCustomOrder) != 0) return nullptr;
  std::shared_ptr<const CRKSorterNameKeys::SRanksById> ranks;
  rk::GuardedCode(m_engine->Log(), __LINE__, [&]() -> DWORD {
    m_records.clear();
    SetupSortInfo(definition);
    SorterRankPlan plan;
    if (!PlanKeptRanks(n, plan)) return kSorterSuccess;
    ranks = m_engine->SorterNameKeys().CurrentRanks(plan.kind, plan.columns);
    descending = plan.nameKey->Order == CRKSortDefinition::eDescending;
    scoreKey = plan.scoreKey;
    return kSorterSuccess;
  });
  return ranks;
}

bool CRKSorter::SortByKeyBytes(std::vector<SResultEntry>& entries, bool reverse, DWORD& result) {
  const std::vector<CRKSortDefinition::SSortKey>& keys = m_definition.Data().keys;
  if (SortByKeptRanks(entries, reverse, result)) return true;
  if (!std::all_of(keys.begin(), keys.end(), SorterKeyHasBytes)) return false;
  const size_t n = entries.size();
  const size_t keyCount = keys.size();
  if (keyCount == 0 || n >= UINT32_MAX) return false;
  std::vector<UINT> ids(n);
  for (size_t i = 0; i < n; ++i) ids[i] = entries[i].FileId;
  std::string arena;
  arena.reserve(n * keyCount * 8);  // numbers and ranks fill it without growing
  std::vector<SorterSlot> slots(n * keyCount);
  const auto slot = [&](size_t i, size_t k) -> SorterSlot& { return slots[i * keyCount + k]; };
  const auto close = [&](size_t i, size_t k, size_t start) {
    slot(i, k) = {static_cast<uint32_t>(start), static_cast<uint32_t>(arena.size() - start)};
  };

  // 1. The catalogue records, in one walk (keys other than tags need the
  // file in the catalogue, as the records by comparison do).
  if (m_load[eLoadFile]) {
    // The names come from the catalogue's columns without a look at the
    // records (made for a good share of the catalogue, else only where they
    // are kept), and while the columns stay the same the kept keys of the
    // names need no look at them.
    CRKCatalog& catalog = m_engine->Catalog();
    std::shared_ptr<const CRKCatalog::SFileColumns> columns;
    if (!SorterReadsRecords(keys))
      columns = n * 8 >= catalog.NumberOfFiles() ? catalog.FileColumns() : catalog.KeptFileColumns();
    SorterRecordReader reader(keys, n, arena, slots, !columns);
    DWORD read = kSorterSuccess;
    if (!columns)
      read = catalog.VisitFiles(ids, reader);
    else if (!std::all_of(ids.begin(), ids.end(), [&columns](UINT id) { return columns->held.Test(id); }))
      read = kSorterNotFound;
    if (read != kSorterSuccess) {
      if (CTZLLogfile* log = m_engine->Log()) log->AddError(read, __LINE__, RK_SOURCE_FILE);
      result = read;
      return true;
    }
    if (reader.Failed()) return false;
    const auto nameOf = [&](size_t i) { return columns ? columns->Name(ids[i]) : reader.Name(i); };
    if (!SorterPutNameKeys(m_engine->SorterNameKeys(), keys, ids, nameOf, columns, arena, slots)) return false;
  }
  // 2. Score and file id from the entries.
  for (size_t k = 0; k < keyCount; ++k) {
    if (keys[k].Key != kSorterKeyScore && keys[k].Key != kSorterKeyFileId) continue;
    for (size_t i = 0; i < n; ++i) {
      const size_t start = arena.size();
      if (keys[k].Key == kSorterKeyFileId)
        SorterPutU64(arena, entries[i].FileId);
      else if (!SorterPutDouble(arena, entries[i].Score))
        return false;
      close(i, k, start);
    }
  }
  // 3. Each tag's values of all files in one statement (lists of ids for a
  // few files): per file in the order they are stored, as the file's read
  // of its values gives them.
  const bool anyTag = std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.Key == kSorterKeyTag; });
  if (anyTag) {
    const SorterPositions positions(ids);
    for (size_t k = 0; k < keyCount; ++k) {
      const CRKSortDefinition::SSortKey& key = keys[k];
      if (key.Key != kSorterKeyTag) continue;
      const bool raw = key.ValueKind == kSorterKindRawText || key.ValueKind == kSorterKindRawNumber;
      const bool text = key.ValueKind == kSorterKindText || key.ValueKind == kSorterKindRawText;
      const bool number = SorterKindIsNumber(key.ValueKind);
      // The rows in read order: position and the value, each distinct text
      // kept once (a tag has far fewer values than files).
      std::vector<std::pair<uint32_t, uint32_t>> rows;
      SorterTexts values;
      if (text || number) {
        const CString columns = raw ? u"oid,tdata,rdata" : u"oid,tdata";
        CString base;
        base.Format(u"SELECT %s FROM md_tag_data WHERE tag_oid = %lu", columns.GetString(),
                    static_cast<DWORD>(key.Id));
        std::vector<CString> statements;
        if (n >= kSorterWholeTagFrom) {
          statements.push_back(base + u" ORDER BY rowid");
        } else {
          std::vector<UINT> distinct(ids);
          std::sort(distinct.begin(), distinct.end());
          distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
          for (size_t from = 0; from < distinct.size(); from += kSorterIdListRun) {
            const std::vector<UINT> run(distinct.begin() + from,
                                        distinct.begin() + std::min(distinct.size(), from + kSorterIdListRun));
            statements.push_back(base + u" AND oid IN (" + CRKSQLite::OidListToCSVString(run) + u") ORDER BY rowid");
          }
        }
        // The metadata store's connection: without one no file has values.
        CRKSQLite* db = m_engine->Metabase().Database();
        if (!db) statements.clear();
        for (const CString& sql : statements) {
          CRKSQLite::CStatement statement(db);
          if (statement.Prepare(sql.GetString()) != 0) return false;
          int step = statement.Execute(true);
          for (; step == 100; step = statement.Step(true)) {
            const uint32_t at = positions.First(statement.GetInt(0));
            if (at == SorterPositions::kNone) continue;
            CString value = statement.GetString(1);
            if (raw) {
              CString rawValue = statement.GetString(2);
              if (!rawValue.IsEmpty()) value = std::move(rawValue);
            }
            const uint32_t id = values.Id(value.view());
            for (uint32_t p = at; p != SorterPositions::kNone; p = positions.Next(p)) rows.emplace_back(p, id);
          }
          if (step != 101 && step != 0) return false;
        }
      }
      // Grouped by file, each file's rows in read order.
      std::vector<uint32_t> starts(n + 1, 0);
      for (const auto& row : rows) ++starts[row.first + 1];
      for (size_t i = 0; i < n; ++i) starts[i + 1] += starts[i];
      std::vector<uint32_t> order(rows.size());
      {
        std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
        for (const auto& row : rows) order[fill[row.first]++] = row.second;
      }
      if (number) {
        // Each distinct text read as a number once.
        std::vector<std::string> encoded(values.Count());
        for (uint32_t v = 0; v < values.Count(); ++v)
          if (!SorterPutDouble(encoded[v], VXLI::StringToDouble(CString(values.Text(v))))) return false;
        for (size_t i = 0; i < n; ++i) {
          const size_t start = arena.size();
          for (uint32_t r = starts[i]; r < starts[i + 1]; ++r) arena += encoded[order[r]];
          close(i, k, start);
        }
        continue;
      }
      // Texts: the joined values of a file, each distinct one collated once.
      SorterTexts joinedTexts;
      std::vector<SorterSlot> made;
      std::u16string joined;
      for (size_t i = 0; i < n; ++i) {
        joined.clear();
        for (uint32_t r = starts[i]; r < starts[i + 1]; ++r) joined.append(values.Text(order[r]));
        if (plat::HasNameEscapes(joined)) joined = rklib::ShownNames(joined);
        const uint32_t id = joinedTexts.Id(joined);
        if (id == made.size()) {
          const size_t start = arena.size();
          plat::AppendCollationKey(joined, false, arena);
          made.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(arena.size() - start)});
        }
        slot(i, k) = made[id];
      }
    }
  }
  if (arena.size() >= UINT32_MAX) return false;

  // 4. One sort over the records.
  std::vector<bool> descending(keyCount);
  for (size_t k = 0; k < keyCount; ++k) descending[k] = keys[k].Order == CRKSortDefinition::eDescending;
  const std::vector<uint32_t> sortedPositions = SorterOrderPositions(arena, slots, descending, n);
  std::vector<SResultEntry> sorted;
  sorted.reserve(n);
  for (size_t i = 0; i < n; ++i) sorted.push_back(entries[sortedPositions[reverse ? n - 1 - i : i]]);
  entries.swap(sorted);
  result = kSorterSuccess;
  return true;
}
