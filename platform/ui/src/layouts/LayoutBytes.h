#pragma once
// The little-endian numbers of the toolkit's stored layouts (the command
// bars' and the docking panes'): a writer that appends them to a blob, and
// a reader that takes whole numbers only, failing a read past the end and
// every read after it.
#include <cstddef>
#include <vector>

#include "win32/WinTypes.h"

namespace plat::ui::layouts {

class LayoutBytesWriter {
 public:
  void Byte(BYTE value) { m_out.push_back(value); }
  void Word(WORD value) {
    Byte(static_cast<BYTE>(value & 0xFF));
    Byte(static_cast<BYTE>(value >> 8));
  }
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value & 0xFFFF));
    Word(static_cast<WORD>(value >> 16));
  }
  std::vector<BYTE> Take() { return std::move(m_out); }

 private:
  std::vector<BYTE> m_out;
};

class LayoutBytesReader {
 public:
  LayoutBytesReader(const BYTE* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
  bool Byte(BYTE& value) {
    if (m_failed || m_size - m_at < 1) {
      m_failed = true;
      return false;
    }
    value = m_data[m_at++];
    return true;
  }
  bool Word(WORD& value) {
    BYTE low = 0, high = 0;
    if (!Byte(low) || !Byte(high)) return false;
    value = static_cast<WORD>(low | (high << 8));
    return true;
  }
  bool Dword(DWORD& value) {
    WORD low = 0, high = 0;
    if (!Word(low) || !Word(high)) return false;
    value = static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
    return true;
  }
  size_t Left() const { return m_size - m_at; }

 private:
  const BYTE* m_data;
  size_t m_size;
  size_t m_at = 0;
  bool m_failed = false;
};

}  // namespace plat::ui::layouts
