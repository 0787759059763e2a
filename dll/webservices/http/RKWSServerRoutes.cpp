// The route tables of the service map, in the order the server reads them
// (RKWSServer.cpp). A route joins its table together with its handler: a
// path without one is unknown and answered 400 with code 1101, which tells
// a client more than a handler that could only fail.
#include <array>

#include "webservices/http/RKWSServer.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

// The array size is written by hand: a row too many does not compile, but a row too few does, and
// leaves an empty record with a null handler and null texts, so change the number with the rows.
// The rows here carry eMaintenance because the dispatcher closes routes without it while
// maintenance mode is on; the maintenancemode POST would then be refused in the very mode it deals
// with. The diagnosis path stands twice, which is allowed because the method is part of the map
// key.
constexpr std::array<SService, 3> kRoutesAdmin{{
    {&COrvidaWebServices::HandlerPOST_AdminMaintenanceMode, u"POST", u"admin/maintenancemode", u"v1",
     SService::eMaintenance},
    // the database diagnosis
    {&COrvidaWebServices::HandlerGET_AdminDBDiag, u"GET", u"admin/db/diagnosis", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerPOST_AdminDBDiag, u"POST", u"admin/db/diagnosis", u"v1", SService::eMaintenance},
}};
// Discover and info have an empty version list, so a client can call them before it knows a
// version. The file download is the one row here with flags 0: it closes in maintenance mode while
// state, messages and statistics still answer.
constexpr std::array<SService, 8> kRoutesSystem{{
    {&COrvidaWebServices::HandlerGET_Discover, u"GET", u"discover", u"", SService::eMaintenance},
    {&COrvidaWebServices::HandlerGET_Info, u"GET", u"info", u"", SService::eMaintenance},
    {&COrvidaWebServices::HandlerGET_SystemMessages, u"GET", u"sysmessages", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerPOST_SystemMessagesClear, u"POST", u"sysmessages/clear", u"v1",
     SService::eMaintenance},
    {&COrvidaWebServices::HandlerGET_Stats, u"GET", u"statistics", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerGET_SessionState, u"GET", u"sessionstate", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerGET_DownloadFile, u"GET", u"download/file", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_MaintenanceMode, u"GET", u"maintenancemode", u"v1", SService::eMaintenance},
}};
// Flags 0 closes a route in maintenance mode. This holds for every row from here down to the id
// lists.
constexpr std::array<SService, 3> kRoutesLabels{{
    {&COrvidaWebServices::HandlerGET_XMPLabelInfo, u"GET", u"labelinfo", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_KeywordsTopN, u"GET", u"keywords/topn", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_KeywordsSearch, u"GET", u"keywords/search", u"v1", 0},
}};
// Each path is a key of its own in the map, so folders/files needs its row beside folders.
constexpr std::array<SService, 2> kRoutesFolders{{
    {&COrvidaWebServices::HandlerGET_Folders, u"GET", u"folders", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FoldersFiles, u"GET", u"folders/files", u"v1", 0},
}};
// Paths start without "/" because the key supplies it: files under v1 becomes GET:/v1/files, while
// "/files" would become GET:/v1//files.
constexpr std::array<SService, 6> kRoutesFiles{{
    {&COrvidaWebServices::HandlerGET_Files, u"GET", u"files", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FilesRelations, u"GET", u"files/relations", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FilesMetadata, u"GET", u"files/metadata", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FilesQuery, u"GET", u"files/query", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FilesImage, u"GET", u"files/image", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_FilesGroups, u"GET", u"files/groups", u"v1", 0},
}};
constexpr std::array<SService, 2> kRoutesCategories{{
    {&COrvidaWebServices::HandlerGET_Categories, u"GET", u"categories", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_CategoriesFiles, u"GET", u"categories/files", u"v1", 0},
}};
constexpr std::array<SService, 2> kRoutesCollections{{
    {&COrvidaWebServices::HandlerGET_Collections, u"GET", u"collections", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_CollectionsFiles, u"GET", u"collections/files", u"v1", 0},
}};
constexpr std::array<SService, 2> kRoutesTimelineNodes{{
    {&COrvidaWebServices::HandlerGET_TimeLineNodes, u"GET", u"timelinenodes", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_TimeLineNodesFiles, u"GET", u"timelinenodes/files", u"v1", 0},
}};
constexpr std::array<SService, 2> kRoutesAttributes{{
    {&COrvidaWebServices::HandlerGET_AttributesSchema, u"GET", u"attributes/schema", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_Attributes, u"GET", u"attributes", u"v1", 0},
}};
constexpr std::array<SService, 1> kRoutesVariables{{
    {&COrvidaWebServices::HandlerGET_Variables, u"GET", u"variables", u"v1", 0},
}};
constexpr std::array<SService, 4> kRoutesSearch{{
    {&COrvidaWebServices::HandlerGET_Filters, u"GET", u"filters", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_SearchFN, u"GET", u"search/filename", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_SearchMD, u"GET", u"search/metadata", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_SearchAttributes, u"GET", u"search/attributes", u"v1", 0},
}};
// Three rows share the path idlist and differ by method alone: GET:/v1/idlist, POST:/v1/idlist and
// DELETE:/v1/idlist. The map holds one record per key, so two rows equal in method, version and
// path could not both be reached.
constexpr std::array<SService, 7> kRoutesIDLists{{
    {&COrvidaWebServices::HandlerGET_IDList, u"GET", u"idlist", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_LoadIDList, u"GET", u"idlist/load", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_ValidateIDList, u"GET", u"idlist/validate", u"v1", 0},
    {&COrvidaWebServices::HandlerPOST_IDList, u"POST", u"idlist", u"v1", 0},
    {&COrvidaWebServices::HandlerPOST_SaveIDList, u"POST", u"idlist/save", u"v1", 0},
    {&COrvidaWebServices::HandlerGET_IDListSize, u"GET", u"idlist/size", u"v1", 0},
    {&COrvidaWebServices::HandlerDELETE_IDList, u"DELETE", u"idlist", u"v1", 0},
}};
// Both stay open in maintenance mode, so clients can still log on and off while the content routes
// are closed.
constexpr std::array<SService, 2> kRoutesSessions{{
    {&COrvidaWebServices::HandlerPOST_Authenticate, u"POST", u"authenticate", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerPOST_TerminateSession, u"POST", u"logoff", u"v1", SService::eMaintenance},
}};
// Unlike the other content tables these rows stay open in maintenance mode, POST and DELETE
// included, so their handlers must expect to run during it.
constexpr std::array<SService, 4> kRoutesData{{
    {&COrvidaWebServices::HandlerGET_Data, u"GET", u"data", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerGET_DataList, u"GET", u"data/list", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerPOST_Data, u"POST", u"data", u"v1", SService::eMaintenance},
    {&COrvidaWebServices::HandlerDELETE_Data, u"DELETE", u"data", u"v1", SService::eMaintenance},
}};

}  // namespace

// A table missing from this list compiles, yet its routes never reach the map and are answered as
// unknown.
std::vector<CRKWSServer::Table> CRKWSServer::ServiceTables() {
  // Each array turns into a span, which drops its length from the type and copies no row. The
  // service map keeps pointers to the rows, which stay valid because the arrays have static
  // storage; rows built in a local container would leave those pointers dangling.
  return {kRoutesAdmin,   kRoutesSystem,      kRoutesLabels,        kRoutesFolders,    kRoutesFiles,
          kRoutesCategories, kRoutesCollections, kRoutesTimelineNodes, kRoutesAttributes, kRoutesVariables,
          kRoutesSearch,  kRoutesIDLists,     kRoutesSessions,      kRoutesData};
}
