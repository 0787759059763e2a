// The EXIF object: fields by their EXIF keys through the SDK, dates in the
// EXIF's text form, and the GPS block.
#include "imaging/VXPIPEXIF.h"

#include <cstdio>
#include <vector>

#include "imgsdk/ImagingMeta.h"
#include "imaging/VXPIP.h"
#include "win32/TextConv.h"

namespace img = plat::img;

// Sets the numbers to zero, so after GetGPSInfo a tag absent from the file reads as 0 and cannot
// be told from a stored 0.
void VXPIPEXIF::SGPSData::Reset() {
  // SetGPSVersion needs four dotted numbers, so a record that was only reset already carries a
  // version that can be written.
  m_strVersion = u"2.2.0.0";
  m_dLatitudeDegrees = m_dLatitudeMinutes = m_dLatitudeSeconds = 0;
  m_dLongitudeDegrees = m_dLongitudeMinutes = m_dLongitudeSeconds = 0;
  m_nAltitudeRef = 0;
  m_dAltitude = 0;
  // These hold signed decimal degrees worked out by GetGPSInfo; SetGPSInfo does not write them.
  m_dLatitude = m_dLongitude = 0;
  m_dTimeStampHours = m_dTimeStampMinutes = m_dTimeStampSeconds = 0;
  m_strSatellites.Empty();
  m_strStatus.Empty();
  m_strMeasureMode.Empty();
  m_dDOP = 0;
  m_strSpeedRef.Empty();
  m_dSpeed = 0;
  m_strTrackRef.Empty();
  m_dTrack = 0;
  m_strImgDirectionRef.Empty();
  m_dImgDirection = 0;
  m_strMapDatum.Empty();
  m_dDestLatitudeDegrees = m_dDestLatitudeMinutes = m_dDestLatitudeSeconds = 0;
  m_dDestLongitudeDegrees = m_dDestLongitudeMinutes = m_dDestLongitudeSeconds = 0;
  m_strDestBearingRef.Empty();
  m_dDestBearing = 0;
  m_strDestDistanceRef.Empty();
  m_dDestDistance = 0;
  m_ProcessingMethod.Clear();
  m_AreaInformation.Clear();
  m_strDateStamp.Empty();
  m_nDifferential = 0;
}

// Takes over the handle, which the destructor will destroy; the image pointer is only stored.
// Assign releases the old handle first, so m_nHandle must already be zero when the body runs.
VXPIPEXIF::VXPIPEXIF(VXPIP* image, ULONG handle) : m_pImage(image) { Assign(handle); }

VXPIPEXIF::~VXPIPEXIF() { Delete(); }

// Starts empty metadata. The old handle is released first, so its fields are gone even when
// NewMeta returns 0 and this fails.
bool VXPIPEXIF::Create() {
  Delete();
  m_nHandle = img::NewMeta(img::MetaKind::EXIF);
  return m_nHandle != 0;
}

void VXPIPEXIF::Delete() {
  if (m_nHandle) img::DestroyMeta(m_nHandle);
  // Zeroing the handle lets Create, Assign and the destructor all call Delete without destroying
  // the same metadata twice.
  m_nHandle = 0;
}

// Takes ownership of the handle, so no other object may destroy it. Do not pass the handle already
// held: Delete would destroy it before it is stored again. Passing 0 just lets go of the current
// metadata.
void VXPIPEXIF::Assign(ULONG handle) {
  Delete();
  m_nHandle = handle;
}

// ---- access by key

bool VXPIPEXIF::GetText(const char* key, CString& text) {
  // Emptied up front so that a failed read does not leave the caller's old text behind;
  // GetMakeAndModel and GetGPSInfo, which ignore the result, rely on this.
  text.Empty();
  return img::GetExifText(m_nHandle, key, text) == 1;
}

bool VXPIPEXIF::SetText(const char* key, const CString& text) { return img::SetExifText(m_nHandle, key, text) == 1; }

bool VXPIPEXIF::GetDate(const char* key, COleDateTime& date) {
  CString text;
  // When the tag is missing, the date is left as it was; when its text is malformed, StringToODT
  // marks it invalid. Callers must go by the return value.
  return GetText(key, text) && StringToODT(text.GetString(), date);
}

