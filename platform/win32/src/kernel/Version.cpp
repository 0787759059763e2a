// Version resources of the files that loaded modules came from.
#include "win32/Version.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "posix/Fd.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// Answers Win32 version queries for a file from one of two sources: the version resource of a
// loaded module that came from that file, or a record in a named section of the ELF file itself,
// which is turned into a small block. The size call and the copy call both go through
// VersionBlockOf and build the block anew, so neither needs the other to have run. VerQueryValueW
// works on the caller's copy alone, walking its nested blocks with ReadVersionBlock, and the
// pointers it gives out lie inside that buffer.
struct FileId {
  dev_t dev;
  ino_t ino;
};

// Device and inode identify the file itself, so different spellings of a path, or a symbolic link
// to it, compare equal. Empty when the path has no POSIX form or stat fails.
std::optional<FileId> IdOf(std::u16string_view windowsPath) {
  std::optional<std::string> posix = plat::ToPosixPath(windowsPath);
  struct stat st;
  if (!posix || ::stat(posix->c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// The version resource of the module loaded from the file; null with the last error set.
HRSRC VersionResourceOf(LPCWSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<FileId> file = IdOf(std::u16string_view(path, plat::StrLen(path)));
  if (!file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  for (HMODULE module : plat::ModulesWithResource(RT_VERSION)) {
    char16_t name[4096];
    DWORD n = GetModuleFileNameW(module, name, 4096);
    // A name that fills the whole buffer may have been cut short, so such a module is passed over.
    if (n == 0 || n >= 4096) continue;
    std::optional<FileId> id = IdOf(std::u16string_view(name, n));
    if (!id || id->dev != file->dev || id->ino != file->ino) continue;
    if (HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION)) return r;
  }
  // VersionBlockOf goes on to the file's own section on this code alone, so it has to replace
  // whatever the calls in the loop left behind.
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

// One block of a VS_VERSIONINFO: key, value and children, within [begin, end).
struct Block {
  std::u16string key;
  const BYTE* value = nullptr;
  UINT valueLength = 0;  // as reported: characters for text, bytes otherwise
  const BYTE* children = nullptr;
  const BYTE* end = nullptr;
};

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
size_t Align4(size_t offset) { return (offset + 3) & ~size_t(3); }

WORD Word(const BYTE* p) {
  WORD w;
  std::memcpy(&w, p, 2);
  return w;
}

// Reads the block at p (4-aligned from base); false when it does not fit.
bool ReadVersionBlock(const BYTE* base, const BYTE* p, const BYTE* limit, Block& out) {
  if (limit - p < 6) return false;
  WORD length = Word(p), valueLength = Word(p + 2), type = Word(p + 4);
  // The lower bound also keeps VerQueryValueW's walk over siblings moving: a length of 0 would
  // lead back to the same child for ever.
  if (length < 6 || length > limit - p) return false;
  const BYTE* end = p + length;
  const BYTE* q = p + 6;
  out.key.clear();
  for (;;) {
    // The key has to end with its zero inside the block; a missing terminator makes the block
    // invalid.
    if (end - q < 2) return false;
    WORD c = Word(q);
    q += 2;
    if (c == 0) break;
    out.key.push_back(static_cast<char16_t>(c));
  }
  q = base + Align4(size_t(q - base));
  // Type 1 marks text, whose length counts UTF-16 units: 5 means 10 bytes there, but 5 bytes in a
  // binary value.
  size_t valueBytes = type == 1 ? size_t(valueLength) * 2 : valueLength;
  if (q > end || valueBytes > size_t(end - q)) return false;
  out.value = q;
  out.valueLength = valueLength;
  q = base + Align4(size_t(q + valueBytes - base));
  // Padding after the value can reach past the end of the block; children is then clamped to end,
  // which means there are none.
  out.children = q < end ? q : end;
  out.end = end;
  return true;
}

bool EqualKeyNoCase(const std::u16string& a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (towupper(a[i]) != towupper(b[i])) return false;
  return true;
}

// The version record of the file's ELF section, read with every offset and
// size checked against the file; nothing for any other file.
std::optional<plat::VersionSectionRecord> VersionRecordInFile(LPCWSTR path) {
  std::optional<std::string> posix = plat::ToPosixPath(std::u16string_view(path, plat::StrLen(path)));
  if (!posix) return std::nullopt;
  posix::UniqueFd fd(::open(posix->c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  Elf64_Ehdr header;
  // The tests run left to right, so the header is looked at only after it was read in full. The
  // entry size must match because the table is read straight into an array of Elf64_Shdr, and the
  // index test also turns away a file with no sections.
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      posix::PreadFull(fd.Get(), &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
    return std::nullopt;
  const auto size = static_cast<uint64_t>(st.st_size);
  const uint64_t tableBytes = uint64_t(header.e_shnum) * sizeof(Elf64_Shdr);
  // Subtracting after the first test can't wrap, while adding offset and size could. With a size
  // of 1000 and a table at 900, two 64-byte entries need 128 bytes but only 100 remain, so the
  // file is refused.
  if (header.e_shoff > size || tableBytes > size - header.e_shoff) return std::nullopt;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (posix::PreadFull(fd.Get(), sections.data(), tableBytes, static_cast<off_t>(header.e_shoff)) !=
      static_cast<ssize_t>(tableBytes))
    return std::nullopt;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_offset > size || names.sh_size > size - names.sh_offset || names.sh_size > (1u << 20))
    return std::nullopt;
  std::string table(names.sh_size, '\0');
  if (posix::PreadFull(fd.Get(), table.data(), table.size(), static_cast<off_t>(names.sh_offset)) !=
      static_cast<ssize_t>(table.size()))
    return std::nullopt;
  for (const Elf64_Shdr& section : sections) {
    // The offset must lie inside the table; a last name without a terminator still ends at the
    // zero that std::string keeps behind its data.
    if (section.sh_name >= table.size() || std::strcmp(table.c_str() + section.sh_name, plat::kVersionSectionName) != 0)
      continue;
    plat::VersionSectionRecord record;
    // The first section with the right name decides: if its type, size, content or magic is wrong,
    // the search ends without a record.
    if (section.sh_type != SHT_PROGBITS || section.sh_size < sizeof record || section.sh_offset > size - sizeof record ||
        posix::PreadFull(fd.Get(), &record, sizeof record, static_cast<off_t>(section.sh_offset)) !=
            static_cast<ssize_t>(sizeof record) ||
        std::memcmp(record.magic, plat::kVersionRecordMagic, sizeof record.magic) != 0)
      return std::nullopt;
    return record;
  }
  return std::nullopt;
}

// The file's version block: a loaded module's resource, else its section's
// record; empty with the last error set.
std::vector<BYTE> VersionBlockOf(LPCWSTR path) {
  if (HRSRC r = VersionResourceOf(path)) {
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
    return std::vector<BYTE>(bytes, bytes + SizeofResource(nullptr, r));
  }
  if (GetLastError() != ERROR_RESOURCE_TYPE_NOT_FOUND) return {};
  if (const auto record = VersionRecordInFile(path)) return plat::FixedVersionBlock(record->versionMS, record->versionLS);
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return {};
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  return static_cast<DWORD>(VersionBlockOf(lptstrFilename).size());
}

// Copies at most dwLen bytes; a smaller buffer receives the beginning of the block and the call
// still returns TRUE.
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (!lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<BYTE> block = VersionBlockOf(lptstrFilename);
  if (block.empty()) return FALSE;
  std::memcpy(lpData, block.data(), std::min<size_t>(block.size(), dwLen));
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
  const BYTE* base = static_cast<const BYTE*>(pBlock);
  Block block;
  // The call is given no buffer size, so the block's own first word sets the limit for everything
  // read below.
  if (!ReadVersionBlock(base, base, base + Word(base), block)) return FALSE;
  std::u16string_view path(lpSubBlock, plat::StrLen(lpSubBlock));
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == u'\\') ++i;
    if (i >= path.size()) break;
    size_t e = path.find(u'\\', i);
    if (e == std::u16string_view::npos) e = path.size();
    std::u16string_view name = path.substr(i, e - i);
    i = e;
    const BYTE* child = block.children;
    bool found = false;
    Block c;
    // Siblings are tried in order and the first equal key wins; the walk also ends at a child that
    // doesn't fit in its parent.
    while (child < block.end && ReadVersionBlock(base, child, block.end, c)) {
      if (EqualKeyNoCase(c.key, name)) {
        found = true;
        break;
      }
      // Padding is counted from the start of the whole buffer, not from the parent: a child ending
      // at offset 50 is followed by one at 52.
      child = base + Align4(size_t(c.end - base));
    }
    if (!found) return FALSE;
    block = c;
  }
  // Only the root is refused for having no value. A named block that exists but is empty succeeds
  // with a length of 0.
  if (block.valueLength == 0 && path.find_first_not_of(u'\\') == std::u16string_view::npos) return FALSE;
  *lplpBuffer = const_cast<BYTE*>(block.value);
  if (puLen) *puLen = block.valueLength;
  return TRUE;
}

namespace plat {

std::vector<BYTE> FixedVersionBlock(DWORD versionMS, DWORD versionLS) {
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = 0x00010000;
  fixed.dwFileVersionMS = fixed.dwProductVersionMS = versionMS;
  fixed.dwFileVersionLS = fixed.dwProductVersionLS = versionLS;
  std::vector<BYTE> bytes;
  auto put = [&bytes](WORD word) {
    bytes.push_back(static_cast<BYTE>(word & 0xFF));
    bytes.push_back(static_cast<BYTE>(word >> 8));
  };
  put(0);  // the length, written at the end
  put(sizeof fixed);
  put(0);  // a binary value
  for (const char16_t c : std::u16string_view(u"VS_VERSION_INFO")) put(c);
  put(0);
  while (bytes.size() % 4) bytes.push_back(0);
  const BYTE* raw = reinterpret_cast<const BYTE*>(&fixed);
  bytes.insert(bytes.end(), raw, raw + sizeof fixed);
  // With the 52-byte fixed info this comes to 92: 6 header bytes, 30 for the 15 key characters, 2
  // for the terminator, 2 of padding, then the value. There are no children, so only a query for
  // the root succeeds on such a block.
  const WORD length = static_cast<WORD>(bytes.size());
  std::memcpy(bytes.data(), &length, sizeof length);
  return bytes;
}

}  // namespace plat
