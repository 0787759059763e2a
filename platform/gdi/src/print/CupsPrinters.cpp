// The CUPS side of the printers: destinations, their media margins and the
// submission of a PDF job. Every request goes over a connection of our own
// with the layer's time-out, so that a server that does not answer ends the
// call instead of hanging it (and a database closing behind it).
#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "print/PrintDestinations.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat::gdi::print {

namespace {

std::atomic<int> g_cupsTimeoutMs{5000};

struct CupsServerChoice {
  std::mutex lock;
  std::string server;  // empty: the environment's
};

// Never destroyed: a request given up on may still be starting on its own
// thread while the program ends.
CupsServerChoice& TheCupsServerChoice() {
  static auto* choice = new CupsServerChoice;
  return *choice;
}

struct CupsTimeoutState {
  bool timedOut = false;
};

int CupsOnTimeout(http_t* http, void* data);

// Gives up the wait; once the server has kept silent for the whole time,
// every later wait on the connection gives up at once, so that a call of
// several requests ends within the one time-out too.
int CupsOnTimeout(http_t* http, void* data) {
  static_cast<CupsTimeoutState*>(data)->timedOut = true;
  httpSetTimeout(http, 0.001, CupsOnTimeout, data);
  return 0;
}

// One connection to the server, closed with the object.
class CupsConnection {
 public:
  CupsConnection() {
    std::string server;
    {
      auto& choice = TheCupsServerChoice();
      std::lock_guard guard(choice.lock);
      server = choice.server;
    }
    if (server.empty() && cupsServer()) server = cupsServer();
    if (server.empty()) server = "localhost";
    int port = ippPort();
    std::string host = server;
    // "host:port" (not a socket's path, not a bare IPv6 address).
    const size_t colon = server.rfind(':');
    if (server[0] != '/' && colon != std::string::npos && server.find(':') == colon) {
      host = server.substr(0, colon);
      port = std::atoi(server.c_str() + colon + 1);
    }
    if (host.empty()) host = "localhost";
    m_local = host[0] == '/' || host == "localhost" || host.rfind("127.", 0) == 0 || host == "::1";
    m_host = host;
    const auto start = std::chrono::steady_clock::now();
    const int limit = g_cupsTimeoutMs.load();
    m_http = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, limit, nullptr);
    if (!m_http) {
      // A refused connection is no time-out; one that took the whole time is.
      m_state.timedOut = std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limit);
      return;
    }
    httpSetTimeout(m_http, limit / 1000.0, CupsOnTimeout, &m_state);
  }
  ~CupsConnection() {
    if (m_http) httpClose(m_http);
  }
  CupsConnection(const CupsConnection&) = delete;
  CupsConnection& operator=(const CupsConnection&) = delete;

  http_t* Http() const { return m_http; }
  bool TimedOut() const { return m_state.timedOut; }
  bool Local() const { return m_local; }
  const std::string& Host() const { return m_host; }

 private:
  http_t* m_http = nullptr;
  CupsTimeoutState m_state;
  bool m_local = true;
  std::string m_host;
};

const char* CupsOption(const cups_dest_t& dest, const char* name) {
  return cupsGetOption(name, dest.num_options, dest.options);
}

std::u16string CupsText(const char* value) {
  return value ? plat::FromUtf8(value) : std::u16string();
}

