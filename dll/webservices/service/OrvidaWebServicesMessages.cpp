// The service's system messages; the rest of the object is in
// OrvidaWebServices.cpp and OrvidaWebServicesRequests.cpp.
#include "webservices/service/OrvidaWebServices.h"

COrvidaWebServices::SSystemMessage::SSystemMessage(const CString& id, const CString& text, DWORD flags,
                                                   const VXEvent* event)
    : Id(id), Flags(flags), Time(COleDateTime::GetCurrentTime()), Text(text) {
  if (event) {
    Event = *event;
    Flags |= eHasEvent;
  }
}

void COrvidaWebServices::AddSystemMessage(const SSystemMessage& message, bool unique) {
  VXCriticalSectionLock lock(&m_csMessages);
  if (unique)
    for (const SSystemMessage& held : m_messages)
      if (held.Id == message.Id) return;
  m_messages.push_back(message);
}

void COrvidaWebServices::GetSystemMessages(std::vector<SSystemMessage>& messages, const COleDateTime* since) {
  VXCriticalSectionLock lock(&m_csMessages);
  if (!since || since->GetStatus() == COleDateTime::invalid) {
    messages = m_messages;
    return;
  }
  messages.clear();
  // A time that is not valid is later than nothing, so a null since gives none.
  for (const SSystemMessage& held : m_messages)
    if (held.Time.GetStatus() == COleDateTime::valid && since->GetStatus() == COleDateTime::valid &&
        held.Time > *since)
      messages.push_back(held);
}

void COrvidaWebServices::ClearSystemMessages() {
  VXCriticalSectionLock lock(&m_csMessages);
  m_messages.clear();
}
