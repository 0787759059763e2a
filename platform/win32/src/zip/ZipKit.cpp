// The ZIP kit over minizip; only this file sees its headers.
#include "win32/ZipKit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "posix/Fd.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"

namespace plat::zip {

namespace {

constexpr uLong kUtf8NameFlag = 1u << 11;
// Version 2.0, host NTFS: Windows attributes in the low byte, and readers
// elsewhere take the names as UTF-8 (for a FAT host some recode them).
constexpr uLong kMadeByNtfs20 = (11u << 8) | 20u;
constexpr size_t kZipChunk = 256 * 1024;

struct StoredEntry {
  unz64_file_pos pos{};
  unz_file_info64 info{};  // sizes as the zip64 record gives them
  std::string rawName;
  bool beyond32 = false;  // a size or the offset needed the zip64 record
};

uint64_t Get64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The library as packaged here leaves the central directory's zip64 record
// unread (sizes stay 0xFFFFFFFF), so the sizes are taken from the extra field here.
void ApplyZip64(StoredEntry& e, const std::vector<unsigned char>& extra, size_t extraSize) {
  size_t at = 0;
  while (at + 4 <= extraSize) {
    const unsigned id = extra[at] | (extra[at + 1] << 8);
    const size_t size = extra[at + 2] | (extra[at + 3] << 8);
    const size_t body = at + 4;
    if (body + size > extraSize) return;
    if (id == 0x0001) {
      size_t p = body;
      const size_t end = body + size;
      if (e.info.uncompressed_size == 0xFFFFFFFFu && p + 8 <= end) {
        e.info.uncompressed_size = Get64(&extra[p]);
        p += 8;
        e.beyond32 = true;
      }
      if (e.info.compressed_size == 0xFFFFFFFFu && p + 8 <= end) {
        e.info.compressed_size = Get64(&extra[p]);
        p += 8;
        e.beyond32 = true;
      }
      return;
    }
    at = body + size;
  }
}

}  // namespace

struct Archive {
  bool writing = false;
  zipFile zf = nullptr;
  bool failed = false;  // a write went wrong: the archive cannot be finished sound
  unzFile uf = nullptr;
  std::u16string path;
  std::string password;
  bool hasPassword = false;
  std::vector<StoredEntry> entries;
};

namespace {

std::optional<std::string> PosixOf(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  return ToPosixPath(path);
}

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// A file for reading, opened as the file calls open it (the path mapping,
// and folders refused); empty when it cannot be opened.
FilePtr OpenForReading(std::u16string_view path) {
  FilePtr file(nullptr, &std::fclose);
  if (path.empty()) return file;
  posix::UniqueFd fd(OpenPosixFile(path, O_RDONLY));
  if (!fd) return file;
  file.reset(::fdopen(fd.Get(), "rb"));
  if (file) fd.Release();
  return file;
}

FILETIME FileTimeFromDos(const tm_unz& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.tm_year);
  st.wMonth = static_cast<WORD>(t.tm_mon + 1);
  st.wDay = static_cast<WORD>(t.tm_mday);
  st.wHour = static_cast<WORD>(t.tm_hour);
  st.wMinute = static_cast<WORD>(t.tm_min);
  st.wSecond = static_cast<WORD>(t.tm_sec);
  FILETIME local{}, utc{};
  if (!::SystemTimeToFileTime(&st, &local) || !::LocalFileTimeToFileTime(&local, &utc)) return FILETIME{};
  return utc;
}

tm_zip DosFromFileTime(const FILETIME& utc) {
  tm_zip t{};
  FILETIME local{};
  SYSTEMTIME st{};
  if (::FileTimeToLocalFileTime(&utc, &local) && ::FileTimeToSystemTime(&local, &st) && st.wYear >= 1980 &&
      st.wYear <= 2107) {
    t.tm_year = st.wYear;
    t.tm_mon = st.wMonth - 1u;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
  } else {
    t.tm_year = 1980;
    t.tm_mday = 1;
  }
  return t;
}

DWORD AttributesOf(const unz_file_info64& info, const std::string& rawName) {
  DWORD attributes = 0;
  const uLong host = info.version >> 8;
  if (host == 3 || host == 19) {  // Unix, OS X: a mode in the upper half
    const uLong mode = info.external_fa >> 16;
    if (S_ISDIR(mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (mode != 0 && (mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  } else {
    attributes = static_cast<DWORD>(info.external_fa & 0xFF);
  }
  if (!rawName.empty() && rawName.back() == '/') attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  return attributes;
}

// Writers on Unix store UTF-8 names without the flag; bytes that are no
// UTF-8 are the old DOS code page. (ASCII reads the same either way.)
std::u16string NameOf(const StoredEntry& e) {
  if ((e.info.flag & kUtf8NameFlag) || IsValidUtf8(e.rawName)) return FromUtf8(e.rawName);
  return FromCodePage(e.rawName, 437);
}

DWORD CodeOfRead(int err) {
  if (err == UNZ_ERRNO) return kRead;
  if (err == Z_MEM_ERROR) return kNoAlloc;
  return kCorrupt;  // data, CRC, bad headers
}

bool Indexable(const Archive* a, int index) {
  return a && !a->writing && index >= 0 && static_cast<size_t>(index) < a->entries.size();
}

// Whether an entry may be unpacked at all: 0 or a result code.
DWORD CheckUnpack(const Archive* a, int index) {
  if (!Indexable(a, index)) return kArgs;
  if (!IsContainedName(NameOf(a->entries[static_cast<size_t>(index)]))) return kCorrupt;
  return kOk;
}

// The library's reader, for entries within 32-bit sizes (encrypted ones
// too). It stops at the declared size and checks the CRC only when the data
// reached that size, so data that ends early is caught here.
template <typename Sink>
DWORD StreamPlain(Archive* a, const StoredEntry& e, Sink&& sink) {
  if (unzGoToFilePos64(a->uf, &e.pos) != UNZ_OK) return kCorrupt;
  const int opened = unzOpenCurrentFilePassword(a->uf, a->hasPassword ? a->password.c_str() : nullptr);
  if (opened != UNZ_OK) return CodeOfRead(opened);
  std::vector<char> buffer(kZipChunk);
  ULONGLONG total = 0;
  DWORD result = kOk;
  for (;;) {
    const int n = unzReadCurrentFile(a->uf, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      result = CodeOfRead(n);
      break;
    }
    if (n == 0) break;
    total += static_cast<unsigned>(n);
    result = sink(buffer.data(), static_cast<size_t>(n));
    if (result != kOk) break;
  }
  if (result == kOk && total != e.info.uncompressed_size) result = kCorrupt;
  const int closed = unzCloseCurrentFile(a->uf);  // the CRC check
  if (result == kOk && closed != UNZ_OK) result = CodeOfRead(closed);
  return result;
}

// The library's reader stops at 4 GiB for entries that need their zip64
// sizes, so those are read here: the data start comes from the library, the
// bytes are inflated (or copied) and checked against size and CRC.
// sink(bytes, n) answers 0 to go on or a result code to stop with.
template <typename Sink>
DWORD StreamLarge(Archive* a, const StoredEntry& e, Sink&& sink) {
  if (e.info.flag & 1) return kRead;  // encrypted: not for this path
  const uLong method = e.info.compression_method;
  if (method != 0 && method != Z_DEFLATED) return kCorrupt;
  if (unzGoToFilePos64(a->uf, &e.pos) != UNZ_OK) return kCorrupt;
  int m = 0, level = 0;
  if (unzOpenCurrentFile2(a->uf, &m, &level, 1) != UNZ_OK) return kCorrupt;
  const ZPOS64_T start = unzGetCurrentFileZStreamPos64(a->uf);
  unzCloseCurrentFile(a->uf);
  const FilePtr f = OpenForReading(a->path);
  if (!f || ::fseeko(f.get(), static_cast<off_t>(start), SEEK_SET) != 0) return kRead;

  std::vector<unsigned char> in(kZipChunk), out(kZipChunk);
  z_stream z{};
  if (method == Z_DEFLATED && inflateInit2(&z, -MAX_WBITS) != Z_OK) return kNoAlloc;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(method == Z_DEFLATED ? &z : nullptr, &inflateEnd);
  ULONGLONG left = e.info.compressed_size, total = 0;
  uLong crc = crc32(0, nullptr, 0);
  bool ended = false;
  while (!ended && left > 0) {
    const size_t want = static_cast<size_t>(std::min<ULONGLONG>(left, in.size()));
    const size_t got = std::fread(in.data(), 1, want, f.get());
    if (got == 0) return kCorrupt;  // the archive ends inside the entry
    left -= got;
    if (method == 0) {
      crc = crc32(crc, in.data(), static_cast<uInt>(got));
      total += got;
      if (DWORD code = sink(reinterpret_cast<const char*>(in.data()), got)) return code;
      continue;
    }
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(got);
    while (z.avail_in > 0 && !ended) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END) return kCorrupt;
      const size_t n = out.size() - z.avail_out;
      crc = crc32(crc, out.data(), static_cast<uInt>(n));
      total += n;
      if (n > 0)
        if (DWORD code = sink(reinterpret_cast<const char*>(out.data()), n)) return code;
      ended = r == Z_STREAM_END;
    }
  }
  if (method == Z_DEFLATED && !ended) return kCorrupt;
  if (total != e.info.uncompressed_size || crc != e.info.crc) return kCorrupt;
  return kOk;
}

// The data of an entry that CheckUnpack let through, checked against its
// size and CRC, handed to sink(bytes, n) as it is unpacked; sink answers 0
// to go on or a result code to stop with.
template <typename Sink>
DWORD StreamEntry(Archive* a, const StoredEntry& e, Sink&& sink) {
  return e.beyond32 ? StreamLarge(a, e, sink) : StreamPlain(a, e, sink);
}

}  // namespace

bool IsContainedName(std::u16string_view name) {
  if (name.empty()) return true;
  if (name.front() == u'/' || name.front() == u'\\') return false;
  if (name.find(u':') != std::u16string_view::npos) return false;  // drive letters and streams
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of(u"/\\", start);
    if (end == std::u16string_view::npos) end = name.size();
    std::u16string_view part = name.substr(start, end - start);
    // Windows drops trailing dots and spaces: ". ." and "..." are steps up too.
    size_t dots = 0;
    bool onlyDotsAndSpaces = !part.empty();
    for (char16_t c : part) {
      if (c == u'.') ++dots;
      else if (c != u' ') onlyDotsAndSpaces = false;
    }
    if (onlyDotsAndSpaces && dots >= 2) return false;
    for (char16_t c : part)
      if (c < 0x20) return false;
    start = end + 1;
  }
  return true;
}

DWORD CreateArchive(std::u16string_view path, Archive** out) {
  if (!out) return kArgs;
  *out = nullptr;
  const auto posix = PosixOf(path);
  if (!posix) return kNoFile;
  zipFile zf = zipOpen64(posix->c_str(), APPEND_STATUS_CREATE);
  if (!zf) return kNoFile;
  auto* a = new Archive;
  a->writing = true;
  a->zf = zf;
  *out = a;
  return kOk;
}

DWORD AddFile(Archive* a, std::u16string_view name, std::u16string_view sourcePath) {
  if (!a) return kArgs;
  if (!a->writing) return kZipMode;
  if (a->failed) return kFailed;
  if (!a->zf) return kEnded;
  std::string utf8 = ToUtf8(name);
  for (char& c : utf8)
    if (c == '\\') c = '/';
  if (utf8.empty() || utf8.size() > kMaxWriteNameBytes) return kArgs;

  const FilePtr in = OpenForReading(sourcePath);
  struct stat st {};
  if (!in || ::fstat(::fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode)) return kNoFile;
  const ULONGLONG size = static_cast<ULONGLONG>(st.st_size);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::u16string source(sourcePath);
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  zip_fileinfo zi{};
  if (::GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &data)) {
    attributes |= data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    zi.tmz_date = DosFromFileTime(data.ftLastWriteTime);
  } else {
    zi.tmz_date = DosFromFileTime(FILETIME{});
  }
  zi.external_fa = attributes;

