/*
 * Plays the server's half of a mail dialogue: each command line is recorded, matched without
 * regard to case and answered from settings the test chose. SmtpPeer runs it on the thread of its
 * ScriptedServer, which calls Serve once for each connection. The settings are read without
 * coordination, so set them before the client connects. What was seen is kept from one connection
 * to the next, and recipients, commands and data only grow.
 */
#pragma once
// A scripted SMTP submission server on 127.0.0.1 for the tests of the mail
// sender and its callers: EHLO with STARTTLS and the AUTH mechanisms it is
// given, TLS from the first byte or after STARTTLS (with the test
// certificate of ScriptedServer.h), PLAIN, LOGIN and CRAM-MD5 checked
// against its user and password, and the commands, envelope and data it
// received kept for the test.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/ScriptedServer.h"

namespace nettest {

inline std::string Unbase64(const std::string& text) {
  std::string out(text.size(), '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return "";
  out.resize(static_cast<size_t>(n));
  size_t pad = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++pad;
  // The decoder counts padding as zero bytes: "cGFzcw==" decodes to 6 bytes, and taking off the 2
  // pads leaves "pass".
  out.resize(out.size() - pad);
  return out;
}

inline std::string Base64(const std::string& bytes) {
  // The extra byte is for the NUL that EVP_EncodeBlock writes after the text: 21 bytes need 28
  // characters and a buffer of 29. The resize below drops it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// A scripted SMTP submission server.
struct SmtpScript {
  bool implicitTls = false;
  bool offerStartTls = true;
  // Only what EHLO announces; when empty, the AUTH line is left out, but Serve still handles an
  // AUTH command.
  std::string mechanisms = "PLAIN LOGIN CRAM-MD5";
  std::string user = "mailuser", password = "p4ss word";
  int rcptReply = 250;
  int dataReply = 250;
  bool dropInData = false;
  // The text of the reply 535 to failed credentials.
  std::string authFailText = "authentication failed";

  // What the server saw.
  std::mutex lock;
  std::vector<std::string> commands;
  std::string authMechanism;
  bool authOverTls = false;
  bool authOk = false;
  std::string mailFrom;
  std::vector<std::string> rcpts;
  std::string data;

  void Serve(Conn& c) {
    if (implicitTls && !c.StartTls()) return;
    c.Write("220 test ESMTP ready\r\n");
    std::string line;
    while (c.ReadLine(line)) {
      // Taken after the read, so Saw need not wait while the client is idle, and held until the
      // command is answered, including any credential or message lines it reads.
      std::lock_guard<std::mutex> g(lock);
      commands.push_back(line);
      std::string upper = line;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (upper.rfind("EHLO", 0) == 0) {
        std::string reply = "250-test\r\n";
        if (offerStartTls && !c.IsTls()) reply += "250-STARTTLS\r\n";
        if (!mechanisms.empty()) reply += "250-AUTH " + mechanisms + "\r\n";
        c.Write(reply + "250 8BITMIME\r\n");
      } else if (upper == "STARTTLS") {
        // Sent in the clear, before the handshake that the client starts on seeing it.
        c.Write("220 go ahead\r\n");
        if (!c.StartTls()) return;
      } else if (upper.rfind("AUTH ", 0) == 0) {
        authOverTls = c.IsTls();
        std::string rest = line.substr(5);
        const size_t sp = rest.find(' ');
        authMechanism = rest.substr(0, sp);
        const std::string initial = sp == std::string::npos ? "" : rest.substr(sp + 1);
        std::string u, p;
        bool ok = false;
        if (authMechanism == "PLAIN") {
          std::string resp = initial;
          if (resp.empty()) {
            c.Write("334 \r\n");
            c.ReadLine(resp);
          }
          const std::string d = Unbase64(resp);
          // The response is an identity, a NUL, the user, a NUL and the password. With an empty
          // identity and user "mailuser", a is 0 and b is 9, so the user is the 8 bytes from 1 and
          // the password starts at 10.
          const size_t a = d.find('\0'), b = d.find('\0', a + 1);
          ok = a != std::string::npos && b != std::string::npos && d.substr(a + 1, b - a - 1) == user &&
               d.substr(b + 1) == password;
        } else if (authMechanism == "LOGIN") {
          std::string resp = initial;
          if (resp.empty()) {
            c.Write("334 VXNlcm5hbWU6\r\n");
            c.ReadLine(resp);
          }
          u = Unbase64(resp);
          c.Write("334 UGFzc3dvcmQ6\r\n");
          c.ReadLine(resp);
          p = Unbase64(resp);
          ok = u == user && p == password;
        } else if (authMechanism == "CRAM-MD5") {
          const std::string challenge = "<1896.697170952@test>";
          c.Write("334 " + Base64(challenge) + "\r\n");
          std::string resp;
          c.ReadLine(resp);
          const std::string d = Unbase64(resp);
          unsigned char mac[16];
          unsigned int macLength = 0;
          HMAC(EVP_md5(), password.data(), static_cast<int>(password.size()),
               reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), mac, &macLength);
          char hex[33];
          // Each call writes two digits and a NUL that the next call overwrites; the last NUL
          // lands in hex[32].
          for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", mac[i]);
          ok = d == user + " " + hex;
        } else {
          c.Write("504 unknown mechanism\r\n");
          // Skips the assignment below, so authOk keeps the result of an earlier attempt.
          continue;
        }
        authOk = ok;
        c.Write(ok ? "235 authenticated\r\n" : "535 " + authFailText + "\r\n");
      } else if (upper.rfind("MAIL FROM:", 0) == 0) {
        mailFrom = line.substr(10);
        c.Write("250 ok\r\n");
      } else if (upper.rfind("RCPT TO:", 0) == 0) {
        rcpts.push_back(line.substr(8));
        c.Write(std::to_string(rcptReply) + (rcptReply == 250 ? " ok\r\n" : " no such user\r\n"));
      } else if (upper == "DATA") {
        c.Write("354 go\r\n");
        std::string l;
        while (c.ReadLine(l) && l != ".") {
          // Acts on the first message line, after the 354 reply, so the client loses the
          // connection without a final answer.
          if (dropInData) {
            c.Drop();
            return;
          }
          data += l + "\r\n";
        }
        c.Write(std::to_string(dataReply) + (dataReply == 250 ? " queued\r\n" : " rejected\r\n"));
      } else if (upper == "QUIT") {
        c.Write("221 bye\r\n");
        return;
      } else {
        c.Write("250 ok\r\n");
      }
    }
  }
  // Compares with the command as the client sent it, case included. Credential replies and message
  // lines are not among the commands.
  bool Saw(const std::string& prefix) {
    std::lock_guard<std::mutex> g(lock);
    for (const auto& c : commands)
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

class SmtpPeer {
 public:
  SmtpPeer() : server([this](Conn& c) { script.Serve(c); }) {}
  // Declared before server, so it exists before the thread starts and outlives it: server is
  // destroyed first and joins the thread.
  SmtpScript script;
  ScriptedServer server;
};

}  // namespace nettest
