#pragma once
// The texts of the configuration file's named values, shared by its reader
// and its writer (RKWSConfigFile.cpp, RKWSConfigSave.cpp). Texts compare
// exactly, with case.
#include "win32/WinTypes.h"

namespace rkwsconfig {

struct NamedValue {
  const char16_t* text;
  LONG value;
};

inline constexpr NamedValue kDebugNames[] = {{u"off", 0}, {u"normal", 1}, {u"verbose", 2}};
inline constexpr NamedValue kLogNames[] = {{u"basic", 2}, {u"normal", 5}, {u"verbose", 50}};
inline constexpr NamedValue kAuthNames[] = {{u"none", 0}, {u"cleartext", 10}, {u"digest", 20}};
inline constexpr NamedValue kRoleNames[] = {{u"user", 0}, {u"admin", 100}};
// In the order the entries are read and written: folders first.
inline constexpr NamedValue kAclTypeNames[] = {
    {u"folder", 0}, {u"category", 1}, {u"collection", 2}, {u"timeline", 3}};
// The derived size names, never written to the file.
inline constexpr const char16_t* kStandardSizes[] = {u"SMALL", u"MEDIUM", u"LARGE"};

}  // namespace rkwsconfig
