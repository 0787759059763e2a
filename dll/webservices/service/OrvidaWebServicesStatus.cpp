// The service's own state for its clients: the system messages (listed to
// sessions, cleared by administrators), the statistics and the state of a
// session. Each copies what it reports under the one lock that guards it
// and sends after releasing it: a client that reads its reply slowly must
// not hold up the requests of the others.
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/monitor/RKWSProcessMonitor.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/OleDateTime.h"

namespace {

using StatusNode = std::shared_ptr<VXJSONNode>;

// Wraps a value in a named node and appends it to parent. The type of value decides how the node
// is constructed, so callers fix it with a cast to UINT or unsigned __int64 before passing a
// counter.
template <typename Value>
void StatusAdd(VXJSONNode& parent, const char16_t* name, Value value) {
  parent.AddElement(std::make_shared<VXJSONNode>(name, value));
}

// Kept apart from StatusAdd because a time needs the extra VXJSONNode::DateTime argument.
void StatusAddTime(VXJSONNode& parent, const char16_t* name, const COleDateTime& time) {
  parent.AddElement(std::make_shared<VXJSONNode>(name, time, VXJSONNode::DateTime));
}

const char16_t* StatusSeverity(DWORD flags) {
  using Message = COrvidaWebServices::SSystemMessage;
  // The order decides when both bits are set: a message flagged eCritical and eWarning is reported
  // as "critical". With neither bit it is "normal", whatever other flags it carries.
  if (flags & Message::eCritical) return u"critical";
  if (flags & Message::eWarning) return u"warning";
  return u"normal";
}

StatusNode StatusEventData(const VXEvent& event) {
  auto data = std::make_shared<VXJSONNode>(u"eventData", VXJSONNode::TypeObject);
  StatusAdd(*data, u"idMajor", static_cast<UINT>(event.Major()));
  StatusAdd(*data, u"idMinor", static_cast<UINT>(event.Minor()));
  StatusAddTime(*data, u"dateTime", COleDateTime(event.Timestamp()));
  StatusAdd(*data, u"data1", static_cast<UINT>(event.Data1()));
  StatusAdd(*data, u"data2", static_cast<UINT>(event.Data2()));
  // str1 and str2 appear only when they hold text, so a reader must treat both as optional; the
  // numeric members above are present even when they are 0.
  if (!event.String1().IsEmpty()) StatusAdd(*data, u"str1", event.String1());
  if (!event.String2().IsEmpty()) StatusAdd(*data, u"str2", event.String2());
  return data;
}

// The node has no name because it becomes an element of the "messages" array.
StatusNode StatusMessage(const COrvidaWebServices::SSystemMessage& message) {
  auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  StatusAdd(*node, u"id", message.Id);
  StatusAddTime(*node, u"dateTime", message.Time);
  StatusAdd(*node, u"severity", StatusSeverity(message.Flags));
  StatusAdd(*node, u"text", message.Text);
  // The event is read only when eHasEvent is set; a message without that flag gets no eventData
  // member at all.
  if (message.Flags & COrvidaWebServices::SSystemMessage::eHasEvent) node->AddElement(StatusEventData(message.Event));
  return node;
}

// Days, hours, minutes and seconds of the span rounded to the second.
CString StatusUpTime(const COleDateTimeSpan& span) {
  const double total = span.GetTotalSeconds();
  // A span of zero or less, as when the clock was set back behind the start time, counts as 0;
  // this also keeps a negative number out of the unsigned cast. Adding 0.5 before the truncating
  // cast rounds to the nearest second: 90060.6 becomes 90061.
  const ULONG seconds = total <= 0 ? 0 : static_cast<ULONG>(total + 0.5);
  CString text;
  // Days are not wrapped and may take more than two digits, while the other fields stay within 23,
  // 59 and 59. For 90061 seconds the parts are 1, 25 % 24 = 1, 1501 % 60 = 1 and 1, giving
  // "01:01:01:01".
  text.Format(u"%02lu:%02lu:%02lu:%02lu", seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  return text;
}

// Takes the current time and the maintenance flag as arguments and reads no member of the service,
// so it needs no lock: stats is the caller's own copy.
StatusNode StatusService(const COrvidaWebServices::SStats& stats, const COleDateTime& now, bool maintenance) {
  auto service = std::make_shared<VXJSONNode>(u"service", VXJSONNode::TypeObject);
  StatusAddTime(*service, u"startTime", stats.StartTime);
  StatusAdd(*service, u"upTime", StatusUpTime(now - stats.StartTime));
  StatusAdd(*service, u"maintenanceMode", maintenance);
  StatusAdd(*service, u"reqProcessed", static_cast<UINT>(stats.RequestsProcessed));
  StatusAdd(*service, u"reqErrors", static_cast<UINT>(stats.RequestsWithError));
  StatusAdd(*service, u"totalReqServiceTime", static_cast<UINT>(stats.TotalServiceTime));
  // Before the first request the divisor is 1 instead of 0, which avoids a division by zero. The
  // average drops its fraction: a total of 1000 over 3 requests is reported as 333.
  const DWORD requests = stats.RequestsProcessed == 0 ? 1 : stats.RequestsProcessed;
  StatusAdd(*service, u"avgReqServiceTime", static_cast<UINT>(stats.TotalServiceTime / requests));
  StatusAdd(*service, u"maxReqServiceTime", static_cast<UINT>(stats.LongestServiceTime));
  return service;
}

// Built from the same copied record as StatusService, so the session counts and the request counts
// in one reply come from one GetStats call.
StatusNode StatusSessions(const COrvidaWebServices::SStats& stats) {
  auto sessions = std::make_shared<VXJSONNode>(u"sessions", VXJSONNode::TypeObject);
  StatusAdd(*sessions, u"current", static_cast<UINT>(stats.CurrentSessions));
  StatusAdd(*sessions, u"max", static_cast<UINT>(stats.HighestSessions));
  StatusAdd(*sessions, u"expired", static_cast<UINT>(stats.EndedSessions));
  return sessions;
}

// A total of 0 counts as 1.
double StatusPercent(ULONGLONG part, ULONGLONG total) {
  // Both operands are converted to double before the arithmetic, so the multiplication by 100
  // cannot overflow the integer type and the fraction survives: 1 of 8 gives 12.5.
  return static_cast<double>(part) * 100.0 / static_cast<double>(total == 0 ? 1 : total);
}

StatusNode StatusSnapshot(const CRKWSProcessMonitor::SSnapshot& snapshot) {
  auto node = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  StatusAdd(*node, u"processorUsagePercent", snapshot.ProcessorUse);
  StatusAdd(*node, u"globalMemoryLoadPercent", static_cast<UINT>(snapshot.MemoryLoad));
  StatusAdd(*node, u"globalMemoryTotalPhys", static_cast<unsigned __int64>(snapshot.TotalPhysical));
  StatusAdd(*node, u"globalMemoryAvailPhys", static_cast<unsigned __int64>(snapshot.AvailablePhysical));
  StatusAdd(*node, u"globalMemoryAvailPhysPercent",
            100.0 - StatusPercent(snapshot.AvailablePhysical, snapshot.TotalPhysical));
  StatusAdd(*node, u"serviceWorkingSetSize", static_cast<UINT>(snapshot.WorkingSet));
  StatusAdd(*node, u"servicePeakWorkingSetSize", static_cast<UINT>(snapshot.PeakWorkingSet));
  return node;
}

}  // namespace

// Every "now" of the statistics comes from here, so a fixed time makes the uptime repeatable. A
// writer has to store m_fixedNow first and then set m_nowFixed with release order; the acquire
// load of the flag then guarantees that the relaxed load sees that value.
COleDateTime COrvidaWebServices::StatisticsNow() const {
  if (m_nowFixed.load(std::memory_order_acquire)) return COleDateTime(m_fixedNow.load(std::memory_order_relaxed));
  return COleDateTime::GetCurrentTime();
}

bool COrvidaWebServices::HandlerGET_SystemMessages(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_SystemMessages", __LINE__,
                                  RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  // On a failed check the handler sends nothing itself and returns true, the request being dealt
  // with.
  if (!ValidateSession(request, true)) return true;
  // Passing false makes the role a question and not a condition: a session without the
  // administrator role still gets a reply, only with fewer messages.
  // HandlerPOST_SystemMessagesClear passes true for the same role, because there it is required.
  const bool admin = ValidateRole(request, SSettings::SUser::RoleAdmin, false);
  std::vector<SSystemMessage> messages;
  GetSystemMessages(messages);
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  auto list = std::make_shared<VXJSONNode>(u"messages", VXJSONNode::TypeArray);
  // Messages marked eAdminOnly are left out for other sessions without any hint that they exist.
  // The findings AddValidationFinding stores carry that flag, so only administrators see them
  // here.
  for (const SSystemMessage& message : messages)
    if (admin || (message.Flags & SSystemMessage::eAdminOnly) == 0) list->AddElement(StatusMessage(message));
  root->AddElement(list);
  // Has to come before AsStringUTF8 below, since whatever is added to root after the text is made
  // would not reach the client.
  if (m_settings.DebugLevel >= 1) JSONDebugInfo(request, root, start);
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}

bool COrvidaWebServices::HandlerPOST_SystemMessagesClear(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerPOST_SystemMessagesClear", __LINE__,
                                  RK_SOURCE_FILE);
  // The short circuit matters: the role is looked at only once the session has been accepted, and
  // nothing is cleared unless both checks pass.
  if (!ValidateSession(request, true) || !ValidateRole(request, SSettings::SUser::RoleAdmin, true)) return true;
  ClearSystemMessages();
  // Status 204 means "no content", hence the empty body.
  return request->SendResponse(std::string(), true, "application/text", "UTF-8", 204);
}

