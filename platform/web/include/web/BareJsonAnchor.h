#pragma once
// The benchmarks' anchor for JSON replies: a page of file records built as
// one nlohmann document ({"files": [...], "hiddenByStacks": n}) with its
// keys in the order they are added, and written compact, so a benchmark can
// set the cost of the web services' own JSON beside a plain library's. Only
// the benchmarks link it (platform_web_anchor); nothing in the system uses it.
//
// One object is used by one thread at a time.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace web {

// An object of text members, built once from the pairs (kept in name
// order), and its text as nlohmann writes it (one member a line, indented
// by a tab): the anchor of texts that list name-value pairs.
class BareJsonPairs {
 public:
  explicit BareJsonPairs(const std::vector<std::pair<std::string, std::string>>& pairs);  // UTF-8
  ~BareJsonPairs();
  BareJsonPairs(const BareJsonPairs&) = delete;
  BareJsonPairs& operator=(const BareJsonPairs&) = delete;

  std::string Dump() const;

 private:
  struct Document;
  std::unique_ptr<Document> m_document;
};

class BareJsonPage {
 public:
  BareJsonPage();
  ~BareJsonPage();
  BareJsonPage(const BareJsonPage&) = delete;
  BareJsonPage& operator=(const BareJsonPage&) = delete;

  // Starts the next record of "files"; the values below go into it, or
  // into the innermost array or object begun since.
  void BeginRecord();
  // An array under the key; BeginObject starts an element of it (no key)
  // or, inside an object, a member object under the key; End closes the
  // innermost.
  void BeginArray(const char* key);
  void BeginObject(const char* key = nullptr);
  void End();
  void Add(const char* key, uint64_t value);
  void Add(const char* key, const std::string& value);
  void AddSigned(const char* key, int64_t value);
  void AddBool(const char* key, bool value);
  // An object of numbers under the key ("gps": {"lat": ..., ...}).
  void AddNumbers(const char* key, std::initializer_list<std::pair<const char*, double>> members);
  // The whole document, text in UTF-8; the page starts empty again.
  std::string Finish(uint64_t hiddenByStacks);

 private:
  struct Document;
  std::unique_ptr<Document> m_document;
};

}  // namespace web
