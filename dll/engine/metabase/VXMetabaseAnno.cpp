/*
 * Converts person face regions between a file's metadata and its annotation container, in both
 * directions. Import reads the file's region values, turns each stored area into displayed
 * coordinates, and replaces the person regions of one annotation layer; export walks the
 * container's layers and maps the areas back before writing the values. Both directions treat an
 * area as a centre plus a size in fractions of the image, with StoredToDisplayed and
 * DisplayedToStored as exact inverses for the orientation in use. The container's modified flag
 * carries state between the import steps and decides whether the container is saved. The public
 * conversion methods log exceptions and report them as false.
 */
#include "engine/metabase/VXMetabaseAnno.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/RKException.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseStruct.h"

namespace {

// SetFileValues flags of a region change: pending write-back, regions as annotations not again.
constexpr UINT kMetaAnnoStoreFlags = 72;

// Both the class and the class data must match, so region annotations of other kinds survive an
// import and stay out of an export.
bool MetaAnnoIsPersonRegion(const VXAnnoObject& object) {
  return object.ClassID() == VXAnnoObject::classRegion &&
         object.ClassData().Compare(CRKAnnoManager::kPersonRegionClassData) == 0;
}

// Falls back to 1, the upright orientation, and resets the variable in case a failed read has
// changed it.
int MetaAnnoOrientation(const VXMetabase::CTagValues& values) {
  int orientation = 1;
  if (!values.GetPrientation(orientation)) orientation = 1;
  return orientation;
}

// Orientations 5 to 8 include a quarter turn, so width and height trade places between the stored
// and the displayed image.
bool MetaAnnoSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// A container without any layer (the library's constructor makes one).
class MetaAnnoBareContainer : public VXAnnoContainer {
 public:
  MetaAnnoBareContainer() : VXAnnoContainer(nullptr) { DeleteLayers(); }
};

}  // namespace

VXMetabaseAnno::~VXMetabaseAnno() = default;

// A missing, null or false option counts as success with nothing done; false means that there is
// no engine or that the conversion failed. The engine check has to come first, because
// VXMetabaseAnno uses its engine pointer without testing it.
bool VXMetabase::ImportRegionsToAnnotations(UINT fileId) {
  if (!m_engine) return false;
  const VXProperty* on = m_engine->VXPGetProperty(CRKAnnoManager::eOptWriteRegions);
  if (!on || on->IsNull() || !on->GetBool()) return true;
  VXMetabaseAnno anno(m_engine);
  return anno.RegionsToAnnotations(fileId, m_engine->GetTextOption(CRKAnnoManager::eOptRegionLayer),
                                   m_engine->GetTextOption(CRKAnnoManager::eOptKeywordBasePaths), SepChar(),
                                   VXMBSRegionInfo::typeFace, 0, 0, 0);
}

// Moves the centre and, for 5 to 8, exchanges the sides. With orientation 6, a stored centre (0.2,
// 0.3) of size 0.1 x 0.4 becomes centre (0.7, 0.2) of size 0.4 x 0.1. Values outside 2 to 8 leave
// the area unchanged.
VXMetabaseAnno::SArea VXMetabaseAnno::StoredToDisplayed(int orientation, const SArea& s) {
  switch (orientation) {
    case 2: return {1 - s.cx, s.cy, s.w, s.h};
    case 3: return {1 - s.cx, 1 - s.cy, s.w, s.h};
    case 4: return {s.cx, 1 - s.cy, s.w, s.h};
    case 5: return {s.cy, s.cx, s.h, s.w};
    case 6: return {1 - s.cy, s.cx, s.h, s.w};
    case 7: return {1 - s.cy, 1 - s.cx, s.h, s.w};
    case 8: return {s.cy, 1 - s.cx, s.h, s.w};
    default: return s;
  }
}

