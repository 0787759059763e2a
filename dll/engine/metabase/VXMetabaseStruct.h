#pragma once
// Structured tags of the metadata store. VXMBSRegionInfo reads the image
// regions (faces, pets, focus areas, bar codes) of the RegionInfo tag from
// the XML the store keeps for it, writes that XML again, and writes the
// tool's flat structure notation for putting the regions into a file.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API VXMetabaseStruct {
 public:
  // The size of the image in which regions were marked.
  struct RKENGINE_API SDimension {
    enum EUnit : int { unitNone = 0, unitPixel = 1, unitMM = 2, unitCM = 3, unitInch = 4, unitPica = 5, unitPoint = 6 };
    EUnit unit = unitNone;
    double W = 0;
    double H = 0;
  };

  explicit VXMetabaseStruct(VXMetabase* metabase) : m_metabase(metabase) {}
  VXMetabaseStruct(const VXMetabaseStruct&) = default;
  VXMetabaseStruct& operator=(const VXMetabaseStruct&) = default;
  virtual ~VXMetabaseStruct();

  VXMetabase* Metabase() const { return m_metabase; }

 protected:
  VXMetabase* m_metabase;
};

class RKENGINE_API VXMBSRegionInfo : public VXMetabaseStruct {
 public:
  // Single bits, so that a mask selects several kinds.
  enum ERegionType : int { typeNone = 0, typeFace = 1, typePet = 2, typeFocus = 4, typeBarcode = 8 };
  enum EFocusUsage : int {
    focusNone = 0,
    focusEvaluatedUsed = 1,
    focusEvaluatedNotUsed = 2,
    focusNotEvaluatedNotUsed = 3,
  };
  // Set in a region's rotation flag when it carried a numeric rotation.
  static constexpr DWORD kRotationSet = 0x3;
  // Standard tag slot of RegionInfo.
  static constexpr int kRegionInfoSlot = 155;

  struct RKENGINE_API SRegion {
    ERegionType type = typeNone;
    EFocusUsage focusUsage = focusNone;
    DWORD rotation = 0;
    // Centre and size as fractions of the stored image.
    double X = 0;
    double Y = 0;
    double W = 0;
    double H = 0;
    CString name;
    CString description;
    CString barCodeValue;
    // The complete XML of the region's extensions and see-also elements.
    CString extensions;
    CString seeAlso;
    bool operator==(const SRegion&) const = default;
  };

  explicit VXMBSRegionInfo(VXMetabase* metabase);
  VXMBSRegionInfo(const VXMBSRegionInfo&) = default;
  VXMBSRegionInfo& operator=(const VXMBSRegionInfo&) = default;
  ~VXMBSRegionInfo() override;

  void Clear();
  // False when the set holds no RegionInfo value or its text does not load.
  bool Load(const VXMetabase::CTagValues& values);
  // The regions as the new RegionInfo value (an empty list deletes the
  // stored values); the old values are marked deleted first.
  bool Store(VXMetabase::CTagValues& values);
  // Marks every RegionInfo value deleted; always true.
  bool Delete(VXMetabase::CTagValues& values, ERegionType type);
  // A failed load keeps what was read before the failure.
  bool LoadXML(const CString& xml);
  bool StoreXML(CString& xml) const;
  // The tool's flat notation of the structure.
  bool Serialize(CString& text) const;

  static SDimension::EUnit MapUnit(const CString& text);
  static CString MapUnit(SDimension::EUnit unit);
  static ERegionType MapType(const CString& text);
  static CString MapType(ERegionType type);
  static EFocusUsage MapFocusUsage(const CString& text);
  static CString MapFocusUsage(EFocusUsage usage);

  SDimension& AppliedToDimensions() { return m_dimensions; }
  const SDimension& AppliedToDimensions() const { return m_dimensions; }
  std::vector<SRegion>& Regions() { return m_regions; }
  const std::vector<SRegion>& Regions() const { return m_regions; }

 private:
  UINT RegionInfoTag() const;

  SDimension m_dimensions;
  std::vector<SRegion> m_regions;
};
