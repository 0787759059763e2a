// GET /v1/files/query: the files one JSON query object selects, answered as
// file records by JSONFiles. The rest of the object is in
// OrvidaWebServices.cpp.
//
// Each criterion of the object becomes one set of file ids; the first one
// applied replaces the result, later ones are intersected (mode "AND") or
// united with it. All set algebra is on bit vectors; id lists are made only
// for a search's scope and for the final file list. Every id a criterion
// reads passes the session's access set of its kind, and the result is cut
// to the session's files before anything is written.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "base/VXCriticalSection.h"
#include "base/VXLI.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "web/JsonReader.h"
#include "webservices/caches/RKWSGroupCache.h"
#include "webservices/caches/RKWSKeywordCache.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/WinString.h"

namespace {

using Kind = web::JsonValue::Kind;

constexpr DWORD kFilesQueryEngineOk = 10001;
constexpr const char16_t* kFilesQueryInvalidValue = u"Invalid value or data type.";
constexpr const char16_t* kFilesQueryInvalidJSON = u"The query parameter contains invalid JSON data.";
constexpr const char16_t* kFilesQueryModeText = u"Not a valid string. Must be AND or OR";

const web::JsonValue* FilesQueryMember(const web::JsonValue& object, const char* name) {
  for (const auto& [key, value] : object.Members())
    if (key == name) return &value;
  return nullptr;
}

// A member that is there and not null: the only kind that is applied.
const web::JsonValue* FilesQueryGiven(const web::JsonValue& object, const char* name) {
  const web::JsonValue* member = FilesQueryMember(object, name);
  return member && !member->IsNull() ? member : nullptr;
}

CString FilesQueryText(const web::JsonValue& value) {
  CString text;
  VXCharConvert::UTF8ToUnicode(value.String(), text);
  return text;
}

// Each element as its text: integers in decimal, texts as they are. False at
// the first element of another kind (a fraction, a number beyond 64 bits,
// true, an array...), the texts before it kept.
bool JSONArrayToStrings(const web::JsonValue& array, std::vector<CString>& texts) {
  texts.clear();
  for (const web::JsonValue& element : array.Elements()) {
    switch (element.GetKind()) {
      case Kind::Signed:
        texts.push_back(VXLI::Format(u"%I64d", static_cast<__int64>(element.Signed())));
        break;
      case Kind::Unsigned:
        texts.push_back(VXLI::Format(u"%I64u", static_cast<unsigned __int64>(element.Unsigned())));
        break;
      case Kind::String:
        texts.push_back(FilesQueryText(element));
        break;
      default:
        return false;
    }
  }
  return true;
}

// The texts read as ids and ranges of ids, as the request record reads its
// "id" values; false for one out of range, overflowing or no number.
bool StringsToIds(const std::vector<CString>& texts, std::vector<UINT>& ids) {
  return CRKWSRequestInfo::SValues(texts).GetOids(ids);
}

enum class SectionIds { eRead, eInvalid, eOutOfRange };

// The "id" array of the object member: none when the member has no such
// array; invalid when the member is no object or an element is neither an
// integer nor a text.
SectionIds ReadSectionIds(const web::JsonValue& section, std::vector<UINT>& ids) {
  ids.clear();
  if (section.GetKind() != Kind::Object) return SectionIds::eInvalid;
  const web::JsonValue* array = FilesQueryMember(section, "id");
  if (!array || array->GetKind() != Kind::Array || array->Elements().empty()) return SectionIds::eRead;
  std::vector<CString> texts;
  if (!JSONArrayToStrings(*array, texts)) return SectionIds::eInvalid;
  return StringsToIds(texts, ids) ? SectionIds::eRead : SectionIds::eOutOfRange;
}

enum class ModeRead { eAnd, eOr, eNotText };

// A mode member: null or absent keeps the default, "AND" or "OR" in any
// case choose, another text keeps the default, another kind is an error.
ModeRead FilesQueryMode(const web::JsonValue* member, bool defaultAnd) {
  const ModeRead fallback = defaultAnd ? ModeRead::eAnd : ModeRead::eOr;
  if (!member || member->IsNull()) return fallback;
  if (member->GetKind() != Kind::String) return ModeRead::eNotText;
  CString text = FilesQueryText(*member);
  text.MakeUpper();
  return text == u"AND" ? ModeRead::eAnd : text == u"OR" ? ModeRead::eOr : fallback;
}

// The rating collections: 1 to 5 stars, unrated, rejected; 0 for any
// other value.
int FilesQueryRatingCollection(LONG rating) {
  if (rating >= 1 && rating <= 5) return CRKCollectionManager::eTypeRatingRoot + rating;
  if (rating == 0) return CRKCollectionManager::eTypeRatingNone;
  if (rating == -1) return CRKCollectionManager::eTypeRatingReject;
  return 0;
}

// The result and how each criterion's set enters it.
struct FilesQueryResult {
  CBitVector files;
  bool first = true;
  bool modeAnd = true;