// Undoes StoredToDisplayed, so a change to one switch needs its counterpart here. Cases 6 and 8
// are each other's inverse and therefore differ from the other switch: for 6, centre (0.7, 0.2)
// goes back to (0.2, 0.3). The remaining cases are their own inverse.
VXMetabaseAnno::SArea VXMetabaseAnno::DisplayedToStored(int orientation, const SArea& d) {
  switch (orientation) {
    case 2: return {1 - d.cx, d.cy, d.w, d.h};
    case 3: return {1 - d.cx, 1 - d.cy, d.w, d.h};
    case 4: return {d.cx, 1 - d.cy, d.w, d.h};
    case 5: return {d.cy, d.cx, d.h, d.w};
    case 6: return {d.cy, 1 - d.cx, d.h, d.w};
    case 7: return {1 - d.cy, 1 - d.cx, d.h, d.w};
    case 8: return {1 - d.cy, d.cx, d.h, d.w};
    default: return d;
  }
}

// Needs the product name as well as one of the listed releases, ignoring case. An empty text gives
// false.
bool VXMetabaseAnno::IsEarlyRelease(const CString& software) {
  CString upper = software;
  upper.MakeUpper();
  if (upper.Find(u"QUELLTAR ORVIDA") < 0) return false;
  for (const char16_t* release : {u"ORVIDA 5.6", u"ORVIDA 5.5", u"ORVIDA 5.4", u"ORVIDA 5.3", u"ORVIDA 5.2",
                                  u"ORVIDA 5.1", u"ORVIDA 5.0"})
    if (upper.Find(release) >= 0) return true;
  return false;
}

