#include "win32/SmtpKit.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <random>

#include "posix/Curl.h"
#include "posix/Fd.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"

namespace {

[[noreturn]] void Fail(const CString& text, HRESULT hr = static_cast<HRESULT>(0x80004005L)) {
  throw CSmtpException(hr, text);
}

std::u16string Clean(const CString& text) {
  std::u16string s = text.str();
  for (char16_t& c : s)
    if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) c = u' ';
  return s;
}

bool IsPrintableAscii(const std::u16string& s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
}

std::string Narrow(const std::u16string& ascii) { return std::string(ascii.begin(), ascii.end()); }

// The text in the character set (unmappable characters become its substitute).
std::string EncodeInCharset(const std::u16string& text, const CString& charset) {
  UErrorCode status = U_ZERO_ERROR;
  const std::string name = Narrow(Clean(charset));
  UConverter* conv = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status)) Fail(CString(u"Unknown character set: ") + charset);
  std::string out(text.size() * 4 + 16, '\0');
  status = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                    static_cast<int32_t>(text.size()), &status);
  ucnv_close(conv);
  if (U_FAILURE(status)) Fail(CString(u"Text cannot be converted to ") + charset);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Base64(const std::string& bytes, size_t lineLength) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned b0 = static_cast<unsigned char>(bytes[i]);
    const unsigned b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    const unsigned v = (b0 << 16) | (b1 << 8) | b2;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    column += 4;
    if (lineLength && column >= lineLength && i + 3 < bytes.size()) {
      out += "\r\n";
      column = 0;
    }
  }
  return out;
}

std::string CharsetToken(const CString& charset) {
  const std::u16string& s = charset.str();
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_' || c == u'.' || c == u':';
      }))
    Fail(CString(u"Unknown character set: ") + charset);
  return Narrow(s);
}

// RFC 2047: base64 encoded words of at most 75 characters, folded.
std::string EncodedWords(const std::u16string& text, const CString& charset) {
  const std::string prefix = "=?" + CharsetToken(charset) + "?B?";
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // Whole characters (surrogate pairs kept together) up to 45 bytes a word.
    size_t j = i;
    std::string bytes;
    while (j < text.size()) {
      size_t k = j + 1;
      if (text[j] >= 0xD800 && text[j] <= 0xDBFF && k < text.size()) ++k;
      std::string more = EncodeInCharset(text.substr(j, k - j), charset);
      if (!bytes.empty() && bytes.size() + more.size() > 45) break;
      bytes += more;
      j = k;
    }
    if (!out.empty()) out += "\r\n ";
    out += prefix + Base64(bytes, 0) + "?=";
    i = j;
  }
  return out;
}

// An unstructured header text.
std::string HeaderText(const CString& text, const CString& charset) {
  const std::u16string s = Clean(text);
  if (IsPrintableAscii(s) && s.find(u"=?") == std::u16string::npos && s.size() < 900) return Narrow(s);
  return EncodedWords(s, charset);
}

// A display name or file name as one header word.
std::string Phrase(const std::u16string& s, const CString& charset) {
  if (!IsPrintableAscii(s) || s.find(u"=?") != std::u16string::npos || s.size() >= 900) return EncodedWords(s, charset);
  std::string out = "\"";
  for (char16_t c : s) {
    if (c == u'"' || c == u'\\') out += '\\';
    out += static_cast<char>(c);
  }
  return out + "\"";
}

// A MIME parameter value: always a quoted string (encoded words inside it
// for a name outside ASCII, as mail programs read them).
std::string ParameterValue(const std::u16string& s, const CString& charset) {
  const std::string phrase = Phrase(s, charset);
  return phrase.front() == '"' ? phrase : "\"" + phrase + "\"";
}

std::string CheckedAddress(const CString& address) {
  const std::u16string& s = address.str();
  const size_t at = s.rfind(u'@');
  const bool ok = !s.empty() && at != std::u16string::npos && at > 0 && at + 1 < s.size() &&
                  std::all_of(s.begin(), s.end(), [](char16_t c) {
                    return c > 0x20 && c < 0x7F && !std::strchr("<>()[],;:\"\\", static_cast<char>(c));
                  });
  if (!ok) Fail(CString(u"Invalid mail address: ") + CString(Clean(address)));
  return Narrow(s);
}

