#pragma once
// The HTTP client of the geocoding library: GET, POST of name/value pairs as
// a form or a JSON object, and downloads to a file with progress hooks, over
// MFC's internet classes (win32/AfxInet.h).
//
// Before every transfer the URL's server must accept a connection within the
// time-out (CheckConnect), else the transfer ends with Timeout and sends
// nothing. Only http and https are spoken; https peers are verified. A
// redirect (301, 302, 303) is followed once, never from https to http.
//
// Each transfer makes and closes its own session, connection and request;
// only the body, the headers and the last error of the last transfer stay in
// the object. An instance is used by one thread at a time.
//
// Error rule: every transfer answers an EResult and logs the reason of a
// failure as a warning (level 1); errors of the HTTP client give HTTPError
// with their message in LastError. Nothing throws to the caller. Without a
// log nothing is written.
#include <map>
#include <vector>

#include "geo/VXGeoExport.h"
#include "win32/AfxInet.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CTZLLogfile;

class VXGEO_API VXWGet {
 public:
  enum EResult : int {
    Ok = 1,
    Failed = 2,          // an unexpected exception
    BadURL = 3,          // not an http or https URL
    AccessDenied = 4,    // status 401
    ConnectFailed = 5,   // no connection or request object
    Timeout = 6,         // the server accepted no connection within the time-out
    RedirectFailed = 7,  // a redirect without "Location: "
    BadRedirectURL = 8,  // a redirect target that is no URL, or leads from https to http
    HTTPError = 9,       // another status, a failure of the HTTP client, a download cut short
    Cancelled = 13,      // OnDownloadFileCallback answered false
  };
  enum EDownloadFileStage : int { Start = 0, Data = 1, End = 2 };
  using Parameters = std::map<CString, CString>;

  // The log is not owned and may be null; the time-out (milliseconds)
  // bounds the reachability check.
  VXWGet(CTZLLogfile* log, ULONG timeout);
  VXWGet(const VXWGet&) = default;
  VXWGet& operator=(const VXWGet&) = default;
  virtual ~VXWGet();

  // The body goes into response only on Ok.
  virtual EResult Get(const CString& url, CString& response, bool forceUTF8 = false);
  // The pairs in key order: a form of encoded names and values, or a JSON
  // object of escaped keys and URL-encoded values.
  virtual EResult Post(const CString& url, const Parameters& parameters, bool asJSON, CString& response,
                       bool forceUTF8 = false);
  // The body into a temporary "vxd" file in the target's folder, moved over
  // the target only when complete (every announced byte received); bytes
  // counts what was written.
  virtual EResult DownloadFile(const CString& url, const CString& target, ULONGLONG& bytes);

  // Hooks: false at stages Start and Data cancels the download (the answer
  // at End is ignored); status callbacks of the HTTP client.
  virtual bool OnDownloadFileCallback(EDownloadFileStage stage, CHttpFile* file, const BYTE* buffer, UINT blockBytes,
                                      ULONGLONG bytesSoFar, ULONGLONG contentLength);
  virtual void OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID information, DWORD informationLength);

  // Whether the URL's server accepts a connection within the time-out.
  bool CheckConnect(const CString& url);
  const CString& LastError() const { return m_lastError; }
  const CString& Headers() const { return m_headers; }

  // Percent-encodes what may not stand in a URL (blanks, "%", quotes,
  // angle brackets, controls, every character beyond ASCII as its UTF-8
  // bytes); the URL's delimiters stay. False for a text with a lone
  // surrogate.
  static bool URLEncode(const CString& text, CString& encoded);
  // URLEncode, and the delimiters too: a value that is to stand inside a
  // query or a form can then neither end its pair nor add one.
  static bool URLEncodeComponent(const CString& text, CString& encoded);
  // The members of a flat JSON object as texts, in document order (a
  // repeated key keeps its first value). False for a text that is no JSON
  // object and at the first member that is an object or an array, with the
  // members before it kept.
  static bool JSONToMap(const CString& json, Parameters& map);
  // False when the system reports the offline state; with a URL, whether a
  // connection to its server can be made.
  static bool IsConnectedToTheInternet(LPCWSTR testUrl);

 protected:
  // verb: HTTP_VERB_GET or HTTP_VERB_POST; parameters null for GET.
  EResult RetrieveFromNet(int verb, const CString& url, const Parameters* parameters, bool asJSON, bool forceUTF8);

 private:
  struct Transfer;
  // BadURL for a URL that is not http or https, Timeout for a server that
  // accepts no connection in time.
  EResult CheckReachable(const CString& url);
  EResult OpenTransfer(Transfer& t, int verb, const CString& url, bool first);
  EResult SendTransfer(Transfer& t, int verb, const Parameters* parameters, bool asJSON, bool onlyUserAgent);
  EResult FollowStatus(Transfer& t, bool onlyUserAgent);
  EResult FollowRedirect(Transfer& t, bool onlyUserAgent);
  EResult ReadBody(Transfer& t, bool forceUTF8);
  EResult ReadToFile(Transfer& t, const CString& target, ULONGLONG& bytes);
  // The body into the file block by block, with the hook's stages Start and
  // Data; last is the size of the last read.
  EResult CopyBlocks(Transfer& t, CRKFile& file, ULONGLONG length, ULONGLONG& bytes, std::vector<BYTE>& block,
                     UINT& last);
  EResult FromInternetError(const CInternetException& e);
  void Warn(const CString& text) const;

  CTZLLogfile* m_log;
  ULONG m_timeout;
  CString m_body;
  CString m_headers;
  CString m_lastError;
};

// The session of one transfer: forwards the HTTP client's status callbacks
// to the VXWGet that made it.
class VXGEO_API VXWGetSession : public CInternetSession {
 public:
  explicit VXWGetSession(VXWGet* owner);
  void OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID information, DWORD informationLength) override;

 private:
  VXWGet* m_owner;
};
