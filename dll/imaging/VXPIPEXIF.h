#pragma once
// The EXIF of a picture or file as an SDK object, with single fields and the
// whole GPS block. VXPIP moves it in and out (GetEXIF, SetEXIF,
// GetImageMetaData, MergeImageMetaData). The object owns its handle and
// destroys it when deleted, reassigned or destroyed; without a handle every
// access fails. Getters and setters give the SDK's success.
#include "base/VXBlob.h"
#include "imaging/VXPIFExport.h"
#include "win32/Afx.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXPIP;

class VXPIF_API VXPIPEXIF : public CObject {
 public:
  // The EXIF orientation values.
  enum EOrientation {
    eOrientationNormal = 1,
    eOrientationMirrorHorizontal = 2,
    eOrientationRotate180 = 3,
    eOrientationMirrorVertical = 4,
    eOrientationMirrorHorizontalRotate270 = 5,
    eOrientationRotate90 = 6,
    eOrientationMirrorHorizontalRotate90 = 7,
    eOrientationRotate270 = 8,
  };

  // The GPS block, field for field in the order GetGPSInfo reads and
  // SetGPSInfo writes them.
  struct VXPIF_API SGPSData {
    SGPSData() { Reset(); }
    // Version "2.2.0.0", numbers 0, texts and blobs empty; the latitude,
    // longitude and destination refs keep their texts.
    void Reset();

    CString m_strVersion;
    CString m_strLatitudeRef;  // "S" marks south
    double m_dLatitudeDegrees, m_dLatitudeMinutes, m_dLatitudeSeconds;
    CString m_strLongitudeRef;  // "W" marks west
    double m_dLongitudeDegrees, m_dLongitudeMinutes, m_dLongitudeSeconds;
    short m_nAltitudeRef;
    double m_dAltitude;
    // Decimal degrees, computed by GetGPSInfo, not written by SetGPSInfo.
    double m_dLatitude, m_dLongitude;
    double m_dTimeStampHours, m_dTimeStampMinutes, m_dTimeStampSeconds;
    CString m_strSatellites, m_strStatus, m_strMeasureMode;
    double m_dDOP;
    CString m_strSpeedRef;
    double m_dSpeed;
    CString m_strTrackRef;
    double m_dTrack;
    CString m_strImgDirectionRef;
    double m_dImgDirection;
    CString m_strMapDatum;
    CString m_strDestLatitudeRef;
    double m_dDestLatitudeDegrees, m_dDestLatitudeMinutes, m_dDestLatitudeSeconds;
    CString m_strDestLongitudeRef;
    double m_dDestLongitudeDegrees, m_dDestLongitudeMinutes, m_dDestLongitudeSeconds;
    CString m_strDestBearingRef;
    double m_dDestBearing;
    CString m_strDestDistanceRef;
    double m_dDestDistance;
    VXBlob m_ProcessingMethod;
    VXBlob m_AreaInformation;
    CString m_strDateStamp;
    short m_nDifferential;
  };

  // No handle, then Assign(handle); 0 stands for none. The image is not owned.
  explicit VXPIPEXIF(VXPIP* image = nullptr, ULONG handle = 0);
  ~VXPIPEXIF() override;
  VXPIPEXIF(const VXPIPEXIF&) = delete;
  VXPIPEXIF& operator=(const VXPIPEXIF&) = delete;

  // Delete, then a new empty object; false when the SDK gives none.
  bool Create();
  void Delete();
  // Delete, then this object owns the handle.
  void Assign(ULONG handle);
  ULONG Handle() const { return m_nHandle; }

  // ---- dates ("YYYY:MM:DD HH:MM:SS" in the EXIF)
  bool GetDateTime(COleDateTime& date);
  bool GetDateTimeDigitized(COleDateTime& date);
  bool GetDateTimeOriginal(COleDateTime& date);
  bool SetDateTime(const COleDateTime& date);
  bool SetDateTimeDigitized(const COleDateTime& date);
  bool SetDateTimeOriginal(const COleDateTime& date);
  // The original date-time, else the digitized one, else the date-time.
  bool GetTimestamp(COleDateTime& date);

  // ---- picture fields
  bool GetOrientation(short& orientation);
  // Normal first, then the EXIF's value.
  bool GetOrientation(EOrientation& orientation);
  bool SetOrientation(short& orientation);
  bool SetOrientation(EOrientation orientation);
  bool GetColorSpace(LONG& value);
  bool GetPixelXDimension(LONG& value);
  bool GetPixelYDimension(LONG& value);
  bool SetColorSpace(LONG value);
  bool SetPixelXDimension(LONG value);
  bool SetPixelYDimension(LONG value);
  bool GetXResolution(double& value);
  bool GetYResolution(double& value);
  bool GetGamma(double& value);
  bool SetXResolution(double value);
  bool SetYResolution(double value);
  bool SetGamma(double value);
  bool GetWhitePoint(double& x, double& y);
  bool SetWhitePoint(double x, double y);
  bool GetPrimaryChromaticities(double& redX, double& redY, double& greenX, double& greenY, double& blueX,
                                double& blueY);
  bool SetPrimaryChromaticities(double redX, double redY, double greenX, double greenY, double blueX, double blueY);
  // Upper-cased.
  bool GetInteropIndex(CString& index);
  bool SetInteropIndex(const CString& index);
  bool GetMakerNote(VXBlob& note);
  bool SetMakerNote(const VXBlob& note);
  // An empty note: a picture keeps none and a merge removes the file's.
  bool ClearMakerNote();

