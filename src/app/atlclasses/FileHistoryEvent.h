#pragma once
// CFileHistoryEvent: one event of a file's history for scripts (coclass
// FileHistoryEvent, interface IFileHistoryEvent), a read-only copy of the
// stored event taken when the history handed it out: later changes of the
// store (the event deleted, the history purged) do not change it.
//
// Used on the thread of the calling script; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). The members read the
// object's own copy and never refuse; only UserName asks the engine (an
// empty text when the database has no such user). File and SecondaryFile
// are Nothing for the file id 0.
#include "Orvida.h"
#include "engine/history/RKFileHistory.h"
#include "src/app/atlclasses/RKComClass.h"

class CFileHistoryEvent : public CRKComClass<CFileHistoryEvent, IFileHistoryEvent, CLSID_FileHistoryEvent> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/FileHistoryEvent";

  // A new object of a copy of the event with no reference yet; null when it cannot be made.
  static CFileHistoryEvent* Create(const CRKFileHistoryEvent& event);
  // The class object's: an empty event.
  CFileHistoryEvent() = default;
  explicit CFileHistoryEvent(const CRKFileHistoryEvent& event) : m_event(event) {}

  const CRKFileHistoryEvent& Event() const { return m_event; }

  // What scripts see as the kind of an event: the title of a user-defined
  // one, else the display name of its type (the unknown type's for a type
  // the program does not know).
  static CString TypeNameOf(const CRKFileHistoryEvent::SData& data);

  // IFileHistoryEvent
  HRESULT get_ID(LONGLONG* pVal) override;
  HRESULT get_Type(FileHistoryEventType* pVal) override;
  HRESULT get_TypeName(BSTR* pVal) override;
  HRESULT get_File(IFile** pVal) override;
  HRESULT get_Timestamp(DATE* pVal) override;
  HRESULT get_UserName(BSTR* pVal) override;
  HRESULT get_SecondaryFile(IFile** pVal) override;
  HRESULT get_Title(BSTR* pVal) override;
  HRESULT get_Text(BSTR* pVal) override;

 private:
  using TextOf = CString (*)(const CRKFileHistoryEvent::SData& data);
  HRESULT Text(TextOf text, BSTR* pVal) const;
  HRESULT FileOf(UINT fileId, IFile** pVal) const;

  CRKFileHistoryEvent m_event;
};
