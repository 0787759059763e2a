// GET /v1/categories, /v1/collections and /v1/timelinenodes with their
// "/files" twins: the records of the selected categories, collections and
// timeline nodes, and each selected one with the records of its files. The
// records come from the tree builders (OrvidaWebServicesJSONTrees.cpp) and
// JSONFiles (OrvidaWebServicesJSONFiles.cpp); the rest of the object is in
// OrvidaWebServices.cpp.
//
// Every id here has passed the session's access set in its parser, and
// every file id passes it before JSONFiles sees it. A selected object the
// engine cannot read is left out without an error.
#include <memory>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/WinString.h"

namespace {

// The result that GetGroup and Calculate give for success; the code below treats every other value
// as failure.
constexpr DWORD kCategoriesEngineOk = 10001;
// The blob stores of the manual file orders of each kind of container.
constexpr int kCategoriesOrderStore = 7;
constexpr int kCollectionsOrderStore = 12;
constexpr int kTimelineOrderStore = 13;

}  // namespace

// The ids are parsed, sorted, and then handed one by one to JSONCategory, which receives the
// shared list. The list joins the root last, so a refused parameter leaves the root without a
// "categories" member.
bool COrvidaWebServices::HandlerGET_Categories(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_Categories", [&](const std::shared_ptr<VXJSONNode>& root) {
        std::vector<UINT> categories;
        if (!ParseCategoryOids(request, categories)) return false;
        // Sorts the ids in place before any node is built, because the order of the array follows
        // the order of this loop. The collection and timeline handlers do no such sorting and keep
        // the order their parser delivers.
        CRKSorter(m_engine).SortGroups(categories, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate,
                                       false);
        auto list = std::make_shared<VXJSONNode>(u"categories", VXJSONNode::TypeArray);
        for (const UINT category : categories) JSONCategory(request, category, list, 0);
        root->AddElement(list);
        return true;
      });
}

bool COrvidaWebServices::HandlerGET_CategoriesFiles(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_CategoriesFiles", [&](const std::shared_ptr<VXJSONNode>& root) {
        std::vector<UINT> categories;
        if (!ParseCategoryOids(request, categories)) return false;
        // The default is the calculated file set. The result of GetParam is not checked, so this
        // initial value matters when the parameter is not sent.
        bool direct = false;
        request->GetParam(u"direct", direct);
        auto list = std::make_shared<VXJSONNode>(u"categories", VXJSONNode::TypeArray);
        for (const UINT categoryId : categories) {
          // Declared inside the loop so that each category is read into a fresh object and nothing
          // carries over from the one before.
          CRKGroup5 category;
          if (m_engine->GetGroup(categoryId, &category) != kCategoriesEngineOk) continue;
          std::vector<UINT> files;
          // With direct set, the files come from the category's own set; otherwise Calculate works
          // them out against the catalog.
          if (direct) {
            category.Files().Convert(files);
          } else if (category.Calculate(m_engine->Catalog(), files) != kCategoriesEngineOk) {
            // A failed calculation may have left part of a result, so it is dropped. The category
            // still appears, with no files, unlike one that GetGroup cannot read, which is skipped
            // altogether.
            files.clear();
          }
          CString path;
          m_engine->GetFullGroupName(categoryId, path);
          // The name and path are written right after the id. A false answer ends the whole
          // request: the entries built so far are in list, which has not been added to the root
          // yet.
          if (!AddContainerWithFiles(request, categoryId, kCategoriesOrderStore, std::move(files),
                                     {{u"name", category.Name()}, {u"path", path}}, list))
            return false;
        }
        root->AddElement(list);
        return true;
      });
}

// Same course as the categories handler without the sorting step; the ids are cast because
// JSONCollection takes an int.
bool COrvidaWebServices::HandlerGET_Collections(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_Collections", [&](const std::shared_ptr<VXJSONNode>& root) {
        std::vector<UINT> collections;
        if (!ParseCollectionOids(request, collections)) return false;
        auto list = std::make_shared<VXJSONNode>(u"collections", VXJSONNode::TypeArray);
        for (const UINT collection : collections) JSONCollection(request, static_cast<int>(collection), list, 0);
        root->AddElement(list);
        return true;
      });
}

