#pragma once
// The benchmarks' anchor: an HTTP server of plain civetweb calls with one
// handler and nothing of ours in between, so a benchmark can show what the
// web services' layers cost over the same connections in the same run. Only
// the benchmarks link it (platform_web_anchor); nothing in the system uses it.
//
// Threads: the handler runs on civetweb's worker threads, as many at once as
// the "num_threads" option. Error rule: Start answers false with civetweb's
// reason; nothing throws.
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct mg_connection;
struct mg_context;

namespace web {

// What a handler answers: either the whole reply as raw bytes (status line,
// headers and body, written as they are), or a 200 reply of a body with its
// content type, gzip-compressed as the web services compress (above 100
// bytes, at gzipLevel, the web services' level) when the request's
// Accept-Encoding names gzip.
struct BareHttpReply {
  std::string raw;
  std::string body;
  std::string contentType;
  int gzipLevel = 1;
};

// The request's query string (undecoded; empty when none) and its reply.
using BareHttpHandler = std::function<void(const std::string& queryString, BareHttpReply& reply)>;

class BareHttpServer {
 public:
  BareHttpServer() = default;
  ~BareHttpServer();
  BareHttpServer(const BareHttpServer&) = delete;
  BareHttpServer& operator=(const BareHttpServer&) = delete;

  // civetweb started with the options (names and values, in order) and the
  // handler on the path; the handler outlives the server.
  bool Start(const std::vector<std::pair<std::string, std::string>>& options, const std::string& path,
             BareHttpHandler handler, std::string& failure);
  // The first bound port; 0 when not started.
  int Port() const;
  void Stop();

 private:
  static int Dispatch(mg_connection* conn, void* data);

  mg_context* m_context = nullptr;
  BareHttpHandler m_handler;
};

// The bytes of a gzip stream unpacked (for checking recorded replies);
// false when they are not one.
bool BareGunzip(const std::string& packed, std::string& bytes);

}  // namespace web
