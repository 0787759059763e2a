#include "engine/metabase/VXMetabaseTagDiff.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabaseStruct.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/RKSQLite.h"
#include "win32/Format.h"

namespace {

constexpr char16_t kTagDiffSource[] = u"VXMetabaseTagDiff";
constexpr DWORD kTagDiffFound = 10001;
// Tag definition flags.
constexpr UINT kTagDiffList = 0x2;
constexpr UINT kTagDiffMultiLang = 0x8000;
constexpr UINT kTagDiffXmlData = 0x1000000;
// Stored value flags.
constexpr UINT kTagDiffWrite = 0x2;
constexpr UINT kTagDiffRemove = 0x4;
// The regions.
constexpr VXMetabase::ETagCacheID kTagDiffSlotRegions = mbslot::Of(155);

std::u16string TagDiffUpper(const CString& text) {
  CString upper(text);
  upper.MakeUpper();
  return upper.GetString();
}

// What the value pass needs of a tag, looked up once per call.
struct STagDiffFacts {
  bool known = false;
  bool list = false;
  bool multiLang = false;
  bool iptc = false;
  bool exif = false;
  bool pdf = false;
};

// The leading number of a text; 0 when there is none.
double TagDiffLeadingNumber(const CString& text) {
  std::string ascii;
  for (const char16_t c : std::u16string(text.GetString())) ascii += c < 128 ? static_cast<char>(c) : '?';
  char* end = nullptr;
  const double value = std::strtod(ascii.c_str(), &end);
  return end == ascii.c_str() ? 0.0 : value;
}

}  // namespace

// ---- change items

bool VXMetabaseTagDiff::SDiffItem::operator<(const SDiffItem& other) const {
  if (nTagOid != other.nTagOid) return nTagOid < other.nTagOid;
  return nKind < other.nKind;
}

bool VXMetabaseTagDiff::SDiffItem::operator==(const SDiffItem& other) const {
  return nKind == other.nKind && nTagOid == other.nTagOid && strWriterID == other.strWriterID &&
         value == other.value && nFlags == other.nFlags;
}

std::u16string VXMetabaseTagDiff::SDiffItem::ToString() const {
  static const char16_t* const kLabels[] = {u"None          ", u"Delete        ", u"DeleteItem    ",
                                            u"Insert/Update ", u"InsertItem    "};
  const char16_t* label = nKind >= 0 && nKind <= 4 ? kLabels[nKind] : kLabels[0];
  CString text;
  text.Format(u"[%s] (% 5lu) %s '%s' [%s]", label, static_cast<DWORD>(nTagOid), strWriterID.c_str(),
              value.Value().GetString(), value.LangID().GetString());
  return text.GetString();
}

// ---- the diff

VXMetabaseTagDiff::VXMetabaseTagDiff(CRKEngine5* engine) : m_pEngine(engine) {}

VXMetabaseTagDiff::~VXMetabaseTagDiff() = default;

bool VXMetabaseTagDiff::CreateDiff(UINT fileId, ULONG flags, LPCWSTR langID) {
  return CreateDiff(std::vector<UINT>{fileId}, flags, langID);
}

