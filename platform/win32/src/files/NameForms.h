#pragma once
// Inside the layer: the Windows form of POSIX names and back (WindowsNameOf,
// PosixNameOf), appending to a text the caller keeps, for the path mappings
// that build a whole path at once.
#include <string>
#include <string_view>

namespace plat::detail {

// The characters Windows refuses in a name: the controls (NUL included) and
// <>:"\|?*. (A slash, which no POSIX name holds, is left to the caller.)
constexpr bool IsRefusedInName(char32_t c) {
  if (c < 32) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '\\': case '|': case '?': case '*': return true;
    default: return false;
  }
}

// Appends WindowsNameOf(name).
void AppendWindowsName(std::string_view posixName, std::u16string& out);
// Appends PosixNameOf(name).
void AppendPosixName(std::u16string_view windowsName, std::string& out);
// Appends the text a person sees of a name's POSIX bytes: UTF-8 decoded, each
// byte that is not part of UTF-8 as U+FFFD.
void AppendShownBytes(std::string_view bytes, std::u16string& out);
// Reports a name a listing leaves out (SetSkippedNameReporter), and counts it.
void ReportSkippedName(const std::string& posixFolder, std::string_view name, const char* why);

}  // namespace plat::detail
