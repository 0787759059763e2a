#pragma once
// Drag and drop between windows: a dragged object is its formats with their
// bytes (the clipboard's formats); a window registered as a drop target is
// told as a drag enters it, moves over it, leaves it or is dropped on it, and
// answers with the effect it would have. The GUI library carries drags over
// the toolkit's drag and drop; headless there is no drag.
//
// A drag may carry a picture that travels with the pointer over every
// window, the program's and other programs' alike: the toolkit draws it, so
// a drop target has nothing to draw.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ui/Export.h"
#include "win32/Geometry.h"
#include "win32/GlobalMemory.h"
#include "win32/ShellDrop.h"
#include "win32/WinTypes.h"

namespace plat::ui {

// A dragged object's formats and their bytes, in the order placed.
using DragFormats = std::vector<std::pair<UINT, std::vector<BYTE>>>;

// The picture of a drag: width x height pixels, rows from the top, each
// 0xAARRGGBB with straight alpha; the hot spot is the picture's point
// under the pointer. Empty: no picture.
struct DragImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  POINT hotspot{0, 0};
  bool Empty() const { return width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height); }
};

// What a drop target hears, on the GUI thread. The point is in the window's
// client coordinates, the key state in MK_ flags, allowed the effects the
// drag's source permits. The answer is the effect the drop would have
// (DROPEFFECT_NONE: none here).
class WindowDropTarget {
 public:
  virtual ~WindowDropTarget() = default;
  virtual DROPEFFECT DragEnter(HWND hwnd, const DragFormats& data, DWORD keyState, POINT point,
                               DROPEFFECT allowed) = 0;
  virtual DROPEFFECT DragOver(HWND hwnd, const DragFormats& data, DWORD keyState, POINT point,
                              DROPEFFECT allowed) = 0;
  virtual void DragLeave(HWND hwnd) = 0;
  // The effect the drop had.
  virtual DROPEFFECT Drop(HWND hwnd, const DragFormats& data, DWORD keyState, POINT point, DROPEFFECT allowed) = 0;
};

// A global memory block's bytes (none for a null or empty block), and a new
// movable block of bytes the caller owns (null when it cannot be made): how
// formats become blocks of the clipboard and drags and back.
UIP_API std::vector<BYTE> GlobalBlockBytes(HGLOBAL block);
UIP_API HGLOBAL GlobalBlockOf(const std::vector<BYTE>& bytes);

// The window takes drops through the target (not owned) until revoked.
// False for a window that does not exist or has a target already.
UIP_API bool RegisterWindowDropTarget(HWND hwnd, WindowDropTarget* target);
UIP_API void RevokeWindowDropTarget(HWND hwnd);
// The window's target, or null.
UIP_API WindowDropTarget* WindowDropTargetOf(HWND hwnd);
// On the GUI thread: drags the object until it is dropped or given up,
// with its picture beside the pointer when one is given; the effect the
// drop had. DROPEFFECT_NONE without a GUI, and at once when no mouse button
// is down any more (the press that asked for the drag was handled after its
// release).
UIP_API DROPEFFECT RunDragDrop(const DragFormats& data, DROPEFFECT allowed, const DragImage* image = nullptr);
// Told, on the GUI thread, each effect the drop target under the pointer
// answers while a drag of this program runs (as the source hears it): a
// test of a drag between programs lets go only once the source has heard
// the answer it waits for. An empty function ends the telling.
UIP_API void SetDragEffectObserverForTesting(std::function<void(DROPEFFECT)> observer);

}  // namespace plat::ui