bool COrvidaWebServices::HandlerGET_Stats(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_Stats", __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  if (!ValidateSession(request, true)) return true;
  SStats stats;
  // One copy feeds both the service and the sessions node; the reply is built and sent from it
  // alone.
  GetStats(stats);
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  root->AddElement(StatusService(stats, StatisticsNow(), MaintenanceMode()));
  root->AddElement(StatusSessions(stats));
  auto caches = std::make_shared<VXJSONNode>(u"caches", VXJSONNode::TypeObject);
  // Slots of m_caches may be null and are skipped; each cache present writes its own figures into
  // the shared "caches" node.
  for (const auto& cache : m_caches)
    if (cache) cache->AddStatistics(caches);
  root->AddElement(caches);
  AddStatsProcessInfo(*root);
  if (m_settings.DebugLevel >= 1) JSONDebugInfo(request, root, start);
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}

// Adds "processInfo" to the reply, or leaves root untouched when there is no running monitor, so
// clients must accept a reply without that member.
void COrvidaWebServices::AddStatsProcessInfo(VXJSONNode& root) const {
  // The monitor runs from Start on unless the caches failed to start; once
  // its thread has ended it reports nothing new.
  if (!m_processMonitor || m_processMonitor->WaitForThreadEnd(0)) return;
  std::vector<CRKWSProcessMonitor::SSnapshot> snapshots;
  CRKWSProcessMonitor::SExtremes extremes;
  m_processMonitor->GetSnapshots(snapshots, extremes);
  auto info = std::make_shared<VXJSONNode>(u"processInfo", VXJSONNode::TypeObject);
  auto max = std::make_shared<VXJSONNode>(u"max", VXJSONNode::TypeObject);
  StatusAdd(*max, u"processorUsagePercent", extremes.HighestProcessorUse);
  StatusAdd(*max, u"servicePeakWorkingSetSize", static_cast<UINT>(extremes.HighestPeakWorkingSet));
  StatusAdd(*max, u"maxMemoryLoadPercent", static_cast<UINT>(extremes.HighestMemoryLoad));
  StatusAdd(*max, u"minMemoryAvailPhys", static_cast<unsigned __int64>(extremes.LowestAvailablePhysical));
  // The percentage needs the total physical memory, which only a snapshot holds; the first one
  // supplies it. With no snapshot yet, the member is left out, while the extremes above are still
  // reported.
  if (!snapshots.empty())
    StatusAdd(*max, u"minMemoryAvailPhysPercent",
              StatusPercent(extremes.LowestAvailablePhysical, snapshots.front().TotalPhysical));
  info->AddElement(max);
  auto list = std::make_shared<VXJSONNode>(u"snapshots", VXJSONNode::TypeArray);
  for (const CRKWSProcessMonitor::SSnapshot& snapshot : snapshots) list->AddElement(StatusSnapshot(snapshot));
  info->AddElement(list);
  root.AddElement(info);
}

