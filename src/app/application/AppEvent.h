#pragma once
// SAppEvent: the record of an application event, the one way program-wide
// changes (settings, the open database, running file operations, windows
// opening and closing, engine events) are announced. Senders build it on
// their stack and hand it to COrvidaApp::DispatchAppEvent; a posted copy is
// a heap copy that owns its two strings and is deleted by its receiver, the
// main frame, once every listener has seen it.
//
// The data pointer and the engine event are the sender's and are never
// owned: a sender that posts must not hand either over unless it outlives
// the delivery.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXEvent;

// The event types whose numbers several places share.
enum EAppEventType : int {
  eAppEventSettingsInit = 2,
  eAppEventSettingsChanged = 3,
  eAppEventReloadDatabase = 5,
  eAppEventStoreWorkspace = 9,
  eAppEventDatabaseOpened = 10,
  eAppEventDatabaseClosing = 11,
  eAppEventDatabaseClosed = 12,
  // The engine's background queues started at once, not by the frame's timer.
  eAppEventQueuesStarted = 14,
  eAppEventEngine = 15,
  eAppEventBatchEnding = 17,
  eAppEventBatchBegin = 18,
  eAppEventBatchEnd = 19,
  eAppEventContextChanged = 35,
  // A module's import/export presets were stored, and the import/export
  // panel's items.
  eAppEventImpExpPresetsStored = 49,
  eAppEventImpExpViewStored = 50,
  // An import or export module starts and ends (parameter its kind, value
  // its capability flags, text its id).
  eAppEventImpExpStarts = 51,
  eAppEventImpExpEnded = 52,
  // The rename presets were stored (sent whether or not the store took them).
  eAppEventRenamePresetsStored = 53,
  eAppEventScripts = 54,
  eAppEventScriptsWindowChanged = 59,  // the parameter of type 54
  eAppEventScriptEditor = 60,
  eAppEventScriptEditorGone = 62,
  // A script file was loaded into a sheet of the script editor (text: its path).
  eAppEventScriptFileOpened = 64,
  eAppEventProtectedFiles = 65,
};

struct SAppEvent {
  // The second text argument is accepted and ignored: the second text stays empty.
  SAppEvent(int nType, void* pData, int nParam, int nValue, LPCTSTR pszText, LPCTSTR pszIgnored, VXEvent* pEvent);
  SAppEvent(int nType, int nParam, int nValue);
  SAppEvent(const SAppEvent&) = default;
  SAppEvent& operator=(const SAppEvent&) = default;
  ~SAppEvent() = default;

  int m_nType = 0;
  void* m_pData = nullptr;
  int m_nParam = 0;
  int m_nValue = 0;
  CString m_strText;
  CString m_strText2;
  // For type 15: the engine event that caused it.
  VXEvent* m_pEvent = nullptr;
};
