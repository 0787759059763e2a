// The file records of every reply that answers with files, with the list
// options a request may give: stacks hidden, saved filters, sorting, paging,
// then full records, a bare id array or a stored ID list. The history of a
// record is in OrvidaWebServicesFileHistory.cpp; the rest of the object is in
// OrvidaWebServices.cpp.
//
// Error rule: a bad list option is answered 400 with a "details" object
// naming it; anything thrown while the records are built is answered
// 400/1100 without details. A value that cannot be read leaves its key
// empty and is no error.
#include <algorithm>
#include <bitset>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "webservices/caches/RKWSRelationCache.h"
#include "webservices/http/RKWSJSONWriter.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/OrvidaWebServicesVariableExpander.h"
#include "webservices/service/RKWSClientPaths.h"

namespace {

constexpr LONGLONG kJSONFilesMaxPageSize = 100000;
constexpr DWORD kJSONFilesEngineOk = 10001;
// Stack words of the relation record.
constexpr DWORD kJSONFilesStackTop = 0x2;
constexpr DWORD kJSONFilesStackCollapsed = 0x4;
constexpr DWORD kJSONFilesVersionMaster = 0x1;
constexpr DWORD kJSONFilesVersionOfMaster = 0x2;
constexpr DWORD kJSONFilesMasterCollapsed = 0x400;
constexpr DWORD kJSONFilesLabelColorUsed = 0x1;
// The depth the "files" array is written at: that of a member of the reply's
// root, where most listings put it (elsewhere the tree indents it anew).
constexpr int kJSONFilesDepth = 1;
// The bytes of a record before a thread has written a page.
constexpr size_t kJSONFilesRecordBytesGuess = 640;
// How many stack states "removestacked" asks the relation cache for at once.
constexpr size_t kJSONFilesStackChunk = 1000;

// The keys of a record, in the order of their names below.
enum class JSONFilesKey {
  kBpp,
  kClass,
  kCrc,
  kDatetime,
  kExt,
  kFilename,
  kFolderid,
  kFormat,
  kGps,
  kHeight,
  kHistory,
  kId,
  kIndex,
  kLabel,
  kLabelcolor,
  kLastupdated,
  kLongedge,
  kLtid,
  kName,
  kNamene,
  kOffline,
  kPortrait,
  kProtected,
  kRating,
  kReadonly,
  kShortedge,
  kSize,
  kStackstate,
  kVersionstate,
  kWidth,
  kCount
};
constexpr const char16_t* kJSONFilesKeyNames[] = {
    u"bpp",      u"class",     u"crc",     u"datetime",   u"ext",          u"filename", u"folderid",   u"format",
    u"gps",      u"height",    u"history", u"id",         u"index",        u"label",    u"labelcolor", u"lastupdated",
    u"longedge", u"ltid",      u"name",    u"namene",     u"offline",      u"portrait", u"protected",  u"rating",
    u"readonly", u"shortedge", u"size",    u"stackstate", u"versionstate", u"width"};
static_assert(std::size(kJSONFilesKeyNames) == static_cast<size_t>(JSONFilesKey::kCount));

// The "fields" parameter: absent, every key but the image sizes is wanted.
struct JSONFilesFields {
  bool present = false;
  std::vector<CString> tokens;
  std::set<std::u16string, std::less<>> names;
  // Asked about for every key of every record: answered once for the page.
  std::bitset<static_cast<size_t>(JSONFilesKey::kCount)> wanted;

