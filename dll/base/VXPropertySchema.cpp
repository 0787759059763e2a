#include "base/VXPropertySchema.h"

#include <cstring>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "gdi/AfxGdi.h"
#include "win32/MulDiv.h"
#include "win32/WinError.h"

namespace {

// The fewest bytes a stored value can take, so that a count read from
// damaged data is refused before anything is allocated for it. A text takes
// at least one byte (the shortest of the older string forms).
constexpr ULONGLONG kMinTextBytes = 1;
constexpr ULONGLONG kMinChoiceBytes = 4 + kMinTextBytes;
// An element of version 1: version, value, text, status, amount, symbol,
// face name, size, style, choice-list word, choice count, blob size.
constexpr ULONGLONG kMinElementBytes =
    2 + 32 + kMinTextBytes + 4 + 8 + kMinTextBytes + kMinTextBytes + 4 + 4 + 2 + 4 + 4;

constexpr WORD kElementVersion = 2;
constexpr WORD kSchemaVersion = 1;
constexpr WORD kChoiceListVersion = 1;

void WriteChoices(CRKFile& file, const VXPropertySchema::CChoiceArray& choices) {
  if (choices.size() > 0xFFFFFFFFu) RKTHROW(RKERR_FILE_WRITE, ERROR_INVALID_PARAMETER);
  file << static_cast<unsigned short>(kChoiceListVersion) << static_cast<unsigned int>(choices.size());
  for (const auto& item : choices) file << static_cast<unsigned int>(item.Data) << item.Text;
}

// The stored choices replace the list; what a choice does not store is reset.
void ReadChoices(CRKFile& file, VXPropertySchema::CChoiceArray& choices) {
  unsigned short listVersion = 0;
  file >> listVersion;
  const unsigned int count = file.ReadCount(kMinChoiceBytes);
  VXPropertySchema::CChoiceArray read;
  read.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    VXPropertySchema::SStringChoiceItem item;
    unsigned int data = 0;
    file >> data >> item.Text;
    item.Data = data;
    read.push_back(std::move(item));
  }
  choices.swap(read);
}

}  // namespace

// ---- the value element ------------------------------------------------------------

void VXPropertySchema::SPropertyData::Reset() {
  Value = UValue{};
  String.Empty();
  DateTime.SetStatus(COleDateTime::invalid);
  Choices.clear();
  CurrencyID.Empty();
  Blob.Clear();
}

CRKFile& operator<<(CRKFile& file, const VXPropertySchema::SPropertyData& data) {
  file << static_cast<unsigned short>(kElementVersion);
  file.Write(data.Value.Bytes, sizeof data.Value.Bytes);
  file << data.String;
  file << static_cast<int>(data.DateTime.GetStatus());
  if (data.DateTime.GetStatus() == COleDateTime::valid) file << data.DateTime.m_dt;
  file << data.Currency.m_cur.int64;
  file << data.CurrencyID;
  file << data.Font.FaceName << static_cast<int>(data.Font.Size) << static_cast<unsigned int>(data.Font.Style);
  WriteChoices(file, data.Choices);
  file << data.Blob;
  file << static_cast<int>(data.TimeZone.IsSet ? 1 : 0) << data.TimeZone.Hours << data.TimeZone.Minutes;
  return file;
}

CRKFile& operator>>(CRKFile& file, VXPropertySchema::SPropertyData& data) {
  unsigned short version = 0;
  file >> version;
  file.ReadExact(data.Value.Bytes, sizeof data.Value.Bytes);
  file >> data.String;
  int status = 0;
  file >> status;
  if (status < COleDateTime::error || status > COleDateTime::null) RKTHROW(RKERR_FILE_READ, ERROR_INVALID_DATA);
  data.DateTime.SetStatus(static_cast<COleDateTime::DateTimeStatus>(status));
  if (status == COleDateTime::valid) file >> data.DateTime.m_dt;
  file >> data.Currency.m_cur.int64;
  file >> data.CurrencyID;
  int size = 0;
  unsigned int style = 0;
  file >> data.Font.FaceName >> size >> style;
  data.Font.Size = size;
  data.Font.Style = style;
  ReadChoices(file, data.Choices);
  file >> data.Blob;
  if (version >= 2) {
    int isSet = 0;
    file >> isSet >> data.TimeZone.Hours >> data.TimeZone.Minutes;
    data.TimeZone.IsSet = isSet != 0;
  } else {
    data.TimeZone = VXPropertySchema::SPropertyData::STimeZone{};
  }
  return file;
}

// ---- the schema ---------------------------------------------------------------------

VXPropertySchema::VXPropertySchema(int id) { m_properties.ID = id; }

VXPropertySchema::VXPropertySchema(int id, LPCWSTR name, EType type, DWORD flags, DWORD options,
                                   LPCWSTR description, LPCWSTR group) {
  m_properties.ID = id;
  m_properties.Name = name;
  m_properties.Type = type;
  m_properties.Flags = flags;
  m_properties.Options = options;
  m_properties.Description = description;
  m_properties.Group = group;
}

VXPropertySchema::VXPropertySchema(const VXPropertySchema& other) : CObject(), m_properties(other.m_properties) {}

VXPropertySchema& VXPropertySchema::operator=(const VXPropertySchema& other) {
  if (this != &other) m_properties = other.m_properties;
  return *this;
}

VXPropertySchema::~VXPropertySchema() = default;

void VXPropertySchema::SetDefault(const CDataArray& defaults) {
  m_defaults = defaults;
  m_properties.Flags |= FlagHasDefault;
}

void VXPropertySchema::SetMinMaxInt(__int64 minimum, __int64 maximum) {
  m_properties.MinInt = minimum;
  m_properties.MaxInt = maximum;
  m_properties.Flags |= FlagHasMinimum | FlagHasMaximum;
}

