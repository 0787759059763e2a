#pragma once
// The connection a handler member receives: civetweb's connection with its
// request read once into the layer's record. Lives on the worker's stack for
// the one handler call.
#include <civetweb.h>

#include "web/HttpServer.h"

namespace web {

class CivetConnection final : public HttpConnection {
 public:
  explicit CivetConnection(mg_connection* conn);

  const Request& GetRequest() const override { return m_request; }
  int64_t Read(void* buffer, size_t size) override;
  bool Write(const void* data, size_t size) override;
  using HttpConnection::Write;
  bool WriteReply(std::string_view head, std::string_view body) override;
  void SendFile(const std::string& path, const std::string& extraHeaders) override;
  void CloseAfterReply() override;

  // The status of the reply written, for the access log: taken from the
  // status line of the first write; 0 when nothing was written.
  int ReplyStatus() const { return m_status; }

 private:
  void NoteStatusLine(const char* data, size_t size);

  mg_connection* m_conn;
  Request m_request;
  int m_status = 0;
  bool m_wroteAny = false;
  bool m_continueDue = false;  // the first read answers "100 Continue"
};

}  // namespace web
