// CApplication (Application.h): the members of the application itself, its
// dialogs, schedules, global variables, web requests and shell calls.
#include "src/app/atlclasses/Application.h"

#include <new>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXWinHttp.h"
#include "com/MessageFilter.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppScheduler.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/ExecutionContext.h"
#include "src/app/controls/RKTaskDialog.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppVariables.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "ui/XTPBrowseDialog.h"
#include "win32/Crt.h"
#include "win32/OleDateTime.h"
#include "win32/Process.h"
#include "win32/Shell.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

COrvidaApp* ApplicationApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

BSTR ApplicationText(const CString& text) { return SysAllocStringLen(text.GetString(), UINT(text.GetLength())); }

CString ApplicationString(BSTR text) { return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString(); }

// The parent of a dialog a script opens: the window in front, else the main window.
HWND ApplicationDialogOwner() {
  if (HWND front = ::GetForegroundWindow()) return front;
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

// An automation colour as RGB: a system colour (high byte 0x80) by its index.
COLORREF ApplicationTranslateColor(ULONG color) {
  if ((color & 0xFF000000u) == 0x80000000u) return ::GetSysColor(static_cast<int>(color & 0xFFu));
  return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

// The common buttons of the script's bits: 1 OK, 2 Cancel, 4 Yes, 8 No,
// 16 Retry, 32 Close.
TASKDIALOG_COMMON_BUTTON_FLAGS ApplicationCommonButtons(ULONG buttons) {
  static constexpr struct {
    ULONG bit;
    TASKDIALOG_COMMON_BUTTON_FLAGS common;
  } kButtons[] = {{1, TDCBF_OK_BUTTON},    {2, TDCBF_CANCEL_BUTTON}, {4, TDCBF_YES_BUTTON},
                  {8, TDCBF_NO_BUTTON},    {16, TDCBF_RETRY_BUTTON}, {32, TDCBF_CLOSE_BUTTON}};
  TASKDIALOG_COMMON_BUTTON_FLAGS common = 0;
  for (const auto& button : kButtons)
    if (buttons & button.bit) common |= button.common;
  return common;
}

// The button that closed the dialog as the script's value; a command
// button's id (1000 + its index) as it is.
ULONG ApplicationButtonResult(int id) {
  switch (id) {
    case IDOK: return 1;
    case IDCANCEL: case IDABORT: return 2;
    case IDRETRY: return 16;
    case IDYES: return 4;
    case IDNO: return 8;
    case IDCLOSE: return 32;
    default: return static_cast<ULONG>(id);
  }
}

// The texts of the script's custom buttons, each element of its array
// converted to text (numbers and booleans too). Omitted, Empty or Null give
// none. False for any other value that is no array and for an array with an
// element that has no text (Null, an object, an error): the script's
// buttons 1000 + index would not be the ones it wrote, so nothing is shown.
bool ApplicationButtonTexts(const VARIANT& given, std::vector<CString>& texts) {
  texts.clear();
  const VARIANT& value = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
  if (value.vt == VT_ERROR || value.vt == VT_EMPTY || value.vt == VT_NULL) return true;
  std::vector<VARIANT> elements;
  if (!RKArrayElements(value, elements)) return false;
  for (const VARIANT& element : elements) {
    VARIANT text;
    if (element.vt == VT_NULL || element.vt == VT_ERROR || FAILED(VariantChangeType(&text, &element, 0, VT_BSTR)))
      return false;
    texts.push_back(text.Text());
  }
  return true;
}

int ApplicationScreenPixelsPerInch() {
  HDC dc = ::GetDC(nullptr);
  const int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ::ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// The shell's error number for a program that did not start (a Win32
// error up to 32 is one already).
LONG ApplicationShellError(DWORD error) {
  return error != 0 && error <= 32 ? static_cast<LONG>(error) : static_cast<LONG>(SE_ERR_NOASSOC);
}

// "open" of a program starts it with the parameters split by the Windows
// command-line rules into its argument vector (never through a shell);
// everything else is the desktop's (ShellExecuteW: documents to their
// default handler, addresses to the browser). A directory that is no
// folder (the default "0" of a script that gave none) is left out, so the
// call works where the script gave none. The instance value above 32 on
// success, else the error number.
LONG ApplicationShellExecute(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT showCmd) {
  if (directory && !VXFileSystem::DirectoryExistsStatic(directory)) directory = nullptr;
  const bool opening = verb == nullptr || ::_wcsicmp(verb, u"open") == 0;
  if (opening && file && !plat::IsWebAddress(file) && plat::FileMayRunCode(file)) {
    std::u16string line;
    if (!plat::JoinCommandLine({std::u16string(file)}, line)) return SE_ERR_FNF;
    if (parameters) line += u" " + std::u16string(parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCmd);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(file, line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory,
                          &startup, &process))
      return ApplicationShellError(::GetLastError());
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 42;
  }
  const auto instance = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, verb, file, parameters, directory, showCmd));
  return static_cast<LONG>(instance);
}

}  // namespace

