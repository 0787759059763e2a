#include "win32/Resource.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <variant>

#include "win32/WinError.h"
#include "kernel/MainModule.h"

using plat::detail::MainModule;

namespace {

// An integer resource or an upper-cased text, as Windows keys names and types.
using ResourceKey = std::variant<WORD, std::u16string>;

ResourceKey KeyOf(LPCWSTR nameOrType) {
  if (IS_INTRESOURCE(nameOrType)) return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(nameOrType));
  std::u16string text(nameOrType);
  if (text.size() > 1 && text[0] == u'#') {
    unsigned value = 0;
    bool digits = text.size() <= 6;
    for (size_t i = 1; digits && i < text.size(); ++i) {
      if (text[i] < u'0' || text[i] > u'9') digits = false;
      else value = value * 10 + (text[i] - u'0');
    }
    if (digits && value <= 0xFFFF) return static_cast<WORD>(value);
  }
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

struct ResourceEntry {
  std::vector<BYTE> bytes;
};

struct ResourceTable {
  std::mutex mutex;
  std::map<std::tuple<HINSTANCE, ResourceKey, ResourceKey>, ResourceEntry*> entries;  // module, type, name
  // Every entry ever registered stays alive: handles to replaced ones may still be in use.
  std::vector<std::unique_ptr<ResourceEntry>> all;
};

ResourceTable& Resources() {
  static ResourceTable* table = new ResourceTable;  // never destroyed: locked bytes outlive exit
  return *table;
}

ResourceEntry* EntryOf(const void* handle) { return static_cast<ResourceEntry*>(const_cast<void*>(handle)); }

}  // namespace

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  if (lpName == nullptr || lpType == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!hModule) hModule = MainModule();
  const ResourceKey type = KeyOf(lpType);
  const ResourceKey name = KeyOf(lpName);
  ResourceTable& t = Resources();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.entries.find({hModule, type, name});
  if (it != t.entries.end()) return reinterpret_cast<HRSRC>(it->second);
  bool typeKnown = false;
  for (const auto& [key, entry] : t.entries)
    if (std::get<0>(key) == hModule && std::get<1>(key) == type) {
      typeKnown = true;
      break;
    }
  SetLastError(typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
  if (hResInfo == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<HGLOBAL>(hResInfo);
}

LPVOID LockResource(HGLOBAL hResData) {
  if (hResData == nullptr) return nullptr;
  ResourceEntry* e = EntryOf(hResData);
  // An empty resource still locks to a valid address.
  static BYTE empty = 0;
  return e->bytes.empty() ? &empty : e->bytes.data();
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
  if (hResInfo == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(EntryOf(hResInfo)->bytes.size());
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

namespace plat {

void RegisterResource(HINSTANCE module, UINT id, LPCWSTR type, std::vector<BYTE> bytes) {
  if (!module) module = MainModule();
  auto entry = std::make_unique<ResourceEntry>();
  entry->bytes = std::move(bytes);
  ResourceTable& t = Resources();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.entries[{module, KeyOf(type), static_cast<WORD>(id)}] = entry.get();
  t.all.push_back(std::move(entry));
}

std::vector<HMODULE> ModulesWithResource(LPCWSTR type) {
  std::vector<HMODULE> modules;
  if (!type) return modules;
  const ResourceKey key = KeyOf(type);
  ResourceTable& t = Resources();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (const auto& [k, entry] : t.entries) {
    HMODULE m = std::get<0>(k) == MainModule() ? nullptr : std::get<0>(k);
    if (std::get<1>(k) == key && (modules.empty() || modules.back() != m)) modules.push_back(m);
  }
  return modules;
}

// ---- the bytes of a resource behind a pointer into it
size_t RegisteredResourceExtent(const void* address) {
  if (!address) return 0;
  const auto* at = static_cast<const BYTE*>(address);
  ResourceTable& t = Resources();
  std::lock_guard<std::mutex> lock(t.mutex);
  for (const auto& entry : t.all) {
    const BYTE* begin = entry->bytes.data();
    const BYTE* end = begin + entry->bytes.size();
    // std::less gives a total order over unrelated pointers.
    if (!std::less<const BYTE*>()(at, begin) && std::less<const BYTE*>()(at, end)) return static_cast<size_t>(end - at);
  }
  return 0;
}
// ----

}  // namespace plat
