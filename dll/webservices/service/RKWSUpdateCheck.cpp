// The update check: one run per start, its stored dates and the message
// after 60 days without a successful check.
#include "webservices/service/RKWSUpdateCheck.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXNLS.h"
#include "base/VXStringHelper.h"
#include "base/VXWinHttp.h"
#include "sq/VXSettingsStore.h"
#include "web/JsonReader.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/Crt.h"
#include "win32/TextConv.h"

namespace {

constexpr const char16_t* kUpdateCheckPath = u"/phpapi/v1/extCheckVersion?productId=";
constexpr const char16_t* kUpdateCheckScheme = u"https://";

// What the answer lacks or holds in the wrong form: logged as the parser's text.
struct UpdateCheckJsonError {
  std::string text;
};

COleDateTime UpdateCheckEpoch() { return COleDateTime(2000, 1, 1, 0, 0, 0); }

const web::JsonValue* UpdateCheckMember(const web::JsonValue& object, const char* name) {
  for (const auto& [key, value] : object.Members())
    if (key == name) return &value;
  return nullptr;
}

bool UpdateCheckIsNumber(const web::JsonValue& value) {
  using Kind = web::JsonValue::Kind;
  return value.GetKind() == Kind::Signed || value.GetKind() == Kind::Unsigned || value.GetKind() == Kind::Double;
}

// A number of the answer; a fractional one is cut to its integer part.
DWORD UpdateCheckNumber(const web::JsonValue& object, const char* name) {
  const web::JsonValue* value = UpdateCheckMember(object, name);
  if (!value) throw UpdateCheckJsonError{std::string("member '") + name + "' is missing"};
  if (!UpdateCheckIsNumber(*value)) throw UpdateCheckJsonError{std::string("member '") + name + "' is not a number"};
  switch (value->GetKind()) {
    case web::JsonValue::Kind::Unsigned:
      return static_cast<DWORD>(value->Unsigned());
    case web::JsonValue::Kind::Signed:
      return static_cast<DWORD>(value->Signed());
    default:
      return static_cast<DWORD>(static_cast<__int64>(value->Double()));
  }
}

CString UpdateCheckText(const web::JsonValue& value) { return CString(plat::FromUtf8(value.String()).c_str()); }

CString UpdateCheckString(const web::JsonValue& object, const char* name) {
  const web::JsonValue* value = UpdateCheckMember(object, name);
  if (!value || value->GetKind() != web::JsonValue::Kind::String)
    throw UpdateCheckJsonError{std::string("member '") + name + "' is not a string"};
  return UpdateCheckText(*value);
}

CString UpdateCheckOptionalString(const web::JsonValue& object, const char* name) {
  const web::JsonValue* value = UpdateCheckMember(object, name);
  return value && value->GetKind() == web::JsonValue::Kind::String ? UpdateCheckText(*value) : CString();
}

// Both words from the parts of a version text, as the version service and
// the library number their versions.
void UpdateCheckWords(const std::vector<CString>& parts, DWORD& word1, DWORD& word2) {
  auto part = [&](size_t i) { return static_cast<DWORD>(_wtol(parts[i].GetString())) & 0xFFFF; };
  word1 = word2 = 1;
  if (parts.size() == 3) {
    word1 = part(0) * 65536 + part(1);
    word2 = part(2);
  } else if (parts.size() == 2) {
    word1 = part(0);
    word2 = part(1);
  }
}

std::vector<CString> UpdateCheckParts(const CString& version) {
  std::vector<CString> parts;
  VXStringHelper::Tokenize(version, parts, u'.', u'"', false, false);
  return parts;
}

}  // namespace

CRKWSUpdateCheck::SUpdateInfo::SUpdateInfo() { ReleaseDate.SetStatus(COleDateTime::invalid); }

CRKWSUpdateCheck::CRKWSUpdateCheck(COrvidaWebServices* service)
    : VXDelegate(CString(u"OrvidaWebServices.UpdateCheck")),
      m_service(service),
      m_lastAttempt(UpdateCheckEpoch()),
      m_lastSuccess(UpdateCheckEpoch()) {}

CRKWSUpdateCheck::~CRKWSUpdateCheck() = default;

bool CRKWSUpdateCheck::IsCheckAddress(const CString& address) {
  if (address.IsEmpty()) return true;
  const CString scheme(kUpdateCheckScheme);
  CString start = address.Left(scheme.GetLength());
  start.MakeLower();
  return start == scheme && address.GetLength() > scheme.GetLength() && address.Find(u' ') < 0;
}

