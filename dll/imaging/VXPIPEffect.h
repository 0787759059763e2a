#pragma once
// The base of the image effects: a property handler whose properties are the
// effect's parameters (their schemas carry kind, range, default and the
// resource key the panels translate), an enabled flag, class flags and the
// preview scale. Effects are made through the class table by id, stored as
// version, enabled byte and the handler record, and used by one thread at a time.
#include <initializer_list>
#include <memory>
#include <utility>

#include "base/VXPropertyHandler.h"
#include "base/VXPropertySchema.h"
#include "imaging/VXPIFExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class VXPIP;
class VXProperty;

class VXPIF_API VXPIPEffect : public VXPropertyHandler {
 public:
  // Class ids; stored in effect-queue records and never changed.
  enum EClass : int {
    eChannelMixer = 100,
    eVignette = 200,
    eLevels = 300,
    eHSVAdjust = 400,
    eGlamour = 500,
    eBlur = 600,
    eSpecialEffects = 10000,
  };

  struct VXPIF_API SInfo {
    CString key;          // the resource key of the effect's name
    CString description;  // English
  };

  // The schema option word's mark of values the panels show as percentages.
  static constexpr DWORD kOptionPercent = 0x400;

  VXPIPEffect();
  VXPIPEffect(const VXPIPEffect& other);
  VXPIPEffect& operator=(const VXPIPEffect& other);
  ~VXPIPEffect() override;

  // The effect record: version word 1, enabled byte, the handler record.
  // True when the handler's part was read whole.
  bool Load(CRKFile* file) override;

  virtual EClass ID() const = 0;
  virtual unsigned int Flags() const { return m_nFlags; }
  // Enabled flag, class flags and property values of other; the scales stay.
  virtual VXPIPEffect* Copy(const VXPIPEffect* other);
  virtual void GetInfo(SInfo& info) = 0;
  // The property's schema takes the display name and description in place
  // of its resource key; an unknown id changes nothing.
  virtual void TranslateProperty(int id, const CString& name, const CString& description);
  virtual void SetScale(double x, double y);
  virtual void Apply(VXPIP* image) = 0;
  // Every property container back to its null state (the defaults).
  virtual void ResetProperties();
  virtual void OnPropertyChanged(VXProperty* property);
  // Whether the panel lets the user edit that property now.
  virtual bool Enabled(VXProperty* property);
  virtual bool Enabled() const { return m_bEnabled; }
  virtual void Enable(bool enable) { m_bEnabled = enable; }
  virtual bool Store(CRKFile* file);

  // Enabled flag, class flags and every property equal; scales are not compared.
  bool operator==(const VXPIPEffect& other) const;
  bool operator!=(const VXPIPEffect& other) const { return !(*this == other); }

  double ScaleX() const { return m_dScaleX; }
  double ScaleY() const { return m_dScaleY; }

  // The class table in its order: id, flags, resource key, description.
  struct SClassEntry {
    EClass id;
    unsigned int flags;
    const char16_t* key;
    const char16_t* description;
  };
  static const SClassEntry* ClassTable(size_t& count);

 protected:
  friend class VXPIPEffectQueue;
  // A new default effect of the class table's class with that id; null for
  // an id the table does not hold.
  static std::shared_ptr<VXPIPEffect> CreateInstance(EClass id);
  // GetInfo of the class table's entry.
  static void FillInfo(EClass id, SInfo& info);

  typedef std::pair<const char16_t*, DWORD> CChoice;

  // The parameters: one internal template each (container 0), its value made
  // the schema's default and its resource key written into the name.
  std::shared_ptr<VXPropertySchema> AddIntProperty(int id, const char16_t* key, __int64 value, __int64 minimum,
                                                   __int64 maximum, bool percent);
  std::shared_ptr<VXPropertySchema> AddBoolProperty(int id, const char16_t* key, bool value);
  std::shared_ptr<VXPropertySchema> AddColorProperty(int id, const char16_t* key, DWORD value);
  std::shared_ptr<VXPropertySchema> AddChoiceProperty(int id, const char16_t* key, DWORD value,
                                                      std::initializer_list<CChoice> choices);
  // The choice list replaced and the value set again, default included.
  void SetChoices(int id, DWORD value, std::initializer_list<CChoice> choices);
  // The value made the schema's default.
  static void MakeDefault(VXProperty& property);

  // The integer value of the property (the selected choice's number for a
  // choice); 0 when the effect has no such property.
  __int64 IntValue(int id) const;
  bool BoolValue(int id) const;
  DWORD ColorValue(int id) const;
  // Pixel-sized parameters are scaled by the mean of the two preview scales.
  double MeanScale() const { return (m_dScaleX + m_dScaleY) / 2; }

  // mask (already of the target size) becomes a white picture with a
  // feathered black rounded rectangle inset by size / 2 percent of the
  // longer side on every edge; nothing happens when mask has no pixels.
  static void CreateMaskImage(VXPIP& mask, int size, int feather, int roundness);
  // work becomes a white 24-bit picture of width x height with a black
  // rounded rectangle (no outline), blurred by feather when it is above 0.
  static bool DrawRoundedMask(VXPIP& work, int width, int height, int left, int top, int right, int bottom,
                              int cornerX, int cornerY, int feather);

  unsigned int m_nFlags = 0;

 private:
  // Equal values of one parameter, also when each effect has its own schema for it.
  static bool SameValue(const VXProperty& a, const VXProperty& b);

  bool m_bEnabled = false;
  double m_dScaleX = 1.0;
  double m_dScaleY = 1.0;
};
