#pragma once
// File-type icons from the desktop's icon theme: the shell's icon provider.
//
// A path's icon is that of the content type its name suggests (a folder's
// for an existing folder): the content type's themed icon names looked up
// in the freedesktop icon themes Adwaita, then hicolor, at 32 pixels (16
// with SHGFI_SMALLICON), in the icon folders $HOME/.icons,
// $XDG_DATA_HOME/icons and $XDG_DATA_DIRS/icons, read anew on every call.
// PNG and SVG icons are drawn at that size into a 32-bit icon with straight
// alpha and a mask that is transparent where alpha is 0. Overlays are not
// drawn. DestroyIcon destroys the icons.
#include <string>
#include <string_view>
#include <vector>

#include "gdi/GdiExport.h"
#include "win32/Shell.h"

namespace plat {
// The icon, or null (ERROR_FILE_NOT_FOUND) when no theme has one for the type.
GDIP_API HICON ThemedFileIcon(std::u16string_view windowsPath, UINT flags);
// ---- icons by their themed names
// The first of the names (freedesktop icon names, such as "dialog-warning")
// that a theme has, drawn at size x size pixels as ThemedFileIcon draws;
// null (ERROR_FILE_NOT_FOUND) when no theme has any of them.
GDIP_API HICON ThemedIcon(const std::vector<std::string>& names, int size);
// ----
// Makes ThemedFileIcon the shell's icon provider (SHGetFileInfoW with
// SHGFI_ICON), keeping the other providers; the program does this at start.
GDIP_API void InstallThemedFileIcons();

// ---- the shell's image extraction
// Makes the drawing layer the shell's bitmap maker for thumbnails and the
// item image factory's icons: picture files read through the imaging SDK,
// and the icon provider's icon drawn at the size, both as 32-bit DIB
// sections. The program does this at start; doing it again changes nothing.
GDIP_API void InstallShellImageBitmaps();
// ----
}  // namespace plat