  // ---- GPS texts (the version as "2.2.0.0")
  bool GetGPSVersion(CString& text);
  bool GetGPSLatitudeRef(CString& text);
  bool GetGPSLongitudeRef(CString& text);
  bool GetGPSSatellites(CString& text);
  bool GetGPSStatus(CString& text);
  bool GetGPSMeasureMode(CString& text);
  bool GetGPSSpeedRef(CString& text);
  bool GetGPSTrackRef(CString& text);
  bool GetGPSImgDirectionRef(CString& text);
  bool GetGPSMapDatum(CString& text);
  bool GetGPSDestLatitudeRef(CString& text);
  bool GetGPSDestLongitudeRef(CString& text);
  bool GetGPSDestBearingRef(CString& text);
  bool GetGPSDestDistanceRef(CString& text);
  bool GetGPSDateStamp(CString& text);
  bool SetGPSVersion(const CString& text);
  bool SetGPSLatitudeRef(const CString& text);
  bool SetGPSLongitudeRef(const CString& text);
  bool SetGPSSatellites(const CString& text);
  bool SetGPSStatus(const CString& text);
  bool SetGPSMeasureMode(const CString& text);
  bool SetGPSSpeedRef(const CString& text);
  bool SetGPSTrackRef(const CString& text);
  bool SetGPSImgDirectionRef(const CString& text);
  bool SetGPSMapDatum(const CString& text);
  bool SetGPSDestLatitudeRef(const CString& text);
  bool SetGPSDestLongitudeRef(const CString& text);
  bool SetGPSDestBearingRef(const CString& text);
  bool SetGPSDestDistanceRef(const CString& text);
  bool SetGPSDateStamp(const CString& text);

  // ---- GPS triples: degrees, minutes, seconds (hours, minutes, seconds)
  bool GetGPSLatitude(double& a, double& b, double& c);
  bool GetGPSLongitude(double& a, double& b, double& c);
  bool GetGPSDestLatitude(double& a, double& b, double& c);
  bool GetGPSDestLongitude(double& a, double& b, double& c);
  bool GetGPSTimeStamp(double& a, double& b, double& c);
  bool SetGPSLatitude(const double& a, const double& b, const double& c);
  bool SetGPSLongitude(const double& a, const double& b, const double& c);
  bool SetGPSDestLatitude(const double& a, const double& b, const double& c);
  bool SetGPSDestLongitude(const double& a, const double& b, const double& c);
  bool SetGPSTimeStamp(const double& a, const double& b, const double& c);

  // ---- GPS numbers
  bool GetGPSAltitude(double& value);
  bool GetGPSDOP(double& value);
  bool GetGPSSpeed(double& value);
  bool GetGPSTrack(double& value);
  bool GetGPSImgDirection(double& value);
  bool GetGPSDestBearing(double& value);
  bool GetGPSDestDistance(double& value);
  bool SetGPSAltitude(const double& value);
  bool SetGPSDOP(const double& value);
  bool SetGPSSpeed(const double& value);
  bool SetGPSTrack(const double& value);
  bool SetGPSImgDirection(const double& value);
  bool SetGPSDestBearing(const double& value);
  bool SetGPSDestDistance(const double& value);
  bool GetGPSAltitudeRef(short& value);
  bool GetGPSDifferential(short& value);
  bool SetGPSAltitudeRef(short value);
  bool SetGPSDifferential(short value);
  bool GetGPSProcessingMethod(VXBlob& bytes);
  bool GetGPSAreaInformation(VXBlob& bytes);
  bool SetGPSProcessingMethod(const VXBlob& bytes);
  bool SetGPSAreaInformation(const VXBlob& bytes);

  // ---- further members
  // Both 0 first; from the EXIF version text when it has exactly 4
  // characters ("0230": 2 and 30). The result is the read's success.
  bool GetVersion(unsigned short& major, unsigned short& minor);
  // Both emptied, then filled where the EXIF has them; always true.
  bool GetMakeAndModel(CString& make, CString& model);
  // out adopts a new session holding the EXIF thumbnail; false for null.
  bool GetThumbnail(VXPIP* out);
  // The bytes of the EXIF block in a JPEG; -1 when it cannot be encoded whole.
  LONG GetBlockSize();
  // Reset, then every GPS getter in the record's order (failures leave
  // fields as they are); the decimal latitude and longitude follow, negative
  // for the refs "S" and "W" in either case. Always true.
  bool GetGPSInfo(SGPSData& data);
  // Every GPS setter in the record's order but the decimal degrees; false at
  // the first that fails, the fields before it written.
  bool SetGPSInfo(const SGPSData& data);

  // Exactly 19 characters "%d:%d:%d %d:%d:%d" naming a real date and time;
  // the date is invalid otherwise.
  static bool StringToODT(const char16_t* text, COleDateTime& date);
  // "%Y:%m:%d %H:%M:%S"; false for a date that is not valid.
  static bool StringFromODT(const COleDateTime& date, CString& text);

 protected:
  bool GetText(const char* key, CString& text);
  bool SetText(const char* key, const CString& text);
  bool GetDate(const char* key, COleDateTime& date);
  bool SetDate(const char* key, const COleDateTime& date);
  bool GetNumbers(const char* key, double* values, size_t count);
  bool SetNumbers(const char* key, const double* values, size_t count);
  bool GetBytes(const char* key, VXBlob& bytes);
  bool SetBytes(const char* key, const VXBlob& bytes);

  VXPIP* m_pImage = nullptr;
  ULONG m_nHandle = 0;
};
