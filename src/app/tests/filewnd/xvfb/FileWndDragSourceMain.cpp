// The drop test's other program on the display server: a window of the
// test's own that starts a drag of the files named (a file list, as the
// desktop's file manager offers one) when the left button goes down in it.
// It writes its window's place on the screen to FOLDER/source-ready
// ("x y width height"), FOLDER/source-pressed as it takes the press that
// starts the drag, FOLDER/source-over with the effect the target under the
// pointer answered as this program heard it (each time it changes), and
// FOLDER/source-done with the drag's effect once the drag ended (0 none,
// 1 copy, 2 move). With --picture the drag shows
// a magenta square of 24 x 24 held by its lower left corner.
//   app_filewnd_drag_source FOLDER [--picture] FILE...
// Exits 0 when the drag ended, 1 when it could not start, 2 for a wrong call.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/OffscreenGui.h"
#include "ui/AfxWin.h"
#include "ui/DragDrop.h"
#include "ui/DropFiles.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"

namespace {

class DragSourceWindow : public CWnd {
 public:
  std::vector<std::u16string> paths;
  std::string folder;
  plat::ui::DragImage picture;
  bool ended = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_LBUTTONDOWN || ended) return CWnd::WindowProc(message, wParam, lParam);
    // The test moves the pointer on once the drag has its press: a press
    // taken after the release would start a drag with no button held.
    std::ofstream(folder + "/source-pressed").close();
    HGLOBAL block = plat::ui::MakeDropFiles(paths);
    const plat::ui::DragFormats formats{{CF_HDROP, plat::ui::GlobalBlockBytes(block)}};
    ::GlobalFree(block);
    const std::string over = folder + "/source-over";
    plat::ui::SetDragEffectObserverForTesting([over](DROPEFFECT heard) {
      std::ofstream(over + ".part") << heard << "\n";
      std::rename((over + ".part").c_str(), over.c_str());
    });
    const DROPEFFECT effect = plat::ui::RunDragDrop(formats, DROPEFFECT_COPY | DROPEFFECT_MOVE, &picture);
    plat::ui::SetDragEffectObserverForTesting({});
    std::ofstream(folder + "/source-done.part") << effect << "\n";
    std::rename((folder + "/source-done.part").c_str(), (folder + "/source-done").c_str());
    ended = true;
    return 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (!testsupport::StartTimedGui(std::vector<std::string>(argv, argv + argc))) return 1;
  DragSourceWindow window;
  window.folder = argv[1];
  int first = 2;
  if (std::string(argv[2]) == "--picture") {
    window.picture.width = window.picture.height = 24;
    window.picture.pixels.assign(24 * 24, 0xFFFF00FFu);
    window.picture.hotspot = POINT{0, 24};
    ++first;
  }
  for (int i = first; i < argc; ++i) window.paths.push_back(plat::ToWindowsPath(argv[i]).value_or(u""));
  if (!window.CreateEx(0, nullptr, u"Drag source", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 100, 340, 400),
                       nullptr, 0))
    return 1;
  // In front, as the window a user presses in is: the drag starts from it.
  ::SetForegroundWindow(window.m_hWnd);
  CRect rect;
  window.GetClientRect(&rect);
  window.ClientToScreen(&rect);
  std::ofstream(window.folder + "/source-ready.part") << rect.left << " " << rect.top << " " << rect.Width() << " "
                                                      << rect.Height() << "\n";
  std::rename((window.folder + "/source-ready.part").c_str(), (window.folder + "/source-ready").c_str());
  const bool ended = testsupport::PumpUntil([&] { return window.ended; });
  window.DestroyWindow();
  plat::ui::StopGui();
  return ended ? 0 : 1;
}
