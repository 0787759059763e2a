#pragma once
// One typed value of the settings model: a list of value elements that
// points to its shared template (the kind, flags, limits, choices and
// defaults). The typed accessors work on element 0; text conversion follows
// the process-wide locale.
//
// Properties order by their templates first (Order, name, id), then by
// value, so sorted containers of properties from several templates work.
#include <memory>
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXBlob.h"
#include "base/VXPropertySchema.h"
#include "win32/Afx.h"
#include "win32/Geometry.h"
#include "win32/GdiPlusTypes.h"
#include "win32/OleCurrency.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class RKLIB_API VXProperty : public CObject {
 public:
  typedef VXPropertySchema::SPropertyData SPropertyData;
  typedef VXPropertySchema::SStringChoiceItem SStringChoiceItem;
  typedef VXPropertySchema::SFontDef SFontDef;
  typedef VXPropertySchema::CDataArray CDataArray;
  typedef VXPropertySchema::CChoiceArray CChoiceArray;

  // Null with one reset element, or holding the template's defaults when it has them.
  explicit VXProperty(std::shared_ptr<VXPropertySchema> schema);
  VXProperty(const VXProperty& other);
  VXProperty& operator=(const VXProperty& other);
  ~VXProperty() override;

  std::shared_ptr<VXPropertySchema>& Template() { return m_template; }
  const std::shared_ptr<VXPropertySchema>& Template() const { return m_template; }
  CDataArray& Data() { return m_data; }
  const CDataArray& Data() const { return m_data; }
  // Throws std::out_of_range for an index at or beyond the element count.
  SPropertyData& DataElem(size_t index) { return m_data.at(index); }
  const SPropertyData& DataElem(size_t index) const { return m_data.at(index); }

  bool IsNull() const { return m_null || m_data.empty(); }
  // Either way leaves exactly one freshly reset element.
  void SetNull(bool null);
  bool IsModified() const { return m_modified; }
  void SetModified(bool modified) { m_modified = modified; }

  // The setters leave one element holding the value and clear the null flag.
  void SetInt(__int64 value);
  void SetReal(double value);
  void SetBool(bool value);
  void SetColor(DWORD value);
  // Alpha is dropped.
  void SetGdiPlusColor(const Gdiplus::Color& color);
  void SetAlpha(WORD alpha);
  void SetString(const CString& text);
  void SetString(LPCWSTR text);
  void SetPoint(const CPoint& point);
  void SetPoint(int x, int y);
  void SetPointF(const Gdiplus::PointF& point);
  void SetPointReal(float x, float y);
  void SetSize(const CSize& size);
  void SetSize(int cx, int cy);
  void SetSizeF(const Gdiplus::SizeF& size);
  void SetSizeReal(float cx, float cy);
  // Stored as origin and extent: left, top, width, height.
  void SetRect(const CRect& rect);
  void SetRect(int x, int y, int width, int height);
  void SetRectF(const Gdiplus::RectF& rect);
  void SetRectReal(float x, float y, float width, float height);
  void SetDateTime(const COleDateTime& value, const SPropertyData::STimeZone* timeZone);
  void SetCurrency(const COleCurrency& value, LPCWSTR currencyID);
  // Only the symbol of element 0; the null flag and the rest stay.
  void SetCurrencyID(const CString& currencyID);
  void SetFont(const SFontDef& font);
  void SetBlob(const VXBlob& blob);
  void SetStringChoice(const SStringChoiceItem& item);
  void SetStringChoices(const CChoiceArray& items);
  void SetStringArray(const CChoiceArray& items);
  void SetStringArray(const std::vector<CString>& texts);
  void SetStringArray(const CString& text);
  // The template's first choice with that data; false (no change) when none.
  bool SetStringChoiceFromData(DWORD data);

  // The getters read element 0 whatever the kind; a property without
  // elements reads as a freshly reset element.
  __int64 GetInt() const;
  double GetReal() const;
  bool GetBool() const;
  DWORD GetColor() const;
  Gdiplus::Color GetGdiPlusColor(BYTE alpha) const;
  WORD GetAlpha() const;
  const CString& GetString() const;
  CPoint GetPoint() const;
  void GetPoint(int& x, int& y) const;
  void GetPointF(Gdiplus::PointF& point) const;
  void GetPointReal(float& x, float& y) const;
  CSize GetSize() const;
  void GetSize(int& cx, int& cy) const;
  void GetSizeF(Gdiplus::SizeF& size) const;
  void GetSizeReal(float& cx, float& cy) const;
  // left, top, left + width, top + height; the other forms give the stored values.
  CRect GetRect() const;
  void GetRect(int& x, int& y, int& width, int& height) const;
  void GetRectF(Gdiplus::RectF& rect) const;
  void GetRectReal(float& x, float& y, float& width, float& height) const;
  const COleCurrency& GetCurrency() const;
  const CString& GetCurrencyID() const;
  const SFontDef& GetFont() const;
  const CChoiceArray& GetStringArray() const;
  const CChoiceArray& GetStringChoices() const;
  void GetStringArray(std::vector<CString>& texts) const;
  void GetBlob(VXBlob& blob) const;
  bool GetSelectedStringChoice(SStringChoiceItem& item) const;
  bool GetStringChoice(unsigned int index, SStringChoiceItem& item) const;
  // The lookup by text has no behaviour: always false.
  bool GetStringChoice(const CString& text, SStringChoiceItem& item) const;
  // With local set, a value with a zone is moved into the computer's zone,
  // with the offset in force at that instant.
  COleDateTime GetDateTime(bool local) const;

  // Text conversion in the process-wide locale.
  CString ToString(const SPropertyData& element, LPCWSTR pattern, LPCWSTR option) const;
  // index >= 0: that item of a string array; negative: every element,
  // joined by the list separator.
  CString ToString(LPCWSTR pattern, LPCWSTR option, int index) const;
  // Text that is not a value of the kind fails and leaves the element as it was.
  bool ParseString(LPCWSTR text, SPropertyData* element, DWORD data);
  CString FontToString(const SFontDef& font) const;

  // Null properties are never equal; the templates must be the same object.
  bool operator==(const VXProperty& other) const;
  bool operator!=(const VXProperty& other) const { return !(*this == other); }
  // A strict weak ordering: templates (Order, name, id), then null before
  // non-null, element count, then the elements by kind.
  bool operator<(const VXProperty& other) const;

  friend RKLIB_API CRKFile& operator<<(CRKFile& file, const VXProperty& property);
  friend RKLIB_API CRKFile& operator>>(CRKFile& file, VXProperty& property);

 protected:
  // count elements (at least 1), all reset.
  void Init(size_t count);
  CString LimitString(LPCWSTR text) const;
  bool ParseList(LPCWSTR text, int count, INT* values, const __int64* minimum, const __int64* maximum) const;
  bool ParseList(LPCWSTR text, int count, FLOAT* values, const double* minimum, const double* maximum) const;
  // The amount nearest the double within the currency's range, in ten-thousandths.
  static void DoubleToCurrency(double value, COleCurrency& currency);

 private:
  // Element 0 for the getters: a reset element when there is none.
  const SPropertyData& First() const;
  // SetNull(false) and element 0.
  SPropertyData& Fresh();
  VXPropertySchema::EType Kind() const;
  // The element's value moved from its zone into the computer's, with the
  // offset (minutes) in force at that instant.
  static COleDateTime LocalDateTime(const SPropertyData& element, int* offsetMinutes);

  CDataArray m_data;
  std::shared_ptr<VXPropertySchema> m_template;
  bool m_null = true;
  bool m_modified = false;
};

// The property record: version word 1, the null flag, the element count and
// the element records. Reading clears the modified flag and keeps the template.
RKLIB_API CRKFile& operator<<(CRKFile& file, const VXProperty& property);
RKLIB_API CRKFile& operator>>(CRKFile& file, VXProperty& property);
