#pragma once
// The web-service object: everything the web services keep between
// requests. An outside host constructs it over an engine with an open
// database, validates and starts it with a settings record, switches
// maintenance mode, stops it and destroys it, all on one thread of its own;
// HTTP worker threads call PostRequest, the session operations and the
// system-message operations at the same time.
//
// Locks (re-entrant critical sections): the session lock may be held while
// the statistics lock is taken, never the other way round; the ID-list lock
// may be held while the
// session lock or the store lock is taken, never the other way round; every
// other lock is taken alone. The
// maintenance and running flags are written with release and read with
// acquire; the output delay is a relaxed atomic. The settings change only in
// Start, which runs while no request is served, so request threads read
// them without a lock.
//
// Error rule: operations that can fail answer false and log the reason
// (Start also adds a system message for a store it cannot open); no
// operation throws.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "base/VXEvent.h"
#include "webservices/RKWSExport.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "webservices/caches/RKWSSortCache.h"
#include "webservices/service/RKWSFolderPaths.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/Afx.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCatFile5;
class CRKFile;
class CRKFileGroup;
class CRKEngine5;
class CRKSortDefinition;
class CRKWSDBiagDelegate;
class CRKWSEventDelegate;
class CRKWSJSONWriter;
class CRKWSProcessMonitor;
class CRKWSRequestInfo;
class CRKWSSessionDelegate;
class CRKWSUpdateCheck;
class CTZLLogfile;
struct COrvidaWebServicesFilesPage;
struct COrvidaWebServicesHistoryPage;
class CRKFolder5;
class CRKGroup5;
struct COrvidaWebServicesTreeWalk;
class VXJSONNode;
class VXSettingsStore;
struct SImageSize;

class RKWS_API COrvidaWebServices : public CObject {
 public:
  // Chosen and read by the host; the library only keeps it.
  enum EEnvironment : DWORD {};

  // Every setting of the web services (the configuration file fills it).
  // A plain value: one thread at a time touches one instance.
  struct RKWS_API SSettings {
    enum : DWORD { eFlagDirectoryListing = 1, eFlagAuthentication = 2, eFlagReportOfflineResources = 1024 };

    struct RKWS_API SUser {
      using ERole = rkws::ERole;
      using enum rkws::ERole;

      explicit SUser(const CString& userId = CString(), const CString& passwordHash = CString(),
                     const CString& appId = CString())
          : UserId(userId), PasswordHash(passwordHash), AppId(appId) {}

      CString UserId;        // compared exactly
      CString PasswordHash;  // CRKWSConfig::HashPassword's text
      CString AppId;         // empty: any application
      std::vector<CString> GroupNames;
      ERole Role = RoleUser;
      DWORD Reserved = 0;
    };

    struct RKWS_API SGroup {
      DWORD Flags = 1;  // bit 0: original files; bit 1: protected files
      CString Name;     // compared exactly
      CString Description;
      std::vector<CRKWSACL::SACL> ACL;
      DWORD Reserved = 0;
    };

    // The defaults of Reset, DefaultUser empty.
    SSettings();
    SSettings(const SSettings& other) = default;
    SSettings& operator=(const SSettings& other) = default;
    // Groups, Users, CacheAcl and CacheSizes are taken over and left empty
    // in the source; every other field is copied.
    SSettings(SSettings&& other);
    SSettings& operator=(SSettings&& other);
    ~SSettings();

    // Every field to its default, except DefaultUser.
    void Reset();
    bool RequiresAuthentication() const { return (Flags & eFlagAuthentication) != 0; }

    LONG DebugLevel = 0;
    LONG LogLevel = 2;
    DWORD Flags = eFlagReportOfflineResources;
    // The interface the HTTP listener binds: empty means every interface.
    CString ListenAddress;
    LONG Port = 8081;
    LONG SSLPort = 0;
    CString DocumentRoot;
    CString SSLCertFileName;
    LONG AuthType = 0;
    CString AuthDomain;
    CString AccessLogFileName;
    CString CorsAllowOrigin;
    CString UrlRewritePatterns;
    CString HideFilesPatterns;
    DWORD MaxConnections = 50;
    LONG RequestTimeout = 30;
    LONG SessionTimeout = 600;
    CString IpAcl;
    LONG MaxSessions = 0;
    CString DBFileName;
    bool DBReadOnly = true;
    CString DBUser;
    std::vector<SGroup> Groups;
    std::vector<SUser> Users;
    CString DefaultUser;
    DWORD CacheFlags = 1024;
    std::map<CString, LONG> CacheSizes;
    std::vector<CRKWSACL::SACL> CacheAcl;
    LONG CacheThreads = 0;
    LONG CachePurgeInterval = 90;
    CString CacheFolder;
    CString CacheIgnoreExts;
    LONG CacheMaxSize = 200;
    CString StorageDBFileName;
    DWORD StorageUserLimit = 1;
    // The version service's https address; empty: no update check.
    CString UpdateCheckUrl;
  };

  // The request statistics (counters unsigned 32-bit).
  struct RKWS_API SStats {
    static constexpr DWORD kWindowLength = 60000;

    SStats() { Reset(); }
    // Start time now, counters 0, the window at tick 0.
    void Reset();

    COleDateTime StartTime;
    DWORD RequestsProcessed = 0;
    DWORD RequestsWithError = 0;  // nothing counts failures yet
    DWORD TotalServiceTime = 0;
    DWORD LongestServiceTime = 0;
    DWORD LastWindowCount = 0;
    DWORD LastWindowAverage = 0;
    DWORD CurrentSessions = 0;
    DWORD HighestSessions = 0;
    DWORD EndedSessions = 0;
    DWORD WindowLength = kWindowLength;
    DWORD WindowStart = 0;
    DWORD WindowCount = 0;
    DWORD WindowTime = 0;
  };

  // A notice for the users or administrators of the web services.
  struct RKWS_API SSystemMessage {
    enum : DWORD { eAdminOnly = 1, eHasEvent = 2, eWarning = 4, eCritical = 8 };

    // The time is now; an event given is copied and sets eHasEvent.
    SSystemMessage(const CString& id, const CString& text, DWORD flags, const VXEvent* event = nullptr);

    CString Id;  // a dotted kind such as "db.filename"; the uniqueness test compares it exactly
    DWORD Flags;
    COleDateTime Time;  // local time, whole seconds
    CString Text;
    VXEvent Event;  // empty unless eHasEvent
  };

  // A list of file ids shared read-only between requests and sessions.
  using FileIdList = std::shared_ptr<const std::vector<UINT>>;

  // One ID list a session keeps on the server.
  struct RKWS_API SOIDList {
    enum : DWORD { eSorted = 1 };

    std::vector<UINT> oids;
    DWORD reserved = 0;
    DWORD flags = 0;
    DWORD readPosition = 0;  // the next id a paged read hands out, under the ID-list lock
  };

  // The state of the database diagnosis, under the diagnosis lock.
  struct RKWS_API SDiagnosis {
    SDiagnosis();

    COleDateTime StartTime;
    COleDateTime EndTime;
    bool RunOnce = false;
    bool Running = false;
    bool Canceled = false;
    DWORD State = 0;
    DWORD Warnings = 0;
    DWORD Errors = 0;
  };

  static constexpr int kCacheCount = 6;
  enum ECacheSlot { eCacheImage, eCacheFolder, eCacheCategory, eCacheKeyword, eCacheRelation, eCacheGroup };

  // The log and the engine belong to the host and must outlive the object;
  // the log may be null.
  COrvidaWebServices(CTZLLogfile* log, CRKEngine5* engine, EEnvironment environment);
  // Does not stop: a subclass that serves stops its server first.
  ~COrvidaWebServices() override;
  COrvidaWebServices(const COrvidaWebServices&) = delete;
  COrvidaWebServices& operator=(const COrvidaWebServices&) = delete;

