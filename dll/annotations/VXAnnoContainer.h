#pragma once
// All annotations of one image: the ordered layers (the first on top), the
// view properties every object converts units through, and the annotation
// stream that starts with "RKANNO".
#include <functional>
#include <vector>

#include "annotations/VXAnnoObject.h"
#include "ui/WinUser.h"
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

class CWnd;
class VXAnnoLayer;
class VXAnnoRessourceManager;

class RKANNO_API VXAnnoContainer {
 public:
  struct SProperties {
    double Zoom = 1.0;
    Gdiplus::SizeF ImageSize{0, 0};
    Gdiplus::PointF Origin{0, 0};
    Gdiplus::PointF Dpi{96, 96};
    Gdiplus::PointF GridSize{0.01f, 0.01f};
    bool ShowGrid = false;
    bool SnapToGrid = true;
    // Not part of the stream.
    float FaceFontSize = 12.0f;
  };
  struct SAnnoInfo {
    RECT rect{};
    CString tag;
    CString description;
    VXAnnoObject::EClassID classId = VXAnnoObject::classNone;
  };
  // One built-in kind: its class data, class id and kind.
  struct SBuiltInKind {
    const char16_t* classData;
    VXAnnoObject::EClassID classId;
    int type;
  };

  explicit VXAnnoContainer(CWnd* wnd);
  VXAnnoContainer(const VXAnnoContainer&) = delete;
  VXAnnoContainer& operator=(const VXAnnoContainer&) = delete;
  virtual ~VXAnnoContainer();

  // Hooks for the program's containers; empty here.
  virtual void OnPropertiesChanged();
  virtual void OnObjectSelect(VXAnnoObject* object);
  virtual void OnObjectFocus(VXAnnoObject* object);
  virtual void OnBeginObjectMove(VXAnnoObject* object);
  virtual void OnEndObjectMove(VXAnnoObject* object, bool unchanged);
  virtual void OnBeginObjectResize(VXAnnoObject* object);
  virtual void OnEndObjectResize(VXAnnoObject* object, bool unchanged);
  virtual void OnBeginObjectRotate(VXAnnoObject* object);
  virtual void OnEndObjectRotate(VXAnnoObject* object, bool unchanged);
  virtual void OnBeginTextEdit(VXAnnoObject* object);
  virtual void OnObjectChanged(VXAnnoObject* object, DWORD what, DWORD how);
  // The base copies the expression and ignores both flags.
  virtual void ParseText(const CString& expression, CString& result, bool, bool);
  virtual CString GetDefaultText(VXAnnoObject* object);

  virtual void Draw(Gdiplus::Graphics* g);
  // The active layer's answer when it is visible, else the first visible layer's.
  virtual bool OnSetCursor(UINT hitTest, UINT message);
  virtual void SetModified(bool modified) { m_modified = modified; }
  virtual bool IsTracking();
  virtual bool HasSelection() const;
  virtual void GetSelection(std::vector<VXAnnoObject*>& out, bool firstLayerOnly, bool visibleOnly) const;
  virtual void ResetSelection();
  // On failure the container keeps the layers, objects and properties it had.
  virtual bool Load(CRKFile* file);
  // Every layer without a list, else the layers whose id is in it, in list order.
  virtual bool Store(CRKFile* file, const std::vector<CString>* layerIds) const;
  virtual void Clear();
  // Offered to the visible layers in order until one takes it; ignored while
  // hidden or without a window with a handle.
  virtual bool RelayEvent(MSG* msg);

  VXAnnoLayer* AddLayer(const CString& name, VXAnnoLayer* before, bool);
  // Takes the layer out of the list and destroys it (the container owns its
  // layers); the first layer left becomes active when it was. False for a
  // layer not in the list.
  bool RemoveLayer(VXAnnoLayer* layer);
  // The layers at the two places change places; false for a place outside the list.
  bool SwapLayers(size_t first, size_t second);
  VXAnnoLayer* GetLayer(const CString& id) const;
  VXAnnoLayer* GetLayerByName(const CString& name) const;
  bool SetActiveLayer(VXAnnoLayer* layer);
  VXAnnoLayer* GetActiveLayer() const { return m_activeLayer; }
  const std::vector<VXAnnoLayer*>& Layers() const { return m_layers; }
  bool Visible() const { return m_visible; }
  void SetVisible(bool visible) { m_visible = visible; }
  bool Modified() const { return m_modified; }
  unsigned int& FileOid() { return m_fileOid; }
  CWnd* Wnd() const { return m_wnd; }
  void SetWnd(CWnd* wnd) { m_wnd = wnd; }
  SProperties& Properties() { return m_properties; }
  const SProperties& Properties() const { return m_properties; }
  bool IsEmpty() const;
  void GetAnnoInfo(std::vector<SAnnoInfo>& out, bool visibleOnly) const;
  static VXAnnoRessourceManager& RessourceManager();

  // The factory: null for ids it does not create and for class data the kind rejects.
  static VXAnnoObject* CreateInstance(VXAnnoLayer* layer, VXAnnoObject::EClassID id, const CString& classData);
  static const std::vector<SBuiltInKind>& BuiltInKinds();
  // A test's own creator of a class id, in place of the built-in kind (null removes it).
  using Creator = std::function<VXAnnoObject*(VXAnnoLayer*, const CString&)>;
  static void SetCreatorForTesting(VXAnnoObject::EClassID id, Creator creator);

 protected:
  virtual void DeleteLayers();

 private:
  unsigned int m_fileOid = 0;
  bool m_visible = true;
  bool m_modified = false;
  CWnd* m_wnd;
  std::vector<VXAnnoLayer*> m_layers;
  SProperties m_properties;
  VXAnnoLayer* m_activeLayer = nullptr;
};