bool VXMetabaseTagDiff::CreateDiff(const std::vector<UINT>& files, ULONG flags, LPCWSTR langID) {
  CTZLLogfile* log = m_pEngine ? m_pEngine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabaseTagDiff::CreateDiff", __LINE__, kTagDiffSource);
  try {
    m_strLangID = langID ? langID : u"";
    m_diff.clear();
    m_bSameFormat = true;
    if (!m_pEngine) return false;
    if (files.empty()) return true;
    CRKCatalog& catalog = m_pEngine->Catalog();
    VXMetabase& store = m_pEngine->Metabase();
    CRKSQLite& db = m_pEngine->DB();

    // The first file the catalogue finds gives the reference format.
    m_bSameFormat = true;
    bool haveReference = false;
    UINT reference = 0;
    for (UINT fileId : files) {
      CRKCatFile5 record;
      if (catalog.LookupFile(fileId, record) != kTagDiffFound) continue;
      const UINT format = record.Properties().Format;
      if (!haveReference) {
        haveReference = true;
        reference = format;
        continue;
      }
      m_bSameFormat = format == reference;
      if (!m_bSameFormat) break;
    }

    // One state of the database for all reads. A diff that could not be
    // read is no empty diff: the caller must not write the batch.
    CSQLiteTransaction transaction(&db, u"VXMetabaseTagDiff::CreateDiff(const std::vector<UINT>&,ULONG,LPCWSTR)",
                                   __LINE__);
    if (!transaction.BeginTrans()) {
      if (log) log->AddWarning(u"VXMetabaseTagDiff: the transaction could not begin; no diff", 1, __LINE__, kTagDiffSource);
      return false;
    }
    // Values and write-back rows without a language belong to every
    // language: imports and edits store most values so, and a diff in the
    // store's language that left them out would never write them.
    CRKSQLite::CStatement rows(&db);
    if (rows.Prepare(u"SELECT tag_oid,flags FROM md_tag_data_wb WHERE oid = ?1 AND IFNULL(lang,'') IN (?2,'')") != 0) {
      if (log) log->AddWarning(u"VXMetabaseTagDiff: the write-back rows cannot be read; no diff", 1, __LINE__, kTagDiffSource);
      return false;
    }
    CValueMap values;
    // All languages: the value pass below keeps those of the diff's language
    // and those without one.
    if (!store.GetFileValues(files, values, nullptr, nullptr)) {
      if (log) log->AddWarning(u"VXMetabaseTagDiff: the values cannot be read; no diff", 1, __LINE__, kTagDiffSource);
      return false;
    }
    // Files with write-back rows but no values still get their entry.
    for (UINT fileId : files)
      if (!values.count(fileId)) values.emplace(fileId, VXMetabase::CTagValues(&store));

    const UINT compositeKeywords = store.GetTagOid(mbslot::kCompositeKeywords);
    const UINT hierarchical = store.GetTagOid(mbslot::kHierarchicalKeywords);
    const UINT iptcKeywords = store.GetTagOid(mbslot::kIPTCKeywords);
    const UINT subject = store.GetTagOid(mbslot::kSubject);
    const UINT rating = store.GetTagOid(mbslot::kRating);
    const UINT label = store.GetTagOid(mbslot::kLabel);
    const CBitVector& unsafe = store.GetWriteBackUnsafeTags();
    std::map<UINT, STagDiffFacts> facts;
    std::map<UINT, std::u16string> writerNames;
    auto factsOf = [&](UINT tagOid) -> const STagDiffFacts& {
      const auto found = facts.find(tagOid);
      if (found != facts.end()) return found->second;
      STagDiffFacts fact;
      VXMetabase::STag tag;
      if (store.GetTag(tagOid, tag, nullptr, false)) {
        fact.known = true;
        fact.list = (tag.flags & kTagDiffList) != 0;
        fact.multiLang = (tag.flags & kTagDiffMultiLang) != 0;
        const std::u16string group = TagDiffUpper(tag.groupId);
        fact.iptc = group.starts_with(u"IPTC::");
        fact.exif = group.starts_with(u"EXIF::") || group.starts_with(u"GPS::");
        fact.pdf = group.starts_with(u"PDF::");
      }
      return facts.emplace(tagOid, fact).first->second;
    };
    auto writerOf = [&](UINT tagOid) -> const std::u16string& {
      const auto found = writerNames.find(tagOid);
      if (found != writerNames.end()) return found->second;
      return writerNames.emplace(tagOid, std::u16string(store.GetTagWriterID(tagOid).GetString())).first->second;
    };

    for (auto entry = values.begin(); entry != values.end(); ++entry) {
      const UINT fileId = entry->first;
      CRKCatFile5 record;
      if (catalog.LookupFile(fileId, record) != kTagDiffFound) continue;
      VXMetabase::CTagValues& fileValues = entry->second;
      SVXPIMetadataInfo::SOptions options;
      m_pEngine->GetMDOptions(VXFileSystem::GetExtFromFileName(record.Properties().Name), options);
      const bool mayIPTC = options.WriteIPTC() && (options.UserAllowCreateIPTCEXIF() || fileValues.HasIPTC());
      const bool mayEXIF = options.WriteEXIF() && (options.UserAllowCreateIPTCEXIF() || fileValues.HasEXIF());
      SDiff diff;
      std::set<UINT> pending;
      auto removal = [&](UINT tagOid) {
        SDiffItem item;
        item.nKind = SDiffItem::eDelete;
        item.nTagOid = tagOid;
        diff.items.push_back(item);
        pending.insert(tagOid);
      };

      // Tags whose values were removed or replaced.
      rows.BindInt(1, fileId);
      rows.BindString(2, m_strLangID.GetString());
      int step = rows.Execute();
      for (; step == 100; step = rows.Step()) removal(static_cast<UINT>(rows.GetInt(0)));
      if (step != 0 && step != 101) {
        if (log) log->AddWarning(u"VXMetabaseTagDiff: the write-back rows cannot be read; no diff", 1, __LINE__, kTagDiffSource);
        m_diff.clear();
        return false;
      }
      rows.Reset();

      // Pending hierarchical keywords rewrite the flat keyword lists whole.
      if (hierarchical && pending.count(hierarchical)) {
        if (mayIPTC && iptcKeywords && !pending.count(iptcKeywords)) removal(iptcKeywords);
        if (subject && !pending.count(subject)) removal(subject);
      }

      if (flags & ePromote) PromotePre(entry, diff.items, flags);
      if (flags & eQuelltarTags) AddQuelltarTags(entry, diff.items, flags);

      for (const auto& [tagOid, data] : fileValues.Data()) {
        if (compositeKeywords && tagOid == compositeKeywords) continue;
        const STagDiffFacts& fact = factsOf(tagOid);
        if (!fact.known) continue;
        if ((fact.iptc && !mayIPTC) || (fact.exif && !mayEXIF) || (fact.pdf && !options.WritePDF())) continue;
        bool tagPending = false;
        if (fact.list) {
          tagPending = pending.count(tagOid) != 0;
          for (const VXMetabase::STagValue& value : data.values) {
            if (tagPending) break;
            const CString& lang = value.value.LangID();
            tagPending = (value.flags & kTagDiffWrite) &&
                         (m_strLangID.IsEmpty() || lang.IsEmpty() || lang == m_strLangID);
          }
        }
        for (const VXMetabase::STagValue& value : data.values) {
          if (!tagPending && value.flags == 0) continue;
          const CString& lang = value.value.LangID();
          if (!m_strLangID.IsEmpty() && !lang.IsEmpty() && lang != m_strLangID) continue;
          SDiffItem item;
          item.nTagOid = tagOid;
          // A language alternative without a language stays the default one.
          item.value.LangID() = fact.multiLang && lang.IsEmpty() ? lang : m_strLangID;
          if (value.flags & kTagDiffRemove) {
            if (!fact.list) {
              item.nKind = SDiffItem::eDelete;
              diff.items.push_back(item);
            }
          } else {
            if (!tagPending && (value.flags & kTagDiffWrite) == 0) continue;
            const bool raw = (value.flags & VXMetabase::eValueUseRaw) != 0;
            item.value.Value() = raw ? value.raw.Value() : value.value.Value();
            if (raw) item.nFlags |= SDiffItem::eRawValue;
            const bool empty = item.value.Value().IsEmpty();
            if (fact.list) {
              if (!empty) {
                item.nKind = SDiffItem::eInsertItem;
                diff.items.push_back(item);
              }
            } else {
              item.nKind = empty ? SDiffItem::eDelete : SDiffItem::eSet;
              diff.items.push_back(item);
            }
          }
          if (unsafe.Test(tagOid)) diff.nFlags |= SDiff::eUnsafe;
        }
      }

      if (flags & ePromote) PromotePost(entry, diff.items, flags);

      // A composite's item goes to each of its sources, at its place.
      CItems expanded;
      for (const SDiffItem& item : diff.items) {
        if (!store.IsCompositeTag(item.nTagOid)) {
          expanded.push_back(item);
          continue;
        }
        std::vector<UINT> sources;
        store.MapCompositeTag(item.nTagOid, sources);
        for (UINT source : sources) {
          SDiffItem copy = item;
          copy.nTagOid = source;
          expanded.push_back(copy);
        }
      }
      diff.items = std::move(expanded);
      for (SDiffItem& item : diff.items) {
        item.strWriterID = writerOf(item.nTagOid);
        if (item.nFlags & SDiffItem::eRawValue) item.strWriterID += u"#";
        if (item.nTagOid != rating && item.nTagOid != label) diff.nFlags |= SDiff::eNotOnlyRatingLabel;
      }
      m_diff.emplace(fileId, std::move(diff));
    }
    return true;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kTagDiffSource);
    m_diff.clear();
    return false;
  }
}

