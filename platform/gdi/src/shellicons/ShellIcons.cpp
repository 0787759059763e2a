// The shell's file-type icons from the freedesktop icon themes: content type
// to themed icon names (GIO), names to files (the themes' index.theme
// directories), files to pixels (Cairo for PNG, librsvg for SVG), pixels to
// an icon (CreateIconIndirect).
#include "gdi/ShellIcons.h"

#include <cairo.h>
#include <glib.h>
#include <librsvg/rsvg.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gdi/CommCtrl.h"
#include "imagelist/ImageLists.h"
#include "posix/Gio.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// The themes looked in, in order; hicolor is every theme's last fall-back.
constexpr const char* kShellIconsThemes[] = {"Adwaita", "hicolor"};
// Within one folder a PNG is tried before an SVG of the same name, so the PNG wins where both
// exist.
constexpr const char* kShellIconsExtensions[] = {".png", ".svg"};

bool ShellIconsIsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The icon folders, in the order the icon-theme rules look into them.
std::vector<std::string> ShellIconsBaseFolders() {
  // An unset or empty variable counts as not given. A set XDG_DATA_HOME replaces ~/.local/share,
  // it is not added to it.
  std::vector<std::string> folders;
  const char* home = std::getenv("HOME");
  if (home && *home) folders.push_back(std::string(home) + "/.icons");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome) {
    folders.push_back(std::string(dataHome) + "/icons");
  } else if (home && *home) {
    folders.push_back(std::string(home) + "/.local/share/icons");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
  size_t start = 0;
  // Empty parts between colons are skipped. "/a::/b" has 6 characters: start 0 gives /a/icons,
  // start 3 finds its colon at once and adds nothing, start 4 gives /b/icons, and start 7 ends the
  // loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (end > start) folders.push_back(dirs.substr(start, end - start) + "/icons");
    start = end + 1;
  }
  return folders;
}

// One directory of a theme's index.theme.
struct ShellIconsDirectory {
  std::string name;
  int size = 0;
  int minSize = 0;
  int maxSize = 0;
  int threshold = 2;
  enum class Kind { kFixed, kScalable, kThreshold } kind = Kind::kThreshold;

  // A threshold directory of size 48 and threshold 2 takes 46 to 50, both ends included.
  bool Matches(int want) const {
    switch (kind) {
      case Kind::kFixed: return size == want;
      case Kind::kScalable: return minSize <= want && want <= maxSize;
      case Kind::kThreshold: return size - threshold <= want && want <= size + threshold;
    }
    return false;
  }
  // How many pixels the wanted size lies outside what the directory covers. For size 48 and
  // threshold 2, a wanted 32 is 48 - 2 - 32 = 14 away.
  int Distance(int want) const {
    switch (kind) {
      case Kind::kFixed: return std::abs(size - want);
      case Kind::kScalable:
        if (want < minSize) return minSize - want;
        if (want > maxSize) return want - maxSize;
        return 0;
      case Kind::kThreshold:
        if (want < size - threshold) return size - threshold - want;
        if (want > size + threshold) return want - size - threshold;
        return 0;
    }
    return INT_MAX;
  }
};

