// Reading and checking the configuration file (Load and its steps); writing
// it is in RKWSConfigSave.cpp, the passwords in RKWSConfig.cpp.
#include <algorithm>
#include <span>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "webservices/config/RKWSConfig.h"
#include "webservices/config/RKWSConfigInUse.h"
#include "webservices/config/RKWSConfigNames.h"
#include "webservices/service/RKWSUpdateCheck.h"

namespace {

using ConfigSettings = COrvidaWebServices::SSettings;

// The first element the path selects below the node; null when none.
IXMLDOMElementPtr ConfigElement(IXMLDOMNode* node, const char16_t* path) {
  // A path can also select a node that is no element; the query then leaves the pointer null, and
  // the callers treat it like a missing element.
  IXMLDOMElementPtr element;
  if (IXMLDOMNodePtr found = node->selectSingleNode(_bstr_t(path))) found->QueryInterface(&element);
  return element;
}

// A missing element and one without content read as the empty text.
CString ConfigText(IXMLDOMNode* node, const char16_t* name) {
  IXMLDOMElementPtr element = ConfigElement(node, name);
  return element ? CString(element->Gettext()) : CString();
}

// A value element: missing (absent, empty), rejected by its parser, or read.
enum class ConfigRead { Missing, Invalid, Read };

// On Missing the value is left untouched, so a caller that set a default beforehand keeps it.
// Invalid is told apart from Missing so that each caller can choose whether a bad text fails the
// load.
ConfigRead ConfigBool(IXMLDOMNode* node, const char16_t* name, bool& value) {
  const CString text = ConfigText(node, name);
  if (text.IsEmpty()) return ConfigRead::Missing;
  return VXXML::ParseBool(text, value) ? ConfigRead::Read : ConfigRead::Invalid;
}

// The type of the caller's variable picks the parser's range: the ports are read as int, the
// counted fields as 64-bit numbers that are checked before they are narrowed.
template <typename Number>
ConfigRead ConfigNumber(IXMLDOMNode* node, const char16_t* name, Number& value) {
  const CString text = ConfigText(node, name);
  if (text.IsEmpty()) return ConfigRead::Missing;
  return VXXML::ParseInt(text, value) ? ConfigRead::Read : ConfigRead::Invalid;
}

// The 64-bit reading clamped into the field's range; `otherwise` when it
// cannot be read.
LONG ConfigClamped(IXMLDOMNode* node, const char16_t* name, rkwsconfig::NumberRange range, LONG otherwise) {
  return rkwsconfig::ClampedNumber(ConfigText(node, name), range).value_or(otherwise);
}

// A boolean element sets or clears its bit; a missing or invalid text clears it.
void ConfigBit(IXMLDOMNode* node, const char16_t* name, DWORD bit, DWORD& flags) {
  bool on = false;
  flags &= ~bit;
  if (ConfigBool(node, name, on) == ConfigRead::Read && on) flags |= bit;
}

// The exact text of a table row, else `otherwise`.
LONG ConfigNamed(IXMLDOMNode* node, const char16_t* name, std::span<const rkwsconfig::NamedValue> table,
                 LONG otherwise) {
  const CString text = ConfigText(node, name);
  // The comparison is exact, including upper and lower case. An unknown name is neither logged nor
  // rejected here; it reads like a missing element.
  for (const rkwsconfig::NamedValue& row : table)
    if (text == row.text) return row.value;
  return otherwise;
}

// Each step of the server options answers with its rejection; empty passes.
CString ConfigAuthDomainError(IXMLDOMElement* root, ConfigSettings& s) {
  // Relies on AuthType being read already. For any type but 20 an <auth-domain> in the file is
  // ignored and the record's domain stays empty; for 20 an empty domain is a rejection.
  s.AuthDomain.Empty();
  if (s.AuthType != 20) return CString();
  s.AuthDomain = ConfigText(root, u"auth-domain");
  return s.AuthDomain.IsEmpty() ? CString(u"<auth-domain> must not be empty.") : CString();
}

CString ConfigPortsError(IXMLDOMElement* root, ConfigSettings& s) {
  // 0 stands for a port that is not set, and a missing, an unreadable and a written 0 all end
  // there. One usable port is enough: "abc" for <port> beside 443 for <ssl-port> passes with Port
  // 0 and SSLPort 443.
  s.Port = 0;
  s.SSLPort = 0;
  int value = 0;
  if (ConfigNumber(root, u"port", value) == ConfigRead::Read) s.Port = value;
  if (ConfigNumber(root, u"ssl-port", value) == ConfigRead::Read) s.SSLPort = value;
  if (s.Port == 0 && s.SSLPort == 0) return u"At least one of <port> or <ssl-port> must be specified.";
  return CString();
}

// Relies on ConfigPortsError having set SSLPort: without one no certificate is needed and the
// element is not even read. The name enters the record only after the file was found; the file's
// content is not looked at here.
CString ConfigCertificateError(IXMLDOMElement* root, ConfigSettings& s) {
  s.SSLCertFileName.Empty();
  if (s.SSLPort == 0) return CString();
  const CString name = ConfigText(root, u"ssl-cert-filename");
  if (name.IsEmpty()) return u"<ssl-cert-filenamwe> not specified or empty.";
  if (!VXFileSystem::FileExistsStatic(name)) {
    CString text;
    text.Format(u"<ssl-cert-filenamwe> : file %s does not exist", name.GetString());
    return text;
  }
  s.SSLCertFileName = name;
  return CString();
}

// A counted field read when present; a text outside the range fails.
template <typename Field>
bool ConfigRangeField(IXMLDOMElement* root, const char16_t* name, __int64 low, __int64 high, Field& field) {
  // Reading 64 bits lets the range be checked before the cast to the field's type, so a huge
  // number is refused instead of wrapping into the range. With 50 to 999, "49" fails, "50" is
  // stored, and a missing or empty element passes and leaves the field's former value standing as
  // the default.
  __int64 value = 0;
  const ConfigRead read = ConfigNumber(root, name, value);
  if (read == ConfigRead::Missing) return true;
  if (read == ConfigRead::Invalid || value < low || value > high) return false;
  field = static_cast<Field>(value);
  return true;
}

// Names that compare equal are not less than each other, so the stable sort in ReadGroups keeps
// duplicates in the order of the file.
bool ConfigByName(const ConfigSettings::SGroup& a, const ConfigSettings::SGroup& b) {
  return a.Name.Compare(b.Name) < 0;
}
bool ConfigById(const ConfigSettings::SUser& a, const ConfigSettings::SUser& b) {
  return a.UserId.Compare(b.UserId) < 0;
}

// The kinds of a group's access list that include without excluding
// anything: a list starts from every object of its kind, so such a kind
// restricts nothing, which an administrator does not expect.
std::vector<CString> ConfigIncludesAlone(const ConfigSettings::SGroup& group) {
  std::vector<CString> kinds;
  // Each kind is judged by itself: an exclude of one kind does not make up for an include of
  // another. Where the exclude stands in the list plays no part, and a kind without entries is not
  // reported. The result follows the order of the table.
  for (const rkwsconfig::NamedValue& kind : rkwsconfig::kAclTypeNames) {
    bool includes = false, excludes = false;
    for (const CRKWSACL::SACL& entry : group.ACL) {
      if (entry.Type != kind.value) continue;
      (entry.Op == CRKWSACL::SACL::OpInclude ? includes : excludes) = true;
    }
    if (includes && !excludes) kinds.emplace_back(kind.text);
  }
  return kinds;
}

// Looks only at the groups already in the record, which is why ReadGroups has to run before
// ReadUsers.
bool ConfigGroupExists(const ConfigSettings& s, const CString& name) {
  return std::any_of(s.Groups.begin(), s.Groups.end(), [&](const ConfigSettings::SGroup& g) { return g.Name == name; });
}

}  // namespace

