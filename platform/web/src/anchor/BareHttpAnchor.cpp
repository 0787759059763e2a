/*
 * Runs a small civetweb server that hands the query string of a request to one handler and sends
 * back what the handler put in its reply. Start brings the server up and registers Dispatch, which
 * civetweb calls on its worker threads; Dispatch runs the handler and BareHttpWrite sends the
 * reply, packed with gzip where that applies. Stop ends the server and may be followed by another
 * Start. BareGunzip stands apart from the server and undoes gzip packing.
 */
#include "web/BareHttpAnchor.h"

#include <civetweb.h>
#include <zlib.h>

#include <cstring>

#include "win32/GzipWhole.h"

namespace web {

namespace {

constexpr size_t kBareHttpCompressAbove = 100;

// Whether the Accept-Encoding value names gzip; the bench's clients send
// "gzip" alone, so no q values are weighed.
bool BareHttpAcceptsGzip(const char* acceptEncoding) {
  return acceptEncoding && std::strstr(acceptEncoding, "gzip") != nullptr;
}

// A raw reply goes out byte for byte, so it must bring its own status line and headers; the other
// fields are then not read.
void BareHttpWrite(mg_connection* conn, const std::string& acceptEncoding, const BareHttpReply& reply) {
  if (!reply.raw.empty()) {
    mg_write(conn, reply.raw.data(), reply.raw.size());
    return;
  }
  std::string packed;
  // A body of 100 bytes goes out plain, one of 101 may be packed. When GzipWhole fails, the plain
  // body is sent without the encoding header.
  const bool gzip = reply.body.size() > kBareHttpCompressAbove && BareHttpAcceptsGzip(acceptEncoding.c_str()) &&
                    plat::zip::GzipWhole(reply.body.data(), reply.body.size(), reply.gzipLevel, packed);
  const std::string& sent = gzip ? packed : reply.body;
  std::string head = "HTTP/1.1 200 OK\r\n";
  if (gzip) head += "Content-Encoding: gzip\r\n";
  // The length counts the bytes sent, so for a packed reply it is the packed size.
  head += "Content-Length: " + std::to_string(sent.size()) + "\r\nContent-Type: " + reply.contentType + "\r\n\r\n";
  head += sent;
  mg_write(conn, head.data(), head.size());
}

}  // namespace

BareHttpServer::~BareHttpServer() { Stop(); }

int BareHttpServer::Dispatch(mg_connection* conn, void* data) {
  auto* self = static_cast<BareHttpServer*>(data);
  const mg_request_info* info = mg_get_request_info(conn);
  const char* acceptEncoding = mg_get_header(conn, "Accept-Encoding");
  BareHttpReply reply;
  // With several worker threads this runs at the same time on each, so the handler must guard
  // whatever its calls share.
  self->m_handler(info->query_string ? info->query_string : "", reply);
  BareHttpWrite(conn, acceptEncoding ? acceptEncoding : "", reply);
  // A status other than zero tells civetweb that the request has been answered.
  return 200;
}

bool BareHttpServer::Start(const std::vector<std::pair<std::string, std::string>>& options, const std::string& path,
                           BareHttpHandler handler, std::string& failure) {
  Stop();
  // Set only after Stop and before the new start, so no worker reads the handler while it changes.
  m_handler = std::move(handler);
  std::vector<const char*> names;
  // Bound by reference: the pointers collected here must point into the caller's strings, not into
  // copies that end with each round.
  for (const auto& [name, value] : options) {
    names.push_back(name.c_str());
    names.push_back(value.c_str());
  }
  names.push_back(nullptr);
  mg_init_library(0);
  mg_callbacks callbacks{};
  char text[512] = "";
  unsigned code = 0;
  mg_error_data error{&code, text, sizeof text};
  mg_init_data init{};
  init.callbacks = &callbacks;
  init.configuration_options = names.data();
  m_context = mg_start2(&init, &error);
  if (!m_context) {
    failure = text[0] ? text : "the server did not start";
    return false;
  }
  mg_set_request_handler(m_context, path.c_str(), &BareHttpServer::Dispatch, this);
  return true;
}

int BareHttpServer::Port() const {
  mg_server_port ports[4];
  return m_context && mg_get_server_ports(m_context, 4, ports) > 0 ? ports[0].port : 0;
}

void BareHttpServer::Stop() {
  if (m_context) mg_stop(m_context);
  m_context = nullptr;
}

bool BareGunzip(const std::string& packed, std::string& bytes) {
  bytes.clear();
  z_stream stream{};
  // 15 is the largest window, and the added 16 makes zlib accept a gzip wrapper only.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  char buffer[65536];
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    // Only the filled part is taken: 100000 bytes come out as 65536 and then 34464, with 31072
    // left free in the second round.
    bytes.append(buffer, sizeof buffer - stream.avail_out);
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  // Input that ends early gives false, though bytes then holds what was unpacked so far.
  return result == Z_STREAM_END;
}

}  // namespace web
