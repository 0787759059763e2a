#pragma once
// The filter on pixel dimensions: width and height ranges, size classes,
// long- and short-side ranges, dimensions similar to the originals' and the
// aspect ratio and orientation of each file.
#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKQueryDimensions : public CRKQueryBase {
 public:
  // The longer side divided by the shorter; eARUnknown for a ratio in no row.
  enum EAspectRatio : UINT {
    eAR3x2 = 1,
    eAR4x3 = 2,
    eAR16x9 = 4,
    eAR5x4 = 8,
    eAR6x7 = 16,
    eAR1x1 = 32,
    eARUnknown = 1024,
  };
  enum EMode : int {
    eModeNone = 0,
    eModeRanges = 1,
    eModeSimilar = 2,
    eModeSizeClass = 3,
    eModeLongSide = 4,
    eModeShortSide = 5,
  };
  struct RKENGINE_API SParams {
    int Mode = eModeNone;
    UINT Orientation = 0;  // kinds of CRKCatalog::GetFilesForOrientation; 0 none
    UINT AspectMask = 0;   // EAspectRatio codes; 0 none
    int SizeClass = 110;
    int Tolerance = 10;  // percent, similar dimensions
    int MinWidth = 0;
    int MaxWidth = 5000;
    int MinHeight = 0;
    int MaxHeight = 5000;
    int MinLongSide = 0;
    int MaxLongSide = 1920;
    int MinShortSide = 0;
    int MaxShortSide = 1280;
    bool operator==(const SParams& other) const = default;
  };

  explicit CRKQueryDimensions(CRKQuery* query);
  CRKQueryDimensions(CRKQuery* query, const SParams& params);
  CRKQueryDimensions(const CRKQueryDimensions& other);
  CRKQueryDimensions& operator=(const CRKQueryDimensions& other);
  ~CRKQueryDimensions() override;

  // The first row whose ratio range holds the ratio; its name through name
  // when given. No row: eARUnknown, name untouched.
  static EAspectRatio CalculateAspectRatio(int width, int height, const char16_t** name);
  // Empty for a code of no row.
  static const char16_t* GetAspectRatioName(EAspectRatio ratio);
  // The minimum sides of a size class; an unknown class means 400 x 400.
  static void GetSizeClassSides(int sizeClass, int& width, int& height);

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool RequiresOriginals() const override { return m_params.Mode == eModeSimilar; }
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};
