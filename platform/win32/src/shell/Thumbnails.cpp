// The shared thumbnail cache and the thumbnailers of the freedesktop
// thumbnail standard.
#include "shell/Thumbnails.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>

#include "posix/Gio.h"
#include "shell/XdgBase.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/TextConv.h"

namespace plat::detail {

namespace {

struct ThumbnailsGFree {
  void operator()(gchar* p) const { g_free(p); }
};
using ThumbnailsGString = std::unique_ptr<gchar, ThumbnailsGFree>;

// The cache's sizes and folders.
struct ThumbnailsCacheSize {
  int size;
  const char* folder;
};
constexpr std::array<ThumbnailsCacheSize, 4> kThumbnailsCacheSizes = {
    {{128, "normal"}, {256, "large"}, {512, "x-large"}, {1024, "xx-large"}}};

// At most this much of a cache entry is read for its text chunks.
constexpr size_t kThumbnailsMaxChunkText = 64 * 1024;
constexpr int kThumbnailsMaxChunks = 64;

uint32_t ThumbnailsBigEndian(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Whether the PNG's tEXt chunks before its image data name the URI and the
// modification time. Bounded: a damaged or hostile entry only fails.
bool ThumbnailsEntryMatches(const std::string& entry, const std::string& uri, const std::string& mtime) {
  std::ifstream in(entry, std::ios::binary);
  unsigned char signature[8];
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in.read(reinterpret_cast<char*>(signature), 8) || std::memcmp(signature, kPng, 8) != 0) return false;
  bool uriFound = false, mtimeFound = false;
  for (int chunk = 0; chunk < kThumbnailsMaxChunks; ++chunk) {
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), 8)) return false;
    const uint32_t length = ThumbnailsBigEndian(header);
    const std::string type(reinterpret_cast<char*>(header) + 4, 4);
    if (type == "IDAT" || type == "IEND") break;
    if (type == "tEXt" && length <= kThumbnailsMaxChunkText) {
      std::string text(length, '\0');
      if (!in.read(text.data(), length)) return false;
      const size_t nul = text.find('\0');
      if (nul != std::string::npos) {
        const std::string key = text.substr(0, nul), value = text.substr(nul + 1);
        if (key == "Thumb::URI") uriFound = value == uri;
        if (key == "Thumb::MTime") mtimeFound = value == mtime;
      }
      in.seekg(4, std::ios::cur);  // the CRC
    } else {
      in.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur);
    }
    if (!in) return false;
  }
  return uriFound && mtimeFound;
}

