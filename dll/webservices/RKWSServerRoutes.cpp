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
constexpr std::array<SService, 2> kRoutesFiles{{
    {&COrvidaWebServices::HandlerGET_Files, u"GET", u"files", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FilesRelations, u"GET", u"files/relations", u"v1", 0},
}};
constexpr std::array<SService, 0> kRoutesCategories{};
constexpr std::array<SService, 0> kRoutesCollections{};
constexpr std::array<SService, 0> kRoutesTimelineNodes{};
constexpr std::array<SService, 0> kRoutesAttributes{};
constexpr std::array<SService, 0> kRoutesVariables{};
constexpr std::array<SService, 0> kRoutesSearch{};        // filters and the searches
constexpr std::array<SService, 7> kRoutesIDLists{{
    {&COrvidaWebServices::HandlerGET_IDList, u"GET", u"idlist", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_LoadIDList, u"GET", u"idlist/load", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_ValidateIDList, u"GET", u"idlist/validate", u"v1", 0},
    {&COrvidaWebServices::HandlerPOST_IDList, u"POST", u"idlist", u"v1", 0},
    {&COrvidaWebServices::HandlerPOST_SaveIDList, u"POST", u"idlist/save", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_IDListSize, u"GET", u"idlist/size", u"v1", 0},
    {&COrvidaWebServices::HandlerDELETE_IDList, u"DELETE", u"idlist", u"v1", 0},
}};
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
