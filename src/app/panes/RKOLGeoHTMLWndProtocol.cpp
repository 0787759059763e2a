// CRKOLGeoHTMLWnd (RKOLGeoHTMLWnd.h): the panel's half of the page
// protocol: the JSON texts of markers, locations and the target marker, the
// page functions it calls, the pop-up HTML and the settings by page name.
#include <charconv>
#include <map>
#include <string>

#include "base/RKJSONString.h"
#include "base/ShownNames.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/places/RKGeoLocationManager.h"
#include "geo/VXGeoUtil.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKOLGeoHTMLWnd.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// Builds the texts the map page works with and makes the panel's calls to the page's functions.
// Data is read anew from the engine, the owner and the geo settings for each request and formatted
// without regard to the locale, so the page can parse it anywhere. The outgoing calls go through
// CallScript, which skips them while no document is ready and otherwise drops a waiting user
// action. The text builders that read the engine catch their own exceptions and return an empty or
// shortened text, so a failure does not reach the page's call.
constexpr const char16_t* kGeoProtocolSource = u"RKOLGeoHTMLWnd";

// A file's catalogue name as the map's marker and pop-up show it: each
// character a Windows name cannot hold as itself, everything else as it is.
CString GeoShownName(const CString& name) { return CString(rklib::ShownNames(name.view()).c_str()); }

// For use inside a catch block only; without a current log the exception goes unrecorded.
void GeoProtocolLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kGeoProtocolSource);
}

// Null when the application is of another class or has no engine yet, so each caller tests it.
CRKEngine5* GeoEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// A number with a point and the decimals asked for, whatever the locale.
std::string GeoFixed(double value, int decimals) {
  // Ample for coordinates: -179.1234567890123, with 13 decimals, takes 18 characters. The result
  // is not terminated, so the string is cut at written.ptr.
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, written.ptr);
}

// Widens byte by byte, which is right for ASCII only; names and other free text must not pass
// through here.
CString GeoText(const std::string& ascii) { return CString(std::u16string(ascii.begin(), ascii.end()).c_str()); }

CString GeoJSONText(const CString& text) { return RKEscapeJSONString(text); }

// Without a resource manager the template is empty, and the pop-up made from it is empty too.
CString GeoResource(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

CString GeoWithoutLineBreaks(CString text) {
  // The pairs must go first: removing the single line feeds before them would leave the carriage
  // returns behind.
  text.Replace(u"\r\n", u"");
  text.Replace(u"\n", u"");
  return text;
}

CString GeoPositionText(double latitude, double longitude) {
  CString text;
  text.Format(u"%s, %s", VXGeoUtil::ConvertCoordinateToStr(latitude, true, VXGeoUtil::DegMinSec).GetString(),
              VXGeoUtil::ConvertCoordinateToStr(longitude, false, VXGeoUtil::DegMinSec).GetString());
  return text;
}

// Fills the readable position and the two plain numbers, so a latitude of 51.5 puts "51.500000" in
// place of {lat}. A placeholder the template lacks is simply not replaced.
void GeoFillPosition(CString& html, double latitude, double longitude) {
  html.Replace(u"{strpos}", GeoPositionText(latitude, longitude));
  html.Replace(u"{lat}", GeoText(GeoFixed(latitude, 6)));
  html.Replace(u"{lng}", GeoText(GeoFixed(longitude, 6)));
}

}  // namespace

bool CRKOLGeoHTMLWnd::IsDatabaseReadOnly() {
  CRKEngine5* engine = GeoEngine();
  return !engine || engine->IsReadOnly();
}

// Joins three sources: the owner names the files and the focused one, the metabase gives their
// coordinates, the catalogue their names. No engine or no owner gives the empty list.
CString CRKOLGeoHTMLWnd::MarkersJSON() {
  CString json = u"[";
  try {
    CRKEngine5* engine = GeoEngine();
    if (!engine || !m_pOwner) return u"[]";
    std::vector<UINT> ids = m_pOwner->GetGeoFileIDs();
    const UINT focused = m_pOwner->GetGeoFocusedFile();
    std::map<UINT, VXMetabase::CTagValues::SGPSCoords> coords;
    // The map is ordered by id, which is what makes the list ascending whatever order the owner
    // used.
    engine->Metabase().GetGPSCoordinates(ids, coords);
    const int maxFiles = m_geoProperties.GetInt(CGeoProperties::ePropMaxFiles);
    int count = 0;
    for (const auto& [id, position] : coords) {
      // Skipped files do not count towards the limit: with a limit of 2 and ids 3, 5, 8, 9, where
      // 3 has no valid position, the list holds 5 and 8.
      if (!VXGeoUtil::IsValidCoordinate(position.latitude, false) ||
          !VXGeoUtil::IsValidCoordinate(position.longitude, true))
        continue;
      // A limit of 0 or less means no limit.
      if (maxFiles > 0 && count >= maxFiles) break;
      CString name;
      engine->Catalog().GetFileName(id, name);
      CString record;
      // Type 1 marks the focused file and 0 the others, the same numbers PopupHTML takes as kinds
      // for a file. The name is escaped last, after its shown form is made, so quotes in it cannot
      // end the JSON text.
      record.Format(u"{\"oid\":%u,\"type\":%u,\"lat\":%s,\"lon\":%s,\"title\":\"%s\"}", id, id == focused ? 1u : 0u,
                    GeoText(GeoFixed(position.latitude, 13)).GetString(),
                    GeoText(GeoFixed(position.longitude, 13)).GetString(), GeoJSONText(GeoShownName(name)).GetString());
      // The comma goes before every record but the first, so skipped files leave no stray one.
      if (count++) json += u",";
      json += record;
    }
  } catch (...) {
    GeoProtocolLogException(__LINE__);
  }
  // Reached after an exception as well: a failure while reading a file leaves the finished
  // records, and the bracket closes them into a valid list.
  return json + u"]";
}

