// COrvidaApp's application events and help: the dispatcher that keeps the
// application's state and hands each event to the main frame, and the
// mapping of help requests onto the application context. The rest of the
// class is in OrvidaApp.cpp and the files it names.
#include <memory>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/fileops/OrvidaFileOpUI.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

// The framework's help-id bases, largest first; ids from kAppEventsOwnIds
// on are the program's own contexts and keep their value.
constexpr DWORD_PTR kAppEventsHelpBases[] = {HID_BASE_CONTROL, HID_BASE_NCAREAS, 0x40000, HID_BASE_PROMPT,
                                             HID_BASE_RESOURCE, HID_BASE_COMMAND};
constexpr DWORD_PTR kAppEventsOwnIds = 0xF100000;
constexpr UINT kAppEventsHelpUnmapped = static_cast<UINT>(-1);

DWORD_PTR AppEventsBaseID(DWORD_PTR id) {
  if (id >= kAppEventsOwnIds) return id;
  for (DWORD_PTR base : kAppEventsHelpBases)
    if (id >= base) return id - base;
  return id;
}

const char16_t* AppEventsHelpCommandName(UINT command) {
  switch (command) {
    case HELP_CONTEXT: return u"HELP_CONTEXT";
    case HELP_CONTENTS: return u"HELP_CONTENTS";
    case HELP_FINDER: return u"HELP_FINDER";
    default: return u"Not named";
  }
}

bool AppEventsKeepsFileOpResponsive(UINT group) { return group == 103 || group == 105 || group == 205; }

}  // namespace

void COrvidaApp::DispatchAppEvent(const SAppEvent& event, bool post) {
  // Long engine work of these groups keeps a running file operation's
  // progress dialog responsive.
  if (m_pCurrentFileOpUI && event.m_nType == eAppEventEngine && event.m_pEvent &&
      AppEventsKeepsFileOpResponsive(event.m_pEvent->Major()))
    m_pCurrentFileOpUI->PumpProgressDialog();
  switch (event.m_nType) {
    case eAppEventSettingsChanged:
      InitAnnotationResources(true);
      InitHunspell();
      break;
    case eAppEventBatchBegin: m_nRunningBatchType = event.m_nParam; break;
    case eAppEventBatchEnd: m_nRunningBatchType = 0; break;
    default: break;
  }
  if (!s_bMainFrameCreated) return;
  auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  if (!frame) return;
  if (!post) {
    frame->OnAppEvent(&event, false);
    return;
  }
  auto copy = std::make_unique<SAppEvent>(event);
  const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eCOrvidaCMainFrameRAM);
  if (frame->m_hWnd && ::PostMessageW(frame->m_hWnd, message, 0, reinterpret_cast<LPARAM>(copy.get()))) {
    copy.release();  // the frame's handler deletes it
    return;
  }
  CString text;
  text.Format(u"Application event %d could not be posted to the main window; it is dropped.", event.m_nType);
  m_log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
}

void COrvidaApp::WinHelpInternal(DWORD_PTR dwData, UINT nCmd) {
  const DWORD_PTR baseID = AppEventsBaseID(dwData);
  DWORD_PTR helpID = dwData;
  UINT command = nCmd;
  bool mapped = false;
  const int context = m_appContext->GetContext();
  if (nCmd == HELP_CONTEXT) {
    // A context of 0 was never set: the request keeps its own topic.
    mapped = context != COrvidaAppContext::kNoContext && context != 0;
    helpID = mapped ? static_cast<DWORD_PTR>(context) : baseID;
  } else if (nCmd == kAppEventsHelpUnmapped) {
    helpID = baseID;
    command = HELP_CONTEXT;
  }
  if (VXSettingsStore::Instance()->GetBoolUM(u"app.rm.translatormode", false)) {
    CString name = m_resManager->GetCommandName(static_cast<LONG>(dwData));
    if (name.IsEmpty()) name = m_resManager->GetContextStringID(static_cast<ULONG>(dwData));
    CString text;
    text.Format(u" Processing Help Request for data %lu/0x%0x (Base ID: %lu/0x%0x) and command\r\n\r\n%d '%s'\r\n\r\n (",
                static_cast<ULONG>(dwData), static_cast<UINT>(dwData), static_cast<ULONG>(baseID),
                static_cast<UINT>(baseID), static_cast<int>(nCmd), name.GetString());
    text += AppEventsHelpCommandName(nCmd);
    if (mapped) text.AppendFormat(u" mapped to context id %lu", static_cast<ULONG>(context));
    text += u")\n";
    ::MessageBoxW(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, text, AfxGetAppName(), MB_OK);
  }
  CString line;
  line.Format(u"Help request: topic %lu, command %u", static_cast<ULONG>(helpID), command);
  m_log->AddInformal(line.GetString(), 2, __LINE__, RK_SOURCE_FILE);
  CWinApp::WinHelpInternal(helpID, command);
}