bool VXPIPEXIF::SetDate(const char* key, const COleDateTime& date) {
  CString text;
  // An invalid date stops here, before SetText, so the tag keeps its earlier value.
  return StringFromODT(date, text) && SetText(key, text);
}

bool VXPIPEXIF::GetNumbers(const char* key, double* values, size_t count) {
  std::vector<double> numbers;
  // Too few numbers count as failure, extra ones are ignored. Nothing is copied before this test,
  // so on failure the caller's values stay as they were, and GetGPSInfo relies on that to keep its
  // zeros.
  if (img::GetExifNumbers(m_nHandle, key, numbers) != 1 || numbers.size() < count) return false;
  for (size_t i = 0; i < count; ++i) values[i] = numbers[i];
  return true;
}

bool VXPIPEXIF::SetNumbers(const char* key, const double* values, size_t count) {
  return img::SetExifNumbers(m_nHandle, key, std::vector<double>(values, values + count)) == 1;
}

bool VXPIPEXIF::GetBytes(const char* key, VXBlob& bytes) {
  bytes.Clear();
  std::vector<BYTE> data;
  if (img::GetExifBytes(m_nHandle, key, data) != 1) return false;
  // A tag that is present but empty still returns true, with the blob left cleared.
  if (!data.empty()) bytes.Create(UINT(data.size()), data.data());
  return true;
}

bool VXPIPEXIF::SetBytes(const char* key, const VXBlob& bytes) {
  return img::SetExifBytes(m_nHandle, key, bytes.Buffer(), bytes.Size()) == 1;
}

// ---- dates

bool VXPIPEXIF::GetDateTime(COleDateTime& date) { return GetDate("Exif.Image.DateTime", date); }
bool VXPIPEXIF::GetDateTimeDigitized(COleDateTime& date) { return GetDate("Exif.Photo.DateTimeDigitized", date); }
bool VXPIPEXIF::GetDateTimeOriginal(COleDateTime& date) { return GetDate("Exif.Photo.DateTimeOriginal", date); }
bool VXPIPEXIF::SetDateTime(const COleDateTime& date) { return SetDate("Exif.Image.DateTime", date); }
bool VXPIPEXIF::SetDateTimeDigitized(const COleDateTime& date) {
  return SetDate("Exif.Photo.DateTimeDigitized", date);
}
bool VXPIPEXIF::SetDateTimeOriginal(const COleDateTime& date) { return SetDate("Exif.Photo.DateTimeOriginal", date); }

bool VXPIPEXIF::GetTimestamp(COleDateTime& date) {
  // The first date that parses wins, so a malformed DateTimeOriginal also falls through to the
  // next tag. DateTime comes last because by the EXIF standard it tells when the file was changed,
  // not when the picture was taken.
  return GetDateTimeOriginal(date) || GetDateTimeDigitized(date) || GetDateTime(date);
}