// Lists every location the manager returns, without the file limit and without a check of the
// coordinates.
CString CRKOLGeoHTMLWnd::LocationsJSON() {
  CString json = u"[";
  try {
    CRKEngine5* engine = GeoEngine();
    if (!engine) return u"[]";
    std::vector<CRKGeoLocation> locations;
    CRKGeoLocationManager(engine).GetLocations(locations);
    int count = 0;
    for (const CRKGeoLocation& location : locations) {
      const CRKGeoLocation::SData& d = location.Data;
      CString record;
      // The constant type 3 is also the kind under which PopupHTML builds a location's pop-up.
      record.Format(
          u"{\"guid\":\"%s\", \"type\":%u, \"lat\":%s, \"lon\":%s, \"alt\": %s, \"radius\":%s, \"label\":\"%s\", "
          u"\"title\":\"%s\"}",
          d.id.GetString(), 3u, GeoText(GeoFixed(d.latitude, 13)).GetString(),
          GeoText(GeoFixed(d.longitude, 13)).GetString(), GeoText(GeoFixed(d.altitude, 6)).GetString(),
          GeoText(GeoFixed(d.radius, 6)).GetString(), GeoJSONText(d.name).GetString(),
          GeoJSONText(d.title).GetString());
      // Records are complete before they are joined, so the list closes properly even when a later
      // location fails.
      if (count++) json += u",";
      json += record;
    }
  } catch (...) {
    GeoProtocolLogException(__LINE__);
  }
  return json + u"]";
}

CString CRKOLGeoHTMLWnd::TargetMarkerJSON() const {
  // The flag decides, not the coordinates, as 0, 0 is a real place. Reload clears it, and moving
  // the marker sets it again.
  if (!(m_targetMarker.flags & SRKGeoPosition::eFlagSet)) return CString();
  return GeoText("{\"lat\":" + GeoFixed(m_targetMarker.latitude, 6) + ",\"lon\":" +
                 GeoFixed(m_targetMarker.longitude, 6) + ",\"alt\":" + GeoFixed(m_targetMarker.altitude, 6) + "}");
}

// The list is built before CallScript looks at the document, so the engine is queried even when
// the call is then skipped. The last argument passes on the zoom-to-focus choice.
void CRKOLGeoHTMLWnd::CreateMarkers() {
  VARIANT ignored;
  CallScript(u"createMarkers", ignored,
             std::vector<CString>{MarkersJSON(), u"false", m_bZoomFocus ? u"true" : u"false"});
}

// Showing sends the whole list afresh; hiding needs no data, as the page removes what it has.
void CRKOLGeoHTMLWnd::CreateLocations(bool bShow) {
  VARIANT ignored;
  if (bShow)
    CallScript(u"createLocations", ignored, std::vector<CString>{LocationsJSON(), u"false"});
  else
    CallScript(u"deleteLocations", ignored, std::vector<CString>{});
}

void CRKOLGeoHTMLWnd::CenterMarker(UINT nFileID) {
  CString id;
  // Ids travel as decimal text like every other argument; "0" means the target marker.
  id.Format(u"%u", nFileID);
  VARIANT ignored;
  CallScript(u"centerMarker", ignored, std::vector<CString>{id});
}

void CRKOLGeoHTMLWnd::CenterLocation(const CString& strGuid) {
  VARIANT ignored;
  CallScript(u"centerLocation", ignored, std::vector<CString>{strGuid});
}

void CRKOLGeoHTMLWnd::ZoomAllMarkers() {
  VARIANT ignored;
  CallScript(u"zoomAllMarkers", ignored, std::vector<CString>{});
}

void CRKOLGeoHTMLWnd::PositionTargetMarker(const SRKGeoPosition& position, bool bFlag) {
  // Replaces the whole record, flags included: a position without eFlagSet leaves the target unset
  // for TargetMarkerJSON and the go-to command. It is kept even if the page cannot be called now.
  m_targetMarker = position;
  VARIANT ignored;
  // Longitude comes before latitude here, the same order in which the page reports positions.
  CallScript(u"positionTargetMarker", ignored,
             std::vector<CString>{GeoText(GeoFixed(m_targetMarker.longitude, 6)),
                                  GeoText(GeoFixed(m_targetMarker.latitude, 6)), bFlag ? u"true" : u"false"});
}