  bool Wants(JSONFilesKey key) const { return wanted[static_cast<size_t>(key)]; }
  bool WantsOnly(const char16_t* name) const { return present && tokens.size() == 1 && tokens.front() == name; }
  bool Names(const char16_t* name) const { return present && names.count(name) != 0; }
};

JSONFilesFields JSONFilesReadFields(CRKWSRequestInfo* request) {
  JSONFilesFields fields;
  if (const CRKWSRequestInfo::SValues* values = request->GetParam(u"fields")) {
    fields.present = true;
    fields.tokens = values->values;
    for (const CString& token : fields.tokens) fields.names.emplace(token.view());
  }
  for (size_t key = 0; key < fields.wanted.size(); ++key)
    fields.wanted[key] = !fields.present || fields.names.count(kJSONFilesKeyNames[key]) != 0;
  return fields;
}

// A file a collapsed stack or a closed version stack hides is left out.
bool JSONFilesHiddenByStack(const SRKWSRelationData* data) {
  if (!data) return false;
  const bool stackShows =
      (data->StackStatus & kJSONFilesStackTop) != 0 || (data->StackStatus & kJSONFilesStackCollapsed) == 0;
  const bool versionShows = (data->VersionStatus & kJSONFilesVersionOfMaster) == 0 ||
                            (data->Flags & SRKWSRelationData::eFlagVersionStackExpanded) != 0;
  return !(stackShows && versionShows);
}

// The start of the page without forming page times size, which can pass
// the 64-bit range; past the end of the list it is the list's length.
size_t JSONFilesPageStart(LONGLONG page, LONGLONG size, size_t count) {
  const unsigned long long pages = static_cast<unsigned long long>(page);
  const unsigned long long perPage = static_cast<unsigned long long>(size);
  if (pages >= count / perPage + 1) return count;
  return static_cast<size_t>(std::min<unsigned long long>(pages * perPage, count));
}

// The expander of one call, made only when a request names variables.
struct JSONFilesVariables {
  std::map<CString, CString> templates;
  std::unique_ptr<COrvidaWebServicesVariableExpander> expander;
  bool escape = true;

  void Open(CRKEngine5* engine) {
    if (!templates.empty()) expander = std::make_unique<COrvidaWebServicesVariableExpander>(engine);
  }
  void Close() { expander.reset(); }

  void Write(UINT file, CRKWSJSONWriter& record) {
    if (!expander) return;
    expander->SetFile(file);
    for (const auto& [name, text] : templates) {
      CString out;
      if (expander->Expand(text, out, escape)) record.Key(name.view()).String(out.view());
    }
  }
};

// One tag's values for a record: one text, an array of texts, or an empty
// text when the file has none.
void JSONFilesWriteTag(const COrvidaWebServices::STagParam& param, const VXMetabase::CTagValues& values,
                       CRKWSJSONWriter& record) {
  std::vector<VXMetabase::STagValue> found;
  values.GetValue(param.TagId, found);
  auto text = [&param](const VXMetabase::STagValue& value) {
    return CString(param.Raw ? value.raw.Value() : value.value.Value());
  };
  record.Key(param.Name.view());
  if (found.size() == 1) return record.String(text(found.front()).view());
  if (found.empty()) return record.String(u"");
  record.BeginArray();
  for (const VXMetabase::STagValue& value : found) record.String(text(value).view());
  record.End();
}

}  // namespace

// What one call of the builder reads for every record of the page.
struct COrvidaWebServicesFilesPage {
  JSONFilesFields fields;
  bool imageSizes = false;
  SImageSize size;
  JSONFilesVariables variables;
  std::vector<COrvidaWebServices::STagParam> tags;
  bool valuesLoaded = false;
  std::map<UINT, VXMetabase::CTagValues> values;
  std::map<UINT, VXMetabase::CTagValues::SGPSCoords> gps;
  // Read for the whole page at once: a statement for each record had a
  // hundred threads queue for the database's locks.
  std::shared_ptr<COrvidaWebServicesHistoryPage> history;
  std::map<UINT, double> ratings;
  std::map<UINT, CString> labels;
  // The page's protected files, sorted: asked of the collections once for
  // the page, not under their lock once a record.
  std::vector<UINT> protectedFiles;
  // Each record's location and state on disk, by its place in the page
  // (first: the index of the page's first record).
  std::vector<CRKEngine5::SFilePlace> places;
  std::vector<std::shared_ptr<const SRKWSRelationData>> relations;
  size_t first = 0;
  // Class and tag by extension: a page holds few, and each is a search of every format.
  std::map<std::u16string, std::pair<CString, CString>, std::less<>> formats;
  // Each located record's client path, by its place in the page (as places).
  CRKWSFolderPaths::SPage fileNames;
  // Records modified in the same second share one local-time conversion.
  CRKCatFile5::SLocalTimeMemo localTimes;

  const CRKEngine5::SFilePlace* PlaceOf(size_t index) const {
    return index >= first && index - first < places.size() ? &places[index - first] : nullptr;
  }
  const SRKWSRelationData* RelationOf(size_t index) const {
    return index >= first && index - first < relations.size() ? relations[index - first].get() : nullptr;
  }
};

