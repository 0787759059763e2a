#pragma once
// Steps the file and the folder operations share (inside the engine only).
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKURI;

namespace rk {

// With option 70 at 1, the folder's relations are computed again in the background.
void FileOpQueueFolder(CRKEngine5& engine, UINT folder);
// A new name names a file or folder in the folder at hand, never one elsewhere.
bool FileOpIsPlainName(const CString& name);
// An entry of the protocol, when there is one.
void FileOpRecord(CRKEngine5::CRKEngine5FileOpProtocol* protocol, CRKEngine5::EFileOpEntryType kind, UINT id,
                  const CRKURI& source, const CRKURI& target, std::vector<UINT> ids = {});

}  // namespace rk
