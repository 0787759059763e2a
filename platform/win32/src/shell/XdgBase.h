#pragma once
// Internal: the XDG base folders, which the special folders and the
// application profile share.
#include <string>

namespace plat::detail {
// The folder an XDG variable names ("XDG_CONFIG_HOME") when it holds an
// absolute path, else $HOME/fallbackBelowHome (".config"). POSIX, not made.
std::string XdgBase(const char* variable, const char* fallbackBelowHome);
}  // namespace plat::detail
