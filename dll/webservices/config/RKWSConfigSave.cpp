// Writing the configuration file (Save); reading it is in RKWSConfigFile.cpp.
// The whole document is built in memory and then written beside the old
// file and renamed over it: a failure anywhere leaves the old file, with its
// users and its mode, as it was. A value that is still what Load made of the
// old file's text is written back as that text (RKWSConfigInUse.h).
#include <optional>
#include <span>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "base/VXXMLWriter.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/config/RKWSConfigInUse.h"
#include "webservices/config/RKWSConfigNames.h"
#include "xml/XmlDom.h"

namespace {

using SaveSettings = COrvidaWebServices::SSettings;

constexpr const char16_t* kSaveRootAttributes =
    u"xmlns:rkmc=\"https://orvida.org/schemas/rkws_config.xsd\" vendor=\"orvida.org\" version=\"1.0\"";

// A text element in the form the writer finds fit for its content.
void SaveText(VXXMLWriter& xml, const char16_t* name, const CString& text) {
  xml.NodeWriteCDATA(name, text.GetString(), nullptr, true);
}

void SaveNumber(VXXMLWriter& xml, const char16_t* name, __int64 value) { xml.NodeWrite(name, value); }

// The file the save replaces, as Load read it; nothing when there is none
// or it does not read (the record is then written as it stands).
class SaveAsRead {
 public:
  explicit SaveAsRead(const CString& path) {
    try {
      if (!VXFileSystem::FileExistsStatic(path)) return;
      IXMLDOMDocumentPtr document;
      if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document) return;
      IXMLDOMParseErrorPtr error;
      if (!rkwsconfig::LoadDocument(document, path, error)) return;
      document->setProperty(u"SelectionLanguage", _variant_t(u"XPath"));
      if (IXMLDOMNodePtr root = document->selectSingleNode(u"rkws_config")) m_root = root;
    } catch (...) {
      m_root = nullptr;
    }
  }
  bool Read() const { return static_cast<bool>(m_root); }
  // The element's text; none when the old file lacks the element.
  std::optional<CString> Text(const char16_t* path) const {
    if (!m_root) return std::nullopt;
    try {
      IXMLDOMNodePtr node = m_root->selectSingleNode(path);
      if (!node) return std::nullopt;
      return CString(node->Gettext());
    } catch (...) {
      return std::nullopt;
    }
  }

 private:
  IXMLDOMNodePtr m_root;
};

// The old text when Load makes the value of it, else the value.
CString SaveTextAsRead(const SaveAsRead& asRead, const char16_t* path, const CString& value,
                       CString (*inUse)(const CString&)) {
  const std::optional<CString> text = asRead.Text(path);
  return text && inUse(*text) == value ? *text : value;
}

// A value no text can carry (the request time-out a missing element leaves,
// below the range a written one is clamped into) stays left out when the
// old file left its element out.
void SaveNumberAsRead(VXXMLWriter& xml, const SaveAsRead& asRead, const char16_t* path, const char16_t* name,
                      LONG value, rkwsconfig::NumberRange range) {
  const std::optional<CString> text = asRead.Text(path);
  CString written;
  written.Format(u"%ld", value);
  if (text && rkwsconfig::ClampedNumber(*text, range) == value) {
    xml.NodeWrite(name, text->GetString());
    return;
  }
  if (!text && asRead.Read() && rkwsconfig::ClampedNumber(written, range) != value) return;
  SaveNumber(xml, name, value);
}

// The named value's text; an empty element for a value of no row.
void SaveNamed(VXXMLWriter& xml, const char16_t* name, std::span<const rkwsconfig::NamedValue> table, LONG value) {
  const char16_t* text = u"";
  for (const rkwsconfig::NamedValue& row : table)
    if (row.value == value) text = row.text;
  xml.NodeWrite(name, text);
}

// A port of 0 is written as an empty element: no listener of that kind.
void SavePort(VXXMLWriter& xml, const char16_t* name, LONG port) {
  if (port == 0)
    xml.NodeWrite(name, u"");
  else
    SaveNumber(xml, name, port);
}

