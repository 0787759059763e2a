#pragma once
// File lists as Windows hands them between programs (CF_HDROP): a DROPFILES
// header, then the paths as NUL-terminated strings (UTF-16 when fWide, else
// the ANSI code page) and one more NUL. The clipboard and drag and drop
// build and read them here only. Blocks may come from another program: the
// reader checks every offset and length against the block's size and
// refuses a block that does not hold together (no files at all, never a
// read past its end).
#include <optional>
#include <string>
#include <vector>

#include "ui/Export.h"
#include "win32/Geometry.h"
#include "win32/GlobalMemory.h"
#include "win32/ShellDrop.h"
#include "win32/WinTypes.h"

typedef HGLOBAL HDROP;

// 0xFFFFFFFF: the number of files. Otherwise the length of file iFile (a
// null buffer), or the path copied into the buffer (at most cch - 1 units
// and a NUL) and its copied length. 0 for a block that does not hold
// together or a file past the end.
UIP_API UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch);

namespace plat::ui {
// A block of the paths (UTF-16, fWide set, the point (0, 0)), as a global
// memory block the caller owns; null when it cannot be made.
UIP_API HGLOBAL MakeDropFiles(const std::vector<std::u16string>& paths);
// The block's bytes as the list of paths; nothing for a block that does
// not hold together (too short, the list outside the block, a path or the
// list without its end, a wide list of an odd length).
UIP_API std::optional<std::vector<std::u16string>> ReadDropFiles(const BYTE* data, size_t size);
}  // namespace plat::ui
