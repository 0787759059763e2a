#pragma once
// One metadata template: a named set of changes (tag values, marks, a
// location, rating and label) applied to many files at once, and its
// binary stream. Tag and category ids are local to a database, so the
// stream also carries tag keys and category paths, through which a
// template written in one database is read into another.
#include <vector>

#include "base/VXLangString.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;

class RKENGINE_API VXMDTemplate {
 public:
  struct RKENGINE_API SDataItem {
    // What an item changes; the value is stored.
    enum EType : int {
      eTypeNone = 0,
      eTypeRating = 1,
      eTypeLabel = 2,
      eTypeFlag = 3,
      eTypeDotRed = 4,
      eTypeDotGreen = 5,
      eTypeDotBlue = 6,
      eTypePinRed = 7,
      eTypePinGreen = 8,
      eTypePinBlue = 9,
      eTypeBookmark = 30,
      eTypeTagValue = 55,
      eTypeCategories = 60,
      eTypeGeoLocation = 70,
    };
    // Mode bits.
    enum : UINT {
      eModeOnlyEmpty = 0x1,        // only files without a value for the tag
      eModeRemove = 0x2,           // remove the tag's values
      eModeAdd = 0x4,              // add to the existing values
      eModeLocationCoords = 0x400, // automatic location: the coordinates too
    };

    SDataItem();
    // Kind, mode, tag, numbers 0, empty lists, separator ";".
    void Reset();

    EType Type = eTypeNone;
    UINT Mode = 0;
    UINT TagOid = 0;
    // Rating, flag, dot, pin and bookmark values.
    int Number = 0;
    // The label's name; the location's name (empty: chosen automatically).
    CString Text;
    // Kept through the stream; nothing reads it.
    UINT Number2 = 0;
    // Separator characters splitting a list tag's values.
    CString Separator;
    // One entry per language; a text may hold variables.
    std::vector<VXLangString> Values;
    std::vector<UINT> GroupOids;
  };
  using CData = std::vector<SDataItem>;

  static constexpr WORD kStreamVersion = 3;

  // Null gives an empty id.
  explicit VXMDTemplate(LPCWSTR id = nullptr);
  VXMDTemplate(const VXMDTemplate& other);
  VXMDTemplate& operator=(const VXMDTemplate& other);
  virtual ~VXMDTemplate();

  // By name, in the locale's collation.
  bool operator<(const VXMDTemplate& other) const;

  // One item per kind except tag values: an item of a kind already held
  // replaces the first of them (moved to the end); tag value items are
  // always appended.
  void SetItem(const SDataItem& item);
  // The first item of the kind (for tag values, of the tag too); the end
  // of the list when there is none.
  bool GetItem(CData::iterator& position, SDataItem::EType type, UINT tagOid);
  bool GetItem(CData::const_iterator& position, SDataItem::EType type, UINT tagOid) const;
  bool DeleteItem(SDataItem::EType type, UINT tagOid);
  // The tags of the tag value items in item order; true when there is one.
  bool GetTagOids(std::vector<UINT>& tagOids) const;

  // Stream errors throw CRKException; otherwise true. The engine gives tag
  // keys and category paths on writing and resolves them on reading; a
  // tag value item whose key is unknown, and category paths naming no
  // category, are dropped.
  bool Store(CRKEngine5* engine, CRKFile& file) const;
  bool Load(CRKEngine5* engine, CRKFile& file);

  CString& ID() { return m_id; }
  const CString& ID() const { return m_id; }
  CString& Name() { return m_name; }
  const CString& Name() const { return m_name; }
  CString& Desc() { return m_desc; }
  const CString& Desc() const { return m_desc; }
  CData& Data() { return m_data; }
  const CData& Data() const { return m_data; }

 private:
  CString m_id;
  CString m_name;
  CString m_desc;
  CData m_data;
};