bool VXPIPEXIF::StringToODT(const char16_t* text, COleDateTime& date) {
  // Set first, so that each early return below leaves the date invalid.
  date.SetStatus(COleDateTime::invalid);
  // Must come before the string_view, which would read through a null pointer.
  if (!text) return false;
  const std::u16string_view view(text);
  // Exactly the length of "2004:07:09 18:30:05"; a date without a time or with trailing text is
  // refused.
  if (view.size() != 19) return false;
  const std::string narrow = plat::ToUtf8(view);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(narrow.c_str(), "%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
    return false;
  // Catches "0000:00:00 00:00:00", which has the right length and six numbers but names no day.
  if (year <= 0 || month <= 0 || day <= 0 || hour < 0 || minute < 0 || second < 0) return false;
  COleDateTime value;
  if (value.SetDateTime(year, month, day, hour, minute, second) != 0) return false;
  // A day the month lacks would roll over elsewhere; only an exact round trip counts.
  if (value.GetYear() != year || value.GetMonth() != month || value.GetDay() != day || value.GetHour() != hour ||
      value.GetMinute() != minute || value.GetSecond() != second)
    return false;
  date = value;
  return date.GetStatus() == COleDateTime::valid;
}

bool VXPIPEXIF::StringFromODT(const COleDateTime& date, CString& text) {
  text.Empty();
  if (date.GetStatus() != COleDateTime::valid) return false;
  // Zero padding keeps the text at 19 characters for years up to 9999, the length StringToODT
  // insists on: 9 July 2004, 18:30:05 gives "2004:07:09 18:30:05".
  text.Format(u"%04d:%02d:%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(),
              date.GetMinute(), date.GetSecond());
  return true;
}

// ---- picture fields

bool VXPIPEXIF::GetOrientation(short& orientation) {
  double value = 0;
  if (!GetNumbers("Exif.Image.Orientation", &value, 1)) return false;
  orientation = short(value);
  return true;
}

bool VXPIPEXIF::GetOrientation(EOrientation& orientation) {
  // The default stands when the tag is missing, so unlike the short overload this one always sets
  // its argument.
  orientation = eOrientationNormal;
  short value = 0;
  if (!GetOrientation(value)) return false;
  // The file's number is cast as it stands and may match no enumerator, so a switch on the result
  // needs a default.
  orientation = EOrientation(value);
  return true;
}

bool VXPIPEXIF::SetOrientation(short& orientation) {
  const double value = orientation;
  return SetNumbers("Exif.Image.Orientation", &value, 1);
}

bool VXPIPEXIF::SetOrientation(EOrientation orientation) {
  // A named variable is needed because the short overload takes a non-const reference, though it
  // only reads it.
  short value = short(orientation);
  return SetOrientation(value);
}

// Defines a getter and a setter per field, with names pasted together, so a text search for
// GetColorSpace does not find its body. A 32-bit LONG passes through double exactly; a fraction
// read from the file is cut off, so 2.7 gives 2. On failure value is untouched.
#define VXPIPEXIF_LONG_FIELD(Name, key)                     \
  bool VXPIPEXIF::Get##Name(LONG& value) {                  \
    double number = 0;                                      \
    if (!GetNumbers(key, &number, 1)) return false;         \
    value = LONG(number);                                   \
    return true;                                            \
  }                                                         \
  bool VXPIPEXIF::Set##Name(LONG value) {                   \
    const double number = value;                            \
    return SetNumbers(key, &number, 1);                     \
  }
VXPIPEXIF_LONG_FIELD(ColorSpace, "Exif.Photo.ColorSpace")
VXPIPEXIF_LONG_FIELD(PixelXDimension, "Exif.Photo.PixelXDimension")
VXPIPEXIF_LONG_FIELD(PixelYDimension, "Exif.Photo.PixelYDimension")
#undef VXPIPEXIF_LONG_FIELD

#define VXPIPEXIF_DOUBLE_FIELD(Name, key, ArgType)                                       \
  bool VXPIPEXIF::Get##Name(double& value) { return GetNumbers(key, &value, 1); }        \
  bool VXPIPEXIF::Set##Name(ArgType value) { return SetNumbers(key, &value, 1); }
VXPIPEXIF_DOUBLE_FIELD(XResolution, "Exif.Image.XResolution", double)
VXPIPEXIF_DOUBLE_FIELD(YResolution, "Exif.Image.YResolution", double)
VXPIPEXIF_DOUBLE_FIELD(Gamma, "Exif.Photo.Gamma", double)
VXPIPEXIF_DOUBLE_FIELD(GPSAltitude, "Exif.GPSInfo.GPSAltitude", const double&)
VXPIPEXIF_DOUBLE_FIELD(GPSDOP, "Exif.GPSInfo.GPSDOP", const double&)
VXPIPEXIF_DOUBLE_FIELD(GPSSpeed, "Exif.GPSInfo.GPSSpeed", const double&)
VXPIPEXIF_DOUBLE_FIELD(GPSTrack, "Exif.GPSInfo.GPSTrack", const double&)
VXPIPEXIF_DOUBLE_FIELD(GPSImgDirection, "Exif.GPSInfo.GPSImgDirection", const double&)
VXPIPEXIF_DOUBLE_FIELD(GPSDestBearing, "Exif.GPSInfo.GPSDestBearing", const double&)
VXPIPEXIF_DOUBLE_FIELD(GPSDestDistance, "Exif.GPSInfo.GPSDestDistance", const double&)
#undef VXPIPEXIF_DOUBLE_FIELD