void VXMetabaseTagDiff::PromotePre(CValueMap::iterator entry, CItems&, ULONG) {
  VXMetabase::CTagValues& values = entry->second;
  const UINT rating = m_pEngine->Metabase().GetTagOid(mbslot::kRating);
  if (!rating || !values.TagHasUpdates(rating)) return;
  std::vector<VXMetabase::STagValue> held;
  if (!values.GetValue(rating, held) || held.size() != 1) return;
  // "3.0" is written as the tool's whole-number rating; above 5 it stays as it is.
  const double number = TagDiffLeadingNumber(held.front().value.Value());
  const int whole = static_cast<int>(std::trunc(number));
  if (whole > 5) return;
  VXMetabase::STagValue value = held.front();
  value.value.Value().Format(u"%d", whole);
  value.flags = kTagDiffWrite;
  values.SetValue(value, true);
}

void VXMetabaseTagDiff::PromotePost(CValueMap::iterator, CItems&, ULONG) {}

void VXMetabaseTagDiff::AddQuelltarTags(CValueMap::iterator, CItems&, ULONG) {}

bool VXMetabaseTagDiff::ProcessXML(UINT, CItems::iterator item, VXMetabase::STag&, VXLangString& value) {
  if (item->nTagOid != m_pEngine->Metabase().GetTagOid(kTagDiffSlotRegions) || item->nTagOid == 0) return false;
  // ---- regions: the stored region XML goes to the tool in its flat notation.
  VXMBSRegionInfo regions(&m_pEngine->Metabase());
  if (!regions.LoadXML(item->value.Value())) return false;
  value.LangID().Empty();
  CString text;
  const bool serialized = regions.Serialize(text);
  value.Value() = text;
  return serialized;
}