HRESULT CApplication::CreateApplicationObject(CApplication** ppApplication) {
  return RKCreateScriptObject(ppApplication);
}

HRESULT CApplication::get_Version(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const COrvidaApp* app = ApplicationApp();
    *pVal = ApplicationText(app ? app->GetCurrentVersion() : CString());
    return S_OK;
  });
}

HRESULT CApplication::get_UserName(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const CRKEngine5* engine = RKGetEngine();
    *pVal = ApplicationText(engine ? engine->UserInfo().name : CString());
    return S_OK;
  });
}

HRESULT CApplication::get_UILangID(BSTR* Lang) {
  const CRKModuleState moduleState;
  if (Lang == nullptr) return ReportInvalidArgument();
  *Lang = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    const COrvidaApp* app = ApplicationApp();
    const CString language = app ? app->GetLanguage() : CString();
    *Lang = ApplicationText(language.IsEmpty() ? CString(u"en") : language);
    return S_OK;
  });
}

// A context of every file of the database, as a script run from the menu
// sees it; the plug-in run hands its own context to the script's Run.
HRESULT CApplication::get_ExecutionContext(IExecutionContext** Context) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Context)) return ReportInvalidArgument();
  *Context = nullptr;
  return RKGuarded(kSource, __LINE__, [&]() -> HRESULT {
    SExecutionContext context;
    context.type = exctFile;
    const CRKEngine5* engine = RKGetEngine();
    if (engine && engine->IsOpen()) engine->GetFiles(context.ids);
    CExecutionContext* object = CExecutionContext::Create();
    if (object == nullptr) return E_FAIL;
    object->SetContext(context);
    return RKHandOut(object, IID_IExecutionContext, Context);
  });
}

HRESULT CApplication::get_ComputerName(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    *pVal = ApplicationText(VXSettingsStore::GetMachineName());
    return S_OK;
  });
}

// Only a post: the main frame closes and reopens the database once the
// calling script's call has ended (timer 19). No module state, no guard.
HRESULT CApplication::ReloadDatabase() {
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
    ::PostMessageW(main->GetSafeHwnd(), OrvidaRegisteredMessage(EOrvidaMessage::eCOrvidaCMainFrameRDB), 0, 0);
  return S_OK;
}

HRESULT CApplication::WebRequest(BSTR URL, BSTR* ResponseBody, VARIANT PostData, BSTR* StatusCode) {
  const CRKModuleState moduleState;
  if (URL == nullptr || ResponseBody == nullptr || StatusCode == nullptr) return ReportInvalidArgument();
  *ResponseBody = nullptr;
  *StatusCode = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    VXWinHttp::SFetchData data;
    if (PostData.vt != VT_ERROR) {
      VARIANT text;
      HRESULT hr = VariantCopyInd(&text, &PostData);
      if (SUCCEEDED(hr)) hr = VariantChangeType(&text, &text, 0, VT_BSTR);
      // Post data that is no text sends nothing: the script hears that the
      // call failed, so no request may have been made for it.
      if (FAILED(hr)) return ReportInvalidArgument();
      data.m_sPostData = plat::ToUtf8(text.Text().view());
    }
    // A refused connection, a time-out or a status other than 200 leave both null.
    if (!VXWinHttp::FetchData(ApplicationString(URL), data)) return S_OK;
    *ResponseBody = ApplicationText(data.m_sContent);
    *StatusCode = ApplicationText(data.m_sStatusCode);
    return S_OK;
  });
}

