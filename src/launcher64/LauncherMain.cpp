// RKPL5, the drop launcher: a console program that takes a file list the
// main program left in the named mapping and drops it on a shortcut's
// target from a process of its own. The list comes from another process,
// so nothing in it is trusted: the size must lie within the limit and
// within the mapping, and the drop target reads only a list that holds
// together inside the block.
//
// Exit codes: 0 done (also when the drop failed or the memory could not be
// had), 1 wrong usage or no mapping to open, 2 a size out of range, 3 a
// view of that size that cannot be made. Every failure but the usage and
// the memory is said on standard output and in a warning box.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "src/launcher64/VXProcessLauncher.h"
#include "ui/MessageBox.h"
#include "win32/Crt.h"
#include "win32/FileMapping.h"
#include "win32/Handle.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/ShellLink.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

constexpr char16_t kLauncherTitle[] = u"Orvida Process Launcher";

// Said on standard output, then in a warning box without owner.
void LauncherWarning(const std::string& console, const char16_t* box) {
  std::fputs(console.c_str(), stdout);
  std::fflush(stdout);
  MessageBoxW(nullptr, box, kLauncherTitle, MB_OK | MB_ICONWARNING);
}

std::string LauncherLine(const char* format, unsigned long value) {
  char line[96];
  std::snprintf(line, sizeof line, format, value);
  return line;
}

// Copies the view into a new movable block: 0 with the block; 0 and no
// block, nothing said, without the memory; 3 and no block, said, when the
// view cannot be made.
int LauncherCopyFileList(HANDLE mapping, DWORD size, HGLOBAL& block) {
  block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  // A mapping smaller than the size fails here rather than in the copy.
  const void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (!view) {
    LauncherWarning(LauncherLine("Could not map view of file (%lu).\n", GetLastError()), u"Cannot map mapping object.");
    GlobalFree(block);
    block = nullptr;
    return 3;
  }
  std::memcpy(GlobalLock(block), view, size);
  GlobalUnlock(block);
  UnmapViewOfFile(view);
  return 0;
}

}  // namespace

int wmain(int argc, WCHAR** argv) {
  if (argc < 3) {
    std::fputs("Usage: rkpl.exe ShortCutFile MapSize\n", stdout);
    return 1;
  }
  CoInitialize(nullptr);
  const auto uninitialize = plat::MakeScopeExit([] { CoUninitialize(); });
  VXProcessLauncher launcher;
  HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, VXProcessLauncher::kFileListMappingName);
  if (!mapping) {
    LauncherWarning(LauncherLine("Could not open file mapping object (%lu).\n", GetLastError()),
                    u"Cannot open file mapping object to communicate with Orvida.");
    return 1;
  }
  const auto close = plat::MakeScopeExit([mapping] { CloseHandle(mapping); });
  // The main program waits for this before it lets go of its own handle;
  // ours keeps the block alive from here on.
  SetEvent(launcher.HandOverEvent());
  const ULONG size = wcstoul(argv[2], nullptr, 10);
  if (size < 1 || size > VXProcessLauncher::kMaxFileListBytes) {
    LauncherWarning(LauncherLine("Invalid size (%lu).\n", size), u"Invalid file mapping object.");
    return 2;
  }
  HGLOBAL block = nullptr;
  if (const int code = LauncherCopyFileList(mapping, size, block); code != 0 || !block) return code;
  // Its result is no exit code: the main program has stopped waiting.
  launcher.DropFiles(argv[1], block);
  return 0;
}

// The console's arguments in UTF-16; a shortcut given as a POSIX path (typed
// by a person) becomes the Windows path the launcher works in.
int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 0; i < argc; ++i) {
    std::u16string argument = plat::FromUtf8(argv[i]);
    if (i == 1 && argv[i][0] == '/') argument = plat::ToWindowsPath(argv[i]).value_or(argument);
    arguments.push_back(std::move(argument));
  }
  std::vector<WCHAR*> pointers;
  for (std::u16string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return wmain(argc, pointers.data());
}