bool CRKOLGeoHTMLWnd::GeocodeAddress(const CString& strAddress) {
  const DWORD service = m_geoProperties.GetChoiceData(CGeoProperties::ePropSearchService);
  // Script names are case-sensitive, so the differing capitals in these two must stay as they are.
  // Any other service gives null and no call.
  const char16_t* function = service == CGeoProperties::kServiceGoogle     ? u"geoCodeAddressGoogle"
                             : service == CGeoProperties::kServiceGeoNames ? u"geocodeAddressGeoNames"
                                                                           : nullptr;
  if (!function) return false;
  VARIANT result;
  if (CallScript(function, result, std::vector<CString>{GeoJSONText(strAddress)}) != S_OK) return false;
  // CallScript also returns S_OK when no document is ready, but the result is then still empty;
  // only a real boolean true from the page counts as success.
  return result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
}

CString CRKOLGeoHTMLWnd::PopupHTML(int nKind, UINT nFileID, const CString& strGuid) {
  try {
    // The target marker's template goes out as it is, with its line breaks and without any values
    // filled in.
    if (nKind == 2) return GeoResource(u"VXR_GEOPANEL_TM_TEMPLATE");
    if (nKind == 0 || nKind == 1) {
      CRKEngine5* engine = GeoEngine();
      if (!engine) return CString();
      CString html = GeoWithoutLineBreaks(GeoResource(u"VXR_GEOPANEL_MARKER_TEMPLATE"));
      CString name;
      engine->Catalog().GetFileName(nFileID, name);
      CString oid;
      oid.Format(u"%u", nFileID);
      CString when;
      std::vector<CRKCatFile5> files;
      engine->GetFileRecords({nFileID}, files);
      // Without exactly one record the date stays empty, and {datetime} is still removed from the
      // text.
      if (files.size() == 1) {
        const COleDateTime date = files.front().GetEffectiveDate();
        when.Format(u"%s %s", VXNLSLocale::Date(date).GetString(), VXNLSLocale::Time(date).GetString());
      }
      VXMetabase::CTagValues::SGPSCoords coords;
      engine->Metabase().GetGPSCoordinates(nFileID, coords);
      // Escaped after the shown form is made, because that form can hold characters such as < that
      // would otherwise be read as markup.
      html.Replace(u"{fname}", VXXML::EscapeString(GeoShownName(name)));
      html.Replace(u"{oid}", oid);
      html.Replace(u"{datetime}", when);
      GeoFillPosition(html, coords.latitude, coords.longitude);
      // A file's pop-up carries no place names, so these placeholders are emptied to keep them
      // from showing.
      for (const char16_t* key : {u"{country}", u"{city}", u"{location}", u"{zip}"}) html.Replace(key, u"");
      return html;
    }
    if (nKind == 3) {
      SRKGeoPlace place;
      // An unknown guid gives the empty text, as does a panel without an owner.
      if (!m_pOwner || !m_pOwner->GetGeoPlace(strGuid, place)) return CString();
      CString html = GeoWithoutLineBreaks(GeoResource(u"VXR_GEOPANEL_LOCATION_TEMPLATE"));
      GeoFillPosition(html, place.latitude, place.longitude);
      // The place's texts are free text and are escaped before they enter the HTML.
      html.Replace(u"{name}", VXXML::EscapeString(place.name));
      html.Replace(u"{desc}", VXXML::EscapeString(place.description));
      html.Replace(u"{country}", VXXML::EscapeString(place.country));
      html.Replace(u"{city}", VXXML::EscapeString(place.city));
      html.Replace(u"{location}", VXXML::EscapeString(place.location));
      // SRKGeoPlace has no field for this one, so it is always emptied.
      html.Replace(u"{zip}", u"");
      html.Replace(u"{guid}", place.guid);
      return html;
    }
  } catch (...) {
    GeoProtocolLogException(__LINE__);
  }
  return CString();
}

CString CRKOLGeoHTMLWnd::PageProperty(const CString& strName) {
  try {
    const int id = m_geoProperties.GetPageProperty(strName);
    if (id == 0) return CString();
    // Answered by GetLanguage and not from the stored property, so it has to be caught before the
    // general path below.
    if (id == CGeoProperties::ePropLanguage) return m_geoProperties.GetLanguage();
    const VXProperty* property = m_geoProperties.VXPGetProperty(id);
    // An unset property looks to the page like an unknown name: both give the empty text.
    if (!property || property->IsNull()) return CString();
    // Sent as "1" or "0", not as the words true and false.
    if (property->Template()->Properties().Type == VXPropertySchema::TypeBool) return property->GetBool() ? u"1" : u"0";
    if (property->Template()->Properties().Type == VXPropertySchema::TypeStringChoice) {
      CString data;
      // A choice is sent as its data number and not as the text shown for it, so the page does not
      // depend on the wording.
      data.Format(u"%u", static_cast<unsigned>(m_geoProperties.GetChoiceData(id)));
      return data;
    }
    return property->ToString(nullptr, nullptr, -1);
  } catch (...) {
    GeoProtocolLogException(__LINE__);
  }
  return CString();
}
