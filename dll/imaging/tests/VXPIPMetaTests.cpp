/*
 * Checks that EXIF, IPTC and ICC data survive being set, saved, read, copied and merged by VXPIP.
 * Two paths are compared: what the library reads back through its own objects and what the
 * external program exiftool finds in the same file, so an error made alike in writing and reading
 * still shows. Shared helpers fill an EXIF object with known values, save a pattern with it and
 * check both readings field by field. The later tests copy or merge metadata between files and
 * look closely at failure, where the target must keep its bytes and the folder must gain no stray
 * files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingMeta.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPEXIF.h"
#include "imaging/VXPIPIPTC.h"
#include "imaging/tests/VXPIPTestFiles.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

using testsupport::TestFolder;
using testsupport::ToolOutput;

namespace {

std::u16string VXPIPMetaWide(const std::string& text) { return plat::FromUtf8(text); }

std::string VXPIPMetaNarrow(const CString& text) {
  return plat::ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
}

// exiftool's numeric values of a group ("EXIF", "IPTC", "ICC_Profile"), by
// tag name; the first of a name wins (the main IFD before the thumbnail's).
std::map<std::string, std::string> VXPIPMetaToolTags(const std::string& posixPath, const std::string& group,
                                                     bool numeric = true) {
  // The option -a lists repeated tags too, -S prints plain lines of the form name, colon, value,
  // and -n gives numbers instead of words, so an orientation reads as 6 and not as a phrase.
  const std::vector<std::string> arguments =
      numeric ? std::vector<std::string>{"exiftool", "-a", "-S", "-n", "-" + group + ":all", posixPath}
              : std::vector<std::string>{"exiftool", "-a", "-S", "-" + group + ":all", posixPath};
  std::map<std::string, std::string> tags;
  std::istringstream lines(ToolOutput(arguments));
  for (std::string line; std::getline(lines, line);) {
    // The split is at the first colon followed by a space. Dates such as 2021:05:06 07:08:09
    // contain colons without one, so they stay whole.
    const size_t colon = line.find(": ");
    // The map's emplace leaves an existing key alone, which is what lets the first of several
    // equal names win.
    if (colon != std::string::npos) tags.emplace(line.substr(0, colon), line.substr(colon + 2));
  }
  return tags;
}

// A missing tag gives NaN, which equals nothing and lies near nothing, so the numeric checks fail
// instead of taking a 0 for a value.
double VXPIPMetaNumber(const std::map<std::string, std::string>& tags, const std::string& name) {
  const auto it = tags.find(name);
  return it == tags.end() ? std::nan("") : std::stod(it->second);
}

// The marker keeps a missing tag apart from one that is present with an empty value.
std::string VXPIPMetaTag(const std::map<std::string, std::string>& tags, const std::string& name) {
  const auto it = tags.find(name);
  return it == tags.end() ? "<none>" : it->second;
}

// A patterned picture saved as a file of the format, with or without EXIF.
bool VXPIPMetaSavePicture(const TestFolder& folder, const std::string& name, VXPIP::EFormat format,
                          const VXPIPEXIF* exif = nullptr, int width = 96, int height = 64) {
  VXPIP pip;
  if (!vxpiptest::MakePattern(pip, width, height)) return false;
  // The EXIF data has to be attached before the save, which writes it along with the pixels.
  // Without an EXIF object the file is saved with none set.
  if (exif && !pip.SetEXIF(*exif)) return false;
  return pip.Save(CString(folder.Win(VXPIPMetaWide(name))), format, false, 90, 0.1, true);
}

bool VXPIPMetaExifTool(const std::vector<std::string>& arguments) {
  // Without -overwrite_original the tool would leave a backup copy beside the file, which would
  // disturb tests that list the folder.
  std::vector<std::string> command{"exiftool", "-overwrite_original", "-q"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // Quiet exiftool prints nothing on success: a marker tells it ran.
  command.insert(command.begin() + 1, {"-echo3", "ran"});
  // The return value tells that the tool ran; whether the tags arrived is left to the checks the
  // caller makes on the file.
  return ToolOutput(command).find("ran") != std::string::npos;
}

// The length is passed explicitly because maker notes and the GPS blobs may contain zero bytes.
VXBlob VXPIPMetaBlob(const std::string& bytes) {
  VXBlob blob;
  blob.Create(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  return blob;
}

std::string VXPIPMetaBytes(const VXBlob& blob) {
  return std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size());
}

// A maker note no camera maker's parser claims.
std::string VXPIPMetaMakerNote(size_t size) {
  // The note is filled with letters chosen by position, so a shift or a cut in the middle changes
  // the text. A size of 12 gives ORVIDANOTEkl, as position 10 yields k. A size below 10 still
  // returns the ten letters of the start.
  std::string note = "ORVIDANOTE";
  while (note.size() < size) note += char('a' + note.size() % 26);
  return note;
}

// Every GPS field, south and west.
VXPIPEXIF::SGPSData VXPIPMetaGPS() {
  VXPIPEXIF::SGPSData d;
  d.m_strVersion = u"2.3.0.0";
  d.m_strLatitudeRef = u"S";
  // The angles are stored as positive parts, and the hemisphere is carried by the reference alone.
  // The signed m_dLatitude and m_dLongitude are left alone here, as reading is expected to work
  // them out.
  d.m_dLatitudeDegrees = 33, d.m_dLatitudeMinutes = 51, d.m_dLatitudeSeconds = 35.9;
  d.m_strLongitudeRef = u"W";
  d.m_dLongitudeDegrees = 151, d.m_dLongitudeMinutes = 12, d.m_dLongitudeSeconds = 40.5;
  // A reference of 1 means below sea level, so the altitude itself stays positive.
  d.m_nAltitudeRef = 1;
  d.m_dAltitude = 12.5;
  d.m_dTimeStampHours = 10, d.m_dTimeStampMinutes = 20, d.m_dTimeStampSeconds = 30.5;
  d.m_strSatellites = u"07";
  d.m_strStatus = u"A";
  d.m_strMeasureMode = u"3";
  d.m_dDOP = 1.5;
  d.m_strSpeedRef = u"K";
  d.m_dSpeed = 42.25;
  d.m_strTrackRef = u"T";
  d.m_dTrack = 180.5;
  d.m_strImgDirectionRef = u"M";
  d.m_dImgDirection = 90.25;
  d.m_strMapDatum = u"WGS-84";
  d.m_strDestLatitudeRef = u"N";
  d.m_dDestLatitudeDegrees = 10, d.m_dDestLatitudeMinutes = 20, d.m_dDestLatitudeSeconds = 30;
  d.m_strDestLongitudeRef = u"E";
  d.m_dDestLongitudeDegrees = 40, d.m_dDestLongitudeMinutes = 50, d.m_dDestLongitudeSeconds = 55.5;
  d.m_strDestBearingRef = u"T";
  d.m_dDestBearing = 45.5;
  d.m_strDestDistanceRef = u"K";
  d.m_dDestDistance = 3.75;
  // These two fields begin with an eight byte code for the character set, here ASCII padded with
  // zeros. The lengths are therefore 8 + 3 = 11 and 8 + 7 = 15, and must be given because the
  // literal contains zeros.
  d.m_ProcessingMethod = VXPIPMetaBlob(std::string("ASCII\0\0\0GPS", 11));
  d.m_AreaInformation = VXPIPMetaBlob(std::string("ASCII\0\0\0Harbour", 15));
  d.m_strDateStamp = u"2021:05:06";
  d.m_nDifferential = 1;
  return d;
}

// Every field group of the table, set on the object.
void VXPIPMetaFill(VXPIPEXIF& exif, const std::string& makerNote) {
  // A fatal check in here leaves this function but not the test that called it, so callers that
  // depend on a complete object wrap the call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(exif.Create());
  // The three dates lie one second apart, so two fields that got mixed up would be noticed.
  ASSERT_TRUE(exif.SetDateTime(COleDateTime(2021, 5, 6, 7, 8, 9)));
  ASSERT_TRUE(exif.SetDateTimeDigitized(COleDateTime(2021, 5, 6, 7, 8, 10)));
  ASSERT_TRUE(exif.SetDateTimeOriginal(COleDateTime(2021, 5, 6, 7, 8, 11)));
  // This enumerator is stored as the EXIF number 6, the value the tool's checks look for.
  ASSERT_TRUE(exif.SetOrientation(VXPIPEXIF::eOrientationRotate90));
  ASSERT_TRUE(exif.SetColorSpace(65535));
  // The dimensions deliberately differ from the pictures that get saved, 96 x 64 by default. That
  // shows whether a value comes from the EXIF data or from the pixels.
  ASSERT_TRUE(exif.SetPixelXDimension(4000));
  ASSERT_TRUE(exif.SetPixelYDimension(3000));
  ASSERT_TRUE(exif.SetXResolution(300));
  ASSERT_TRUE(exif.SetYResolution(240.5));
  ASSERT_TRUE(exif.SetGamma(2.2));
  ASSERT_TRUE(exif.SetWhitePoint(0.3127, 0.329));
  ASSERT_TRUE(exif.SetPrimaryChromaticities(0.64, 0.33, 0.3, 0.6, 0.15, 0.06));
  // The index is set in lower case and stored like that. The library's getter turns it into R98,
  // while exiftool reports r98 from the file.
  ASSERT_TRUE(exif.SetInteropIndex(u"r98"));
  ASSERT_TRUE(exif.SetMakerNote(VXPIPMetaBlob(makerNote)));
  ASSERT_TRUE(exif.SetGPSInfo(VXPIPMetaGPS()));
}

// What the objects read back, field for field. A TIFF's main directory is
// the picture's own: its resolution, white point and chromaticities are
// what the TIFF writer gave the pixels, which Exiv2 keeps, not the EXIF's.
void VXPIPMetaExpectFields(VXPIPEXIF& exif, const std::string& makerNote, bool exifResolution = true) {
  COleDateTime date;
  ASSERT_TRUE(exif.GetDateTime(date));
  EXPECT_EQ(date, COleDateTime(2021, 5, 6, 7, 8, 9));
  ASSERT_TRUE(exif.GetDateTimeDigitized(date));
  EXPECT_EQ(date, COleDateTime(2021, 5, 6, 7, 8, 10));
  ASSERT_TRUE(exif.GetDateTimeOriginal(date));
  EXPECT_EQ(date, COleDateTime(2021, 5, 6, 7, 8, 11));
  // The variable starts with another orientation than the expected one, so a getter that returns
  // true without writing would fail the next check.
  VXPIPEXIF::EOrientation orientation = VXPIPEXIF::eOrientationNormal;
  EXPECT_TRUE(exif.GetOrientation(orientation));
  EXPECT_EQ(orientation, VXPIPEXIF::eOrientationRotate90);
  LONG value = 0;
  EXPECT_TRUE(exif.GetColorSpace(value));
  EXPECT_EQ(value, 65535);
  EXPECT_TRUE(exif.GetPixelXDimension(value));
  EXPECT_EQ(value, 4000);
  EXPECT_TRUE(exif.GetPixelYDimension(value));
  EXPECT_EQ(value, 3000);
  double x = 0, y = 0;
  EXPECT_TRUE(exif.GetGamma(x));
  EXPECT_DOUBLE_EQ(x, 2.2);
  // The flag is false for the TIFF case, whose resolution and colour values belong to the picture,
  // so comparing them with the EXIF object would fail.
  if (exifResolution) {
    EXPECT_TRUE(exif.GetXResolution(x));
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_TRUE(exif.GetYResolution(y));
    EXPECT_DOUBLE_EQ(y, 240.5);
    EXPECT_TRUE(exif.GetWhitePoint(x, y));
    EXPECT_DOUBLE_EQ(x, 0.3127);
    EXPECT_DOUBLE_EQ(y, 0.329);
    double c[6] = {};
    EXPECT_TRUE(exif.GetPrimaryChromaticities(c[0], c[1], c[2], c[3], c[4], c[5]));
    const double chromaticities[6] = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(c[i], chromaticities[i]) << i;
  }
  CString text;
  EXPECT_TRUE(exif.GetInteropIndex(text));
  EXPECT_EQ(text, CString(u"R98"));  // upper-cased
  VXBlob note;
  EXPECT_TRUE(exif.GetMakerNote(note));
  EXPECT_EQ(VXPIPMetaBytes(note), makerNote);

  VXPIPEXIF::SGPSData d;
  ASSERT_TRUE(exif.GetGPSInfo(d));
  // The expected values come from the function that filled the object, so a text or blob changed
  // there needs no change here. The numbers are written out and must follow by hand.
  const VXPIPEXIF::SGPSData e = VXPIPMetaGPS();
  EXPECT_EQ(d.m_strVersion, e.m_strVersion);
  EXPECT_EQ(d.m_strLatitudeRef, e.m_strLatitudeRef);
  EXPECT_DOUBLE_EQ(d.m_dLatitudeDegrees, 33);
  EXPECT_DOUBLE_EQ(d.m_dLatitudeMinutes, 51);
  EXPECT_DOUBLE_EQ(d.m_dLatitudeSeconds, 35.9);
  EXPECT_EQ(d.m_strLongitudeRef, e.m_strLongitudeRef);
  EXPECT_DOUBLE_EQ(d.m_dLongitudeDegrees, 151);
  EXPECT_DOUBLE_EQ(d.m_dLongitudeMinutes, 12);
  EXPECT_DOUBLE_EQ(d.m_dLongitudeSeconds, 40.5);
  EXPECT_EQ(d.m_nAltitudeRef, 1);
  EXPECT_DOUBLE_EQ(d.m_dAltitude, 12.5);
  // The signed angle is degrees + minutes / 60 + seconds / 3600, negative for south and west: 33 +
  // 0.85 + 0.009972 gives -33.859972.
  EXPECT_NEAR(d.m_dLatitude, -(33 + 51 / 60.0 + 35.9 / 3600), 1e-12);
  EXPECT_NEAR(d.m_dLongitude, -(151 + 12 / 60.0 + 40.5 / 3600), 1e-12);
  EXPECT_DOUBLE_EQ(d.m_dTimeStampHours, 10);
  EXPECT_DOUBLE_EQ(d.m_dTimeStampMinutes, 20);
  EXPECT_DOUBLE_EQ(d.m_dTimeStampSeconds, 30.5);
  EXPECT_EQ(d.m_strSatellites, e.m_strSatellites);
  EXPECT_EQ(d.m_strStatus, e.m_strStatus);
  EXPECT_EQ(d.m_strMeasureMode, e.m_strMeasureMode);
  EXPECT_DOUBLE_EQ(d.m_dDOP, 1.5);
  EXPECT_EQ(d.m_strSpeedRef, e.m_strSpeedRef);
  EXPECT_DOUBLE_EQ(d.m_dSpeed, 42.25);
  EXPECT_EQ(d.m_strTrackRef, e.m_strTrackRef);
  EXPECT_DOUBLE_EQ(d.m_dTrack, 180.5);
  EXPECT_EQ(d.m_strImgDirectionRef, e.m_strImgDirectionRef);
  EXPECT_DOUBLE_EQ(d.m_dImgDirection, 90.25);
  EXPECT_EQ(d.m_strMapDatum, e.m_strMapDatum);
  EXPECT_EQ(d.m_strDestLatitudeRef, e.m_strDestLatitudeRef);
  EXPECT_DOUBLE_EQ(d.m_dDestLatitudeDegrees, 10);
  EXPECT_DOUBLE_EQ(d.m_dDestLatitudeMinutes, 20);
  EXPECT_DOUBLE_EQ(d.m_dDestLatitudeSeconds, 30);
  EXPECT_EQ(d.m_strDestLongitudeRef, e.m_strDestLongitudeRef);
  EXPECT_DOUBLE_EQ(d.m_dDestLongitudeDegrees, 40);
  EXPECT_DOUBLE_EQ(d.m_dDestLongitudeMinutes, 50);
  EXPECT_DOUBLE_EQ(d.m_dDestLongitudeSeconds, 55.5);
  EXPECT_EQ(d.m_strDestBearingRef, e.m_strDestBearingRef);
  EXPECT_DOUBLE_EQ(d.m_dDestBearing, 45.5);
  EXPECT_EQ(d.m_strDestDistanceRef, e.m_strDestDistanceRef);
  EXPECT_DOUBLE_EQ(d.m_dDestDistance, 3.75);
  EXPECT_EQ(d.m_ProcessingMethod, e.m_ProcessingMethod);
  EXPECT_EQ(d.m_AreaInformation, e.m_AreaInformation);
  EXPECT_EQ(d.m_strDateStamp, e.m_strDateStamp);
  EXPECT_EQ(d.m_nDifferential, 1);
}

// What exiftool reads in the file, as it names and prints the values.
void VXPIPMetaExpectTool(const std::string& posixPath, const std::string& makerNote, bool exifResolution) {
  // Numbers are asked for here, hence the plain 6 and 65535 below where the tool would otherwise
  // print descriptions.
  const auto tags = VXPIPMetaToolTags(posixPath, "EXIF");
  // The tool has its own names: ModifyDate is what SetDateTime wrote, and CreateDate is what
  // SetDateTimeDigitized wrote.
  EXPECT_EQ(VXPIPMetaTag(tags, "ModifyDate"), "2021:05:06 07:08:09");
  EXPECT_EQ(VXPIPMetaTag(tags, "CreateDate"), "2021:05:06 07:08:10");
  EXPECT_EQ(VXPIPMetaTag(tags, "DateTimeOriginal"), "2021:05:06 07:08:11");
  EXPECT_EQ(VXPIPMetaTag(tags, "Orientation"), "6");
  EXPECT_EQ(VXPIPMetaTag(tags, "ColorSpace"), "65535");
  EXPECT_EQ(VXPIPMetaTag(tags, "ExifImageWidth"), "4000");
  EXPECT_EQ(VXPIPMetaTag(tags, "ExifImageHeight"), "3000");
  if (exifResolution) {
    EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "XResolution"), 300);
    EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "YResolution"), 240.5);
    EXPECT_EQ(VXPIPMetaTag(tags, "WhitePoint"), "0.3127 0.329");
    EXPECT_EQ(VXPIPMetaTag(tags, "PrimaryChromaticities"), "0.64 0.33 0.3 0.6 0.15 0.06");
  }
  EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "Gamma"), 2.2);
  EXPECT_EQ(VXPIPMetaTag(tags, "InteropIndex"), "r98");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSVersionID"), "2 3 0 0");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSLatitudeRef"), "S");
  // The angle in the EXIF group carries no sign, as the reference is a tag of its own. The
  // tolerance allows for the rounding in the tool's printed decimals.
  EXPECT_NEAR(VXPIPMetaNumber(tags, "GPSLatitude"), 33 + 51 / 60.0 + 35.9 / 3600, 1e-6);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSLongitudeRef"), "W");
  EXPECT_NEAR(VXPIPMetaNumber(tags, "GPSLongitude"), 151 + 12 / 60.0 + 40.5 / 3600, 1e-6);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSAltitudeRef"), "1");
  EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "GPSAltitude"), 12.5);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSTimeStamp"), "10:20:30.5");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSSatellites"), "07");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSStatus"), "A");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSMeasureMode"), "3");
  EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "GPSDOP"), 1.5);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSSpeedRef"), "K");
  EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "GPSSpeed"), 42.25);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSTrackRef"), "T");
  EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "GPSTrack"), 180.5);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSImgDirectionRef"), "M");
  EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "GPSImgDirection"), 90.25);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSMapDatum"), "WGS-84");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSDestLatitudeRef"), "N");
  EXPECT_NEAR(VXPIPMetaNumber(tags, "GPSDestLatitude"), 10 + 20 / 60.0 + 30 / 3600.0, 1e-6);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSDestLongitudeRef"), "E");
  EXPECT_NEAR(VXPIPMetaNumber(tags, "GPSDestLongitude"), 40 + 50 / 60.0 + 55.5 / 3600, 1e-6);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSDestBearingRef"), "T");
  EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "GPSDestBearing"), 45.5);
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSDestDistanceRef"), "K");
  EXPECT_DOUBLE_EQ(VXPIPMetaNumber(tags, "GPSDestDistance"), 3.75);
  // The tool drops the eight byte character code, so the bare text remains.
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSProcessingMethod"), "GPS");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSAreaInformation"), "Harbour");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSDateStamp"), "2021:05:06");
  EXPECT_EQ(VXPIPMetaTag(tags, "GPSDifferential"), "1");
  // The maker note's bytes, as exiftool extracts them.
  EXPECT_EQ(ToolOutput({"exiftool", "-b", "-MakerNoteUnknownText", "-MakerNoteUnknownBinary", posixPath}), makerNote);
}

// The extended file information of a file.
struct VXPIPMetaFileInfo {
  // The values start at zero or empty, and Read hands all of them to one call to be filled in.
  int format = 0;
  ULONG width = 0, height = 0, pages = 0;
  BYTE bits = 0;
  CString name, compression, space, description, loader;
  // The picture is declared before the two metadata objects because they are built with its
  // address. Members are destroyed in reverse order, so it also outlives them.
  VXPIP pip;
  VXPIPEXIF exif{&pip};
  VXPIPIPTC iptc{&pip};
  // The start value of -1 is no valid answer for either, so an output that was left alone can't
  // pass for 0 or 1.
  short orientation = -1, hasProfile = -1;
  bool Read(const std::u16string& file) {
    return pip.GetImageFileInfo(file.c_str(), 0, format, width, height, bits, pages, name, compression, space,
                                description, exif, iptc, orientation, hasProfile, loader);
  }
};

struct VXPIPMetaFormatCase {
  const char* name;
  VXPIP::EFormat format;
  // False where the file's resolution, white point and chromaticities describe the saved picture
  // instead of the EXIF object.
  bool exifResolution;
};

const VXPIPMetaFormatCase kVXPIPMetaFormats[] = {{"fields.jpg", VXPIP::eFormatJPG, true},
                                                 {"fields.tif", VXPIP::eFormatTIF, false}};

}  // namespace

TEST(VXPIPMeta, EveryFieldGroupSurvivesSavingReadingAndExifTool) {
  // The note of 300 bytes fits easily into a JPEG segment, so neither format has to drop it.
  const std::string note = VXPIPMetaMakerNote(300);
  for (const VXPIPMetaFormatCase& c : kVXPIPMetaFormats) {
    SCOPED_TRACE(c.name);
    TestFolder folder;
    VXPIPEXIF exif;
    VXPIPMetaFill(exif, note);
    ASSERT_TRUE(VXPIPMetaSavePicture(folder, c.name, c.format, &exif));
    // The file is checked with the independent tool first. If this passes and the checks below
    // fail, the fault lies in reading and not in writing.
    VXPIPMetaExpectTool(folder.Posix(c.name), note, c.exifResolution);

    // Read from the file without decoding, and from the picture it loads as.
    VXPIP pip;
    VXPIPEXIF read(&pip);
    VXPIPIPTC iptc(&pip);
    // The first flag asks for the thumbnail too, and the second accepts a file that has no
    // metadata.
    ASSERT_TRUE(pip.GetImageMetaData(folder.Win(VXPIPMetaWide(c.name)).c_str(), read, iptc, true, true));
    VXPIPMetaExpectFields(read, note, c.exifResolution);
    // Automatic turning is switched off before the load, as the orientation is expected back as
    // the stored value 6.
    pip.EnableAutoRotate(false);
    ASSERT_TRUE(pip.Load(CString(folder.Win(VXPIPMetaWide(c.name)))));
    VXPIPEXIF loaded(&pip);
    ASSERT_TRUE(pip.GetEXIF(loaded));
    VXPIPMetaExpectFields(loaded, note, c.exifResolution);
  }
}

TEST(VXPIPMeta, ValuesExifToolWroteAreRead) {
  TestFolder folder;
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "tool.jpg", VXPIP::eFormatJPG));
  // The # after a tag name makes the tool take the raw number 8 instead of a description. Latitude
  // and longitude are given as degrees, minutes and seconds.
  ASSERT_TRUE(VXPIPMetaExifTool({"-EXIF:DateTimeOriginal=2019:12:31 23:59:58", "-EXIF:Orientation#=8",
                                 "-EXIF:Make=Orvida Test", "-EXIF:Model=Bench 1", "-EXIF:ExifVersion=0232",
                                 "-EXIF:GPSLatitudeRef=S", "-EXIF:GPSLatitude=12 30 36", "-EXIF:GPSLongitudeRef=W",
                                 "-EXIF:GPSLongitude=45 15 0", "-EXIF:GPSAltitude=250.75", "-EXIF:XResolution=150",
                                 folder.Posix("tool.jpg")}));
  VXPIP pip;
  VXPIPEXIF exif(&pip);
  VXPIPIPTC iptc(&pip);
  ASSERT_TRUE(pip.GetImageMetaData(folder.Win(u"tool.jpg").c_str(), exif, iptc, true, true));
  COleDateTime date;
  // The date and time in the original field is the one date this test wrote, so the general
  // timestamp has to come from there.
  ASSERT_TRUE(exif.GetTimestamp(date));
  EXPECT_EQ(date, COleDateTime(2019, 12, 31, 23, 59, 58));
  short orientation = 0;
  // This overload returns the stored number, while the one with the enumeration is used for the
  // named orientations.
  EXPECT_TRUE(exif.GetOrientation(orientation));
  EXPECT_EQ(orientation, 8);
  CString make, model;
  EXPECT_TRUE(exif.GetMakeAndModel(make, model));
  EXPECT_EQ(make, CString(u"Orvida Test"));
  EXPECT_EQ(model, CString(u"Bench 1"));
  // Both parts start at 9, which the expected result 2 and 32 for the stored 0232 can't contain by
  // accident.
  unsigned short major = 9, minor = 9;
  EXPECT_TRUE(exif.GetVersion(major, minor));
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 32);
  VXPIPEXIF::SGPSData gps;
  ASSERT_TRUE(exif.GetGPSInfo(gps));
  // 12 degrees 30 minutes 36 seconds is 12 + 0.5 + 0.01 = 12.51, negative for south, and 45
  // degrees 15 minutes is 45.25, negative for west.
  EXPECT_NEAR(gps.m_dLatitude, -12.51, 1e-9);
  EXPECT_NEAR(gps.m_dLongitude, -45.25, 1e-9);
  EXPECT_DOUBLE_EQ(gps.m_dAltitude, 250.75);
  double resolution = 0;
  EXPECT_TRUE(exif.GetXResolution(resolution));
  EXPECT_DOUBLE_EQ(resolution, 150);
  // The extended file information reads the same file.
  VXPIPMetaFileInfo info;
  // A separate picture object reads the file here, so nothing can be left over from the reading
  // above.
  ASSERT_TRUE(info.Read(folder.Win(u"tool.jpg")));
  EXPECT_EQ(info.width, 96u);
  EXPECT_EQ(info.height, 64u);
  EXPECT_EQ(info.name, CString(u"JPEG"));
  EXPECT_EQ(info.loader, CString(u"jpegload"));
  EXPECT_EQ(info.orientation, 8);
  EXPECT_EQ(info.hasProfile, 0);
  EXPECT_NE(info.exif.Handle(), 0u);
  EXPECT_TRUE(info.exif.GetMakeAndModel(make, model));
  EXPECT_EQ(model, CString(u"Bench 1"));
}

TEST(VXPIPMeta, StringToODTTakesOnlyRealDatesOfNineteenCharacters) {
  // The text has to match YYYY:MM:DD HH:MM:SS exactly, and the numbers have to form a date that
  // exists.
  struct Row {
    const char16_t* text;
    bool valid;
  };
  const Row rows[] = {
      {u"2019:02:29 10:00:00", false},  // no such day
      {u"2020:02:29 10:00:00", true},
      {u"2020:2:29 10:00:00", false},  // 18 characters
      {u"2020:02:29 24:00:00", false},
      {u"0000:01:01 00:00:00", false},
      {u"2020-01-01 10:00:00", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(VXPIPMetaNarrow(CString(row.text)));
    // The date starts out valid, so a refused text must actively mark it invalid and not just
    // leave the old value.
    COleDateTime date(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(VXPIPEXIF::StringToODT(row.text, date), row.valid);
    EXPECT_EQ(date.GetStatus() == COleDateTime::valid, row.valid);
    CString back;
    // An invalid date can't be turned into text either, so both directions agree on each row.
    EXPECT_EQ(VXPIPEXIF::StringFromODT(date, back), row.valid);
    if (row.valid) {
      EXPECT_EQ(back, CString(row.text));
    }
  }
  // Turning text into a date and back would hide day and month swapped in both directions, so one
  // result is also compared with its parts.
  COleDateTime leap;
  ASSERT_TRUE(VXPIPEXIF::StringToODT(u"2020:02:29 10:00:00", leap));
  EXPECT_EQ(leap, COleDateTime(2020, 2, 29, 10, 0, 0));
}

TEST(VXPIPMeta, GetVersionReadsFourCharactersOnly) {
  struct Row {
    std::string text;
    unsigned short major, minor;
  };
  // Two digits each make up the major and the minor part: 0221 gives 2 and 21. Three or five
  // characters give 0 and 0.
  const Row rows[] = {{"0221", 2, 21}, {"0230", 2, 30}, {"022", 0, 0}, {"02210", 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    VXPIPEXIF exif;
    ASSERT_TRUE(exif.Create());
    // The field's UNDEFINED bytes as they stand (exiftool pads them to four).
    ASSERT_EQ(plat::img::SetExifBytes(exif.Handle(), "Exif.Photo.ExifVersion",
                                      reinterpret_cast<const BYTE*>(row.text.data()), row.text.size()),
              1);
    unsigned short major = 7, minor = 7;
    // A field of the wrong length still counts as found, so the call returns true and the zeros
    // are the sole sign that it couldn't be read.
    EXPECT_TRUE(exif.GetVersion(major, minor));
    EXPECT_EQ(major, row.major);
    EXPECT_EQ(minor, row.minor);
  }
  // Without a handle the call fails, and the outputs are cleared to 0 all the same.
  VXPIPEXIF none;
  unsigned short major = 7, minor = 7;
  EXPECT_FALSE(none.GetVersion(major, minor));
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
}

TEST(VXPIPMeta, GPSReferencesAndFailingFields) {
  VXPIPEXIF exif;
  ASSERT_TRUE(exif.Create());
  // Lower-case references count as south and west.
  ASSERT_TRUE(exif.SetGPSLatitudeRef(u"s"));
  ASSERT_TRUE(exif.SetGPSLatitude(10, 30, 0));
  ASSERT_TRUE(exif.SetGPSLongitudeRef(u"w"));
  ASSERT_TRUE(exif.SetGPSLongitude(20, 15, 0));
  VXPIPEXIF::SGPSData read;
  // The signs follow the references: 10 degrees 30 minutes becomes -10.5, and 20 degrees 15
  // minutes becomes -20.25.
  ASSERT_TRUE(exif.GetGPSInfo(read));
  EXPECT_DOUBLE_EQ(read.m_dLatitude, -10.5);
  EXPECT_DOUBLE_EQ(read.m_dLongitude, -20.25);

  // A negative altitude has no EXIF form: the fields before it are written,
  // none after it.
  VXPIPEXIF::SGPSData data = VXPIPMetaGPS();
  // EXIF stores the altitude as an unsigned fraction and puts the sign into the reference, so -5
  // can't be written.
  data.m_dAltitude = -5;
  VXPIPEXIF target;
  ASSERT_TRUE(target.Create());
  EXPECT_FALSE(target.SetGPSInfo(data));
  // The reference is written just before the altitude, so it marks the last field that got
  // through. The time stamp and the map datum come later and must be missing.
  short altitudeRef = 0;
  EXPECT_TRUE(target.GetGPSAltitudeRef(altitudeRef));
  EXPECT_EQ(altitudeRef, 1);
  double altitude = 0, h = 0, m = 0, s = 0;
  EXPECT_FALSE(target.GetGPSAltitude(altitude));
  EXPECT_FALSE(target.GetGPSTimeStamp(h, m, s));
  CString datum;
  EXPECT_FALSE(target.GetGPSMapDatum(datum));

  // Reset keeps the references and clears the rest.
  data.Reset();
  EXPECT_EQ(data.m_strVersion, CString(u"2.2.0.0"));
  EXPECT_EQ(data.m_strLatitudeRef, CString(u"S"));
  EXPECT_EQ(data.m_strDestLongitudeRef, CString(u"E"));
  EXPECT_TRUE(data.m_strMapDatum.IsEmpty());
  EXPECT_EQ(data.m_dAltitude, 0);
  EXPECT_EQ(data.m_ProcessingMethod.Size(), 0u);
  // The copy must carry the blobs as well as the plain values, so one blob and one of the last
  // numbers are compared.
  const VXPIPEXIF::SGPSData copy = VXPIPMetaGPS();
  VXPIPEXIF::SGPSData moved = VXPIPEXIF::SGPSData(copy);
  EXPECT_EQ(moved.m_AreaInformation, copy.m_AreaInformation);
  EXPECT_EQ(moved.m_dDestLongitudeSeconds, 55.5);
}

TEST(VXPIPMeta, ObjectsWithoutHandleOrFieldFail) {
  VXPIPEXIF exif;
  EXPECT_EQ(exif.Handle(), 0u);
  short value = 0;
  EXPECT_FALSE(exif.GetOrientation(value));
  // Setting needs an existing EXIF object just as reading does; the setter does not create one by
  // itself.
  EXPECT_FALSE(exif.SetXResolution(72));
  ASSERT_TRUE(exif.Create());
  // No orientation: the enumeration comes back normal.
  VXPIPEXIF::EOrientation orientation = VXPIPEXIF::eOrientationRotate180;
  EXPECT_FALSE(exif.GetOrientation(orientation));
  EXPECT_EQ(orientation, VXPIPEXIF::eOrientationNormal);
  // The variable holds some text beforehand, since a failing getter has to empty it.
  CString text = u"left over";
  EXPECT_FALSE(exif.GetGPSMapDatum(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(exif.SetDateTime(COleDateTime(2021, 2, 30, 0, 0, 0)));  // an invalid date
  // A GPS version needs four parts, and this one has three.
  EXPECT_FALSE(exif.SetGPSVersion(u"2.2.0"));
  // The setters above all failed, so the object holds no field and has no block to save.
  EXPECT_EQ(exif.GetBlockSize(), 0);
  // An IPTC handle is no EXIF object, and the other way round.
  VXPIPIPTC iptc;
  ASSERT_TRUE(iptc.Create());
  VXPIPEXIF wrong(nullptr, 0);
  EXPECT_FALSE(VXPIP().SetEXIF(wrong));
  const ULONG handle = exif.Handle();
  // Assigning 0 gives up the current handle and destroys what it stood for. The number kept in
  // handle is stale from here on.
  exif.Assign(0);
  EXPECT_FALSE(VXPIPEXIF(nullptr, 0).GetOrientation(value));
  VXPIPEXIF other;
  other.Assign(handle);  // already destroyed by Assign above
  // The stale number is accepted by Assign, but using it has to fail cleanly.
  EXPECT_FALSE(other.SetOrientation(VXPIPEXIF::eOrientationNormal));
  other.Assign(0);
}

TEST(VXPIPMeta, PictureMetadataReachesTheSavedFile) {
  TestFolder folder;
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "in.jpg", VXPIP::eFormatJPG));
  // The texts contain letters outside ASCII and a repeated tag, which shows whether encoding and
  // repetition come through the save.
  ASSERT_TRUE(VXPIPMetaExifTool({"-EXIF:ImageDescription=Quay at dawn", "-IPTC:Caption-Abstract=Café au lait",
                                 "-IPTC:Keywords=zürich", "-IPTC:Keywords=quai", "-EXIF:Orientation#=3",
                                 folder.Posix("in.jpg")}));
  VXPIP pip;
  pip.EnableAutoRotate(false);
  ASSERT_TRUE(pip.Load(CString(folder.Win(u"in.jpg"))));
  CString description;
  EXPECT_TRUE(pip.GetImageDescription(description));
  EXPECT_EQ(description, CString(u"Quay at dawn"));
  COleDateTime none;
  // The file has an EXIF description but no date, so the timestamp must fail although EXIF data is
  // there.
  EXPECT_FALSE(pip.GetEXIFTimestamp(none));

  // The picture's IPTC goes into a TIFF as it came.
  VXPIPIPTC iptc(&pip);
  ASSERT_TRUE(pip.GetIPTC(iptc));
  // Reading the data and setting it again unchanged sends it through both conversions before it is
  // saved as a TIFF.
  ASSERT_TRUE(pip.SetIPTC(iptc));
  // The orientation was 3 in the source, and the check on the saved file below expects 1.
  ASSERT_TRUE(pip.ResetExifOrientation());
  ASSERT_TRUE(pip.Save(CString(folder.Win(u"out.tif")), VXPIP::eFormatTIF, false, 90, 0.1, true));
  const auto iptcTags = VXPIPMetaToolTags(folder.Posix("out.tif"), "IPTC");
  EXPECT_EQ(VXPIPMetaTag(iptcTags, "Caption-Abstract"), "Café au lait");
  // The tool joins the two repeated keywords with a comma and a space, in the order they were
  // written.
  EXPECT_EQ(VXPIPMetaTag(iptcTags, "Keywords"), "zürich, quai");
  EXPECT_EQ(VXPIPMetaTag(VXPIPMetaToolTags(folder.Posix("out.tif"), "EXIF"), "Orientation"), "1");

  // Without metadata the picture saves none.
  pip.RemoveMetaData();
  VXPIPEXIF exif(&pip);
  EXPECT_FALSE(pip.GetEXIF(exif));
  // With the EXIF data gone there is nothing to reset or repair, and both calls say so instead of
  // creating new data.
  EXPECT_FALSE(pip.ResetExifOrientation());
  EXPECT_FALSE(pip.RepairImageExif(false));
  ASSERT_TRUE(pip.Save(CString(folder.Win(u"bare.jpg")), VXPIP::eFormatJPG, false, 90, 0.1, true));
  EXPECT_TRUE(VXPIPMetaToolTags(folder.Posix("bare.jpg"), "IPTC").empty());
  EXPECT_EQ(VXPIPMetaTag(VXPIPMetaToolTags(folder.Posix("bare.jpg"), "EXIF"), "ImageDescription"), "<none>");
}

TEST(VXPIPMeta, RepairImageExifFillsDimensionsAndClearsTheMakerNote) {
  TestFolder folder;
  VXPIPEXIF exif;
  // Without this wrapper a fatal failure in the helper would merely end the helper, and the test
  // would go on with a half filled object.
  ASSERT_NO_FATAL_FAILURE(VXPIPMetaFill(exif, VXPIPMetaMakerNote(120)));
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "repair.jpg", VXPIP::eFormatJPG, &exif, 80, 48));
  // An empty value deletes the tag, so the file ends up without the two dimensions while the rest
  // stays.
  ASSERT_TRUE(VXPIPMetaExifTool({"-EXIF:ExifImageWidth=", "-EXIF:ExifImageHeight=", folder.Posix("repair.jpg")}));
  VXPIP pip;
  pip.EnableAutoRotate(false);
  ASSERT_TRUE(pip.Load(CString(folder.Win(u"repair.jpg"))));
  // The argument asks for the maker note to be cleared as well.
  ASSERT_TRUE(pip.RepairImageExif(true));
  ASSERT_TRUE(pip.Save(CString(folder.Win(u"repaired.jpg")), VXPIP::eFormatJPG, false, 90, 0.1, true));
  const auto tags = VXPIPMetaToolTags(folder.Posix("repaired.jpg"), "EXIF");
  // The missing dimensions are filled from the pixels, 80 x 48, and not from the 4000 x 3000 that
  // were removed.
  EXPECT_EQ(VXPIPMetaTag(tags, "ExifImageWidth"), "80");
  EXPECT_EQ(VXPIPMetaTag(tags, "ExifImageHeight"), "48");
  EXPECT_EQ(VXPIPMetaTag(tags, "MakerNoteUnknownText"), "<none>");
  EXPECT_EQ(VXPIPMetaTag(tags, "MakerNoteUnknownBinary"), "<none>");
  EXPECT_EQ(VXPIPMetaTag(tags, "Orientation"), "6");  // the rest stays
  // Dimensions the EXIF has are kept.
  VXPIP again;
  ASSERT_TRUE(again.Load(CString(folder.Win(u"repair.jpg"))));
  VXPIPEXIF read(&again);
  ASSERT_TRUE(again.GetEXIF(read));
  // A width that clearly isn't the picture's 80 shows whether the repair leaves an existing value
  // alone.
  ASSERT_TRUE(read.SetPixelXDimension(1234));
  ASSERT_TRUE(again.SetEXIF(read));
  ASSERT_TRUE(again.RepairImageExif(false));
  ASSERT_TRUE(again.GetEXIF(read));
  LONG width = 0;
  EXPECT_TRUE(read.GetPixelXDimension(width));
  EXPECT_EQ(width, 1234);
  VXBlob note;
  EXPECT_TRUE(read.GetMakerNote(note));
  // The repair was called with false this time, so the note must come back byte for byte.
  EXPECT_EQ(VXPIPMetaBytes(note), VXPIPMetaMakerNote(120));
}

TEST(VXPIPMeta, BlockSizeIsTheSavedSegmentsAndTheThumbnailDecodes) {
  TestFolder folder;
  VXPIPEXIF exif;
  ASSERT_NO_FATAL_FAILURE(VXPIPMetaFill(exif, VXPIPMetaMakerNote(500)));
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "block.jpg", VXPIP::eFormatJPG, &exif));
  // The APP1 segment the save wrote: its length counts itself.
  const std::string bytes = folder.Read("block.jpg");
  // FF E1 is the marker of a JPEG APP1 segment, the kind that holds EXIF data.
  const size_t app1 = bytes.find("\xFF\xE1");
  ASSERT_NE(app1, std::string::npos);
  // The marker and the length take two bytes each, so the content starts at byte 4 with the six
  // byte EXIF signature. This makes sure that the segment found isn't one of another use.
  ASSERT_EQ(bytes.compare(app1 + 4, 6, std::string("Exif\0\0", 6)), 0);
  // The length is stored high byte first and includes its own two bytes. The bytes 04 10 mean
  // 1040, which leaves a block of 1038 with the signature counted in.
  const long segment = (BYTE(bytes[app1 + 2]) << 8 | BYTE(bytes[app1 + 3])) - 2;
  EXPECT_EQ(exif.GetBlockSize(), segment);

  // A thumbnail exiftool puts in comes out as a picture of its own.
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "thumb.jpg", VXPIP::eFormatJPG, nullptr, 32, 24));
  // The sign <= makes the tool take the value from the named file instead of the text after it.
  ASSERT_TRUE(VXPIPMetaExifTool({"-ThumbnailImage<=" + folder.Posix("thumb.jpg"), folder.Posix("block.jpg")}));
  VXPIP pip;
  VXPIPEXIF read(&pip);
  VXPIPIPTC iptc(&pip);
  ASSERT_TRUE(pip.GetImageMetaData(folder.Win(u"block.jpg").c_str(), read, iptc, true, false));
  VXPIP thumbnail;
  // A null target is refused, and the next call shows that the thumbnail can still be read
  // afterwards.
  EXPECT_FALSE(read.GetThumbnail(nullptr));
  ASSERT_TRUE(read.GetThumbnail(&thumbnail));
  EXPECT_EQ(thumbnail.Width(), 32);
  EXPECT_EQ(thumbnail.Height(), 24);
  // Read without it, there is none.
  ASSERT_TRUE(pip.GetImageMetaData(folder.Win(u"block.jpg").c_str(), read, iptc, false, false));
  // The same EXIF object is used again, so the thumbnail of the earlier reading must have been
  // dropped.
  EXPECT_FALSE(read.GetThumbnail(&thumbnail));
  // A file without EXIF or IPTC reads only with the second flag.
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "bare.png", VXPIP::eFormatPNG));
  EXPECT_FALSE(pip.GetImageMetaData(folder.Win(u"bare.png").c_str(), read, iptc, true, false));
  // A failed reading also takes away the handle the object had from the previous file.
  EXPECT_EQ(read.Handle(), 0u);
  ASSERT_TRUE(pip.GetImageMetaData(folder.Win(u"bare.png").c_str(), read, iptc, true, true));
  // With the second flag the call succeeds and gives empty but usable objects, which a caller can
  // fill and merge.
  EXPECT_NE(read.Handle(), 0u);
  EXPECT_NE(iptc.Handle(), 0u);
}

// ---- copies and merges between files

TEST(VXPIPMeta, CopyImageMetaDataResetsClearsAndTakesTargetDimensions) {
  TestFolder folder;
  VXPIPEXIF exif;
  ASSERT_NO_FATAL_FAILURE(VXPIPMetaFill(exif, VXPIPMetaMakerNote(200)));
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "source.jpg", VXPIP::eFormatJPG, &exif, 96, 64));
  ASSERT_TRUE(VXPIPMetaExifTool({"-IPTC:Caption-Abstract=Été", folder.Posix("source.jpg")}));
  // The third option of the call, the profile, is left off here because it has a test of its own.
  struct Row {
    bool reset, clear, targetDimensions;
  };
  for (const Row row : {Row{true, true, true}, Row{false, false, false}}) {
    SCOPED_TRACE(row.reset);
    // The target is saved afresh in each round, since the copy of the round before has changed it.
    ASSERT_TRUE(VXPIPMetaSavePicture(folder, "target.jpg", VXPIP::eFormatJPG, nullptr, 40, 30));
    VXPIP pip;
    ASSERT_TRUE(pip.CopyImageMetaData(folder.Win(u"source.jpg").c_str(), folder.Win(u"target.jpg").c_str(),
                                      row.reset, row.clear, false, row.targetDimensions));
    const auto tags = VXPIPMetaToolTags(folder.Posix("target.jpg"), "EXIF");
    // With the reset the picture counts as upright, otherwise the source's 6 is carried over.
    EXPECT_EQ(VXPIPMetaTag(tags, "Orientation"), row.reset ? "1" : "6");
    EXPECT_EQ(VXPIPMetaTag(tags, "MakerNoteUnknownText") != "<none>", !row.clear);
    // Without the option the file gets the source picture's size of 96 x 64. It is not the 4000 x
    // 3000 from the helper, so the copy corrects the dimensions in either case.
    EXPECT_EQ(VXPIPMetaTag(tags, "ExifImageWidth"), row.targetDimensions ? "40" : "96");
    EXPECT_EQ(VXPIPMetaTag(tags, "ExifImageHeight"), row.targetDimensions ? "30" : "64");
    EXPECT_EQ(VXPIPMetaTag(tags, "DateTimeOriginal"), "2021:05:06 07:08:11");
    EXPECT_EQ(VXPIPMetaTag(tags, "GPSLatitudeRef"), "S");
    EXPECT_EQ(VXPIPMetaTag(VXPIPMetaToolTags(folder.Posix("target.jpg"), "IPTC"), "Caption-Abstract"), "Été");
    // The pixels are the target's own.
    VXPIP target;
    target.EnableAutoRotate(false);
    ASSERT_TRUE(target.Load(CString(folder.Win(u"target.jpg"))));
    // The copy brings metadata alone: the target keeps its width of 40 and doesn't take the
    // source's 96.
    EXPECT_EQ(target.Width(), 40);
  }
}

TEST(VXPIPMeta, CopyImageMetaDataOntoItselfInOtherCaseTouchesNothing) {
  TestFolder folder;
  VXPIPEXIF exif;
  ASSERT_NO_FATAL_FAILURE(VXPIPMetaFill(exif, VXPIPMetaMakerNote(64)));
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "Same.jpg", VXPIP::eFormatJPG, &exif));
  const std::string before = folder.Read("Same.jpg");
  struct stat was {};
  ASSERT_EQ(::stat(folder.Posix("Same.jpg").c_str(), &was), 0);
  VXPIP pip;
  // The paths differ in case alone, and as Windows paths they name one file. The options would
  // change the orientation, the maker note and the dimensions if the copy went ahead, so a copy
  // that did run could not go unnoticed.
  EXPECT_TRUE(pip.CopyImageMetaData(folder.Win(u"Same.jpg").c_str(), folder.Win(u"SAME.JPG").c_str(), true, true,
                                    true, true));
  struct stat now {};
  ASSERT_EQ(::stat(folder.Posix("Same.jpg").c_str(), &now), 0);
  EXPECT_EQ(folder.Read("Same.jpg"), before);
  // Equal content would not reveal a file that was replaced by an identical one, but the inode
  // number would change.
  EXPECT_EQ(now.st_ino, was.st_ino);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Same.jpg"});
}

TEST(VXPIPMeta, CopyImageMetaDataRetriesWithoutAMakerNoteTooLargeForJPEG) {
  TestFolder folder;
  // A TIFF holds a maker note larger than a JPEG segment.
  const std::string note = VXPIPMetaMakerNote(70000);
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "source.tif", VXPIP::eFormatTIF));
  VXPIP pip;
  {
    VXPIPEXIF big(&pip);
    ASSERT_TRUE(big.Create());
    ASSERT_TRUE(big.SetMakerNote(VXPIPMetaBlob(note)));
    ASSERT_TRUE(big.SetDateTimeOriginal(COleDateTime(2022, 3, 4, 5, 6, 7)));
    ASSERT_TRUE(big.SetOrientation(VXPIPEXIF::eOrientationRotate180));
    // The length of a JPEG segment has 16 bits and ends at 65535, so a note of 70000 bytes can't
    // fit and no size can be given.
    EXPECT_EQ(big.GetBlockSize(), -1);  // no JPEG segment holds it
    VXPIPIPTC iptc(&pip);
    CString message;
    // The picture and the destination are the same file, so the fields are merged in place.
    ASSERT_TRUE(pip.MergeImageMetaData(folder.Win(u"source.tif").c_str(), folder.Win(u"source.tif").c_str(), big,
                                       iptc, message))
        << VXPIPMetaNarrow(message);
    VXPIPEXIF read(&pip);
    ASSERT_TRUE(pip.GetImageMetaData(folder.Win(u"source.tif").c_str(), read, iptc, false, false));
    VXBlob kept;
    ASSERT_TRUE(read.GetMakerNote(kept));
    // The size is checked after rereading the file, as the rest of the test makes sense only if
    // the TIFF really holds the large note.
    EXPECT_EQ(kept.Size(), note.size());
  }
  // Merged straight into a JPEG it fails and the JPEG stays as it was.
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "target.jpg", VXPIP::eFormatJPG));
  const std::string before = folder.Read("target.jpg");
  {
    VXPIPEXIF read(&pip);
    VXPIPIPTC iptc(&pip);
    // The metadata is read anew from the TIFF, so the merge below fails because of the note's size
    // and not because of the object that was built by hand.
    ASSERT_TRUE(pip.GetImageMetaData(folder.Win(u"source.tif").c_str(), read, iptc, false, false));
    CString message;
    EXPECT_FALSE(pip.MergeImageMetaData(folder.Win(u"target.jpg").c_str(), folder.Win(u"target.jpg").c_str(), read,
                                        iptc, message));
    EXPECT_NE(VXPIPMetaNarrow(message).find("JPEG segment"), std::string::npos) << VXPIPMetaNarrow(message);
    EXPECT_EQ(folder.Read("target.jpg"), before);
  }
  // The copy retries without the note and logs why.
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"meta.log"), 10));
  VXPIP logged(&log);
  // The options are all off, so the note goes missing because of the retry and not because
  // clearing was asked for.
  ASSERT_TRUE(logged.CopyImageMetaData(folder.Win(u"source.tif").c_str(), folder.Win(u"target.jpg").c_str(), false,
                                       false, false, false));
  EXPECT_NE(vxpiptest::LogText(log, folder, "meta.log").find("retry without maker notes"), std::string::npos);
  const auto tags = VXPIPMetaToolTags(folder.Posix("target.jpg"), "EXIF");
  EXPECT_EQ(VXPIPMetaTag(tags, "MakerNoteUnknownText"), "<none>");
  // The retry gives up the note and nothing else of what the test set: the date is there, and the
  // orientation keeps the source's 3.
  EXPECT_EQ(VXPIPMetaTag(tags, "DateTimeOriginal"), "2022:03:04 05:06:07");
  EXPECT_EQ(VXPIPMetaTag(tags, "Orientation"), "3");
}

TEST(VXPIPMeta, CopyImageMetaDataEmbedsTheSourcesProfileOnly) {
  TestFolder folder;
  VXPIPEXIF exif;
  ASSERT_NO_FATAL_FAILURE(VXPIPMetaFill(exif, VXPIPMetaMakerNote(64)));
  {
    VXPIP withProfile;
    // The picture is closed at the end of this block, and from then on the file alone carries the
    // profile.
    ASSERT_TRUE(vxpiptest::MakePattern(withProfile));
    ASSERT_TRUE(withProfile.SetEXIF(exif));
    ASSERT_TRUE(withProfile.SetICCProfile(VXPIP::GetAdobeRGBProfile()));
    ASSERT_TRUE(withProfile.Save(CString(folder.Win(u"profiled.jpg")), VXPIP::eFormatJPG, false, 90, 0.1, true));
  }
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "plain.jpg", VXPIP::eFormatJPG, &exif));
  const std::string profileName =
      VXPIPMetaTag(VXPIPMetaToolTags(folder.Posix("profiled.jpg"), "ICC_Profile"), "ProfileDescription");
  // Two missing names would compare as equal further down, so the test has to know first that
  // there is one.
  ASSERT_NE(profileName, "<none>");
  {
    // The extended file information tells the profile is there.
    VXPIPMetaFileInfo info;
    ASSERT_TRUE(info.Read(folder.Win(u"profiled.jpg")));
    EXPECT_EQ(info.hasProfile, 1);
    EXPECT_EQ(info.orientation, 6);
  }

  // With a profile: the target is saved again with it, keeping the merged metadata.
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "a.jpg", VXPIP::eFormatJPG, nullptr, 40, 30));
  VXPIP pip;
  // The options are reset, keep the maker note, embed the profile and take the target's
  // dimensions, in this order.
  ASSERT_TRUE(pip.CopyImageMetaData(folder.Win(u"profiled.jpg").c_str(), folder.Win(u"a.jpg").c_str(), true, false,
                                    true, true));
  EXPECT_EQ(VXPIPMetaTag(VXPIPMetaToolTags(folder.Posix("a.jpg"), "ICC_Profile"), "ProfileDescription"),
            profileName);
  const auto tags = VXPIPMetaToolTags(folder.Posix("a.jpg"), "EXIF");
  // Embedding the profile means saving the target once more after the merge, so the merged fields
  // are checked again to see that the second save didn't lose them.
  EXPECT_EQ(VXPIPMetaTag(tags, "DateTimeOriginal"), "2021:05:06 07:08:11");
  EXPECT_EQ(VXPIPMetaTag(tags, "Orientation"), "1");
  EXPECT_EQ(VXPIPMetaTag(tags, "ExifImageWidth"), "40");

  // Without one: the same bytes as a copy without the option.
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "b.jpg", VXPIP::eFormatJPG, nullptr, 40, 30));
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "c.jpg", VXPIP::eFormatJPG, nullptr, 40, 30));
  ASSERT_TRUE(pip.CopyImageMetaData(folder.Win(u"plain.jpg").c_str(), folder.Win(u"b.jpg").c_str(), false, false,
                                    true, false));
  ASSERT_TRUE(pip.CopyImageMetaData(folder.Win(u"plain.jpg").c_str(), folder.Win(u"c.jpg").c_str(), false, false,
                                    false, false));
  // Equal bytes show that asking for a profile the source lacks causes no second save, which would
  // compress the pixels of the JPEG again.
  EXPECT_EQ(folder.Read("b.jpg"), folder.Read("c.jpg"));
  EXPECT_EQ(VXPIPMetaTag(VXPIPMetaToolTags(folder.Posix("b.jpg"), "ICC_Profile"), "ProfileDescription"), "<none>");
}

TEST(VXPIPMeta, MergeFailingPartWayLeavesTheTargetByteIdentical) {
  TestFolder folder;
  VXPIPEXIF exif;
  ASSERT_NO_FATAL_FAILURE(VXPIPMetaFill(exif, VXPIPMetaMakerNote(64)));
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "source.jpg", VXPIP::eFormatJPG, &exif));
  ASSERT_TRUE(VXPIPMetaSavePicture(folder, "target.jpg", VXPIP::eFormatJPG, nullptr, 40, 30));
  const std::string before = folder.Read("target.jpg");
  VXPIP pip;
  VXPIPEXIF read(&pip);
  VXPIPIPTC iptc(&pip);
  ASSERT_TRUE(pip.GetImageMetaData(folder.Win(u"source.jpg").c_str(), read, iptc, false, true));
  // The fault applies to one save and is used up by it, so the same merge can be repeated below
  // without a reset.
  plat::img::FailNextSaveForTesting();
  CString message;
  EXPECT_FALSE(pip.MergeImageMetaData(folder.Win(u"source.jpg").c_str(), folder.Win(u"target.jpg").c_str(), read,
                                      iptc, message));
  EXPECT_FALSE(message.IsEmpty());
  EXPECT_EQ(folder.Read("target.jpg"), before);
  // The folder must hold the two known files and no temporary one left from the broken save.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"source.jpg", "target.jpg"}));
  // The same merge without the fault: the target is the source with the fields.
  ASSERT_TRUE(pip.MergeImageMetaData(folder.Win(u"source.jpg").c_str(), folder.Win(u"target.jpg").c_str(), read,
                                     iptc, message));
  // The message still held the text of the failure, and a success has to clear it.
  EXPECT_TRUE(message.IsEmpty());
  VXPIP target;
  target.EnableAutoRotate(false);
  ASSERT_TRUE(target.Load(CString(folder.Win(u"target.jpg"))));
  // The first path gives the picture and the second the place to write it. The target is now 96
  // wide like the source, no longer 40, which is the difference from CopyImageMetaData.
  EXPECT_EQ(target.Width(), 96);
  EXPECT_EQ(VXPIPMetaTag(VXPIPMetaToolTags(folder.Posix("target.jpg"), "EXIF"), "GPSMapDatum"), "WGS-84");
  // Objects without handles are nothing to merge.
  VXPIPEXIF empty;
  VXPIPIPTC emptyIptc;
  // Neither object has a handle, so the merge is refused and doesn't turn into a plain copy of the
  // file.
  EXPECT_FALSE(pip.MergeImageMetaData(folder.Win(u"source.jpg").c_str(), folder.Win(u"target.jpg").c_str(), empty,
                                      emptyIptc, message));
}
