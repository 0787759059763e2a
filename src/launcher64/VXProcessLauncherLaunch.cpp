// VXProcessLauncher::Launch, the main program's side: the start of a
// shortcut's program without files, and with files the choice between the
// drop in this process and the hand-over to RKPL5 through the named mapping.
// The drop itself and the set-up are in VXProcessLauncher.cpp.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "src/launcher64/VXProcessLauncher.h"
#include "win32/FileApi.h"
#include "win32/FileMapping.h"
#include "win32/Handle.h"
#include "win32/Memory.h"
#include "win32/Process.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

constexpr DWORD kLaunchHeaderBytes = 20;

std::atomic<bool> g_launchForceHandOver{false};
std::atomic<DWORD> g_launchHandOverWait{0};

// The DROPFILES block into memory of at least FileListBytes: the list at
// 20, the point (0, 0), not non-client, wide names; each path with its
// NUL, then the closing NUL. The memory is zero-filled first.
void LaunchWriteFileList(BYTE* block, DWORD bytes, const std::vector<CString>& files) {
  std::memset(block, 0, bytes);
  const DWORD listOffset = kLaunchHeaderBytes, wide = 1;
  std::memcpy(block, &listOffset, sizeof listOffset);
  std::memcpy(block + 16, &wide, sizeof wide);
  BYTE* at = block + kLaunchHeaderBytes;
  for (const CString& file : files) {
    const size_t length = static_cast<size_t>(file.GetLength()) * sizeof(char16_t);
    std::memcpy(at, file.GetString(), length);
    at += length + sizeof(char16_t);
  }
}

// The command line of a program and its parameter text: the program as
// SplitCommandLine gives it back whole, then the parameters as they are (a
// shortcut's arguments are a command line of their own). Empty when the
// program's name cannot be written so (a quote in it).
std::u16string LaunchCommandLine(const CString& program, const CString& parameters) {
  std::u16string line;
  if (!plat::JoinCommandLine({std::u16string(program.GetString())}, line)) return line;
  if (!parameters.IsEmpty()) line += u" " + std::u16string(parameters.GetString());
  return line;
}

// Starts the program from an argument vector (never a shell), not waited for.
bool LaunchStartProgram(const CString& program, std::u16string line, const CString& folder, WORD showCmd) {
  if (line.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showCmd;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.IsEmpty() ? nullptr : folder.GetString(), &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

void VXProcessLauncher::ForceHandOverForTesting(bool bForce) { g_launchForceHandOver = bForce; }

void VXProcessLauncher::SetHandOverWaitForTesting(DWORD dwMilliseconds) { g_launchHandOverWait = dwMilliseconds; }

DWORD VXProcessLauncher::FileListBytes(const std::vector<CString>& files) {
  ULONGLONG bytes = kLaunchHeaderBytes + sizeof(char16_t);
  for (const CString& file : files) bytes += (static_cast<ULONGLONG>(file.GetLength()) + 1) * sizeof(char16_t);
  // A list past 4 GiB has no size RKPL5 could be told; 0 fails the launch.
  return bytes > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(bytes);
}

bool VXProcessLauncher::Launch(const CString& strLauncherPath, const CString& strShortcut,
                               const std::vector<CString>& files) {
  if (files.empty()) return StartShortcutTarget(strShortcut);
  const DWORD bytes = FileListBytes(files);
  if (bytes == 0) return false;
  // This program is never a 32-bit process on 64-bit Windows, so the drop
  // stays here unless a test asks for the hand-over.
  const bool handOver = g_launchForceHandOver || (m_bWow64 && !ShortcutTargetIsVisible(strShortcut));
  return handOver ? HandOver(strLauncherPath, strShortcut, files, bytes) : DropInProcess(strShortcut, files, bytes);
}

bool VXProcessLauncher::StartShortcutTarget(const CString& strShortcut) {
  _com_ptr_t<IShellLinkW> link = LoadShortcut(strShortcut);
  if (!link) return false;
  WCHAR target[MAX_PATH] = {}, folder[MAX_PATH] = {}, arguments[MAX_PATH] = {};
  if (link->GetPath(target, MAX_PATH, nullptr, 0) != S_OK) return false;
  link->GetWorkingDirectory(folder, MAX_PATH);
  link->GetArguments(arguments, MAX_PATH);
  int showCmd = SW_SHOWNORMAL;
  link->GetShowCmd(&showCmd);
  return LaunchStartProgram(CString(target), LaunchCommandLine(CString(target), CString(arguments)), CString(folder),
                            static_cast<WORD>(showCmd));
}

bool VXProcessLauncher::ShortcutTargetIsVisible(const CString& strShortcut) const {
  _com_ptr_t<IShellLinkW> link = LoadShortcut(strShortcut);
  WCHAR target[MAX_PATH] = {};
  if (!link || link->GetPath(target, MAX_PATH, nullptr, 0) != S_OK) return false;
  return GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES;
}

// DropFiles owns the block from the call on, also when it fails.
bool VXProcessLauncher::DropInProcess(const CString& strShortcut, const std::vector<CString>& files, DWORD dwBytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dwBytes);
  if (!block) return false;
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  if (!bytes) {
    GlobalFree(block);
    return false;
  }
  LaunchWriteFileList(bytes, dwBytes, files);
  GlobalUnlock(block);
  return DropFiles(strShortcut, block);
}

bool VXProcessLauncher::HandOver(const CString& strLauncherPath, const CString& strShortcut,
                                 const std::vector<CString>& files, DWORD dwBytes) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, dwBytes, kFileListMappingName);
  if (!mapping) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, dwBytes);
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  LaunchWriteFileList(static_cast<BYTE*>(view), dwBytes, files);
  UnmapViewOfFile(view);
  // The shortcut's path goes as one argument whatever it holds.
  std::u16string line;
  if (plat::JoinCommandLine({std::u16string(strLauncherPath.GetString()), std::u16string(strShortcut.GetString()),
                             std::u16string(plat::FromUtf8(std::to_string(dwBytes)))},
                            line))
    LaunchStartProgram(strLauncherPath, std::move(line), CString(), SW_HIDE);
  // A launcher that is not there never signals: the wait decides.
  const DWORD wait = g_launchHandOverWait ? g_launchHandOverWait.load() : kHandOverWait;
  const bool handedOver = WaitForSingleObject(m_evHandOver.m_hObject, wait) == WAIT_OBJECT_0;
  CloseHandle(mapping);
  return handedOver;
}
