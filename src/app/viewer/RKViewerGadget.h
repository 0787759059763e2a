#pragma once
// CRKViewerGadget: a small overlay that a viewer image window
// (RKViewerImageWnd.h) draws over its image: a histogram, an info text,
// the file name, a camera dashboard or a collections bar. A gadget is an
// object of the image window, not a window: the window creates it through
// its layout, hands it its messages, idle updates and application events,
// asks it to draw itself on each frame and deletes it.
//
// This is the face the image window sees. The defaults answer as a gadget
// that takes nothing and draws nothing; the gadget kinds supply the rest
// (with the hover thread that StopThread ends).
//
// GUI thread only. Error rule: nothing here throws; a gadget that fails to
// read its data draws without it.
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

class CDC;
struct SAppEvent;

class CRKViewerGadget {
 public:
  enum EId : int { eHistogram = 101, eTextOverlay = 102, eCollections = 103, eDashboard = 104, eFileName = 105 };

  CRKViewerGadget(CWnd* owner, int id) : m_owner(owner), m_id(id) {}
  virtual ~CRKViewerGadget() = default;
  CRKViewerGadget(const CRKViewerGadget&) = delete;
  CRKViewerGadget& operator=(const CRKViewerGadget&) = delete;

  // The preferred size; 0 in a coordinate leaves it to the layout.
  virtual void GetSize(CSize& size) { size = CSize(0, 0); }
  virtual void SetOpacity(BYTE opacity) { m_opacity = opacity; }
  // The owner's client rectangle the gadget covers.
  virtual void GetRect(CRect& rect) { rect.SetRectEmpty(); }
  virtual void SetPos(int x, int y) { (void)x, (void)y; }
  virtual void SetSize(int cx, int cy) { (void)cx, (void)cy; }
  virtual void SetVisible(bool visible) { m_visible = visible; }
  virtual bool IsVisible() const { return m_visible; }
  // Reads the data of the owner's current file again and repaints.
  virtual void Update() {}
  // True when the gadget took the message (the window stops it then).
  virtual bool OnMessage(MSG* msg) {
    (void)msg;
    return false;
  }
  virtual bool OnIdleUpdate(WPARAM wParam, LPARAM lParam) {
    (void)wParam, (void)lParam;
    return false;
  }
  virtual void OnAppEvent(const SAppEvent& event) { (void)event; }
  // Ends the hover thread; the window calls it before deleting the gadget.
  virtual void StopThread() {}
  virtual void Draw(CDC* dc) = 0;

  int GetID() const { return m_id; }
  BYTE GetOpacity() const { return m_opacity; }
  CWnd* GetOwner() const { return m_owner; }

 protected:
  CWnd* m_owner;  // not owned
  int m_id;
  bool m_visible = false;
  BYTE m_opacity = 255;
};