HRESULT CApplication::ShellExecute(BSTR Verb, BSTR File, BSTR Parameters, BSTR Directory,
                                   RKShellExecuteShowCmdFlag ShowCmd, LONG* Result) {
  const CRKModuleState moduleState;
  if (Verb == nullptr || File == nullptr || Parameters == nullptr || Directory == nullptr || Result == nullptr)
    return ReportInvalidArgument();
  *Result = 0;
  return RKGuarded(kSource, __LINE__, [&] {
    const CString verb = ApplicationString(Verb), file = ApplicationString(File),
                  parameters = ApplicationString(Parameters), directory = ApplicationString(Directory);
    auto given = [](const CString& text) -> LPCWSTR { return text.IsEmpty() ? nullptr : text.GetString(); };
    *Result = ApplicationShellExecute(given(verb), given(file), given(parameters), given(directory),
                                      static_cast<INT>(ShowCmd));
    return S_OK;
  });
}

// No module state, no guard: the calling thread only waits.
HRESULT CApplication::Sleep(ULONG Duration) {
  ::Sleep(Duration);
  return S_OK;
}

HRESULT CApplication::TaskDialog(BSTR Caption, BSTR Text, ULONG Buttons, RKTaskDialogIcons Icon, VARIANT Footer,
                                 VARIANT Info, VARIANT CustomButtons, VARIANT CheckBoxText, VARIANT* CheckBoxState,
                                 ULONG* Result) {
  const CRKModuleState moduleState;
  if (Caption == nullptr || Text == nullptr || CheckBoxState == nullptr) return ReportInvalidArgument();
  // Result is the caller's to give; a null one takes no answer.
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<CString> buttons;
    if (!ApplicationButtonTexts(CustomButtons, buttons)) return ReportInvalidArgument();
    COrvidaApp* app = ApplicationApp();
    CRKTaskDialog dialog(AfxGetMainWnd(), app ? app->GetResManager() : nullptr);
    const HWND focus = ::GetFocus();
    dialog.ExpandFooterArea(TRUE);
    dialog.EnableMarkup(FALSE);
    if (app && app->m_pszAppName) dialog.SetWindowTitle(app->m_pszAppName);
    dialog.SetWidth(CRKResManager::ScaledTaskDialogWidth(0, ApplicationScreenPixelsPerInch()));
    dialog.EnableRelativePosition(FALSE);
    // Below 0 a stock icon, above 0 a system icon or the program's own.
    if (Icon != 0) dialog.SetMainIcon(MAKEINTRESOURCEW(static_cast<LONG>(Icon)));
    dialog.SetMainInstruction(ApplicationString(Caption));
    dialog.SetContent(ApplicationString(Text));
    dialog.SetCommonButtons(ApplicationCommonButtons(Buttons));
    for (size_t i = 0; i < buttons.size(); ++i) dialog.AddButton(buttons[i], 1000 + static_cast<int>(i));
    if (!buttons.empty()) dialog.EnableCommandLinks(TRUE, TRUE);
    CString footer, info, checkText;
    RKOptionalString(Footer, CString(), footer);
    RKOptionalString(Info, CString(), info);
    RKOptionalString(CheckBoxText, CString(), checkText);
    if (!footer.IsEmpty()) dialog.SetFooter(footer);
    if (!info.IsEmpty()) dialog.SetExpandedInformation(info);
    if (!checkText.IsEmpty()) {
      dialog.SetVerificationText(checkText);
      VARIANT state;
      if (SUCCEEDED(VariantCopyInd(&state, CheckBoxState)) && SUCCEEDED(VariantChangeType(&state, &state, 0, VT_BOOL)))
        dialog.SetVerifyCheckState(state.boolVal == VARIANT_TRUE ? TRUE : FALSE);
    }
    const int pressed = static_cast<int>(dialog.DoModal());
    if (Result) *Result = ApplicationButtonResult(pressed);
    if (!checkText.IsEmpty()) {
      const VARIANT_BOOL checked = dialog.IsVerificationChecked() ? VARIANT_TRUE : VARIANT_FALSE;
      if (CheckBoxState->vt == VT_BOOL) CheckBoxState->boolVal = checked;
      else if (CheckBoxState->vt == (VT_BYREF | VT_BOOL) && CheckBoxState->pboolVal) *CheckBoxState->pboolVal = checked;
    }
    if (focus && ::IsWindow(focus)) ::SetFocus(focus);
    return S_OK;
  });
}

