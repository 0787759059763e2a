#pragma once
// Output folders a run empties before it writes into them (the print
// queue's file jobs, the batch processor's clean-folder option). What is in
// such a folder goes to the trash, so a folder that holds anything the user
// keeps elsewhere — a drive's root or a folder right below one, a share,
// the home folder or one of its named folders (documents, pictures, music,
// videos, the desktop) or a folder above them, a catalogued folder or a
// folder above one, a file the run reads — is never emptied.
#include <vector>

#include "win32/WinString.h"

class CRKEngine5;
class CTZLLogfile;

// Why the folder may not be emptied, as a log line ends ("it holds the
// home folder"); empty when it may. The catalogue's folders are checked
// when it is open; sources are the files the run reads.
CString RKOutputFolderRefusal(const CString& folder, CRKEngine5* catalogue, const std::vector<CString>& sources = {});

// Moves every file and folder in the folder to the trash, the folder
// itself kept; false (and a log line) when something stayed. Callers ask
// RKOutputFolderRefusal first.
bool RKEmptyOutputFolder(const CString& folder, CTZLLogfile* log);