namespace {

// A name in its client form, the name itself where that is the same (most names).
void JSONFilesWriteName(CRKWSJSONWriter& record, std::u16string_view name) {
  if (CRKWSFolderPaths::NameShownAsIs(name))
    record.String(name);
  else
    record.String(rkws::ClientPathText(name));
}

void JSONFilesWriteCatalogueKeys(CRKEngine5& engine, UINT id, const CRKCatFile5& file, COrvidaWebServicesFilesPage& page,
                                 size_t index, const CRKEngine5::SFilePlace* place, CRKWSJSONWriter& record) {
  const JSONFilesFields& f = page.fields;
  const CRKCatFile5::SData& p = file.Properties();
  if (f.Wants(JSONFilesKey::kId)) record.Key("id").UInt(id);
  if (f.Wants(JSONFilesKey::kIndex)) record.Key("index").UInt(index);
  if (f.Wants(JSONFilesKey::kFolderid)) record.Key("folderId").UInt(p.FolderId);
  // The client's forms written as they come, without a copy of each.
  if (f.Wants(JSONFilesKey::kName)) JSONFilesWriteName(record.Key("name"), p.Name.view());
  if (f.Wants(JSONFilesKey::kNamene))
    JSONFilesWriteName(record.Key("namene"), VXFileSystem::GetNameFromFileName(p.Name).view());
  if (f.Wants(JSONFilesKey::kExt))
    JSONFilesWriteName(record.Key("ext"), VXFileSystem::GetExtViewFromFileName(p.Name.view()));
  if (f.Wants(JSONFilesKey::kFilename)) {
    record.Key("fileName");
    if (index >= page.first && index - page.first < page.fileNames.paths.size())
      record.String(page.fileNames.Folder(index - page.first), page.fileNames.paths[index - page.first].name);
    else
      record.String(std::u16string_view());
  }
  if (f.Wants(JSONFilesKey::kSize)) record.Key("size").UInt(p.Size);
  if (f.Wants(JSONFilesKey::kCrc)) record.Key("crc").UInt(static_cast<UINT>(p.CRC));
  if (f.Wants(JSONFilesKey::kLtid)) {
    const GUID ltid = p.Ltid;
    record.Key("ltid").String(VXGUID::GUIDToString(ltid, false, false).view());
  }
  if (f.Wants(JSONFilesKey::kClass) || f.Wants(JSONFilesKey::kFormat)) {
    static const std::pair<CString, CString> kNone;
    const std::pair<CString, CString>* format = &kNone;
    if (place && place->located == kJSONFilesEngineOk) {
      std::u16string_view extension;
      std::u16string made;
      if (!CRKWSFolderPaths::ExtensionOf(place->location.AsString(), p.Name.view(), extension)) {
        made = place->location.ExtPart();
        extension = made;
      }
      auto known = page.formats.find(extension);
      if (known == page.formats.end()) {
        CString formatClass, tag;
        engine.GetPlugInFormatOf(place->location, formatClass, tag);
        known = page.formats.emplace(std::u16string(extension), std::make_pair(formatClass, tag)).first;
      }
      format = &known->second;
    }
    if (f.Wants(JSONFilesKey::kClass)) record.Key("class").String(format->first.view());
    if (f.Wants(JSONFilesKey::kFormat)) record.Key("format").String(format->second.view());
  }
  if (f.Wants(JSONFilesKey::kLastupdated)) {
    const DATE updated = p.LastUpdated;
    record.Key("lastUpdated").Date(COleDateTime(updated), VXJSONNode::DateTime);
  }
  if (f.Wants(JSONFilesKey::kDatetime))
    record.Key("dateTime").Date(file.GetEffectiveDate(page.localTimes), VXJSONNode::DateTime);
}

void JSONFilesWriteStateKeys(UINT id, const COrvidaWebServicesFilesPage& page, const CRKEngine5::SFilePlace* place,
                             CRKWSJSONWriter& record) {
  const JSONFilesFields& f = page.fields;
  if (f.Wants(JSONFilesKey::kOffline)) record.Key("offline").Bool(!(place && place->online));
  if (f.Wants(JSONFilesKey::kProtected))
    record.Key("protected")
        .Bool(std::binary_search(page.protectedFiles.begin(), page.protectedFiles.end(), id));
  if (f.Wants(JSONFilesKey::kReadonly)) record.Key("readOnly").Bool(!(place && place->writable));
}

void JSONFilesWriteDimensionKeys(const CRKCatFile5& file, const JSONFilesFields& f, CRKWSJSONWriter& record) {
  const LONG width = static_cast<LONG>(file.Properties().Width);
  const LONG height = static_cast<LONG>(file.Properties().Height);
  if (f.Wants(JSONFilesKey::kWidth)) record.Key("width").Int(width);
  if (f.Wants(JSONFilesKey::kHeight)) record.Key("height").Int(height);
  if (f.Wants(JSONFilesKey::kLongedge)) record.Key("longEdge").Int(width > height ? width : height);
  if (f.Wants(JSONFilesKey::kShortedge)) record.Key("shortEdge").Int(width >= height ? height : width);
  if (f.Wants(JSONFilesKey::kPortrait)) record.Key("portrait").Bool(width <= height);
  if (f.Wants(JSONFilesKey::kBpp)) record.Key("bpp").UInt(static_cast<UINT>(file.Properties().Bpp));
}

void JSONFilesWriteLabelKeys(CRKEngine5& engine, UINT id, const COrvidaWebServicesFilesPage& page,
                             CRKWSJSONWriter& record) {
  const JSONFilesFields& f = page.fields;
  if (f.Wants(JSONFilesKey::kRating)) {
    const auto found = page.ratings.find(id);
    const double rating = found != page.ratings.end() ? found->second : 0;
    record.Key("rating").Int(static_cast<LONG>(rating));
  }
  if (!f.Wants(JSONFilesKey::kLabel) && !f.Wants(JSONFilesKey::kLabelcolor)) return;
  const auto found = page.labels.find(id);
  const CString label = found != page.labels.end() ? found->second : CString();
  if (f.Wants(JSONFilesKey::kLabel)) record.Key("label").String(label.view());
  if (!f.Wants(JSONFilesKey::kLabelcolor) || label.IsEmpty()) return;
  for (const CRKEngine5::SLabelDef& definition : engine.XMPGetLabelDefs()) {
    if (definition.Name != label) continue;
    if ((definition.Flags & kJSONFilesLabelColorUsed) != 0) {
      const VXJSONNode color(nullptr, definition.Color, VXJSONNode::ColorHex);
      record.Key("labelColor").String(color.Value().view());
    }
    break;
  }
}

void JSONFilesWriteRelationKeys(const SRKWSRelationData* data, const JSONFilesFields& f, CRKWSJSONWriter& record) {
  if (!f.Wants(JSONFilesKey::kStackstate) && !f.Wants(JSONFilesKey::kVersionstate)) return;
  DWORD stack = 0, version = 0;
  if (data) {
    stack = data->StackStatus;
    version = data->VersionStatus;
    if ((version & kJSONFilesVersionMaster) != 0 && (data->Flags & SRKWSRelationData::eFlagVersionStackExpanded) == 0)
      version += kJSONFilesMasterCollapsed;
  }
  if (f.Wants(JSONFilesKey::kStackstate)) record.Key("stackState").UInt(static_cast<UINT>(stack));
  if (f.Wants(JSONFilesKey::kVersionstate)) record.Key("versionState").UInt(static_cast<UINT>(version));
}

void JSONFilesWriteGPS(const COrvidaWebServicesFilesPage& page, UINT id, CRKWSJSONWriter& record) {
  if (!page.fields.Wants(JSONFilesKey::kGps)) return;
  const auto found = page.gps.find(id);
  if (found == page.gps.end()) return;
  record.Key("gps").BeginObject();
  record.Key("lat").Double(found->second.latitude);
  record.Key("lon").Double(found->second.longitude);
  record.Key("alt").Double(found->second.altitude);
  record.End();
}

void JSONFilesWriteImageSize(CRKWSImageCache* images, COrvidaWebServicesFilesPage& page, UINT id,
                             CRKWSJSONWriter& record) {
  if (!page.imageSizes) return;
  LONG width = 0, height = 0;
  if (!images || !images->GetImageDimensions(id, CString(), page.size, width, height, true)) width = height = 0;
  if (page.fields.Names(u"imagewidth")) record.Key("imageWidth").UInt(static_cast<UINT>(std::max<LONG>(width, 0)));
  if (page.fields.Names(u"imageheight"))
    record.Key("imageHeight").UInt(static_cast<UINT>(std::max<LONG>(height, 0)));
}

void JSONFilesWriteTags(const COrvidaWebServicesFilesPage& page, UINT id, CRKWSJSONWriter& record) {
  if (!page.valuesLoaded) return;
  const auto found = page.values.find(id);
  if (found == page.values.end()) return;
  for (const COrvidaWebServices::STagParam& param : page.tags) JSONFilesWriteTag(param, found->second, record);
}

}  // namespace

