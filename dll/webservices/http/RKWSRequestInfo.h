#pragma once
// The one record through which a request handler sees its HTTP request and
// answers it: what was read from the connection, and the request
// parameters, a map from name to values filled from the query string, a
// form or text body and on demand from a JSON body. The server's subclass
// fills the record and implements the five reply operations; a handler
// answers exactly once through them.
//
// One record lives for one request on one server worker thread: it has no
// lock and is never shared.
//
// Error rule: nothing throws to the caller; absent parameters and bad
// values answer false, and so do Tokenize and JSONToParams for any failure
// inside.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "webservices/RKWSExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;
class VXJSONNode;

class RKWS_API CRKWSRequestInfo : public CObject {
 public:
  // The ids one GetOids call may give: more than any catalogue here holds,
  // and few enough that a range such as 1-4294963199 cannot take the
  // service's memory.
  static constexpr size_t kMaxOidsPerCall = 10000000;

  struct RKWS_API SValues {
    SValues() = default;
    explicit SValues(const std::vector<CString>& list) : values(list), valueSet(list.begin(), list.end()) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (i != 0) text += u",";
        text += list[i];
      }
    }
    // A query's or form's value, whose text is the one sent.
    SValues(const std::vector<CString>& list, const CString& whole)
        : values(list), valueSet(list.begin(), list.end()), text(whole) {}

    bool HasValue(const CString& value) const { return valueSet.count(value) != 0; }
    // False at the first element that is not an id or a range of ids in 1
    // to 0xFFFFEFFF, or when the ids would pass kMaxOidsPerCall; what was
    // added before stays in the output.
    bool GetOids(std::vector<UINT>& oids) const;

    std::vector<CString> values;
    std::set<CString> valueSet;
    // The value as one text: a query's or form's as it was sent, before it
    // was split at commas (an empty one too); otherwise the values joined by
    // commas. Texts a client stores read it, so that none comes back cut.
    CString text;
  };
  using ParamMap = std::map<CString, SValues>;
  using HeaderMap = std::map<CString, CString>;

  // The service is not owned; every other member starts empty.
  explicit CRKWSRequestInfo(COrvidaWebServices* service) : m_service(service) {}
  ~CRKWSRequestInfo() override;
  CRKWSRequestInfo(const CRKWSRequestInfo&) = delete;
  CRKWSRequestInfo& operator=(const CRKWSRequestInfo&) = delete;

  // ---- replies (their wire forms belong to the server's subclass)
  // Statuses other than 200, 201 and 204 are sent as 200.
  virtual bool SendResponse(const std::string& body, bool noCache, const char* contentType, const char* charset,
                            int status) = 0;
  virtual bool SendEmpty(int status) = 0;
  // Details, when given, are an object node named "details".
  virtual bool SendError(int status, DWORD code, const CString& message,
                         const std::shared_ptr<VXJSONNode>& details) = 0;
  // A null name gives the file name of the path.
  virtual bool SendFile(const CString& path, LPCTSTR downloadName) = 0;
  virtual bool SendFileInline(const CString& path) = 0;

  // ---- parameters (names compared exactly)
  bool HasParam(const CString& name) const { return m_params.count(name) != 0; }
  const SValues* GetParam(const CString& name) const;
  // Each empties its output first and answers false when the parameter is
  // absent or has no values; the first value is the one read.
  bool GetParam(const CString& name, CString& value) const;
  // Decimal, leading white space and one sign allowed, digits as far as they
  // go (0 when none); a longer number saturates at the 64-bit limits.
  bool GetParam(const CString& name, __int64& value) const;
  // "true", "1", "yes" or "on", in any case and with blanks around.
  bool GetParam(const CString& name, bool& value) const;
  // Read as the 64-bit form: a negative number gives 0, any other its low 32 bits.
  bool GetParam(const CString& name, UINT& value) const;
  CString AuthToken() const;
  const ParamMap& Params() const { return m_params; }

  void SetParam(const CString& name, const CString& value, bool append);
  // Without append an existing parameter takes the list as its values and
  // keeps its old values in valueSet.
  void SetParam(const CString& name, const std::vector<CString>& values, bool append);
  // Splits every value at its commas (the apostrophe quotes); valueSet stays.
  bool TokenizeParam(const CString& name);
  void Clear() { m_params.clear(); }
  // Adds the members of a JSON object body that are not parameters yet.
  bool JSONToParams();

  COrvidaWebServices* WebServices() const { return m_service; }
  const std::string& Body() const { return m_body; }
  const CString& ContentType() const { return m_contentType; }
  bool IsJSON() const { return m_isJSON; }
  const CString& URI() const { return m_uri; }
  const CString& QueryString() const { return m_queryString; }
  const CString& RequestMethod() const { return m_requestMethod; }
  const CString& RemoteIP() const { return m_remoteIP; }
  LONG RemotePort() const { return m_remotePort; }
  bool IsSSL() const { return m_isSSL; }
  const HeaderMap& Headers() const { return m_headers; }

 protected:
  // Pieces between commas outside quotes and braces; a doubled quote gives
  // one; empty pieces are dropped, none is trimmed.
  static bool Tokenize(const CString& text, std::vector<CString>& pieces, TCHAR quote);

  COrvidaWebServices* m_service;
  ParamMap m_params;
  std::string m_body;
  CString m_contentType;
  bool m_isJSON = false;
  CString m_uri;
  CString m_queryString;
  CString m_requestMethod;
  CString m_remoteIP;
  LONG m_remotePort = 0;
  bool m_isSSL = false;
  HeaderMap m_headers;
};