  virtual void SetMaintenanceMode(bool on);
  // Opens the calling thread's instance of the engine's connection, with the
  // schema read and the statements of a file page's values and histories
  // prepared, so that the thread's first request finds it as a later one
  // would. The server's workers call it as they begin.
  virtual void PreparePerThreadResources();
  // Releases the calling thread's instance of the engine's connection.
  virtual void ReleasePerThreadResources();
  // After every handled request, with its service time. The thread keeps
  // its instance of the engine's connection (ReleasePerThreadResources when
  // it ends).
  virtual void PostRequest(DWORD milliseconds);
  // Stops first, then starts from the record: false (logged) when the
  // application-data folder, the schema file or a store fails, or a cache
  // does not start (the object is then running, without its workers).
  virtual bool Start(const SSettings& settings);
  // Always true; empties sessions, ID lists, messages and the schema cache.
  virtual bool Stop();
  // Checks the record without changing the object; every finding is logged
  // and most are added as system messages. All checks run.
  virtual bool ValidateSettings(const SSettings& settings);

  static const char16_t* DefaultUserName() { return u"RKWS_DEFAULT_USER"; }
  // The common application-data folder with "Quelltar\Velmora\RKWS\";
  // empty when the system names no such folder.
  static CString AppDataFolder();

  CTZLLogfile* LogFile() const { return m_log; }
  CRKEngine5* Engine() const { return m_engine; }
  EEnvironment Environment() const { return m_environment; }
  bool MaintenanceMode() const { return m_maintenance.load(std::memory_order_acquire); }
  bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
  DWORD OutputDelay() const { return m_outputDelay.load(std::memory_order_relaxed); }
  void SetOutputDelay(DWORD milliseconds) { m_outputDelay.store(milliseconds, std::memory_order_relaxed); }
  // A reply's wait of the output delay before its first byte.
  void WaitOutputDelay(DWORD milliseconds);
  // The replies waiting their output delay now go on at once; the delay
  // stays set for the next ones.
  void EndOutputDelaysForTesting();
  VXCriticalSection& CSServerStore() { return m_csServerStore; }
  VXSettingsStore* ServerStore() const { return m_serverStore.get(); }
  // The product version "17,1,6" read without its commas: 1716.
  DWORD GetProductVersion() const;
  // The product version as the library names it: "17,1,6".
  static const char16_t* ProductVersionText();
  // The settings ask for it, or the engine's database is read-only.
  bool ReadOnly() const;
  // A copy under the statistics lock; always true.
  bool GetStats(SStats& stats);
  // False (available false) until the update checker has an answer; with
  // one, whether it names a newer version, and that version's text. The
  // first answer naming one adds the "software.update-found" message.
  bool GetUpdateInfo(bool& available, CString& info);
  const SSettings& Settings() const { return m_settings; }
  const CString& RootFolder() const { return m_rootFolder; }
  const CString& ServerInstanceId() const { return m_serverInstanceId; }
  CRKWSUpdateCheck* UpdateChecker() const { return m_updateChecker.get(); }
  // The process figures for the statistics endpoint.
  CRKWSProcessMonitor* ProcessMonitor() const { return m_processMonitor.get(); }
  CRKWSDBiagDelegate* DiagnosisWorker() const { return m_dbDiag.get(); }
  // Runs only while a cache asks for the engine's events.
  CRKWSEventDelegate* EventMonitor() const { return m_eventMonitor.get(); }

  // Password checks of log-ins since the object was made (the dummy check
  // of an unknown id included).
  ULONG PasswordChecksForTesting() const { return m_passwordChecks.load(); }
  // The threads between their PreparePerThreadResources and their
  // ReleasePerThreadResources (the server's workers while it runs).
  std::set<DWORD> PreparedThreadsForTesting() const {
    std::lock_guard<std::mutex> hold(m_preparedLock);
    return m_prepared;
  }
  // Whether the orders Start has sorted ahead are in the sort cache (or
  // there were none to sort).
  bool SortOrdersReady() const { return m_sortWarmDone.load(std::memory_order_acquire); }

  // ---- log-in and log-off (OrvidaWebServicesLogin.cpp); each answers the
  // request and returns true, or the result of sending its success reply.
  // POST /v1/authenticate: "id", "password" and "appid" give an auth token.
  bool HandlerPOST_Authenticate(CRKWSRequestInfo* request);
  // POST /v1/logoff: ends the session of "auth_token", if any.
  bool HandlerPOST_TerminateSession(CRKWSRequestInfo* request);

