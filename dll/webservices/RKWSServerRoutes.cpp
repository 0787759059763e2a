// The route tables of the service map, in the order the server reads them
// (RKWSServer.cpp). A route joins its table together with its handler: a
// path without one is unknown and answered 400 with code 1101, which tells
// a client more than a handler that could only fail.
#include <array>

#include "webservices/OrvidaWebServices.h"
#include "webservices/RKWSServer.h"

namespace {

constexpr std::array<SService, 2> kRoutesAdmin{{
    // maintenance mode
    // the database diagnosis
    {&COrvidaWebServices::HandlerGET_AdminDBDiag, u"GET", u"admin/db/diagnosis", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerPOST_AdminDBDiag, u"POST", u"admin/db/diagnosis", u"v1", SService::eMaintenance},
}};
constexpr std::array<SService, 0> kRoutesSystem{};        // discover, info, system messages, statistics, downloads
constexpr std::array<SService, 0> kRoutesLabels{};        // label information, keywords
constexpr std::array<SService, 0> kRoutesFolders{};
constexpr std::array<SService, 3> kRoutesFiles{{
    {&COrvidaWebServices::HandlerGET_Files, u"GET", u"files", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FilesRelations, u"GET", u"files/relations", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FilesMetadata, u"GET", u"files/metadata", u"v1", 0},
}};
constexpr std::array<SService, 0> kRoutesCategories{};
constexpr std::array<SService, 0> kRoutesCollections{};
constexpr std::array<SService, 0> kRoutesTimelineNodes{};
constexpr std::array<SService, 0> kRoutesAttributes{};
constexpr std::array<SService, 0> kRoutesVariables{};
constexpr std::array<SService, 3> kRoutesSearch{{
    // the filters
    {&COrvidaWebServices::HandlerGET_SearchFN, u"GET", u"search/filename", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_SearchMD, u"GET", u"search/metadata", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_SearchAttributes, u"GET", u"search/attributes", u"v1", 0},
}};
constexpr std::array<SService, 0> kRoutesIDLists{};
constexpr std::array<SService, 2> kRoutesSessions{{
    {&COrvidaWebServices::HandlerPOST_Authenticate, u"POST", u"authenticate", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerPOST_TerminateSession, u"POST", u"logoff", u"v1", SService::eMaintenance},
}};
constexpr std::array<SService, 0> kRoutesData{};

}  // namespace

std::vector<CRKWSServer::Table> CRKWSServer::ServiceTables() {
  return {kRoutesAdmin,   kRoutesSystem,      kRoutesLabels,        kRoutesFolders,    kRoutesFiles,
          kRoutesCategories, kRoutesCollections, kRoutesTimelineNodes, kRoutesAttributes, kRoutesVariables,
          kRoutesSearch,  kRoutesIDLists,     kRoutesSessions,      kRoutesData};
}
