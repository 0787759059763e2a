#pragma once
// Keeps the image regions in a file's metadata and the person regions among
// its stored annotations in step: regions read from RegionInfo become face
// region objects of one annotation layer, and the person regions of the
// stored container are written back as RegionInfo. Coordinates move between
// the stored image and the displayed one (after the EXIF orientation).
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class VXAnnoLayer;

class RKENGINE_API VXMetabaseAnno {
 public:
  // Flags of RegionsToAnnotations: apply the orientation even to regions an
  // early release of this program wrote in the displayed image.
  enum : DWORD { eAlwaysOrient = 0x8 };

  // A centre and a size as fractions of an image.
  struct SArea {
    double cx = 0;
    double cy = 0;
    double w = 0;
    double h = 0;
    bool operator==(const SArea&) const = default;
  };

  explicit VXMetabaseAnno(CRKEngine5* engine) : m_engine(engine) {}
  VXMetabaseAnno(const VXMetabaseAnno&) = default;
  VXMetabaseAnno& operator=(const VXMetabaseAnno&) = default;
  virtual ~VXMetabaseAnno();

  // Into the layer of that name of the file's stored container (made at the
  // front when missing); the container is stored when the conversion
  // changed it. keywordBase and pathSeparator are not used.
  bool RegionsToAnnotations(UINT fileId, const CString& layerName, const CString& keywordBase,
                            const CString& pathSeparator, int typeMask, DWORD flags, int width, int height);
  // The file's person regions in the layer become those of its RegionInfo
  // (of the kinds in typeMask). A RegionInfo value that does not load leaves
  // the layer as it was and gives false; a file without one loses them.
  bool RegionsToAnnotations(UINT fileId, VXAnnoLayer* layer, const CString& keywordBase,
                            const CString& pathSeparator, int typeMask, DWORD flags, int width, int height);
  // The person regions of the stored container (all layers) as the file's
  // RegionInfo; without a container RegionInfo is deleted. The layer name
  // and the two words are not used.
  bool AnnotationsToRegions(UINT fileId, const CString& layerName, DWORD, DWORD);

  // The orientation table: stored to displayed (reading) and back (writing).
  static SArea StoredToDisplayed(int orientation, const SArea& stored);
  static SArea DisplayedToStored(int orientation, const SArea& displayed);
  // The software text names a release of this program that kept region
  // coordinates in the displayed image.
  static bool IsEarlyRelease(const CString& software);

 private:
  bool RegionsToAnnotationsImpl(UINT fileId, VXAnnoLayer* layer, int typeMask, DWORD flags, int width, int height);
  bool RegionsToNamedLayer(UINT fileId, const CString& layerName, int typeMask, DWORD flags, int width, int height);
  bool AnnotationsToRegionsImpl(UINT fileId);

  CRKEngine5* m_engine;
};