  void Combine(const CBitVector& set) {
    if (first) {
      files = set;
      first = false;
    } else if (modeAnd) {
      files &= set;
    } else {
      files |= set;
    }
  }
};

// Folds one more set into a criterion's own set.
void FilesQueryMerge(CBitVector& into, const CBitVector& set, bool& any, bool modeAnd) {
  if (!any)
    into = set;
  else if (modeAnd)
    into &= set;
  else
    into |= set;
  any = true;
}

}  // namespace

bool COrvidaWebServices::HandlerGET_FilesQuery(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_FilesQuery", __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  if (!ValidateSession(request, true)) return true;
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  CRKWSSession::SData session;
  if (!GetSessionData(request, session)) return true;  // ended since the check: nothing to answer for
  const CRKWSACL::SACLSet& access = session.Access;
  if (request->IsJSON()) request->JSONToParams();
  const CRKWSRequestInfo::SValues* queries = request->GetParam(u"query");
  if (!queries || queries->values.empty()) {
    InvalidJSONParameter(request, u"query", u"The query parameter is missing or invalid.");
    return true;
  }
  const auto allowed = [&access](DWORD kind, UINT id) {
    if ((access.Flags & kind) == 0) return true;
    const CBitVector& set = kind == CRKWSACL::SACLSet::eFolders       ? access.Folders
                            : kind == CRKWSACL::SACLSet::eCategories  ? access.Categories
                            : kind == CRKWSACL::SACLSet::eCollections ? access.Collections
                            : kind == CRKWSACL::SACLSet::eTimeline    ? access.TimelineNodes
                                                                      : access.Files;
    return set.Test(id);
  };
  const bool filesRestricted = (access.Flags & CRKWSACL::SACLSet::eFiles) != 0;
  const auto allFiles = [&]() {
    CBitVector all;
    if (ReadOnly())
      all = m_allFiles;
    else
      m_engine->GetFiles(all);
    if (filesRestricted) all &= access.Files;
    return all;
  };
  // The section's ids, false once the request is answered.
  const auto sectionIds = [&](const web::JsonValue& section, const char16_t* parameter, std::vector<UINT>& ids) {
    switch (ReadSectionIds(section, ids)) {
      case SectionIds::eRead:
        return true;
      case SectionIds::eInvalid:
        InvalidJSONParameter(request, parameter, kFilesQueryInvalidValue);
        return false;
      case SectionIds::eOutOfRange:
      default:
        OutOfRangeJSONParameter(request, u"id", u"One or more id values out of range or invalid.");
        return false;
    }
  };
  const auto modeOf = [&](const web::JsonValue* member, bool defaultAnd, const char16_t* parameter, bool& modeAnd) {
    const ModeRead mode = FilesQueryMode(member, defaultAnd);
    if (mode == ModeRead::eNotText) {
      InvalidJSONParameter(request, parameter, kFilesQueryModeText);
      return false;
    }
    modeAnd = mode == ModeRead::eAnd;
    return true;
  };
  // A member used as an object that is of another kind.
  const auto notObject = [&](const web::JsonValue* member, const char16_t* name) {
    if (!member || member->GetKind() == Kind::Object) return false;
    InvalidJSONParameter(request, u"query", CString(kFilesQueryInvalidJSON) + name + u" is not an object.");
    return true;
  };

  FilesQueryResult result;
  // One query object evaluated into the result; false once answered.
  const auto evaluate = [&](const web::JsonValue& query) {
    if (const web::JsonValue* mode = FilesQueryMember(query, "mode"); mode && mode->GetKind() == Kind::String)
      result.modeAnd = FilesQueryText(*mode) == u"AND";
    std::vector<UINT> ids;
    CBitVector set, own;

    if (const web::JsonValue* folders = FilesQueryGiven(query, "folders")) {
      if (!sectionIds(*folders, u"folders.id", ids)) return false;
      bool subfolders = false;
      if (const web::JsonValue* levels = FilesQueryGiven(*folders, "levels")) {
        if (levels->GetKind() == Kind::String)
          subfolders = levels->String() == "all";
        else if (levels->GetKind() != Kind::Signed && levels->GetKind() != Kind::Unsigned) {
          InvalidJSONParameter(request, u"levels", kFilesQueryInvalidValue);
          return false;
        }
      }
      if (!ids.empty()) {
        set.Reset();
        for (const UINT folder : ids)
          if (allowed(CRKWSACL::SACLSet::eFolders, folder) &&
              m_engine->GetFolderFiles(folder, own, subfolders) == kFilesQueryEngineOk)
            set |= own;
        result.Combine(set);
      }
    }

    if (const web::JsonValue* categories = FilesQueryGiven(query, "categories")) {
      if (!sectionIds(*categories, u"categories.id", ids)) return false;
      if (!ids.empty()) {
        bool modeAnd = true;
        if (const web::JsonValue* mode = FilesQueryMember(*categories, "mode"); mode && mode->GetKind() == Kind::String)
          modeAnd = FilesQueryText(*mode) == u"AND";
        set.Reset();
        bool any = false;
        for (const UINT category : ids)
          if (allowed(CRKWSACL::SACLSet::eCategories, category) &&
              m_engine->GetGroupFiles(category, own) == kFilesQueryEngineOk)
            FilesQueryMerge(set, own, any, modeAnd);
        result.Combine(set);
      }
    }

    if (const web::JsonValue* collections = FilesQueryGiven(query, "collections")) {
      if (!sectionIds(*collections, u"collections/ids", ids)) return false;
      if (!ids.empty()) {
        set.Reset();
        for (const UINT collection : ids)
          if (allowed(CRKWSACL::SACLSet::eCollections, collection) &&
              m_engine->CollectionManager().GetCollectionOids(static_cast<int>(collection), own, false))
            set |= own;
        result.Combine(set);
      }
    }

    if (const web::JsonValue* timeline = FilesQueryGiven(query, "timeline")) {
      if (!sectionIds(*timeline, u"timeline/ids", ids)) return false;
      if (!ids.empty()) {
        set.Reset();
        if (CRKTimeline* nodes = m_engine->Timeline())
          for (const UINT node : ids)
            if (allowed(CRKWSACL::SACLSet::eTimeline, node) && nodes->GetNodeFiles(static_cast<int>(node), own))
              set |= own;
        result.Combine(set);
      }
    }

    if (const web::JsonValue* keywords = FilesQueryGiven(query, "keywords")) {
      if (keywords->GetKind() != Kind::Array) {
        InvalidJSONParameter(request, u"keywords", kFilesQueryInvalidValue);
        return false;
      }
      std::vector<CString> texts;
      JSONArrayToStrings(*keywords, texts);  // a bad element ends the list
      if (!texts.empty()) {
        bool modeAnd = false;
        if (!modeOf(FilesQueryMember(query, "kwMode"), false, u"kwMode", modeAnd)) return false;
        const auto* cache = static_cast<const CRKWSKeywordCache*>(m_caches[eCacheKeyword].get());
        set.Reset();
        bool any = false;
        for (CString keyword : texts) {
          keyword.MakeUpper();
          if (!cache) break;
          const auto found = cache->FilesByKeyword().find(keyword);
          if (found != cache->FilesByKeyword().end()) FilesQueryMerge(set, found->second, any, modeAnd);
        }
        result.Combine(set);
      }
    }

    const web::JsonValue* ratingLabel = FilesQueryGiven(query, "ratingLabel");
    if (notObject(ratingLabel, u"ratingLabel")) return false;
    if (ratingLabel) {
      bool modeAnd = true;
      if (!modeOf(FilesQueryMember(*ratingLabel, "mode"), true, u"ratinglabel.mode", modeAnd)) return false;
      CRKCollectionManager& manager = m_engine->CollectionManager();
      std::vector<CString> ratings, labels;
      for (const auto& [name, texts] : {std::pair{"ratings", &ratings}, std::pair{"labels", &labels}}) {
        const web::JsonValue* array = FilesQueryGiven(*ratingLabel, name);
        if (!array) continue;
        if (array->GetKind() != Kind::Array) {
          InvalidJSONParameter(request, name[0] == 'r' ? u"ratings" : u"labels", u"Not an array.");
          return false;
        }
        JSONArrayToStrings(*array, *texts);  // a bad element ends the list
      }
      CBitVector rated, labelled;
      for (const CString& rating : ratings)
        if (const int collection = FilesQueryRatingCollection(VXCharConvert::StringToLong(rating.GetString()));
            collection != 0 && manager.GetCollectionOids(collection, own, false))
          rated |= own;
      for (const CString& label : labels) {
        const int collection = label.IsEmpty() ? static_cast<int>(CRKCollectionManager::eTypeLabelNone)
                                               : manager.GetCollection(CString(u"Label|") + label, false, false);
        if (collection != 0 && manager.GetCollectionOids(collection, own, false)) labelled |= own;
      }
      if (!ratings.empty() && !labels.empty()) {
        if (modeAnd)
          rated &= labelled;
        else
          rated |= labelled;
        result.Combine(rated);
      } else if (!ratings.empty()) {
        result.Combine(rated);
      } else if (!labels.empty()) {
        result.Combine(labelled);
      }
    }

    const web::JsonValue* search = FilesQueryGiven(query, "search");
    if (notObject(search, u"search")) return false;
    if (search) {
      const CBitVector within = result.first ? allFiles() : result.files;
      std::vector<UINT> scope;
      within.Convert(scope);
      const web::JsonValue* invert = FilesQueryMember(*search, "invert");
      const DWORD flags = invert && invert->GetKind() == Kind::Boolean && invert->Boolean()
                              ? static_cast<DWORD>(eQueryInvert)
                              : DWORD{0};
      bool searched = false;
      set.Reset();
      for (const auto& [name, type] : {std::pair{"filename", eQueryFileName}, std::pair{"metadata", eQueryMetadata},
                                       std::pair{"attributes", eQueryAttributes}}) {
        const web::JsonValue* kind = FilesQueryMember(*search, name);
        if (!kind || kind->GetKind() != Kind::Object) continue;
        searched = true;
        const web::JsonValue* regexp = FilesQueryMember(*kind, "regexp");
        const bool regExp = regexp && regexp->GetKind() == Kind::Boolean && regexp->Boolean();
        const web::JsonValue* pattern = FilesQueryMember(*kind, "pattern");
        if (!pattern || pattern->GetKind() != Kind::String || pattern->String().empty()) continue;
        CBitVector found;
        if (!Query(type, FilesQueryText(*pattern), regExp, scope, found, flags, request)) return false;
        set |= found;
      }
      if (searched) {
        // Metadata and attribute terms may find files outside the scope.
        set &= within;
        result.Combine(set);
      }
    }

    if (const web::JsonValue* filters = FilesQueryGiven(query, "filters")) {
      if (filters->GetKind() != Kind::Array) {
        InvalidJSONParameter(request, u"filters", kFilesQueryInvalidValue);
        return false;
      }
      auto* cache = static_cast<CRKWSGroupCache*>(m_caches[eCacheGroup].get());
      for (const web::JsonValue& filter : filters->Elements()) {
        if (filter.GetKind() != Kind::Object) continue;
        const web::JsonValue* tag = FilesQueryMember(filter, "tag");
        const web::JsonValue* elements = FilesQueryMember(filter, "elements");
        if (!tag || tag->GetKind() != Kind::String || !elements || elements->GetKind() != Kind::Array) {
          InvalidJSONParameter(request, u"filters", u"invalid tag or elements member.");
          return false;
        }
        const CString tagName = FilesQueryText(*tag);
        const CRKWSGroupCache::DataPtr data = cache ? cache->GetData(tagName, 0) : nullptr;
        if (!data) {
          InvalidJSONParameter(request, u"filters", CString(u"Unknown tag: ") + tagName);
          return false;
        }
        std::vector<CString> values;
        bool withoutValue = false;
        for (const web::JsonValue& element : elements->Elements())
          if (element.GetKind() == Kind::String) {
            values.push_back(FilesQueryText(element));
            withoutValue = withoutValue || values.back().IsEmpty();
          }
        bool modeAnd = false;
        if (!modeOf(FilesQueryMember(filter, "mode"), false, u"filters.mode", modeAnd)) return false;
        if (withoutValue) {
          set = allFiles();
          data->GetAllFiles(&own);
          std::vector<UINT> valued;
          own.Convert(valued);
          for (const UINT file : valued) set.Clear(file);
        } else {
          data->GetValueFiles(values, &set, modeAnd);
        }
        result.Combine(set);
      }
    }

    if (const web::JsonValue* fileSets = FilesQueryGiven(query, "fileSets");
        fileSets && fileSets->GetKind() == Kind::Array) {
      for (const web::JsonValue& fileSet : fileSets->Elements()) {
        if (fileSet.GetKind() != Kind::Object) continue;
        ids.clear();
        std::vector<CString> texts;
        if (const web::JsonValue* array = FilesQueryMember(fileSet, "id"); array && array->GetKind() == Kind::Array &&
                                                                           JSONArrayToStrings(*array, texts) &&
                                                                           !StringsToIds(texts, ids)) {
          OutOfRangeJSONParameter(request, u"id", u"One or more id values out of range or invalid.");
          return false;
        }
        if (const web::JsonValue* name = FilesQueryMember(fileSet, "idlist"); name && name->GetKind() == Kind::String) {
          std::vector<UINT> listed;
          if (ReadIDList(GetIDListKey(request, FilesQueryText(*name)), 0, listed)) ids = std::move(listed);
        }
        RestrictToAccess(access, ids, CRKWSACL::SACLSet::eFiles);
        if (ids.empty()) continue;
        result.Combine(CBitVector(ids));
      }
    }
    return true;
  };

  try {
    for (const CString& value : queries->values) {
      result.first = true;
      const std::string text = VXCharConvert::ToUTF8(value);
      web::JsonValue query;
      std::string error;
      if (!web::ParseJson(text, query, error) || query.GetKind() != Kind::Object) {
        CString reason;
        VXCharConvert::UTF8ToUnicode(error, reason);
        InvalidJSONParameter(request, u"query", CString(kFilesQueryInvalidJSON) + reason);
        return true;
      }
      if (!evaluate(query)) return true;
    }
  } catch (...) {
    // Logged with its name and place; the client learns only that its query failed.
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    InvalidJSONParameter(request, u"query", u"Invalid JSON object or other parameter invalid.");
    return true;
  }
  if (filesRestricted) result.files &= access.Files;
  std::vector<UINT> files;
  result.files.Convert(files);
  std::shared_ptr<VXJSONNode> target = root;
  if (!JSONFiles(request, files, target, 0, 0, false)) return true;
  if (m_settings.DebugLevel > 0) JSONDebugInfo(request, root, start);
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}
