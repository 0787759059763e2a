// The geocoders' base: the record, the fetcher it owns, the settings and
// the request texts both services build their requests from.
#include "geo/VXGeoCoder.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "geo/VXWGet.h"
#include "sq/VXSettingsStore.h"
#include "win32/AfxInet.h"

// Holds what the geocoding services share: an empty result record, the fetcher, guarded logging,
// and the pieces of a request address. A derived class takes its base address from the settings,
// adds encoded texts to it and fetches through m_fetcher. The log may be null, so both logging
// methods test it first.
VXGeoCoder::SGeoInfoRec::SGeoInfoRec() = default;

void VXGeoCoder::SGeoInfoRec::Clear() { *this = SGeoInfoRec(); }

VXGeoCoder::VXGeoCoder(CTZLLogfile* log, ULONG timeout)
    : m_log(log), m_fetcher(std::make_unique<VXWGet>(log, timeout)) {}

// Defined here, where VXWGet is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
VXGeoCoder::~VXGeoCoder() = default;

bool VXGeoCoder::IsOnline(LPCWSTR testUrl) { return VXWGet::IsConnectedToTheInternet(testUrl); }

void VXGeoCoder::LogCurrentException() {
  if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
}

void VXGeoCoder::LogInformal(const CString& text, int level) {
  if (m_log) m_log->AddInformal(text, level, __LINE__, RK_SOURCE_FILE);
}

CString VXGeoCoder::Setting(LPCWSTR key, LPCWSTR defaultValue) {
  VXSettingsStore* settings = VXSettingsStore::Instance();
  // Without a settings store, or before it is open, the default is used, so geocoding does not
  // depend on the store.
  return settings && settings->IsOpen() ? settings->GetStringU(key, defaultValue) : CString(defaultValue);
}

CString VXGeoCoder::BaseAddress(LPCWSTR key, LPCWSTR defaultValue) {
  CString address = Setting(key, defaultValue);
  address.TrimRight(u'/');
  return address;
}

CString VXGeoCoder::QueryText(const CString& text) {
  CString encoded;
  VXWGet::URLEncodeComponent(text, encoded);
  return encoded;
}

CString VXGeoCoder::LanguageParameter(LPCWSTR name, LPCWSTR language, LPCWSTR fallbackLanguage) {
  // A null and an empty language count alike. With no language and fallback "de", the name "lang"
  // gives "&lang=de"; with neither, the parameter is left out.
  const LPCWSTR chosen = language && *language ? language : fallbackLanguage;
  if (!chosen || !*chosen) return CString();
  return CString(u"&") + name + u"=" + QueryText(chosen);
}

CString VXGeoCoder::HostOf(const CString& address) {
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  return AfxParseURL(address, service, server, object, port) && !server.IsEmpty() ? server : address;
}

void VXGeoCoder::FillDownState(Records& records) {
  // The first record with a state serves the whole list, then the method returns: "", "A", "", "B"
  // becomes "A", "A", "A", "B". When no record has a state, nothing changes.
  for (const SGeoInfoRec& giver : records) {
    if (giver.state.IsEmpty()) continue;
    const CString state = giver.state;
    for (SGeoInfoRec& r : records)
      if (r.state.IsEmpty()) r.state = state;
    return;
  }
}
