#pragma once
// MFC's drag and drop classes over the window layer's (ui/DragDrop.h): a
// data source caches global memory blocks by clipboard format and drags
// them; a drop target registered for a window hears the drag in its
// virtuals with a data object over what is dragged.
#include <utility>

#include "ui/AfxWin.h"
#include "ui/DragDrop.h"
#include "ui/Export.h"
#include "win32/GlobalMemory.h"

// What is dragged, as a drop target reads it during the call it is given in.
class UIP_API COleDataObject {
 public:
  COleDataObject() = default;
  explicit COleDataObject(const plat::ui::DragFormats* formats) : m_formats(formats) {}

  // Reads what the clipboard holds now (a copy, kept until the object goes
  // or attaches again); FALSE when the clipboard cannot be opened.
  BOOL AttachClipboard();

  BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
  // A copy of the format's bytes in a new block the caller owns; null
  // when the format is not there.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat) const;

 private:
  const plat::ui::DragFormats* m_formats = nullptr;
  plat::ui::DragFormats m_clipboard;
};

class UIP_API COleDataSource : public CCmdTarget {
 public:
  COleDataSource() = default;
  // Its data object, if a caller still holds it, answers nothing from now on.
  ~COleDataSource() override;
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;

  // Takes the block: its bytes are the format's from now on (replacing an
  // earlier block of the format) and the block is freed.
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
  void Empty() { m_formats.clear(); }
  // Drags what is cached until it is dropped or given up, with the drag's
  // picture beside the pointer when it has one: the effect the drop had, of
  // those given (DROPEFFECT_NONE: none, or no GUI).
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  // The picture the drag shows (an empty one: none), as the shell's drag
  // image helper keeps it for the source.
  void SetDragImage(plat::ui::DragImage image) { m_dragImage = std::move(image); }
  const plat::ui::DragImage& GetDragImage() const { return m_dragImage; }
  // Places what is cached on the clipboard instead of what it held (copies:
  // the source keeps its data); false when the clipboard cannot be opened.
  bool SetClipboard();
  // The cached formats, in the order cached.
  const plat::ui::DragFormats& CachedFormats() const { return m_formats; }
  // The source's interface of that id, as MFC's CCmdTarget gives it (no
  // reference added: it lives as long as the source): IID_IDataObject, whose
  // GetData hands out a copy of what is cached when it is asked; null for
  // any other id.
  LPUNKNOWN GetInterface(const void* iid);

 private:
  class DataObject;
  plat::ui::DragFormats m_formats;
  plat::ui::DragImage m_dragImage;
  DataObject* m_dataObject = nullptr;  // holds a reference
};

class UIP_API COleDropTarget : public CCmdTarget {
 public:
  COleDropTarget();
  // Revokes a registration still in force.
  ~COleDropTarget() override;
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;

  // The window takes drops through this target. FALSE for a window that
  // does not exist, one with a target already, or a target registered for
  // another window.
  BOOL Register(CWnd* pWnd);
  void Revoke();

  // The point is in the window's client coordinates, the key state in MK_
  // flags. Each answers with the effect a drop would have here; the base
  // versions take no drop.
  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);
  // The drop with the effect OnDragOver answered for its point; TRUE when
  // it was taken.
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

 private:
  class WindowTarget;
  WindowTarget* m_target;
  HWND m_hWnd = nullptr;
};
