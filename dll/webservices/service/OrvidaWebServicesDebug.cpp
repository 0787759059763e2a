// The debug block of the replies. The rest of the object is in
// OrvidaWebServices.cpp.
#include <memory>
#include <vector>

#include "base/VXLI.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

using DebugNodePtr = std::shared_ptr<VXJSONNode>;

// Clients must name parameters in lower case; the tag, relation-tag and
// variable parameters carry names of the catalogue's own and may not be.
bool DebugIsInvalidName(const CString& name) {
  CString lower = name;
  lower.MakeLower();
  if (lower == name) return false;
  for (const char16_t* prefix : {u"tag", u"rtag", u"var"})
    if (name.view().starts_with(prefix)) return false;
  return true;
}

DebugNodePtr DebugInvalidNames(const CRKWSRequestInfo::ParamMap& params) {
  std::vector<CString> names;  // the map's order is the ordinal order
  for (const auto& entry : params)
    if (DebugIsInvalidName(entry.first)) names.push_back(entry.first);
  return names.empty() ? nullptr : std::make_shared<VXJSONNode>(u"invalidParameterNames", names);
}

DebugNodePtr DebugParameters(const CRKWSRequestInfo::ParamMap& params) {
  auto list = std::make_shared<VXJSONNode>(u"parameters", VXJSONNode::TypeArray);
  for (const auto& [name, values] : params) {
    auto item = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    item->AddElement(std::make_shared<VXJSONNode>(u"name", name));
    item->AddElement(std::make_shared<VXJSONNode>(u"values", values.values));
    list->AddElement(item);
  }
  return list;
}

DebugNodePtr DebugHeaders(const CRKWSRequestInfo::HeaderMap& headers) {
  auto list = std::make_shared<VXJSONNode>(u"headers", VXJSONNode::TypeArray);
  for (const auto& [name, value] : headers) {
    auto item = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    item->AddElement(std::make_shared<VXJSONNode>(u"name", name));
    item->AddElement(std::make_shared<VXJSONNode>(u"value", value));
    list->AddElement(item);
  }
  return list;
}

void DebugAddRequest(VXJSONNode& debug, const CRKWSRequestInfo& request) {
  debug.AddElement(std::make_shared<VXJSONNode>(u"uri", request.URI()));
  debug.AddElement(std::make_shared<VXJSONNode>(u"queryString", request.QueryString()));
  debug.AddElement(std::make_shared<VXJSONNode>(u"requestMethod", request.RequestMethod()));
  debug.AddElement(std::make_shared<VXJSONNode>(u"remoteIP", request.RemoteIP()));
  debug.AddElement(std::make_shared<VXJSONNode>(u"remotePort", request.RemotePort()));
  debug.AddElement(std::make_shared<VXJSONNode>(u"ssl", request.IsSSL()));
  debug.AddElement(DebugParameters(request.Params()));
  debug.AddElement(DebugHeaders(request.Headers()));
}

}  // namespace

void COrvidaWebServices::JSONDebugInfo(CRKWSRequestInfo* request, const std::shared_ptr<VXJSONNode>& root,
                                       unsigned __int64 startTick) const {
  const LONG level = m_settings.DebugLevel;
  if (level == 0 || !root) return;
  auto debug = std::make_shared<VXJSONNode>(u"debug", VXJSONNode::TypeObject);
  if (level >= 1) {
    // The tick count wraps after 49.7 days; the low 32 bits still give the
    // right difference for any request shorter than that.
    if (startTick != 0) {
      const DWORD elapsed = TickCount() - static_cast<DWORD>(startTick);
      debug->AddElement(std::make_shared<VXJSONNode>(u"runtime", VXLI::Format(u"%lums", elapsed)));
    }
    if (request)
      if (auto names = DebugInvalidNames(request->Params())) debug->AddElement(names);
  }
  if (level >= 2 && request) DebugAddRequest(*debug, *request);
  root->AddElement(debug);
}