bool VXPIPEXIF::GetWhitePoint(double& x, double& y) {
  double values[2] = {};
  if (!GetNumbers("Exif.Image.WhitePoint", values, 2)) return false;
  x = values[0];
  y = values[1];
  return true;
}

bool VXPIPEXIF::SetWhitePoint(double x, double y) {
  const double values[2] = {x, y};
  return SetNumbers("Exif.Image.WhitePoint", values, 2);
}

bool VXPIPEXIF::GetPrimaryChromaticities(double& redX, double& redY, double& greenX, double& greenY, double& blueX,
                                         double& blueY) {
  double values[6] = {};
  if (!GetNumbers("Exif.Image.PrimaryChromaticities", values, 6)) return false;
  // The tag's order is red, green, blue, with x before y in each; SetPrimaryChromaticities packs
  // the same order.
  redX = values[0], redY = values[1], greenX = values[2], greenY = values[3], blueX = values[4], blueY = values[5];
  return true;
}

bool VXPIPEXIF::SetPrimaryChromaticities(double redX, double redY, double greenX, double greenY, double blueX,
                                         double blueY) {
  const double values[6] = {redX, redY, greenX, greenY, blueX, blueY};
  return SetNumbers("Exif.Image.PrimaryChromaticities", values, 6);
}

bool VXPIPEXIF::GetInteropIndex(CString& index) {
  const bool ok = GetText("Exif.Iop.InteroperabilityIndex", index);
  // Lets callers compare with "R98" whatever the file's case. SetInteropIndex writes the text
  // unchanged, so "r98" written reads back as "R98".
  index.MakeUpper();
  return ok;
}

bool VXPIPEXIF::SetInteropIndex(const CString& index) { return SetText("Exif.Iop.InteroperabilityIndex", index); }

bool VXPIPEXIF::GetMakerNote(VXBlob& note) { return GetBytes("Exif.Photo.MakerNote", note); }
bool VXPIPEXIF::SetMakerNote(const VXBlob& note) { return SetBytes("Exif.Photo.MakerNote", note); }
// Writes a zero-length value under the same key; no separate removal call is made.
bool VXPIPEXIF::ClearMakerNote() { return SetMakerNote(VXBlob()); }

// ---- GPS

bool VXPIPEXIF::GetGPSVersion(CString& text) {
  text.Empty();
  // Reads the numbers directly rather than through GetNumbers, because any count is accepted.
  std::vector<double> numbers;
  if (img::GetExifNumbers(m_nHandle, "Exif.GPSInfo.GPSVersionID", numbers) != 1) return false;
  for (size_t i = 0; i < numbers.size(); ++i) {
    CString part;
    part.Format(u"%d", int(numbers[i]));
    text += (i ? u"." : u"") + part;
  }
  return true;
}

bool VXPIPEXIF::SetGPSVersion(const CString& text) {
  // Four numbers "2.2.0.0".
  const std::string narrow = plat::ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
  int parts[4] = {};
  char end = 0;
  if (std::sscanf(narrow.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &end) != 4)
    return false;
  const double values[4] = {double(parts[0]), double(parts[1]), double(parts[2]), double(parts[3])};
  return SetNumbers("Exif.GPSInfo.GPSVersionID", values, 4);
}

#define VXPIPEXIF_TEXT_FIELD(Name, key)                                           \
  bool VXPIPEXIF::Get##Name(CString& text) { return GetText(key, text); }        \
  bool VXPIPEXIF::Set##Name(const CString& text) { return SetText(key, text); }