bool VXMetabaseAnno::RegionsToAnnotations(UINT fileId, const CString& layerName, const CString& /*keywordBase*/,
                                          const CString& /*pathSeparator*/, int typeMask, DWORD flags, int width,
                                          int height) {
  try {
    return RegionsToNamedLayer(fileId, layerName, typeMask, flags, width, height);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Loads or creates the container, converts into the named layer and saves if something changed.
// The file must be in the catalog, whose width and height set the image size before the conversion
// runs.
bool VXMetabaseAnno::RegionsToNamedLayer(UINT fileId, const CString& layerName, int typeMask, DWORD flags, int width,
                                         int height) {
  CRKCatFile5 file;
  if (m_engine->Catalog().LookupFile(fileId, file) != CRKCatalog::eResultSuccess) return false;
  CRKAnnoManager& manager = m_engine->AnnoManager();
  auto stored = std::make_unique<VXAnnoContainer>(nullptr);
  // Without stored annotations: a new container without any layer.
  if (!manager.GetContainer(fileId, *stored, 0)) stored = std::make_unique<MetaAnnoBareContainer>();
  VXAnnoContainer& container = *stored;
  VXAnnoContainer::SProperties& properties = container.Properties();
  properties.Zoom = 1.0;
  properties.ImageSize.Width = static_cast<float>(file.Properties().Width);
  properties.ImageSize.Height = static_cast<float>(file.Properties().Height);
  container.OnPropertiesChanged();
  // Setting the properties does not count as a change; from here on the flag should reflect the
  // face conversion alone.
  container.SetModified(false);

  VXAnnoLayer* layer = container.GetLayerByName(layerName);
  if (!layer) layer = container.AddLayer(layerName, nullptr, false);
  // Clears the flag again after a possible AddLayer, so a file without faces does not get a
  // container saved just for an empty layer.
  container.SetModified(false);

  const bool converted = RegionsToAnnotationsImpl(fileId, layer, typeMask, flags, width, height);
  // An unmodified container is not written, and the result is then simply that of the conversion.
  if (converted && container.Modified())
    return manager.SetContainer(fileId, container, CRKAnnoManager::eUpdateNone, 0, CRKAnnoManager::eNoRegionWriteBack);
  return converted;
}

// Works on the caller's layer in place and does not save the container; that is left to the
// caller.
bool VXMetabaseAnno::RegionsToAnnotations(UINT fileId, VXAnnoLayer* layer, const CString& /*keywordBase*/,
                                          const CString& /*pathSeparator*/, int typeMask, DWORD flags, int width,
                                          int height) {
  try {
    return RegionsToAnnotationsImpl(fileId, layer, typeMask, flags, width, height);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Replaces the layer's person regions with those from the metadata. Values without region info
// still succeed and leave the layer without person regions; a null layer, an unknown file, or
// values or regions that fail to load give false with the layer untouched.
bool VXMetabaseAnno::RegionsToAnnotationsImpl(UINT fileId, VXAnnoLayer* layer, int typeMask, DWORD flags, int width,
                                              int height) {
  if (!layer) return false;
  CRKCatFile5 file;
  if (m_engine->Catalog().LookupFile(fileId, file) != CRKCatalog::eResultSuccess) return false;
  VXMetabase& metabase = m_engine->Metabase();
  VXMetabase::CTagValues values(&metabase);
  if (!metabase.GetFileValues(fileId, values, nullptr, nullptr, true)) return false;

  // The regions load before the layer changes: a RegionInfo value that does
  // not load must not cost the file the faces it has.
  VXMBSRegionInfo regions(&metabase);
  const UINT regionTag = metabase.GetTagOid(static_cast<VXMetabase::ETagCacheID>(VXMBSRegionInfo::kRegionInfoSlot));
  VXLangString regionText;
  // Keeps absent region info apart from region info that cannot be loaded: the first clears the
  // old faces, the second ends the conversion.
  const bool hasRegionInfo = regionTag != 0 && values.GetStr(regionTag, regionText, false);
  const bool loaded = hasRegionInfo && regions.Load(values);
  if (hasRegionInfo && !loaded) return false;

  VXAnnoContainer* container = layer->Container();
  // Collected first and deleted afterwards, because deleting inside the loop would change the list
  // being iterated.
  std::vector<VXAnnoObject*> persons;
  for (VXAnnoObject* object : layer->Objects())
    if (MetaAnnoIsPersonRegion(*object)) persons.push_back(object);
  for (VXAnnoObject* object : persons) layer->DeleteObject(object);
  if (!persons.empty() && container) container->SetModified(true);
  if (!loaded || !container) return true;

  VXAnnoContainer::SProperties& properties = container->Properties();
  const VXMetabaseStruct::SDimension& applied = regions.AppliedToDimensions();
  // A size passed by the caller takes precedence over the one in the regions. The modified flag is
  // saved and restored around the property change, so a new size alone does not trigger a save,
  // while a mark left by the deletions above is kept.
  if (width > 0 || height > 0) {
    properties.ImageSize.Width = static_cast<float>(width);
    properties.ImageSize.Height = static_cast<float>(height);
    const bool modified = container->Modified();
    container->OnPropertiesChanged();
    container->SetModified(modified);
  } else if (applied.unit == VXMetabaseStruct::SDimension::unitPixel) {
    const bool modified = container->Modified();
    if (properties.ImageSize.Width == 0) {
      properties.ImageSize.Width = static_cast<float>(applied.W);
      container->OnPropertiesChanged();
    }
    if (properties.ImageSize.Height == 0) {
      properties.ImageSize.Height = static_cast<float>(applied.H);
      container->OnPropertiesChanged();
    }
    container->SetModified(modified);
  }

  const int orientation = MetaAnnoOrientation(values);
  bool early = false;
  // With orientation 1 both ways of reading an area give the same result, so the software lookup
  // is skipped. Otherwise the creator tool stands in when the software entry is missing or empty.
  if (orientation != 1) {
    CString software;
    if (!values.GetXMPSoftware(software) || software.IsEmpty()) values.GetXMPCreatorTool(software);
    early = IsEarlyRelease(software);
  }

  for (const VXMBSRegionInfo::SRegion& region : regions.Regions()) {
    // The mask is a bit set, so a region passes if it shares at least one type bit; a mask of 0
    // lets none through.
    if ((region.type & typeMask) == 0) continue;
    const SArea stored{region.X, region.Y, region.W, region.H};
    // Areas from the early releases are taken as already displayed, provided the region has no
    // rotation of its own and the caller has not set eAlwaysOrient. Turning them again would put
    // the face in the wrong place.
    const bool asDisplayed = !(flags & eAlwaysOrient) && early && region.rotation == 0;
    const SArea shown = asDisplayed ? stored : StoredToDisplayed(orientation, stored);
    auto object = std::make_unique<VXAnnoRegion>(layer);
    // Converts from centre to top left corner: a centre x of 0.5 with width 0.2 gives a left edge
    // of 0.4.
    const Gdiplus::RectF rect(static_cast<float>(shown.cx - shown.w * 0.5), static_cast<float>(shown.cy - shown.h * 0.5),
                              static_cast<float>(shown.w), static_cast<float>(shown.h));
    // A region that cannot be created is dropped and its object freed, and the remaining regions
    // still follow.
    if (!object->CreateFace(CRKAnnoManager::kPersonRegionClassData, rect)) continue;
    object->SetScale(Gdiplus::SizeF(1.0f, 1.0f));
    object->SetTag(region.name);
    object->SetDescription(region.description);
    // The layer takes ownership here, hence the release.
    layer->AddObject(object.release(), nullptr, true);
    container->SetModified(true);
  }
  return true;
}

bool VXMetabaseAnno::AnnotationsToRegions(UINT fileId, const CString& /*layerName*/, DWORD, DWORD) {
  try {
    return AnnotationsToRegionsImpl(fileId);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Builds the region list from the annotations alone, without loading the regions already in the
// values.
bool VXMetabaseAnno::AnnotationsToRegionsImpl(UINT fileId) {
  VXMetabase& metabase = m_engine->Metabase();
  VXMetabase::CTagValues values(&metabase);
  if (!metabase.GetFileValues(fileId, values, nullptr, nullptr, true)) return false;
  VXAnnoContainer container(nullptr);
  VXMBSRegionInfo regions(&metabase);
  // With no stored annotations, the regions are deleted from the values, and the values are still
  // written so that the removal takes effect.
  if (!m_engine->AnnoManager().GetContainer(fileId, container, 0)) {
    regions.Delete(values, VXMBSRegionInfo::typeNone);
    return metabase.SetFileValues(fileId, values, kMetaAnnoStoreFlags, 0);
  }
  const int orientation = MetaAnnoOrientation(values);
  const VXAnnoContainer::SProperties& properties = container.Properties();
  const double imageW = properties.ImageSize.Width;
  const double imageH = properties.ImageSize.Height;
  VXMetabaseStruct::SDimension& applied = regions.AppliedToDimensions();
  applied.unit = VXMetabaseStruct::SDimension::unitPixel;
  // The container holds the displayed size while the regions refer to the stored one: with
  // orientation 6, a displayed 3000 x 4000 is written as 4000 x 3000.
  applied.W = MetaAnnoSwapsSides(orientation) ? imageH : imageW;
  applied.H = MetaAnnoSwapsSides(orientation) ? imageW : imageH;

  // Person regions are gathered from every layer, whichever layer an import put them in.
  for (const VXAnnoLayer* layer : container.Layers())
    for (const VXAnnoObject* object : layer->Objects()) {
      if (!MetaAnnoIsPersonRegion(*object)) continue;
      const Gdiplus::RectF bounds = object->GetBoundingRect();
      const Gdiplus::PointF location = object->GetLocation();
      SArea shown;
      // The bounds are in pixels but the location is already a fraction, so only the size is
      // divided. A width of 400 in a 4000 pixel image gives 0.1, and a location x of 0.3 then
      // gives a centre of 0.35. The lower limit of 1 avoids dividing by zero when the image size
      // is unknown.
      shown.w = bounds.Width / std::max(1.0, imageW);
      shown.h = bounds.Height / std::max(1.0, imageH);
      shown.cx = location.X + shown.w * 0.5;
      shown.cy = location.Y + shown.h * 0.5;
      const SArea stored = DisplayedToStored(orientation, shown);
      VXMBSRegionInfo::SRegion region;
      region.type = VXMBSRegionInfo::typeFace;
      region.X = stored.cx;
      region.Y = stored.cy;
      region.W = stored.w;
      region.H = stored.h;
      region.name = object->GetTag();
      region.description = object->GetDescription();
      regions.Regions().push_back(region);
    }
  // If the regions cannot be put into the values, nothing is written to the file's values.
  if (!regions.Store(values)) return false;
  return metabase.SetFileValues(fileId, values, kMetaAnnoStoreFlags, 0);
}