  // zip64 records only where a size cannot be told in 32 bits.
  const int zip64 = size >= 0xFFFFFFFFull ? 1 : 0;
  if (zipOpenNewFileInZip4_64(a->zf, utf8.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByNtfs20,
                              kUtf8NameFlag, zip64) != ZIP_OK) {
    a->failed = true;
    return kWrite;
  }
  std::vector<char> buffer(kZipChunk);
  ULONGLONG total = 0;
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (n == 0) break;
    if (zipWriteInFileInZip(a->zf, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
      a->failed = true;
      zipCloseFileInZip(a->zf);
      return kWrite;
    }
    total += n;
  }
  const bool readError = std::ferror(in.get()) != 0;
  if (zipCloseFileInZip(a->zf) != ZIP_OK) {
    a->failed = true;
    return kWrite;
  }
  if (readError) {
    a->failed = true;  // the entry is in the archive, short
    return kRead;
  }
  if (zip64 == 0 && total >= 0xFFFFFFFFull) {
    a->failed = true;  // grew past what its headers can tell
    return kMissize;
  }
  return kOk;
}

DWORD CloseWritten(Archive* a) {
  if (!a) return kArgs;
  if (!a->writing) return kZipMode;
  DWORD result = kOk;
  if (a->zf && zipClose(a->zf, nullptr) != ZIP_OK) result = kWrite;
  a->zf = nullptr;
  if (result == kOk && a->failed) result = kFailed;
  delete a;
  return result;
}