  // ---- the database diagnosis (OrvidaWebServicesDiagnosis.cpp), for
  // administrators only. GET /v1/admin/db/diagnosis: the diagnosis status.
  bool HandlerGET_AdminDBDiag(CRKWSRequestInfo* request);
  // POST /v1/admin/db/diagnosis: "run" true starts a run (only in
  // maintenance mode, one at a time, "compact" to compact after it), false
  // cancels the one going on.
  bool HandlerPOST_AdminDBDiag(CRKWSRequestInfo* request);
  // ---- what a client asks of the service itself: its information
  // (OrvidaWebServicesInfo.cpp), its messages, statistics and the session's
  // state (OrvidaWebServicesStatus.cpp), downloads, the API description and
  // maintenance mode (OrvidaWebServicesDownload.cpp,
  // OrvidaWebServicesDiscover.cpp). Each answers the request: true after an
  // error reply, else the result of sending.
  // GET /info: what the service is, its settings, database and the request's
  // headers; the full view for administrators and from debug level 2.
  bool HandlerGET_Info(CRKWSRequestInfo* request);
  // GET /v1/sysmessages: the messages, those for administrators only to
  // administrators.
  bool HandlerGET_SystemMessages(CRKWSRequestInfo* request);
  // POST /v1/sysmessages/clear: for administrators, empties the messages (204).
  bool HandlerPOST_SystemMessagesClear(CRKWSRequestInfo* request);
  // GET /v1/statistics: the request and session counters, each cache's
  // figures and, while the process monitor runs, its snapshots.
  bool HandlerGET_Stats(CRKWSRequestInfo* request);
  // GET /v1/sessionstate: "valid" with the session's times, or "expired";
  // needs no session and refreshes none.
  bool HandlerGET_SessionState(CRKWSRequestInfo* request);
  // GET /v1/download/file: the catalogued file of one "id" as an attachment
  // named "filename" (its last path component) or by its own name, for
  // sessions with the original-files right that may see it; 404/1108 when
  // the file cannot be located or is not on disk.
  bool HandlerGET_DownloadFile(CRKWSRequestInfo* request);
  // GET /discover: the schema file's text, cacheable.
  bool HandlerGET_Discover(CRKWSRequestInfo* request);
  // GET /v1/maintenancemode: "enabled".
  bool HandlerGET_MaintenanceMode(CRKWSRequestInfo* request);
  // POST /v1/admin/maintenancemode: for administrators, "enable" switches
  // the mode when it differs (204); missing, 400/1102.
  bool HandlerPOST_AdminMaintenanceMode(CRKWSRequestInfo* request);
  // Under the schema lock: the schema file's text with its three
  // placeholders filled, read again when the file's write time is newer
  // than the loaded copy's; an unreadable file keeps the text as it is
  // (logged). Always true.
  bool LoadDiscoverSchemaCache();
  // The schema's text as last loaded, copied under the schema lock.
  std::string DiscoverSchemaText();
  // The version of this library's own version block: major and minor, the
  // words of the high double word, and build, the sum of the low double
  // word's words; false when the block cannot be read.
  static bool LibraryVersion(ULONG& major, ULONG& minor, ULONG& build);
  // The product version "17,1,6" written as 2017.1.6.
  static CString ProductVersionName();
  // The current time of the statistics; the given one once set, until the
  // object is destroyed.
  COleDateTime StatisticsNow() const;
  void SetStatisticsClockForTesting(const COleDateTime& now) {
    m_fixedNow.store(static_cast<DATE>(now), std::memory_order_relaxed);
    m_nowFixed.store(true, std::memory_order_release);
  }
  // The session's times, copied under the session lock without refreshing
  // them; false for a token of no session.
  bool CopySessionTimes(const CString& token, COleDateTime& created, COleDateTime& lastAccess);
  // The info reply's parts, in the order of its members.
  void AddInfoDatabase(bool fullView, VXJSONNode& root) const;
  void AddInfoUpdate(VXJSONNode& root) const;
  static void AddInfoRequestHeaders(CRKWSRequestInfo* request, VXJSONNode& root);
  // The statistics reply's process part, while the monitor runs.
  void AddStatsProcessInfo(VXJSONNode& root) const;
  // The download's file: false after its error reply.
  bool DownloadFileId(CRKWSRequestInfo* request, const CRKWSSession::SData& session, UINT& file);
  static CString DownloadName(CRKWSRequestInfo* request, const CString& path);
  // ---- file records (OrvidaWebServicesFiles.cpp); each answers the
  // request, as AnswerDataRequest does.
  // GET /v1/files: the records of the selected files ("id", "idlist",
  // "path"), or without a selection of every file the session may see; a
  // saved list keeps its order unless "sortby" is given.
  bool HandlerGET_Files(CRKWSRequestInfo* request);
  // GET /v1/files/relations: per selected file its "id" and, as "types"
  // asks (all three without it), the records of its "masters" and
  // "versions" when it has any and always "buddies", with "externals", the
  // Windows paths of buddy files the catalogue lacks. Related files the
  // session may not see are left out.
  bool HandlerGET_FilesRelations(CRKWSRequestInfo* request);
  // GET /v1/files/query: the file records of the files one or more JSON
  // "query" objects select (folders, categories, collections, timeline
  // nodes, keywords, ratings and labels, searches, value filters, file sets
  // and ID lists, combined by "mode"), only those the session may see; each
  // malformed member answers its own 400. Never cached.
  bool HandlerGET_FilesQuery(CRKWSRequestInfo* request);
  // ---- the file image (OrvidaWebServicesFileImage.cpp). GET
  // /v1/files/image: the cache image of "id" at "imagesize" when present;
  // with "default" the thumbnail (made when missing) or the fallback
  // picture; "original" sends the original (or its related web or
  // thumbnail file, when the session may see that one too) to a session
  // with the right. The file must be one the session may see, and a
  // protected one needs the protected-files right; 404/1107 when no image
  // is available.
  bool HandlerGET_FilesImage(CRKWSRequestInfo* request);
  // Whether the session may be sent the file: in its access set and, when
  // protected, with the protected-files right.
  bool FileImageAllowed(const CRKWSSession::SData& session, UINT file);
  // ---- folders (OrvidaWebServicesFolders.cpp); each answers the request,
  // as AnswerDataRequest does. The selection is ParseFolderOids'.
  // GET /v1/folders: the folder records of the selection in the sorter's
  // order of their locations, with "fields" and "recursive".
  bool HandlerGET_Folders(CRKWSRequestInfo* request);
  // GET /v1/folders/files: per selected folder, in the selection's order,
  // its "id", "path" and "name" and the file list of its own files (not
  // those of its sub-folders) that the session may see.
  bool HandlerGET_FoldersFiles(CRKWSRequestInfo* request);
  // ---- categories, collections and the timeline
  // (OrvidaWebServicesCategories.cpp); each answers the request, as
  // AnswerDataRequest does. The selections are the parsers' and hold only
  // what the session may see.
  // GET /v1/categories: the category records in the sorter's order.
  bool HandlerGET_Categories(CRKWSRequestInfo* request);
  // GET /v1/categories/files: per category its "id", "name", "path" and the
  // file list of its calculated files, or with "direct" its own.
  bool HandlerGET_CategoriesFiles(CRKWSRequestInfo* request);
  // GET /v1/collections: the collection records.
  bool HandlerGET_Collections(CRKWSRequestInfo* request);
  // GET /v1/collections/files: per collection its "id" and file list.
  bool HandlerGET_CollectionsFiles(CRKWSRequestInfo* request);
  // GET /v1/timelinenodes: the timeline-node records ("levels" as above).
  bool HandlerGET_TimeLineNodes(CRKWSRequestInfo* request);
  // GET /v1/timelinenodes/files: per node its "id" and the file list of the
  // files under it.
  bool HandlerGET_TimeLineNodesFiles(CRKWSRequestInfo* request);
  // One object of a file endpoint: "id" and the extra keys, then the file
  // list of the allowed files; false after JSONFiles answered.
  bool AddContainerWithFiles(CRKWSRequestInfo* request, UINT containerId, int store, std::vector<UINT> files,
                             const std::vector<std::pair<const char16_t*, CString>>& keys,
                             const std::shared_ptr<VXJSONNode>& list);

  // ---- the ID-list endpoints (OrvidaWebServicesIDListEndpoints.cpp); each
  // answers the request: true after an error reply, else the result of
  // sending. Replies are never cached; changes answer 204.
  // GET /v1/idlist: "size", "index" and "id" of the list "name", loaded from
  // the store on first use, checked with "validate" (the table's list
  // unchanged), paged by "page" and "pagesize".
  bool HandlerGET_IDList(CRKWSRequestInfo* request);
  // GET /v1/idlist/load: the saved list "name" into the session, checked
  // and cleaned with "validate".
  bool HandlerGET_LoadIDList(CRKWSRequestInfo* request);
  // GET /v1/idlist/validate: "result" "ok", or "changed" with the removed
  // "id"s; the table's list cleaned unless "noupdate" is false.
  bool HandlerGET_ValidateIDList(CRKWSRequestInfo* request);
  // POST /v1/idlist: "op" "set", "add" or "remove" of the given ids on the
  // list "name", made when missing; "autosave" saves the result.
  bool HandlerPOST_IDList(CRKWSRequestInfo* request);
  // POST /v1/idlist/save: saves the list "name" (an empty one when missing).
  bool HandlerPOST_SaveIDList(CRKWSRequestInfo* request);
  // GET /v1/idlist/size: "id" (the name) and "size".
  bool HandlerGET_IDListSize(CRKWSRequestInfo* request);
  // DELETE /v1/idlist: the list from the table and from the store.
  bool HandlerDELETE_IDList(CRKWSRequestInfo* request);
  // Answers 400/1102 "Invalid parameter." naming the parameter.
  void InvalidJSONParameter(CRKWSRequestInfo* request, const CString& name, const CString& description);

  // ---- the per-user data store (OrvidaWebServicesData.cpp): texts under
  // the session's application id and user id in the settings store. Each
  // answers the request: true after an error reply, else the result of
  // sending. Replies are never cached.
  // GET /v1/data: "value" and "timestamp" of "name"; a missing one answers
  // 200 with "value" true and the "error" object of code 1180.
  bool HandlerGET_Data(CRKWSRequestInfo* request);
  // GET /v1/data/list: "names" of the scope that the pattern "name" finds,
  // in any case.
  bool HandlerGET_DataList(CRKWSRequestInfo* request);
  // POST /v1/data: stores "value" under "name" (not empty, not beginning
  // with "#", "&" or "$") unless the user's values with it would exceed the
  // StorageUserLimit in whole mebibytes.
  bool HandlerPOST_Data(CRKWSRequestInfo* request);
  // DELETE /v1/data: the value of "name".
  bool HandlerDELETE_Data(CRKWSRequestInfo* request);
  // The four's beginning: a POST's JSON body as parameters, then the
  // session; false after the reply.
  bool BeginDataRequest(CRKWSRequestInfo* request, CRKWSSession::SData& session);
  // "name" (a POST also refusing an empty one); false after the 400/1102 reply.
  bool DataName(CRKWSRequestInfo* request, CString& name, bool refuseEmpty);
  bool SendDataReply(CRKWSRequestInfo* request, const std::shared_ptr<VXJSONNode>& root, unsigned __int64 start,
                     bool withDebug);

