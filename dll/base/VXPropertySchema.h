#pragma once
// A property template: the id, the dotted name, the value kind, the two flag
// words, the limits, the choices and the default values of one setting.
// Templates are shared (std::shared_ptr) by the handler's template list and
// by every property made from them. The value element that properties and
// defaults are made of is defined here too, with its stream record.
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXBlob.h"
#include "win32/Afx.h"
#include "win32/OleCurrency.h"
#include "win32/OleDateTime.h"
#include "win32/Gdi.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CDC;
class CFont;

class RKLIB_API VXPropertySchema : public CObject {
 public:
  // The value kinds; the numbers are stored and must never change. Any other
  // number is kept but has no value behaviour.
  enum EType : int {
    TypeInteger = 1,
    TypeReal = 2,
    TypeBool = 3,
    TypeString = 4,
    TypeStringB = 5,
    TypeStringC = 6,
    TypeDate = 20,
    TypeTime = 21,
    TypeDateTime = 22,
    TypeColor = 50,
    TypeCurrency = 70,
    TypePoint = 80,
    TypePointReal = 81,
    TypeRect = 82,
    TypeRectReal = 83,
    TypeSize = 84,
    TypeSizeReal = 85,
    TypeFileName = 100,
    TypePath = 101,
    TypeFont = 150,
    TypeStringChoice = 200,
    TypeStringArray = 300,
    TypeBlob = 400,
  };

  // The first flag word.
  enum EFlags : DWORD {
    FlagInternal = 0x1,
    FlagOptional = 0x2,    // parsing does not clamp to the limits
    FlagMultiSel = 0x4,    // a string choice may hold several choices
    FlagFreeChoice = 0x8,  // a single string choice may be any text
    FlagHasMinimum = 0x10,
    FlagHasMaximum = 0x20,  // for the text kinds: the maximum length
    FlagHasDefault = 0x40,
    FlagArray = 0x80,
    FlagHidden = 0x100,
  };

  // The second flag word; the bits not named here belong to the setting
  // editors and are kept as they are.
  enum EOptions : DWORD {
    OptionMultiline = 0x1,
    OptionPassword = 0x2,
    OptionReadOnly = 0x4,
    OptionBoolTrueFalse = 0x8,
    OptionBoolYesNo = 0x10,
    OptionBoolOnOff = 0x20,
    OptionFileSize = 0x800,
    OptionFileSizeWhole = 0x1000,
  };

  // One choice of a string choice, or one item of a string array.
  struct RKLIB_API SStringChoiceItem {
    DWORD Data = 0;
    CString Text;
    CString ExtraText;
    bool IsDefault = false;
    LONG Tag = -1;
    // The same choice: equal text (case-sensitive) and equal data.
    bool operator==(const SStringChoiceItem& other) const { return Data == other.Data && Text == other.Text; }
    bool operator!=(const SStringChoiceItem& other) const { return !(*this == other); }
  };
  typedef std::vector<SStringChoiceItem> CChoiceArray;

  struct RKLIB_API SFontDef {
    enum EStyle : DWORD { StyleItalic = 1, StyleBold = 2, StyleUnderline = 4, StyleStrikeOut = 8 };
    CString FaceName;
    LONG Size = 0;  // points
    DWORD Style = 0;

    // ---- fonts of the drawing layer ----
    // From a logical font: the size in points at the DC's LOGPIXELSY (the
    // screen's when pDC is null).
    void InitFromFont(const LOGFONTW& font, CDC* pDC);
    // Replaces the font's object by one of this face, size and style, made
    // by CFont::CreatePointFontIndirect for the screen (pDC is not used).
    BOOL CreateFontW(CFont& font, CDC* pDC) const;
  };

  // One value element; every field exists whatever the kind.
  struct RKLIB_API SPropertyData {
    // The zone DateTime is expressed in, as its offset from UTC: the hours
    // carry the sign, the minutes the rest (-03:30 is -3 and 30).
    struct STimeZone {
      bool IsSet = false;
      signed char Hours = 0;
      signed char Minutes = 0;
    };
    union UValue {
      __int64 Int;
      double Real;
      BYTE Bool;
      DWORD Color;
      INT Ints[4];
      FLOAT Floats[4];
      BYTE Bytes[32];
    };
    static_assert(sizeof(UValue) == 32);

    SPropertyData() { Value = UValue{}; }
    // Value zero, texts, choices and blob emptied, DateTime marked invalid;
    // the DATE, the zone, the amount and the font are kept.
    void Reset();

