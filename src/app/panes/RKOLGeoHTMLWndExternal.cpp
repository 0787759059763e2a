// CRKOLGeoHTMLWnd::CHTMLWnd (RKOLGeoHTMLWnd.h): the view's life and the map
// page's external object, its twenty methods fixed by dispatch id. The
// names are the page's vocabulary exactly as they stand, "onCeateLocation"
// and "onAsynchCallComplete" among them. A failure inside a method is
// logged and the page gets an empty result.
#include <cmath>
#include <string_view>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKOLGeoHTMLWnd.h"
#include "win32/TextConv.h"

namespace {

// Gives the map page an IDispatch object that turns script calls into panel calls. A name is
// looked up in one table to get its id, then Invoke checks the id and the argument count against
// the same table before Call reads any argument. Queries and state reports are served at once,
// while user actions are only queued, since the page's script is still running during the call.
// The object is reference counted and can outlive its view, so the view cuts the back pointer when
// it goes.
constexpr const char16_t* kGeoExternalSource = u"RKOLGeoHTMLWnd";

// Each id appears here, in the table and in the switch of Call, so a new method needs an entry in
// all three.
enum EGeoExternalID : DISPID {
  eGeoGetProperty = 0,
  eGeoOnMarkerChange = 1,
  eGeoOnLocationChange = 2,
  eGeoOnCreateLocation = 3,
  eGeoOnEditLocation = 4,
  eGeoOnApplyLocation = 5,
  eGeoGetPopupHTML = 6,
  eGeoGetTargetMarker = 7,
  eGeoGetBaseLayerRKID = 8,
  eGeoOnBaseLayerChange = 9,
  eGeoOnAsyncCallComplete = 10,
  eGeoApplyTargetMarker = 11,
  eGeoOnInit = 12,
  eGeoSaveSetting = 13,
  eGeoLoadSetting = 14,
  eGeoIsDBReadOnly = 15,
  eGeoLocateFile = 16,
  eGeoFindFilesNearby = 17,
  eGeoFindFilesNearTargetMarker = 18,
  eGeoFindFilesAtLocation = 19,
};

// One callable method: the exact name the script uses, its id, and the number of arguments it must
// be called with.
struct SGeoExternalMethod {
  const char16_t* name;
  DISPID id;
  UINT arguments;
};
// Serves both directions: name to id in GetIDsOfNames, id to argument count in Invoke. Call
// indexes its arguments by these counts, so a count too low here would let it read outside the
// argument array.
constexpr SGeoExternalMethod kGeoExternalMethods[] = {
    {u"getProperty", eGeoGetProperty, 1},
    {u"onMarkerChange", eGeoOnMarkerChange, 3},
    {u"onLocationChange", eGeoOnLocationChange, 3},
    {u"onCeateLocation", eGeoOnCreateLocation, 3},
    {u"onEditLocation", eGeoOnEditLocation, 1},
    {u"onApplyLocation", eGeoOnApplyLocation, 1},
    {u"getPopupHTML", eGeoGetPopupHTML, 3},
    {u"getTargetMarker", eGeoGetTargetMarker, 0},
    {u"getBaseLayerRKID", eGeoGetBaseLayerRKID, 0},
    {u"onBaseLayerChange", eGeoOnBaseLayerChange, 1},
    {u"onAsynchCallComplete", eGeoOnAsyncCallComplete, 2},
    {u"applyTargetMarker", eGeoApplyTargetMarker, 0},
    {u"onInit", eGeoOnInit, 1},
    {u"saveSetting", eGeoSaveSetting, 2},
    {u"loadSetting", eGeoLoadSetting, 1},
    {u"isDBReadOnly", eGeoIsDBReadOnly, 0},
    {u"locateFile", eGeoLocateFile, 1},
    {u"findFilesNearby", eGeoFindFilesNearby, 1},
    {u"findFilesNearTargetMarker", eGeoFindFilesNearTargetMarker, 0},
    {u"findFilesAtLocation", eGeoFindFilesAtLocation, 1},
};

// Null means no such method, which Invoke reports as a missing member.
const SGeoExternalMethod* GeoExternalMethodOf(DISPID id) {
  for (const SGeoExternalMethod& method : kGeoExternalMethods)
    if (method.id == id) return &method;
  return nullptr;
}

// Accepts the types a script passes for a number, and texts that are a number from start to end:
// "12.5" gives 12.5, while "12px", an empty text or any other type gives 0.
double GeoExternalNumber(const VARIANT& value) {
  switch (value.vt) {
    case VT_I4: return value.lVal;
    case VT_R8: return value.dblVal;
    case VT_BOOL: return value.boolVal != VARIANT_FALSE ? 1 : 0;
    case VT_BSTR: {
      const std::string text = plat::ToUtf8(value.ToString().GetString());
      char* end = nullptr;
      const double number = std::strtod(text.c_str(), &end);
      // The end pointer must stand on the terminator, which rejects trailing characters; the empty
      // text needs its own test, as it would pass that one.
      return end && *end == 0 && !text.empty() ? number : 0;
    }
    default: return 0;
  }
}

// A file id as the page passes it; anything that is not one is 0.
UINT GeoExternalFileID(const VARIANT& value) {
  const double number = GeoExternalNumber(value);
  // The range is tested before the cast, since converting a double outside UINT's range is
  // undefined. 12.0 gives 12, while 12.5, -1 and NaN give 0.
  return number >= 0 && number <= 4294967295.0 && std::trunc(number) == number ? static_cast<UINT>(number) : 0;
}

// Follows the numeric reading: the text "1" is true, the text "true" is not a number and so is
// false.
bool GeoExternalBool(const VARIANT& value) { return GeoExternalNumber(value) != 0; }

// The prefix keeps the page's settings apart from the panel's own: "abc" becomes "geo.olmap.abc".
CString GeoPageSettingKey(const CString& name) {
  CString key;
  key.Format(CRKOLGeoHTMLWnd::kPageSettingFormat, name.GetString());
  return key;
}

}  // namespace

