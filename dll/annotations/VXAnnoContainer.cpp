/*
 * Owns the annotation layers of a picture, draws them, gathers their selection and object details,
 * and makes annotation objects by class id. The order of m_layers is the stacking order: the front
 * layer is drawn last and so lies on top. m_activeLayer points into that list, so code that
 * deletes layers must also move or clear it. Store writes a header with the layer count and then
 * the layers; Load reads the same order aside and replaces the current state only at the end.
 */
#include "annotations/VXAnnoContainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "annotations/VXAnnoCallout.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoPolygon.h"
#include "annotations/VXAnnoRegion.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoSticker.h"
#include "base/RKException.h"
#include "base/RKFile.h"

namespace {
// Six characters without a closing zero, so sizeof gives the exact number of bytes to write and
// compare.
constexpr char AnnoStreamMagic[6] = {'R', 'K', 'A', 'N', 'N', 'O'};

// One map for the whole process, built on first use, so a creator set here applies to every
// container.
std::map<int, VXAnnoContainer::Creator>& AnnoContainerCreators() {
  static std::map<int, VXAnnoContainer::Creator> creators;
  return creators;
}

// A kind made for the layer, or null when its Create rejects the class data.
template <typename Kind>
VXAnnoObject* AnnoContainerMake(VXAnnoLayer* layer, const CString& classData) {
  // The unique_ptr deletes an object whose Create fails; on success, release hands ownership to
  // the caller.
  auto object = std::make_unique<Kind>(layer);
  if (!object->Create(classData)) return nullptr;
  return object.release();
}

// An edge truncated toward zero and held to what a LONG holds; no number gives 0.
LONG AnnoContainerEdge(float v) {
  // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<float>(std::numeric_limits<LONG>::min())) return std::numeric_limits<LONG>::min();
  // The float nearest LONG's largest value is just above it.
  if (v >= static_cast<float>(std::numeric_limits<LONG>::max())) return std::numeric_limits<LONG>::max();
  // The value is in range by now, so the cast only drops the fraction: 3.9 gives 3 and -3.9 gives
  // -3.
  return static_cast<LONG>(v);
}

// Deletes the layers it holds unless they were taken over.
struct AnnoContainerLayerList {
  // Lets Load leave early, by return or exception, without leaking the layers read so far.
  std::vector<VXAnnoLayer*> layers;
  ~AnnoContainerLayerList() {
    for (VXAnnoLayer* layer : layers) delete layer;
  }
};
}  // namespace

// A new container starts with one layer, which is active. The qualified name shows that this
// class's own Clear runs, as a derived part does not exist yet.
VXAnnoContainer::VXAnnoContainer(CWnd* wnd) : m_wnd(wnd) { VXAnnoContainer::Clear(); }

VXAnnoContainer::~VXAnnoContainer() { VXAnnoContainer::DeleteLayers(); }

void VXAnnoContainer::OnPropertiesChanged() {
  for (VXAnnoLayer* layer : m_layers) layer->OnContainerPropertiesChanged();
}
void VXAnnoContainer::OnObjectSelect(VXAnnoObject*) {}
void VXAnnoContainer::OnObjectFocus(VXAnnoObject*) {}
void VXAnnoContainer::OnBeginObjectMove(VXAnnoObject*) {}
void VXAnnoContainer::OnEndObjectMove(VXAnnoObject*, bool) {}
void VXAnnoContainer::OnBeginObjectResize(VXAnnoObject*) {}
void VXAnnoContainer::OnEndObjectResize(VXAnnoObject*, bool) {}
void VXAnnoContainer::OnBeginObjectRotate(VXAnnoObject*) {}
void VXAnnoContainer::OnEndObjectRotate(VXAnnoObject*, bool) {}
void VXAnnoContainer::OnBeginTextEdit(VXAnnoObject*) {}
void VXAnnoContainer::OnObjectChanged(VXAnnoObject*, DWORD, DWORD) {}
void VXAnnoContainer::ParseText(const CString& expression, CString& result, bool, bool) { result = expression; }
CString VXAnnoContainer::GetDefaultText(VXAnnoObject*) { return CString(); }

