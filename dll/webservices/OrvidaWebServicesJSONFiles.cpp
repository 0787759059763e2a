// The file records of every reply that answers with files, with the list
// options a request may give. The rest of the object is in
// OrvidaWebServices.cpp.
#include <memory>
#include <vector>

#include "webservices/OrvidaWebServices.h"
#include "webservices/RKWSRequestInfo.h"
#include "webservices/VXJSONNode.h"

bool COrvidaWebServices::JSONFiles(CRKWSRequestInfo* request, const std::vector<UINT>& fileIds,
                                   std::shared_ptr<VXJSONNode>& reply, UINT containerId, int containerStore,
                                   bool keepOrder) {
  (void)request;
  (void)containerId;
  (void)containerStore;
  (void)keepOrder;
  reply->AddElement(std::make_shared<VXJSONNode>(u"files", fileIds));
  reply->AddElement(std::make_shared<VXJSONNode>(u"hiddenByStacks", UINT(0)));
  return true;
}
