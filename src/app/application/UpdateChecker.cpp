// CUpdateChecker and its worker: the request to the version service, the
// comparison with the installed version and the messages of the outcome.
#include "src/app/application/UpdateChecker.h"

#include <atomic>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXStringHelper.h"
#include "base/VXWinHttp.h"
#include "base/VXXML.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "web/JsonReader.h"
#include "win32/Crt.h"
#include "win32/Nls.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"

namespace {

constexpr const char16_t* kUpdateCheckerPath = u"/phpapi/v1/extCheckVersion?productId={productid}";
constexpr const char16_t* kUpdateCheckerProductID = u"300";
constexpr const char* kUpdateCheckerPostBody = "product=1";
constexpr DWORD kUpdateCheckerConnectTimeout = 10000, kUpdateCheckerReceiveTimeout = 10000;
constexpr const char16_t* kUpdateCheckerDownloadPath = u"/customer/";
constexpr const char16_t* kUpdateCheckerNotesPath = u"/release-notes/?vxProductId=300";

// Test hooks: read by the checker's thread, set by the test before a check.
std::atomic<DWORD> g_updateCheckerVersionMS{0}, g_updateCheckerVersionLS{0}, g_updateCheckerTimeout{0};
CString& UpdateCheckerURLOverride() {
  static CString url;
  return url;
}

// What the reply lacks or holds in the wrong form, with the reader's text.
struct UpdateCheckerJsonError {
  std::string text;
};

const web::JsonValue* UpdateCheckerMember(const web::JsonValue& object, const char* name) {
  for (const auto& [key, value] : object.Members())
    if (key == name) return &value;
  return nullptr;
}

const web::JsonValue& UpdateCheckerRequired(const web::JsonValue& object, const char* name) {
  const web::JsonValue* value = UpdateCheckerMember(object, name);
  if (!value) throw UpdateCheckerJsonError{std::string("member '") + name + "' is missing"};
  return *value;
}

int UpdateCheckerInt(const web::JsonValue& object, const char* name) {
  const web::JsonValue& value = UpdateCheckerRequired(object, name);
  switch (value.GetKind()) {
    case web::JsonValue::Kind::Signed:
      return static_cast<int>(value.Signed());
    case web::JsonValue::Kind::Unsigned:
      return static_cast<int>(value.Unsigned());
    default:
      throw UpdateCheckerJsonError{std::string("member '") + name + "' is not an integer"};
  }
}

CString UpdateCheckerText(const web::JsonValue& value) { return CString(plat::FromUtf8(value.String()).c_str()); }

CString UpdateCheckerString(const web::JsonValue& object, const char* name) {
  const web::JsonValue& value = UpdateCheckerRequired(object, name);
  if (value.GetKind() != web::JsonValue::Kind::String)
    throw UpdateCheckerJsonError{std::string("member '") + name + "' is not a string"};
  return UpdateCheckerText(value);
}

WORD UpdateCheckerWord(const CString& part) { return static_cast<WORD>(_wtol(part.GetString())); }
DWORD UpdateCheckerDword(const CString& part) { return wcstoul(part.GetString(), nullptr, 10); }

COrvidaApp* UpdateCheckerApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The profile's address unless a test named another.
CString UpdateCheckerServiceAddress() {
  const CString override = UpdateCheckerURLOverride();
  if (!override.IsEmpty()) return override;
  CString url = AfxGetApp() ? AfxGetApp()->GetProfileString(CUpdateChecker::kProfileSection,
                                                           CUpdateChecker::kProfileServiceURL,
                                                           CUpdateChecker::kDefaultServiceURL)
                            : CString();
  return url.IsEmpty() ? CString(CUpdateChecker::kDefaultServiceURL) : url;
}

CString UpdateCheckerSiteAddress(const char16_t* path) {
  CString url = UpdateCheckerServiceAddress();
  url.TrimRight(u'/');
  return url + path;
}

}  // namespace

