// The history events of one file in its record of a files reply. The rest
// of the object is in OrvidaWebServices.cpp.
#include <memory>

#include "webservices/OrvidaWebServices.h"
#include "webservices/RKWSRequestInfo.h"
#include "webservices/VXJSONNode.h"

bool COrvidaWebServices::JSONFileHistory(CRKWSRequestInfo* request, UINT fileId,
                                         std::shared_ptr<VXJSONNode>& fileNode) {
  (void)request;
  (void)fileId;
  fileNode->AddElement(std::make_shared<VXJSONNode>(u"history", VXJSONNode::TypeArray));
  return true;
}