bool COrvidaWebServices::JSONFiles(CRKWSRequestInfo* request, const std::vector<UINT>& fileIds,
                                   std::shared_ptr<VXJSONNode>& reply, UINT containerId, int containerStore,
                                   bool keepOrder) {
  // The caller's list, not copied: the steps make a list of their own where they change one.
  return JSONFiles(request, FileIdList(FileIdList(), &fileIds), reply, containerId, containerStore, keepOrder);
}

bool COrvidaWebServices::JSONFiles(CRKWSRequestInfo* request, FileIdList fileIds, std::shared_ptr<VXJSONNode>& reply,
                                   UINT containerId, int containerStore, bool keepOrder) {
  COrvidaWebServicesFilesPage page;
  page.fields = JSONFilesReadFields(request);
  FileIdList list = std::move(fileIds);
  const UINT hidden = FilesRemoveStacked(request, list);
  if (!FilesFilter(request, list) || !FilesSort(request, list, containerId, containerStore, keepOrder)) return false;
  size_t start = 0;
  std::vector<UINT> ids;
  if (!FilesPage(request, *list, ids, start)) return false;
  list.reset();
  if (page.fields.WantsOnly(u"id")) {
    reply->AddElement(std::make_shared<VXJSONNode>(u"files", ids));
  } else if (page.fields.WantsOnly(u"idlist")) {
    if (!FilesStoreIDList(request, ids, reply)) return false;
  } else if (!FilesRecords(request, ids, start, page, reply)) {
    return false;
  }
  reply->AddElement(std::make_shared<VXJSONNode>(u"hiddenByStacks", hidden));
  return true;
}