CUpdateChecker::CUpdateChecker() { m_dtRelease.SetStatus(COleDateTime::null); }

void CUpdateChecker::SetServiceURLForTesting(const CString& strURL) { UpdateCheckerURLOverride() = strURL; }

void CUpdateChecker::SetInstalledVersionForTesting(DWORD dwVersionMS, DWORD dwVersionLS) {
  g_updateCheckerVersionMS = dwVersionMS;
  g_updateCheckerVersionLS = dwVersionLS;
}

void CUpdateChecker::SetTimeoutForTesting(DWORD dwMilliseconds) { g_updateCheckerTimeout = dwMilliseconds; }

CTZLLogfile* CUpdateChecker::Log() const {
  COrvidaApp* app = UpdateCheckerApp();
  return app ? app->GetLog() : nullptr;
}

// A setting of http:// would send the check in the clear: only https is asked.
CString CUpdateChecker::RequestURL(const CString& strServiceURL) {
  CString base = strServiceURL;
  base.Trim();
  CString scheme = base.Left(8);
  scheme.MakeLower();
  if (scheme != u"https://" || base.GetLength() == 8 || base.FindOneOf(u" \t\r\n") >= 0) return CString();
  base.TrimRight(u'/');
  CString path(kUpdateCheckerPath);
  path.Replace(u"{productid}", kUpdateCheckerProductID);
  return base + path;
}

bool CUpdateChecker::FetchVersionInfo() {
  const CString service = UpdateCheckerServiceAddress();
  const CString url = RequestURL(service);
  CTZLLogfile* log = Log();
  if (url.IsEmpty()) {
    if (log) log->AddFormat(u"The update service address is not an https address: %s", 1, __LINE__, RK_SOURCE_FILE,
                            service.GetString());
    return false;
  }
  VXWinHttp::SFetchData data;
  data.m_sPostData = kUpdateCheckerPostBody;
  const DWORD shortened = g_updateCheckerTimeout;
  data.m_nConnectTimeout = shortened ? shortened : kUpdateCheckerConnectTimeout;
  data.m_nSendTimeout = data.m_nReceiveTimeout = shortened ? shortened : kUpdateCheckerReceiveTimeout;
  if (!VXWinHttp::FetchData(url, data) || data.m_sStatusCode.Left(3) != u"200") {
    if (log) log->AddFormat(u"Failed to contact update server. Response: %s", 1, __LINE__, RK_SOURCE_FILE,
                            data.m_sStatusCode.GetString());
    return false;
  }
  return ReadReply(data.m_sContent);
}

bool CUpdateChecker::ReadReply(const CString& strContent) {
  try {
    web::JsonValue root;
    std::string error;
    if (!web::ParseJson(plat::ToUtf8(strContent.GetString()), root, error)) throw UpdateCheckerJsonError{error};
    if (root.GetKind() != web::JsonValue::Kind::Object) return false;
    const web::JsonValue* info = UpdateCheckerMember(root, "versionInfo");
    if (!info || info->GetKind() != web::JsonValue::Kind::Object) return false;
    m_nID = UpdateCheckerInt(*info, "id");
    m_nProductRecord = UpdateCheckerInt(*info, "idproduct");
    m_nProductID = UpdateCheckerInt(*info, "vx_product_id");
    m_strName = UpdateCheckerString(*info, "name");
    m_strVersion = UpdateCheckerString(*info, "version");
    const web::JsonValue* desc = UpdateCheckerMember(*info, "desc");
    m_strDescription = desc && desc->GetKind() == web::JsonValue::Kind::String ? UpdateCheckerText(*desc) : CString();
    m_strChecksum = UpdateCheckerString(*info, "checksum");
    m_nReleaseStatus = UpdateCheckerInt(*info, "status");
    m_nDownloadID = UpdateCheckerInt(*info, "downloadId");
    m_dtRelease = VXNLS::ParseDateISO8601(UpdateCheckerString(*info, "release_date"));
    return true;
  } catch (const UpdateCheckerJsonError& e) {
    if (CTZLLogfile* log = Log())
      log->AddFormat(u"Failed to parse JSON response: %s", 1, __LINE__, RK_SOURCE_FILE,
                     CString(plat::FromUtf8(e.text).c_str()).GetString());
  }
  return false;
}