// The checked address in angle brackets, as the envelope gives it. Built by
// appending: GCC 12 at -O3 warns (-Wrestrict) on a literal joined to a
// temporary string, a false alarm inside the library's insert.
std::string SmtpKitAngledAddress(const CString& address) {
  std::string angled = "<";
  angled += CheckedAddress(address);
  angled += '>';
  return angled;
}

std::string AddressHeader(const CSmtpAddress& a, const CString& charset) {
  const std::string address = CheckedAddress(a.m_sEmailAddress);
  std::u16string name = Clean(a.m_sFriendlyName);
  CString trimmed(name);
  trimmed.Trim();
  if (trimmed.IsEmpty()) return address;
  return Phrase(trimmed.str(), charset) + " <" + address + ">";
}

std::string AddressList(const std::vector<CSmtpAddress>& list, const CString& charset) {
  std::string out;
  for (const CSmtpAddress& a : list) {
    if (!out.empty()) out += ",\r\n ";
    out += AddressHeader(a, charset);
  }
  return out;
}

std::string RandomHex(size_t bytes) {
  static const char digits[] = "0123456789abcdef";
  std::random_device rd;
  std::string s;
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned v = rd() & 0xFF;
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

std::string DateHeader() {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday], t.tm_mday,
                months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

std::string ReadAttachment(const CString& path) {
  const auto posix = plat::ToPosixPath(path.str());
  if (!posix) Fail(CString(u"Attachment not found: ") + path);
  const posix::UniqueFd fd(plat::OpenPosixFile(path.str(), O_RDONLY));
  std::string bytes;
  if (!fd || !posix::ReadToEnd(fd.Get(), bytes)) Fail(CString(u"Attachment cannot be read: ") + path);
  return bytes;
}

std::u16string NameExt(const CString& path) {
  const std::u16string& s = path.str();
  const size_t slash = s.find_last_of(u"\\/:");
  return Clean(CString(slash == std::u16string::npos ? s : s.substr(slash + 1)));
}

}  // namespace

BOOL CSmtpException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError) const {
  if (!lpszError || nMaxError == 0) return FALSE;
  const UINT n = std::min<UINT>(nMaxError - 1, static_cast<UINT>(m_sMessage.GetLength()));
  std::copy(m_sMessage.GetString(), m_sMessage.GetString() + n, lpszError);
  lpszError[n] = 0;
  return TRUE;
}

CSmtpAddress::CSmtpAddress(const CString& sAddress) {
  CString text(sAddress);
  text.Trim();
  const int open = text.Find(u'<');
  const int close = text.ReverseFind(u'>');
  if (open >= 0 && close > open) {
    m_sEmailAddress = text.Mid(open + 1, close - open - 1);
    m_sFriendlyName = text.Left(open);
  } else {
    const int paren = text.Find(u'(');
    const int end = text.ReverseFind(u')');
    if (paren >= 0 && end > paren) {
      m_sEmailAddress = text.Left(paren);
      m_sFriendlyName = text.Mid(paren + 1, end - paren - 1);
    } else {
      m_sEmailAddress = text;
    }
  }
  m_sEmailAddress.Trim();
  m_sFriendlyName.Trim();
  if (m_sFriendlyName.GetLength() >= 2 && m_sFriendlyName[0] == u'"' &&
      m_sFriendlyName[m_sFriendlyName.GetLength() - 1] == u'"')
    m_sFriendlyName = m_sFriendlyName.Mid(1, m_sFriendlyName.GetLength() - 2);
}

void CSmtpMessage::AddTextBody(const CString& sText, RootType) {
  m_sBody = sText;
  m_bHTML = false;
}

void CSmtpMessage::AddHTMLBody(const CString& sText, RootType) {
  m_sBody = sText;
  m_bHTML = true;
}