// The reference letters carry the sign: EXIF stores degrees unsigned, and GetGPSInfo negates for S
// and W.
VXPIPEXIF_TEXT_FIELD(GPSLatitudeRef, "Exif.GPSInfo.GPSLatitudeRef")
VXPIPEXIF_TEXT_FIELD(GPSLongitudeRef, "Exif.GPSInfo.GPSLongitudeRef")
VXPIPEXIF_TEXT_FIELD(GPSSatellites, "Exif.GPSInfo.GPSSatellites")
VXPIPEXIF_TEXT_FIELD(GPSStatus, "Exif.GPSInfo.GPSStatus")
VXPIPEXIF_TEXT_FIELD(GPSMeasureMode, "Exif.GPSInfo.GPSMeasureMode")
VXPIPEXIF_TEXT_FIELD(GPSSpeedRef, "Exif.GPSInfo.GPSSpeedRef")
VXPIPEXIF_TEXT_FIELD(GPSTrackRef, "Exif.GPSInfo.GPSTrackRef")
VXPIPEXIF_TEXT_FIELD(GPSImgDirectionRef, "Exif.GPSInfo.GPSImgDirectionRef")
VXPIPEXIF_TEXT_FIELD(GPSMapDatum, "Exif.GPSInfo.GPSMapDatum")
VXPIPEXIF_TEXT_FIELD(GPSDestLatitudeRef, "Exif.GPSInfo.GPSDestLatitudeRef")
VXPIPEXIF_TEXT_FIELD(GPSDestLongitudeRef, "Exif.GPSInfo.GPSDestLongitudeRef")
VXPIPEXIF_TEXT_FIELD(GPSDestBearingRef, "Exif.GPSInfo.GPSDestBearingRef")
VXPIPEXIF_TEXT_FIELD(GPSDestDistanceRef, "Exif.GPSInfo.GPSDestDistanceRef")
VXPIPEXIF_TEXT_FIELD(GPSDateStamp, "Exif.GPSInfo.GPSDateStamp")
#undef VXPIPEXIF_TEXT_FIELD

#define VXPIPEXIF_TRIPLE_FIELD(Name, key)                                                \
  bool VXPIPEXIF::Get##Name(double& a, double& b, double& c) {                           \
    double values[3] = {};                                                               \
    if (!GetNumbers(key, values, 3)) return false;                                       \
    a = values[0], b = values[1], c = values[2];                                         \
    return true;                                                                         \
  }                                                                                      \
  bool VXPIPEXIF::Set##Name(const double& a, const double& b, const double& c) {         \
    const double values[3] = {a, b, c};                                                  \
    return SetNumbers(key, values, 3);                                                   \
  }
VXPIPEXIF_TRIPLE_FIELD(GPSLatitude, "Exif.GPSInfo.GPSLatitude")
VXPIPEXIF_TRIPLE_FIELD(GPSLongitude, "Exif.GPSInfo.GPSLongitude")
VXPIPEXIF_TRIPLE_FIELD(GPSDestLatitude, "Exif.GPSInfo.GPSDestLatitude")
VXPIPEXIF_TRIPLE_FIELD(GPSDestLongitude, "Exif.GPSInfo.GPSDestLongitude")
VXPIPEXIF_TRIPLE_FIELD(GPSTimeStamp, "Exif.GPSInfo.GPSTimeStamp")
#undef VXPIPEXIF_TRIPLE_FIELD

#define VXPIPEXIF_SHORT_FIELD(Name, key)                  \
  bool VXPIPEXIF::Get##Name(short& value) {               \
    double number = 0;                                    \
    if (!GetNumbers(key, &number, 1)) return false;       \
    value = short(number);                                \
    return true;                                          \
  }                                                       \
  bool VXPIPEXIF::Set##Name(short value) {                \
    const double number = value;                          \
    return SetNumbers(key, &number, 1);                   \
  }
VXPIPEXIF_SHORT_FIELD(GPSAltitudeRef, "Exif.GPSInfo.GPSAltitudeRef")
VXPIPEXIF_SHORT_FIELD(GPSDifferential, "Exif.GPSInfo.GPSDifferential")
#undef VXPIPEXIF_SHORT_FIELD

bool VXPIPEXIF::GetGPSProcessingMethod(VXBlob& bytes) { return GetBytes("Exif.GPSInfo.GPSProcessingMethod", bytes); }
// The blob is the tag's raw content, including the character-code prefix the EXIF standard puts
// before the text.
bool VXPIPEXIF::GetGPSAreaInformation(VXBlob& bytes) { return GetBytes("Exif.GPSInfo.GPSAreaInformation", bytes); }
bool VXPIPEXIF::SetGPSProcessingMethod(const VXBlob& bytes) {
  return SetBytes("Exif.GPSInfo.GPSProcessingMethod", bytes);
}
bool VXPIPEXIF::SetGPSAreaInformation(const VXBlob& bytes) {
  return SetBytes("Exif.GPSInfo.GPSAreaInformation", bytes);
}