// Status bits from the queue's state and reasons ("media-empty-error,toner-low-report").
DWORD CupsStatusOf(const cups_dest_t& dest) {
  DWORD status = 0;
  const char* state = CupsOption(dest, "printer-state");
  if (state && std::atoi(state) == 4) status |= PRINTER_STATUS_PRINTING | PRINTER_STATUS_PROCESSING;
  if (state && std::atoi(state) == 5) status |= PRINTER_STATUS_PAUSED;
  const char* reasons = CupsOption(dest, "printer-state-reasons");
  if (!reasons) return status;
  struct Reason {
    const char* keyword;
    DWORD bit;
  };
  static constexpr Reason kReasons[] = {
      {"media-empty", PRINTER_STATUS_PAPER_OUT},
      {"media-needed", PRINTER_STATUS_PAPER_OUT},
      {"media-jam", PRINTER_STATUS_PAPER_JAM},
      {"toner-low", PRINTER_STATUS_TONER_LOW},
      {"marker-supply-low", PRINTER_STATUS_TONER_LOW},
      {"toner-empty", PRINTER_STATUS_NO_TONER},
      {"marker-supply-empty", PRINTER_STATUS_NO_TONER},
      {"door-open", PRINTER_STATUS_DOOR_OPEN},
      {"cover-open", PRINTER_STATUS_DOOR_OPEN},
      {"offline", PRINTER_STATUS_OFFLINE},
      {"shutdown", PRINTER_STATUS_OFFLINE},
      {"paused", PRINTER_STATUS_PAUSED},
      {"output-area-full", PRINTER_STATUS_OUTPUT_BIN_FULL},
      {"input-tray-missing", PRINTER_STATUS_PAPER_PROBLEM},
      {"other", PRINTER_STATUS_ERROR},
  };
  std::string list = reasons;
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = std::min(list.find(',', start), list.size());
    std::string reason = list.substr(start, end - start);
    start = end + 1;
    // The severity suffix tells how bad, not what.
    const bool error = reason.size() > 6 && reason.compare(reason.size() - 6, 6, "-error") == 0;
    for (const char* suffix : {"-error", "-warning", "-report"}) {
      const size_t n = std::strlen(suffix);
      if (reason.size() > n && reason.compare(reason.size() - n, n, suffix) == 0) reason.resize(reason.size() - n);
    }
    for (const auto& r : kReasons)
      if (reason == r.keyword) status |= r.bit;
    if (error) status |= PRINTER_STATUS_ERROR;
  }
  return status;
}

// "300dpi", "600x300dpi".
void CupsResolutionOf(const char* value, int& x, int& y) {
  if (!value) return;
  int a = 0, b = 0;
  if (std::sscanf(value, "%dx%ddpi", &a, &b) == 2 && a > 0 && b > 0) {
    x = a;
    y = b;
  } else if (std::sscanf(value, "%ddpi", &a) == 1 && a > 0) {
    x = y = a;
  }
}

Destination CupsDestinationOf(const cups_dest_t& dest, const CupsConnection& connection) {
  Destination d;
  d.queue = dest.name;
  d.name = plat::FromUtf8(dest.instance ? std::string(dest.name) + "/" + dest.instance : std::string(dest.name));
  d.isDefault = dest.is_default != 0;
  const char* typeText = CupsOption(dest, "printer-type");
  const unsigned type = typeText ? static_cast<unsigned>(std::strtoul(typeText, nullptr, 10)) : 0;
  d.network = !connection.Local() || (type & CUPS_PRINTER_REMOTE);
  if (!connection.Local()) d.server = u"\\\\" + plat::FromUtf8(connection.Host());
  const char* shared = CupsOption(dest, "printer-is-shared");
  d.shared = shared && std::strcmp(shared, "true") == 0;
  const char* model = CupsOption(dest, "printer-make-and-model");
  d.driver = model && *model ? CupsText(model) : u"CUPS";
  // The device URI may hold credentials: the port names the queue instead.
  d.port = u"CUPS:" + plat::FromUtf8(dest.name);
  d.comment = CupsText(CupsOption(dest, "printer-info"));
  d.location = CupsText(CupsOption(dest, "printer-location"));
  d.status = CupsStatusOf(dest);
  if (const char* media = CupsOption(dest, "media-supported")) {
    std::string list = media;
    size_t start = 0;
    while (start < list.size()) {
      const size_t end = std::min(list.find(',', start), list.size());
      if (auto paper = PaperOfName(list.substr(start, end - start))) {
        bool twice = false;
        for (const auto& p : d.papers) twice = twice || (p.width == paper->width && p.length == paper->length);
        if (!twice) d.papers.push_back(*paper);
      }
      start = end + 1;
    }
  }
  const char* media = CupsOption(dest, "media");
  const auto paper = media ? PaperOfName(media) : std::nullopt;
  d.paper = paper ? *paper : d.papers.empty() ? DefaultPaper() : d.papers.front();
  if (d.papers.empty())
    for (short number : {DMPAPER_A4, DMPAPER_LETTER, DMPAPER_A5, DMPAPER_A3, DMPAPER_LEGAL})
      d.papers.push_back(*PaperOfNumber(number));
  bool offered = false;
  for (const auto& p : d.papers) offered = offered || (p.width == d.paper.width && p.length == d.paper.length);
  if (!offered) d.papers.insert(d.papers.begin(), d.paper);
  CupsResolutionOf(CupsOption(dest, "printer-resolution"), d.dpiX, d.dpiY);
  if (const char* copies = CupsOption(dest, "copies")) d.copies = std::max(1, std::atoi(copies));
  if (const char* orientation = CupsOption(dest, "orientation-requested"))
    d.landscape = std::atoi(orientation) == 4 || std::atoi(orientation) == 5;
  // Without the printer's word on it, colour is offered.
  d.colorOffered = !(type & CUPS_PRINTER_BW) || (type & CUPS_PRINTER_COLOR);
  const char* colorMode = CupsOption(dest, "print-color-mode");
  d.color = d.colorOffered && !(colorMode && std::strcmp(colorMode, "monochrome") == 0);
  d.duplexOffered = (type & CUPS_PRINTER_DUPLEX) != 0;
  if (const char* sides = CupsOption(dest, "sides")) {
    if (std::strcmp(sides, "two-sided-long-edge") == 0) d.duplex = DMDUP_VERTICAL;
    if (std::strcmp(sides, "two-sided-short-edge") == 0) d.duplex = DMDUP_HORIZONTAL;
  }
  return d;
}