void VXPropertySchema::SetMinMaxReal(float minimum, float maximum) {
  m_properties.MinReal = minimum;
  m_properties.MaxReal = maximum;
  m_properties.Flags |= FlagHasMinimum | FlagHasMaximum;
}

void VXPropertySchema::SetReadOnly(bool readOnly) {
  if (readOnly)
    m_properties.Options |= OptionReadOnly;
  else
    m_properties.Options &= ~static_cast<DWORD>(OptionReadOnly);
}

void VXPropertySchema::SetFlag(DWORD flag, bool on) {
  if (on)
    m_properties.Flags |= flag;
  else
    m_properties.Flags &= ~flag;
}

bool VXPropertySchema::GetDefaultStringChoice(SStringChoiceItem& item) const {
  for (const auto& choice : m_properties.Choices) {
    if (choice.IsDefault) {
      item = choice;
      return true;
    }
  }
  return false;
}

bool VXPropertySchema::GetStringChoice(DWORD data, SStringChoiceItem& item) const {
  for (const auto& choice : m_properties.Choices) {
    if (choice.Data == data) {
      item = choice;
      return true;
    }
  }
  return false;
}

bool VXPropertySchema::operator==(const VXPropertySchema& other) const {
  return m_properties.Name == other.m_properties.Name;
}

bool VXPropertySchema::operator<(const VXPropertySchema& other) const {
  if (m_properties.Order != other.m_properties.Order) return m_properties.Order < other.m_properties.Order;
  return m_properties.Name.Compare(other.m_properties.Name) < 0;
}

CRKFile& operator<<(CRKFile& file, const VXPropertySchema& schema) {
  const VXPropertySchema::SProperties& p = schema.Properties();
  if (schema.Default().size() > 0xFFFFFFFFu) RKTHROW(RKERR_FILE_WRITE, ERROR_INVALID_PARAMETER);
  file << static_cast<unsigned short>(kSchemaVersion) << static_cast<int>(p.ID) << p.Name << p.Description << p.Group
       << static_cast<int>(p.Order) << static_cast<unsigned int>(p.ExtraValue1)
       << static_cast<unsigned int>(p.ExtraValue2) << static_cast<int>(p.Type) << static_cast<unsigned int>(p.Flags)
       << static_cast<unsigned int>(p.Options) << static_cast<int>(p.Lines) << p.Extra1 << p.Extra2 << p.MinInt
       << p.MaxInt << p.MinReal << p.MaxReal;
  WriteChoices(file, p.Choices);
  file << static_cast<unsigned int>(schema.Default().size());
  for (const auto& element : schema.Default()) file << element;
  return file;
}

CRKFile& operator>>(CRKFile& file, VXPropertySchema& schema) {
  VXPropertySchema::SProperties& p = schema.m_properties;
  unsigned short version = 0;
  int id = 0, order = 0, type = 0, lines = 0;
  unsigned int extraValue1 = 0, extraValue2 = 0, flags = 0, options = 0;
  file >> version >> id >> p.Name >> p.Description >> p.Group >> order >> extraValue1 >> extraValue2 >> type >>
      flags >> options >> lines >> p.Extra1 >> p.Extra2 >> p.MinInt >> p.MaxInt >> p.MinReal >> p.MaxReal;
  p.ID = id;
  p.Order = order;
  p.ExtraValue1 = extraValue1;
  p.ExtraValue2 = extraValue2;
  p.Type = static_cast<VXPropertySchema::EType>(type);
  p.Flags = flags;
  p.Options = options;
  p.Lines = lines;
  ReadChoices(file, p.Choices);
  const unsigned int count = file.ReadCount(kMinElementBytes);
  VXPropertySchema::CDataArray defaults;
  defaults.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    defaults.emplace_back();
    file >> defaults.back();
  }
  schema.m_defaults.swap(defaults);
  return file;
}

// ---- fonts of the drawing layer ----

void VXPropertySchema::SFontDef::InitFromFont(const LOGFONTW& font, CDC* pDC) {
  WCHAR face[LF_FACESIZE];
  std::memcpy(face, font.lfFaceName, sizeof(face));
  face[LF_FACESIZE - 1] = 0;  // a record from outside may lack its end
  FaceName = face;
  HDC dc = pDC ? pDC->m_hAttribDC : ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  if (!pDC) ::ReleaseDC(nullptr, dc);
  Size = MulDiv(-font.lfHeight, 72, dpi);
  Style = 0;
  if (font.lfItalic) Style |= StyleItalic;
  if (font.lfWeight >= FW_BOLD) Style |= StyleBold;
  if (font.lfUnderline) Style |= StyleUnderline;
  if (font.lfStrikeOut) Style |= StyleStrikeOut;
}

BOOL VXPropertySchema::SFontDef::CreateFontW(CFont& font, CDC*) const {
  if (font.GetSafeHandle()) font.DeleteObject();
  LOGFONTW logFont{};
  logFont.lfHeight = Size * 10;
  const int n = FaceName.GetLength() < LF_FACESIZE - 1 ? FaceName.GetLength() : LF_FACESIZE - 1;
  std::memcpy(logFont.lfFaceName, FaceName.GetString(), static_cast<size_t>(n) * sizeof(WCHAR));
  logFont.lfItalic = (Style & StyleItalic) ? TRUE : FALSE;
  logFont.lfWeight = (Style & StyleBold) ? FW_BOLD : FW_DONTCARE;
  logFont.lfUnderline = (Style & StyleUnderline) ? TRUE : FALSE;
  logFont.lfStrikeOut = (Style & StyleStrikeOut) ? TRUE : FALSE;
  return font.CreatePointFontIndirect(&logFont, nullptr);
}
