#pragma once
// The web services' configuration: so far the stored form of a user's
// password and its check.
//
// A stored password is the text "pbkdf2-sha256$ITERATIONS$SALT$DIGEST":
// PBKDF2-HMAC-SHA-256 over the password's UTF-8 bytes with 16 random salt
// bytes, salt and 32-byte digest in lower-case hexadecimal. The iteration
// count is read from the text, so a count raised later still checks the
// texts stored before. No other form is accepted: a user whose stored text
// is anything else cannot log in until the password is set again.
//
// Error rule: nothing throws; a text that cannot be read fails the check.
#include "webservices/RKWSExport.h"
#include "win32/WinString.h"

class CTZLLogfile;

class RKWS_API CRKWSConfig {
 public:
  // The count of new texts: slow enough to make a search of stolen texts dear.
  static constexpr unsigned int kPasswordIterations = 600000;

  explicit CRKWSConfig(CTZLLogfile* log = nullptr) : m_log(log) {}
  virtual ~CRKWSConfig();
  CRKWSConfig(const CRKWSConfig&) = default;
  CRKWSConfig& operator=(const CRKWSConfig&) = default;

  CTZLLogfile* LogFile() const { return m_log; }

  // A new stored text of the password, with a salt of its own. The user id
  // takes no part: the random salt already makes every text different. An
  // empty text only when the kernel gives no random bytes.
  static CString HashPassword(const CString& userId, const CString& password);
  // Whether the password is the one the stored text was made from; compares
  // the digests in constant time.
  static bool CheckPassword(const CString& password, const CString& stored);
  // The same text with a small count, so that tests make users quickly.
  static CString HashPasswordForTesting(const CString& password, unsigned int iterations) {
    return HashPasswordWithIterations(password, iterations);
  }

 private:
  static CString HashPasswordWithIterations(const CString& password, unsigned int iterations);

  CTZLLogfile* m_log;  // not owned; may be null
};
