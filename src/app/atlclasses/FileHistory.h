#pragma once
// CFileHistory: the history of one catalogued file for scripts (coclass
// FileHistory, interface IFileHistory): its events listed oldest first
// (positions from 1), user-defined events appended, events deleted and
// purged. It holds the file id alone: every member reads the engine's
// history store again, so two objects of one file always agree. Events are
// handed out as FileHistoryEvent objects, copies taken at that moment.
//
// Used on the thread of the calling script; the store serialises its own
// work: an appended event is written in a transaction of its own at once
// (not by the store's background writer), and deleting and purging store
// the events the engine still holds back first.
//
// Error rule: the method pattern (RKScriptHelper.h). A history the store
// cannot read is the refusal [45011] from Count, Item and __NewEnum, so that
// a script never takes a failed read for a file without events. Item with a
// position outside 1 to Count or an index that is no number is E_INVALIDARG
// without error information. The changing members are refused with [45010]
// while the database is closed or read-only, before anything else is looked
// at, and with [45011] when the store refuses (it keeps no history, or its
// write failed); a time stamp that is no date is E_INVALIDARG with the
// pattern's text. Deleting an event that is already gone succeeds.
#include <vector>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "win32/WinTypes.h"

class CRKFileHistory;
class CRKFileHistoryEvent;

class CFileHistory : public CRKComClass<CFileHistory, IFileHistory, CLSID_FileHistory> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/FileHistory";

  // A new object for the id with no reference yet, or null when it cannot
  // be made; the id is not checked against the catalogue.
  static CFileHistory* Create(UINT fileId);
  // The class object's (the coclass is not creatable by scripts): id 0.
  CFileHistory() = default;
  explicit CFileHistory(UINT fileId) : m_fileId(fileId) {}

  UINT FileId() const { return m_fileId; }

  // IFileHistory
  HRESULT get_Count(INT* pVal) override;
  HRESULT __NewEnum(IUnknown** pVal) override;
  HRESULT Item(VARIANT Index, VARIANT* pItem) override;
  // A time stamp of 0 stamps the event with the local time now.
  HRESULT AppendUserEvent(BSTR Title, BSTR TextData, DATE Timestamp) override;
  HRESULT DeleteEvent(IFileHistoryEvent* Event) override;
  // Options as the store's purge flags (passed on as given); a Timestamp of
  // 0 sets no time limit, else only events before it go (Before True) or
  // only those at or after it.
  HRESULT Purge(FileHistoryPurgeOptions Options, DATE Timestamp, VARIANT_BOOL Before) override;

 private:
  // The file's stored events, oldest first: S_OK, or the refusal [45011].
  HRESULT ReadEvents(std::vector<CRKFileHistoryEvent>& events) const;

  UINT m_fileId = 0;
};
