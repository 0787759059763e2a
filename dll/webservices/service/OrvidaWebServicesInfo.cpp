// GET /info: what the service is, how it is set up, which database it serves
// and which request headers arrived; administrators, and everybody from
// debug level 2, get the full view with paths and versions. It needs no
// session and never answers with an error.
//
// The library's version block lives here too: the library registers it
// under its own module handle when it loads, so that the version calls read
// it from the library's file as they read any module's.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/RKSQLite.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "webservices/service/RKWSUpdateCheck.h"
#include "win32/Resource.h"
#include "win32/Sync.h"
#include "win32/Version.h"

// The first byte of this library's image, placed by the linker: its
// address is the library's module handle.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

namespace {

// The file and product version of this library: 17.1.6.0, the product
// version "17,1,6" in the fixed block's words.
constexpr DWORD kInfoVersionMS = (17u << 16) | 1u;
constexpr DWORD kInfoVersionLS = 6u << 16;

HMODULE InfoModuleHandle() { return reinterpret_cast<HMODULE>(const_cast<char*>(__ehdr_start)); }

struct InfoVersionResource {
  InfoVersionResource() {
    plat::RegisterResource(InfoModuleHandle(), VS_VERSION_INFO, RT_VERSION,
                           plat::FixedVersionBlock(kInfoVersionMS, kInfoVersionLS));
  }
};
const InfoVersionResource kInfoVersionResourceAtLoad;

using InfoNode = std::shared_ptr<VXJSONNode>;

template <typename Value>
void InfoAdd(VXJSONNode& parent, const char16_t* name, Value value) {
  parent.AddElement(std::make_shared<VXJSONNode>(name, value));
}

// The high byte and the low byte in lower-case hexadecimal: 0x5704 is 57-4.
CString InfoDatabaseVersion(WORD version) {
  CString text;
  text.Format(u"%x-%x", static_cast<UINT>(version >> 8), static_cast<UINT>(version & 0xFF));
  return text;
}

InfoNode InfoCacheSizes(const std::map<CString, LONG>& configured) {
  std::vector<std::pair<CString, LONG>> sizes{{u"T", 0}};
  sizes.insert(sizes.end(), configured.begin(), configured.end());
  // Stable, so that "T" leads any configured size of 0.
  std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  auto node = std::make_shared<VXJSONNode>(u"cacheSizes", VXJSONNode::TypeObject);
  for (const auto& [name, size] : sizes) InfoAdd(*node, name.GetString(), size);
  return node;
}

// Empty when the version block cannot be read.
CString InfoLibraryVersionText() {
  ULONG major = 0, minor = 0, build = 0;
  CString text;
  if (COrvidaWebServices::LibraryVersion(major, minor, build)) text.Format(u"%lu.%lu.%lu", major, minor, build);
  return text;
}

}  // namespace

bool COrvidaWebServices::LibraryVersion(ULONG& major, ULONG& minor, ULONG& build) {
  const CString module = VXFileSystem::GetModuleFileNameW(InfoModuleHandle());
  VXFSFileVersionInfo version;
  if (module.IsEmpty() || !VXFileSystem::GetVersionInfo(module, version)) return false;
  const DWORD ms = version.m_FixedInfo.dwFileVersionMS, ls = version.m_FixedInfo.dwFileVersionLS;
  major = ms >> 16;
  minor = ms & 0xFFFF;
  build = (ls >> 16) + (ls & 0xFFFF);
  return true;
}

CString COrvidaWebServices::ProductVersionName() {
  CString text(ProductVersionText());
  text.Replace(u',', u'.');
  const int dot = text.ReverseFind(u'.');
  if (dot >= 0 && (text.Mid(dot) == u".1" || text.Mid(dot) == u".2")) text = text.Left(dot);
  return u"20" + text;
}

bool COrvidaWebServices::HandlerGET_Info(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_Info", __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  const bool fullView = m_settings.DebugLevel >= 2 || ValidateRole(request, SSettings::SUser::RoleAdmin, false);
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  InfoAdd(*root, u"appName", u"Orvida Webservices");
  InfoAdd(*root, u"version", ProductVersionName());
  InfoAdd(*root, u"apiVersion", u"v1");
  InfoAdd(*root, u"debugLevel", m_settings.DebugLevel);
  InfoAdd(*root, u"requiresAuth", m_settings.RequiresAuthentication());
  InfoAdd(*root, u"defaultUser", m_settings.DefaultUser);
  if (fullView) {
    InfoAdd(*root, u"serverVersion", InfoLibraryVersionText());
    InfoAdd(*root, u"serverDLL", rkws::ClientPath(VXFileSystem::GetModuleFileNameW(InfoModuleHandle()).view()));
    InfoAdd(*root, u"processId", static_cast<unsigned __int64>(::GetCurrentProcessId()));
  }
  InfoAdd(*root, u"documentRoot", rkws::ClientPath(m_settings.DocumentRoot.view()));
  if (m_settings.DebugLevel >= 1) InfoAdd(*root, u"cacheFolder", rkws::ClientPath(m_settings.CacheFolder.view()));
  InfoAdd(*root, u"readOnly", m_settings.DBReadOnly);
  root->AddElement(InfoCacheSizes(m_settings.CacheSizes));
  AddInfoDatabase(fullView, *root);
  AddInfoUpdate(*root);
  AddInfoRequestHeaders(request, *root);
  if (m_settings.DebugLevel >= 1) JSONDebugInfo(request, root, start);
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}