    UValue Value;
    CString String;
    COleDateTime DateTime;
    STimeZone TimeZone;
    COleCurrency Currency;
    CString CurrencyID;
    SFontDef Font;
    VXBlob Blob;
    CChoiceArray Choices;
  };
  typedef std::vector<SPropertyData> CDataArray;

  struct RKLIB_API SProperties {
    LONG ID = -1;
    CString Name;
    CString Description;
    CString Group;
    LONG Order = 0;
    EType Type = TypeInteger;
    DWORD Flags = 0;
    DWORD Options = 0;
    LONG Lines = -1;
    CString Extra1;
    CString Extra2;
    __int64 MinInt = 0;
    __int64 MaxInt = 0;
    double MinReal = 0;
    double MaxReal = 0;
    DWORD ExtraValue1 = 0;
    DWORD ExtraValue2 = 0xFFFFFF;
    CChoiceArray Choices;
    std::vector<CString> ExtraList;  // not streamed
  };

  explicit VXPropertySchema(int id = -1);
  VXPropertySchema(int id, LPCWSTR name, EType type, DWORD flags, DWORD options, LPCWSTR description,
                   LPCWSTR group);
  // Copies the properties record; the defaults of the target stay as they are.
  VXPropertySchema(const VXPropertySchema& other);
  VXPropertySchema& operator=(const VXPropertySchema& other);
  ~VXPropertySchema() override;

  int ID() const { return m_properties.ID; }
  SProperties& Properties() { return m_properties; }
  const SProperties& Properties() const { return m_properties; }
  const CDataArray& Default() const { return m_defaults; }

  // Also sets FlagHasDefault (for an empty list too).
  void SetDefault(const CDataArray& defaults);
  // Both set FlagHasMinimum and FlagHasMaximum.
  void SetMinMaxInt(__int64 minimum, __int64 maximum);
  void SetMinMaxReal(float minimum, float maximum);
  void SetHidden(bool hidden) { SetFlag(FlagHidden, hidden); }
  void SetOptional(bool optional) { SetFlag(FlagOptional, optional); }
  void SetReadOnly(bool readOnly);

  bool IsInternal() const { return HasFlag(FlagInternal); }
  bool IsOptional() const { return HasFlag(FlagOptional); }
  bool IsMultiSel() const { return HasFlag(FlagMultiSel); }
  bool IsFreeChoice() const { return HasFlag(FlagFreeChoice); }
  bool HasMinimum() const { return HasFlag(FlagHasMinimum); }
  bool HasMaximum() const { return HasFlag(FlagHasMaximum); }
  bool HasDefault() const { return HasFlag(FlagHasDefault); }
  bool IsArray() const { return HasFlag(FlagArray); }
  bool IsHidden() const { return HasFlag(FlagHidden); }
  bool IsMultiline() const { return (m_properties.Options & OptionMultiline) != 0; }
  bool IsPassword() const { return (m_properties.Options & OptionPassword) != 0; }
  bool IsReadOnly() const { return (m_properties.Options & OptionReadOnly) != 0; }

  // The first choice marked default; false when none.
  bool GetDefaultStringChoice(SStringChoiceItem& item) const;
  // The first choice with that data; false when none.
  bool GetStringChoice(DWORD data, SStringChoiceItem& item) const;

  // Equal names (case-sensitive); nothing else is compared.
  bool operator==(const VXPropertySchema& other) const;
  bool operator!=(const VXPropertySchema& other) const { return !(*this == other); }
  // By Order, then by name (case-sensitive).
  bool operator<(const VXPropertySchema& other) const;

  friend RKLIB_API CRKFile& operator>>(CRKFile& file, VXPropertySchema& schema);

 private:
  bool HasFlag(DWORD flag) const { return (m_properties.Flags & flag) != 0; }
  void SetFlag(DWORD flag, bool on);

  SProperties m_properties;
  CDataArray m_defaults;
};

// The element record: version word 2, the 32 value bytes, the text, the
// date (its DATE only when valid), the amount, the currency symbol, the
// font, the choices (data and text), the blob and the time zone. A record of
// version 1 has no zone. Damaged or short data throws CRKException.
RKLIB_API CRKFile& operator<<(CRKFile& file, const VXPropertySchema::SPropertyData& data);
RKLIB_API CRKFile& operator>>(CRKFile& file, VXPropertySchema::SPropertyData& data);

// The schema record (the choices lose their default mark; ExtraList is not stored).
RKLIB_API CRKFile& operator<<(CRKFile& file, const VXPropertySchema& schema);
RKLIB_API CRKFile& operator>>(CRKFile& file, VXPropertySchema& schema);
