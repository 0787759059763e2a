// Typed readings of a value set: camera and exposure data, dates, GPS
// coordinates and crop data, each from fixed standard tag slots of the
// set's store, the first slot with a value winning.
#include <cstdlib>
#include <initializer_list>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "win32/Crt.h"

using CTagValues = VXMetabase::CTagValues;

namespace {

// The format codes are compared with the Format of the file's catalog record in GetFileDateTime
// and decide which tag slots are tried there first.
constexpr UINT kTypedFormatVideo = 6000;
constexpr UINT kTypedFormatOffice = 6500;
constexpr UINT kTypedFormatPDF = 6600;
// LookupFile reports success with this code rather than with zero, so its result has to be
// compared and can't be tested as a bool.
constexpr DWORD kTypedSuccess = 10001;
constexpr UINT kTypedCreatorToolFlags = 0x802;
constexpr const char16_t* kTypedCreatorVersion = u"5,8,0,3";

// Parses a date text; the zone offset in minutes and the digits after the
// seconds as a number.
bool TypedParseDate(const CString& text, COleDateTime& dateTime, int& zoneMinutes, int* subSeconds = nullptr) {
  int fraction = 0, hours = 0, minutes = 0;
  bool hasZone = false;
  if (!VXETWrapper::ParseDateTime(text.GetString(), dateTime, fraction, false, &hasZone, &hours, &minutes))
    return false;
  // The minutes take the sign of the hours, so -3 hours and 30 minutes give -180 - 30 = -210, not
  // -150. With hours at 0 the minutes are added as the parser gave them.
  zoneMinutes = hours * 60 + (hours < 0 ? -std::abs(minutes) : minutes);
  // Written only after a successful parse, so a failed one leaves the caller's number as it was.
  if (subSeconds) *subSeconds = fraction;
  return true;
}

// A text of four characters is a year: 1 January, noon.
bool TypedYearDate(const CString& text, COleDateTime& dateTime) {
  if (text.GetLength() != 4) return false;
  // The digits are checked first because _wtol stops at the first other character and would read
  // "19a8" as 19.
  for (int i = 0; i < 4; ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  // SetDateTime returns the status of the date, and 0 is the valid one. "1998" becomes 1 January
  // 1998, 12:00.
  return dateTime.SetDateTime(_wtol(text.GetString()), 1, 1, 12, 0, 0) == 0;
}

}  // namespace

// ---- plain slot readings

namespace {

// The first slot of the list that gives a printed value.
bool TypedFirstStr(const CTagValues& values, std::initializer_list<int> slots, VXLangString& value) {
  // Clearing first means that a missing store or a list without a known tag leaves an empty value,
  // not the caller's old one.
  value.Clear();
  VXMetabase* store = values.Metabase();
  if (!store) return false;
  for (int slot : slots) {
    // Slots are looked up in the store on each call. An oid of 0 means that the store has no tag
    // for the slot, and the next slot is tried.
    const UINT oid = store->GetTagOid(mbslot::Of(slot));
    if (oid != 0 && values.GetStr(oid, value, false)) return true;
  }
  return false;
}

// On failure the caller's text stays untouched, unlike the VXLangString readings, which clear
// their value first.
bool TypedText(const CTagValues& values, int slot, CString& text) {
  VXLangString value;
  if (!TypedFirstStr(values, {slot}, value)) return false;
  text = value.Value();
  return true;
}

bool TypedKey(const CTagValues& values, int slot, int& key) {
  // Key 0 is also what the caller finds when the store or the tag is missing, so only the return
  // value tells that apart from a real key of 0.
  key = 0;
  VXMetabase* store = values.Metabase();
  const UINT oid = store ? store->GetTagOid(mbslot::Of(slot)) : 0;
  return oid != 0 && values.GetKey(oid, key);
}

// A missing store or tag leaves the number as it was. GetCropData relies on this to keep its
// defaults, so callers that ignore the result must set the number beforehand.
bool TypedDouble(const CTagValues& values, VXMetabase::ETagCacheID slot, double& number, bool raw) {
  VXMetabase* store = values.Metabase();
  const UINT oid = store ? store->GetTagOid(slot) : 0;
  return oid != 0 && values.GetDouble(oid, number, raw);
}

// The date text with "." and the sub-seconds appended when there are any.
bool TypedDateText(const CTagValues& values, int dateSlot, int subSecondSlot, VXLangString& value) {
  // The date is required and the sub-seconds are optional: "2021:05:06 07:08:09" with "25" becomes
  // "2021:05:06 07:08:09.25", from which TypedParseDate can read the fraction again. Sub-seconds
  // without a date give false.
  if (!TypedFirstStr(values, {dateSlot}, value)) return false;
  VXLangString subSeconds;
  if (TypedFirstStr(values, {subSecondSlot}, subSeconds)) value.Value() += u"." + subSeconds.Value();
  return true;
}

bool TypedSlotHasUpdates(const CTagValues& values, int slot) {
  VXMetabase* store = values.Metabase();
  const UINT oid = store ? store->GetTagOid(mbslot::Of(slot)) : 0;
  return oid != 0 && values.TagHasUpdates(oid);
}

}  // namespace

bool CTagValues::GetRating(double& rating) const { return TypedDouble(*this, mbslot::kRating, rating, false); }
bool CTagValues::GetLabel(CString& label) const { return TypedText(*this, mbslot::kLabel, label); }

bool CTagValues::GetResolution(double& x, double& y) const {
  // Both readings are made before the results are combined. Written as one && expression, a
  // missing x would skip the reading of y.
  const bool hasX = TypedDouble(*this, mbslot::Of(49), x, false);
  const bool hasY = TypedDouble(*this, mbslot::Of(50), y, false);
  return hasX && hasY;
}

bool CTagValues::GetXMPDocumentID(CString& id) const { return TypedText(*this, 78, id); }
bool CTagValues::GetXMPOriginalDocumentID(CString& id) const { return TypedText(*this, 79, id); }
bool CTagValues::GetXMPInstanceID(CString& id) const { return TypedText(*this, 80, id); }
bool CTagValues::GetXMPCreatorTool(CString& tool) const { return TypedText(*this, mbslot::kCreatorTool, tool); }
bool CTagValues::GetXMPSoftware(CString& software) const { return TypedText(*this, 82, software); }

bool CTagValues::GetMake(VXLangString& value) const {
  // The slot wins. Only when it gives nothing is the value looked up by its plain key name.
  return TypedFirstStr(*this, {1}, value) || GetStr(CString(u"Make"), value, false);
}
bool CTagValues::GetModel(VXLangString& value) const {
  return TypedFirstStr(*this, {2}, value) || GetStr(CString(u"Model"), value, false);
}
bool CTagValues::GetCameraSerialNumber(VXLangString& value) const { return TypedFirstStr(*this, {3}, value); }
bool CTagValues::GetExposureProgram(VXLangString& value) const { return TypedFirstStr(*this, {4}, value); }
bool CTagValues::GetExposureProgram(int& key) const { return TypedKey(*this, 4, key); }
bool CTagValues::GetExposureMode(VXLangString& value) const { return TypedFirstStr(*this, {5}, value); }
bool CTagValues::GetExposureTime(VXLangString& value) const { return TypedFirstStr(*this, {6}, value); }
bool CTagValues::GetFNumber(VXLangString& value) const { return TypedFirstStr(*this, {7}, value); }
bool CTagValues::GetMeteringMode(VXLangString& value) const { return TypedFirstStr(*this, {8}, value); }
bool CTagValues::GetMeteringMode(int& key) const { return TypedKey(*this, 8, key); }
bool CTagValues::GetExposureComp(VXLangString& value) const { return TypedFirstStr(*this, {9}, value); }

bool CTagValues::GetPrientation(int& orientation) const {
  orientation = 0;
  VXMetabase* store = Metabase();
  const UINT oid = store ? store->GetTagOid(mbslot::Of(10)) : 0;
  return oid != 0 && GetInt(oid, orientation, true);
}

bool CTagValues::GetFlashMode(VXLangString& value) const { return TypedFirstStr(*this, {13}, value); }
bool CTagValues::GetFlashMode(int& key) const { return TypedKey(*this, 13, key); }
// No standard tag fills slot 14, so this finds nothing until one does.
bool CTagValues::GetFlashExposureComp(VXLangString& value) const { return TypedFirstStr(*this, {14}, value); }
// The order in the list is the priority: slot 16 is asked only when 15 gives nothing, and 12 only
// after both. The same holds for the other lists here, so reordering one changes which tag is
// shown.
bool CTagValues::GetISO(VXLangString& value) const { return TypedFirstStr(*this, {15, 16, 12}, value); }
bool CTagValues::GetFocalLength(VXLangString& value) const { return TypedFirstStr(*this, {17}, value); }

bool CTagValues::GetFocalLengthIn35mmFormat(VXLangString& value) const {
  // Slot 18 is taken as it stands. Slot 19 holds a longer text from which the equivalent has to be
  // cut out.
  if (TypedFirstStr(*this, {18}, value)) return true;
  if (!TypedFirstStr(*this, {19}, value)) return false;
  // "5.0 mm (35 mm equivalent: 28.0 mm)": what follows the colon.
  CString text = value.Value();
  const int colon = text.Find(u':');
  if (colon > 0) {
    // In the example this leaves " 28.0 mm)". Cutting at the bracket and trimming gives "28.0 mm".
    // A text without a colon is returned whole.
    text = text.Mid(colon + 1);
    const int close = text.Find(u')');
    if (close > 0) text = text.Left(close);
    text.Trim();
  }
  value.Value() = text;
  return true;
}

bool CTagValues::GetLensInfo(VXLangString& value) const { return TypedFirstStr(*this, {29, 28, 27}, value); }
bool CTagValues::GetICCProfileName(VXLangString& value) const {
  return TypedFirstStr(*this, {35, 37, 36, 34}, value);
}
bool CTagValues::GetLightSource(VXLangString& value) const { return TypedFirstStr(*this, {31}, value); }
bool CTagValues::GetLightSource(int& key) const { return TypedKey(*this, 31, key); }
bool CTagValues::GetWhiteBalance(VXLangString& value) const { return TypedFirstStr(*this, {32}, value); }
bool CTagValues::GetWhiteBalance(int& key) const { return TypedKey(*this, 32, key); }
bool CTagValues::GetColorSpace(VXLangString& value) const { return TypedFirstStr(*this, {33}, value); }
bool CTagValues::GetCopyright(VXLangString& value) const { return TypedFirstStr(*this, {121, 104}, value); }
bool CTagValues::GetDateTime(VXLangString& value) const { return TypedDateText(*this, 38, 41, value); }
bool CTagValues::GetDateTimeOriginal(VXLangString& value) const { return TypedDateText(*this, 39, 42, value); }
bool CTagValues::GetDateTimeDigitized(VXLangString& value) const { return TypedDateText(*this, 40, 43, value); }
bool CTagValues::GetGPSPosition(VXLangString& value) const { return TypedFirstStr(*this, {20}, value); }
bool CTagValues::GetID3Title(VXLangString& value) const { return TypedFirstStr(*this, {182, 175}, value); }
bool CTagValues::GetID3Artist(VXLangString& value) const { return TypedFirstStr(*this, {183, 176}, value); }
bool CTagValues::GetID3Album(VXLangString& value) const { return TypedFirstStr(*this, {184, 177}, value); }
bool CTagValues::GetID3Year(VXLangString& value) const { return TypedFirstStr(*this, {185, 178}, value); }
bool CTagValues::GetID3Comment(VXLangString& value) const { return TypedFirstStr(*this, {186, 179}, value); }
bool CTagValues::GetID3Track(VXLangString& value) const { return TypedFirstStr(*this, {187, 180}, value); }
bool CTagValues::GetID3Genre(VXLangString& value) const { return TypedFirstStr(*this, {188, 181}, value); }

// ---- dates

namespace {

bool TypedExifDateTime(const CTagValues& values, COleDateTime& dateTime, int* tzMinutes, bool* updated,
                       int* subSeconds) {
  if (updated) *updated = false;
  // The two slots of a candidate must be the ones its getter reads, since the getter supplies the
  // text and the slots only answer whether it was changed. Changing a slot in GetDateTime or its
  // siblings means changing it here too.
  struct SCandidate {
    bool (CTagValues::*get)(VXLangString&) const;
    int dateSlot;
    int subSecondSlot;
  };
  static constexpr SCandidate kCandidates[] = {
      {&CTagValues::GetDateTimeOriginal, 39, 42},
      {&CTagValues::GetDateTimeDigitized, 40, 43},
      {&CTagValues::GetDateTime, 38, 41},
  };
  // The array order is the priority: original, then digitized, then the plain date.
  for (const SCandidate& candidate : kCandidates) {
    VXLangString text;
    if (!(values.*candidate.get)(text) || text.Value().IsEmpty()) continue;
    // A change to either part counts, because both make up the text that is parsed.
    if (updated)
      *updated =
          TypedSlotHasUpdates(values, candidate.dateSlot) || TypedSlotHasUpdates(values, candidate.subSecondSlot);
    int zone = 0;
    // The first candidate with a text decides. If that text is no date, the search ends here and
    // later candidates are not tried, which sends GetFileDateTime on to its other tags.
    if (!TypedParseDate(text.Value(), dateTime, zone, subSeconds)) return false;
    if (tzMinutes) *tzMinutes = zone;
    return true;
  }
  return false;
}

}  // namespace

bool CTagValues::GetEXIFDateTime(COleDateTime& dateTime, int* tzMinutes, bool* updated) const {
  return TypedExifDateTime(*this, dateTime, tzMinutes, updated, nullptr);
}

bool CTagValues::GetFileDateTime(UINT fileId, COleDateTime& dateTime, int* tzMinutes, bool* updated,
                                 bool keepFormatDate) const {
  int subSeconds = 0;
  return GetFileDateTime(fileId, dateTime, subSeconds, tzMinutes, updated, keepFormatDate);
}

bool CTagValues::GetFileDateTime(UINT fileId, COleDateTime& dateTime, int& subSeconds, int* tzMinutes, bool* updated,
                                 bool keepFormatDate) const {
  // The outputs are reset before anything can fail, so the early returns below don't leave the
  // caller with an old date.
  dateTime.SetStatus(COleDateTime::null);
  subSeconds = 0;
  if (updated) *updated = false;
  // An EXIF date beats every other source and needs no catalog record. The look-up of the file and
  // its format happens only without one.
  if (TypedExifDateTime(*this, dateTime, tzMinutes, updated, &subSeconds)) return true;
  // The failed attempt may have touched the date or the fraction, so both are reset before the
  // other sources are tried.
  subSeconds = 0;
  dateTime.SetStatus(COleDateTime::null);
  if (tzMinutes) *tzMinutes = 0;
  VXMetabase* store = Metabase();
  CRKEngine5* engine = store ? store->Engine() : nullptr;
  if (!engine) return false;
  CRKCatFile5 record;
  if (engine->Catalog().LookupFile(fileId, record) != kTypedSuccess) return false;

  CString chosen;
  bool chosenUpdated = false;
  // A candidate counts when its first printed value is a date (or a year).
  auto tryTag = [&](UINT oid) {
    CString text;
    // Oid 0 is accepted and simply fails, so results of GetTagOid and GetFixedKeyOid can be passed
    // in unchecked.
    if (oid == 0 || !FirstText(oid, false, text)) return false;
    COleDateTime parsed;
    int zone = 0;
    // The parse is only a test into locals. The chosen text is parsed again at the end, once it is
    // settled which candidate wins.
    if (!TypedParseDate(text, parsed, zone) && !TypedYearDate(text, parsed)) return false;
    chosen = text;
    chosenUpdated = TagHasUpdates(oid);
    return true;
  };
  auto trySlots = [&](std::initializer_list<int> slots) {
    for (int slot : slots)
      if (tryTag(store->GetTagOid(mbslot::Of(slot)))) return true;
    return false;
  };

  bool found = false;
  // Remembers that the date came from a slot specific to the format, since only such a date may
  // still be replaced by an XMP one.
  bool formatDate = false;
  switch (record.Properties().Format) {
    case kTypedFormatPDF:
      formatDate = found = trySlots({193});
      break;
    case kTypedFormatOffice:
      formatDate = found = trySlots({204, 206});
      break;
    case kTypedFormatVideo:
      formatDate = found = trySlots({213, 212, 220, 214, 216, 218, 221, 215, 217, 219, 226});
      break;
    default:
      break;
  }
  if (!found) {
    // The chain stops at the first tag that holds a date, so its order is the priority. It runs
    // for formats without a case above and for those whose slots gave no date.
    found = trySlots({21}) || tryTag(store->GetFixedKeyOid(u"Composite\\DateTimeOriginal_2\\DateTimeOriginal")) ||
            tryTag(store->GetFixedKeyOid(u"Composite\\DateTimeOriginal_3\\DateTimeOriginal")) || trySlots({22}) ||
            tryTag(store->GetFixedKeyOid(u"Composite\\DateTimeCreated_2\\DateTimeCreated")) ||
            tryTag(store->GetFixedKeyOid(u"Composite\\DateTimeCreated_3\\DateTimeCreated"));
  }
  // A PDF dated by slot 193 still tries the XMP tags unless keepFormatDate is set. A date found
  // through slot 21 or the Composite keys has formatDate false and is kept without asking XMP.
  if (!found || (formatDate && !keepFormatDate)) {
    // The XMP dates win over a format date; without one the format date stays.
    const CString formatText = chosen;
    const bool formatUpdated = chosenUpdated;
    if (trySlots({115, 116, 83}) || tryTag(store->GetFixedKeyOid(u"XMP::xmpDM\\videoModDate\\VideoModDate"))) {
      found = true;
    } else {
      chosen = formatText;
      chosenUpdated = formatUpdated;
    }
  }
  if (!found) return false;
  if (updated) *updated = chosenUpdated;
  // A bare year carries neither zone nor fraction, so both stay at the 0 set above.
  if (chosen.GetLength() == 4) return TypedYearDate(chosen, dateTime);
  int zone = 0;
  if (!TypedParseDate(chosen, dateTime, zone, &subSeconds)) return false;
  if (tzMinutes) *tzMinutes = zone;
  return true;
}

// ---- GPS, crop and the creator tool

bool CTagValues::GetGPSCoordinates(SGPSCoords& coords) const {
  coords = SGPSCoords();
  // Latitude and longitude count only together. If the second is missing, the whole structure is
  // reset so that no half position gets out.
  if (!TypedDouble(*this, mbslot::kGPSLatitude, coords.latitude, true) ||
      !TypedDouble(*this, mbslot::kGPSLongitude, coords.longitude, true)) {
    coords = SGPSCoords();
    return false;
  }
  // Altitude is optional. The flag tells a real altitude of 0 from an unknown one, so readers must
  // check it before using the number.
  if (TypedDouble(*this, mbslot::kGPSAltitude, coords.altitude, true))
    coords.flags |= SGPSCoords::eAltitude;
  else
    coords.altitude = 0.0;
  return true;
}

bool CTagValues::GetCropData(SCropData& crop) const {
  crop = SCropData();
  VXMetabase* store = Metabase();
  if (!store) return false;
  const UINT hasCrop = store->GetTagOid(mbslot::kHasCrop);
  // True from this method means that the crop flag could be read, not that the picture is cropped.
  // Callers have to look at crop.hasCrop as well.
  if (hasCrop == 0 || !GetBool(hasCrop, crop.hasCrop, false)) return false;
  // The results are ignored on purpose of the contract: a tag the store doesn't have leaves the
  // default from SCropData() in place and doesn't fail the reading.
  TypedDouble(*this, mbslot::kCropTop, crop.top, false);
  TypedDouble(*this, mbslot::kCropLeft, crop.left, false);
  TypedDouble(*this, mbslot::kCropBottom, crop.bottom, false);
  TypedDouble(*this, mbslot::kCropRight, crop.right, false);
  TypedDouble(*this, mbslot::kCropHeight, crop.height, false);
  TypedDouble(*this, mbslot::kCropWidth, crop.width, false);
  TypedDouble(*this, mbslot::kCropAngle, crop.angle, false);
  const UINT applied = store->GetTagOid(mbslot::kAlreadyApplied);
  if (applied != 0) GetBool(applied, crop.alreadyApplied, false);
  const UINT unit = store->GetTagOid(mbslot::kCropUnit);
  // -1 marks an unknown unit, which keeps it apart from a stored unit of 0.
  if (unit == 0 || !GetInt(unit, crop.unit, true)) crop.unit = -1;
  return true;
}

void CTagValues::SetXMPCreatorTool() {
  VXMetabase* store = Metabase();
  const UINT oid = store ? store->GetTagOid(mbslot::kCreatorTool) : 0;
  if (oid == 0) return;
  CString version = kTypedCreatorVersion;
  version.Replace(u',', u'.');
  CString creator;
  creator.Format(u"Quelltar Orvida %s (Windows)", version.GetString());
  CString current;
  FirstText(oid, false, current);
  // An equal text is not written again, so repeated calls don't set the value anew. With no stored
  // text, current stays empty, differs, and the value is set.
  if (current.Compare(creator) == 0) return;
  STagValue value(oid);
  value.value = VXLangString(CString(), creator.GetString());
  value.flags = kTypedCreatorToolFlags;
  SetValue(value, true);
}

UINT VXMetabase::GetFixedKeyOid(const CString& key) {
  // The key as given is tried first. Otherwise SecondTagKey gets it with a backslash and the digit
  // 0 appended, not a null character, and an empty answer means there is no such tag and gives 0.
  if (const UINT oid = GetOid(key)) return oid;
  const CString second = SecondTagKey(key + u"\\0");
  return second.IsEmpty() ? 0 : GetOid(second);
}