HRESULT CApplication::SelectColorDialog(ULONG* Color, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  if (Color == nullptr) return E_POINTER;
  return RKGuarded(kSource, __LINE__, [&] {
    const COLORREF current = ApplicationTranslateColor(*Color);
    CXTPColorDialog dialog(current, current, 256, CWnd::FromHandle(ApplicationDialogOwner()));
    if (dialog.DoModal() == IDOK) {
      *Color = static_cast<ULONG>(dialog.GetColor());
      *Result = VARIANT_TRUE;
    }
    return S_OK;
  });
}

HRESULT CApplication::SelectFolderDialog(BSTR Prompt, VARIANT InitialFolder, BSTR* SelectedFolder) {
  const CRKModuleState moduleState;
  if (SelectedFolder == nullptr) return ReportInvalidArgument();
  *SelectedFolder = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CString initial, chosen;
    RKOptionalString(InitialFolder, CString(), initial);
    if (VXFileSystem::ShowFolderBrowser(ApplicationDialogOwner(), initial, ApplicationString(Prompt), chosen))
      *SelectedFolder = ApplicationText(chosen);
    return S_OK;
  });
}

// The application's own object, open database or not; none when start-up
// could not make it (or has not made the engine yet).
HRESULT CApplication::get_Database(IDatabase** pDatabase) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pDatabase)) return ReportInvalidArgument();
  *pDatabase = nullptr;
  const COrvidaApp* app = ApplicationApp();
  CDatabase* database = app ? app->GetDatabaseObject() : nullptr;
  if (database == nullptr) return E_FAIL;
  database->AddRef();
  *pDatabase = database;
  return S_OK;
}

HRESULT CApplication::SetScheduleDateTime(BSTR ScheduleID, VARIANT NewDateTime) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    COrvidaApp* app = ApplicationApp();
    CAppScheduler* scheduler = app ? app->GetScheduler() : nullptr;
    if (!scheduler) return S_OK;
    // A value that is no date gives an invalid moment, which never fires.
    COleDateTime when;
    VARIANT date;
    if (SUCCEEDED(VariantCopyInd(&date, &NewDateTime)) && SUCCEEDED(VariantChangeType(&date, &date, 0, VT_DATE)))
      when = COleDateTime(date.date);
    else
      when.SetStatus(COleDateTime::invalid);
    scheduler->SetSchedule(CAppScheduler::SEntry::DateTime(ApplicationString(ScheduleID), when));
    return S_OK;
  });
}

HRESULT CApplication::SetScheduleTicker(BSTR ScheduleID, LONG Seconds) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    COrvidaApp* app = ApplicationApp();
    if (CAppScheduler* scheduler = app ? app->GetScheduler() : nullptr)
      scheduler->SetSchedule(CAppScheduler::SEntry::Ticker(ApplicationString(ScheduleID), Seconds));
    return S_OK;
  });
}

// An unknown id is no error.
HRESULT CApplication::DeleteSchedule(BSTR ScheduleID) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    COrvidaApp* app = ApplicationApp();
    if (CAppScheduler* scheduler = app ? app->GetScheduler() : nullptr)
      scheduler->DeleteSchedule(ApplicationString(ScheduleID));
    return S_OK;
  });
}