std::string CSmtpMessage::Build() const {
  const std::string charset = CharsetToken(m_sCharset);
  std::string m;
  m += "Date: " + DateHeader() + "\r\n";
  m += "From: " + AddressHeader(m_From, m_sCharset) + "\r\n";
  if (!m_To.empty()) m += "To: " + AddressList(m_To, m_sCharset) + "\r\n";
  if (!m_CC.empty()) m += "Cc: " + AddressList(m_CC, m_sCharset) + "\r\n";
  for (const CSmtpAddress& a : m_BCC) CheckedAddress(a.m_sEmailAddress);
  m += "Subject: " + HeaderText(m_sSubject, m_sCharset) + "\r\n";
  const std::string from = CheckedAddress(m_From.m_sEmailAddress);
  m += "Message-ID: <" + RandomHex(16) + from.substr(from.rfind('@')) + ">\r\n";
  if (!m_sXMailer.IsEmpty()) m += "X-Mailer: " + HeaderText(m_sXMailer, m_sCharset) + "\r\n";
  m += "MIME-Version: 1.0\r\n";

  const std::string textPart = std::string("Content-Type: ") + (m_bHTML ? "text/html" : "text/plain") +
                               "; charset=\"" + charset + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                               Base64(EncodeInCharset(m_sBody.str(), m_sCharset), 76) + "\r\n";
  if (!m_bMime && m_Parts.empty()) return m + textPart;

  // Base64 never holds "=_", so the boundary cannot occur inside a part.
  const std::string boundary = "=_Part_" + RandomHex(12);
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "This is a multi-part message in MIME format.\r\n";
  m += "--" + boundary + "\r\n" + textPart;
  for (const CSmtpBodyPart& part : m_Parts) {
    const std::string bytes = ReadAttachment(part.m_sPath);
    const std::string name = ParameterValue(NameExt(part.m_sPath), part.m_sCharset);
    m += "--" + boundary + "\r\n";
    m += "Content-Type: application/octet-stream; name=" + name + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "Content-Disposition: attachment; filename=" + name + "\r\n\r\n";
    m += Base64(bytes, 76) + "\r\n";
  }
  m += "--" + boundary + "--\r\n";
  return m;
}

struct CSmtpConnection::Session {
  std::string url;
  AuthenticationMethod auth = AUTH_NONE;
  std::string user;
  std::string password;
  ConnectionType type = SSL_TLS;
  CURL* curl = nullptr;
  ~Session() {
    if (curl) curl_easy_cleanup(curl);
    std::fill(password.begin(), password.end(), '\0');
  }
};

CSmtpConnection::CSmtpConnection() = default;

CSmtpConnection::~CSmtpConnection() = default;

BOOL CSmtpConnection::OnSendProgress(DWORD, DWORD) { return TRUE; }

bool CSmtpConnection::GlobalInitialize() { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }

void CSmtpConnection::GlobalCleanup() { curl_global_cleanup(); }

namespace {

std::string StrictUtf8(LPCTSTR text) {
  if (!text) return {};
  std::string out;
  const std::u16string s(text);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = 0;
  out.resize(s.size() * 3 + 1);
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n, s.data(), static_cast<int32_t>(s.size()), &status);
  if (U_FAILURE(status)) Fail(u"Text cannot be converted to UTF-8");
  out.resize(static_cast<size_t>(n));
  return out;
}

struct Upload {
  CSmtpConnection* owner;
  const std::string* data;
  size_t pos = 0;
  bool cancelled = false;
};

size_t ReadUploadBlock(char* buffer, size_t size, size_t count, void* user) {
  auto* u = static_cast<Upload*>(user);
  const size_t left = u->data->size() - u->pos;
  if (left == 0) return 0;
  if (!u->owner->OnSendProgress(static_cast<DWORD>(u->pos), static_cast<DWORD>(u->data->size()))) {
    u->cancelled = true;
    return CURL_READFUNC_ABORT;
  }
  const size_t n = std::min(left, size * count);
  std::memcpy(buffer, u->data->data() + u->pos, n);
  u->pos += n;
  return n;
}

HRESULT HresultOf(CURLcode rc) {
  switch (rc) {
    case CURLE_LOGIN_DENIED: return static_cast<HRESULT>(0x8007052EL);           // ERROR_LOGON_FAILURE
    case CURLE_OPERATION_TIMEDOUT: return static_cast<HRESULT>(0x800705B4L);     // ERROR_TIMEOUT
    case CURLE_COULDNT_CONNECT: return static_cast<HRESULT>(0x800704C9L);        // ERROR_CONNECTION_REFUSED
    case CURLE_COULDNT_RESOLVE_HOST: return static_cast<HRESULT>(0x80072AF9L);   // WSAHOST_NOT_FOUND
    case CURLE_PEER_FAILED_VERIFICATION: return static_cast<HRESULT>(0x800B010FL);  // CERT_E_CN_NO_MATCH family
    default: return static_cast<HRESULT>(0x80004005L);
  }
}

}  // namespace

