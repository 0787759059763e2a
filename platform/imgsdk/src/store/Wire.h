#pragma once
// Values as bytes and back, in the byte order of this machine: the form in
// which pictures and load requests pass between the library and its load
// helpers (children of the same build). A reader refuses what would run past
// its bytes; it never trusts a length it is given.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace plat::img::store {

class WireWriter {
 public:
  explicit WireWriter(std::vector<BYTE>& out) : m_out(out) {}
  template <typename T>
  void Value(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }
  void Bytes(const void* data, size_t size) {
    if (!size) return;
    const size_t at = m_out.size();
    m_out.resize(at + size);
    std::memcpy(m_out.data() + at, data, size);
  }
  // A count of elements, then the elements.
  template <typename T>
  void Array(const T* data, size_t count) {
    Value(uint64_t(count));
    if (count) Bytes(data, count * sizeof(T));
  }
  void Text(const std::string& text) { Array(text.data(), text.size()); }
  void Text(const CString& text) { Array(text.GetString(), size_t(text.GetLength())); }

 private:
  std::vector<BYTE>& m_out;
};

class WireReader {
 public:
  WireReader(const BYTE* data, size_t size) : m_at(data), m_end(data + size) {}
  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_ok && m_at == m_end; }
  // The bytes not read yet.
  const BYTE* Rest() const { return m_at; }
  size_t RestSize() const { return size_t(m_end - m_at); }
  template <typename T>
  T Value() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value{};
    Bytes(&value, sizeof value);
    return value;
  }
  void Bytes(void* out, size_t size) {
    if (!m_ok || size_t(m_end - m_at) < size) {
      m_ok = false;
      return;
    }
    if (size) std::memcpy(out, m_at, size);
    m_at += size;
  }
  // The element count of the next array; 0 (and not Ok) when its elements
  // could not all be there.
  template <typename T>
  size_t Count() {
    const uint64_t count = Value<uint64_t>();
    if (!m_ok || count > uint64_t(m_end - m_at) / sizeof(T)) {
      m_ok = false;
      return 0;
    }
    return size_t(count);
  }
  template <typename Vector>
  void Array(Vector& out) {
    using T = typename Vector::value_type;
    const size_t count = Count<T>();
    out.resize(count);
    if (count) Bytes(out.data(), count * sizeof(T));
  }
  std::string Text() {
    std::string text;
    Array(text);
    return text;
  }
  CString WideText() {
    std::u16string text;
    Array(text);
    return CString(std::move(text));
  }

 private:
  const BYTE* m_at;
  const BYTE* m_end;
  bool m_ok = true;
};

}  // namespace plat::img::store
