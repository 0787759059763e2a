#include <algorithm>
#include <iterator>

#include "base/VXStringHelper.h"
#include "engine/metabase/VXMetabase.h"

// The tags of fixed meaning that the engine reads by slot, and the five
// composite location tags with the tags they are made of.

namespace {

struct StandardTagsEntry {
  const char16_t* group;
  const char16_t* id;
  const char16_t* name;
  int slot;
};

// Slot 14 has no entry.
constexpr StandardTagsEntry kStandardTagsEntries[] = {
    {u"Extra", u"Error", u"Error", 0},
    {u"Exif::Main", u"271", u"Make", 1},
    {u"Exif::Main", u"272", u"Model", 2},
    {u"Exif::Main", u"50735", u"CameraSerialNumber", 3},
    {u"Exif::Main", u"34850", u"ExposureProgram", 4},
    {u"Exif::Main", u"41986", u"ExposureMode", 5},
    {u"Exif::Main", u"37383", u"MeteringMode", 8},
    {u"Exif::Main", u"37380", u"ExposureCompensation", 9},
    {u"Exif::Main", u"274", u"Orientation", 10},
    {u"Exif::Main", u"37385", u"Flash", 13},
    {u"Exif::Main", u"34855", u"ISO", 15},
    {u"Exif::Main", u"37386", u"FocalLength", 17},
    {u"Exif::Main", u"41989", u"FocalLengthIn35mmFormat", 18},
    {u"Exif::Main", u"37384", u"LightSource", 31},
    {u"Exif::Main", u"41987", u"WhiteBalance", 32},
    {u"Exif::Main", u"40961", u"ColorSpace", 33},
    {u"Exif::Main", u"50831", u"AsShotICCProfile", 34},
    {u"Exif::Main", u"50833", u"CurrentICCProfile", 35},
    {u"Exif::Main", u"1", u"InteropIndex", 36},
    {u"Exif::Main", u"306", u"ModifyDate", 38},
    {u"Exif::Main", u"36867", u"DateTimeOriginal", 39},
    {u"Exif::Main", u"36868", u"CreateDate", 40},
    {u"Exif::Main", u"37520", u"SubSecTime", 41},
    {u"Exif::Main", u"37521", u"SubSecTimeOriginal", 42},
    {u"Exif::Main", u"37522", u"SubSecTimeDigitized", 43},
    {u"Exif::Main", u"18246", u"Rating", 45},
    {u"Exif::Main", u"18249", u"RatingPercent", 46},
    {u"Exif::Main", u"282", u"XResolution", 49},
    {u"Exif::Main", u"283", u"YResolution", 50},
    {u"Exif::Main", u"36864", u"ExifVersion", 51},
    {u"Exif::Main", u"256", u"ImageWidth", 52},
    {u"Exif::Main", u"257", u"ImageHeight", 53},
    {u"Exif::Main", u"270", u"ImageDescription", 54},
    {u"Exif::Main", u"40091", u"XPTitle", 99},
    {u"Exif::Main", u"40092", u"XPComment", 100},
    {u"Exif::Main", u"40093", u"XPAuthor", 101},
    {u"Exif::Main", u"40094", u"XPKeywords", 102},
    {u"Exif::Main", u"40095", u"XPSubject", 103},
    {u"Exif::Main", u"33432", u"Copyright", 104},
    {u"Composite", u"ShutterSpeed", u"ShutterSpeed", 6},
    {u"Composite", u"Aperture", u"Aperture", 7},
    {u"Composite", u"ISO", u"ISO", 16},
    {u"Composite", u"FocalLength35efl", u"FocalLength35efl", 19},
    {u"Composite", u"GPSPosition", u"GPSPosition", 20},
    {u"Composite", u"DateTimeOriginal", u"DateTimeOriginal", 21},
    {u"Composite", u"DateTimeCreated", u"DateTimeCreated", 22},
    {u"Composite", u"SubSecCreateDate", u"SubSecCreateDate", 23},
    {u"Composite", u"SubSecDateTimeOriginal", u"SubSecDateTimeOriginal", 24},
    {u"Composite", u"SubSecModifyDate", u"SubSecModifyDate", 25},
    {u"Composite", u"Keywords", u"Keywords", 26},
    {u"Composite", u"LensID", u"LensID", 27},
    {u"Composite", u"LensID_2", u"LensID", 28},
    {u"Composite", u"LensID_3", u"LensID", 29},
    {u"Composite", u"LensID_4", u"LensID", 30},
    {u"Composite", u"Duration", u"Duration", 191},
    {u"Composite", u"City", u"City", 208},
    {u"Composite", u"Country", u"Country", 209},
    {u"Composite", u"Location", u"Location", 210},
    {u"Composite", u"State", u"State", 211},
    {u"XMP::tiff", u"Orientation", u"Orientation", 11},
    {u"XMP::tiff", u"Software", u"Software", 82},
    {u"XMP::tiff", u"ImageDescription", u"ImageDescription", 123},
    {u"XMP::exif", u"ISOSpeedRatings", u"ISO", 12},
    {u"XMP::exif", u"GPSTimeStamp", u"GPSDateTime", 67},
    {u"XMP::exif", u"GPSLatitude", u"GPSLatitude", 68},
    {u"XMP::exif", u"GPSLongitude", u"GPSLongitude", 69},
    {u"XMP::exif", u"GPSAltitudeRef", u"GPSAltitudeRef", 70},
    {u"XMP::exif", u"GPSAltitude", u"GPSAltitude", 71},
    {u"XMP::exif", u"GPSDestLatitude", u"GPSDestLatitude", 72},
    {u"XMP::exif", u"GPSDestLongitude", u"GPSDestLongitude", 73},
    {u"XMP::exif", u"GPSDestDistance", u"GPSDestDistance", 74},
    {u"XMP::exif", u"GPSDestDistanceRef", u"GPSDestDistanceRef", 75},
    {u"XMP::exif", u"GPSDestBearing", u"GPSDestBearing", 76},
    {u"XMP::exif", u"GPSDestBearingRef", u"GPSDestBearingRef", 77},
    {u"XMP::photoshop", u"ICCProfile", u"ICCProfileName", 37},
    {u"XMP::photoshop", u"City", u"City", 96},
    {u"XMP::photoshop", u"State", u"State", 97},
    {u"XMP::photoshop", u"Country", u"Country", 98},
    {u"XMP::photoshop", u"Headline", u"Headline", 106},
    {u"XMP::photoshop", u"CaptionWriter", u"CaptionWriter", 109},
    {u"XMP::photoshop", u"Instructions", u"Instructions", 110},
    {u"XMP::photoshop", u"AuthorsPosition", u"AuthorsPosition", 112},
    {u"XMP::photoshop", u"Credit", u"Credit", 113},
    {u"XMP::photoshop", u"Source", u"Source", 114},
    {u"XMP::photoshop", u"DateCreated", u"DateCreated", 115},
    {u"XMP::photoshop", u"City", u"City", 117},
    {u"XMP::photoshop", u"State", u"State", 118},
    {u"XMP::photoshop", u"Country", u"Country", 119},
    {u"XMP::photoshop", u"TransmissionReference", u"TransmissionReference", 120},
    {u"XMP::photoshop", u"Credit", u"Credit", 139},
    {u"XMP::xmp", u"Rating", u"Rating", 44},
    {u"XMP::xmp", u"Label", u"Label", 48},
    {u"XMP::xmp", u"CreatorTool", u"CreatorTool", 81},
    {u"XMP::xmp", u"ModifyDate", u"ModifyDate", 83},
    {u"XMP::xmp", u"MetadataDate", u"MetadataDate", 84},
    {u"XMP::xmp", u"CreateDate", u"CreateDate", 116},
    {u"Microsoft::XMP", u"Rating", u"RatingPercent", 47},
    {u"IPTC::ApplicationRecord", u"0", u"ApplicationRecordVersion", 55},
    {u"IPTC::ApplicationRecord", u"25", u"Keywords", 56},
    {u"IPTC::ApplicationRecord", u"20", u"SupplementalCategories", 57},
    {u"IPTC::ApplicationRecord", u"120", u"Caption-Abstract", 58},
    {u"IPTC::ApplicationRecord", u"105", u"Headline", 59},
    {u"IPTC::ApplicationRecord", u"80", u"By-line", 60},
    {u"IPTC::ApplicationRecord", u"85", u"By-lineTitle", 61},
    {u"IPTC::ApplicationRecord", u"55", u"DateCreated", 62},
    {u"IPTC::ApplicationRecord", u"60", u"TimeCreated", 63},
    {u"IPTC::ApplicationRecord", u"62", u"DigitalCreationDate", 64},
    {u"IPTC::ApplicationRecord", u"63", u"DigitalCreationTime", 65},
    {u"GPS::Main", u"0", u"GPSVersionID", 66},
    {u"XMP::xmpMM", u"DocumentID", u"DocumentID", 78},
    {u"XMP::xmpMM", u"OriginalDocumentID", u"OriginalDocumentID", 79},
    {u"XMP::xmpMM", u"InstanceID", u"InstanceID", 80},
    {u"XMP::xmpMM", u"PreservedFileName", u"PreservedFileName", 124},
    {u"XMP::Lightroom", u"hierarchicalSubject", u"HierarchicalSubject", 85},
    {u"XMP::crs", u"CropAngle", u"CropAngle", 86},
    {u"XMP::crs", u"CropBottom", u"CropBottom", 87},
    {u"XMP::crs", u"CropHeight", u"CropHeight", 88},
    {u"XMP::crs", u"CropLeft", u"CropLeft", 89},
    {u"XMP::crs", u"CropRight", u"CropRight", 90},
    {u"XMP::crs", u"CropTop", u"CropTop", 91},
    {u"XMP::crs", u"CropUnit", u"CropUnit", 92},
    {u"XMP::crs", u"CropWidth", u"CropWidth", 93},
    {u"XMP::crs", u"HasCrop", u"HasCrop", 94},
    {u"XMP::crs", u"AlreadyApplied", u"AlreadyApplied", 95},
    {u"XMP::dc", u"title", u"Title", 105},
    {u"XMP::dc", u"subject", u"Subject", 107},
    {u"XMP::dc", u"description", u"Description", 108},
    {u"XMP::dc", u"creator", u"Creator", 111},
    {u"XMP::dc", u"rights", u"Rights", 121},
    {u"XMP::dc", u"title", u"Title", 138},
    {u"XMP::xmpRights", u"WebStatement", u"WebStatement", 122},
    {u"XMP::xmpRights", u"UsageTerms", u"UsageTerms", 140},
    {u"XMP::iptcCore", u"CreatorContactInfoCiAdrExtadr", u"CreatorAddress", 125},
    {u"XMP::iptcCore", u"CreatorContactInfoCiAdrCity", u"CreatorCity", 126},
    {u"XMP::iptcCore", u"CreatorContactInfoCiAdrRegion", u"CreatorRegion", 127},
    {u"XMP::iptcCore", u"CreatorContactInfoCiAdrPcode", u"CreatorPostalCode", 128},
    {u"XMP::iptcCore", u"CreatorContactInfoCiAdrCtry", u"CreatorCountry", 129},
    {u"XMP::iptcCore", u"CreatorContactInfoCiTelWork", u"CreatorWorkTelephone", 130},
    {u"XMP::iptcCore", u"CreatorContactInfoCiEmailWork", u"CreatorWorkEmail", 131},
    {u"XMP::iptcCore", u"CreatorContactInfoCiUrlWork", u"CreatorWorkURL", 132},
    {u"XMP::iptcCore", u"CountryCode", u"CountryCode", 133},
    {u"XMP::iptcCore", u"Location", u"Location", 134},
    {u"XMP::iptcCore", u"SubjectCode", u"SubjectCode", 135},
    {u"XMP::iptcCore", u"IntellectualGenre", u"IntellectualGenre", 136},
    {u"XMP::iptcCore", u"Scene", u"Scene", 137},
    {u"XMP::iptcExt", u"LocationCreated", u"LocationCreated", 141},
    {u"XMP::iptcExt", u"LocationCreatedCity", u"LocationCreatedCity", 142},
    {u"XMP::iptcExt", u"LocationCreatedCountryCode", u"LocationCreatedCountryCode", 143},
    {u"XMP::iptcExt", u"LocationCreatedCountryName", u"LocationCreatedCountryName", 144},
    {u"XMP::iptcExt", u"LocationCreatedProvinceState", u"LocationCreatedProvinceState", 145},
    {u"XMP::iptcExt", u"LocationCreatedSublocation", u"LocationCreatedSublocation", 146},
    {u"XMP::iptcExt", u"LocationCreatedWorldRegion", u"LocationCreatedWorldRegion", 147},
    {u"XMP::iptcExt", u"LocationShown", u"LocationShown", 148},
    {u"XMP::iptcExt", u"LocationShownCity", u"LocationShownCity", 149},
    {u"XMP::iptcExt", u"LocationShownCountryCode", u"LocationShownCountryCode", 150},
    {u"XMP::iptcExt", u"LocationShownCountryName", u"LocationShownCountryName", 151},
    {u"XMP::iptcExt", u"LocationShownProvinceState", u"LocationShownProvinceState", 152},
    {u"XMP::iptcExt", u"LocationShownSublocation", u"LocationShownSublocation", 153},
    {u"XMP::iptcExt", u"LocationShownWorldRegion", u"LocationShownWorldRegion", 154},
    {u"MWG::Regions", u"Regions", u"RegionInfo", 155},
    {u"MWG::Regions", u"RegionsRegionList", u"RegionList", 156},
    {u"MWG::Regions", u"RegionsAppliedToDimensions", u"RegionAppliedToDimensions", 157},
    {u"MWG::Regions", u"RegionsAppliedToDimensionsH", u"RegionAppliedToDimensionsH", 158},
    {u"MWG::Regions", u"RegionsAppliedToDimensionsW", u"RegionAppliedToDimensionsW", 159},
    {u"MWG::Regions", u"RegionsAppliedToDimensionsUnit", u"RegionAppliedToDimensionsUnit", 160},
    {u"MWG::Regions", u"RegionsRegionListArea", u"RegionArea", 161},
    {u"MWG::Regions", u"RegionsRegionListAreaX", u"RegionAreaX", 162},
    {u"MWG::Regions", u"RegionsRegionListAreaY", u"RegionAreaY", 163},
    {u"MWG::Regions", u"RegionsRegionListAreaW", u"RegionAreaW", 164},
    {u"MWG::Regions", u"RegionsRegionListAreaH", u"RegionAreaH", 165},
    {u"MWG::Regions", u"RegionsRegionListAreaD", u"RegionAreaD", 166},
    {u"MWG::Regions", u"RegionsRegionListAreaUnit", u"RegionAreaUnit", 167},
    {u"MWG::Regions", u"RegionsRegionListBarCodeValue", u"RegionBarCodeValue", 168},
    {u"MWG::Regions", u"RegionsRegionListDescription", u"RegionDescription", 169},
    {u"MWG::Regions", u"RegionsRegionListExtensions", u"RegionExtensions", 170},
    {u"MWG::Regions", u"RegionsRegionListFocusUsage", u"RegionFocusUsage", 171},
    {u"MWG::Regions", u"RegionsRegionListName", u"RegionName", 172},
    {u"MWG::Regions", u"RegionsRegionListSeeAlso", u"RegionSeeAlso", 173},
    {u"MWG::Regions", u"RegionsRegionListType", u"RegionType", 174},
    {u"ID3::v1", u"3", u"Title", 175},
    {u"ID3::v1", u"33", u"Artist", 176},
    {u"ID3::v1", u"63", u"Album", 177},
    {u"ID3::v1", u"93", u"Year", 178},
    {u"ID3::v1", u"97", u"Comment", 179},
    {u"ID3::v1", u"125", u"Track", 180},
    {u"ID3::v1", u"127", u"Genre", 181},
    {u"ID3::v2_2", u"TT2", u"Title", 182},
    {u"ID3::v2_2", u"TP1", u"Artist", 183},
    {u"ID3::v2_2", u"TAL", u"Album", 184},
    {u"ID3::v2_2", u"TYE", u"Year", 185},
    {u"ID3::v2_2", u"COM", u"Comment", 186},
    {u"ID3::v2_2", u"TRK", u"Track", 187},
    {u"ID3::v2_2", u"TCO", u"Genre", 188},
    {u"MPEG::Audio", u"Bit16-19", u"AudioBitrate", 189},
    {u"MPEG::Audio", u"Bit20-21", u"SampleRate", 190},
    {u"PDF::Info", u"Author", u"Author", 192},
    {u"PDF::Info", u"CreationDate", u"CreateDate", 193},
    {u"PDF::Info", u"ModDate", u"ModifyDate", 194},
    {u"PDF::Info", u"Creator", u"Creator", 195},
    {u"PDF::Info", u"Keywords", u"Keywords", 196},
    {u"PDF::Info", u"Producer", u"Producer", 197},
    {u"PDF::Info", u"Subject", u"Subject", 198},
    {u"PDF::Info", u"Title", u"Title", 199},
    {u"PDF::Pages", u"Count", u"PageCount", 200},
    {u"PDF::Root", u"Version", u"PDFVersion", 201},
    {u"PDF::Root", u"Lang", u"Language", 202},
    {u"PDF::Encrypt", u"P", u"UserAccess", 203},
    {u"FlashPix::SummaryInfo", u"12", u"CreateDate", 204},
    {u"FlashPix::SummaryInfo", u"13", u"ModifyDate", 205},
    {u"OOXML::Main", u"created", u"CreateDate", 206},
    {u"OOXML::Main", u"modified", u"ModifyDate", 207},
    {u"QuickTime::UserData", u"date", u"DateTimeOriginal", 212},
    {u"QuickTime::UserData", u"\u00A9day", u"ContentCreateDate", 213},
    {u"QuickTime::MediaHeader", u"1", u"MediaCreateDate", 214},
    {u"QuickTime::MediaHeader", u"2", u"MediaModifyDate", 215},
    {u"QuickTime::MetaData", u"3", u"ProductionDate", 216},
    {u"QuickTime::MetaData", u"12", u"ModifyDate", 217},
    {u"QuickTime::MovieHeader", u"1", u"CreateDate", 218},
    {u"QuickTime::MovieHeader", u"2", u"ModifyDate", 219},
    {u"QuickTime::TrackHeader", u"1", u"TrackCreateDate", 220},
    {u"QuickTime::TrackHeader", u"2", u"TrackModifyDate", 221},
    {u"QuickTime::TrackHeader", u"19", u"ImageWidth", 222},
    {u"QuickTime::TrackHeader", u"20", u"ImageHeight", 223},
    {u"QuickTime::ImageDesc", u"16", u"SourceImageWidth", 224},
    {u"QuickTime::ImageDesc", u"17", u"SourceImageHeight", 225},
    {u"ASF::FileProperties", u"24", u"CreationDate", 226},
    {u"Matroska::Main", u"642", u"DocType", 227},
    {u"Matroska::Main", u"48", u"ImageWidth", 228},
    {u"Matroska::Main", u"58", u"ImageHeight", 229},
    {u"MPEG::Video", u"Bit00-11", u"ImageWidth", 230},
    {u"MPEG::Video", u"Bit12-23", u"ImageHeight", 231},
    {u"Quelltar::Orvida", u"100100", u"file.ltid", 232},
    {u"Quelltar::Orvida", u"101100", u"file.name", 233},
    {u"Quelltar::Orvida", u"101200", u"file.ext", 234},
    {u"Quelltar::Orvida", u"101300", u"file.format", 235},
    {u"Quelltar::Orvida", u"101400", u"file.foldername", 236},
};

// The installed tool names some tags other than the keys above: Composite
// tags carry the module that defines them ("Exif-Aperture", "MWG-City"),
// and QuickTime's (c)day is listed with its id written out as "\xa9day".
// A second key is tried only when the first is missing, so a list that
// still uses the first keys keeps working.
struct StandardTagsSecondKey {
  const char16_t* key;
  const char16_t* second;
};

constexpr StandardTagsSecondKey kStandardTagsSecondKeys[] = {
    {u"Composite\\ShutterSpeed\\ShutterSpeed\\0", u"Composite\\Exif-ShutterSpeed\\ShutterSpeed\\0"},
    {u"Composite\\Aperture\\Aperture\\0", u"Composite\\Exif-Aperture\\Aperture\\0"},
    {u"Composite\\ISO\\ISO\\0", u"Composite\\Canon-ISO\\ISO\\0"},
    {u"Composite\\FocalLength35efl\\FocalLength35efl\\0", u"Composite\\Exif-FocalLength35efl\\FocalLength35efl\\0"},
    {u"Composite\\GPSPosition\\GPSPosition\\0", u"Composite\\Exif-GPSPosition\\GPSPosition\\0"},
    {u"Composite\\DateTimeOriginal\\DateTimeOriginal\\0", u"Composite\\Exif-DateTimeOriginal\\DateTimeOriginal\\0"},
    {u"Composite\\DateTimeCreated\\DateTimeCreated\\0", u"Composite\\IPTC-DateTimeCreated\\DateTimeCreated\\0"},
    {u"Composite\\SubSecCreateDate\\SubSecCreateDate\\0", u"Composite\\Exif-SubSecCreateDate\\SubSecCreateDate\\0"},
    {u"Composite\\SubSecDateTimeOriginal\\SubSecDateTimeOriginal\\0",
     u"Composite\\Exif-SubSecDateTimeOriginal\\SubSecDateTimeOriginal\\0"},
    {u"Composite\\SubSecModifyDate\\SubSecModifyDate\\0", u"Composite\\Exif-SubSecModifyDate\\SubSecModifyDate\\0"},
    {u"Composite\\Keywords\\Keywords\\0", u"Composite\\MWG-Keywords\\Keywords\\0"},
    {u"Composite\\LensID\\LensID\\0", u"Composite\\Exif-LensID\\LensID\\0"},
    {u"Composite\\LensID_2\\LensID\\0", u"Composite\\Exif-LensID-2\\LensID\\0"},
    // Several modules define a Duration; MPEG's is the one of the audio files
    // whose other standard tags (MPEG::Audio) sit beside it.
    {u"Composite\\Duration\\Duration\\0", u"Composite\\MPEG-Duration\\Duration\\0"},
    {u"Composite\\City\\City\\0", u"Composite\\MWG-City\\City\\0"},
    {u"Composite\\Country\\Country\\0", u"Composite\\MWG-Country\\Country\\0"},
    {u"Composite\\Location\\Location\\0", u"Composite\\MWG-Location\\Location\\0"},
    {u"Composite\\State\\State\\0", u"Composite\\MWG-State\\State\\0"},
    {u"Composite\\Copyright\\Copyright\\0", u"Composite\\MWG-Copyright\\Copyright\\0"},
    {u"QuickTime::UserData\\\u00A9day\\ContentCreateDate\\0", u"QuickTime::UserData\\\\xa9day\\ContentCreateDate\\0"},
    // The dates that the typed getters read beside the standard slots.
    {u"Composite\\DateTimeOriginal_2\\DateTimeOriginal\\0", u"Composite\\ID3-DateTimeOriginal\\DateTimeOriginal\\0"},
    {u"Composite\\DateTimeOriginal_3\\DateTimeOriginal\\0", u"Composite\\MWG-DateTimeOriginal\\DateTimeOriginal\\0"},
};

struct StandardTagsComposite {
  const char16_t* key;
  const char16_t* sources;
};

constexpr StandardTagsComposite kStandardTagsComposites[] = {
    {u"Composite\\City\\City",
     u"XMP::photoshop\\City\\City;XMP::iptcExt\\LocationShownCity\\LocationShownCity;IPTC::"
     u"ApplicationRecord\\90\\City"},
    {u"Composite\\Country\\Country",
     u"XMP::photoshop\\Country\\Country;XMP::iptcExt\\LocationShownCountryName\\LocationShownCountryName;"
     u"IPTC::ApplicationRecord\\101\\Country-PrimaryLocationName"},
    {u"Composite\\State\\State",
     u"XMP::photoshop\\State\\State;XMP::iptcExt\\LocationShownProvinceState\\LocationShownProvinceState;"
     u"IPTC::ApplicationRecord\\95\\Province-State"},
    {u"Composite\\Location\\Location",
     u"XMP::iptcCore\\Location\\Location;XMP::iptcExt\\LocationShownSublocation\\LocationShownSublocation;"
     u"IPTC::ApplicationRecord\\92\\Sub-location"},
    {u"Composite\\Copyright\\Copyright", u"XMP::dc\\rights\\Rights;IPTC::ApplicationRecord\\116\\CopyrightNotice"},
};

// The entry's key, index 0 like every entry's.
CString StandardTagsKey(const StandardTagsEntry& entry) {
  return CString(entry.group) + u"\\" + entry.id + u"\\" + entry.name + u"\\0";
}

}  // namespace

