// GET /v1/variables and /v1/filters: a client's template expanded once per
// selected file, and the names of the saved filters a file list takes in
// its "filters" parameter. The rest of the object is in
// OrvidaWebServices.cpp.
#include <memory>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/OrvidaWebServicesVariableExpander.h"
#include "win32/WinString.h"

// The engine's variable functions that look beyond the catalogued file:
// the preview cache's file name tells a server path and asks the disk for a
// file other than the one listed.
bool COrvidaWebServices::VariableTemplateAllowed(const CString& text) {
  static const char16_t* const refused[] = {u"CACHEFILENAME"};
  CString upper = text;
  upper.MakeUpper();
  for (const char16_t* name : refused)
    if (upper.Find(name) >= 0) return false;
  return true;
}

bool COrvidaWebServices::HandlerGET_Variables(CRKWSRequestInfo* request) {
  return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_Variables",
                           [&](const std::shared_ptr<VXJSONNode>& root) {
                             CString text;
                             if (!request->GetParam(u"var", text)) {
                               InvalidJSONParameter(request, u"var", u"The var parameter is missing or invalid.");
                               return false;
                             }
                             std::vector<UINT> files;
                             if (!ParseFileOids(request, files, nullptr)) return false;
                             COrvidaWebServicesVariableExpander expander(m_engine);
                             for (const UINT file : files) {
                               expander.SetFile(file);
                               // The member repeats: one "file" per id, in their order.
                               auto node = std::make_shared<VXJSONNode>(u"file", VXJSONNode::TypeObject);
                               node->AddElement(std::make_shared<VXJSONNode>(u"id", file));
                               CString out;
                               if (expander.Expand(text, out, false))
                                 node->AddElement(std::make_shared<VXJSONNode>(u"result", out));
                               root->AddElement(node);
                             }
                             return true;
                           });
}

bool COrvidaWebServices::HandlerGET_Filters(CRKWSRequestInfo* request) {
  return AnswerDataRequest(request, u"COrvidaWebServices::HandlerGET_Filters",
                           [&](const std::shared_ptr<VXJSONNode>& root) {
                             CRKQueryStack stack;
                             // Stored filters that cannot be read list none.
                             if (CRKQueryManager* manager = m_engine->QueryManager()) manager->GetQueries(stack);
                             std::vector<CString> names;
                             for (const CRKQuery* query : stack)
                               if (query) names.push_back(query->Name());
                             root->AddElement(std::make_shared<VXJSONNode>(u"filters", names));
                             return true;
                           });
}