// Returns false and leaves both times unchanged when the token has no entry. It only reads:
// LastAccess is not renewed here, so asking for the state does not by itself count as use of the
// session. The lock object releases m_csSessions on either return.
bool COrvidaWebServices::CopySessionTimes(const CString& token, COleDateTime& created, COleDateTime& lastAccess) {
  VXCriticalSectionLock lock(&m_csSessions);
  const auto found = m_sessions.find(token);
  if (found == m_sessions.end()) return false;
  created = found->second.Created;
  lastAccess = found->second.LastAccess;
  return true;
}

bool COrvidaWebServices::HandlerGET_SessionState(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_SessionState", __LINE__,
                                  RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  // Copied under the session lock and sent after it is released: every
  // request takes that lock, so a client that does not read its reply
  // would otherwise stop the whole service.
  COleDateTime created, lastAccess;
  // ValidateSession is deliberately not called: a token without a session is an answer here and
  // not an error. It gets status 200 with the state "expired", as does a token that never existed.
  const bool valid = CopySessionTimes(request->AuthToken(), created, lastAccess);
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  StatusAdd(*root, u"state", valid ? u"valid" : u"expired");
  // The two times are set only when the session was found, so they are reported only then.
  if (valid) {
    StatusAddTime(*root, u"created", created);
    StatusAddTime(*root, u"lastAccess", lastAccess);
  }
  if (m_settings.DebugLevel >= 1) JSONDebugInfo(request, root, start);
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}
