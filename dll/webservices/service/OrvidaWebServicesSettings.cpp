// The settings and statistics records of the web services (declared in
// OrvidaWebServices.h).
#include <utility>

#include "webservices/service/OrvidaWebServices.h"

// Takes the defaults from Reset, so a new object and a reset one start out with the same values.
COrvidaWebServices::SSettings::SSettings() { Reset(); }

// Does not call Reset, as the assignment replaces the values at once.
COrvidaWebServices::SSettings::SSettings(SSettings&& other) { *this = std::move(other); }

COrvidaWebServices::SSettings& COrvidaWebServices::SSettings::operator=(SSettings&& other) {
  if (this == &other) return *this;
  // Take the four containers out first, so that copying the rest is cheap
  // and the source keeps none of them.
  std::vector<SGroup> groups;
  std::vector<SUser> users;
  std::vector<CRKWSACL::SACL> cacheAcl;
  std::map<CString, LONG> cacheSizes;
  groups.swap(other.Groups);
  users.swap(other.Users);
  cacheAcl.swap(other.CacheAcl);
  cacheSizes.swap(other.CacheSizes);
  *this = static_cast<const SSettings&>(other);
  // Must follow the copy above: swapped in earlier, the containers would be overwritten by the
  // source's emptied ones.
  Groups.swap(groups);
  Users.swap(users);
  CacheAcl.swap(cacheAcl);
  CacheSizes.swap(cacheSizes);
  return *this;
}

COrvidaWebServices::SSettings::~SSettings() = default;

// Also used on objects already filled, so a field left out here would keep its old value through a
// reset.
void COrvidaWebServices::SSettings::Reset() {
  DebugLevel = 0;
  LogLevel = 2;
  Flags = eFlagReportOfflineResources;
  ListenAddress.Empty();
  Port = 8081;
  SSLPort = 0;
  AuthType = 0;
  MaxConnections = 50;
  RequestTimeout = 30;
  // In seconds, as EndIdleSessions compares it: a session idle for 601 is ended, one idle for 600
  // stays. Zero turns that sweep off.
  SessionTimeout = 600;
  for (CString* text : {&DocumentRoot, &SSLCertFileName, &AuthDomain, &AccessLogFileName}) text->Empty();
  CorsAllowOrigin = u"*";
  for (CString* text : {&UrlRewritePatterns, &HideFilesPatterns, &IpAcl}) text->Empty();
  MaxSessions = 0;
  Groups.clear();
  Users.clear();
  CacheFlags = 1024;
  // The assignment replaces the whole map, so sizes added under other names are gone after a
  // reset.
  CacheSizes = {{u"N4", 400}, {u"N8", 800}, {u"N12", 1200}, {u"N16", 1600}, {u"NHD", 1920}};
  CacheFolder.Empty();
  CacheAcl = {CRKWSACL::SACL(CRKWSACL::SACL::OpInclude, CRKWSACL::SACL::ACLFolder, u".*")};
  CacheThreads = 0;
  CachePurgeInterval = 90;
  CacheIgnoreExts.Empty();
  CacheMaxSize = 200;
  DBFileName.Empty();
  DBUser.Empty();
  DBReadOnly = true;
  StorageDBFileName.Empty();
  StorageUserLimit = 1;
  UpdateCheckUrl.Empty();
}

// CurrentSessions drops to zero even while sessions exist; EndSession later sets it from the size
// of the session table instead of counting down.
void COrvidaWebServices::SStats::Reset() {
  StartTime = COleDateTime::GetCurrentTime();
  for (DWORD* counter : {&RequestsProcessed, &RequestsWithError, &TotalServiceTime, &LongestServiceTime,
                         &LastWindowCount, &LastWindowAverage, &CurrentSessions, &HighestSessions, &EndedSessions,
                         &WindowStart, &WindowCount, &WindowTime})
    *counter = 0;
  WindowLength = kWindowLength;
}