  // ---- the small vocabularies of a client: file groups
  // (OrvidaWebServicesGroups.cpp), labels and keywords
  // (OrvidaWebServicesLabels.cpp), variables and saved filters
  // (OrvidaWebServicesVariables.cpp), attribute sets and their values
  // (OrvidaWebServicesAttributes.cpp). Each answers the request, as
  // AnswerDataRequest does; every file id written is one the session may see.
  // GET /v1/files/groups: the selected files (all the session may see
  // without a selection) by "groupby" day, month, year or "tag", the files
  // no group took as a last group of id 0, with "numberOfGroups" and
  // "groupCountTotal".
  bool HandlerGET_FilesGroups(CRKWSRequestInfo* request);
  // The groups of the listed files in the order "groupby" names them, each
  // file put into the grouped set; false after a 400/1102 reply.
  bool CreateFileGroups(CRKWSRequestInfo* request, const std::vector<UINT>& files,
                        std::vector<std::unique_ptr<CRKFileGroup>>& groups, CBitVector& grouped);
  // The "grouptag" value: one tag key, or one of the four special names
  // exactly; false after a 400/1102 reply.
  bool GetGroupTag(CRKWSRequestInfo* request, CString& tagName);
  // "%Y-%m-%d", "%Y-%m" or "%Y" of the date for "day", "month" or "year".
  static CString DateGroupKey(const COleDateTime& date, const CString& groupBy);
  // The date groups of one "groupby" value, numbered from 1 in key order.
  void GroupFilesByDate(const std::vector<UINT>& files, const CString& groupBy,
                        std::vector<std::unique_ptr<CRKFileGroup>>& groups, CBitVector& grouped);
  bool GroupFilesByTag(CRKWSRequestInfo* request, const std::vector<UINT>& files, bool emptyGroups,
                       std::vector<std::unique_ptr<CRKFileGroup>>& groups, CBitVector& grouped);
  // The group's object with "id", "name", "groupCount" and, unless "fields"
  // is given empty, its file records; false once JSONFiles has answered.
  bool AddFileGroup(CRKWSRequestInfo* request, int id, const CString& name, std::vector<UINT> files,
                    const std::shared_ptr<VXJSONNode>& groupsNode, UINT& total);
  // GET /v1/labelinfo: the label definitions by name with their colours.
  bool HandlerGET_XMPLabelInfo(CRKWSRequestInfo* request);
  // GET /v1/keywords/topn: the "n" (1..1000, 10) most used keywords.
  bool HandlerGET_KeywordsTopN(CRKWSRequestInfo* request);
  // GET /v1/keywords/search: the keywords "pattern" matches (the leaves
  // with "searchleaf"), at most "limit" (50; 0 all), with their file counts.
  bool HandlerGET_KeywordsSearch(CRKWSRequestInfo* request);
  // GET /v1/variables: "var" expanded once per selected file, one "file"
  // member per file in their order.
  bool HandlerGET_Variables(CRKWSRequestInfo* request);
  // GET /v1/filters: the names of the saved filters.
  bool HandlerGET_Filters(CRKWSRequestInfo* request);
  // Whether a client's variable template keeps to the functions that read
  // the catalogued file only.
  static bool VariableTemplateAllowed(const CString& text);
  // GET /v1/attributes/schema: every attribute set ("set" names some) with
  // its attributes.
  bool HandlerGET_AttributesSchema(CRKWSRequestInfo* request);
  // GET /v1/attributes: the values of the "set", per instance ("data"), or
  // per selected file ("result"); "attributes" selects, "resolverefs" (true)
  // writes referenced values in place of references.
  bool HandlerGET_Attributes(CRKWSRequestInfo* request);


  // ---- system messages (oldest first, no size limit)
  // With unique, nothing is added when a message of the same id is there.
  void AddSystemMessage(const SSystemMessage& message, bool unique);
  // With a since whose status is not invalid, the messages made later than
  // it (a null since gives none); otherwise all of them.
  void GetSystemMessages(std::vector<SSystemMessage>& messages, const COleDateTime* since = nullptr);
  void ClearSystemMessages();

  // Appends a "debug" object to the root when the DebugLevel setting is not
  // 0: the run time since the start tick (none for a start tick of 0) and
  // the parameter names that are not lower case, from level 2 the request
  // itself. A level below 0 appends an empty object.
  void JSONDebugInfo(CRKWSRequestInfo* request, const std::shared_ptr<VXJSONNode>& root,
                     unsigned __int64 startTick) const;

  // ---- the data endpoints' shared parts: the reply frame and the tag and
  // scope parameters (OrvidaWebServicesEndpoint.cpp,
  // OrvidaWebServicesTagParams.cpp), sort terms (OrvidaWebServicesSort.cpp),
  // saved filters and the metadata search tags
  // (OrvidaWebServicesFilters.cpp), URL texts (OrvidaWebServicesURL.cpp).
  // The parsers read the request and the metadata store only and answer
  // nothing, except ParseSearchScope when asked to.
  enum ESearchScope : int {
    eSearchScopeNone = 0,
    eSearchScopeDatabase = 1,
    eSearchScopeFolders = 2,
    eSearchScopeCategories = 3,
    eSearchScopeCollections = 4,
    eSearchScopeTimeline = 5,
    eSearchScopeFiles = 6,
    eSearchScopeIDList = 7,
    eSearchScopeBitVector = 8,  // a set the caller gives; no request names it
  };
  // A file-list member that carries one tag's value, formatted or raw.
  struct RKWS_API STagParam {
    CString Name;
    UINT TagId = 0;
    bool Raw = false;
  };
  // What an endpoint puts into the reply root; false once it has answered
  // the request itself (a bad parameter), so that nothing more is sent.
  using DataReplyFill = std::function<bool(const std::shared_ptr<VXJSONNode>& root)>;
  // The frame of every data endpoint: traced under the handler's name, the
  // session checked (422/2000 otherwise), the root filled, the debug block
  // added, the reply sent as JSON, cacheable only while ReadOnly. True when
  // the request was answered otherwise, else the result of sending.
  bool AnswerDataRequest(CRKWSRequestInfo* request, const char16_t* handlerName, const DataReplyFill& fill);
  // The "scope" parameter; false for a missing, empty or unknown one, then
  // answered 400/1102 naming "scope" when sendError is set.
  bool ParseSearchScope(CRKWSRequestInfo* request, ESearchScope& scope, bool sendError);
  // The parameters named "tag..." or "rtag..." (any case, "tags" not) with a
  // value, in name order; false at the first whose value names no tag, the
  // ones before it kept.
  bool ParseTagParams(CRKWSRequestInfo* request, std::vector<STagParam>& params);
  // The ids of the tag keys; false at the first unknown one.
  bool ParseTags(const std::vector<CString>& keys, std::vector<UINT>& tagIds);
  // The ids of the tag groups each pattern (case-insensitive) matches, in
  // the groups' name order per pattern; false when a pattern does not
  // compile or matches none.
  bool ParseTagGroups(const std::vector<CString>& patterns, std::vector<UINT>& groupIds);
  // The definition emptied, then one key per term ("filename", "size", ...
  // or "tag" with a tag key, each optionally ending "-asc" or "-desc");
  // false at an unknown term or tag, the keys before it kept.
  bool CreateSortDef(const std::vector<CString>& terms, CRKSortDefinition* definition);
  // The ids sorted as CRKSorter::SortFiles sorts them, with its result.
  // While ReadOnly a sorted order is taken from the sort cache, and a
  // successful sort is kept there.
  DWORD SortFileIds(std::vector<UINT>& ids, const CRKSortDefinition& definition, UINT containerId,
                    int containerStore, bool descending);
  // While ReadOnly, the whole catalogue's orders that a session seeing every
  // file asks for first (the default definition, then each sort term of the
  // API, ascending) are sorted into the sort cache, so that the first request
  // of each finds its order as a later one would, all sorted side by side
  // before Start returns.
  void StartSortWarming();
  // The page values and relation states of the files, read into the
  // metabase's and the relation cache's keeping.
  void WarmFirstPages(std::vector<UINT> files);
  // The same for a shared list, which becomes the sorted one: while
  // ReadOnly the cache's own order, shared, not a copy of it.
  DWORD SortFileList(FileIdList& ids, const CRKSortDefinition& definition, UINT containerId, int containerStore,
                     bool descending);
  // The ids narrowed by the saved filters of the names, in turn; false (the
  // ids untouched) when a name is no filter's. An empty list stays empty
  // and true.
  bool ApplyFilters(const std::vector<CString>& names, std::vector<UINT>& ids);
  // The ids of the standard tags a metadata search covers that the open
  // database defines; filled by Start.
  void LoadMDSearchTags();
  const std::vector<UINT>& MDSearchTags() const { return m_mdSearchTags; }
  // The text with every character a URL may not hold percent-encoded (UTF-8
  // bytes, "%" too); unchanged when it cannot be encoded.
  CString URLEncode(const CString& text) const;