void COrvidaWebServices::AddInfoDatabase(bool fullView, VXJSONNode& root) const {
  auto database = std::make_shared<VXJSONNode>(u"database", VXJSONNode::TypeObject);
  if (!m_engine || !m_engine->IsOpen()) {
    InfoAdd(*database, u"filename", u"No database loaded.");
    root.AddElement(database);
    return;
  }
  CRKEngine5::SStats stats;
  m_engine->GetStats(stats);
  const CString file = m_engine->DB().GetFileName();
  InfoAdd(*database, u"filename", rkws::ClientPath((fullView ? file : VXFileSystem::GetNameFromFileName(file)).view()));
  if (fullView) InfoAdd(*database, u"version", InfoDatabaseVersion(m_engine->DBVersion()));
  InfoAdd(*database, u"uniqueId", m_engine->GetUniqueIDString());
  InfoAdd(*database, u"readOnly", m_engine->IsReadOnly());
  InfoAdd(*database, u"files", static_cast<UINT>(stats.Files));
  InfoAdd(*database, u"folders", static_cast<UINT>(stats.Folders));
  InfoAdd(*database, u"categories", static_cast<UINT>(stats.Groups));
  InfoAdd(*database, u"totalFileSize", static_cast<unsigned __int64>(stats.TotalFileSize));
  InfoAdd(*database, u"dbSize", static_cast<unsigned __int64>(stats.DBFileSize));
  std::vector<CRKSortDefinition*> definitions;
  m_engine->GetSortDefinitions(definitions);
  std::vector<CString> names;
  CString defaultName, customName;
  // When several carry a flag, the last one wins.
  for (const CRKSortDefinition* definition : definitions) {
    names.push_back(definition->Data().name);
    if (definition->Data().flags & 1) defaultName = definition->Data().name;
    if (definition->Data().flags & 2) customName = definition->Data().name;
  }
  CRKSortDefinition::FreeTVRKPSortDefinition(definitions);
  auto profiles = std::make_shared<VXJSONNode>(u"sortprofiles", VXJSONNode::TypeObject);
  profiles->AddElement(std::make_shared<VXJSONNode>(u"list", names));
  InfoAdd(*profiles, u"default", defaultName);
  InfoAdd(*profiles, u"custom", customName);
  database->AddElement(profiles);
  root.AddElement(database);
}

void COrvidaWebServices::AddInfoUpdate(VXJSONNode& root) const {
  CRKWSUpdateCheck::SUpdateInfo answer;
  // The checker copies its answer under its own lock.
  if (!m_engine || !m_engine->IsOpen() || !m_updateChecker || !m_updateChecker->GetInfo(answer)) return;
  auto update = std::make_shared<VXJSONNode>(u"updateInfo", VXJSONNode::TypeObject);
  InfoAdd(*update, u"currentVersion", answer.Version);
  update->AddElement(std::make_shared<VXJSONNode>(u"releaseDate", answer.ReleaseDate, VXJSONNode::DateTime));
  InfoAdd(*update, u"name", answer.Name);
  InfoAdd(*update, u"description", answer.Description);
  InfoAdd(*update, u"installedVersion", ProductVersionName());
  InfoAdd(*update, u"updateAvailable", answer.UpdateAvailable);
  root.AddElement(update);
}

void COrvidaWebServices::AddInfoRequestHeaders(CRKWSRequestInfo* request, VXJSONNode& root) {
  static const std::pair<const char16_t*, const char16_t*> kHeaders[] = {{u"acceptLanguage", u"Accept-Language"},
                                                                        {u"host", u"Host"},
                                                                        {u"referer", u"Referer"},
                                                                        {u"userAgent", u"User-Agent"}};
  auto headers = std::make_shared<VXJSONNode>(u"requestInfo", VXJSONNode::TypeObject);
  for (const auto& [member, header] : kHeaders) {
    const auto found = request->Headers().find(header);
    if (found != request->Headers().end()) InfoAdd(*headers, member, found->second);
  }
  root.AddElement(headers);
}
