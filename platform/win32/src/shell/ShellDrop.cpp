// File lists dropped on the shell's items (win32/ShellDrop.h): the reader of
// DROPFILES blocks, which checks every offset and length against the block's
// size, and the drop target of a program.
#include "win32/ShellDrop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "posix/ChildProcess.h"
#include "shell/ShellDropTarget.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// One NUL-terminated string of the list from pos, or nothing when it has no
// end inside the block.
std::optional<std::u16string> ShellDropWideAt(const BYTE* data, size_t size, size_t* pos) {
  std::u16string path;
  for (; *pos + 2 <= size; *pos += 2) {
    char16_t unit = 0;
    std::memcpy(&unit, data + *pos, 2);
    if (unit == 0) {
      *pos += 2;
      return path;
    }
    path.push_back(unit);
  }
  return std::nullopt;
}

std::optional<std::u16string> ShellDropAnsiAt(const BYTE* data, size_t size, size_t* pos) {
  const size_t start = *pos;
  while (*pos < size && data[*pos] != 0) ++*pos;
  if (*pos >= size) return std::nullopt;
  const int length = static_cast<int>(*pos - start);
  ++*pos;
  if (length == 0) return std::u16string();
  const auto* text = reinterpret_cast<const char*>(data + start);
  const int units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::u16string path(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, length, path.data(), units);
  return path;
}

// A full path: a drive's root or a share, never one taken against the
// current folder.
bool ShellDropIsFullPath(const std::u16string& path) {
  const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= u'a' && (path[0] | 0x20) <= u'z') &&
                     path[1] == u':' && path[2] == u'\\';
  return drive || (path.size() > 2 && path[0] == u'\\' && path[1] == u'\\');
}

// The POSIX paths of the data object's file list: a wide list that holds
// together, of full paths that all map; nothing otherwise.
std::optional<std::vector<std::string>> ShellDropPosixList(IDataObject* data) {
  if (!data) return std::nullopt;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&format, &medium) != S_OK) return std::nullopt;
  std::optional<std::vector<std::u16string>> paths;
  bool wide = false;
  if (const auto* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal))) {
    const SIZE_T size = GlobalSize(medium.hGlobal);
    DROPFILES header{};
    if (size >= sizeof header) std::memcpy(&header, bytes, sizeof header);
    wide = header.fWide != 0;
    paths = plat::ReadDropFileList(bytes, size);
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  // Programs hand each other wide lists; an ANSI one here is a wide one
  // mislabelled, whose bytes would read as other names.
  if (!wide || !paths || paths->empty()) return std::nullopt;
  std::vector<std::string> posix;
  for (const std::u16string& path : *paths) {
    std::string mapped;
    if (!ShellDropIsFullPath(path) || plat::MapWindowsPath(path, nullptr, &mapped) != ERROR_SUCCESS)
      return std::nullopt;
    posix.push_back(std::move(mapped));
  }
  return posix;
}

// Starts the program with the arguments, as every program of ours starts
// (it outlives the drop, and ends on the signals any program does, whatever
// the dropping thread blocks). 0 or the error.
int ShellDropStartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return posix::StartUnattended(program, false, argv);
}

class ShellProgramDropTarget : public IDropTarget {
 public:
  explicit ShellProgramDropTarget(std::string program) : m_program(std::move(program)) {}

  HRESULT DragEnter(IDataObject* pDataObj, DWORD, POINTL, DWORD* pdwEffect) override {
    if (!pdwEffect) return E_INVALIDARG;
    m_takes = ShellDropPosixList(pDataObj).has_value();
    *pdwEffect = Effect(*pdwEffect);
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* pdwEffect) override {
    if (!pdwEffect) return E_INVALIDARG;
    *pdwEffect = Effect(*pdwEffect);
    return S_OK;
  }
  HRESULT DragLeave() override {
    m_takes = false;
    return S_OK;
  }
  HRESULT Drop(IDataObject* pDataObj, DWORD, POINTL, DWORD* pdwEffect) override {
    if (!pdwEffect) return E_INVALIDARG;
    m_takes = false;
    std::optional<std::vector<std::string>> list = ShellDropPosixList(pDataObj);
    const bool started = list && (*pdwEffect & DROPEFFECT_COPY) && ShellDropStartProgram(m_program, *list) == 0;
    *pdwEffect = started ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return started ? S_OK : E_FAIL;
  }

 private:
  // A program takes a copy of the list, and only a list it can read.
  DWORD Effect(DWORD allowed) const { return m_takes ? (allowed & DROPEFFECT_COPY) : DROPEFFECT_NONE; }

  std::string m_program;
  bool m_takes = false;
};

}  // namespace

void ReleaseStgMedium(STGMEDIUM* pmedium) {
  if (!pmedium) return;
  if (pmedium->pUnkForRelease)
    pmedium->pUnkForRelease->Release();
  else if (pmedium->tymed == TYMED_HGLOBAL && pmedium->hGlobal)
    GlobalFree(pmedium->hGlobal);
  *pmedium = STGMEDIUM{};
}

namespace plat {

std::optional<std::vector<std::u16string>> ReadDropFileList(const BYTE* data, size_t size) {
  if (!data || size < sizeof(DROPFILES)) return std::nullopt;
  DROPFILES header{};
  std::memcpy(&header, data, sizeof header);
  size_t pos = header.pFiles;
  if (pos < sizeof(DROPFILES) || pos >= size) return std::nullopt;
  std::vector<std::u16string> paths;
  for (;;) {
    std::optional<std::u16string> path =
        header.fWide ? ShellDropWideAt(data, size, &pos) : ShellDropAnsiAt(data, size, &pos);
    if (!path) return std::nullopt;
    // The empty string is the list's end.
    if (path->empty()) return paths;
    paths.push_back(std::move(*path));
  }
}

namespace detail {

HRESULT ProgramDropTargetOf(const std::string& posixProgram, IDropTarget** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  struct stat st {};
  if (::stat(posixProgram.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(posixProgram.c_str(), X_OK) != 0)
    return E_NOINTERFACE;
  return (new ShellProgramDropTarget(posixProgram))->QueryInterface(ppv);
}

}  // namespace detail
}  // namespace plat
