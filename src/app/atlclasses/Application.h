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

  // ---- the views, result windows and selection (ApplicationViews.cpp):
  // the database view the main frame shows, its focused tabbed area; each
  // runs its window work on the GUI thread (RKGuiThreadRoad.h)
  HRESULT GotoFolder(IRKFolder* Folder, VARIANT File) override;
  HRESULT GotoCategory(ICategory* Category, VARIANT File) override;
  HRESULT GotoCollection(ICollection* Collection, VARIANT File) override;
  HRESULT GetFileWindow(FileWindowType Type, VARIANT Instance, IFileWindow** FileWindow) override;
  HRESULT OpenResultWindow(IRKQuery* Query, VARIANT_BOOL Activate, LONG* InstanceID) override;
  HRESULT OpenResultWindowForFiles(IFiles* Files, BSTR Name, VARIANT_BOOL Activate, LONG* InstanceID) override;
  HRESULT CloseResultWindow(LONG InstanceID) override;
  HRESULT ActiveFolder(IRKFolder** pFolder) override;
  HRESULT SelectedFolders(IRKFolders** pFolders) override;
  HRESULT ActiveCategory(ICategory** pCategory) override;
  HRESULT SelectedCategories(ICategories** pCategories) override;
  HRESULT ActiveCollection(ICollection** pCollection) override;
  HRESULT SelectedCollections(ICollections** pCollections) override;

  // ---- the file, folder and text utilities (ApplicationFiles.cpp). Paths
  // given may be Windows paths or full POSIX ones; paths returned are
  // Windows paths, as the path members take them.
  HRESULT FormatFileSize(ULONGLONG Size, BSTR* Result) override;
  HRESULT SplitFileName(BSTR FileName, VARIANT* Drive, VARIANT* Dir, VARIANT* Name, VARIANT* Extension) override;
  HRESULT GetPath(BSTR FileName, BSTR* Path) override;
  HRESULT GetNameExt(BSTR FileName, BSTR* NameExt) override;
  HRESULT AppendBackslash(BSTR Source, BSTR* Dest) override;
  HRESULT RemoveBackslash(BSTR Source, BSTR* Dest) override;
  HRESULT AppendExtension(BSTR Source, BSTR Extension, BSTR* Dest) override;
  HRESULT GetSystemTempFolder(BSTR* Path) override;
  HRESULT GetTemporaryFileName(BSTR* Path) override;
  HRESULT GetOrvidaScriptFolder(BSTR* Path) override;
  HRESULT GetOrvidaResourceFolder(BSTR* Path) override;
  HRESULT GetCommonAppDataFolder(BSTR* Path) override;
  HRESULT GetUserAppDataFolder(BSTR* Path) override;
  HRESULT GetUserDocumentsFolder(BSTR* Path) override;
  HRESULT FileExists(BSTR FileName, VARIANT_BOOL* Result) override;
  HRESULT FolderExists(BSTR FolderName, VARIANT_BOOL* Result) override;
  HRESULT SplitRGB(ULONG Color, BYTE* Red, BYTE* Green, BYTE* Blue) override;
  HRESULT HTMLColor(ULONG Color, BSTR* ColorValue) override;
  // Written beside the file and renamed over it: a failure leaves the old
  // text; a read-only file is not replaced.
  HRESULT WriteTextFile(BSTR FileName, BSTR Text, VARIANT_BOOL UTF8, VARIANT_BOOL WriteBOM,
                        VARIANT_BOOL* Result) override;
  HRESULT GenerateGUID(BSTR* Result) override;
  HRESULT Tokenize(BSTR Text, BSTR Delimiter, BSTR Escape, VARIANT_BOOL ReturnEmptyTokens, VARIANT* Tokens) override;
  HRESULT ReadTextFile(BSTR FileName, BSTR* Text, VARIANT_BOOL* Result) override;
  HRESULT ReadTextFileJS(BSTR FileName, BSTR* Text) override;
  // A source or target longer than MAX_PATH is refused (false, logged),
  // never shortened into another path.
  HRESULT CopyFolder(BSTR SourceFolder, BSTR DestFolder, VARIANT_BOOL ShowUI, VARIANT FileMask,
                     VARIANT_BOOL* Result) override;
  HRESULT EnumerateFolder(BSTR FolderName, VARIANT_BOOL Recursive, VARIANT FileMaskRegExp, VARIANT* FileNames) override;
  HRESULT CreateFolder(BSTR FolderName, VARIANT_BOOL* Result) override;
  // False, and no archive, when a file that exists could not be added;
  // names that name no file are skipped.
  HRESULT CreateZIP(BSTR ZIPFileName, BSTR FileNames, VARIANT_BOOL* Result) override;
  HRESULT GetFileMD5(BSTR FileName, BSTR* Result) override;
  HRESULT GetFileSHA1(BSTR FileName, BSTR* Result) override;
  HRESULT GetFileCRC32(BSTR FileName, ULONG* CRC, VARIANT_BOOL* Result) override;
  HRESULT GetFileSize(BSTR FileName, ULONGLONG* Size, VARIANT_BOOL* Result) override;
  // ----
};
