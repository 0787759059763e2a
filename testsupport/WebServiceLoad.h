#pragma once
// The web services' mixed load, for the load test and its benchmark: one
// client of many, with a session of its own (the users "load0" to "load9",
// password "pw", application ids "app0" to "app9"), in a loop of writing a
// value of its own, reading it back, reading a page of a folder's files and
// adding a file to an ID list, through the system's HTTP client. It keeps
// what went wrong (a reply outside 2xx, no reply, a value read back that is
// not the one written) and the time of every request.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/VXWinHttp.h"
#include "testsupport/WebServiceFixture.h"
#include "web/JsonReader.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"

namespace testsupport {

constexpr int kLoadUsers = 10;
constexpr int kLoadAppsPerUser = 10;
constexpr int kLoadNamesPerClient = 4;

// The load's users in the settings: every right, no access list.
inline void AddLoadUsers(COrvidaWebServices::SSettings& settings) {
  for (int user = 0; user < kLoadUsers; ++user) {
    const std::u16string id = u"load" + plat::FromUtf8(std::to_string(user));
    settings.Users.push_back(WebServiceUsers::User(id.c_str(), u"pw", rkws::RoleUser, WebServiceUsers::kEverythingGroup));
  }
}

struct LoadReply {
  int status = 0;  // 0: no reply
  web::JsonValue json;
};

// One request: a GET, or a form POST when the body is given.
inline LoadReply LoadRequest(const std::string& url, const std::string* form) {
  VXWinHttp::SFetchData data;
  if (form) data.m_sPostData = *form;
  data.m_nConnectTimeout = data.m_nSendTimeout = data.m_nReceiveTimeout = 120000;
  VXWinHttp::FetchData(CString(plat::FromUtf8(url).c_str()), data);
  LoadReply reply;
  reply.status = std::atoi(plat::ToUtf8(data.m_sStatusCode.view()).c_str());
  std::string error;
  const std::string body = plat::ToUtf8(data.m_sContent.view());
  if (!body.empty()) web::ParseJson(body, reply.json, error);
  return reply;
}

inline std::string LoadMember(const web::JsonValue& json, const std::string& name) {
  for (const auto& [key, value] : json.Members())
    if (key == name) return value.GetKind() == web::JsonValue::Kind::String ? value.String() : "?";
  return {};
}

// One client: its session, the values it wrote last, what went wrong and
// how long each request took.
class WebServiceLoadClient {
 public:
  // The server at the base address ("http://127.0.0.1:port"); the folder
  // whose files are paged and the file added to the list.
  WebServiceLoadClient(std::string base, int index, UINT folder, UINT file)
      : base_(std::move(base)), index_(index), folder_(std::to_string(folder)), file_(std::to_string(file)) {}

  void Run(std::chrono::steady_clock::time_point end, std::atomic<bool>& start) {
    while (!start.load()) std::this_thread::yield();
    const std::string login = "id=load" + std::to_string(index_ / kLoadAppsPerUser) +
                              "&password=pw&appid=app" + std::to_string(index_ % kLoadAppsPerUser);
    const LoadReply reply = Call("/v1/authenticate", &login, "log-in");
    token_ = LoadMember(reply.json, "auth_token");
    if (token_.empty()) return Fault("no token");
    // Every name is written at least once however slow the machine is, so
    // what a client wrote never depends on how much it got done by the end.
    for (unsigned long n = 1; n <= kLoadNamesPerClient || std::chrono::steady_clock::now() < end; ++n) {
      const std::string name = "c" + std::to_string(index_) + "n" + std::to_string(n % kLoadNamesPerClient);
      const std::string value = std::to_string(n);
      const std::string write = "name=" + name + "&value=" + value + "&auth_token=" + token_;
      if (Call("/v1/data", &write, "write").status != 200) continue;
      last_[name] = value;
      const LoadReply read = Call("/v1/data?name=" + name + "&auth_token=" + token_, nullptr, "read");
      if (read.status == 200 && LoadMember(read.json, "value") != value) Fault("read " + name + " != " + value);
      Call("/v1/folders/files?id=" + folder_ + "&page=" + std::to_string(n % 3) + "&pagesize=2&auth_token=" + token_,
           nullptr, "files");
      const std::string add = "name=picked&op=add&id=" + file_ + "&auth_token=" + token_;
      Call("/v1/idlist", &add, "idlist");
    }
  }

  // Every name read back with the value written last.
  void Check() {
    for (const auto& [name, value] : last_) {
      const LoadReply read = Call("/v1/data?name=" + name + "&auth_token=" + token_, nullptr, "final read");
      if (LoadMember(read.json, "value") != value) Fault("final " + name + " != " + value);
    }
  }

  size_t Sent() const { return sent_; }
  size_t Written() const { return last_.size(); }
  const std::vector<std::string>& Faults() const { return faults_; }
  // Microseconds, one a request, in order.
  const std::vector<double>& Latencies() const { return latencies_; }

 private:
  LoadReply Call(const std::string& path, const std::string* form, const char* what) {
    ++sent_;
    const auto start = std::chrono::steady_clock::now();
    LoadReply reply = LoadRequest(base_ + path, form);
    latencies_.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (reply.status < 200 || reply.status > 299) Fault(std::string(what) + ": status " + std::to_string(reply.status));
    return reply;
  }
  void Fault(const std::string& text) {
    if (faults_.size() < 5) faults_.push_back("client " + std::to_string(index_) + " " + text);
  }

  const std::string base_;
  const int index_;
  const std::string folder_, file_;
  std::string token_;
  std::map<std::string, std::string> last_;
  size_t sent_ = 0;
  std::vector<std::string> faults_;
  std::vector<double> latencies_;
};

}  // namespace testsupport