// The queue as a destination whose details and jobs go to the server. Over
// a connection that is not the local socket, libcups takes a destination's
// device URI for the printer itself (one it could reach directly); here the
// printer is the server's queue, so its URI stands in for the device's.
cups_dest_t* CupsQueue(const CupsConnection& connection, const std::string& queue) {
  cups_dest_t* dest = cupsGetNamedDest(connection.Http(), queue.c_str(), nullptr);
  if (!dest) return nullptr;
  if (const char* uri = CupsOption(*dest, "printer-uri-supported")) {
    const std::string copy = uri;
    dest->num_options = cupsAddOption("device-uri", copy.c_str(), dest->num_options, &dest->options);
  }
  return dest;
}

// Runs the requests on a thread of their own and waits for them no longer
// than the time-out: libcups waits a second of its own before each of its
// time-outs, and a listing makes several requests, so a server that keeps
// silent would hold the caller many times the time-out. Requests given up
// on end by themselves (their connection has the time-out too), and what
// they bring is dropped.
template <typename Result>
bool CupsWithinTimeOut(std::function<Result()> work, Result& result) {
  struct Shared {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    Result result{};
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, work = std::move(work)] {
    Result r = work();
    std::lock_guard guard(shared->lock);
    shared->result = std::move(r);
    shared->finished = true;
    shared->done.notify_all();
  }).detach();
  std::unique_lock guard(shared->lock);
  const auto limit = std::chrono::milliseconds(g_cupsTimeoutMs.load());
  if (!shared->done.wait_for(guard, limit, [&] { return shared->finished; })) return false;
  result = std::move(shared->result);
  return true;
}

}  // namespace

std::vector<Destination> CupsDestinations(bool& timedOut) {
  struct Listed {
    std::vector<Destination> list;
    bool timedOut = false;
  };
  Listed listed;
  const bool inTime = CupsWithinTimeOut<Listed>(
      [] {
        Listed l;
        CupsConnection connection;
        l.timedOut = connection.TimedOut();
        if (!connection.Http()) return l;
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(connection.Http(), &dests);
        l.timedOut = connection.TimedOut();
        if (!l.timedOut)
          for (int i = 0; i < count; ++i) l.list.push_back(CupsDestinationOf(dests[i], connection));
        cupsFreeDests(count, dests);
        return l;
      },
      listed);
  timedOut = !inTime || listed.timedOut;
  if (timedOut) listed.list.clear();
  return listed.list;
}

