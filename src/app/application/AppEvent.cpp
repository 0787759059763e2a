// SAppEvent's constructors (AppEvent.h).
#include "src/app/application/AppEvent.h"

SAppEvent::SAppEvent(int nType, void* pData, int nParam, int nValue, LPCTSTR pszText, LPCTSTR, VXEvent* pEvent)
    : m_nType(nType), m_pData(pData), m_nParam(nParam), m_nValue(nValue), m_strText(pszText), m_pEvent(pEvent) {}

// For events that carry only numbers: the header's defaults leave both pointers null, and both
// texts stay empty.
SAppEvent::SAppEvent(int nType, int nParam, int nValue) : m_nType(nType), m_nParam(nParam), m_nValue(nValue) {}