// The data folders in their order of precedence.
std::vector<std::string> ThumbnailsDataFolders() {
  std::vector<std::string> folders = {XdgBase("XDG_DATA_HOME", ".local/share")};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string folder = list.substr(start, end - start);
    if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

// Whether the program of an Exec or TryExec line can be run.
bool ThumbnailsProgramExists(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  ThumbnailsGString found(g_find_program_in_path(program.c_str()));
  return found != nullptr;
}

struct ThumbnailsCandidate {
  Thumbnailer thumbnailer;
  std::vector<std::string> types;
};

std::optional<ThumbnailsCandidate> ThumbnailsRead(const std::string& path) {
  std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> keys(g_key_file_new(), &g_key_file_unref);
  if (!g_key_file_load_from_file(keys.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
  const char* group = "Thumbnailer Entry";
  ThumbnailsGString exec(g_key_file_get_string(keys.get(), group, "Exec", nullptr));
  if (!exec) return std::nullopt;
  ThumbnailsGString tryExec(g_key_file_get_string(keys.get(), group, "TryExec", nullptr));
  if (tryExec && !ThumbnailsProgramExists(tryExec.get())) return std::nullopt;
  gint argc = 0;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(exec.get(), &argc, &argv, nullptr)) return std::nullopt;
  ThumbnailsCandidate candidate;
  candidate.thumbnailer.file = path;
  for (gint i = 0; i < argc; ++i) candidate.thumbnailer.exec.emplace_back(argv[i]);
  g_strfreev(argv);
  gsize count = 0;
  gchar** types = g_key_file_get_string_list(keys.get(), group, "MimeType", &count, nullptr);
  for (gsize i = 0; types && i < count; ++i) {
    if (*types[i]) candidate.types.emplace_back(types[i]);
  }
  g_strfreev(types);
  if (candidate.types.empty() || !ThumbnailsProgramExists(candidate.thumbnailer.exec[0])) return std::nullopt;
  return candidate;
}

std::string ThumbnailsContentType(const std::string& posixPath) {
  unsigned char head[4096];
  size_t got = 0;
  {
    std::ifstream in(posixPath, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    got = static_cast<size_t>(in.gcount());
  }
  const size_t slash = posixPath.rfind('/');
  return posix::ContentTypeOfFile(posixPath.substr(slash == std::string::npos ? 0 : slash + 1), head, got);
}

}  // namespace

std::string ThumbnailFileUri(const std::string& posixPath) {
  ThumbnailsGString uri(g_filename_to_uri(posixPath.c_str(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

std::string FindCachedThumbnail(const std::string& posixPath, int size) {
  struct stat info {};
  if (::stat(posixPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const std::string uri = ThumbnailFileUri(posixPath);
  if (uri.empty()) return {};
  ThumbnailsGString md5(g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.c_str(), -1));
  const std::string name = std::string(md5.get()) + ".png";
  const std::string mtime = std::to_string(static_cast<long long>(info.st_mtime));
  const std::string cache = XdgBase("XDG_CACHE_HOME", ".cache") + "/thumbnails/";
  // Large enough ones from the smallest up, then the smaller ones from the largest down.
  std::vector<ThumbnailsCacheSize> order;
  for (const auto& s : kThumbnailsCacheSizes) {
    if (s.size >= size) order.push_back(s);
  }
  for (auto it = kThumbnailsCacheSizes.rbegin(); it != kThumbnailsCacheSizes.rend(); ++it) {
    if (it->size < size) order.push_back(*it);
  }
  for (const auto& s : order) {
    const std::string entry = cache + s.folder + "/" + name;
    if (ThumbnailsEntryMatches(entry, uri, mtime)) return entry;
  }
  return {};
}

std::optional<Thumbnailer> FindThumbnailer(const std::string& posixPath) {
  const std::string type = ThumbnailsContentType(posixPath);
  std::vector<ThumbnailsCandidate> candidates;
  for (const std::string& folder : ThumbnailsDataFolders()) {
    const std::string dir = folder + "/thumbnailers";
    GDir* listing = g_dir_open(dir.c_str(), 0, nullptr);
    if (!listing) continue;
    std::vector<std::string> names;
    while (const gchar* name = g_dir_read_name(listing)) {
      if (g_str_has_suffix(name, ".thumbnailer")) names.emplace_back(name);
    }
    g_dir_close(listing);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      if (auto candidate = ThumbnailsRead(dir + "/" + name)) candidates.push_back(std::move(*candidate));
    }
  }
  // The type itself first, then a type it is a kind of.
  for (const auto& candidate : candidates) {
    if (std::find(candidate.types.begin(), candidate.types.end(), type) != candidate.types.end())
      return candidate.thumbnailer;
  }
  for (const auto& candidate : candidates) {
    for (const auto& super : candidate.types) {
      if (posix::ContentTypeIsA(type, super)) return candidate.thumbnailer;
    }
  }
  return std::nullopt;
}

std::u16string ThumbnailerCommandLine(const Thumbnailer& thumbnailer, const std::string& input,
                                      const std::string& output, int size) {
  std::vector<std::u16string> arguments;
  for (size_t k = 0; k < thumbnailer.exec.size(); ++k) {
    const std::string& field = thumbnailer.exec[k];
    std::string filled;
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] != '%' || i + 1 >= field.size()) {
        filled += field[i];
        continue;
      }
      switch (field[++i]) {
        case 'i': filled += input; break;
        case 'u': filled += ThumbnailFileUri(input); break;
        case 'o': filled += output; break;
        case 's': filled += std::to_string(size); break;
        case '%': filled += '%'; break;
        default: break;  // unknown fields are dropped
      }
    }
    if (k == 0) {
      // The program: a POSIX path becomes the Windows path it maps to.
      if (filled.find('/') != std::string::npos) {
        const auto windows = plat::ToWindowsPath(filled);
        if (!windows) return {};
        arguments.push_back(*windows);
        continue;
      }
    }
    arguments.push_back(plat::FromUtf8(filled));
  }
  std::u16string line;
  if (!plat::JoinCommandLine(arguments, line)) return {};
  return line;
}

}  // namespace plat::detail