// The directories of the theme's first index.theme in the base folders (of
// scale 1); empty when no folder holds the theme.
std::vector<ShellIconsDirectory> ShellIconsReadTheme(const std::vector<std::string>& bases, const char* theme) {
  std::vector<ShellIconsDirectory> out;
  for (const auto& base : bases) {
    const std::string index = base + "/" + theme + "/index.theme";
    // The first base folder with an index decides, even when that index cannot be loaded: the
    // result is then empty and later folders are not asked.
    if (!ShellIconsIsFile(index)) continue;
    GKeyFile* file = g_key_file_new();
    const auto freeFile = plat::MakeScopeExit([&] { g_key_file_free(file); });
    // GKeyFile splits lists at ';' unless told otherwise, so this has to come before the list is
    // read.
    g_key_file_set_list_separator(file, ',');  // the icon-theme files' lists
    if (!g_key_file_load_from_file(file, index.c_str(), G_KEY_FILE_NONE, nullptr)) return out;
    gsize count = 0;
    // Without the key, dirs is null and count stays 0: the loop does nothing, and g_strfreev
    // accepts null.
    gchar** dirs = g_key_file_get_string_list(file, "Icon Theme", "Directories", &count, nullptr);
    const auto freeDirs = plat::MakeScopeExit([&] { g_strfreev(dirs); });
    for (gsize k = 0; k < count; ++k) {
      const char* group = dirs[k];
      if (!*group || !g_key_file_has_group(file, group)) continue;
      // The getter returns 0 on failure, so only the error tells a missing or malformed number
      // from a real 0.
      auto intKey = [&](const char* key, int fallback) {
        GError* error = nullptr;
        int value = g_key_file_get_integer(file, group, key, &error);
        if (error) {
          g_error_free(error);
          return fallback;
        }
        return value;
      };
      if (intKey("Scale", 1) != 1) continue;
      ShellIconsDirectory dir;
      dir.name = group;
      dir.size = intKey("Size", 0);
      // A directory without a usable Size is dropped, as nothing could be measured against it.
      if (dir.size <= 0) continue;
      // A scalable directory that names no limits accepts its own size alone.
      dir.minSize = intKey("MinSize", dir.size);
      dir.maxSize = intKey("MaxSize", dir.size);
      dir.threshold = intKey("Threshold", 2);
      gchar* type = g_key_file_get_string(file, group, "Type", nullptr);
      // The type may be null, which a std::string must not be built from. Both a missing and an
      // unknown type end up as kThreshold.
      const std::string kind = type ? type : "Threshold";
      g_free(type);
      dir.kind = kind == "Fixed"      ? ShellIconsDirectory::Kind::kFixed
                 : kind == "Scalable" ? ShellIconsDirectory::Kind::kScalable
                                      : ShellIconsDirectory::Kind::kThreshold;
      out.push_back(std::move(dir));
    }
    return out;
  }
  return out;
}

// The file of the first name the theme has: a directory that matches the
// size wins, else the nearest one.
std::string ShellIconsFind(const std::vector<std::string>& bases, const char* theme,
                           const std::vector<std::string>& names, int size) {
  const auto dirs = ShellIconsReadTheme(bases, theme);
  // The order of names outranks size: a distant size of the first name is returned before an exact
  // size of the second.
  for (const auto& name : names) {
    // The directory list comes from one index.theme, but the files are looked for under every base
    // folder, so an icon placed in another copy of the theme is found too.
    auto fileIn = [&](const ShellIconsDirectory& dir) -> std::string {
      for (const auto& base : bases) {
        for (const char* ext : kShellIconsExtensions) {
          std::string path = base + "/" + theme + "/" + dir.name + "/" + name + ext;
          if (ShellIconsIsFile(path)) return path;
        }
      }
      return {};
    };
    std::string nearest;
    int nearestDistance = INT_MAX;
    for (const auto& dir : dirs) {
      if (dir.Matches(size)) {
        if (std::string path = fileIn(dir); !path.empty()) return path;
        // A directory that matches but lacks the file is not a candidate for the nearest.
        continue;
      }
      const int distance = dir.Distance(size);
      // Tested before fileIn to spare its file lookups. On a tie the directory listed first stays:
      // for 32, a fixed 16 and a fixed 48 are both 16 away, and the earlier one is kept.
      if (distance >= nearestDistance) continue;
      if (std::string path = fileIn(dir); !path.empty()) {
        nearest = std::move(path);
        nearestDistance = distance;
      }
    }
    if (!nearest.empty()) return nearest;
  }
  return {};
}