void SaveAcl(VXXMLWriter& xml, const std::vector<CRKWSACL::SACL>& list) {
  xml.NodeOpen(u"acl");
  for (const CRKWSACL::SACL& entry : list) {
    const char16_t* type = u"folder";
    for (const rkwsconfig::NamedValue& row : rkwsconfig::kAclTypeNames)
      if (row.value == static_cast<LONG>(entry.Type)) type = row.text;
    xml.NodeWriteCDATA(type, entry.Value.GetString(),
                       entry.Op == CRKWSACL::SACL::OpInclude ? u"op=\"include\"" : u"op=\"exclude\"", true);
  }
  xml.NodeClose();
}

void SaveServer(VXXMLWriter& xml, const SaveSettings& s, const SaveAsRead& asRead) {
  SaveNamed(xml, u"debug-level", rkwsconfig::kDebugNames, s.DebugLevel);
  SaveNamed(xml, u"log-level", rkwsconfig::kLogNames, s.LogLevel);
  xml.NodeWrite(u"report-offline-resources", (s.Flags & SaveSettings::eFlagReportOfflineResources) != 0);
  SaveText(xml, u"listen-address", s.ListenAddress);
  SavePort(xml, u"port", s.Port);
  SavePort(xml, u"ssl-port", s.SSLPort);
  SaveText(xml, u"ssl-cert-filename", s.SSLCertFileName);
  SaveText(xml, u"cors-allow-origin", s.CorsAllowOrigin);
  if (!s.DocumentRoot.IsEmpty()) VXFileSystem::CreateDirectoryW(s.DocumentRoot);
  SaveText(xml, u"document-root", s.DocumentRoot);
  SaveText(xml, u"access-log-filename",
           SaveTextAsRead(asRead, u"access-log-filename", s.AccessLogFileName, &rkwsconfig::AccessLogInUse));
  SaveNumber(xml, u"max-connections", s.MaxConnections);
  SaveNumberAsRead(xml, asRead, u"request-timeout", u"request-timeout", s.RequestTimeout,
                   rkwsconfig::kRequestTimeoutRange);
  SaveNumberAsRead(xml, asRead, u"session-timeout", u"session-timeout", s.SessionTimeout,
                   rkwsconfig::kSessionTimeoutRange);
  xml.NodeWrite(u"ip-acl", s.IpAcl.GetString());
  SaveText(xml, u"url-rewrite-patterns", s.UrlRewritePatterns);
  SaveText(xml, u"hide-files-patterns", s.HideFilesPatterns);
  SaveText(xml, u"update-check-url", s.UpdateCheckUrl);
}

void SaveStorage(VXXMLWriter& xml, const SaveSettings& s) {
  xml.NodeOpen(u"storage-db");
  SaveText(xml, u"filename", s.StorageDBFileName);
  SaveNumber(xml, u"user-limit", s.StorageUserLimit);
  xml.NodeClose();
}

void SaveCache(VXXMLWriter& xml, const SaveSettings& s, const SaveAsRead& asRead) {
  xml.NodeOpen(u"cache");
  if (!s.CacheFolder.IsEmpty()) VXFileSystem::CreateDirectoryW(s.CacheFolder);
  SaveText(xml, u"folder", SaveTextAsRead(asRead, u"cache/folder", s.CacheFolder, &rkwsconfig::CacheFolderInUse));
  xml.NodeOpen(u"sizes");
  for (const auto& [name, value] : s.CacheSizes) {
    if (CRKWSConfig::IsStandardCacheSizes(name)) continue;
    const CString attribute = u"name=\"" + VXXML::EscapeString(name) + u"\"";
    xml.NodeWrite(u"size", static_cast<__int64>(value), attribute.GetString());
  }
  xml.NodeClose();
  xml.NodeWrite(u"allow-custom-sizes", (s.CacheFlags & 1) != 0);
  xml.NodeWrite(u"favor-embedded-preview", (s.CacheFlags & 1024) != 0);
  xml.NodeWrite(u"auto-update", (s.CacheFlags & 2) != 0);
  xml.NodeWrite(u"auto-purge", (s.CacheFlags & 4) != 0);
  SaveNumberAsRead(xml, asRead, u"cache/purge-interval", u"purge-interval", s.CachePurgeInterval,
                   rkwsconfig::kPurgeIntervalRange);
  SaveNumberAsRead(xml, asRead, u"cache/max-size", u"max-size", s.CacheMaxSize, rkwsconfig::kCacheCountRange);
  SaveText(xml, u"ignore-exts",
           SaveTextAsRead(asRead, u"cache/ignore-exts", s.CacheIgnoreExts, &rkwsconfig::IgnoredExtsInUse));
  SaveAcl(xml, s.CacheAcl);
  SaveNumberAsRead(xml, asRead, u"cache/threads", u"threads", s.CacheThreads, rkwsconfig::kCacheCountRange);
  xml.NodeClose();
}