// The page's entry point to the panel. It holds a plain pointer to the view, valid until Forget is
// called, and owns nothing else.
class CRKOLGeoHTMLWnd::CHTMLWnd::CExternal final : public IDispatch {
 public:
  explicit CExternal(CHTMLWnd* view) : m_view(view) {}
  // After this, calls with a valid id and argument count end in E_FAIL instead of reaching a
  // deleted view.
  void Forget() { m_view = nullptr; }

  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count; ++i) {
      // Every name gets an answer: an unknown one is marked in its own slot and the loop goes on,
      // while the return value reports that at least one failed. The comparison is exact, upper
      // and lower case included.
      ids[i] = DISPID_UNKNOWN;
      for (const SGeoExternalMethod& method : kGeoExternalMethods)
        if (names[i] && std::u16string_view(names[i]) == method.name) ids[i] = method.id;
      if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override {
    VARIANT ignored;
    // The caller may not want a result, so the methods write to a local one instead. Clearing it
    // first means that every refusal below leaves it empty.
    VARIANT& answer = result ? *result : ignored;
    answer.Clear();
    const SGeoExternalMethod* method = GeoExternalMethodOf(id);
    if (!method) return DISP_E_MEMBERNOTFOUND;
    // Must come before Call, which reads the arguments without a check of its own. It also covers
    // null params, which count as no arguments.
    if ((params ? params->cArgs : 0) != method->arguments) return DISP_E_BADPARAMCOUNT;
    if (!m_view || !m_view->GetOwnerWnd()) return E_FAIL;
    try {
      Call(*m_view->GetOwnerWnd(), id, params, answer);
    } catch (...) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kGeoExternalSource);
      answer.Clear();
    }
    // Success even after a logged exception: no C++ exception may cross the COM boundary, and the
    // page goes on with an empty result instead of a script error.
    return S_OK;
  }

 private:
  // Arguments arrive last first, so index 0 of a three-argument call is rgvarg[2]. The index must
  // be below cArgs.
  static const VARIANT& Argument(const DISPPARAMS* params, UINT index) {
    return params->rgvarg[params->cArgs - 1 - index];
  }

  // Fills a fresh record with what the method carries; fields it does not carry stay zero or
  // empty, and DispatchAction sees them so.
  static void Call(CRKOLGeoHTMLWnd& panel, DISPID id, const DISPPARAMS* params, VARIANT& answer) {
    SRKGeoPosition record;
    // Positions come from the page as longitude, latitude.
    const auto position = [&](UINT at) {
      record.longitude = GeoExternalNumber(Argument(params, at));
      record.latitude = GeoExternalNumber(Argument(params, at + 1));
    };
    VXSettingsStore* store = VXSettingsStore::Instance();
    switch (id) {
      case eGeoGetProperty: answer = VARIANT(panel.PageProperty(Argument(params, 0).ToString())); return;
      case eGeoOnMarkerChange:
        record.fileID = GeoExternalFileID(Argument(params, 0));
        // Reads arguments 1 and 2, behind the id: onMarkerChange(7, 13.4, 52.5) gives file 7,
        // longitude 13.4, latitude 52.5.
        position(1);
        return panel.QueueAction(eActionMarkerChange, record);
      case eGeoOnLocationChange:
        record.text = Argument(params, 0).ToString();
        position(1);
        return panel.QueueAction(eActionLocationChange, record);
      case eGeoOnCreateLocation:
        // Here the position leads and the file id comes third, unlike in the two methods above.
        position(0);
        record.fileID = GeoExternalFileID(Argument(params, 2));
        return panel.QueueAction(eActionCreateLocation, record);
      case eGeoOnEditLocation:
        record.text = Argument(params, 0).ToString();
        return panel.QueueAction(eActionEditLocation, record);
      case eGeoOnApplyLocation:
        record.text = Argument(params, 0).ToString();
        return panel.QueueAction(eActionApplyLocation, record);
      case eGeoGetPopupHTML: {
        const double kind = GeoExternalNumber(Argument(params, 0));
        // A kind that is not a whole number of modest size becomes -1, for which PopupHTML returns
        // the empty text; the size test also keeps the cast defined.
        const int nKind = std::trunc(kind) == kind && std::fabs(kind) < 1e9 ? static_cast<int>(kind) : -1;
        answer = VARIANT(panel.PopupHTML(nKind, GeoExternalFileID(Argument(params, 1)), Argument(params, 2).ToString()));
        return;
      }
      case eGeoGetTargetMarker: answer = VARIANT(panel.TargetMarkerJSON()); return;
      case eGeoGetBaseLayerRKID: answer = VARIANT(panel.GetBaseLayerID()); return;
      case eGeoOnBaseLayerChange: panel.SetBaseLayerID(Argument(params, 0).ToString()); return;
      case eGeoOnAsyncCallComplete:
        // Handled at once and not queued: the queue has one slot, and a report put there would
        // push out a waiting user action.
        panel.OnAsyncCallComplete(Argument(params, 0).ToString(), Argument(params, 1).ToString());
        return;
      case eGeoApplyTargetMarker: return panel.QueueAction(eActionApplyTarget, record);
      case eGeoOnInit: panel.SetPageInitialising(GeoExternalBool(Argument(params, 0))); return;
      case eGeoSaveSetting:
        // The page gets the store's own return value as its answer.
        answer = VARIANT(store->SetStringU(GeoPageSettingKey(Argument(params, 0).ToString()),
                                           Argument(params, 1).ToString()));
        return;
      case eGeoLoadSetting:
        // A setting that was never saved reads as the empty text.
        answer = VARIANT(store->GetStringU(GeoPageSettingKey(Argument(params, 0).ToString()), u""));
        return;
      case eGeoIsDBReadOnly: answer = VARIANT(CRKOLGeoHTMLWnd::IsDatabaseReadOnly()); return;
      case eGeoLocateFile:
        record.fileID = GeoExternalFileID(Argument(params, 0));
        return panel.QueueAction(eActionLocateFile, record);
      case eGeoFindFilesNearby:
        record.fileID = GeoExternalFileID(Argument(params, 0));
        return panel.QueueAction(eActionFindNearby, record);
      case eGeoFindFilesNearTargetMarker: return panel.QueueAction(eActionFindNearTarget, record);
      case eGeoFindFilesAtLocation:
        record.text = Argument(params, 0).ToString();
        return panel.QueueAction(eActionFindAtLocation, record);
      default: return;
    }
  }

  CHTMLWnd* m_view;
};

// The view holds one reference of its own for as long as it lives.
CRKOLGeoHTMLWnd::CHTMLWnd::CHTMLWnd(CRKOLGeoHTMLWnd* pOwner) : m_pOwner(pOwner), m_external(new CExternal(this)) {
  m_external->AddRef();
}

CRKOLGeoHTMLWnd::CHTMLWnd::~CHTMLWnd() {
  // The browser may still hold references after the view's is released, so the back pointer is cut
  // first.
  m_external->Forget();
  m_external->Release();
}

HRESULT CRKOLGeoHTMLWnd::CHTMLWnd::OnGetExternal(LPDISPATCH* lppDispatch) {
  if (!lppDispatch) return E_POINTER;
  // The caller receives a reference of its own and releases it itself; without this its release
  // would use up the view's.
  m_external->AddRef();
  *lppDispatch = m_external;
  return S_OK;
}