void CupsAddDetails(Destination& printer) {
  struct Details {
    bool read = false;
    std::vector<PaperSize> papers;
    std::vector<PaperMargins> margins;
    std::optional<PaperSize> paper;
    int dpiX = 0, dpiY = 0;
    std::optional<bool> color, duplex;
  };
  Details details;
  const std::string queue = printer.queue;
  CupsWithinTimeOut<Details>(
      [queue] {
        Details d;
        CupsConnection connection;
        if (!connection.Http()) return d;
        cups_dest_t* dest = CupsQueue(connection, queue);
        if (!dest) return d;
        if (cups_dinfo_t* info = cupsCopyDestInfo(connection.Http(), dest)) {
          d.read = true;
          http_t* http = connection.Http();
          // cups_size_t counts hundredths of a millimetre.
          const int count = cupsGetDestMediaCount(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
          for (int i = 0; i < count; ++i) {
            cups_size_t size{};
            if (!cupsGetDestMediaByIndex(http, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) continue;
            auto paper = PaperOfName(size.media);
            if (!paper) continue;
            bool twice = false;
            for (const auto& p : d.papers) twice = twice || (p.width == paper->width && p.length == paper->length);
            if (twice) continue;
            d.papers.push_back(*paper);
            d.margins.push_back(PaperMargins{size.left / 10, size.top / 10, size.right / 10, size.bottom / 10});
          }
          cups_size_t chosen{};
          if (cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &chosen)) d.paper = PaperOfName(chosen.media);
          if (ipp_attribute_t* resolution = cupsFindDestDefault(http, dest, info, "printer-resolution")) {
            int y = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            const int x = ippGetResolution(resolution, 0, &y, &units);
            if (units == IPP_RES_PER_INCH && x > 0 && y > 0) {
              d.dpiX = x;
              d.dpiY = y;
            }
          }
          // Only a printer that tells what it offers is taken at its word.
          if (cupsFindDestSupported(http, dest, info, "print-color-mode"))
            d.color = cupsCheckDestSupported(http, dest, info, "print-color-mode", "color") != 0;
          if (cupsFindDestSupported(http, dest, info, "sides"))
            d.duplex = cupsCheckDestSupported(http, dest, info, "sides", "two-sided-long-edge") != 0;
          cupsFreeDestInfo(info);
        }
        cupsFreeDests(1, dest);
        return d;
      },
      details);
  if (!details.read) return;
  if (!details.papers.empty()) {
    printer.papers = details.papers;
    printer.margins = details.margins;
  }
  if (details.paper) printer.paper = *details.paper;
  bool offered = false;
  for (const auto& p : printer.papers) offered = offered || (p.width == printer.paper.width && p.length == printer.paper.length);
  if (!offered && !printer.papers.empty()) printer.paper = printer.papers.front();
  if (details.dpiX > 0) {
    printer.dpiX = details.dpiX;
    printer.dpiY = details.dpiY;
  }
  if (details.color) {
    printer.colorOffered = *details.color;
    printer.color = printer.color && printer.colorOffered;
  }
  if (details.duplex) printer.duplexOffered = *details.duplex;
}

DWORD CupsSubmit(const std::string& queue, const std::string& pdfPath, const std::string& title,
                 const std::vector<std::pair<std::string, std::string>>& options) {
  CupsConnection connection;
  if (!connection.Http()) return connection.TimedOut() ? ERROR_TIMEOUT : ERROR_NOT_READY;
  cups_dest_t* dest = CupsQueue(connection, queue);
  if (!dest) return connection.TimedOut() ? ERROR_TIMEOUT : ERROR_INVALID_PRINTER_NAME;
  DWORD error = ERROR_WRITE_FAULT;
  cups_dinfo_t* info = cupsCopyDestInfo(connection.Http(), dest);
  cups_option_t* cupsOptions = nullptr;
  int optionCount = 0;
  for (const auto& [name, value] : options)
    optionCount = cupsAddOption(name.c_str(), value.c_str(), optionCount, &cupsOptions);
  FILE* file = std::fopen(pdfPath.c_str(), "rb");
  int job = 0;
  if (info && file &&
      cupsCreateDestJob(connection.Http(), dest, info, &job, title.c_str(), optionCount, cupsOptions) == IPP_STATUS_OK &&
      job > 0) {
    bool written = cupsStartDestDocument(connection.Http(), dest, info, job, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                         1) == HTTP_STATUS_CONTINUE;
    char buffer[65536];
    size_t n = 0;
    while (written && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      written = cupsWriteRequestData(connection.Http(), buffer, n) == HTTP_STATUS_CONTINUE;
    written = written && !std::ferror(file);
    if (cupsFinishDestDocument(connection.Http(), dest, info) == IPP_STATUS_OK && written) {
      error = 0;
    } else {
      // Half a document must not print.
      cupsCancelDestJob(connection.Http(), dest, job);
    }
  }
  if (error && connection.TimedOut()) error = ERROR_TIMEOUT;
  if (file) std::fclose(file);
  cupsFreeOptions(optionCount, cupsOptions);
  if (info) cupsFreeDestInfo(info);
  cupsFreeDests(1, dest);
  return error;
}

}  // namespace plat::gdi::print

void plat::gdi::SetPrintServerForTesting(const std::string& server) {
  auto& choice = print::TheCupsServerChoice();
  std::lock_guard guard(choice.lock);
  choice.server = server;
}

void plat::gdi::SetPrintServerTimeoutForTesting(int milliseconds) {
  print::g_cupsTimeoutMs = milliseconds > 0 ? milliseconds : 5000;
}