void SaveGroup(VXXMLWriter& xml, const SaveSettings::SGroup& group) {
  xml.NodeOpen(u"group");
  SaveText(xml, u"name", group.Name);
  if (!group.Description.IsEmpty()) SaveText(xml, u"description", group.Description);
  SaveAcl(xml, group.ACL);
  xml.NodeWrite(u"access-original-files", (group.Flags & 1) != 0);
  xml.NodeWrite(u"access-protected-files", (group.Flags & 2) != 0);
  xml.NodeClose();
}

void SaveUser(VXXMLWriter& xml, const SaveSettings::SUser& user) {
  xml.NodeOpen(u"user");
  SaveText(xml, u"userid", user.UserId);
  SaveText(xml, u"password-hash", user.PasswordHash);
  SaveText(xml, u"appid", user.AppId);
  SaveNamed(xml, u"role", rkwsconfig::kRoleNames, static_cast<LONG>(user.Role));
  xml.NodeOpen(u"groups");
  for (const CString& name : user.GroupNames) xml.NodeWrite(u"group", name.GetString());
  xml.NodeClose();
  xml.NodeClose();
}

void SaveAuthentication(VXXMLWriter& xml, const SaveSettings& s, const SaveAsRead& asRead) {
  xml.NodeOpen(u"authentication");
  xml.NodeWrite(u"enabled", s.RequiresAuthentication());
  SaveText(xml, u"default-user",
           SaveTextAsRead(asRead, u"authentication/default-user", s.DefaultUser, &rkwsconfig::DefaultUserInUse));
  xml.NodeOpen(u"groups");
  for (const SaveSettings::SGroup& group : s.Groups) SaveGroup(xml, group);
  xml.NodeClose();
  xml.NodeOpen(u"users");
  for (const SaveSettings::SUser& user : s.Users) SaveUser(xml, user);
  xml.NodeClose();
  xml.NodeClose();
}

void SaveDatabase(VXXMLWriter& xml, const SaveSettings& s) {
  xml.NodeOpen(u"db");
  SaveText(xml, u"filename", s.DBFileName);
  xml.NodeWrite(u"read-only", s.DBReadOnly);
  SaveText(xml, u"db-user", s.DBUser);
  xml.NodeClose();
}

}  // namespace

bool CRKWSConfig::Save(const CString& path, const SSettings& settings) const {
  CTZLogfileMethodTracker tracker(m_log, 2, u"CRKWSConfig::Save", __LINE__, RK_SOURCE_FILE);
  try {
    // Read before the writer makes anything beside it.
    const SaveAsRead asRead(path);
    VXXMLWriter xml;
    if (!xml.CreateFileW(path.GetString(), true, true)) {
      LogError(u"The configuration file cannot be written: " + path, __LINE__);
      return false;
    }
    xml.Write(u"<!-- Orvida Web Services configuration file. For details about each element, see RKWS help system. -->",
              false);
    xml.CRLF();
    xml.CRLF();
    xml.NodeOpen(u"rkws_config", kSaveRootAttributes);
    SaveServer(xml, settings, asRead);
    SaveStorage(xml, settings);
    SaveCache(xml, settings, asRead);
    SaveAuthentication(xml, settings, asRead);
    SaveDatabase(xml, settings);
    if (xml.CloseFile()) return true;
    LogError(u"The configuration file cannot be written: " + path, __LINE__);
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}
