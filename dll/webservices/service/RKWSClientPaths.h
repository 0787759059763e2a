#pragma once
// The service's edge for paths: every file-system path or file name a reply
// carries is written in the form a client sees (the POSIX path, each name
// with its real characters), and every path a client sends may come in that
// form or in the Windows form the catalogue keeps. The conversion itself is
// the platform's (plat::DisplayPath, plat::PathFromUser); this is only how
// the service calls it. Neither call looks at the disk.
#include <string>
#include <string_view>

#include "win32/WinString.h"

namespace rkws {

// The path, or a bare name, as a client sees it: "C:\tmp\a\uF03Ab.jpg" is
// "/tmp/a:b.jpg"; a byte that is not UTF-8 is shown as U+FFFD.
CString ClientPath(std::u16string_view windowsPath);
// The same text without the copy into a CString, for a reply's writer.
std::u16string ClientPathText(std::u16string_view windowsPath);

// The catalogue's Windows path of a path a client sent: an absolute POSIX
// path ("/...", "~/..."), a Windows path of a drive or share ("C:\...",
// "C:/...", "\\server\share\..."), "." and ".." resolved. False for anything
// else: empty, a NUL, a name Windows refuses in a Windows path, a drive no
// table maps, and a relative path, which would be taken against the
// service's own current folder, a folder the client knows nothing of.
bool PathFromClient(const CString& sent, CString& windowsPath);

}  // namespace rkws
