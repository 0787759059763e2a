// The desktop latency bench's bare program: Qt's own tree, icon list and
// filter model over the bench's catalogue copy (ui/QtGuiAnchor.h,
// AnchorRunFileBrowser). Arguments: the folder of the copy, the window's
// width and height, then optionally the icon list's outer width and height,
// its cells a row and its rows' pitch (the program's file window as
// measured); the window map goes where the program's goes.
#include <cstdlib>

#include "ui/QtGuiAnchor.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  plat::ui::AnchorListLayout list;
  if (argc >= 8) list = {std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
  return plat::ui::AnchorRunFileBrowser(argc, argv, argv[1], std::getenv("ORVIDA_WINDOW_MAP_FOR_TESTING"),
                                        std::atoi(argv[2]), std::atoi(argv[3]), list);
}