struct ShellIconsSurfaceFree {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
using ShellIconsSurface = std::unique_ptr<cairo_surface_t, ShellIconsSurfaceFree>;

// The icon file drawn into a size x size ARGB32 surface, or null.
ShellIconsSurface ShellIconsRender(const std::string& path, int size) {
  // Cairo reports failure through the status, not by a null surface. A new image surface starts
  // fully transparent, so whatever the icon leaves uncovered stays so.
  ShellIconsSurface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  if (cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_t* cr = cairo_create(target.get());
  const auto freeCr = plat::MakeScopeExit([&] { cairo_destroy(cr); });
  if (g_str_has_suffix(path.c_str(), ".svg")) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (!handle) {
      if (error) g_error_free(error);
      return nullptr;
    }
    const auto freeHandle = plat::MakeScopeExit([&] { g_object_unref(handle); });
    // librsvg fits the document into this square and keeps its proportions, unlike the PNG branch
    // below.
    RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
      if (error) g_error_free(error);
      return nullptr;
    }
  } else {
    ShellIconsSurface png(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    const int w = cairo_image_surface_get_width(png.get());
    const int h = cairo_image_surface_get_height(png.get());
    if (w <= 0 || h <= 0) return nullptr;
    // Each axis is scaled by itself, so the image always fills the square: 64 x 32 into 32 gives
    // factors 0.5 and 1. The scale must be set before the source, which is fixed to the
    // transformation in force when it is set.
    cairo_scale(cr, static_cast<double>(size) / w, static_cast<double>(size) / h);
    cairo_set_source_surface(cr, png.get(), 0, 0);
    // The filter belongs to the pattern that cairo_set_source_surface just made, so it cannot be
    // set earlier.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
  // Finishes pending drawing, since ShellIconsMakeIcon reads the pixels directly.
  cairo_surface_flush(target.get());
  // A context keeps its first error, so this one test covers all the drawing calls above.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  return target;
}

// An icon of the surface: straight-alpha colours, transparent where alpha is 0.
HICON ShellIconsMakeIcon(cairo_surface_t* surface, int size) {
  std::vector<uint32_t> color(static_cast<size_t>(size) * size);
  std::vector<uint32_t> mask(color.size());
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < size; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      uint32_t straight = 0;
      if (a != 0) {
        // Cairo's colours are premultiplied by alpha; this divides it out, rounding to nearest.
        // With alpha 128 and red 64: (64 * 255 + 64) / 128 = 128. Alpha 0 is kept out above, as it
        // would divide by zero.
        auto un = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) & 0xFF; };
        straight = (a << 24) | (un(16) << 16) | (un(8) << 8) | un(0);
      }
      color[static_cast<size_t>(y) * size + x] = straight;
      mask[static_cast<size_t>(y) * size + x] = a == 0 ? 0x00FFFFFFu : 0u;
    }
  }
  HBITMAP colorBitmap = plat::gdi::MakeSectionOf(size, size, color.data());
  // Made only after the colour bitmap, so the single test of maskBitmap below covers both.
  HBITMAP maskBitmap = colorBitmap ? plat::gdi::MakeSectionOf(size, size, mask.data()) : nullptr;
  // Both bitmaps are deleted on every way out, also after the icon has been made from them.
  const auto freeBitmaps = plat::MakeScopeExit([&] {
    if (colorBitmap) DeleteObject(colorBitmap);
    if (maskBitmap) DeleteObject(maskBitmap);
  });
  if (!maskBitmap) return nullptr;
  ICONINFO info{TRUE, 0, 0, maskBitmap, colorBitmap};
  return CreateIconIndirect(&info);
}

}  // namespace

HICON plat::ThemedFileIcon(std::u16string_view windowsPath, UINT flags) {
  const int size = (flags & SHGFI_SMALLICON) ? 16 : 32;
  std::u16string path(windowsPath);
  while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  // Trailing separators are gone by now, so "C:\docs\" gives "docs". A root such as "C:\" keeps
  // its separator and gives an empty name.
  const size_t cut = path.find_last_of(u"\\/");
  const std::u16string name = cut == std::u16string::npos ? path : path.substr(cut + 1);
  // A path that cannot be queried counts as a file, so its icon still follows from its name.
  const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  return plat::ThemedIcon(posix::ContentTypeIconNames(plat::ToUtf8(name), folder), size);
}

// All names are tried in one theme before the next theme is opened. The folders and index files
// are read anew on each call.
HICON plat::ThemedIcon(const std::vector<std::string>& names, int size) {
  const auto bases = ShellIconsBaseFolders();
  for (const char* theme : kShellIconsThemes) {
    const std::string file = ShellIconsFind(bases, theme, names, size);
    if (file.empty()) continue;
    // A file that cannot be drawn passes the turn to the next theme, but a failure to make the
    // icon returns null at once, without the error set below.
    if (auto surface = ShellIconsRender(file, size)) return ShellIconsMakeIcon(surface.get(), size);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

void plat::InstallThemedFileIcons() {
  // Only the fileIcon entry is changed; the other providers stay as they are.
  plat::UpdateShellUiProviders([](plat::ShellUiProviders& providers) { providers.fileIcon = plat::ThemedFileIcon; });
}
