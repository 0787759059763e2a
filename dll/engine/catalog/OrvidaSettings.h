#pragma once
// The settings of the shape-and-colour similarity matching: the comparison
// mode, its threshold and tolerance, the weights and a 20 x 20 grid of cell
// weights, read by the shape comparison (CShape). A plain value object;
// it has no stored form of its own.
#include "base/RKBase.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API COrvidaSettings : public CRKBase {
 public:
  static constexpr int kCells = 400;  // 20 x 20

  // One cell of the second grid (kept and compared, read by nothing), 7 bytes.
#pragma pack(push, 1)
  struct SCell {
    int Value = 0;
    short Value2 = 0;
    BYTE Flag = 1;
  };
#pragma pack(pop)
  static_assert(sizeof(SCell) == 7);

  // Fields in their order; the comments give the ones the comparison reads.
  struct RKENGINE_API SData {
    int MatchMode = 2;  // 1 duplicates, 2 shape and colour (quick), 3 shape and colour, 6 and 7 colour
    int Option2 = 0;
    double MatchThreshold = 3.0;  // distance above which a comparison stops (modes 1 to 3)
    BYTE Flag4 = 0;
    double Value5 = 1000.0;
    BYTE Flag6 = 1;
    int Option7 = 100;
    CString Name = u"Default";
    BYTE Flag9 = 1;
    SCell Cells[kCells];
    int ColorTolerance = 50;   // colour modes 6 and 7
    int IntensityWeight = 35;  // modes 2 and 3, in steps of 0.02
    int ColorWeight = 45;      // modes 2 and 3, in steps of 0.02
    BYTE UseCellWeights = 0;   // modes 1 to 3
    BYTE CellWeights[kCells];  // percent, indexed like the signature's cells
    BYTE Flag16 = 0;

    SData();
  };

  COrvidaSettings() = default;
  COrvidaSettings(const COrvidaSettings& other);
  explicit COrvidaSettings(const SData& data);
  COrvidaSettings& operator=(const COrvidaSettings& other);
  ~COrvidaSettings() override;

  // Every field but the two weights (IntensityWeight, ColorWeight); the
  // doubles by value, so NaN never equals.
  bool operator==(const COrvidaSettings& other) const;

  const SData& Properties() const { return m_data; }
  SData& Properties() { return m_data; }

 private:
  SData m_data;
};