VXAnnoRessourceManager& VXAnnoContainer::RessourceManager() { return VXAnnoRessourceManager::Instance(); }

// The active pointer is cleared with the list, because its layer has just been deleted. Clear and
// Load set it again afterwards.
void VXAnnoContainer::DeleteLayers() {
  for (VXAnnoLayer* layer : m_layers) delete layer;
  m_layers.clear();
  m_activeLayer = nullptr;
}

void VXAnnoContainer::Clear() {
  DeleteLayers();
  m_modified = false;
  m_layers.push_back(new VXAnnoLayer(this));
  m_activeLayer = m_layers.front();
}

// Without before, the layer goes to the front and so on top. With it, the layer goes directly
// above before: adding N before B in [A, B] gives [A, N, B]. The active layer does not change.
VXAnnoLayer* VXAnnoContainer::AddLayer(const CString& name, VXAnnoLayer* before, bool) {
  auto* layer = new VXAnnoLayer(this);
  layer->Name() = name;
  layer->SetVisible(true);
  if (!before) {
    m_layers.insert(m_layers.begin(), layer);
  } else {
    const auto at = std::find(m_layers.begin(), m_layers.end(), before);
    m_layers.insert(at, layer);  // the end when it is not ours
  }
  m_modified = true;
  return layer;
}

bool VXAnnoContainer::RemoveLayer(VXAnnoLayer* layer) {
  const auto at = std::find(m_layers.begin(), m_layers.end(), layer);
  if (at == m_layers.end()) return false;
  m_layers.erase(at);
  // Moved on before the delete, so the active pointer does not refer to a deleted layer. Removing
  // the last layer leaves it null.
  if (m_activeLayer == layer) m_activeLayer = m_layers.empty() ? nullptr : m_layers.front();
  delete layer;
  m_modified = true;
  return true;
}

bool VXAnnoContainer::SwapLayers(size_t first, size_t second) {
  // Indexes count from the front, the topmost layer. Equal valid indexes change nothing and still
  // give true.
  if (first >= m_layers.size() || second >= m_layers.size()) return false;
  std::swap(m_layers[first], m_layers[second]);
  return true;
}

VXAnnoLayer* VXAnnoContainer::GetLayer(const CString& id) const {
  for (VXAnnoLayer* layer : m_layers)
    if (layer->ID() == id) return layer;
  return nullptr;
}

// AddLayer does not check names, so two layers may share one; the one nearest the front is found.
VXAnnoLayer* VXAnnoContainer::GetLayerByName(const CString& name) const {
  for (VXAnnoLayer* layer : m_layers)
    if (layer->Name() == name) return layer;
  return nullptr;
}

bool VXAnnoContainer::SetActiveLayer(VXAnnoLayer* layer) {
  // Refusing null and layers of other containers keeps the active layer one that is in m_layers.
  if (!layer || std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end()) return false;
  m_activeLayer = layer;
  return true;
}

bool VXAnnoContainer::IsEmpty() const {
  // Also true when there are no layers at all.
  return std::all_of(m_layers.begin(), m_layers.end(), [](auto* l) { return l->Objects().empty(); });
}

void VXAnnoContainer::Draw(Gdiplus::Graphics* g) {
  if (!m_visible) return;
  // From the back of the list to the front, so that the front layer covers the others.
  for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
    if ((*it)->Visible()) (*it)->Draw(g);
}

bool VXAnnoContainer::HasSelection() const {
  return std::any_of(m_layers.begin(), m_layers.end(), [](auto* l) { return l->Visible() && l->HasSelection(); });
}

void VXAnnoContainer::GetSelection(std::vector<VXAnnoObject*>& out, bool firstLayerOnly, bool visibleOnly) const {
  out.clear();
  // The list has been cleared by now, so a hidden container gives an empty selection and not the
  // caller's old entries.
  if (visibleOnly && !m_visible) return;
  for (VXAnnoLayer* layer : m_layers) {
    if (visibleOnly && !layer->Visible()) continue;
    std::vector<VXAnnoObject*> selection;
    layer->GetSelection(selection, false);
    out.insert(out.end(), selection.begin(), selection.end());
    // Stops after the first layer that was looked at, even if nothing is selected in it. Hidden
    // layers skipped above do not count as that layer.
    if (firstLayerOnly) break;
  }
}

