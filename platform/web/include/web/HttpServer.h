#pragma once
// The HTTP server of the web services: a listener with its worker threads,
// started from a list of named options, that hands each request to the
// handler registered for the longest matching path prefix ("/v1/files"
// also receives "/v1/files/anything"). Requests no handler takes are served
// from the document root, or answered 404 when there is none (or as the
// setup's refusedReply writes).
//
// Replies leave without waiting on the client's acknowledgements (the
// connections are opened with TCP_NODELAY): a kept-alive client would
// otherwise hold the end of each reply for its delayed acknowledgement.
//
// Threads: handlers run on the server's worker threads, as many at once as
// the "num_threads" option; an HttpConnection is valid only during the
// handler call that received it and belongs to that thread. AddHandler is
// called before the first request can reach the path; the server is
// destroyed on the thread that started it, which stops it and waits for
// every worker.
//
// Access log: when an access-log file is named, this layer writes it (made
// with mode 0600, appended, one line per request in the common log format)
// and replaces the value of each masked query parameter by "***", so that
// no secret of a query string lands in the file.
//
// Error rule: Start answers null with the reason in StartFailure and never
// throws; connection reads and writes answer how much was moved, or false /
// a negative count on a connection error, and never throw.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/Export.h"

namespace web {

class HttpServer;

// One request on its connection, with the reply written back to it.
class WEBP_API HttpConnection {
 public:
  struct Header {
    std::string name, value;  // as received
  };
  struct Request {
    std::string method;        // "GET", "POST", ...
    std::string localUri;      // the path, percent-decoded, without the query
    std::string queryString;   // undecoded, without "?"; empty when none
    bool hasQueryString = false;
    std::string remoteAddress;
    int remotePort = 0;
    bool isTls = false;
    int64_t contentLength = -1;  // -1 when not declared (a chunked body or none)
    bool chunked = false;        // Transfer-Encoding: chunked
    std::vector<Header> headers; // in the order received
  };

  virtual const Request& GetRequest() const = 0;
  // Up to size bytes of the body, a chunked one decoded; 0 at its end, a
  // negative count on a connection error. The first read answers a client
  // that waits for "100 Continue".
  virtual int64_t Read(void* buffer, size_t size) = 0;
  // True when every byte was written.
  virtual bool Write(const void* data, size_t size) = 0;
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // A reply's head and body, leaving together: a small reply in one
  // segment, a large one without a pause between the two. True when every
  // byte was written.
  virtual bool WriteReply(std::string_view head, std::string_view body) = 0;
  // A whole reply for a file: status line, a content type chosen by the
  // file's extension, its length, extraHeaders (each line ended by CR LF;
  // may be empty), then the bytes; a missing file is answered 404.
  virtual void SendFile(const std::string& path, const std::string& extraHeaders) = 0;
  // The connection closes after this reply instead of waiting for the next
  // request: needed when a body was left unread.
  virtual void CloseAfterReply() = 0;

 protected:
  ~HttpConnection() = default;
};

// Percent-decoding in form mode ("+" is a blank). False when the text holds
// a "%" not followed by two hexadecimal digits.
WEBP_API bool UrlDecodeForm(std::string_view text, std::string& decoded);

// One handler object serves each method through its own member; a member
// answers true when it wrote the reply. False leaves the request unanswered
// and the server writes its own error reply, so a member that has replied
// must answer true.
class WEBP_API HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  virtual bool handleGet(HttpServer* server, HttpConnection* connection);
  virtual bool handlePost(HttpServer* server, HttpConnection* connection);
  virtual bool handleHead(HttpServer* server, HttpConnection* connection);
  virtual bool handlePut(HttpServer* server, HttpConnection* connection);
  virtual bool handleDelete(HttpServer* server, HttpConnection* connection);
  virtual bool handleOptions(HttpServer* server, HttpConnection* connection);
  virtual bool handlePatch(HttpServer* server, HttpConnection* connection);
  // Every other method ("PROPFIND", ...), which the server would otherwise
  // answer itself (WebDAV listings of the document root among them).
  virtual bool handleOther(HttpServer* server, HttpConnection* connection);
};

struct HttpServerSetup {
  // The server's option names and values ("listening_ports", "document_root",
  // "num_threads", "ssl_certificate", ...), passed on in this order. An
  // "access_log_file" here is refused: name it below.
  // Files under the document root are never run as scripts (CGI, SSI
  // #exec) unless "cgi_pattern" or "ssi_pattern" is named here.
  std::vector<std::pair<std::string, std::string>> options;
  std::string accessLogFile;                  // empty: no access log
  std::vector<std::string> maskedQueryParams; // e.g. "auth_token"
  // Writes the reply to a request that no handler took and the server
  // would refuse itself (404 for a path without a handler or a file, 405 or
  // 501 for a method); false leaves the server's own reply. Not called for
  // a handler's own SendFile of a missing file, nor for HEAD (a body would
  // be taken for the next reply). On the worker thread.
  std::function<bool(HttpConnection& connection)> refusedReply;
  // Called on each worker thread as it begins, before its first request:
  // what the thread keeps for its requests can be made there. A request
  // that comes meanwhile goes to a worker that is ready.
  std::function<void()> workerBegins;
  // Called on each worker thread as it ends, after its last request (the
  // server stops): what the thread kept for its requests goes there.
  std::function<void()> workerEnds;
};

struct StartFailure {
  bool portInUse = false;  // a listening address was taken
  std::string text;        // the server's own reason
};

struct BoundPort {
  std::string address;  // "127.0.0.1", "0.0.0.0", ...
  int port = 0;         // the bound port, also when 0 was asked for
  bool isTls = false;
};

class WEBP_API HttpServer {
 public:
  static std::unique_ptr<HttpServer> Start(const HttpServerSetup& setup, StartFailure& failure);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The handler is not owned and outlives the server.
  void AddHandler(const std::string& path, HttpHandler* handler);
  std::vector<BoundPort> Ports() const;
  // Whether the server was built with TLS.
  static bool HasTls();

  class Impl;

 private:
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace web