CString CRKWSUpdateCheck::RequestAddress(const CString& address) {
  CString base = address;
  base.TrimRight(u'/');
  CString request;
  request.Format(u"%s%s%lu", base.GetString(), kUpdateCheckPath, kProductId);
  return request;
}

CString CRKWSUpdateCheck::SiteAddress(const CString& address) {
  const int host = address.Find(u"://");
  if (host < 0) return address;
  const int path = address.Find(u'/', host + 3);
  return (path < 0 ? address : address.Left(path)) + u"/";
}

void CRKWSUpdateCheck::VersionWords(const CString& version, DWORD& word1, DWORD& word2) {
  UpdateCheckWords(UpdateCheckParts(version), word1, word2);
}

void CRKWSUpdateCheck::OwnVersionWords(DWORD& word1, DWORD& word2) {
  CString own(COrvidaWebServices::ProductVersionText());
  own.Replace(u',', u'.');
  std::vector<CString> parts = UpdateCheckParts(own);
  // The library counts its major version from 2000.
  if (parts.size() == 3) parts[0] = u"20" + parts[0];
  UpdateCheckWords(parts, word1, word2);
}

bool CRKWSUpdateCheck::GetInfo(SUpdateInfo& info) {
  VXCriticalSectionLock lock(&m_csResult);
  if (!m_resultAvailable) return false;
  info = m_info;
  return true;
}

COleDateTime CRKWSUpdateCheck::LastAttempt() {
  VXCriticalSectionLock lock(&m_csResult);
  return m_lastAttempt;
}

bool CRKWSUpdateCheck::StartRun(const CString& address, std::function<void()> completion) {
  if (m_running.exchange(true, std::memory_order_acq_rel)) return false;
  // The last run has cleared its flag but may still be leaving its thread;
  // a start on top of it would let that thread's end mark this run as done.
  WaitForThreadEnd(INFINITE);
  m_address = address;
  m_completion = std::move(completion);
  // Counted before the thread starts: a quick run may end, and clear its
  // flag, before BeginInvoke returns here.
  ++m_runs;
  if (BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false)) return true;
  --m_runs;
  m_running.store(false, std::memory_order_release);
  return false;
}