  // ---- text queries, the searches and the files' stored metadata
  // (OrvidaWebServicesQuery.cpp, OrvidaWebServicesSearch.cpp,
  // OrvidaWebServicesMetadata.cpp); each handler answers the request, as
  // AnswerDataRequest does.
  // Where the terms of a search text are looked up.
  enum EQueryType : int { eQueryFileName = 0, eQueryMetadata = 1, eQueryAttributes = 2 };
  // Bit of Query's flags: the result becomes the scope's files it lacks.
  enum : DWORD { eQueryInvert = 1 };
  // The text's terms joined by OR, AND and NOT, merged into the caller's
  // result: file names are tested on the scope's files only; metadata and
  // attribute terms after OR (or first) search the whole database, so the
  // caller cuts the result to what it may answer. With regExp every term is
  // a case-insensitive regular expression; false after a 400/1102 reply
  // naming "search.*.pattern" for one that does not compile (the result is
  // then not to be used).
  bool Query(EQueryType type, const CString& text, bool regExp, const std::vector<UINT>& scope, CBitVector& result,
             DWORD flags, CRKWSRequestInfo* request);
  // GET /v1/search/filename, /v1/search/metadata, /v1/search/attributes:
  // the file records of the "scope" whose names, metadata values or
  // attribute values match "pattern". The scope is read before the session
  // is checked.
  bool HandlerGET_SearchFN(CRKWSRequestInfo* request);
  bool HandlerGET_SearchMD(CRKWSRequestInfo* request);
  bool HandlerGET_SearchAttributes(CRKWSRequestInfo* request);
  enum ESearchMode : int { eSearchFileName = 0, eSearchMetadata = 1, eSearchAttributes = 2 };
  // One search of the kind within the scope (the given set for
  // eSearchScopeBitVector), cut to the session's files.
  bool SearchScope(CRKWSRequestInfo* request, ESearchMode mode, ESearchScope scope, const CBitVector* given);
  // The scope's files, ascending, as the session may see them; false once
  // a parser has answered.
  bool SearchScopeFiles(CRKWSRequestInfo* request, ESearchScope scope, const CBitVector* given,
                        std::vector<UINT>& files);
  // The search of each kind into the result; false once it has answered.
  bool SearchFileNames(CRKWSRequestInfo* request, const CString& pattern, const std::vector<UINT>& scope,
                       CBitVector& result);
  bool SearchAttributeValues(CRKWSRequestInfo* request, const CString& pattern, const std::vector<UINT>& scope,
                             CBitVector& result);
  bool SearchMetadataValues(CRKWSRequestInfo* request, const CString& pattern, const std::vector<UINT>& scope,
                            CBitVector& result);
  // GET /v1/files/metadata: per selected file with stored values its "id"
  // and "tagdata", the tags of "groups" and "tags" (every tag it has
  // without them) in ascending id order, with the members "fields" names.
  bool HandlerGET_FilesMetadata(CRKWSRequestInfo* request);

  // ---- access lists (OrvidaWebServicesACL.cpp)
  // Bit of ProcessACL's options: an include adds no ancestors (the image
  // cache wants only the files, not the way a client navigates to them).
  enum : ULONG { eACLNoParents = 1 };
  // The set of the entries of the user's groups, gathered in the order of
  // the user's group names and, for each, of the configured groups; a user
  // without groups gets the empty set, which restricts nothing.
  void ProcessUserACL(const SSettings::SUser& user, CRKWSACL::SACLSet& set);
  // Builds the set from the entries in four phases (folders, categories,
  // collections, timeline); a bad pattern skips its entry with a warning.
  // At log level 50 or more the steps are logged as "ACL-DIAG " lines.
  // Entries that cannot be applied (no open database, a failed run) give a
  // set that allows nothing.
  void ProcessACL(const std::vector<CRKWSACL::SACL>& acl, CRKWSACL::SACLSet& set, ULONG options);
  // Keeps, in their order and repeats, the ids set in allowed.
  void ApplyACL(std::vector<UINT>& ids, const CBitVector& allowed) const;

  // Each PostRequest and JSONDebugInfo reads this tick count instead of the
  // system's until the object is destroyed.
  void SetTickCountForTesting(DWORD tick) {
    m_fixedTick.store(tick, std::memory_order_relaxed);
    m_tickFixed.store(true, std::memory_order_release);
  }

 protected:
  friend class CRKWSSessionDelegate;
  friend class CRKWSDBiagDelegate;
  friend class CRKWSEventDelegate;

  // ---- sessions (OrvidaWebServicesSessions.cpp). The checks run on the
  // request threads under the session lock; a request without a session is
  // answered 422/2000 when send error is asked.
  // Whether the request's auth token names an open session, whose last
  // access becomes now.
  bool ValidateSession(CRKWSRequestInfo* request, bool sendError);
  // Whether the request's session has exactly this role: an administrator's
  // session does not pass a check for the user role.
  bool ValidateRole(CRKWSRequestInfo* request, SSettings::SUser::ERole role, bool sendError);
  // Clears the record, then copies the session of the request's token into
  // it and refreshes its last access; false when there is none.
  bool GetSessionData(CRKWSRequestInfo* request, CRKWSSession::SData& data);
  // Ends the token's session, if any, and drops the ID lists whose keys
  // begin with the token; always true. Called without the session lock
  // held: it takes the ID-list lock after releasing it.
  bool DestroySession(const CString& token);
  // DestroySession's steps: the session and its lists ended (true when
  // there was one), and the memory freed with them given back to the
  // system, once for any number of sessions ended together.
  bool EndSession(const CString& token);
  void ReturnEndedSessionsMemory();
  // The position in the settings' users of the first user of the id whose
  // application id is empty or the given one and whose stored password the
  // password is. Every fitting user's password is checked; an id that fits
  // nobody checks the password against a text of the same cost that
  // matches nothing, so the time of a refusal does not tell whether the id
  // exists.
  bool GetUser(const CString& userId, const CString& password, const CString& appId, size_t& position);
  // GetUser, then maintenance mode: a user who is not an administrator is
  // refused (401/1002) while it is on; an unknown user or a wrong password
  // answers 401/2010. Position as GetUser's, or kNoUser when not found.
  bool ValidateUser(CRKWSRequestInfo* request, const CString& userId, const CString& password,
                    const CString& appId, bool sendError, size_t& position);
  // ValidateUser's refusal of a user at position: 401/2010 for kNoUser,
  // else 401/1002 of maintenance mode.
  void SendLoginRefusal(CRKWSRequestInfo* request, size_t position);
  // The log-in's session under the token: an open one is refreshed; a new
  // one is made for the configured user of the id, stored password text and
  // application id, unless MaxSessions sessions are open. Without keepToken
  // an empty token is made from the client (MakeAuthToken).
  bool CreateSession(CRKWSRequestInfo* request, const CString& userId, const CString& passwordHash,
                     const CString& appId, const CString& remoteAddress, CString& token, bool keepToken);
  // 64 lower-case hexadecimal digits: the HMAC-SHA-256, under the key drawn
  // at Start, of the instance id, user id, address, User-Agent, stored
  // password text and application id joined. The same client gets the same
  // token while the service runs; nobody without the key can compute one.
  CString MakeAuthToken(const CString& userId, const CString& remoteAddress, const CString& userAgent,
                        const CString& passwordHash, const CString& appId) const;
  // The session monitor's sweep: ends the sessions whose last access lies
  // more than SessionTimeout seconds (rounded) before now; none for 0.
  void EndIdleSessions(const COleDateTime& now);