DWORD OpenArchive(std::u16string_view path, const char* password, Archive** out) {
  if (!out) return kArgs;
  *out = nullptr;
  const auto posix = PosixOf(path);
  if (!posix) return kNoFile;
  struct stat st {};
  if (::stat(posix->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kNoFile;
  unzFile uf = unzOpen64(posix->c_str());
  if (!uf) return kCorrupt;
  auto a = std::make_unique<Archive>();
  a->uf = uf;
  a->path = path;
  if (password) {
    a->password = password;
    a->hasPassword = true;
  }
  // One walk of the central directory; a damaged directory fails the open.
  std::vector<char> name(65536);
  std::vector<unsigned char> extra(65536);
  int err = unzGoToFirstFile(uf);
  while (err == UNZ_OK) {
    StoredEntry e;
    if (unzGetCurrentFileInfo64(uf, &e.info, name.data(), static_cast<uLong>(name.size()), extra.data(),
                                static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK ||
        unzGetFilePos64(uf, &e.pos) != UNZ_OK) {
      err = UNZ_BADZIPFILE;
      break;
    }
    e.rawName.assign(name.data(), std::min<size_t>(e.info.size_filename, name.size() - 1));
    ApplyZip64(e, extra, std::min<size_t>(e.info.size_file_extra, extra.size()));
    a->entries.push_back(std::move(e));
    err = unzGoToNextFile(uf);
  }
  if (err != UNZ_END_OF_LIST_OF_FILE && !(err == UNZ_OK && a->entries.empty())) {
    unzClose(uf);
    a->uf = nullptr;
    return CodeOfRead(err);
  }
  *out = a.release();
  return kOk;
}

bool IsWriting(const Archive* a) { return a && a->writing; }

int EntryCount(const Archive* a) {
  if (!a || a->writing) return 0;
  return static_cast<int>(std::min<size_t>(a->entries.size(), 0x7FFFFFFF));
}

DWORD FindEntry(Archive* a, std::string_view utf8Name, bool ignoreCase, int& index) {
  index = -1;
  if (!a) return kArgs;
  if (a->writing) return kZipMode;
  const std::u16string wanted = FromUtf8(utf8Name);
  for (size_t i = 0; i < a->entries.size() && i < 0x7FFFFFFF; ++i) {
    const StoredEntry& e = a->entries[i];
    bool same;
    if (ignoreCase) {
      const std::u16string stored = NameOf(e);
      UErrorCode status = U_ZERO_ERROR;
      same = u_strCaseCompare(stored.data(), static_cast<int32_t>(stored.size()), wanted.data(),
                              static_cast<int32_t>(wanted.size()), U_FOLD_CASE_DEFAULT, &status) == 0 &&
             U_SUCCESS(status);
    } else {
      same = NameOf(e) == wanted;
    }
    if (same) {
      index = static_cast<int>(i);
      return kOk;
    }
  }
  return kNotFound;
}

DWORD GetEntry(Archive* a, int index, Entry& entry) {
  if (!a) return kArgs;
  if (a->writing) return kZipMode;
  if (!Indexable(a, index)) return kArgs;
  const StoredEntry& e = a->entries[static_cast<size_t>(index)];
  std::u16string name = NameOf(e);
  if (!IsContainedName(name)) return kCorrupt;
  entry = Entry{};
  entry.index = index;
  entry.name = std::move(name);
  entry.attributes = AttributesOf(e.info, e.rawName);
  entry.writeTime = FileTimeFromDos(e.info.tmu_date);
  entry.accessTime = entry.writeTime;
  entry.creationTime = entry.writeTime;
  entry.compressedSize = e.info.compressed_size;
  entry.uncompressedSize = e.info.uncompressed_size;
  return kOk;
}

DWORD UnpackToMemory(Archive* a, int index, std::vector<BYTE>& out) {
  out.clear();
  if (!a) return kArgs;
  if (a->writing) return kZipMode;
  if (DWORD code = CheckUnpack(a, index)) return code;
  // The declared size is only a claim: the room grows with the data that
  // really comes, and data beyond that size is an error.
  const StoredEntry& e = a->entries[static_cast<size_t>(index)];
  const DWORD result = StreamEntry(a, e, [&](const char* p, size_t n) -> DWORD {
    if (n > e.info.uncompressed_size - out.size()) return kCorrupt;
    out.insert(out.end(), p, p + n);
    return kOk;
  });
  if (result != kOk) out.clear();
  return result;
}

DWORD UnpackToFile(Archive* a, int index, std::u16string_view targetPath) {
  if (!a) return kArgs;
  if (a->writing) return kZipMode;
  if (targetPath.empty()) return kNoFile;
  if (DWORD code = CheckUnpack(a, index)) return code;
  // Written aside: a file already there gives way only to a whole entry.
  const StoredEntry& e = a->entries[static_cast<size_t>(index)];
  DWORD result = kOk;
  const DWORD placed = WriteFileAside(targetPath, [&](HANDLE file) {
    result = StreamEntry(a, e, [file](const char* p, size_t n) -> DWORD {
      DWORD written = 0;
      return ::WriteFile(file, p, static_cast<DWORD>(n), &written, nullptr) ? kOk : kWrite;
    });
    return result == kOk;
  });
  if (result != kOk) return result;
  return placed == ERROR_SUCCESS ? kOk : kNoFile;
}

DWORD CloseRead(Archive* a) {
  if (!a) return kArgs;
  if (a->writing) return kZipMode;
  DWORD result = kOk;
  if (a->uf && unzClose(a->uf) != UNZ_OK) result = kCorrupt;
  delete a;
  return result;
}

}  // namespace plat::zip
