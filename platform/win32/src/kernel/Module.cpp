#include "win32/Module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kernel/MainModule.h"
#include "posix/Fd.h"
#include "text/TextView.h"
#include "win32/Paths.h"
#include "win32/WinError.h"
#include "win32/WinString.h"

namespace {

// FreeLibrary's last frees (plat::LibrariesFreed).
std::atomic<unsigned> g_librariesFreed{0};

// The platform library: its base address (its module handle) and file name.
bool PlatformModule(Dl_info& info) {
  return ::dladdr(reinterpret_cast<void*>(&Wow64DisableWow64FsRedirection), &info) != 0 && info.dli_fname;
}

// The libraries LoadLibraryW loaded, by load address: their loader handle
// and how often they were loaded.
struct ModuleLoaded {
  void* handle = nullptr;
  unsigned count = 0;
};

struct ModuleTable {
  std::mutex lock;
  std::map<void*, ModuleLoaded> loaded;
};

ModuleTable& LoadedModules() {
  static ModuleTable* table = new ModuleTable;  // outlives every static destructor that may free a library
  return *table;
}

// The Win32 code for a library the loader refused: the file's header tells
// a wrong format from a failure inside the loader.
DWORD ModuleLoadError(const std::string& posix, const char* loaderText) {
  struct stat st {};
  if (::stat(posix.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return ERROR_MOD_NOT_FOUND;
  posix::UniqueFd fd(posix::RetryAfterSignal([&] { return ::open(posix.c_str(), O_RDONLY | O_CLOEXEC); }));
  ElfW(Ehdr) header{};
  if (!fd || posix::ReadFull(fd.Get(), &header, sizeof header) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_type != ET_DYN)
    return ERROR_BAD_EXE_FORMAT;
#if defined(__x86_64__)
  if (header.e_machine != EM_X86_64) return ERROR_BAD_EXE_FORMAT;
#elif defined(__aarch64__)
  if (header.e_machine != EM_AARCH64) return ERROR_BAD_EXE_FORMAT;
#endif
  if (loaderText && std::strstr(loaderText, "undefined symbol")) return ERROR_PROC_NOT_FOUND;
  return ERROR_MOD_NOT_FOUND;
}

// The load address of a library the loader opened.
void* ModuleBase(void* handle) {
  struct link_map* map = nullptr;
  Dl_info info{};
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || ::dladdr(map->l_ld, &info) == 0) return nullptr;
  return info.dli_fbase;
}

// The system libraries other layers stand in for: by module name (lower
// case, without ".dll"), the handle of the library holding the functions and
// the functions by name; and the functions tests withhold.
struct SystemModule {
  void* base = nullptr;
  std::map<std::string, FARPROC> functions;
};

struct SystemModuleTable {
  std::mutex lock;
  std::map<std::u16string, SystemModule> modules;
  std::map<std::string, int> withheld;
};

SystemModuleTable& SystemModules() {
  static SystemModuleTable* table = new SystemModuleTable;  // registered from other libraries' static objects
  return *table;
}

std::u16string SystemModuleKey(LPCWSTR name) {
  CString key(name ? name : u"");
  key.MakeLower();
  if (key.GetLength() > 4 && key.Right(4) == u".dll") key = key.Left(key.GetLength() - 4);
  return std::u16string(key.GetString());
}

void* SystemModuleBase(LPCWSTR name) {
  SystemModuleTable& table = SystemModules();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.modules.find(SystemModuleKey(name));
  return it == table.modules.end() ? nullptr : it->second.base;
}

// Whether the handle is a registered system module's; symbol is then its
// function of that name, or null.
bool SystemModuleFunction(HMODULE module, const char* name, FARPROC& symbol) {
  SystemModuleTable& table = SystemModules();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const auto& [key, entry] : table.modules) {
    if (entry.base != static_cast<void*>(module)) continue;
    auto it = entry.functions.find(name);
    symbol = it == entry.functions.end() || table.withheld.count(name) ? nullptr : it->second;
    return true;
  }
  return false;
}

}  // namespace

void plat::RegisterSystemFunction(LPCWSTR moduleName, const char* functionName, FARPROC function) {
  Dl_info info{};
  if (!function || !functionName || ::dladdr(reinterpret_cast<void*>(function), &info) == 0) return;
  SystemModuleTable& table = SystemModules();
  std::lock_guard<std::mutex> guard(table.lock);
  SystemModule& entry = table.modules[SystemModuleKey(moduleName)];
  entry.base = info.dli_fbase;
  entry.functions[functionName] = function;
}

