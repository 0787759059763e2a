#pragma once
// What the programs beside the main program (the database converter and
// pack-and-go), and the main program itself where it starts alike, share
// at start-up: the main program's application-data
// folder, the program's own folder and version, one log per run with the
// previous one beside it, the locale, the settings database and the
// plug-in manager. Each answers or logs as its function says; the boxes
// and log lines are the same for every such program.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

namespace toolframe {

// The main program's shared application-data folder; when it does not
// exist the error box (naming the program the user is about to run), the
// log's error, and an empty text.
CString MainAppDataFolder(CTZLLogfile& log, const char16_t* programName);
// A name below a folder (a folder's name ends with "\"), empty when the
// folder is not known.
CString AppDataSubFolder(const CString& appData, const char16_t* name);
// The program file's drive and folder.
CString ProgramFolder();
// The program file's version by the rule of every version these programs
// show (the third number the sum of both low words); false when its
// version resource cannot be read.
bool ProgramVersion(DWORD& first, DWORD& second, DWORD& third);
// Opens the log of the temporary folder's name, the log of the run before
// kept under previousName (an older one replaced).
void OpenRotatedLog(CTZLLogfile& log, const char16_t* name, const char16_t* previousName, int level);
// Every category from the user's default, then collation, money, numbers
// and times from the code page; character types keep the user's default.
void SetLocaleCategories();
// Opens the settings store on the database; on failure the log's error and the box.
bool OpenSettingsDatabase(CTZLLogfile& log, const CString& path);
// A resource file that could not be loaded: the log's error with the path
// and the loader's reason, then the critical box naming the file.
void ReportResourceLoadFailure(CTZLLogfile& log, const CString& path, const CString& error);
// Starts the plug-in manager from the folder; on failure the log's error, no box.
bool StartPlugIns(CTZLLogfile& log, const CString& folder);

}  // namespace toolframe