DWORD CRKWSUpdateCheck::Invoke() {
  CTZLLogfile* log = m_service->LogFile();
  CTZLogfileMethodTracker tracker(log, 2, u"CRKWSUpdateCheck::Invoke", __LINE__, RK_SOURCE_FILE);
  try {
    Run();
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  m_running.store(false, std::memory_order_release);
  return 0;
}

void CRKWSUpdateCheck::Run() {
  SetResult(nullptr);
  // Nobody named a version service: nothing is asked, stored or reported.
  if (m_address.IsEmpty()) {
    if (m_completion) m_completion();
    return;
  }
  const COleDateTime now = Now();
  ReadLastSuccess();
  StoreAttempt(now);
  CString content;
  const bool stored = Fetch(content) && StoreAnswer(content, now);
  if (m_completion) m_completion();
  if (!stored) WarnOfFailedChecks(now);
}

void CRKWSUpdateCheck::ReadLastSuccess() {
  VXCriticalSectionLock lock(&m_service->CSServerStore());
  if (m_service->ServerStore()->Get(kKeySuccess, m_lastSuccess, UpdateCheckEpoch())) return;
  m_lastSuccess = UpdateCheckEpoch();
  m_lastSuccess.SetStatus(COleDateTime::invalid);
}

void CRKWSUpdateCheck::StoreAttempt(const COleDateTime& now) {
  {
    VXCriticalSectionLock lock(&m_csResult);
    m_lastAttempt = now;
  }
  VXCriticalSectionLock lock(&m_service->CSServerStore());
  m_service->ServerStore()->Set(kKeyAttempt, now);
  // The 60 days run from the first run ever, not from 2000.
  if (m_lastSuccess.GetStatus() != COleDateTime::valid) {
    m_lastSuccess = now;
    m_service->ServerStore()->Set(kKeySuccess, now);
  }
}

bool CRKWSUpdateCheck::Fetch(CString& content) {
  if (!IsCheckAddress(m_address)) {
    Warn(u"The update check address is not an https address: " + m_address, __LINE__);
    return false;
  }
  VXWinHttp::SFetchData data;
  if (!VXWinHttp::FetchData(RequestAddress(m_address), data)) {
    CString text;
    text.Format(u"Failed to contact update server. Response: %s", data.m_sStatusCode.GetString());
    Warn(text, __LINE__);
    return false;
  }
  content = data.m_sContent;
  return true;
}

bool CRKWSUpdateCheck::StoreAnswer(const CString& content, const COleDateTime& now) {
  web::JsonValue root;
  std::string error;
  try {
    if (!web::ParseJson(plat::ToUtf8(content.GetString()), root, error)) throw UpdateCheckJsonError{error};
    const web::JsonValue* answer =
        root.GetKind() == web::JsonValue::Kind::Object ? UpdateCheckMember(root, "versionInfo") : nullptr;
    if (!answer || answer->GetKind() != web::JsonValue::Kind::Object) return false;
    SUpdateInfo info;
    info.Id = UpdateCheckNumber(*answer, "id");
    info.ProductId = UpdateCheckNumber(*answer, "idproduct");
    info.VendorProductId = UpdateCheckNumber(*answer, "vx_product_id");
    info.Name = UpdateCheckString(*answer, "name");
    info.Version = UpdateCheckString(*answer, "version");
    info.Description = UpdateCheckOptionalString(*answer, "desc");
    info.Checksum = UpdateCheckOptionalString(*answer, "checksum");
    info.Status = UpdateCheckNumber(*answer, "status");
    const web::JsonValue* download = UpdateCheckMember(*answer, "downloadId");
    if (download && !download->IsNull()) info.DownloadId = UpdateCheckNumber(*answer, "downloadId");
    const web::JsonValue* released = UpdateCheckMember(*answer, "release_date");
    if (released && released->GetKind() == web::JsonValue::Kind::String)
      info.ReleaseDate = VXNLS::ParseDateISO8601(UpdateCheckText(*released));
    VersionWords(info.Version, info.RemoteVersion1, info.RemoteVersion2);
    DWORD own1 = 0, own2 = 0;
    OwnVersionWords(own1, own2);
    info.UpdateAvailable =
        own1 < info.RemoteVersion1 || (own1 == info.RemoteVersion1 && own2 < info.RemoteVersion2);
    m_lastSuccess = now;
    {
      VXCriticalSectionLock lock(&m_service->CSServerStore());
      m_service->ServerStore()->Set(kKeySuccess, now);
    }
    SetResult(&info);
    return true;
  } catch (const UpdateCheckJsonError& e) {
    Warn(CString(u"Failed to parse JSON response: ") +
             CString(e.text.empty() ? u"Unknown exception" : plat::FromUtf8(e.text).c_str()),
         __LINE__);
  }
  return false;
}

void CRKWSUpdateCheck::WarnOfFailedChecks(const COleDateTime& now) {
  const LONG days = std::labs((now - m_lastSuccess).GetDays());
  if (days < kMessageAfterDays) return;
  VXCriticalSectionLock lock(&m_service->CSServerStore());
  VXSettingsStore* store = m_service->ServerStore();
  COleDateTime lastMessage;
  store->Get(kKeyMessage, lastMessage, UpdateCheckEpoch());
  if ((now - lastMessage).GetDays() <= kMessageRepeatDays) return;
  __int64 decided = 0;
  store->Get(kKeyVersion, decided, 0);
  const __int64 current = m_service->GetProductVersion();
  store->Set(kKeyVersion, current);
  // An update installed since the last decision has had no chance to check yet.
  if (decided != 0 && decided != current) return;
  store->Set(kKeyMessage, now);
  AddFailureMessage(days);
}

void CRKWSUpdateCheck::AddFailureMessage(LONG days) {
  CString text;
  text.Format(u"Could not check for updates for more than %lu days. Please check for updates manually on ",
              static_cast<ULONG>(days));
  text += SiteAddress(m_address) + u".";
  m_service->AddSystemMessage(
      COrvidaWebServices::SSystemMessage(u"software.update-check-failed", text,
                                         COrvidaWebServices::SSystemMessage::eAdminOnly |
                                             COrvidaWebServices::SSystemMessage::eWarning),
      false);
}

void CRKWSUpdateCheck::SetResult(const SUpdateInfo* info) {
  VXCriticalSectionLock lock(&m_csResult);
  m_resultAvailable = info != nullptr;
  if (info) m_info = *info;
}

void CRKWSUpdateCheck::Warn(const CString& text, int line) {
  if (CTZLLogfile* log = m_service->LogFile()) log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

COleDateTime CRKWSUpdateCheck::Now() {
  VXCriticalSectionLock lock(&m_csNow);
  return m_nowFixed ? m_fixedNow : COleDateTime::GetCurrentTime();
}

void CRKWSUpdateCheck::SetNowForTesting(const COleDateTime& now) {
  VXCriticalSectionLock lock(&m_csNow);
  m_fixedNow = now;
  m_nowFixed = true;
}

void CRKWSUpdateCheck::ClearNowForTesting() {
  VXCriticalSectionLock lock(&m_csNow);
  m_nowFixed = false;
}