// Fills the record with whatever tags can be read and always returns true, even when no GPS tag
// exists, so callers must look at the fields themselves.
bool VXPIPEXIF::GetGPSInfo(SGPSData& d) {
  d.Reset();
  // Results are ignored so that one missing tag does not hide the others: numbers keep the zero
  // from Reset, while texts and blobs are emptied by their getters. This goes for the version too,
  // which then reads as empty.
  GetGPSVersion(d.m_strVersion);
  GetGPSLatitudeRef(d.m_strLatitudeRef);
  GetGPSLatitude(d.m_dLatitudeDegrees, d.m_dLatitudeMinutes, d.m_dLatitudeSeconds);
  GetGPSLongitudeRef(d.m_strLongitudeRef);
  GetGPSLongitude(d.m_dLongitudeDegrees, d.m_dLongitudeMinutes, d.m_dLongitudeSeconds);
  GetGPSAltitudeRef(d.m_nAltitudeRef);
  GetGPSAltitude(d.m_dAltitude);
  GetGPSTimeStamp(d.m_dTimeStampHours, d.m_dTimeStampMinutes, d.m_dTimeStampSeconds);
  GetGPSSatellites(d.m_strSatellites);
  GetGPSStatus(d.m_strStatus);
  GetGPSMeasureMode(d.m_strMeasureMode);
  GetGPSDOP(d.m_dDOP);
  GetGPSSpeedRef(d.m_strSpeedRef);
  GetGPSSpeed(d.m_dSpeed);
  GetGPSTrackRef(d.m_strTrackRef);
  GetGPSTrack(d.m_dTrack);
  GetGPSImgDirectionRef(d.m_strImgDirectionRef);
  GetGPSImgDirection(d.m_dImgDirection);
  GetGPSMapDatum(d.m_strMapDatum);
  GetGPSDestLatitudeRef(d.m_strDestLatitudeRef);
  GetGPSDestLatitude(d.m_dDestLatitudeDegrees, d.m_dDestLatitudeMinutes, d.m_dDestLatitudeSeconds);
  GetGPSDestLongitudeRef(d.m_strDestLongitudeRef);
  GetGPSDestLongitude(d.m_dDestLongitudeDegrees, d.m_dDestLongitudeMinutes, d.m_dDestLongitudeSeconds);
  GetGPSDestBearingRef(d.m_strDestBearingRef);
  GetGPSDestBearing(d.m_dDestBearing);
  GetGPSDestDistanceRef(d.m_strDestDistanceRef);
  GetGPSDestDistance(d.m_dDestDistance);
  GetGPSProcessingMethod(d.m_ProcessingMethod);
  GetGPSAreaInformation(d.m_AreaInformation);
  GetGPSDateStamp(d.m_strDateStamp);
  GetGPSDifferential(d.m_nDifferential);
  // 48 degrees, 30 minutes, 36 seconds give 48 + 0.5 + 0.01 = 48.51.
  d.m_dLatitude = d.m_dLatitudeDegrees + d.m_dLatitudeMinutes / 60.0 + d.m_dLatitudeSeconds / 3600.0;
  // South makes that -48.51. Only the decimal value gets the sign; an empty or other reference
  // leaves it positive.
  if (d.m_strLatitudeRef.CompareNoCase(u"S") == 0) d.m_dLatitude = -d.m_dLatitude;
  d.m_dLongitude = d.m_dLongitudeDegrees + d.m_dLongitudeMinutes / 60.0 + d.m_dLongitudeSeconds / 3600.0;
  if (d.m_strLongitudeRef.CompareNoCase(u"W") == 0) d.m_dLongitude = -d.m_dLongitude;
  return true;
}