bool CUpdateChecker::ReadInstalledVersion(DWORD& dwVersionMS, DWORD& dwVersionLS) const {
  dwVersionMS = g_updateCheckerVersionMS;
  dwVersionLS = g_updateCheckerVersionLS;
  if (dwVersionMS || dwVersionLS) return true;
  VXFSFileVersionInfo info;
  if (!VXFileSystem::GetVersionInfo(VXFileSystem::GetModuleFileNameW(nullptr), info)) return false;
  dwVersionMS = info.m_FixedInfo.dwFileVersionMS;
  dwVersionLS = info.m_FixedInfo.dwFileVersionLS;
  return true;
}

// The flag is read by the user-interface thread while a worker writes it.
void CUpdateChecker::SetUpdateFlag(bool bAvailable) const {
  if (COrvidaApp* app = UpdateCheckerApp()) app->SetUpdateReady(bAvailable);
}

int CUpdateChecker::CheckForUpdate() {
  CTZLogfileMethodTracker tracker(Log(), 0, u"CUpdateChecker::CheckForUpdate", __LINE__, RK_SOURCE_FILE);
  try {
    m_nState = eStateRunning;
    if (!FetchVersionInfo()) return m_nState = eStateFailed;
    m_nState = eStateFailed;
    return CompareVersions();
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return m_nState = eStateFailed;
}

int CUpdateChecker::CompareVersions() {
  CTZLLogfile* log = Log();
  std::vector<CString> parts;
  VXStringHelper::Tokenize(m_strVersion, parts, u'.', u'"', false, false);
  if (parts.size() < 2) {
    if (log) log->AddError(u"Unknown version information format.", __LINE__, RK_SOURCE_FILE);
    SetUpdateFlag(false);
    return m_nState;
  }
  DWORD serverMajorMinor = 0, serverBuild = 0;
  if (parts.size() == 3) {
    serverMajorMinor = (static_cast<DWORD>(UpdateCheckerWord(parts[0])) << 16) | UpdateCheckerWord(parts[1]);
    serverBuild = UpdateCheckerWord(parts[2]);
  } else {
    serverMajorMinor = UpdateCheckerDword(parts[0]);
    serverBuild = UpdateCheckerDword(parts[1]);
  }
  DWORD installedMS = 0, installedLS = 0;
  if (!ReadInstalledVersion(installedMS, installedLS)) {
    if (log) log->AddError(u"The program file's version could not be read.", __LINE__, RK_SOURCE_FILE);
    SetUpdateFlag(false);
    return m_nState;
  }
  // "Plus one": a build one above the installed one is the same release.
  const bool newer = serverMajorMinor > installedMS ||
                     (serverMajorMinor == installedMS && serverBuild > static_cast<ULONGLONG>(installedLS) + 1);
  m_nState = newer ? eStateNewer : eStateCurrent;
  if (log) {
    CString line;
    line.Format(u"Update Check: Server version: %s (%s), installed version %lu.%lu.%lu => ", m_strVersion.GetString(),
                u"", installedMS >> 16, installedMS & 0xFFFF, (installedLS >> 16) + (installedLS & 0xFFFF));
    line += newer ? u"A newer version is available." : u"The installed version is up-to-date.";
    log->AddInformal(line.GetString(), 2, __LINE__, RK_SOURCE_FILE);
  }
  SetUpdateFlag(newer);
  return m_nState;
}

CString CUpdateChecker::DescriptionMarkup(const CString& strDescription) {
  CString markup = VXXML::EscapeString(strDescription);
  static constexpr const char16_t* kTags[][2] = {
      {u"&lt;b&gt;", u"<Bold>"},     {u"&lt;/b&gt;", u"</Bold>"},        {u"&lt;i&gt;", u"<Italic>"},
      {u"&lt;/i&gt;", u"</Italic>"}, {u"&lt;br/&gt;", u"<LineBreak/>"}, {u"\r\n", u"<LineBreak/>"},
      {u"\n", u"<LineBreak/>"},
  };
  for (const auto& tag : kTags) markup.Replace(tag[0], tag[1]);
  return markup;
}

void CUpdateChecker::FillResultParams(CRKTaskDialogParams& params) const {
  params.SetParam(u"{0}", m_strVersion);
  params.SetParam(u"{1}", m_dtRelease.GetStatus() == COleDateTime::valid
                              ? VXNLSLocale::Date(m_dtRelease, DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT)
                              : CString());
  params.SetParam(u"{2}", DescriptionMarkup(m_strDescription), true);
}

void CUpdateChecker::ShowResults() {
  CTZLogfileMethodTracker tracker(Log(), 0, u"CUpdateChecker::ShowResults", __LINE__, RK_SOURCE_FILE);
  if (m_nState == eStateNotRun || m_nState == eStateRunning) return;
  COrvidaApp* app = UpdateCheckerApp();
  if (app && app->IsDeveloperPC()) {
    AfxMessageBox(u"This is a developer PC. Orvida simulates that a new version is available so you can check how it "
                  u"looks on the customer PC.",
                  MB_OK | MB_ICONINFORMATION);
    m_nState = eStateNewer;
  }
  CRKResManager& resources = *CRKResManager::Instance();
  if (m_nState == eStateFailed) {
    resources.ShowTaskDialog(u"VXR_MSG_APP_UPDATECHECK_FAILED", nullptr, CRKResManager::kButtonOK);
    return;
  }
  if (m_nState == eStateCurrent) {
    resources.ShowTaskDialog(u"VXR_MSG_APP_UPDATECHECK_OK", nullptr, CRKResManager::kButtonOK);
    return;
  }
  CRKTaskDialogParams params;
  FillResultParams(params);
  const int answer = resources.ShowTaskDialog(u"VXR_MSG_APP_UPDATECHECK_OUTDATED", nullptr, 0, &params, 500);
  if (!app) return;
  if (answer == 1001) app->OpenURL(UpdateCheckerSiteAddress(kUpdateCheckerDownloadPath));
  if (answer == 1002) app->OpenURL(UpdateCheckerSiteAddress(kUpdateCheckerNotesPath));
}

void CUpdateChecker::Check() {
  CTZLogfileMethodTracker tracker(Log(), 0, u"CUpdateChecker::Check", __LINE__, RK_SOURCE_FILE);
  if (CheckForUpdate() == eStateNewer)
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
      ::PostMessageW(main->GetSafeHwnd(), kMsgUpdateAvailable, 0, 0);
  ShowResults();
}

CUpdateCheckerDelegate::CUpdateCheckerDelegate(HWND hWndNotify)
    : VXDelegate(CString(u"CUpdateCheckerDelegate")), m_hWndNotify(hWndNotify) {}

DWORD CUpdateCheckerDelegate::Invoke() {
  // Told to stop within the wait: the program is closing, nothing is asked.
  if (::WaitForSingleObject(KillEvent(), m_dwStartDelay) == WAIT_OBJECT_0) return 0;
  try {
    if (m_checker.CheckForUpdate() == CUpdateChecker::eStateNewer && m_hWndNotify)
      ::PostMessageW(m_hWndNotify, CUpdateChecker::kMsgUpdateAvailable, 0, 0);
  } catch (...) {
    // CheckForUpdate logs its own failures; nothing may leave the worker.
  }
  return 0;
}

// The application's command of the update check (the rest of its commands
// are in OrvidaAppCommands.cpp).
void COrvidaApp::OnCheckForUpdate() {
  CUpdateChecker checker;
  checker.Check();
  if (m_bSettingsUsable) VXSettingsStore::Instance()->SetBoolU(u"app.updready", m_bUpdateReady.load());
}