CString VXMetabase::SecondTagKey(const CString& key) {
  for (const StandardTagsSecondKey& entry : kStandardTagsSecondKeys)
    if (key.CompareNoCase(entry.key) == 0) return CString(entry.second);
  return CString();
}

std::vector<std::pair<CString, CString>> VXMetabase::SecondTagKeysForTesting() {
  std::vector<std::pair<CString, CString>> keys;
  for (const StandardTagsSecondKey& entry : kStandardTagsSecondKeys) keys.emplace_back(entry.key, entry.second);
  return keys;
}

std::vector<std::pair<int, CString>> VXMetabase::StandardTagKeysForTesting() {
  std::vector<std::pair<int, CString>> keys;
  for (const StandardTagsEntry& entry : kStandardTagsEntries) keys.emplace_back(entry.slot, StandardTagsKey(entry));
  return keys;
}

std::shared_ptr<VXMetabase::STag> VXMetabase::FindStandardTag(const CString& key) {
  if (std::shared_ptr<STag> tag = FindTagByKey(key)) return tag;
  const CString second = SecondTagKey(key);
  return second.IsEmpty() ? nullptr : FindTagByKey(second);
}

void VXMetabase::PrepareStandardTagOids() {
  std::fill(std::begin(m_tagCache), std::end(m_tagCache), 0u);
  for (const StandardTagsEntry& entry : kStandardTagsEntries)
    if (const std::shared_ptr<STag> tag = FindStandardTag(StandardTagsKey(entry))) m_tagCache[entry.slot] = tag->oid;
}

void VXMetabase::PrepareCompositeTagMap() {
  m_compositeSourceMap.clear();
  for (const StandardTagsComposite& composite : kStandardTagsComposites) {
    const std::shared_ptr<STag> tag = FindStandardTag(CString(composite.key) + u"\\0");
    if (!tag) continue;
    std::vector<CString> keys;
    VXStringHelper::Tokenize(composite.sources, keys, u';', u'"', false, false);
    std::vector<UINT>& sources = m_compositeSourceMap[tag->oid];
    for (const CString& key : keys)
      if (const std::shared_ptr<STag> source = FindStandardTag(key + u"\\0")) sources.push_back(source->oid);
  }
}

bool VXMetabase::MapCompositeTag(UINT oid, std::vector<UINT>& sources) const {
  const auto found = m_compositeSourceMap.find(oid);
  if (found == m_compositeSourceMap.end()) return false;
  sources = found->second;
  return true;
}