void VXAnnoContainer::ResetSelection() {
  for (VXAnnoLayer* layer : m_layers) layer->ResetSelection();
}

void VXAnnoContainer::GetAnnoInfo(std::vector<SAnnoInfo>& out, bool visibleOnly) const {
  out.clear();
  for (VXAnnoLayer* layer : m_layers) {
    if (visibleOnly && !layer->Visible()) continue;
    for (VXAnnoObject* object : layer->Objects()) {
      const Gdiplus::RectF r = object->GetAbsoluteBoundingRect();
      SAnnoInfo info;
      // The far edges are summed before they are truncated. With X 10.6 and width 5.6, the left
      // edge is 10 and the right edge is 16, from 16.2, where adding truncated parts would give
      // 15.
      info.rect = RECT{AnnoContainerEdge(r.X), AnnoContainerEdge(r.Y), AnnoContainerEdge(r.X + r.Width),
                       AnnoContainerEdge(r.Y + r.Height)};
      info.tag = object->GetTag();
      info.description = object->GetDescription();
      info.classId = object->ClassID();
      out.push_back(info);
    }
  }
}

const std::vector<VXAnnoContainer::SBuiltInKind>& VXAnnoContainer::BuiltInKinds() {
  // The number alone does not name a kind: 1010 stands twice under classShape, and only the id
  // string tells the two apart.
  static const std::vector<SBuiltInKind> kinds = {
      {u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87", VXAnnoObject::classShape, 1000},
      {u"747CFC14-CBCF-4283-8B4D-34B36E482454", VXAnnoObject::classShape, 1010},
      {u"EE9098BD-4B37-4BFF-B286-0F3036803E66", VXAnnoObject::classShape, 1020},
      {u"8C1B9BD3-61EE-4487-844F-F5C6219707C5", VXAnnoObject::classShape, 1030},
      {u"8E5908FB-2375-4ED3-828F-D9CD5DA8BBED", VXAnnoObject::classShape, 1040},
      {u"0C71BA58-CDC9-41DE-9712-997491B26383", VXAnnoObject::classShape, 1010},
      {u"D5FA3200-0530-4C8C-B63C-8DF36A9C9B50", VXAnnoObject::classPolygon, 2000},
      {u"7C52292B-5329-4194-ADAF-2B7F7E0ABBE5", VXAnnoObject::classPolygon, 2010},
      {u"C720B321-93A1-4772-8FEE-81E7D901D204", VXAnnoObject::classCallout, 0},
      {u"5CE5C75A-A270-46DD-9AC6-6AADDDB413B2", VXAnnoObject::classRegion, 3000},
  };
  return kinds;
}

void VXAnnoContainer::SetCreatorForTesting(VXAnnoObject::EClassID id, Creator creator) {
  // An empty creator removes the entry, which brings the built-in kind back.
  if (creator)
    AnnoContainerCreators()[id] = std::move(creator);
  else
    AnnoContainerCreators().erase(id);
}

VXAnnoObject* VXAnnoContainer::CreateInstance(VXAnnoLayer* layer, VXAnnoObject::EClassID id,
                                              const CString& classData) {
  const auto& creators = AnnoContainerCreators();
  const auto it = creators.find(id);
  // A registered creator comes before the switch, so it replaces a built-in kind and can add an id
  // the switch does not know. Its result is passed on as it is, null included.
  if (it != creators.end()) return it->second(layer, classData);
  switch (id) {
    case VXAnnoObject::classShape:
      return AnnoContainerMake<VXAnnoShape>(layer, classData);
    case VXAnnoObject::classCallout:
      return AnnoContainerMake<VXAnnoCallout>(layer, classData);
    case VXAnnoObject::classSticker:
      return AnnoContainerMake<VXAnnoSticker>(layer, classData);
    // ---- polygons and regions
    case VXAnnoObject::classPolygon:
      return VXAnnoPolygon::CreateInstance(layer, id, classData);
    case VXAnnoObject::classRegion:
      return VXAnnoRegion::CreateInstance(layer, id, classData);
    // ----
    default:
      // An unknown id gives null, as does class data that a kind's Create refuses, so callers must
      // test the result.
      return nullptr;
  }
}

// Null layerIds stores all layers, while an empty list stores none. The layers keep the
// container's order whatever the order of the ids, and ids that match no layer are ignored. An
// exception becomes false, by which time part of the stream may already be written.
bool VXAnnoContainer::Store(CRKFile* file, const std::vector<CString>* layerIds) const {
  try {
    std::vector<const VXAnnoLayer*> chosen;
    for (const VXAnnoLayer* layer : m_layers)
      if (!layerIds || std::find(layerIds->begin(), layerIds->end(), layer->ID()) != layerIds->end())
        chosen.push_back(layer);
    file->Write(AnnoStreamMagic, sizeof AnnoStreamMagic);
    // Load reads these fields in exactly this order. The count comes last, ahead of the layers,
    // because Load needs it to know how many follow.
    const SProperties& p = m_properties;
    *file << static_cast<WORD>(1) << m_visible << p.Zoom << p.ImageSize.Width << p.ImageSize.Height << p.Origin.X
          << p.Origin.Y << p.Dpi.X << p.Dpi.Y << p.GridSize.X << p.GridSize.Y << p.ShowGrid << p.SnapToGrid
          << static_cast<unsigned int>(chosen.size());
    for (const VXAnnoLayer* layer : chosen) layer->Store(file);
    return true;
  } catch (const CRKException&) {
    return false;
  } catch (...) {
    return false;
  }
}

bool VXAnnoContainer::Load(CRKFile* file) {
  const bool wasModified = m_modified;
  try {
    char magic[sizeof AnnoStreamMagic] = {};
    // A short read or another magic ends here, before any member has changed.
    if (file->Read(magic, sizeof magic) != sizeof magic || std::memcmp(magic, AnnoStreamMagic, sizeof magic) != 0)
      return false;
    // Everything is read aside and taken over only when the whole stream was
    // read: a viewer that saves after a failed load keeps what it had.
    WORD version = 0;
    bool visible = true;
    // A copy, so values read before a failure do not reach m_properties.
    SProperties p = m_properties;
    unsigned int count = 0;
    *file >> version >> visible >> p.Zoom >> p.ImageSize.Width >> p.ImageSize.Height >> p.Origin.X >> p.Origin.Y >>
        p.Dpi.X >> p.Dpi.Y >> p.GridSize.X >> p.GridSize.Y >> p.ShowGrid >> p.SnapToGrid >> count;
    // No picture was viewed at a zoom or size that is no number.
    const double header[] = {p.Zoom,  p.ImageSize.Width, p.ImageSize.Height, p.Origin.X,  p.Origin.Y,
                             p.Dpi.X, p.Dpi.Y,           p.GridSize.X,       p.GridSize.Y};
    if (!std::all_of(std::begin(header), std::end(header), [](double v) { return std::isfinite(v); })) return false;
    AnnoContainerLayerList loaded;
    for (unsigned int i = 0; i < count; ++i) {
      auto layer = std::make_unique<VXAnnoLayer>(this);
      const bool whole = layer->Load(file);
      // Added even when only partly read, so that the list deletes it on the way out.
      loaded.layers.push_back(layer.release());
      // The next layer would start at an unknown position.
      if (!whole) {
        m_modified = wasModified;
        return false;
      }
    }
    // The stream has been read in full, so the old layers can go. The swap leaves the emptied list
    // in loaded, whose destructor then has nothing to delete.
    DeleteLayers();
    m_layers.swap(loaded.layers);
    m_visible = visible;
    m_properties = p;
    // A stream with a count of 0 leaves no layers and no active one, unlike Clear, which makes a
    // fresh layer.
    m_activeLayer = m_layers.empty() ? nullptr : m_layers.front();
    m_modified = true;
    // Called once the new layers and properties are in place, so that the loaded layers are told
    // and can read the new values.
    OnPropertiesChanged();
    return true;
  } catch (const CRKException&) {
  } catch (...) {
  }
  // Both handlers fall through to here, so an exception of any type ends as false with the old
  // layers kept.
  m_modified = wasModified;
  return false;
}
