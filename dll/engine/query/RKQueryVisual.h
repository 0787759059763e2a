#pragma once
// The filters on what the pictures look like: the dominant colours chosen
// from the palette, and per original file its duplicates by checksum, the
// similar pictures, or the files matching a painted colour sketch. The
// query manager's visual searches do the work over its in-memory caches.
#include <array>

#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryBase.h"
#include "vision/VXVision.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKQueryColor : public CRKQueryBase {
 public:
  static constexpr int kColors = 22;
  enum : UINT { eFlagEvenWeights = 1 };

  struct RKENGINE_API SParams {
    UINT Flags = eFlagEvenWeights;  // bit 0: favour even weights of several colours
    float MinWeight = 0.0f;         // entries scoring below it are dropped
    UINT MaxResults = 0;            // 0: all
    std::array<BYTE, kColors> Colors{};  // not 0: the palette bin is chosen
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryColor(CRKQuery* query);
  CRKQueryColor(CRKQuery* query, const SParams& params);
  CRKQueryColor(const CRKQueryColor& other);
  CRKQueryColor& operator=(const CRKQueryColor& other);
  ~CRKQueryColor() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool RequiresOriginals() const override { return false; }
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

class RKENGINE_API CRKQueryMatch : public CRKQueryBase {
 public:
  enum EMode : int { eModeCheckSum = 0, eModeSimilar = 10, eModeDominantColor = 40, eModeSketch = 100 };
  enum : UINT { eFlagOrientation = 1, eFlagArea = 2 };
  // Sketch cells of this value or more are left out of the comparison.
  static constexpr BYTE kSketchUnpainted = 128;

  struct RKENGINE_API SParams {
    int Mode = eModeCheckSum;
    UINT Flags = 0;               // bit 0: prefer the original's orientation; bit 1: penalise other areas
    int MaxResults = 50;          // per original (per search when sketching); 0 or less: all
    float StructureWeight = 1.0f; // of the edge histogram in mode 10
    int Reserved = 0;             // compared and copied, never stored
    VXVisionColorMatrix Sketch;   // 16 x 16 cells, row by row
    SParams();
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryMatch(CRKQuery* query);
  CRKQueryMatch(CRKQuery* query, const SParams& params);
  CRKQueryMatch(const CRKQueryMatch& other);
  CRKQueryMatch& operator=(const CRKQueryMatch& other);
  ~CRKQueryMatch() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool RequiresOriginals() const override { return true; }
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  // Keeps the sketch.
  void Clear() override;
  void Store(CRKFile* file) override;
  // Keeps the sketch.
  void Load(CRKFile* file) override;

 private:
  // The checksum duplicates of each original not already listed.
  bool RunCheckSums(CResultSet& out, const CBitVector* originals, const CBitVector* scope);

  SParams m_params;
};