  // ---- request parameter parsers (OrvidaWebServicesParsers.cpp: replies,
  // sizes, variables and the session's restriction; ...ParsersOids.cpp:
  // folders, files, collections, timeline; ...ParsersCategories.cpp).
  // Callers have checked the session. Each id parser empties its list,
  // answers a malformed parameter itself (400 with a "details" object naming
  // the parameter) and returns false, after which the caller sends nothing;
  // otherwise it returns true with the list cut down to what the request's
  // session may see: a restricted kind ascending and each id once, the
  // files in their order, nothing at all for a request without a session.
  // Paths are looked up in the catalogue only, never on disk; a regular
  // expression whose match runs away counts as no match.
  // "id" (with "root": the drives and shares), "path" (with "mediaid"),
  // "regexp" (path or name); every folder when none is present.
  bool ParseFolderOids(CRKWSRequestInfo* request, std::vector<UINT>& oids);
  // "id" (existing files only, ascending), "idlist" (with "limit": the next
  // ids from the saved list's read position), "path" (with "mediaid"); no
  // default. False without a reply for an "idlist" request without auth
  // token. The flag, when given, tells whether one of them was given.
  bool ParseFileOids(CRKWSRequestInfo* request, std::vector<UINT>& oids, bool* selected);
  // "id" (with "root": the top-level categories), "path" (full names),
  // "regexp" (path or desc; "@ALL|a|b" searches level by level); every
  // category when none is present.
  bool ParseCategoryOids(CRKWSRequestInfo* request, std::vector<UINT>& oids);
  // "id" (with "root": the collections without parent), "path" (qualified
  // names, "Collections|" left out); every collection when none is present.
  bool ParseCollectionOids(CRKWSRequestInfo* request, std::vector<UINT>& oids);
  // "id" (with "root": the years), "path" (YYYY-MM-DD, YYYY-MM or YYYY); no default.
  bool ParseTimelineOids(CRKWSRequestInfo* request, std::vector<UINT>& oids);
  // "imagesize": T, a configured size's name, or with custom sizes allowed
  // L*, S*, WxH or one number; true when a size was recognised (the record
  // holds it). Otherwise false, after a 400/1102 reply when asked.
  bool ParseImageSize(CRKWSRequestInfo* request, SImageSize& size, bool reportError) const;
  // Every parameter whose name begins with "var" in any case and that has a
  // value: the rest of the name -> its first value, the first in the
  // parameters' order winning. Always true.
  bool ParseVariables(CRKWSRequestInfo* request, std::map<CString, CString>& variables) const;
  // The ID-list table's key of the request's list: auth token "|" name.
  CString GetIDListKey(CRKWSRequestInfo* request, const CString& name) const;
  // Answers 400/1103 "Parameter out of range." naming the parameter.
  void OutOfRangeJSONParameter(CRKWSRequestInfo* request, const CString& name, const CString& description);
  // Answers 400/1104 "Invalid regular expression." naming the parameter.
  void InvalidRegExpJSONParameter(CRKWSRequestInfo* request, const CString& name);
  // The one form of the three parameter replies.
  static void SendParameterError(CRKWSRequestInfo* request, DWORD code, const CString& message, const CString& name,
                                 const CString& description);
  // The same with another status than 400.
  static void SendParameterError(CRKWSRequestInfo* request, int status, DWORD code, const CString& message,
                                 const CString& name, const CString& description);
  // The session restriction of one kind (a CRKWSACL::SACLSet flag bit).
  void RestrictToSession(CRKWSRequestInfo* request, std::vector<UINT>& oids, DWORD kind);
  // The same restriction by a set already read: the ids of the kind that the
  // set allows, ascending and each once, or the files in their order.
  void RestrictToAccess(const CRKWSACL::SACLSet& access, std::vector<UINT>& oids, DWORD kind) const;
  // The "id" values read as ids; false after a 400/1103 reply.
  bool ParseIdValues(CRKWSRequestInfo* request, std::vector<UINT>& oids);
  bool ParseFileIdList(CRKWSRequestInfo* request, std::vector<UINT>& oids);
  // Under the ID-list lock: the whole saved list (limit 0) or its next ids
  // from the read position, at most the limit; false when there is none.
  bool ReadIDList(const CString& key, size_t limit, std::vector<UINT>& oids);
  bool ParseCategoryRegExp(CRKWSRequestInfo* request, std::vector<UINT>& oids);

  // ---- the sessions' ID lists (OrvidaWebServicesIDLists.cpp)
  // Makes or replaces the session's list of the name, its read position at
  // the start. An empty name becomes the first value of "idlistname" or a
  // new GUID (36 upper-case characters) and is given back. Given ids are
  // sorted by "sortby", else the engine's profile "sortprofile" (any case),
  // else the engine's default, "sortdir" "desc" (any case) reversing, and
  // marked sorted; without any definition they keep their order. False
  // without a reply for a request without auth token or when no GUID can be
  // made; false after a 400/1102 reply naming "sortby" for an unknown term,
  // the table untouched. The ID-list lock may be held by the caller.
  bool CreateIDList(CRKWSRequestInfo* request, CString& name, const std::vector<UINT>* ids);
  bool NameNewIDList(CRKWSRequestInfo* request, CString& name);
  bool SortNewIDList(CRKWSRequestInfo* request, SOIDList& list);
  // The engine's sort definition named by "sortprofile", without regard to
  // case; false when the parameter is absent or names none.
  bool FindSortProfile(CRKWSRequestInfo* request, CRKSortDefinition& definition) const;

  // ---- saved ID lists and checking lists (OrvidaWebServicesIDListStore.cpp,
  // OrvidaWebServicesIDListValidate.cpp). A saved list is one value of the
  // settings store under the list name alone, in the scope of the session's
  // application id and user id, so every session of that user and
  // application shares it. The store is used only under the store lock;
  // where both are held the ID-list lock is taken first.
  // The stored form, little-endian: version 1 (16 bits), the count, the
  // ids, flags, reserved (32 bits each).
  static void WriteIDListValue(const SOIDList& list, CRKFile& stream);
  // False, the list untouched, for a value shorter than its fixed fields or
  // whose count needs more bytes than it holds; no count sizes a buffer
  // beyond the bytes there. Reserved reads back as 0.
  static bool ReadIDListValue(CRKFile& stream, SOIDList& list);
  // Reads the saved list into the session's table, replacing one of the
  // name there (its read position at the start); false without a session,
  // without a value or for a value that is no list.
  bool LoadIDList(CRKWSRequestInfo* request, const CString& name);
  // Writes the list under the name; false without a session or when the
  // store refuses it.
  bool SaveIDList(CRKWSRequestInfo* request, const SOIDList& list, const CString& name);
  // Removes the saved list of the name; false without a session or value.
  bool DeleteSavedIDList(CRKWSRequestInfo* request, const CString& name);
  // Checks the ids of "type" ("file", "folder", "category", "collection" or
  // "timeline") against the database ("valdb") and the session's access set
  // ("valacl"); removed gets the ids that fail, ascending, and with
  // "noupdate" (each of the three true unless given otherwise) the list
  // keeps the others, ascending and once each. A missing or unknown type
  // answers 400/1102 naming "type" when answer is set; false then.
  bool ValidateIDList(CRKWSRequestInfo* request, SOIDList& list, const CString& name, std::vector<UINT>& removed,
                      bool answer);
  // The ids of the kind that exist; false for a kind that is none.
  bool IDListExistingIds(const CString& type, CBitVector& existing, DWORD& aclKind);
  // A boolean parameter, the fallback when it is absent or has no value.
  static bool IDListFlag(CRKWSRequestInfo* request, const CString& name, bool fallback);

  // What one ID-list step leaves to send: nothing more (it answered), an
  // empty 204 reply, or the filled root.
  enum class EIDListReply { eAnswered, eEmpty, eBody };
  using IDListReplyFill = std::function<EIDListReply(const std::shared_ptr<VXJSONNode>& root, const CString& name)>;
  // The frame of the ID-list endpoints: traced, the session checked
  // (422/2000), a POST's JSON body taken as parameters, "name" read (its
  // absence answered 1102 with the status given), the step run, the debug
  // block added to a body.
  bool AnswerIDListRequest(CRKWSRequestInfo* request, const char16_t* handlerName, int missingNameStatus,
                           const IDListReplyFill& fill);
  // The step's name parameter; false after 400/1102 (404 with notFound).
  bool IDListName(CRKWSRequestInfo* request, CString& name, int status);
  // A copy of the session's list of the key; false when there is none.
  bool CopyIDList(const CString& key, SOIDList& list);
  // The list of the key takes the copy's ids, reserved and flags if it is
  // still in the table.
  void PutBackIDList(const CString& key, const SOIDList& list);
  // 404/1102 naming "name" with the description.
  void IDListNotFound(CRKWSRequestInfo* request, const CString& description);
  // The ids of the page of "page" and "pagesize"; false after 400/1103.
  bool IDListPage(CRKWSRequestInfo* request, std::vector<UINT>& ids, size_t& index);
  // The operation of POST idlist on the list; false for an unknown one.
  static bool ApplyIDListOp(const CString& op, const std::vector<UINT>& given, bool haveIds, SOIDList& list);

