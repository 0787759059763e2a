#pragma once
// Internal: the freedesktop thumbnail standard's shared cache and the
// installed thumbnailers, for the shell's image extraction. POSIX paths.
#include <optional>
#include <string>
#include <vector>

namespace plat::detail {

// The file's URI as the desktop writes it: "file://" and the escaped path.
std::string ThumbnailFileUri(const std::string& posixPath);
// A valid cache entry of the file, preferring the smallest cache size not
// below the size asked for; empty when none (any size when size is 0).
std::string FindCachedThumbnail(const std::string& posixPath, int size);

struct Thumbnailer {
  std::string file;                // the ".thumbnailer" file
  std::vector<std::string> exec;   // its Exec line, split
};
// The thumbnailer of the file's content type, if one is installed.
std::optional<Thumbnailer> FindThumbnailer(const std::string& posixPath);
// The command line of one run: the Exec line's fields filled in and each
// argument quoted; empty when the line cannot be run.
std::u16string ThumbnailerCommandLine(const Thumbnailer& thumbnailer, const std::string& input,
                                      const std::string& output, int size);

}  // namespace plat::detail