void CSmtpConnection::Connect(LPCTSTR pszHostName, AuthenticationMethod am, LPCTSTR pszUsername, LPCTSTR pszPassword,
                              int nPort, ConnectionType connectionType) {
  posix::EnsureCurl();
  const std::string host = StrictUtf8(pszHostName);
  if (host.empty() || std::any_of(host.begin(), host.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || std::strchr("/\\@?#%", c);
      }))
    Fail(u"Invalid SMTP server name");
  if (nPort <= 0 || nPort > 65535) Fail(u"Invalid SMTP port");
  auto s = std::make_unique<Session>();
  std::string bracketed = host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
  s->url = std::string(connectionType == SSL_TLS ? "smtps://" : "smtp://") + bracketed + ":" + std::to_string(nPort);
  s->auth = am;
  s->type = connectionType;
  if (am != AUTH_NONE) {
    s->user = StrictUtf8(pszUsername);
    s->password = StrictUtf8(pszPassword);
  }
  m_session = std::move(s);
}

void CSmtpConnection::SendMessage(CSmtpMessage& message) {
  if (!m_session) Fail(u"Not connected");
  Session& s = *m_session;
  const std::string data = message.Build();
  const std::string from = SmtpKitAngledAddress(message.m_From.m_sEmailAddress);
  curl_slist* recipients = nullptr;
  for (const auto* list : {&message.m_To, &message.m_CC, &message.m_BCC})
    for (const CSmtpAddress& a : *list)
      recipients = curl_slist_append(recipients, SmtpKitAngledAddress(a.m_sEmailAddress).c_str());
  struct FreeList {
    curl_slist* p;
    ~FreeList() { curl_slist_free_all(p); }
  } freeList{recipients};
  if (!recipients) Fail(u"The mail has no recipient");

  const bool credentials = s.auth != AUTH_NONE && !s.user.empty();
  // STARTTLS when offered: tried as required first; a server without it is
  // then used in plain text, but never with credentials.
  bool requireTls = s.type == STARTTLS || s.type == AutoUpgradeToSTARTTLS;
  for (;;) {
    if (s.curl) curl_easy_cleanup(s.curl);
    s.curl = curl_easy_init();
    if (!s.curl) Fail(u"Out of memory");
    CURL* c = s.curl;
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    posix::ApplyCurlTrust(c);
    if (s.type == SSL_TLS)
      curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    else
      curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(requireTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    if (m_dwTimeout) {
      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_dwTimeout));
      const long seconds = static_cast<long>((m_dwTimeout + 999) / 1000);
      curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    }
    if (credentials && (s.type != AutoUpgradeToSTARTTLS || requireTls)) {
      curl_easy_setopt(c, CURLOPT_USERNAME, s.user.c_str());
      curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str());
      const char* options = "AUTH=NTLM;AUTH=CRAM-MD5;AUTH=LOGIN;AUTH=PLAIN";
      switch (s.auth) {
        case AUTH_CRAM_MD5: options = "AUTH=CRAM-MD5"; break;
        case AUTH_LOGIN: options = "AUTH=LOGIN"; break;
        case AUTH_PLAIN: options = "AUTH=PLAIN"; break;
        case AUTH_NTLM: options = "AUTH=NTLM"; break;
        default: break;
      }
      curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, options);
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    Upload upload{this, &data};
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUploadBlock);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (rc == CURLE_OK) {
      OnSendProgress(static_cast<DWORD>(data.size()), static_cast<DWORD>(data.size()));
      return;
    }
    if (upload.cancelled) Fail(u"The transmission was cancelled.", SMTP_E_CANCELLED);
    if (rc == CURLE_USE_SSL_FAILED && s.type == AutoUpgradeToSTARTTLS && requireTls) {
      if (credentials)
        Fail(u"The server does not offer STARTTLS: the user name and password are not sent unencrypted.",
             static_cast<HRESULT>(0x80004005L));
      requireTls = false;
      continue;
    }
    std::string text = error[0] ? error : curl_easy_strerror(rc);
    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    if (reply >= 400) text += " (server reply " + std::to_string(reply) + ")";
    CString message;
    for (char ch : text) message += static_cast<char16_t>(static_cast<unsigned char>(ch));
    Fail(message, HresultOf(rc));
  }
}

void CSmtpConnection::Disconnect(BOOL) {
  // Cleaning up the handle sends QUIT on a connection that is still open.
  m_session.reset();
}