  // ---- the steps of the file endpoints (OrvidaWebServicesFiles.cpp)
  // Every file id, cut to the session's access set. While ReadOnly a session
  // without a file restriction gets the one list of all files every such
  // session shares; others get a list of their own, freed with the request.
  FileIdList SessionFileList(CRKWSRequestInfo* request);
  // While ReadOnly, m_allFiles ascending: made once, by the start's sorting
  // ahead or the first request that needs it, and shared from then on.
  FileIdList AllFileList();
  // A copy of it, for the steps that change the list they are given.
  void GetSessionFiles(CRKWSRequestInfo* request, std::vector<UINT>& files);
  // The relation kinds "types" asks for, appended to the file's object;
  // false once JSONFiles has answered.
  bool AddFileRelations(CRKWSRequestInfo* request, UINT file, const std::shared_ptr<VXJSONNode>& node);
  // The object of the name with the records of the ids the session may
  // see, appended only when there are any.
  bool AddRelatedFiles(CRKWSRequestInfo* request, const char16_t* name, std::vector<UINT> ids,
                       const std::shared_ptr<VXJSONNode>& node);
  bool AddBuddyFiles(CRKWSRequestInfo* request, UINT file, const std::shared_ptr<VXJSONNode>& node);
  // Keeps the Windows paths of files outside the catalogue that the session
  // may see: all without a file restriction, else those in its allowed
  // catalogued folders; none for a request whose session is gone.
  void RestrictExternalsToSession(CRKWSRequestInfo* request, std::vector<CString>& paths);

  // ---- the steps of the folder endpoints (OrvidaWebServicesFolders.cpp)
  // The folder's "id", "path", "name" and file list appended to the list;
  // nothing for a folder the engine cannot read. False once JSONFiles has
  // answered.
  bool AddFolderWithFiles(CRKWSRequestInfo* request, UINT folderId, const std::shared_ptr<VXJSONNode>& list);

  // ---- file records and their history (OrvidaWebServicesJSONFiles.cpp,
  // OrvidaWebServicesFileHistory.cpp). JSONFiles takes the ids the
  // session may see, in their order, applies the request's list options
  // (stacks, saved filters, sorting, paging) and appends the chosen answer
  // to the reply object: full records, a bare id array or a stored ID list.
  // The container (its id and blob store kind, 0 and 0 for none) chooses a
  // custom sort order; with keepOrder only an explicit "sortby" reorders.
  // False after an error reply, when the caller sends nothing more.
  bool JSONFiles(CRKWSRequestInfo* request, const std::vector<UINT>& fileIds, std::shared_ptr<VXJSONNode>& reply,
                 UINT containerId, int containerStore, bool keepOrder);
  // The same for a shared list: the steps copy it only where they change
  // it, so a page of a large list costs its page, not the list.
  bool JSONFiles(CRKWSRequestInfo* request, FileIdList fileIds, std::shared_ptr<VXJSONNode>& reply,
                 UINT containerId, int containerStore, bool keepOrder);
  // Appends the file's "history" array (oldest event first, the keys that
  // "historyfields" selects) to its record; an unreadable history leaves
  // it empty. Always true.
  bool JSONFileHistory(CRKWSRequestInfo* request, UINT fileId, std::shared_ptr<VXJSONNode>& fileNode);
  // The histories of a page's files in one read, with what writing them
  // needs once (the keys asked for, user names); then each record's array
  // from there, as JSONFileHistory writes it.
  std::shared_ptr<COrvidaWebServicesHistoryPage> FilesHistoryPage(CRKWSRequestInfo* request,
                                                                  const std::vector<UINT>& fileIds);
  void JSONFileHistory(COrvidaWebServicesHistoryPage& page, UINT fileId, CRKWSJSONWriter& record);
  // The steps of JSONFiles, in order; each false after its error reply.
  // The ids a stack hides left out when "removestacked" asks; the count hidden.
  UINT FilesRemoveStacked(CRKWSRequestInfo* request, FileIdList& ids);
  bool FilesFilter(CRKWSRequestInfo* request, FileIdList& ids);
  bool FilesSort(CRKWSRequestInfo* request, FileIdList& ids, UINT containerId, int containerStore, bool keepOrder);
  // The page of "page" and "pagesize" (the whole list without "page"), and
  // the position of its first id.
  bool FilesPage(CRKWSRequestInfo* request, const std::vector<UINT>& ids, std::vector<UINT>& page, size_t& start);
  bool FilesStoreIDList(CRKWSRequestInfo* request, const std::vector<UINT>& ids, std::shared_ptr<VXJSONNode>& reply);
  // What every record of the page reads once: sizes, variables, tag values,
  // GPS, histories, ratings and labels.
  bool FilesPrepare(CRKWSRequestInfo* request, const std::vector<UINT>& ids, COrvidaWebServicesFilesPage& page);
  bool FilesRecords(CRKWSRequestInfo* request, const std::vector<UINT>& ids, size_t start,
                    COrvidaWebServicesFilesPage& page, std::shared_ptr<VXJSONNode>& reply);
  // A record written straight to UTF-8: a node a key cost a quarter of a page's time.
  void FilesRecord(UINT id, const CRKCatFile5& file, size_t index, COrvidaWebServicesFilesPage& page,
                   CRKWSJSONWriter& out);

  // ---- folder and category records (OrvidaWebServicesJSONTrees.cpp). Each
  // appends the record of one node to the array, and as "fields" and
  // "recursive" ask the records of its children below it (level 0 for a
  // top node); the children and files of a restricted session are cut to
  // its access set. False, with nothing appended, for a node the engine
  // cannot read. The caller has checked the node's own access.
  bool JSONFolder(CRKWSRequestInfo* request, UINT folderId, std::shared_ptr<VXJSONNode>& array, int level);
  bool JSONCategory(CRKWSRequestInfo* request, UINT categoryId, std::shared_ptr<VXJSONNode>& array, int level);
  // The parameters and the session's access set, read once per call.
  void StartTreeWalk(CRKWSRequestInfo* request, COrvidaWebServicesTreeWalk& walk);
  // "childrenIds" and "childrenCount" as the walk's fields ask.
  void AddTreeChildIds(const std::vector<UINT>& children, DWORD kind, const COrvidaWebServicesTreeWalk& walk,
                       VXJSONNode& object) const;
  // The "children" array: the stored children that are not on the walk's
  // path, cut to the access set, sorted, each built into it.
  using TreeChildBuild = std::function<void(UINT child, std::shared_ptr<VXJSONNode>& list)>;
  std::shared_ptr<VXJSONNode> TreeChildren(const std::vector<UINT>& stored, DWORD kind,
                                           const COrvidaWebServicesTreeWalk& walk,
                                           const std::function<void(std::vector<UINT>&)>& sort,
                                           const TreeChildBuild& build) const;
  bool TreeFolder(UINT folderId, std::shared_ptr<VXJSONNode>& array, int level, COrvidaWebServicesTreeWalk& walk);
  void AddFolderKeys(UINT folderId, const CRKFolder5& folder, int level, const COrvidaWebServicesTreeWalk& walk,
                     VXJSONNode& object);
  void AddFolderFileKeys(UINT folderId, const CRKFolder5& folder, const COrvidaWebServicesTreeWalk& walk,
                         VXJSONNode& object) const;
  void AddFolderColorKeys(UINT folderId, const CRKFolder5& folder, const COrvidaWebServicesTreeWalk& walk,
                          VXJSONNode& object);
  bool TreeCategory(UINT categoryId, std::shared_ptr<VXJSONNode>& array, int level, COrvidaWebServicesTreeWalk& walk);
  void AddCategoryKeys(UINT categoryId, const CRKGroup5& category, int level, const COrvidaWebServicesTreeWalk& walk,
                       VXJSONNode& object);
  void AddCategoryFileKeys(CRKGroup5& category, const COrvidaWebServicesTreeWalk& walk, VXJSONNode& object);
  void AddCategoryFlagKeys(UINT categoryId, const CRKGroup5& category, const COrvidaWebServicesTreeWalk& walk,
                           VXJSONNode& object);
  // ---- collection and timeline-node records (OrvidaWebServicesJSONTrees.cpp),
  // by the same rules. With "levels" (and "children" named in "fields") a
  // node below the top whose type name is not among its values is left out,
  // its children written in its place; that answers true.
  bool JSONCollection(CRKWSRequestInfo* request, int collectionId, std::shared_ptr<VXJSONNode>& array, int level);
  bool JSONTimelineNode(CRKWSRequestInfo* request, int nodeId, std::shared_ptr<VXJSONNode>& array, int level);
  bool TreeCollection(int collectionId, std::shared_ptr<VXJSONNode>& array, int level,
                      COrvidaWebServicesTreeWalk& walk);
  // levels: the type names kept, or null when no level is left out.
  bool TreeTimelineNode(int nodeId, std::shared_ptr<VXJSONNode>& array, int level, COrvidaWebServicesTreeWalk& walk,
                        const std::set<CString>* levels);

