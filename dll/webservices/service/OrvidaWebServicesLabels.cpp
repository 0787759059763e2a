// GET /v1/labelinfo, /v1/keywords/topn and /v1/keywords/search: the label
// definitions and the keywords a client shows and picks from. The rest of
// the object is in OrvidaWebServices.cpp.
//
// None of them reads the session's access set: the vocabulary is the
// catalogue's as a whole, so a restricted session also reads the keywords
// of files it may not see (never the files themselves).
#include <algorithm>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "webservices/caches/RKWSKeywordCache.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/WinString.h"

namespace {

// Three read-only handlers build a JSON tree inside the callback they hand to AnswerDataRequest.
// The label handler reads its definitions from the engine at each call and sorts them, while the
// two keyword handlers query the shared keyword cache and turn each hit into the same three-member
// object. Top-N records bring their file count with them; search hits do not, so the count is
// looked up in the cache for each one.
constexpr __int64 kLabelsTopNDefault = 10;
constexpr __int64 kLabelsTopNMost = 1000;
constexpr __int64 kLabelsSearchLimitDefault = 50;
constexpr DWORD kLabelsHasColor = 0x1;

// The low byte of the colour is printed first, so 0x00336699 becomes "#996633". A label without
// the colour flag gives an empty string, which the caller still sends as its "color" member.
CString LabelsColorText(const CRKEngine5::SLabelDef& label) {
  CString text;
  if ((label.Flags & kLabelsHasColor) == 0) return text;
  const auto rgb = static_cast<DWORD>(label.Color);
  text.Format(u"#%02x%02x%02x", static_cast<UINT>(rgb & 0xFF), static_cast<UINT>((rgb >> 8) & 0xFF),
              static_cast<UINT>((rgb >> 16) & 0xFF));
  return text;
}

std::shared_ptr<VXJSONNode> LabelsKeywordNode(const CString& keyword, const CString& leaf, UINT count) {
  auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  node->AddElement(std::make_shared<VXJSONNode>(u"kw", keyword));
  node->AddElement(std::make_shared<VXJSONNode>(u"leaf", leaf));
  node->AddElement(std::make_shared<VXJSONNode>(u"count", count));
  return node;
}

// The number of files the cache holds for the keyword (compared in upper case).
UINT LabelsKeywordFiles(const CRKWSKeywordCache& cache, const CString& keyword) {
  // The lookup works on an upper-case copy, so "Paris" is sought as "PARIS" while the reply keeps
  // the keyword's own spelling. This relies on the cache's keys being upper case too. A keyword
  // without an entry counts as 0 files.
  CString upper = keyword;
  upper.MakeUpper();
  const auto found = cache.FilesByKeyword().find(upper);
  return found == cache.FilesByKeyword().end() ? 0 : found->second.Count();
}

}  // namespace

bool COrvidaWebServices::HandlerGET_XMPLabelInfo(CRKWSRequestInfo* request) {
  return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_XMPLabelInfo",
                           [&](const std::shared_ptr<VXJSONNode>& root) {
                             std::vector<CRKEngine5::SLabelDef> labels = m_engine->XMPGetLabelDefs();
                             // Sorting touches the local vector only. The stable sort leaves
                             // labels of equal name in the order the engine gave them, so repeated
                             // calls list them alike.
                             std::stable_sort(labels.begin(), labels.end(),
                                              [](const auto& a, const auto& b) { return a.Name.Compare(b.Name) < 0; });
                             auto list = std::make_shared<VXJSONNode>(u"labels", VXJSONNode::TypeArray);
                             for (const CRKEngine5::SLabelDef& label : labels) {
                               auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
                               node->AddElement(std::make_shared<VXJSONNode>(u"name", label.Name));
                               node->AddElement(std::make_shared<VXJSONNode>(u"color", LabelsColorText(label)));
                               list->AddElement(node);
                             }
                             root->AddElement(list);
                             return true;
                           });
}

bool COrvidaWebServices::HandlerGET_KeywordsTopN(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_KeywordsTopN", [&](const std::shared_ptr<VXJSONNode>& root) {
        __int64 n = kLabelsTopNDefault;
        if (request->HasParam(u"n")) {
          request->GetParam(u"n", n);
          // The range is enforced before the cast to size_t below: 0 or -5 becomes 1 and 5000
          // becomes 1000. Without the lower bound a negative number would turn into a huge
          // unsigned count.
          n = std::clamp<__int64>(n, 1, kLabelsTopNMost);
        }
        std::vector<CRKWSKeywordCache::SKeywordCount> top;
        // The cast is unchecked, so the eCacheKeyword slot must hold a CRKWSKeywordCache.
        // HandlerGET_KeywordsSearch depends on the same rule.
        static_cast<const CRKWSKeywordCache*>(m_caches[eCacheKeyword].get())->GetTopN(static_cast<size_t>(n), top);
        auto list = std::make_shared<VXJSONNode>(u"result", VXJSONNode::TypeArray);
        for (const auto& record : top) list->AddElement(LabelsKeywordNode(record.Keyword, record.Leaf, record.Count));
        root->AddElement(list);
        return true;
      });
}

bool COrvidaWebServices::HandlerGET_KeywordsSearch(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_KeywordsSearch", [&](const std::shared_ptr<VXJSONNode>& root) {
        CString pattern;
        // An absent pattern and an empty one are refused alike. The error reply is sent here, and
        // the callback returns false with nothing added to root.
        if (!request->GetParam(u"pattern", pattern) || pattern.IsEmpty()) {
          InvalidJSONParameter(request, u"pattern", u"The pattern parameter is missing.");
          return false;
        }
        // The result of GetParam is not looked at, so the variable needs a defined value
        // beforehand.
        bool leafOnly = false;
        request->GetParam(u"searchleaf", leafOnly);
        __int64 limit = kLabelsSearchLimitDefault;
        if (request->HasParam(u"limit")) request->GetParam(u"limit", limit);
        const auto& cache = *static_cast<const CRKWSKeywordCache*>(m_caches[eCacheKeyword].get());
        std::vector<CRKWSKeywordCache::SKeywordEntry> found;
        // The limit is applied inside the search, so the count lookups below run only for entries
        // that will be sent.
        cache.Find(found, pattern, leafOnly, static_cast<DWORD>(limit));
        auto list = std::make_shared<VXJSONNode>(u"result", VXJSONNode::TypeArray);
        for (const auto& entry : found)
          list->AddElement(LabelsKeywordNode(entry.Keyword, entry.Leaf, LabelsKeywordFiles(cache, entry.Keyword)));
        root->AddElement(list);
        return true;
      });
}
