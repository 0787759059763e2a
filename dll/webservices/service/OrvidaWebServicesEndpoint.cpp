// The frame every data endpoint answers in. The rest of the object is in
// OrvidaWebServices.cpp.
#include <memory>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"

bool COrvidaWebServices::AnswerDataRequest(CRKWSRequestInfo* request, const char16_t* handlerName,
                                           const DataReplyFill& fill) {
  CTZLogfileMethodTracker tracker(m_log, 10, handlerName, __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  if (!ValidateSession(request, true)) return true;
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  if (!fill(root)) return true;
  if (m_settings.DebugLevel > 0) JSONDebugInfo(request, root, start);
  // A read-only catalogue cannot change under a cached reply; any other may.
  return request->SendResponse(root->AsStringUTF8(), !ReadOnly(), "application/json", "UTF-8", 200);
}
