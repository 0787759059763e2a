#pragma once
// CApplication: the root of the object model. The application keeps one
// object (CreateApplicationObject, at start-up, released at shutdown): the
// one scripts are given, and the only one whose events (Start, Quit,
// Scheduler) are fired. Objects other programs make through the class
// object answer every member alike and never hear an event.
//
// Members read the application, its main frame and the engine at the call;
// the object holds nothing but its event sinks.
//
// Error rule: the automation method pattern (RKScriptHelper.h) under
// "atlclasses/Application"; ReloadDatabase, Sleep and GetKeyState have no
// guard. A failed request of WebRequest, a shell failure of ShellExecute and
// a dialog the user cancels are no errors of the member (S_OK).
#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"
#include "src/app/atlclasses/RKEventProxies.h"

class CApplication : public CRKComClass<CApplication, IApplication, CLSID_Application, CProxy_IApplicationEvents> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/Application";

  // The application's own object with one reference for the caller; the
  // creation's result (the object null when it failed).
  static HRESULT CreateApplicationObject(CApplication** ppApplication);

  // ---- the members of the application itself
  HRESULT get_Version(BSTR* pVal) override;
  HRESULT get_UserName(BSTR* pVal) override;
  HRESULT get_UILangID(BSTR* Lang) override;
  HRESULT get_ExecutionContext(IExecutionContext** Context) override;
  HRESULT get_ComputerName(BSTR* pVal) override;
  HRESULT ReloadDatabase() override;
  HRESULT WebRequest(BSTR URL, BSTR* ResponseBody, VARIANT PostData, BSTR* StatusCode) override;
  HRESULT ShellExecute(BSTR Verb, BSTR File, BSTR Parameters, BSTR Directory, RKShellExecuteShowCmdFlag ShowCmd,
                       LONG* Result) override;
  HRESULT Sleep(ULONG Duration) override;
  HRESULT TaskDialog(BSTR Caption, BSTR Text, ULONG Buttons, RKTaskDialogIcons Icon, VARIANT Footer, VARIANT Info,
                     VARIANT CustomButtons, VARIANT CheckBoxText, VARIANT* CheckBoxState, ULONG* Result) override;
  HRESULT SelectColorDialog(ULONG* Color, VARIANT_BOOL* Result) override;
  HRESULT SelectFolderDialog(BSTR Prompt, VARIANT InitialFolder, BSTR* SelectedFolder) override;
  HRESULT get_Database(IDatabase** pDatabase) override;
  HRESULT SetScheduleDateTime(BSTR ScheduleID, VARIANT NewDateTime) override;
  HRESULT SetScheduleTicker(BSTR ScheduleID, LONG Seconds) override;
  HRESULT DeleteSchedule(BSTR ScheduleID) override;
  HRESULT put_OLEServerBusyTimeout(ULONG newVal) override;
  HRESULT ClipboardCopy(BSTR Text, VARIANT_BOOL AsHTML, VARIANT_BOOL Clear) override;
  HRESULT GetGlobalVarText(BSTR VarName, BSTR* Value, VARIANT_BOOL* Result) override;
  HRESULT GetGlobalVarNumber(BSTR VarName, LONGLONG* Value, VARIANT_BOOL IgnoreAutoIncrement,
                             VARIANT_BOOL* Result) override;
  HRESULT SetGlobalVarText(BSTR VarName, BSTR Value, VARIANT_BOOL* Result) override;
  HRESULT SetGlobalVarNumber(BSTR VarName, LONGLONG Value, VARIANT_BOOL* Result) override;
  HRESULT GetKeyState(INT KeyCode, SHORT* State) override;

  // ---- the views, result windows and selection, and the file, folder and
  // text utilities, come later; their slots sit among the others (member
  // order is the interface's contract), so they are here and answer
  // E_NOTIMPL until then.
  HRESULT FormatFileSize(ULONGLONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT SplitFileName(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetPath(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetNameExt(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT AppendBackslash(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT RemoveBackslash(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT AppendExtension(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetSystemTempFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetTemporaryFileName(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetOrvidaScriptFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetOrvidaResourceFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetCommonAppDataFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetUserAppDataFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetUserDocumentsFolder(BSTR*) override { return E_NOTIMPL; }
  HRESULT FileExists(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT FolderExists(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GotoFolder(IRKFolder*, VARIANT) override { return E_NOTIMPL; }
  HRESULT GotoCategory(ICategory*, VARIANT) override { return E_NOTIMPL; }
  HRESULT GotoCollection(ICollection*, VARIANT) override { return E_NOTIMPL; }
  HRESULT GetFileWindow(FileWindowType Type, VARIANT Instance, IFileWindow** FileWindow) override;
  HRESULT OpenResultWindow(IRKQuery*, VARIANT_BOOL, LONG*) override { return E_NOTIMPL; }
  HRESULT OpenResultWindowForFiles(IFiles*, BSTR, VARIANT_BOOL, LONG*) override { return E_NOTIMPL; }
  HRESULT CloseResultWindow(LONG) override { return E_NOTIMPL; }
  HRESULT ActiveFolder(IRKFolder**) override { return E_NOTIMPL; }
  HRESULT SelectedFolders(IRKFolders**) override { return E_NOTIMPL; }
  HRESULT ActiveCategory(ICategory**) override { return E_NOTIMPL; }
  HRESULT SelectedCategories(ICategories**) override { return E_NOTIMPL; }
  HRESULT ActiveCollection(ICollection**) override { return E_NOTIMPL; }
  HRESULT SelectedCollections(ICollections**) override { return E_NOTIMPL; }
  HRESULT SplitRGB(ULONG, BYTE*, BYTE*, BYTE*) override { return E_NOTIMPL; }
  HRESULT HTMLColor(ULONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT WriteTextFile(BSTR, BSTR, VARIANT_BOOL, VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GenerateGUID(BSTR*) override { return E_NOTIMPL; }
  HRESULT Tokenize(BSTR, BSTR, BSTR, VARIANT_BOOL, VARIANT*) override { return E_NOTIMPL; }
  HRESULT ReadTextFile(BSTR, BSTR*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ReadTextFileJS(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT CopyFolder(BSTR, BSTR, VARIANT_BOOL, VARIANT, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT EnumerateFolder(BSTR, VARIANT_BOOL, VARIANT, VARIANT*) override { return E_NOTIMPL; }
  HRESULT CreateFolder(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CreateZIP(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetFileMD5(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetFileSHA1(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetFileCRC32(BSTR, ULONG*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetFileSize(BSTR, ULONGLONG*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // ----
};