UINT COrvidaWebServices::FilesRemoveStacked(CRKWSRequestInfo* request, FileIdList& ids) {
  bool remove = false;
  if (!request->GetParam(u"removestacked", remove) || !remove) return 0;
  auto* relations = static_cast<CRKWSRelationCache*>(m_caches[eCacheRelation].get());
  const std::vector<UINT>& given = *ids;
  std::vector<UINT> kept;
  kept.reserve(given.size());
  if (!relations) kept = given;
  // A chunk's states under one taking of the cache's lock, as a page's
  // records read them; one at a time a hundred threads queued there.
  std::vector<UINT> chunk;
  std::vector<std::shared_ptr<const SRKWSRelationData>> states;
  for (size_t at = 0; relations && at < given.size(); at += kJSONFilesStackChunk) {
    const auto from = given.begin() + static_cast<std::ptrdiff_t>(at);
    chunk.assign(from, from + static_cast<std::ptrdiff_t>(std::min(kJSONFilesStackChunk, given.size() - at)));
    relations->GetData(chunk, states);
    for (size_t i = 0; i < chunk.size(); ++i)
      if (!JSONFilesHiddenByStack(states[i].get())) kept.push_back(chunk[i]);
  }
  const UINT hidden = static_cast<UINT>(given.size() - kept.size());
  ids = std::make_shared<const std::vector<UINT>>(std::move(kept));
  return hidden;
}

bool COrvidaWebServices::FilesFilter(CRKWSRequestInfo* request, FileIdList& ids) {
  const CRKWSRequestInfo::SValues* names = request->GetParam(u"filters");
  if (!names) return true;
  std::vector<UINT> kept = *ids;
  if (ApplyFilters(names->values, kept)) {
    ids = std::make_shared<const std::vector<UINT>>(std::move(kept));
    return true;
  }
  InvalidJSONParameter(request, u"filters", u"One or more of the specified filters don't exist or are invalid.");
  return false;
}