bool VXMetabaseTagDiff::ToWriter(UINT fileId, VXETWrapper::Writer& writer) {
  CTZLLogfile* log = m_pEngine ? m_pEngine->Log() : nullptr;
  writer.Reset();
  try {
    auto entry = m_diff.find(fileId);
    if (entry == m_diff.end() || !m_pEngine) return false;
    VXMetabase& store = m_pEngine->Metabase();
    // No separator: each list item is a command of its own, and no value is split.
    writer.SetSep(u"");
    const UINT rating = store.GetTagOid(mbslot::kRating);
    bool touchesXMP = false;
    CItems& items = entry->second.items;
    for (auto item = items.begin(); item != items.end(); ++item) {
      VXMetabase::STag definition;
      if (!store.GetTag(item->nTagOid, definition, nullptr, false)) continue;
      if (!touchesXMP)
        touchesXMP = item->nTagOid == rating || TagDiffUpper(item->strWriterID.c_str()).find(u"XMP:") != std::u16string::npos;
      std::u16string lang;
      if (definition.flags & kTagDiffMultiLang) {
        lang = item->value.LangID().GetString();
        if (lang.empty()) lang = u"x-default";
      }
      std::u16string value;
      if (definition.flags & kTagDiffXmlData) {
        if (item->nKind == SDiffItem::eSet || item->nKind == SDiffItem::eInsertItem) {
          VXLangString processed;
          if (!ProcessXML(fileId, item, definition, processed)) continue;
          value = processed.Value().GetString();
        }
      } else {
        value = item->value.Value().GetString();
      }
      const LPCWSTR language = lang.empty() ? nullptr : lang.c_str();
      auto command = [&](const std::u16string& name) {
        switch (item->nKind) {
          case SDiffItem::eDelete: writer.RemoveTag(name.c_str()); break;
          case SDiffItem::eDeleteItem: writer.RemoveListItem(name.c_str(), value.c_str(), language); break;
          case SDiffItem::eSet: writer.Set(name.c_str(), value.c_str(), language); break;
          case SDiffItem::eInsertItem: writer.AddListItem(name.c_str(), value.c_str(), language, true); break;
          default: break;
        }
      };
      command(item->strWriterID);
      // Plain links (type without bit 0x1) get the same command; thesaurus mappings do not.
      for (const VXMetabase::STag::STagLink& link : definition.links)
        if ((link.type & 0x1) == 0) command(store.GetTagWriterID(link.target).GetString());
    }
    if (writer.IsEmpty()) return true;

    if (!touchesXMP) {
      VXMetabase::CTagValues values(&store);
      if (!store.GetFileValues(fileId, values, nullptr, nullptr, false) || !values.HasXMP()) return true;
    }
    writer.AddCommand((u"-XMP:CreatorTool=" + VXETWrapper::CreatorTool()).c_str());
    VXMetabase::CTagValues values(&store);
    store.GetFileValues(fileId, values, nullptr, nullptr, false);
    CString documentId;
    if (!values.GetXMPDocumentID(documentId) || documentId.IsEmpty()) {
      CRKCatFile5 record;
      CString guid;
      if (m_pEngine->Catalog().LookupFile(fileId, record) == kTagDiffFound)
        guid = VXGUID::GUIDToString(record.Properties().Ltid, true, false);
      else
        VXGUID::GenerateGUID(guid, true, false);
      documentId = u"xmp.did:" + guid;
      writer.Set(u"xmp:DocumentID", documentId.GetString(), nullptr);
    }
    CString original;
    // The id may come from the file itself: it goes through the writer's
    // cleaning like every value.
    if (!values.GetXMPOriginalDocumentID(original) || original.IsEmpty())
      writer.Set(u"xmp:OriginalDocumentID", documentId.GetString(), nullptr);
    CString instance;
    VXGUID::GenerateGUID(instance, true, false);
    writer.AddCommand((u"-xmp:InstanceID=xmp.iid:" + std::u16string(instance.GetString())).c_str());
    return true;
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kTagDiffSource);
    return false;
  }
}

bool VXMetabaseTagDiff::CanFold() const {
  if (!m_bSameFormat) return false;
  for (auto it = m_diff.begin(); it != m_diff.end(); ++it) {
    const auto next = std::next(it);
    if (next == m_diff.end()) break;
    if (it->second.items != next->second.items) return false;
  }
  return true;
}

std::u16string VXMetabaseTagDiff::ToString() const {
  CString text;
  text.Format(u"TagDiff (lang: %s) with %lu file(s).\r\n", m_strLangID.GetString(), static_cast<DWORD>(m_diff.size()));
  std::u16string out = text.GetString();
  for (const auto& [fileId, diff] : m_diff) {
    std::u16string path;
    CRKURI uri;
    if (m_pEngine && m_pEngine->Catalog().GetFileURI(fileId, uri) == kTagDiffFound) path = uri.WindowsPath();
    CString line;
    line.Format(u"[%lu] %s %lu changes. Flags: %lu.\r\n", static_cast<DWORD>(fileId), path.c_str(),
                static_cast<DWORD>(diff.items.size()), static_cast<DWORD>(diff.nFlags));
    out += line.GetString();
    for (const SDiffItem& item : diff.items) out += item.ToString() + u"\r\n";
  }
  return out;
}