// The line comes from the caller, because __LINE__ used in here would give the same number for
// every error.
void CRKWSConfig::LogError(const CString& text, int line) const {
  if (m_log) m_log->AddError(text.GetString(), line, RK_SOURCE_FILE);
}

void CRKWSConfig::WarnOfIncludesAlone(const SSettings::SGroup& group) const {
  // The list is worked out for the log alone, so without a log there is nothing to do. The warning
  // neither fails the load nor changes the group.
  if (!m_log) return;
  for (const CString& kind : ConfigIncludesAlone(group)) {
    CString text;
    text.Format(u"group %s: its %s list includes without excluding anything, so it restricts nothing; "
                u"start it with <%s op=\"exclude\">.*</%s>",
                group.Name.GetString(), kind.GetString(), kind.GetString(), kind.GetString());
    m_log->AddWarning(text.GetString(), 0, __LINE__, RK_SOURCE_FILE);
  }
}

// Hands ok back unchanged so that it can stand inside a condition. A rejected element usually
// leaves two errors in the log: the reason, logged where the check was made, and then this line
// with the element's name.
bool CRKWSConfig::CheckAndLog(bool ok, const CString& element) {
  if (!ok) LogError(u"Error while processing: " + element, __LINE__);
  return ok;
}

bool CRKWSConfig::Load(const CString& path, SSettings& settings) {
  // The reset also supplies defaults: fields such as MaxConnections, MaxSessions and
  // RequestTimeout are written only when their element can be read, and would otherwise carry over
  // values of an earlier load.
  settings.Reset();
  if (m_log) m_log->AddFormat(u"    Parsing XML configuration file %s", 2, __LINE__, RK_SOURCE_FILE, path.GetString());
  // The COM wrappers report failed calls by throwing _com_error. Both handlers end at the false
  // below, which keeps exceptions away from the caller; the record may then be partly filled.
  try {
    return LoadDocument(path, settings);
  } catch (const _com_error& e) {
    LogError(e.ErrorMessage(), __LINE__);
  } catch (...) {
    if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool CRKWSConfig::LoadDocument(const CString& path, SSettings& settings) {
  IXMLDOMDocumentPtr document;
  const HRESULT created = IXMLDOMDocument::CreateInstance(&document);
  CString text;
  // Both are tested, because the calls below go through the pointer and need a real object, not
  // just a good result code.
  if (FAILED(created) || !document) {
    text.Format(u"    Error creating HTML document. HResult: %x", static_cast<ULONG>(created));
    LogError(text, __LINE__);
    return false;
  }
  IXMLDOMParseErrorPtr error;
  // The namespace has to be written out, since the member function of the same name would hide the
  // shared one.
  if (!rkwsconfig::LoadDocument(document, path, error)) {
    // A load can fail without an error object; code and line are then logged as 0 and the reason
    // as an empty text.
    const LONG code = error ? error->GeterrorCode() : 0;
    const LONG line = error ? error->Getline() : 0;
    // The temporary CString lives until the end of this full statement, so the pointer from
    // GetString stays valid while Format copies the text.
    text.Format(u"Error %ld at line %d: '%s'", code, line, error ? CString(error->Getreason()).GetString() : u"");
    LogError(text, __LINE__);
    return false;
  }
  // Must come before the first selection, so that every path used from here on is read as XPath.
  document->setProperty(u"SelectionLanguage", _variant_t(u"XPath"));
  // The path starts at the document node, so only a root element of exactly this name is found;
  // the same name deeper in the file does not count.
  IXMLDOMElementPtr root = ConfigElement(document, u"rkws_config");
  if (!root) {
    LogError(u"rkws_config not found.", __LINE__);
    return false;
  }
  // These two name the failing element in the log themselves, as each covers many elements. The
  // sections in the table below cover one element each, and the loop logs it for them.
  if (!ReadServerOptions(root, settings) || !ReadLimits(root, settings)) return false;
  using Step = bool (CRKWSConfig::*)(IXMLDOMElement*, SSettings&);
  // The sections run in this order and the first failure ends the load. ReadCacheOptions creates
  // the cache folder on disk, so the folder may exist even when a later section rejects the file.
  static constexpr std::pair<Step, const char16_t*> kSteps[] = {{&CRKWSConfig::ReadCacheOptions, u"cache"},
                                                                {&CRKWSConfig::ReadCredentials, u"authentication"},
                                                                {&CRKWSConfig::ReadDB, u"db"},
                                                                {&CRKWSConfig::ReadSettingsDB, u"storage-db"}};
  for (const auto& [step, element] : kSteps)
    if (!CheckAndLog((this->*step)(root, settings), element)) return false;
  return true;
}

// The levels, the listener and the document root; the first failed check
// of the three linked ones skips the rest, as they build on each other.
bool CRKWSConfig::ReadServerOptions(IXMLDOMElement* root, SSettings& s) {
  // An unknown name for a level or for the type does not fail the load: the debug level falls back
  // to 0, the log level to 2 and the type to 0.
  s.DebugLevel = ConfigNamed(root, u"debug-level", rkwsconfig::kDebugNames, 0);
  s.LogLevel = ConfigNamed(root, u"log-level", rkwsconfig::kLogNames, 2);
  ConfigBit(root, u"report-offline-resources", SSettings::eFlagReportOfflineResources, s.Flags);
  // Has to be read before the checks below run, since ConfigAuthDomainError decides by it whether
  // a domain is required.
  s.AuthType = ConfigNamed(root, u"auth-type", rkwsconfig::kAuthNames, 0);
  s.ListenAddress = ConfigText(root, u"listen-address");
  using Check = CString (*)(IXMLDOMElement*, SSettings&);
  static constexpr std::pair<Check, const char16_t*> kChecks[] = {{&ConfigAuthDomainError, u"auth-domain"},
                                                                  {&ConfigPortsError, u"ports"},
                                                                  {&ConfigCertificateError, u"ssl-cert-filenamwe"}};
  bool ok = true;
  for (const auto& [check, element] : kChecks) {
    // An empty answer means passed. Otherwise the reason is logged first and the element's name
    // after it, and the loop ends with ok false.
    const CString rejection = check(root, s);
    if (!rejection.IsEmpty()) LogError(rejection, __LINE__);
    if (!(ok = CheckAndLog(rejection.IsEmpty(), element))) break;
  }
  // These texts are stored as they stand, with no check of their patterns, and are read even when
  // a check above failed; only then does the function answer.
  s.CorsAllowOrigin = ConfigText(root, u"cors-allow-origin");
  s.UrlRewritePatterns = ConfigText(root, u"url-rewrite-patterns");
  s.HideFilesPatterns = ConfigText(root, u"hide-files-patterns");
  if (!ok) return false;
  s.DocumentRoot = ConfigText(root, u"document-root");
  bool rootOk = true;
  if (s.DocumentRoot.IsEmpty()) {
    LogError(u"<document-root> is empty.", __LINE__);
  } else if (!VXFileSystem::DirectoryExistsStatic(s.DocumentRoot)) {
    LogError(u"<document-root> does not exist or is not accessible.", __LINE__);
    rootOk = false;
  }
  return CheckAndLog(rootOk, u"document-root");
}

// The access log, the connection and session limits, the time-outs and the
// version service.
bool CRKWSConfig::ReadLimits(IXMLDOMElement* root, SSettings& s) {
  // The record holds the completed name, not the text of the file; an empty text stays empty.
  s.AccessLogFileName = rkwsconfig::AccessLogInUse(ConfigText(root, u"access-log-filename"));
  if (!ConfigRangeField(root, u"max-connections", 50, 999, s.MaxConnections)) {
    LogError(u"<max-connections> Invalid number of outside of allowed range (50-999).", __LINE__);
    return CheckAndLog(false, u"max-connections");
  }
  if (!ConfigRangeField(root, u"max-sessions", 1, 9999, s.MaxSessions)) {
    LogError(u"<max-sessions> Invalid number of outside of allowed range (1-9999).", __LINE__);
    return CheckAndLog(false, u"max-sessions");
  }
  // Out-of-range numbers are moved to the nearest bound instead of rejected: "30" becomes 60 and
  // "5000" becomes 3600. A missing or unreadable text keeps the value Reset left in the record.
  s.RequestTimeout = ConfigClamped(root, u"request-timeout", rkwsconfig::kRequestTimeoutRange, s.RequestTimeout);
  // Here 0 lies inside the range and is kept as written, while a missing or unreadable text gives
  // 600.
  s.SessionTimeout = ConfigClamped(root, u"session-timeout", rkwsconfig::kSessionTimeoutRange, 600);
  s.IpAcl = ConfigText(root, u"ip-acl");
  // The service reaches out to nobody it was not told to, and to nobody it cannot verify.
  s.UpdateCheckUrl = ConfigText(root, u"update-check-url");
  // Trimmed before the check, so that the address checked and the address stored are the same
  // text, without blanks around it.
  s.UpdateCheckUrl.Trim();
  if (!CRKWSUpdateCheck::IsCheckAddress(s.UpdateCheckUrl)) {
    LogError(u"<update-check-url> must be empty or an https address.", __LINE__);
    return CheckAndLog(false, u"update-check-url");
  }
  return true;
}

bool CRKWSConfig::ReadCacheOptions(IXMLDOMElement* root, SSettings& s) {
  IXMLDOMElementPtr cache = ConfigElement(root, u"cache");
  if (!cache) {
    LogError(u"<cache> section not found.", __LINE__);
    return false;
  }
  s.CacheFolder = ConfigText(cache, u"folder");
  // Nothing is made for a folder nobody named.
  if (s.CacheFolder.IsEmpty()) {
    LogError(u"<cache/folder> not specified.", __LINE__);
    return false;
  }
  // From here on the record holds the full path, so the log line, the creation and the existence
  // test all speak of the same folder.
  s.CacheFolder = rkwsconfig::CacheFolderInUse(s.CacheFolder);
  if (m_log) m_log->AddInformal((u"Cache folder: " + s.CacheFolder).GetString(), 2, __LINE__, RK_SOURCE_FILE);
  // The result is not looked at, because creating a folder that already exists fails too. The
  // existence test that follows settles both cases.
  VXFileSystem::CreateDirectoryW(s.CacheFolder);
  if (!VXFileSystem::DirectoryExistsStatic(s.CacheFolder)) {
    LogError(u"Cache folder does not exist and cannot be created.", __LINE__);
    return false;
  }
  ConfigBit(cache, u"allow-custom-sizes", 1, s.CacheFlags);
  ConfigBit(cache, u"favor-embedded-preview", 1024, s.CacheFlags);
  ConfigBit(cache, u"auto-update", 2, s.CacheFlags);
  // Bits 2 and 4 must both be read before the rule below can weigh them: with bits 1, 2 and 4 set
  // the flags are 7, and clearing bit 2 leaves 5.
  ConfigBit(cache, u"auto-purge", 4, s.CacheFlags);
  s.CachePurgeInterval = ConfigClamped(cache, u"purge-interval", rkwsconfig::kPurgeIntervalRange, 90);
  // The upper bound is the largest LONG, so "3000000000" becomes 2147483647 instead of wrapping to
  // a negative number. A negative text becomes 0, the same value a missing one gives.
  s.CacheMaxSize = ConfigClamped(cache, u"max-size", rkwsconfig::kCacheCountRange, 0);
  s.CacheIgnoreExts = rkwsconfig::IgnoredExtsInUse(ConfigText(cache, u"ignore-exts"));
  // Purging takes over what updating would keep.
  if (s.CacheFlags & 4) s.CacheFlags &= ~DWORD(2);
  s.CacheThreads = ConfigClamped(cache, u"threads", rkwsconfig::kCacheCountRange, 0);
  s.CacheAcl.clear();
  // A broken entry ends its list only; the cache keeps what was read.
  if (IXMLDOMElementPtr acl = ConfigElement(cache, u"acl")) ReadACLs(acl, s.CacheAcl);
  // Has to come before InsertStandardCacheSizes, which derives its three names from the sizes held
  // at that moment.
  ReadCacheSizes(cache, s);
  InsertStandardCacheSizes(s);
  return true;
}

// Sizes of 0 or 100 to 32737 pixels under a name; the first of a name wins.
void CRKWSConfig::ReadCacheSizes(IXMLDOMElement* cache, SSettings& s) {
  IXMLDOMNodeListPtr sizes = cache->selectNodes(u"sizes/size");
  // Without a single size element the sizes already in the record stay. One element is enough to
  // replace them, even if its own value turns out to be unusable.
  if (!sizes || sizes->Getlength() == 0) return;
  s.CacheSizes.clear();
  while (IXMLDOMNodePtr node = sizes->nextNode()) {
    IXMLDOMElementPtr size;
    if (node->QueryInterface(&size) != S_OK || !size) continue;
    CString name;
    const CString text(size->Gettext());
    __int64 value = 0;
    // An entry without a name, without a text or with a text that is no number is passed over
    // without a log line; it does not fail the section.
    if (!VXXML::HasAttribute(size, u"name", name) || name.IsEmpty() || text.IsEmpty() ||
        !VXXML::ParseInt(text, value))
      continue;
    // Values outside the ranges are dropped, not clamped: 99 and 32738 vanish, 100 and 32737 stay.
    // The 64-bit value is narrowed only after this test, so the cast cannot change it.
    if (value == 0 || (value >= 100 && value <= 32737)) s.CacheSizes.emplace(name, static_cast<LONG>(value));
  }
}

bool CRKWSConfig::ReadCredentials(IXMLDOMElement* root, SSettings& s) {
  // Cleared first, so that a missing section or a missing <enabled> leaves authentication off.
  s.Flags &= ~DWORD(SSettings::eFlagAuthentication);
  IXMLDOMElementPtr auth = ConfigElement(root, u"authentication");
  if (!auth) return true;
  bool enabled = false;
  const ConfigRead read = ConfigBool(auth, u"enabled", enabled);
  // Unlike the flags read by ConfigBit, a text that is no boolean fails the load here, so a typing
  // error cannot pass for authentication switched off.
  if (read == ConfigRead::Invalid) {
    LogError(u"Invalid boolean for <credentials/enabled>.", __LINE__);
    return false;
  }
  if (enabled) s.Flags |= SSettings::eFlagAuthentication;
  s.DefaultUser = rkwsconfig::DefaultUserInUse(ConfigText(auth, u"default-user"));
  // The order matters: ReadUsers checks each user's group names against the groups ReadGroups has
  // stored. When the groups fail, the users are not read at all.
  const bool ok = ReadGroups(auth, s) && ReadUsers(auth, s);
  if (ok && m_log) {
    if (s.RequiresAuthentication())
      m_log->AddInformal(u"Authentication enabled.", 2, __LINE__, RK_SOURCE_FILE);
    else
      m_log->AddWarning(u"Authentication disabled.", 1, __LINE__, RK_SOURCE_FILE);
  }
  return ok;
}

bool CRKWSConfig::ReadGroups(IXMLDOMElement* auth, SSettings& s) {
  IXMLDOMNodeListPtr groups = auth->selectNodes(u"groups/group");
  bool ok = true;
  // A null list ends the loop at once, so a file without groups passes. A group without a name
  // ends it too, but with false.
  while (IXMLDOMNodePtr node = groups ? groups->nextNode() : IXMLDOMNodePtr()) {
    SSettings::SGroup group;
    group.Name = ConfigText(node, u"name");
    if (group.Name.IsEmpty()) {
      LogError(u"<authentication/groups/group/name> missing or empty.", __LINE__);
      ok = false;
      break;
    }
    group.Description = ConfigText(node, u"description");
    if (IXMLDOMElementPtr acl = ConfigElement(node, u"acl")) ReadACLs(acl, group.ACL);
    WarnOfIncludesAlone(group);
    // A missing or unreadable element leaves the bit as a new SGroup has it, whereas ConfigBit
    // would clear it. Only a readable true or false changes bit 1 or bit 2.
    bool allowed = false;
    if (ConfigBool(node, u"access-original-files", allowed) == ConfigRead::Read)
      group.Flags = allowed ? (group.Flags | 1) : (group.Flags & ~DWORD(1));
    if (ConfigBool(node, u"access-protected-files", allowed) == ConfigRead::Read)
      group.Flags = allowed ? (group.Flags | 2) : (group.Flags & ~DWORD(2));
    s.Groups.push_back(std::move(group));
  }
  // Groups of equal name are not rejected; both stay, in the order of the file.
  std::stable_sort(s.Groups.begin(), s.Groups.end(), ConfigByName);
  return ok;
}

bool CRKWSConfig::ReadUsers(IXMLDOMElement* auth, SSettings& s) {
  IXMLDOMNodeListPtr users = auth->selectNodes(u"users/user");
  bool ok = true;
  while (IXMLDOMNodePtr node = users ? users->nextNode() : IXMLDOMNodePtr()) {
    // The three texts are taken as they stand. Of them only an empty user id stops the reading; a
    // password text of another form costs just a warning in the log.
    SSettings::SUser user(ConfigText(node, u"userid"), ConfigText(node, u"password-hash"), ConfigText(node, u"appid"));
    if (user.UserId.IsEmpty()) {
      LogError(u"<users/user/userid> missing or empty.", __LINE__);
      ok = false;
      break;
    }
    // Such a text matches no password: the user stays out until it is set anew.
    if (!IsPasswordHash(user.PasswordHash) && m_log)
      m_log->AddFormat(u"<users/user/password-hash> of user '%s' is no stored password; the user cannot log in.", 1,
                       __LINE__, RK_SOURCE_FILE, user.UserId.GetString());
    // A missing or unknown role falls back to the value 0 without a log line.
    user.Role = static_cast<SSettings::SUser::ERole>(ConfigNamed(node, u"role", rkwsconfig::kRoleNames, 0));
    // The path starts at this user's node, so it selects the user's own memberships and not the
    // group definitions, which use the same path below the authentication element.
    IXMLDOMNodeListPtr names = node->selectNodes(u"groups/group");
    while (IXMLDOMNodePtr name = names ? names->nextNode() : IXMLDOMNodePtr()) {
      const CString text(name->Gettext());
      // An unknown group is left out of the user's list with a warning, and the user is still
      // stored. The names must match exactly, including case.
      if (ConfigGroupExists(s, text)) {
        user.GroupNames.push_back(text);
      } else if (m_log) {
        m_log->AddWarning((u"<users/user/userid> group does not exist: " + text).GetString(), 1, __LINE__,
                          RK_SOURCE_FILE);
      }
    }
    s.Users.push_back(std::move(user));
  }
  // Sorted by user id in the same way as the groups; users with equal ids stay in the order of the
  // file.
  std::stable_sort(s.Users.begin(), s.Users.end(), ConfigById);
  return ok;
}

bool CRKWSConfig::ReadDB(IXMLDOMElement* root, SSettings& s) {
  IXMLDOMElementPtr db = ConfigElement(root, u"db");
  if (!db) {
    LogError(u"<db> : missing.", __LINE__);
    return false;
  }
  s.DBFileName = ConfigText(db, u"filename");
  if (s.DBFileName.IsEmpty()) {
    LogError(u"<db/filename> : missing.", __LINE__);
    return false;
  }
  // Read-only is the default: the database is marked writable only when the file holds a readable
  // false. A text that is no boolean fails the section instead of falling back.
  s.DBReadOnly = true;
  bool readOnly = true;
  switch (ConfigBool(db, u"read-only", readOnly)) {
    case ConfigRead::Invalid:
      LogError(u"<db/read-only> : invalid boolean value", __LINE__);
      return false;
    case ConfigRead::Read:
      s.DBReadOnly = readOnly;
      break;
    case ConfigRead::Missing:
      break;
  }
  s.DBUser = ConfigText(db, u"db-user");
  if (s.DBUser.IsEmpty()) {
    LogError(u"<db/db-user> : Missing or invalid.", __LINE__);
    return false;
  }
  return true;
}

bool CRKWSConfig::ReadSettingsDB(IXMLDOMElement* root, SSettings& s) {
  s.StorageDBFileName.Empty();
  IXMLDOMElementPtr storage = ConfigElement(root, u"storage-db");
  if (!storage) {
    LogError(u"<storage-db> : missing.", __LINE__);
    return false;
  }
  s.StorageDBFileName = ConfigText(storage, u"filename");
  if (s.StorageDBFileName.IsEmpty()) {
    LogError(u"<storage-db/filename> : missing.", __LINE__);
    return false;
  }
  // Set before the reading because ConfigRangeField leaves the field alone when the element is
  // missing; such a file gets a limit of 1. Both 0 and 9999 are accepted, and 10000 fails the
  // section.
  s.StorageUserLimit = 1;
  if (!ConfigRangeField(storage, u"user-limit", 0, 9999, s.StorageUserLimit)) {
    LogError(u"<storage-db/user-limit> : invalid or out of range.", __LINE__);
    return false;
  }
  return true;
}

bool CRKWSConfig::ReadACLs(IXMLDOMElement* acl, std::vector<CRKWSACL::SACL>& list) {
  // The entries are gathered kind by kind in the order of the table, not in the order they have in
  // the file across kinds. Within one kind the order of the file is kept.
  for (const rkwsconfig::NamedValue& kind : rkwsconfig::kAclTypeNames) {
    IXMLDOMNodeListPtr nodes = acl->selectNodes(_bstr_t(kind.text));
    if (nodes && !ReadACL(nodes, static_cast<CRKWSACL::SACL::EType>(kind.value), list)) return false;
  }
  return true;
}

bool CRKWSConfig::ReadACL(IXMLDOMNodeList* nodes, CRKWSACL::SACL::EType type, std::vector<CRKWSACL::SACL>& list) {
  // Rewinds the list, so that nextNode starts at its first entry.
  nodes->reset();
  while (IXMLDOMNodePtr node = nodes->nextNode()) {
    IXMLDOMElementPtr entry;
    if (node->GetnodeType() != NODE_ELEMENT || node->QueryInterface(&entry) != S_OK || !entry) continue;
    CString op;
    // An entry without the attribute is passed over and the reading goes on, while one with any
    // value other than the two known ones ends it. Case counts: "Include" is invalid.
    if (!VXXML::HasAttribute(entry, u"op", op)) continue;
    if (op != u"include" && op != u"exclude") {
      LogError(u"<acl/*> : Invalid op attribute.", __LINE__);
      return false;
    }
    const LONG value = op == u"include" ? CRKWSACL::SACL::OpInclude : CRKWSACL::SACL::OpExclude;
    list.emplace_back(value, type, CString(entry->Gettext()));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Roles and the derived size names

CString CRKWSConfig::RoleName(SSettings::SUser::ERole role) {
  // Uses the same table as the reading of <role> in ReadUsers, so a name given out here is read
  // back as the same role.
  for (const rkwsconfig::NamedValue& row : rkwsconfig::kRoleNames)
    if (row.value == static_cast<LONG>(role)) return row.text;
  return CString();
}

void CRKWSConfig::GetStandardCacheSizes(std::vector<CString>& names) {
  // The previous content of the list is lost, and the order is that of the table.
  names.assign(std::begin(rkwsconfig::kStandardSizes), std::end(rkwsconfig::kStandardSizes));
}

bool CRKWSConfig::IsStandardCacheSizes(const CString& name) {
  return std::any_of(std::begin(rkwsconfig::kStandardSizes), std::end(rkwsconfig::kStandardSizes),
                     [&](const char16_t* standard) { return name == standard; });
}

void CRKWSConfig::RemoveStandardCacheSizes(SSettings& settings) {
  // Erasing a name that is not there does nothing, so this can be called at any time. To derive
  // the names anew after a size has changed, call it before InsertStandardCacheSizes, which does
  // not touch names already present.
  for (const char16_t* name : rkwsconfig::kStandardSizes) settings.CacheSizes.erase(name);
}

void CRKWSConfig::InsertStandardCacheSizes(SSettings& settings) {
  LONG smallest = 999999, largest = 0;
  for (const auto& [name, value] : settings.CacheSizes) {
    // A size of 0 is accepted by ReadCacheSizes but must not become the smallest one, so only
    // positive values count here.
    if (value > 0) smallest = std::min(smallest, value);
    largest = std::max(largest, value);
  }
  const LONG half = (largest - smallest) / 2;
  LONG medium = 0;
  // The first size that reaches half the spread is taken, in the container's own order. With 200,
  // 500 and 1000 the spread is 800 and half is 400: 200 is passed over, and 500 or 1000 is used,
  // whichever comes first.
  for (const auto& [name, value] : settings.CacheSizes)
    if (value >= half) {
      medium = value;
      break;
    }
  // emplace keeps an entry that exists, so a size the file itself names "SMALL", "MEDIUM" or
  // "LARGE" wins over the derived value.
  settings.CacheSizes.emplace(u"SMALL", smallest);
  settings.CacheSizes.emplace(u"MEDIUM", medium);
  settings.CacheSizes.emplace(u"LARGE", largest);
}