  static constexpr size_t kNoUser = static_cast<size_t>(-1);
  // The one answer to an unknown id, a wrong password and a paused address.
  static constexpr const char16_t* kLoginRefusedText = u"Unknown id or invalid password.";
  // Whether the token has a session (its last access now refreshed), or
  // room for one (MaxSessions not reached), or neither (logged).
  enum ESessionSlot { eSessionOpen, eSessionFree, eSessionsFull };
  ESessionSlot FindSessionSlot(const CString& token);
  // The session's rights: the flags of the user's groups, or all of them
  // without authentication.
  DWORD SessionRights(const SSettings::SUser& user) const;
  // The log-in reply's members after the token: the session's role, the
  // user's groups and the rights.
  void AddLoginMembers(VXJSONNode& root, const CString& token, const SSettings::SUser& user);
  // The configured user of the id, stored password text and application id,
  // compared exactly; the text is the one GetUser found, so no password is
  // checked again.
  const SSettings::SUser* FindLoggedInUser(const CString& userId, const CString& passwordHash,
                                           const CString& appId) const;
  bool CheckLoginPassword(const CString& password, const CString& stored);

  // ---- refused log-ins: an address whose credentials failed is answered
  // 429 without a password check for kLoginRetryDelay milliseconds. One
  // address has one password check at a time, and its failure is noted
  // before the refusal is sent: neither a request sent at once after the
  // reply nor one sent beside it gets a second guess in the pause.
  static constexpr DWORD kLoginRetryDelay = 5000;
  // Waits for the address's check under way, then false when it is paused;
  // true marks the address's check as under way until EndLoginAttempt.
  bool BeginLoginAttempt(const CString& remoteAddress);
  void EndLoginAttempt(const CString& remoteAddress, bool failed);
  // The document root as an absolute folder with a trailing backslash: a
  // root with a backslash or a colon as it stands, any other below the
  // current folder.
  static CString MakeRootFolder(const CString& documentRoot, const CString& currentFolder);

  // ---- the steps of Start, in order
  bool OpenAppDataFolder();
  // The API description below the application-data folder, which Start
  // requires and the discovery route sends.
  static constexpr const char16_t* kSchemaFile = u"resources\\json\\schema.json";
  bool FindSchemaFile();
  bool OpenStores();
  void AddStorageFailureMessage();
  void MakeServerInstanceId();
  void FillAllFiles();
  // Read-only, the catalogue's histories are read into memory once, as its
  // file list is: a page's histories then cost no look-up in the file.
  void KeepHistories();
  void ClearSchemaCache();
  void SetRootFolder();
  bool StartCaches();
  void StartWorkers();
  // Cancels a running diagnosis and waits for its worker to end.
  void StopDiagnosis();
  // The POST's two ways: start a run unless one goes on; cancel the one going on.
  void StartDiagnosis(bool compact);
  void CancelDiagnosis();
  void AddDefaultUser();
  bool MakeTokenKey();
  void MakeDummyPasswordHash();

  // ---- the checks of ValidateSettings; each true when it found no failure
  bool ValidateDatabase(const SSettings& settings);
  bool ValidateDocumentRoot(const SSettings& settings);
  bool ValidateCacheFolder(const SSettings& settings);
  bool ValidateCertificate(const SSettings& settings);
  bool ValidateStorage(const SSettings& settings);
  // Whether the HTTP server can serve TLS.
  virtual bool ServerHasTls() const;
  void AddValidationFinding(bool error, const CString& logFormat, const CString& value, const char16_t* id,
                            const CString& messageFormat);

  bool LogAt(int level) const;
  DWORD TickCount() const;

  // Members in the order of the service's design; the tables are reached by
  // the request handlers and the workers under their locks.
  VXCriticalSection m_csDiagnosis;
  SDiagnosis m_diagnosis;
  std::array<std::unique_ptr<CRKWSCacheBase>, kCacheCount> m_caches;
  bool m_cachesWantEvents = false;
  std::atomic<bool> m_maintenance{false};
  std::atomic<bool> m_running{false};
  VXCriticalSection m_csSessions;
  std::map<CString, CRKWSSession::SData> m_sessions;  // auth token -> session
  CString m_serverInstanceId;
  std::unique_ptr<CRKWSSessionDelegate> m_sessionMonitor;
  std::unique_ptr<CRKWSProcessMonitor> m_processMonitor;
  std::unique_ptr<CRKWSDBiagDelegate> m_dbDiag;
  std::unique_ptr<CRKWSEventDelegate> m_eventMonitor;
  std::atomic<DWORD> m_outputDelay{0};
  std::mutex m_outputDelayMutex;
  std::condition_variable m_outputDelayEnded;
  ULONG m_outputDelayEnds = 0;  // under m_outputDelayMutex
  CTZLLogfile* m_log;
  CRKEngine5* m_engine;
  std::vector<UINT> m_mdSearchTags;
  EEnvironment m_environment;
  SSettings m_settings;
  CString m_appDataFolder;
  CString m_rootFolder;
  std::string m_schema;  // the discovery schema's UTF-8 text
  __int64 m_schemaTime = 0;
  VXCriticalSection m_csSchema;
  VXCriticalSection m_csIDLists;
  std::map<CString, SOIDList> m_idLists;  // auth token "|" list name -> list
  std::unique_ptr<VXSettingsStore> m_settingsStore;
  VXCriticalSection m_csSettingsStore;  // the store lock: every use of m_settingsStore
  VXCriticalSection m_csServerStore;
  std::unique_ptr<VXSettingsStore> m_serverStore;
  CBitVector m_allFiles;  // every file id, only when read-only
  std::atomic<bool> m_sortWarmDone{true};
  VXCriticalSection m_csAllFileList;
  // See AllFileList; emptied by Stop.
  FileIdList m_allFileList;
  CRKWSSortCache m_sortCache;  // sorted file lists, only when read-only; emptied by Stop
  CRKWSFolderPaths m_folderPaths;  // the folders' client paths of the file lists; emptied by Stop
  SStats m_stats;
  VXCriticalSection m_csStats;
  std::unique_ptr<CRKWSUpdateCheck> m_updateChecker;
  VXCriticalSection m_csMessages;
  std::vector<SSystemMessage> m_messages;
  bool m_updateReported = false;  // under the message lock
  // The HMAC key of the auth tokens, new at each Start; the stored text of
  // the unknown ids' password check. Written by Start only.
  std::array<BYTE, 32> m_tokenKey{};
  CString m_dummyPasswordHash;
  std::atomic<ULONG> m_passwordChecks{0};
  mutable std::mutex m_preparedLock;
  std::set<DWORD> m_prepared;
  std::mutex m_loginMutex;  // guards the two tables below
  std::condition_variable m_loginChecked;  // an address's check ended
  std::map<CString, DWORD> m_loginFailures;  // remote address -> tick of its last failed log-in
  std::set<CString> m_loginChecking;  // addresses whose password check is under way

 private:
  std::atomic<bool> m_tickFixed{false};
  std::atomic<bool> m_nowFixed{false};
  std::atomic<DATE> m_fixedNow{0};
  std::atomic<DWORD> m_fixedTick{0};
};