plat::WithholdSystemFunctionForTesting::WithholdSystemFunctionForTesting(const char* functionName)
    : m_name(functionName) {
  SystemModuleTable& table = SystemModules();
  std::lock_guard<std::mutex> guard(table.lock);
  ++table.withheld[m_name];
}

plat::WithholdSystemFunctionForTesting::~WithholdSystemFunctionForTesting() {
  SystemModuleTable& table = SystemModules();
  std::lock_guard<std::mutex> guard(table.lock);
  if (--table.withheld[m_name] == 0) table.withheld.erase(m_name);
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  if (lpModuleName == nullptr) return plat::detail::MainModule();
  Dl_info info{};
  if (void* base = SystemModuleBase(lpModuleName)) return static_cast<HMODULE>(base);
  const CString name(lpModuleName ? lpModuleName : u"");
  if ((name.CompareNoCase(u"kernel32.dll") != 0 && name.CompareNoCase(u"kernel32") != 0) || !PlatformModule(info)) {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HMODULE>(info.dli_fbase);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  Dl_info info{};
  void* symbol = nullptr;
  FARPROC registered = nullptr;
  if (hModule && lpProcName && SystemModuleFunction(hModule, lpProcName, registered)) {
    if (!registered) ::SetLastError(ERROR_PROC_NOT_FOUND);
    return registered;
  }
  if (hModule && lpProcName && PlatformModule(info) && info.dli_fbase == static_cast<void*>(hModule)) {
    if (void* lib = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
      symbol = ::dlsym(lib, lpProcName);
      ::dlclose(lib);
    }
  } else if (hModule && lpProcName) {
    ModuleTable& table = LoadedModules();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.loaded.find(static_cast<void*>(hModule));
    if (it != table.loaded.end()) {
      symbol = ::dlsym(it->second.handle, lpProcName);
      // The loader also searches the libraries it links; Windows only the module.
      Dl_info owner{};
      if (symbol && (::dladdr(symbol, &owner) == 0 || owner.dli_fbase != it->first)) symbol = nullptr;
    }
  }
  if (!symbol) ::SetLastError(hModule ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  if (!lpLibFileName || !*lpLibFileName) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string posix;
  if (plat::MapWindowsPath(plat::detail::View(lpLibFileName), nullptr, &posix) != ERROR_SUCCESS || posix.empty() ||
      posix[0] != '/') {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = ::dlopen(posix.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = ::dlerror();
    ::SetLastError(ModuleLoadError(posix, text));
    return nullptr;
  }
  void* base = ModuleBase(handle);
  if (!base) {
    ::dlclose(handle);
    ::SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  ModuleTable& table = LoadedModules();
  std::lock_guard<std::mutex> guard(table.lock);
  ModuleLoaded& entry = table.loaded[base];
  entry.handle = handle;
  ++entry.count;
  return static_cast<HMODULE>(base);
}

BOOL FreeLibrary(HMODULE hLibModule) {
  ModuleTable& table = LoadedModules();
  void* handle = nullptr;
  bool last = false;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.loaded.find(static_cast<void*>(hLibModule));
    if (!hLibModule || it == table.loaded.end()) {
      ::SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    handle = it->second.handle;
    last = --it->second.count == 0;
    if (last) table.loaded.erase(it);
  }
  // Outside the lock: the library's destructors may load or free others.
  ::dlclose(handle);
  if (last) g_librariesFreed.fetch_add(1, std::memory_order_release);
  return TRUE;
}

BOOL Wow64DisableWow64FsRedirection(LPVOID*) {
  ::SetLastError(ERROR_INVALID_FUNCTION);
  return FALSE;
}

BOOL Wow64RevertWow64FsRedirection(LPVOID) {
  ::SetLastError(ERROR_INVALID_FUNCTION);
  return FALSE;
}

namespace plat {

unsigned LibrariesFreed() { return g_librariesFreed.load(std::memory_order_acquire); }

std::vector<std::u16string> LoadedModulePaths() {
  std::vector<std::string> files;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* out = static_cast<std::vector<std::string>*>(data);
        // The program itself comes first with an empty name.
        if (out->empty() && (!info->dlpi_name || !*info->dlpi_name)) {
          char self[4096];
          const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
          out->emplace_back(n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string());
        } else if (info->dlpi_name && info->dlpi_name[0] == '/') {
          out->emplace_back(info->dlpi_name);
        }
        return 0;
      },
      &files);
  std::vector<std::u16string> paths;
  for (const std::string& file : files)
    if (auto path = ToWindowsPath(file)) paths.push_back(*path);
  return paths;
}

}  // namespace plat