bool COrvidaWebServices::HandlerGET_CollectionsFiles(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_CollectionsFiles", [&](const std::shared_ptr<VXJSONNode>& root) {
        std::vector<UINT> collections;
        if (!ParseCollectionOids(request, collections)) return false;
        auto list = std::make_shared<VXJSONNode>(u"collections", VXJSONNode::TypeArray);
        for (const UINT collection : collections) {
          std::vector<UINT> files;
          // Only a false answer skips the collection. One that is read successfully but holds no
          // files goes on to AddContainerWithFiles with an empty list.
          if (!m_engine->CollectionManager().GetCollectionOids(static_cast<int>(collection), files, false)) continue;
          // No extra keys are given, so the entry has just its id ahead of what JSONFiles adds.
          if (!AddContainerWithFiles(request, collection, kCollectionsOrderStore, std::move(files), {}, list))
            return false;
        }
        root->AddElement(list);
        return true;
      });
}

// Every parsed node is passed to JSONTimelineNode with the same list, in the parser's order.
bool COrvidaWebServices::HandlerGET_TimeLineNodes(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_TimeLineNodes", [&](const std::shared_ptr<VXJSONNode>& root) {
        std::vector<UINT> nodes;
        if (!ParseTimelineOids(request, nodes)) return false;
        auto list = std::make_shared<VXJSONNode>(u"nodes", VXJSONNode::TypeArray);
        for (const UINT node : nodes) JSONTimelineNode(request, static_cast<int>(node), list, 0);
        root->AddElement(list);
        return true;
      });
}

bool COrvidaWebServices::HandlerGET_TimeLineNodesFiles(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_TimeLineNodesFiles", [&](const std::shared_ptr<VXJSONNode>& root) {
        std::vector<UINT> nodes;
        if (!ParseTimelineOids(request, nodes)) return false;
        auto list = std::make_shared<VXJSONNode>(u"nodes", VXJSONNode::TypeArray);
        // Fetched once for all nodes and may be null. The test is inside the loop, so without a
        // timeline every node is skipped and the reply carries an empty "nodes" array instead of
        // an error.
        CRKTimeline* timeline = m_engine->Timeline();
        for (const UINT nodeId : nodes) {
          CBitVector set;
          if (!timeline || !timeline->GetNodeFiles(static_cast<int>(nodeId), set)) continue;
          std::vector<UINT> files;
          // The timeline delivers a bit vector, while the access check and JSONFiles work on a
          // list of ids.
          set.Convert(files);
          if (!AddContainerWithFiles(request, nodeId, kTimelineOrderStore, std::move(files), {}, list)) return false;
        }
        root->AddElement(list);
        return true;
      });
}

// The common last step of the three "/files" handlers. The file list is taken by value, so it can
// be narrowed here without touching the caller's data; store selects the manual file order that
// belongs to this kind of container.
bool COrvidaWebServices::AddContainerWithFiles(CRKWSRequestInfo* request, UINT containerId, int store,
                                               std::vector<UINT> files,
                                               const std::vector<std::pair<const char16_t*, CString>>& keys,
                                               const std::shared_ptr<VXJSONNode>& list) {
  auto object = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  object->AddElement(std::make_shared<VXJSONNode>(u"id", containerId));
  for (const auto& [key, value] : keys) object->AddElement(std::make_shared<VXJSONNode>(key, value));
  // Access to a container does not imply access to its files, so the list is cut down first. If a
  // container holds 3, 5 and 9 and the session may see 3 and 9, JSONFiles is given 3 and 9.
  RestrictToSession(request, files, CRKWSACL::SACLSet::eFiles);
  if (!JSONFiles(request, files, object, containerId, store, false)) return false;
  // Appended only after JSONFiles has succeeded, so the list never holds a half-filled entry.
  list->AddElement(object);
  return true;
}