bool COrvidaWebServices::FilesSort(CRKWSRequestInfo* request, FileIdList& ids, UINT containerId, int containerStore,
                                   bool keepOrder) {
  CRKSortDefinition definition;
  bool sort = false;
  const CRKWSRequestInfo::SValues* terms = request->GetParam(u"sortby");
  CString profile;
  if (terms && !terms->values.empty()) {
    if (!CreateSortDef(terms->values, &definition)) {
      InvalidJSONParameter(request, u"sortby", u"One or more sort critzeria are unknown.");
      return false;
    }
    sort = true;
  } else if (request->GetParam(u"sortprofile", profile)) {
    if (!m_engine->GetSortDefinition(profile, definition)) {
      InvalidJSONParameter(request, u"sortprofile",
                           u"The sortprofile parameter must specifiy a valid sort profile or the special Custom sort "
                           u"profile.");
      return false;
    }
    sort = !keepOrder;
  } else if (!keepOrder) {
    sort = m_engine->GetDefaultSortDefinition(definition);
  }
  if (!sort || ids->empty()) return true;
  CString direction;
  request->GetParam(u"sortdir", direction);
  SortFileList(ids, definition, containerId, containerStore, direction.CompareNoCase(u"desc") == 0);
  return true;
}

bool COrvidaWebServices::FilesPage(CRKWSRequestInfo* request, const std::vector<UINT>& ids, std::vector<UINT>& chosen,
                                   size_t& start) {
  start = 0;
  __int64 page = 0, size = 0;
  if (ids.empty() || !request->GetParam(u"page", page)) {
    chosen = ids;
    return true;
  }
  if (!request->GetParam(u"pagesize", size)) {
    OutOfRangeJSONParameter(request, u"pagesize",
                            u"If the pagenum parameter is used, the pagesize parameter must also be specified.");
    return false;
  }
  size = std::clamp<__int64>(size, 1, kJSONFilesMaxPageSize);
  start = JSONFilesPageStart(std::max<__int64>(page, 0), size, ids.size());
  const size_t end = start + std::min(static_cast<size_t>(size), ids.size() - start);
  chosen.assign(ids.begin() + static_cast<std::ptrdiff_t>(start), ids.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

bool COrvidaWebServices::FilesStoreIDList(CRKWSRequestInfo* request, const std::vector<UINT>& ids,
                                          std::shared_ptr<VXJSONNode>& reply) {
  // The sort terms were checked before the list was sorted, so a failure
  // here has answered nothing yet.
  CString name;
  if (!CreateIDList(request, name, &ids)) {
    SendParameterError(request, 1100, u"Internal error.", u"idlist", u"Could not create a new idlist.");
    return false;
  }
  reply->AddElement(std::make_shared<VXJSONNode>(u"idlist", name));
  reply->AddElement(std::make_shared<VXJSONNode>(u"idlistSize", static_cast<UINT>(ids.size())));
  return true;
}

bool COrvidaWebServices::FilesPrepare(CRKWSRequestInfo* request, const std::vector<UINT>& ids,
                                      COrvidaWebServicesFilesPage& page) {
  page.imageSizes = page.fields.Names(u"imagewidth") || page.fields.Names(u"imageheight");
  if (page.imageSizes && !ParseImageSize(request, page.size, true)) return false;
  ParseVariables(request, page.variables.templates);
  if (!request->GetParam(u"escapevariables", page.variables.escape)) page.variables.escape = true;
  page.variables.Open(m_engine);
  if (!ParseTagParams(request, page.tags)) {
    InvalidJSONParameter(request, u"tag specifiers", u"One or more tag specifiers refer to unknown or invalid tags.");
    return false;
  }
  VXMetabase& metabase = m_engine->Metabase();
  if (!page.tags.empty() && !ids.empty()) {
    page.valuesLoaded = metabase.GetFileValues(ids, page.values, metabase.LangID().GetString(), nullptr);
    if (!page.valuesLoaded && m_log)
      m_log->AddError(u"Failed to retrieve metadata for oid list.", __LINE__, RK_SOURCE_FILE);
  }
  if (page.fields.Wants(JSONFilesKey::kHistory)) page.history = FilesHistoryPage(request, ids);
  // The positions, ratings and labels in one statement for the page; a
  // value that cannot be read is written as none, as each file's own read gives it.
  const bool gps = page.fields.Wants(JSONFilesKey::kGps) && !ids.empty();
  const bool ratings = page.fields.Wants(JSONFilesKey::kRating);
  const bool labels = page.fields.Wants(JSONFilesKey::kLabel) || page.fields.Wants(JSONFilesKey::kLabelcolor);
  if (gps || ratings || labels)
    metabase.GetPageValues(ids, gps ? &page.gps : nullptr, ratings ? &page.ratings : nullptr,
                           labels ? &page.labels : nullptr);
  if (page.fields.Wants(JSONFilesKey::kProtected) && !ids.empty()) {
    m_engine->CollectionManager().FilesInCollection(CRKCollectionManager::eTypeProtected, ids, page.protectedFiles,
                                                    false);
    std::sort(page.protectedFiles.begin(), page.protectedFiles.end());
  }
  return true;
}

bool COrvidaWebServices::FilesRecords(CRKWSRequestInfo* request, const std::vector<UINT>& ids, size_t start,
                                      COrvidaWebServicesFilesPage& page, std::shared_ptr<VXJSONNode>& reply) {
  try {
    if (!FilesPrepare(request, ids, page)) return false;
    const JSONFilesFields& f = page.fields;
    const bool online = f.Wants(JSONFilesKey::kOffline);
    const bool writable = f.Wants(JSONFilesKey::kReadonly);
    const bool places = online || writable || f.Wants(JSONFilesKey::kFilename) || f.Wants(JSONFilesKey::kClass) ||
                        f.Wants(JSONFilesKey::kFormat);
    // The page's records (and their places) in one read: a look-up per file
    // has every worker queue for the catalogue's lock a hundred times a page.
    std::vector<CRKCatFile5> records;
    const DWORD read = places ? m_engine->GetFilePage(ids, records, page.places, online, writable)
                              : m_engine->GetFileRecords(ids, records);
    if (read != kJSONFilesEngineOk) {
      records.clear();
      page.places.clear();
    }
    auto* relations = static_cast<CRKWSRelationCache*>(m_caches[eCacheRelation].get());
    const bool stacks = relations && (f.Wants(JSONFilesKey::kStackstate) || f.Wants(JSONFilesKey::kVersionstate));
    if (stacks) {
      std::vector<UINT> found;
      found.reserve(records.size());
      for (const CRKCatFile5& file : records) found.push_back(file.Oid());
      relations->GetData(found, page.relations);
    }
    if (f.Wants(JSONFilesKey::kFilename) && !page.places.empty()) {
      std::vector<CRKWSFolderPaths::SFile> located(page.places.size());
      for (size_t i = 0; i < located.size() && i < records.size(); ++i) {
        if (page.places[i].located != kJSONFilesEngineOk) continue;
        located[i] = {records[i].Properties().FolderId, &page.places[i].location, records[i].Properties().Name.view()};
      }
      m_folderPaths.ClientPaths(located, page.fileNames);
    }
    if (places || stacks) page.first = start;
    // One string for the page: the record keys are written as they are read.
    // Reserved from the bytes a record took in this thread's last page: the
    // default fields' records outgrew a fixed guess, and each growth copied
    // the page so far.
    thread_local size_t recordBytes = kJSONFilesRecordBytesGuess;
    std::string text;
    text.reserve(records.size() * (recordBytes + recordBytes / 8));
    CRKWSJSONWriter out(text, kJSONFilesDepth, CRKWSJSONWriter::eAfterName);
    out.BeginArray();
    size_t index = start;
    for (const CRKCatFile5& file : records) FilesRecord(file.Oid(), file, index++, page, out);
    out.End();
    if (!records.empty()) recordBytes = std::max<size_t>(text.size() / records.size(), 1);
    page.variables.Close();
    reply->AddElement(VXJSONNode::Written(u"files", std::move(text), kJSONFilesDepth));
    return true;
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    page.variables.Close();
    request->SendError(400, 1100, u"Internal error.", nullptr);
    return false;
  }
}

void COrvidaWebServices::FilesRecord(UINT id, const CRKCatFile5& file, size_t index, COrvidaWebServicesFilesPage& page,
                                     CRKWSJSONWriter& out) {
  out.BeginObject();
  const JSONFilesFields& f = page.fields;
  const CRKEngine5::SFilePlace* place = page.PlaceOf(index);
  JSONFilesWriteCatalogueKeys(*m_engine, id, file, page, index, place, out);
  JSONFilesWriteStateKeys(id, page, place, out);
  JSONFilesWriteDimensionKeys(file, f, out);
  JSONFilesWriteLabelKeys(*m_engine, id, page, out);
  JSONFilesWriteRelationKeys(page.RelationOf(index), f, out);
  if (page.history) JSONFileHistory(*page.history, id, out);
  JSONFilesWriteGPS(page, id, out);
  JSONFilesWriteImageSize(static_cast<CRKWSImageCache*>(m_caches[eCacheImage].get()), page, id, out);
  page.variables.Write(id, out);
  JSONFilesWriteTags(page, id, out);
  out.End();
}
