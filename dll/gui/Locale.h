#pragma once
// CLocale: numbers, currency amounts, dates and times written as the user's
// locale writes them, the locale's day and month names, and numbers a user
// typed with the locale's separators read back.
//
// The number and currency formats are read once, when the object is made,
// from the user's default locale; a copy points into its own buffers.
// Error rule: a text that cannot be produced (the system call fails, the
// result does not fit its buffer, a time outside the calendar) is empty; no
// formatting call throws, except that a FILETIME the system cannot convert
// raises std::invalid_argument.
#include "gui/RKGuiExport.h"
#include "win32/AtlTime.h"
#include "win32/Nls.h"
#include "win32/OleDateTime.h"
#include "win32/SystemTime.h"
#include "win32/WinString.h"

class RKGUI_API CLocale {
 public:
  CLocale();
  CLocale(const CLocale& other);
  CLocale& operator=(const CLocale& other);
  virtual ~CLocale() = default;

  // Integers are written without decimals; floating values with the
  // locale's digits. A format given replaces the stored one.
  CString FormatNumber(short value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;
  CString FormatNumber(unsigned short value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;
  // The design's 32-bit long and unsigned long are these two (LONG, ULONG).
  CString FormatNumber(int value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;
  CString FormatNumber(unsigned int value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;
  CString FormatNumber(__int64 value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;
  CString FormatNumber(unsigned __int64 value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;
  CString FormatNumber(float value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;
  CString FormatNumber(double value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;
  CString FormatNumber(long double value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                       const NUMBERFMTW* format = nullptr) const;

  CString FormatCurrency(float value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                         const CURRENCYFMTW* format = nullptr) const;
  CString FormatCurrency(double value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                         const CURRENCYFMTW* format = nullptr) const;
  CString FormatCurrency(long double value, LCID locale = LOCALE_USER_DEFAULT, DWORD flags = 0,
                         const CURRENCYFMTW* format = nullptr) const;

  // A FILETIME is UTC and is written in local time. With a picture the
  // flags are not used.
  CString FormatDate(const FILETIME& time, DWORD flags = DATE_SHORTDATE, LPCWSTR picture = nullptr,
                     LCID locale = LOCALE_USER_DEFAULT) const;
  CString FormatDate(const SYSTEMTIME& time, DWORD flags = DATE_SHORTDATE, LPCWSTR picture = nullptr,
                     LCID locale = LOCALE_USER_DEFAULT) const;
  CString FormatDate(const COleDateTime& time, DWORD flags = DATE_SHORTDATE, LPCWSTR picture = nullptr,
                     LCID locale = LOCALE_USER_DEFAULT) const;
  CString FormatDate(const CTime& time, DWORD flags = DATE_SHORTDATE, LPCWSTR picture = nullptr,
                     LCID locale = LOCALE_USER_DEFAULT) const;
  CString FormatTime(const FILETIME& time, DWORD flags = TIME_NOSECONDS, LPCWSTR picture = nullptr,
                     LCID locale = LOCALE_USER_DEFAULT) const;
  CString FormatTime(const SYSTEMTIME& time, DWORD flags = TIME_NOSECONDS, LPCWSTR picture = nullptr,
                     LCID locale = LOCALE_USER_DEFAULT) const;
  CString FormatTime(const COleDateTime& time, DWORD flags = TIME_NOSECONDS, LPCWSTR picture = nullptr,
                     LCID locale = LOCALE_USER_DEFAULT) const;
  CString FormatTime(const CTime& time, DWORD flags = TIME_NOSECONDS, LPCWSTR picture = nullptr,
                     LCID locale = LOCALE_USER_DEFAULT) const;

  // Day 0 is Monday; month 0 is January.
  CString GetDayName(int day, LCID locale = LOCALE_USER_DEFAULT) const;
  CString GetAbbrevDayName(int day, LCID locale = LOCALE_USER_DEFAULT) const;
  CString GetMonthName(int month, LCID locale = LOCALE_USER_DEFAULT) const;
  CString GetAbbrevMonthName(int month, LCID locale = LOCALE_USER_DEFAULT) const;

  // White space and the stored thousands separator are dropped, the stored
  // decimal separator read as the point; an empty text is 0.
  double ParseNumber(LPCWSTR text) const;

  const NUMBERFMTW& NumberFormat() const { return m_number; }
  const CURRENCYFMTW& CurrencyFormat() const { return m_currency; }

  // A numeric value is read as text and converted as a decimal (0 when it
  // does not read as one).
  static bool GetLocaleInt(int& value, LCTYPE type, LCID locale = LOCALE_USER_DEFAULT);
  static bool GetLocaleString(CString& value, LCTYPE type, LCID locale = LOCALE_USER_DEFAULT);

 private:
  static constexpr int kSeparatorChars = 10;  // terminator included
  void ReadFormats();
  void PointFormatsAtBuffers();
  CString FormatIntegerText(const CString& text, LCID locale, DWORD flags, const NUMBERFMTW* format) const;
  CString FormatNumberText(const CString& text, LCID locale, DWORD flags, const NUMBERFMTW* format) const;
  CString FormatCurrencyText(const CString& text, LCID locale, DWORD flags, const CURRENCYFMTW* format) const;

  NUMBERFMTW m_number{};
  CURRENCYFMTW m_currency{};
  WCHAR m_decimal[kSeparatorChars] = {};
  WCHAR m_thousand[kSeparatorChars] = {};
  WCHAR m_monDecimal[kSeparatorChars] = {};
  WCHAR m_monThousand[kSeparatorChars] = {};
  WCHAR m_currencySymbol[kSeparatorChars] = {};
};
