#pragma once
// OLE's currency: a 64-bit integer in units of 1/10000 (CY), and MFC's
// COleCurrency over it with a status. Arithmetic that overflows gives an
// invalid result; an operand that is null or invalid passes its status on
// (null first). Text formatting and parsing come with the locale layer.
#include "win32/WinTypes.h"

typedef union tagCY {
  struct {
    ULONG Lo;
    LONG Hi;
  };
  LONGLONG int64;
} CY, CURRENCY;

static_assert(sizeof(CY) == 8);

class COleCurrency {
 public:
  enum CurrencyStatus { valid = 0, invalid = 1, null = 2 };

  COleCurrency() : m_status(valid) { m_cur.int64 = 0; }
  COleCurrency(CURRENCY cySrc) : m_cur(cySrc), m_status(valid) {}
  // Units and ten-thousandths: (4, 500) is 4.0500, (-4, -500) is -4.0500.
  COleCurrency(LONG nUnits, LONG nFractionalUnits) { SetCurrency(nUnits, nFractionalUnits); }

  COleCurrency& operator=(CURRENCY cySrc) {
    m_cur = cySrc;
    m_status = valid;
    return *this;
  }
  operator CURRENCY() const { return m_cur; }

  CurrencyStatus GetStatus() const { return m_status; }
  void SetStatus(CurrencyStatus status) { m_status = status; }

  void SetCurrency(LONG nUnits, LONG nFractionalUnits) {
    m_cur.int64 = LONGLONG(nUnits) * 10000 + nFractionalUnits;
    m_status = valid;
  }

  // Equal when both status and value are; ordering compares the values.
  bool operator==(const COleCurrency& cur) const { return m_status == cur.m_status && m_cur.int64 == cur.m_cur.int64; }
  bool operator!=(const COleCurrency& cur) const { return !(*this == cur); }
  bool operator<(const COleCurrency& cur) const { return m_cur.int64 < cur.m_cur.int64; }
  bool operator>(const COleCurrency& cur) const { return m_cur.int64 > cur.m_cur.int64; }
  bool operator<=(const COleCurrency& cur) const { return m_cur.int64 <= cur.m_cur.int64; }
  bool operator>=(const COleCurrency& cur) const { return m_cur.int64 >= cur.m_cur.int64; }

  COleCurrency operator+(const COleCurrency& cur) const {
    COleCurrency r;
    if (PassStatus(cur, r)) return r;
    if (__builtin_add_overflow(m_cur.int64, cur.m_cur.int64, &r.m_cur.int64)) r.m_status = invalid;
    return r;
  }
  COleCurrency operator-(const COleCurrency& cur) const {
    COleCurrency r;
    if (PassStatus(cur, r)) return r;
    if (__builtin_sub_overflow(m_cur.int64, cur.m_cur.int64, &r.m_cur.int64)) r.m_status = invalid;
    return r;
  }
  COleCurrency operator-() const {
    COleCurrency r(*this);
    if (m_status == valid && __builtin_sub_overflow(LONGLONG(0), m_cur.int64, &r.m_cur.int64)) r.m_status = invalid;
    return r;
  }
  COleCurrency operator*(LONG nOperand) const {
    COleCurrency r(*this);
    if (m_status == valid && __builtin_mul_overflow(m_cur.int64, LONGLONG(nOperand), &r.m_cur.int64))
      r.m_status = invalid;
    return r;
  }
  // Truncates towards zero; dividing by zero gives an invalid result.
  COleCurrency operator/(LONG nOperand) const {
    COleCurrency r(*this);
    if (m_status != valid) return r;
    // The one quotient beyond 64 bits: the smallest value divided by -1.
    if (nOperand == 0 || (nOperand == -1 && m_cur.int64 == -0x7FFFFFFFFFFFFFFFLL - 1)) {
      r.m_status = invalid;
      return r;
    }
    r.m_cur.int64 = m_cur.int64 / nOperand;
    return r;
  }
  const COleCurrency& operator+=(const COleCurrency& cur) { return *this = *this + cur; }
  const COleCurrency& operator-=(const COleCurrency& cur) { return *this = *this - cur; }
  const COleCurrency& operator*=(LONG nOperand) { return *this = *this * nOperand; }
  const COleCurrency& operator/=(LONG nOperand) { return *this = *this / nOperand; }

  CY m_cur;
  CurrencyStatus m_status;

 private:
  // True when an operand is not valid; r then carries the status (null wins).
  bool PassStatus(const COleCurrency& cur, COleCurrency& r) const {
    if (m_status == null || cur.m_status == null) {
      r.m_status = null;
      return true;
    }
    if (m_status == invalid || cur.m_status == invalid) {
      r.m_status = invalid;
      return true;
    }
    return false;
  }
};

static_assert(sizeof(COleCurrency) == 16);
