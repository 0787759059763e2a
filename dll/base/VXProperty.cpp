#include "base/VXProperty.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"
#include "win32/WinError.h"

namespace {

typedef VXPropertySchema::SPropertyData SPropertyData;
typedef VXPropertySchema::EType EType;

constexpr WORD kPropertyVersion = 1;
// The fewest bytes of a stored element (one of version 1 with the shortest texts).
constexpr ULONGLONG kMinElementRecordBytes = 67;

// -1, 0 or 1.
template <typename T>
int Cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Reals in a total order: NaN after every number, all NaNs alike.
template <typename T>
int CmpReal(T a, T b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return Cmp(a, b);
}

// A rect is stored as origin and extent; its corners are their 32-bit sum
// (and the extent the corners' difference) as Windows computes them: wrapped
// in two's complement, never overflowing. Wrapping rather than saturating
// keeps the round trip exact: a stored rect read and stored again keeps the
// record's values, extreme ones too.
INT WrappedSum(INT a, INT b) { return static_cast<INT>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
INT WrappedDifference(INT a, INT b) { return static_cast<INT>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

int CmpText(const CString& a, const CString& b) {
  const int c = a.Compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsText(EType kind) {
  return kind == VXPropertySchema::TypeString || kind == VXPropertySchema::TypeStringB ||
         kind == VXPropertySchema::TypeStringC || kind == VXPropertySchema::TypeFileName ||
         kind == VXPropertySchema::TypePath;
}

// The number of 32-bit integers or floats of a geometric kind (0 for others).
int IntComponents(EType kind) {
  switch (kind) {
    case VXPropertySchema::TypePoint:
    case VXPropertySchema::TypeSize:
      return 2;
    case VXPropertySchema::TypeRect:
      return 4;
    default:
      return 0;
  }
}
int FloatComponents(EType kind) {
  switch (kind) {
    case VXPropertySchema::TypePointReal:
    case VXPropertySchema::TypeSizeReal:
      return 2;
    case VXPropertySchema::TypeRectReal:
      return 4;
    default:
      return 0;
  }
}

// Date-time values: valid ones by time, then the others by status.
int CmpDateTime(const COleDateTime& a, const COleDateTime& b) {
  const bool va = a.GetStatus() == COleDateTime::valid, vb = b.GetStatus() == COleDateTime::valid;
  if (va && vb) return a < b ? -1 : (b < a ? 1 : 0);
  if (va != vb) return va ? -1 : 1;
  return Cmp(static_cast<int>(a.GetStatus()), static_cast<int>(b.GetStatus()));
}

bool EqualDateTime(const COleDateTime& a, const COleDateTime& b) {
  if (a.GetStatus() != b.GetStatus()) return false;
  if (a.GetStatus() == COleDateTime::null) return true;
  if (a.GetStatus() != COleDateTime::valid) return false;
  const COleDateTimeSpan difference = a - b;
  return difference.GetStatus() == COleDateTimeSpan::valid && std::fabs(difference.m_span) < 0.5 / 86400.0;
}

bool EqualChoices(const VXPropertySchema::CChoiceArray& a, const VXPropertySchema::CChoiceArray& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool EqualElement(EType kind, const SPropertyData& a, const SPropertyData& b) {
  if (const int n = IntComponents(kind)) {
    for (int i = 0; i < n; ++i)
      if (a.Value.Ints[i] != b.Value.Ints[i]) return false;
    return true;
  }
  if (const int n = FloatComponents(kind)) {
    for (int i = 0; i < n; ++i)
      if (!(a.Value.Floats[i] == b.Value.Floats[i])) return false;
    return true;
  }
  if (IsText(kind)) return a.String == b.String;
  switch (kind) {
    case VXPropertySchema::TypeInteger:
      return a.Value.Int == b.Value.Int;
    case VXPropertySchema::TypeReal:
      return a.Value.Real == b.Value.Real;
    case VXPropertySchema::TypeBool:
      return a.Value.Bool == b.Value.Bool;
    case VXPropertySchema::TypeDate:
      return a.DateTime.GetYear() == b.DateTime.GetYear() && a.DateTime.GetMonth() == b.DateTime.GetMonth() &&
             a.DateTime.GetDay() == b.DateTime.GetDay();
    case VXPropertySchema::TypeTime:
      return a.DateTime.GetHour() == b.DateTime.GetHour() && a.DateTime.GetMinute() == b.DateTime.GetMinute() &&
             a.DateTime.GetSecond() == b.DateTime.GetSecond();
    case VXPropertySchema::TypeDateTime:
      return EqualDateTime(a.DateTime, b.DateTime);
    case VXPropertySchema::TypeColor:
      return a.Value.Color == b.Value.Color;
    case VXPropertySchema::TypeCurrency:
      return a.CurrencyID == b.CurrencyID && a.Currency.m_cur.int64 == b.Currency.m_cur.int64;
    case VXPropertySchema::TypeFont:
      return a.Font.FaceName == b.Font.FaceName && a.Font.Size == b.Font.Size && a.Font.Style == b.Font.Style;
    case VXPropertySchema::TypeStringChoice:
    case VXPropertySchema::TypeStringArray:
      return EqualChoices(a.Choices, b.Choices);
    case VXPropertySchema::TypeBlob:
      return a.Blob == b.Blob;
    default:
      return false;
  }
}

int CmpElement(EType kind, const SPropertyData& a, const SPropertyData& b) {
  if (const int n = IntComponents(kind)) {
    for (int i = 0; i < n; ++i)
      if (const int c = Cmp(a.Value.Ints[i], b.Value.Ints[i])) return c;
    return 0;
  }
  if (const int n = FloatComponents(kind)) {
    for (int i = 0; i < n; ++i)
      if (const int c = CmpReal(a.Value.Floats[i], b.Value.Floats[i])) return c;
    return 0;
  }
  if (IsText(kind)) return CmpText(a.String, b.String);
  switch (kind) {
    case VXPropertySchema::TypeInteger:
      return Cmp(a.Value.Int, b.Value.Int);
    case VXPropertySchema::TypeReal:
      return CmpReal(a.Value.Real, b.Value.Real);
    case VXPropertySchema::TypeBool:
      return Cmp(a.Value.Bool, b.Value.Bool);
    case VXPropertySchema::TypeDate: {
      const int ka[] = {a.DateTime.GetYear(), a.DateTime.GetMonth(), a.DateTime.GetDay()};
      const int kb[] = {b.DateTime.GetYear(), b.DateTime.GetMonth(), b.DateTime.GetDay()};
      for (int i = 0; i < 3; ++i)
        if (const int c = Cmp(ka[i], kb[i])) return c;
      return 0;
    }
    case VXPropertySchema::TypeTime: {
      const int ka[] = {a.DateTime.GetHour(), a.DateTime.GetMinute(), a.DateTime.GetSecond()};
      const int kb[] = {b.DateTime.GetHour(), b.DateTime.GetMinute(), b.DateTime.GetSecond()};
      for (int i = 0; i < 3; ++i)
        if (const int c = Cmp(ka[i], kb[i])) return c;
      return 0;
    }
    case VXPropertySchema::TypeDateTime:
      return CmpDateTime(a.DateTime, b.DateTime);
    case VXPropertySchema::TypeColor:
      return Cmp(a.Value.Color, b.Value.Color);
    case VXPropertySchema::TypeCurrency:
      if (const int c = CmpText(a.CurrencyID, b.CurrencyID)) return c;
      return Cmp(a.Currency.m_cur.int64, b.Currency.m_cur.int64);
    case VXPropertySchema::TypeFont:
      if (const int c = CmpText(a.Font.FaceName, b.Font.FaceName)) return c;
      return Cmp(a.Font.Size, b.Font.Size);
    case VXPropertySchema::TypeStringChoice:
    case VXPropertySchema::TypeStringArray: {
      if (const int c = Cmp(a.Choices.size(), b.Choices.size())) return c;
      for (size_t i = 0; i < a.Choices.size(); ++i) {
        if (const int c = CmpText(a.Choices[i].Text, b.Choices[i].Text)) return c;
        if (const int c = Cmp(a.Choices[i].Data, b.Choices[i].Data)) return c;
      }
      return 0;
    }
    case VXPropertySchema::TypeBlob:
      return Cmp(a.Blob.Size(), b.Blob.Size());
    default:
      return 0;
  }
}

// Templates: none first, then by Order, name and id; distinct templates
// alike in all three by their addresses, so that they never mix.
int CmpTemplate(const VXPropertySchema* a, const VXPropertySchema* b) {
  if (a == b) return 0;
  if (!a || !b) return a ? 1 : -1;
  if (*a < *b) return -1;
  if (*b < *a) return 1;
  if (const int c = Cmp(a->ID(), b->ID())) return c;
  return std::less<const VXPropertySchema*>()(a, b) ? -1 : 1;
}

// The zone's offset from UTC in minutes; the hours carry the sign.
int ZoneMinutes(const SPropertyData::STimeZone& zone) {
  const int minutes = zone.Hours < 0 ? -std::abs(static_cast<int>(zone.Minutes)) : zone.Minutes;
  return zone.Hours * 60 + minutes;
}

// The computer's offset from UTC now, for instants the zone rules cannot convert.
int CurrentOffsetMinutes() {
  TIME_ZONE_INFORMATION tzi{};
  const DWORD id = GetTimeZoneInformation(&tzi);
  if (id == TIME_ZONE_ID_INVALID) return 0;
  return id == TIME_ZONE_ID_DAYLIGHT ? -(tzi.Bias + tzi.DaylightBias) : -tzi.Bias;
}

// The computer's offset from UTC in force at that UTC instant.
int OffsetMinutesAt(const COleDateTime& utc) {
  SYSTEMTIME universal{}, local{};
  if (!utc.GetAsSystemTime(universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return CurrentOffsetMinutes();
  const COleDateTimeSpan offset = COleDateTime(local) - COleDateTime(universal);
  if (offset.GetStatus() != COleDateTimeSpan::valid) return CurrentOffsetMinutes();
  return static_cast<int>(std::lround(offset.m_span * 1440.0));
}

// The value moved from its stored zone into the computer's, and the offset it is then in.
COleDateTime ToLocal(const SPropertyData& element, int* offsetMinutes) {
  const COleDateTime& value = element.DateTime;
  const int zone = ZoneMinutes(element.TimeZone);
  const COleDateTime utc = value - COleDateTimeSpan(zone / 1440.0);
  const int local = OffsetMinutesAt(utc);
  if (offsetMinutes) *offsetMinutes = local;
  return value + COleDateTimeSpan((local - zone) / 1440.0);
}

const SPropertyData& EmptyElement() {
  static const SPropertyData empty = [] {
    SPropertyData e;
    e.Reset();
    return e;
  }();
  return empty;
}

}  // namespace

// ---- construction and state ------------------------------------------------------

VXProperty::VXProperty(std::shared_ptr<VXPropertySchema> schema) : m_template(std::move(schema)) {
  SetNull(true);
  if (m_template && m_template->HasDefault()) {
    m_data = m_template->Default();
    m_null = false;
  }
}

VXProperty::VXProperty(const VXProperty& other)
    : CObject(),
      m_data(other.m_data),
      m_template(other.m_template),
      m_null(other.m_null),
      m_modified(other.m_modified) {}

VXProperty& VXProperty::operator=(const VXProperty& other) {
  if (this != &other) {
    m_data = other.m_data;
    m_template = other.m_template;
    m_null = other.m_null;
    m_modified = other.m_modified;
  }
  return *this;
}

VXProperty::~VXProperty() = default;

void VXProperty::SetNull(bool null) {
  m_null = null;
  Init(1);
}

void VXProperty::Init(size_t count) {
  m_data.resize(count == 0 ? 1 : count);
  for (SPropertyData& element : m_data) element.Reset();
}

VXPropertySchema::EType VXProperty::Kind() const {
  return m_template ? m_template->Properties().Type : static_cast<EType>(0);
}

const SPropertyData& VXProperty::First() const { return m_data.empty() ? EmptyElement() : m_data.front(); }

SPropertyData& VXProperty::Fresh() {
  SetNull(false);
  return m_data.front();
}

// ---- setters ----------------------------------------------------------------------

void VXProperty::SetInt(__int64 value) { Fresh().Value.Int = value; }
void VXProperty::SetReal(double value) { Fresh().Value.Real = value; }
void VXProperty::SetBool(bool value) { Fresh().Value.Bool = value ? 1 : 0; }
void VXProperty::SetColor(DWORD value) { Fresh().Value.Color = value; }
void VXProperty::SetGdiPlusColor(const Gdiplus::Color& color) { SetColor(color.ToCOLORREF()); }
void VXProperty::SetAlpha(WORD alpha) { Fresh().Value.Int = alpha; }
void VXProperty::SetString(const CString& text) { Fresh().String = text; }
void VXProperty::SetString(LPCWSTR text) { Fresh().String = text ? CString(text) : CString(); }

void VXProperty::SetPoint(int x, int y) {
  SPropertyData& e = Fresh();
  e.Value.Ints[0] = x;
  e.Value.Ints[1] = y;
}
void VXProperty::SetPoint(const CPoint& point) { SetPoint(point.x, point.y); }
void VXProperty::SetPointReal(float x, float y) {
  SPropertyData& e = Fresh();
  e.Value.Floats[0] = x;
  e.Value.Floats[1] = y;
}
void VXProperty::SetPointF(const Gdiplus::PointF& point) { SetPointReal(point.X, point.Y); }
void VXProperty::SetSize(int cx, int cy) { SetPoint(cx, cy); }
void VXProperty::SetSize(const CSize& size) { SetPoint(size.cx, size.cy); }
void VXProperty::SetSizeReal(float cx, float cy) { SetPointReal(cx, cy); }
void VXProperty::SetSizeF(const Gdiplus::SizeF& size) { SetPointReal(size.Width, size.Height); }

void VXProperty::SetRect(int x, int y, int width, int height) {
  SPropertyData& e = Fresh();
  e.Value.Ints[0] = x;
  e.Value.Ints[1] = y;
  e.Value.Ints[2] = width;
  e.Value.Ints[3] = height;
}
void VXProperty::SetRect(const CRect& rect) {
  SetRect(rect.left, rect.top, WrappedDifference(rect.right, rect.left), WrappedDifference(rect.bottom, rect.top));
}
void VXProperty::SetRectReal(float x, float y, float width, float height) {
  SPropertyData& e = Fresh();
  e.Value.Floats[0] = x;
  e.Value.Floats[1] = y;
  e.Value.Floats[2] = width;
  e.Value.Floats[3] = height;
}
void VXProperty::SetRectF(const Gdiplus::RectF& rect) { SetRectReal(rect.X, rect.Y, rect.Width, rect.Height); }

void VXProperty::SetDateTime(const COleDateTime& value, const SPropertyData::STimeZone* timeZone) {
  SPropertyData& e = Fresh();
  e.DateTime = value;
  e.TimeZone = timeZone ? *timeZone : SPropertyData::STimeZone{};
}

void VXProperty::SetCurrency(const COleCurrency& value, LPCWSTR currencyID) {
  SPropertyData& e = Fresh();
  e.Currency = value;
  if (currencyID) e.CurrencyID = currencyID;
}

void VXProperty::SetCurrencyID(const CString& currencyID) {
  if (m_data.empty()) m_data.emplace_back();
  m_data.front().CurrencyID = currencyID;
}

void VXProperty::SetFont(const SFontDef& font) { Fresh().Font = font; }
void VXProperty::SetBlob(const VXBlob& blob) { Fresh().Blob = blob; }
void VXProperty::SetStringChoice(const SStringChoiceItem& item) { Fresh().Choices.assign(1, item); }
void VXProperty::SetStringChoices(const CChoiceArray& items) { Fresh().Choices = items; }
void VXProperty::SetStringArray(const CChoiceArray& items) { Fresh().Choices = items; }

void VXProperty::SetStringArray(const std::vector<CString>& texts) {
  CChoiceArray items(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) items[i].Text = texts[i];
  Fresh().Choices.swap(items);
}

void VXProperty::SetStringArray(const CString& text) { SetStringArray(std::vector<CString>{text}); }

bool VXProperty::SetStringChoiceFromData(DWORD data) {
  SStringChoiceItem item;
  if (!m_template || !m_template->GetStringChoice(data, item)) return false;
  SetStringChoice(item);
  return true;
}

// ---- getters ----------------------------------------------------------------------

__int64 VXProperty::GetInt() const { return First().Value.Int; }
double VXProperty::GetReal() const { return First().Value.Real; }
bool VXProperty::GetBool() const { return First().Value.Bool != 0; }
DWORD VXProperty::GetColor() const { return First().Value.Color; }

Gdiplus::Color VXProperty::GetGdiPlusColor(BYTE alpha) const {
  const DWORD c = GetColor();
  return Gdiplus::Color(alpha, GetRValue(c), GetGValue(c), GetBValue(c));
}

WORD VXProperty::GetAlpha() const { return static_cast<WORD>(First().Value.Int & 0xFFFF); }
const CString& VXProperty::GetString() const { return First().String; }

CPoint VXProperty::GetPoint() const { return CPoint(First().Value.Ints[0], First().Value.Ints[1]); }
void VXProperty::GetPoint(int& x, int& y) const {
  x = First().Value.Ints[0];
  y = First().Value.Ints[1];
}
void VXProperty::GetPointF(Gdiplus::PointF& point) const { GetPointReal(point.X, point.Y); }
void VXProperty::GetPointReal(float& x, float& y) const {
  x = First().Value.Floats[0];
  y = First().Value.Floats[1];
}
CSize VXProperty::GetSize() const { return CSize(First().Value.Ints[0], First().Value.Ints[1]); }
void VXProperty::GetSize(int& cx, int& cy) const { GetPoint(cx, cy); }
void VXProperty::GetSizeF(Gdiplus::SizeF& size) const { GetPointReal(size.Width, size.Height); }
void VXProperty::GetSizeReal(float& cx, float& cy) const { GetPointReal(cx, cy); }

CRect VXProperty::GetRect() const {
  const INT* v = First().Value.Ints;
  return CRect(v[0], v[1], WrappedSum(v[0], v[2]), WrappedSum(v[1], v[3]));
}
void VXProperty::GetRect(int& x, int& y, int& width, int& height) const {
  const INT* v = First().Value.Ints;
  x = v[0];
  y = v[1];
  width = v[2];
  height = v[3];
}
void VXProperty::GetRectF(Gdiplus::RectF& rect) const { GetRectReal(rect.X, rect.Y, rect.Width, rect.Height); }
void VXProperty::GetRectReal(float& x, float& y, float& width, float& height) const {
  const FLOAT* v = First().Value.Floats;
  x = v[0];
  y = v[1];
  width = v[2];
  height = v[3];
}

const COleCurrency& VXProperty::GetCurrency() const { return First().Currency; }
const CString& VXProperty::GetCurrencyID() const { return First().CurrencyID; }
const VXProperty::SFontDef& VXProperty::GetFont() const { return First().Font; }
const VXProperty::CChoiceArray& VXProperty::GetStringArray() const { return First().Choices; }
const VXProperty::CChoiceArray& VXProperty::GetStringChoices() const { return First().Choices; }

void VXProperty::GetStringArray(std::vector<CString>& texts) const {
  texts.clear();
  for (const auto& item : First().Choices) texts.push_back(item.Text);
}

void VXProperty::GetBlob(VXBlob& blob) const {
  blob.Clear();
  if (!IsNull()) blob = m_data.front().Blob;
}

bool VXProperty::GetSelectedStringChoice(SStringChoiceItem& item) const {
  item = SStringChoiceItem();
  const CChoiceArray& choices = First().Choices;
  if (choices.empty()) return false;
  item = choices.front();
  return true;
}

bool VXProperty::GetStringChoice(unsigned int index, SStringChoiceItem& item) const {
  const CChoiceArray& choices = First().Choices;
  if (index >= choices.size()) return false;
  item = choices[index];
  return true;
}

bool VXProperty::GetStringChoice(const CString& /*text*/, SStringChoiceItem& /*item*/) const { return false; }

COleDateTime VXProperty::GetDateTime(bool local) const {
  const SPropertyData& e = First();
  if (!local || !e.TimeZone.IsSet || e.DateTime.GetStatus() != COleDateTime::valid) return e.DateTime;
  return ToLocal(e, nullptr);
}

COleDateTime VXProperty::LocalDateTime(const SPropertyData& element, int* offsetMinutes) {
  return ToLocal(element, offsetMinutes);
}

// ---- comparison -------------------------------------------------------------------

bool VXProperty::operator==(const VXProperty& other) const {
  if (IsNull() || other.IsNull()) return false;
  if (m_template.get() != other.m_template.get()) return false;
  if (m_data.size() != other.m_data.size()) return false;
  const EType kind = Kind();
  for (size_t i = 0; i < m_data.size(); ++i)
    if (!EqualElement(kind, m_data[i], other.m_data[i])) return false;
  return true;
}

bool VXProperty::operator<(const VXProperty& other) const {
  if (const int c = CmpTemplate(m_template.get(), other.m_template.get())) return c < 0;
  if (IsNull() != other.IsNull()) return IsNull();
  if (IsNull()) return false;
  if (m_data.size() != other.m_data.size()) return m_data.size() < other.m_data.size();
  const EType kind = Kind();
  for (size_t i = 0; i < m_data.size(); ++i)
    if (const int c = CmpElement(kind, m_data[i], other.m_data[i])) return c < 0;
  return false;
}

// ---- the property record ------------------------------------------------------------

CRKFile& operator<<(CRKFile& file, const VXProperty& property) {
  const VXProperty::CDataArray& data = property.Data();
  if (data.size() > 0xFFFFFFFFu) RKTHROW(RKERR_FILE_WRITE, ERROR_INVALID_PARAMETER);
  file << static_cast<unsigned short>(kPropertyVersion) << property.m_null << static_cast<unsigned int>(data.size());
  for (const auto& element : data) file << element;
  return file;
}

// Read whole before anything changes: a damaged record leaves the property as it was.
CRKFile& operator>>(CRKFile& file, VXProperty& property) {
  unsigned short version = 0;
  bool null = false;
  file >> version >> null;
  const unsigned int count = file.ReadCount(kMinElementRecordBytes);
  VXProperty::CDataArray data;
  data.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    data.emplace_back();
    file >> data.back();
  }
  property.m_data.swap(data);
  property.m_null = null;
  property.m_modified = false;
  return file;
}
