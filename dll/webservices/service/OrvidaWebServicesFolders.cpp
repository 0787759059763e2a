// GET /v1/folders and GET /v1/folders/files: the folder records of a
// selection, and each selected folder with the records of its own files.
// The records come from JSONFolder (OrvidaWebServicesJSONTrees.cpp) and
// JSONFiles (OrvidaWebServicesJSONFiles.cpp); the rest of the object is in
// OrvidaWebServices.cpp.
//
// Every folder id here has passed the session's access set in
// ParseFolderOids, and every file id passes it before JSONFiles sees it.
// A selected folder the engine cannot read is left out without an error.
#include <memory>
#include <vector>

#include "base/VXStringHelper.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/WinString.h"

namespace {

constexpr DWORD kFoldersEngineOk = 10001;
// The blob store of the folders' manual file orders.
constexpr int kFoldersOrderStore = 6;

}  // namespace

bool COrvidaWebServices::HandlerGET_Folders(CRKWSRequestInfo* request) {
  return AnswerDataRequest(
      request, u"COrvidaWebServices::HandlerGET_Folders", [&](const std::shared_ptr<VXJSONNode>& root) {
        std::vector<UINT> folders;
        if (!ParseFolderOids(request, folders)) return false;
        CRKSorter(m_engine).SortFolders(folders, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate);
        auto list = std::make_shared<VXJSONNode>(u"folders", VXJSONNode::TypeArray);
        for (const UINT folder : folders) JSONFolder(request, folder, list, 0);
        root->AddElement(list);
        return true;
      });
}

bool COrvidaWebServices::HandlerGET_FoldersFiles(CRKWSRequestInfo* request) {
  return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_FoldersFiles",
                           [&](const std::shared_ptr<VXJSONNode>& root) {
                             std::vector<UINT> folders;
                             if (!ParseFolderOids(request, folders)) return false;
                             auto list = std::make_shared<VXJSONNode>(u"folders", VXJSONNode::TypeArray);
                             for (const UINT folder : folders)
                               if (!AddFolderWithFiles(request, folder, list)) return false;
                             root->AddElement(list);
                             return true;
                           });
}

bool COrvidaWebServices::AddFolderWithFiles(CRKWSRequestInfo* request, UINT folderId,
                                            const std::shared_ptr<VXJSONNode>& list) {
  CRKFolder5 folder;
  if (m_engine->GetFolder(folderId, &folder) != kFoldersEngineOk) return true;
  auto object = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  object->AddElement(std::make_shared<VXJSONNode>(u"id", folderId));
  object->AddElement(std::make_shared<VXJSONNode>(u"path", rkws::ClientPath(folder.URI().WindowsPath())));
  object->AddElement(std::make_shared<VXJSONNode>(u"name", rkws::ClientPath(folder.URI().LastName())));
  std::vector<UINT> files = folder.Files();
  RestrictToSession(request, files, CRKWSACL::SACLSet::eFiles);
  if (!JSONFiles(request, files, object, folderId, kFoldersOrderStore, false)) return false;
  list->AddElement(object);
  return true;
}