// Writes the fields one by one and stops at the first failure; those already written stay in the
// metadata. To move a position, change degrees, minutes, seconds and the reference, since
// m_dLatitude and m_dLongitude are not read here.
bool VXPIPEXIF::SetGPSInfo(const SGPSData& d) {
  // The version comes first and must parse as four numbers, otherwise nothing is written.
  return SetGPSVersion(d.m_strVersion) && SetGPSLatitudeRef(d.m_strLatitudeRef) &&
         SetGPSLatitude(d.m_dLatitudeDegrees, d.m_dLatitudeMinutes, d.m_dLatitudeSeconds) &&
         SetGPSLongitudeRef(d.m_strLongitudeRef) &&
         SetGPSLongitude(d.m_dLongitudeDegrees, d.m_dLongitudeMinutes, d.m_dLongitudeSeconds) &&
         SetGPSAltitudeRef(d.m_nAltitudeRef) && SetGPSAltitude(d.m_dAltitude) &&
         SetGPSTimeStamp(d.m_dTimeStampHours, d.m_dTimeStampMinutes, d.m_dTimeStampSeconds) &&
         SetGPSSatellites(d.m_strSatellites) && SetGPSStatus(d.m_strStatus) &&
         SetGPSMeasureMode(d.m_strMeasureMode) && SetGPSDOP(d.m_dDOP) && SetGPSSpeedRef(d.m_strSpeedRef) &&
         SetGPSSpeed(d.m_dSpeed) && SetGPSTrackRef(d.m_strTrackRef) && SetGPSTrack(d.m_dTrack) &&
         SetGPSImgDirectionRef(d.m_strImgDirectionRef) && SetGPSImgDirection(d.m_dImgDirection) &&
         SetGPSMapDatum(d.m_strMapDatum) && SetGPSDestLatitudeRef(d.m_strDestLatitudeRef) &&
         SetGPSDestLatitude(d.m_dDestLatitudeDegrees, d.m_dDestLatitudeMinutes, d.m_dDestLatitudeSeconds) &&
         SetGPSDestLongitudeRef(d.m_strDestLongitudeRef) &&
         SetGPSDestLongitude(d.m_dDestLongitudeDegrees, d.m_dDestLongitudeMinutes, d.m_dDestLongitudeSeconds) &&
         SetGPSDestBearingRef(d.m_strDestBearingRef) && SetGPSDestBearing(d.m_dDestBearing) &&
         SetGPSDestDistanceRef(d.m_strDestDistanceRef) && SetGPSDestDistance(d.m_dDestDistance) &&
         SetGPSProcessingMethod(d.m_ProcessingMethod) && SetGPSAreaInformation(d.m_AreaInformation) &&
         SetGPSDateStamp(d.m_strDateStamp) && SetGPSDifferential(d.m_nDifferential);
}

// ---- further members

bool VXPIPEXIF::GetVersion(unsigned short& major, unsigned short& minor) {
  major = minor = 0;
  std::vector<BYTE> bytes;
  if (img::GetExifBytes(m_nHandle, "Exif.Photo.ExifVersion", bytes) != 1) return false;
  if (bytes.size() == 4) {
    // The tag holds four ASCII digits: "0230" gives major 0 * 10 + 2 = 2 and minor 3 * 10 + 0 =
    // 30.
    major = static_cast<unsigned short>((bytes[0] - '0') * 10 + (bytes[1] - '0'));
    minor = static_cast<unsigned short>((bytes[2] - '0') * 10 + (bytes[3] - '0'));
    // Each half is judged alone: "02x0" keeps major 2 and gets minor 0.
    if (bytes[0] < '0' || bytes[0] > '9' || bytes[1] < '0' || bytes[1] > '9') major = 0;
    if (bytes[2] < '0' || bytes[2] > '9' || bytes[3] < '0' || bytes[3] > '9') minor = 0;
  }
  // True means the tag was found, not that it could be parsed; with a length other than 4 both
  // numbers are 0.
  return true;
}

bool VXPIPEXIF::GetMakeAndModel(CString& make, CString& model) {
  // A missing tag simply leaves an empty string, and the return value is always true, so test the
  // strings.
  GetText("Exif.Image.Make", make);
  GetText("Exif.Image.Model", model);
  return true;
}

bool VXPIPEXIF::GetThumbnail(VXPIP* out) {
  if (!out) return false;
  const img::Session session = img::GetExifThumbnail(m_nHandle);
  // Without a thumbnail, out has not been touched yet and keeps its picture.
  if (!session) return false;
  return out->Assign(session, true);
}

LONG VXPIPEXIF::GetBlockSize() { return img::GetExifBlockSize(m_nHandle); }
