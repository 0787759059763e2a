#pragma once
// The request record bound to one connection of the HTTP server: the
// constructor reads the whole request (query string, method, path, headers,
// content type, body, and the parameters of the query and of a form or
// plain-text body), and the five reply operations write the answer straight
// to the connection. They fix the wire form of the whole API: every reply
// carries its Content-Length (a 204 has no body and so none), a body is
// gzip-compressed only above 100 bytes and only when the client's
// Accept-Encoding admits gzip, and the error body names its message once.
//
// One record per request, on the server worker's stack; never shared. The
// output delay and the CORS origin are read from the service without a lock.
//
// Error rule: a reply operation answers false when the connection refused a
// write (nothing is retried or logged); a body above kMaxBody is not read
// (BodyTooLarge) and the dispatcher refuses the request; nothing throws.
#include <string>
#include <string_view>

#include "web/HttpServer.h"
#include "webservices/http/RKWSRequestGate.h"
#include "webservices/http/RKWSRequestInfo.h"

class RKWS_API CRKWSRequestInfoCW : public CRKWSRequestInfo {
 public:
  static constexpr int64_t kMaxBody = 104857600;
  // Bodies of this many bytes or fewer are never compressed.
  static constexpr size_t kCompressAbove = 100;
  // zlib's fastest level: at the default one, packing a page of records
  // took a third of a listing's time; this one takes under half of that
  // for about a fifth more bytes.
  static constexpr int kGzipLevel = 1;

  // Reads the request; the connection is not owned and outlives the record.
  CRKWSRequestInfoCW(COrvidaWebServices* service, web::HttpConnection* connection);
  ~CRKWSRequestInfoCW() override;

  bool SendResponse(const std::string& body, bool noCache, const char* contentType, const char* charset,
                    int status) override;
  bool SendEmpty(int status) override;
  bool SendError(int status, DWORD code, const CString& message,
                 const std::shared_ptr<VXJSONNode>& details) override;
  bool SendFile(const CString& path, LPCTSTR downloadName) override;
  bool SendFileInline(const CString& path) override;

  // The body was refused unread: its declared length, or the chunks that
  // arrived, passed kMaxBody.
  bool BodyTooLarge() const { return m_bodyTooLarge; }
  // The first parameter whose decoded name or value holds U+0000, which
  // the dispatcher refuses (400/1103); empty when there is none. Such a
  // parameter is not kept.
  const CString& RefusedParameter() const { return m_refusedParam; }
  // Whether a reply operation has been called.
  bool Replied() const { return m_replied; }
  web::HttpConnection* Connection() const { return m_connection; }
  // The handler's place at the server's gate, left when the reply starts
  // out (or before the output delay); not owned, it outlives the record.
  void HoldGatePass(CRKWSRequestGate::Pass* pass) { m_gatePass = pass; }

  // "Content-Disposition: attachment; filename=..." with CR LF for a
  // download name: the quoted form in ASCII (quote and backslash escaped,
  // every other byte outside printable ASCII as "_") and the UTF-8 form
  // percent-encoded.
  static std::string ContentDisposition(const CString& downloadName);
  // Whether an Accept-Encoding value admits gzip (a q of 0 refuses).
  static bool AdmitsGzip(std::string_view acceptEncoding);
  // The texts of the status lines.
  static const char* ResponseStatusText(int status);
  static const char* ErrorStatusText(int status);

 private:
  void ReadHeaders();
  void ReadBody();
  // Pairs of "name=value" joined by "&": the first "=" ends the name.
  void ParseParams(std::string_view text);
  void AddParam(std::string_view name, std::string_view value);
  void WaitOutputDelay();
  void LeaveGate();
  // The first request header of that name, compared without regard to case.
  const std::string* RequestHeader(std::string_view name) const;
  std::string CacheLines(bool noCache) const;
  std::string CORSLines() const;
  bool WriteReply(std::string_view head, std::string_view body);

  web::HttpConnection* m_connection;
  bool m_bodyTooLarge = false;
  CString m_refusedParam;
  bool m_replied = false;
  CRKWSRequestGate::Pass* m_gatePass = nullptr;
};
