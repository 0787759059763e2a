// CFileHistory (FileHistory.h): reading the file's events, appending,
// deleting and purging them.
#include "src/app/atlclasses/FileHistory.h"

#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FileHistoryEvent.h"
#include "win32/OleDateTime.h"

namespace {

constexpr DWORD kFileHistoryRefused = 45011;
// With a time limit, the store's flag for "at or after it" in place of "before it".
constexpr ULONG kFileHistoryFromLimit = CRKFileHistory::ePurgeFromDate;

// The open database's history store; null when none is open or it keeps no history.
CRKFileHistory* FileHistoryStore() {
  CRKEngine5* engine = RKGetEngine();
  return engine != nullptr && engine->IsOpen() ? engine->FileHistory() : nullptr;
}

// A script's time stamp: 0 for none; false for a value that is no date, which
// the store would take for a time of its own (a purge limit beyond every
// event deletes them all).
bool FileHistoryStamp(DATE given, std::optional<COleDateTime>& stamp) {
  stamp.reset();
  if (given == 0) return true;
  const COleDateTime date(given);
  if (date.GetStatus() != COleDateTime::valid) return false;
  stamp = date;
  return true;
}

// A new event object of the copy as a dispatch value; E_OUTOFMEMORY when it cannot be made.
HRESULT FileHistoryHandOutEvent(const CRKFileHistoryEvent& event, VARIANT* pItem) {
  CFileHistoryEvent* object = CFileHistoryEvent::Create(event);
  if (object == nullptr) return E_OUTOFMEMORY;
  return RKHandOutDispatch(object, pItem);
}

}  // namespace

CFileHistory* CFileHistory::Create(UINT fileId) { return new (std::nothrow) CFileHistory(fileId); }

HRESULT CFileHistory::ReadEvents(std::vector<CRKFileHistoryEvent>& events) const {
  const CRKFileHistory* store = FileHistoryStore();
  if (store == nullptr || !store->GetHistory(m_fileId, events, false, nullptr))
    return ReportRefusal(kFileHistoryRefused);
  return S_OK;
}

HRESULT CFileHistory::get_Count(INT* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = 0;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<CRKFileHistoryEvent> events;
    const HRESULT read = ReadEvents(events);
    if (FAILED(read)) return read;
    *pVal = static_cast<INT>(events.size());
    return S_OK;
  });
}

HRESULT CFileHistory::Item(VARIANT Index, VARIANT* pItem) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pItem)) return ReportInvalidArgument();
  pItem->AttachDispatch(nullptr);
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<CRKFileHistoryEvent> events;
    const HRESULT read = ReadEvents(events);
    if (FAILED(read)) return read;
    SRKItemIndex item;
    if (FAILED(RKReadItemIndex(Index, events.size(), false, item))) return E_INVALIDARG;
    return FileHistoryHandOutEvent(events[item.position], pItem);
  });
}

HRESULT CFileHistory::__NewEnum(IUnknown** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    auto events = std::make_shared<std::vector<CRKFileHistoryEvent>>();
    const HRESULT read = ReadEvents(*events);
    if (FAILED(read)) return read;
    // The enumerator keeps the events read now; an event object that cannot
    // be made stays an empty item.
    const size_t count = events->size();
    return RKMakeEnumerator(
        count, [events](size_t i, VARIANT* item) { FileHistoryHandOutEvent((*events)[i], item); }, pVal);
  });
}

HRESULT CFileHistory::AppendUserEvent(BSTR Title, BSTR TextData, DATE Timestamp) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileHistory::AppendUserEvent", __LINE__, kSource);
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    const CString title(Title ? Title : u"", static_cast<int>(SysStringLen(Title)));
    const CString text(TextData ? TextData : u"", static_cast<int>(SysStringLen(TextData)));
    std::optional<COleDateTime> stamp;
    if (!FileHistoryStamp(Timestamp, stamp)) return ReportInvalidArgument();
    CRKFileHistoryEvent event(m_fileId, CRKFileHistoryEvent::eUserDefined, 0, 0, text.GetString(), title.GetString());
    // Without a stamp the event keeps the local time it was made.
    if (stamp) event.Data().ts = *stamp;
    CRKFileHistory* store = FileHistoryStore();
    // The store drops an event of a file the catalogue no longer holds and
    // still answers true: the script hears that nothing was kept.
    CRKEngine5* engine = RKGetEngine();
    if (store == nullptr || engine == nullptr || !engine->FileExists(m_fileId) || !store->AppendHistory(&event, true))
      return ReportRefusal(kFileHistoryRefused);
    return S_OK;
  });
}

HRESULT CFileHistory::DeleteEvent(IFileHistoryEvent* Event) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileHistory::DeleteEvent", __LINE__, kSource);
  if (Event == nullptr) return ReportInvalidArgument();
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    CFileHistoryEvent* event = nullptr;
    const HRESULT found = RKGetScriptObject(Event, IID_IFileHistoryEvent, &event);
    if (FAILED(found)) return found;
    CRKFileHistory* store = FileHistoryStore();
    // The store deletes by the event's row id; one already gone deletes nothing and succeeds.
    if (store == nullptr || !store->DeleteHistory(&event->Event())) return ReportRefusal(kFileHistoryRefused);
    return S_OK;
  });
}

HRESULT CFileHistory::Purge(FileHistoryPurgeOptions Options, DATE Timestamp, VARIANT_BOOL Before) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFileHistory::Purge", __LINE__, kSource);
  if (RKIsDatabaseReadOnly()) return ReportReadOnly();
  return RKGuarded(kSource, __LINE__, [&] {
    std::optional<COleDateTime> limit;
    if (!FileHistoryStamp(Timestamp, limit)) return ReportInvalidArgument();
    ULONG flags = static_cast<ULONG>(Options);
    if (Before == VARIANT_FALSE) flags |= kFileHistoryFromLimit;
    CRKFileHistory* store = FileHistoryStore();
    if (store == nullptr || !store->PurgeHistory(m_fileId, flags, limit ? &*limit : nullptr))
      return ReportRefusal(kFileHistoryRefused);
    return S_OK;
  });
}