// The calling thread's filter; a thread without one (a worker's script)
// has no outgoing calls to limit, so nothing changes there.
HRESULT CApplication::put_OLEServerBusyTimeout(ULONG newVal) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    if (COleMessageFilter* filter = AfxOleGetMessageFilter()) filter->SetMessagePendingDelay(newVal);
    return S_OK;
  });
}

// Whatever Clear says, the clipboard ends up holding only the new text:
// both copies empty it first.
HRESULT CApplication::ClipboardCopy(BSTR Text, VARIANT_BOOL AsHTML, VARIANT_BOOL Clear) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    COrvidaApp* app = ApplicationApp();
    VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
    if (!clipboard || !clipboard->Open(true)) return S_OK;
    if (Clear == VARIANT_TRUE) clipboard->Clear(false);
    const CString text = ApplicationString(Text);
    if (AsHTML == VARIANT_TRUE)
      clipboard->CopyHTML(text);
    else
      clipboard->CopyText(text);
    clipboard->Close();
    return S_OK;
  });
}

HRESULT CApplication::GetGlobalVarText(BSTR VarName, BSTR* Value, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Value == nullptr || Result == nullptr) return ReportInvalidArgument();
  *Value = nullptr;
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    COrvidaApp* app = ApplicationApp();
    CAppVariables* variables = app ? app->GetAppVariables() : nullptr;
    CString text;
    const bool found = variables && variables->GetStringValue(ApplicationString(VarName), text);
    *Value = ApplicationText(found ? text : CString());
    *Result = found ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CApplication::GetGlobalVarNumber(BSTR VarName, LONGLONG* Value, VARIANT_BOOL IgnoreAutoIncrement,
                                         VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Value == nullptr || Result == nullptr) return ReportInvalidArgument();
  *Value = 0;
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    COrvidaApp* app = ApplicationApp();
    CAppVariables* variables = app ? app->GetAppVariables() : nullptr;
    __int64 number = 0;
    const bool found =
        variables && variables->GetNumValue(ApplicationString(VarName), number, IgnoreAutoIncrement == VARIANT_TRUE);
    if (found) *Value = number;
    *Result = found ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// Never makes a variable: one that does not exist answers false.
HRESULT CApplication::SetGlobalVarText(BSTR VarName, BSTR Value, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    COrvidaApp* app = ApplicationApp();
    CAppVariables* variables = app ? app->GetAppVariables() : nullptr;
    const bool set = variables && variables->SetStringValue(ApplicationString(VarName), ApplicationString(Value));
    *Result = set ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// Only a number variable takes a number.
HRESULT CApplication::SetGlobalVarNumber(BSTR VarName, LONGLONG Value, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    COrvidaApp* app = ApplicationApp();
    CAppVariables* variables = app ? app->GetAppVariables() : nullptr;
    const bool set = variables && variables->SetNumValue(ApplicationString(VarName), Value);
    *Result = set ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

// No module state, no guard: the key as the calling thread last saw it.
HRESULT CApplication::GetKeyState(INT KeyCode, SHORT* State) {
  if (State == nullptr) return E_POINTER;
  *State = ::GetKeyState(KeyCode);
  return S_OK;
}

// System colours resolved; the lowest byte red, then green, then blue.
HRESULT CApplication::SplitRGB(ULONG Color, BYTE* Red, BYTE* Green, BYTE* Blue) {
  const CRKModuleState moduleState;
  if (Red == nullptr || Green == nullptr || Blue == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    const COLORREF rgb = ApplicationTranslateColor(Color);
    *Red = GetRValue(rgb);
    *Green = GetGValue(rgb);
    *Blue = GetBValue(rgb);
    return S_OK;
  });
}

// "#rrggbb" in lower-case digits.
HRESULT CApplication::HTMLColor(ULONG Color, BSTR* ColorValue) {
  const CRKModuleState moduleState;
  if (ColorValue == nullptr) return ReportInvalidArgument();
  *ColorValue = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    *ColorValue = ApplicationText(CRKPaintManager::HTMLColor(ApplicationTranslateColor(Color)));
    return S_OK;
  });
}
