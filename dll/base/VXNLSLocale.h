#pragma once
// Locale formatting and parsing of numbers, amounts, percentages, sizes,
// durations, booleans, dates and times, following the user's Windows locale
// settings, plus the process-wide words these texts need.
#include "base/RKLibExport.h"
#include "win32/Nls.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class COleDateTime;
class COleCurrency;
class CTime;
struct _SYSTEMTIME;
struct _FILETIME;
typedef struct _SYSTEMTIME SYSTEMTIME;
typedef struct _FILETIME FILETIME;

// The words of the formatted texts. They start in English; the main program
// replaces them with its localised resource texts right after start-up.
class RKLIB_API VXNLSLocaleTerms {
 public:
  VXNLSLocaleTerms();
  VXNLSLocaleTerms(const VXNLSLocaleTerms&) = default;
  VXNLSLocaleTerms& operator=(const VXNLSLocaleTerms&) = default;

  CString BoolTrue;
  CString BoolFalse;
  CString BoolYes;
  CString BoolNo;
  CString BoolOn;
  CString BoolOff;
  CString FontPoints;
  CString FontBold;
  CString FontItalic;
  CString FontUnderline;
  CString FontStrikeout;
  CString TimeHour;
  CString TimeHours;
  CString TimeHourShort;
  CString TimeHoursShort;
  CString TimeMinute;
  CString TimeMinutes;
  CString TimeMinuteShort;
  CString TimeMinutesShort;
  CString TimeSecond;
  CString TimeSeconds;
  CString TimeSecondShort;
  CString TimeSecondsShort;
  CString TimeMillisecond;
  CString TimeMilliseconds;
  CString TimeMillisecondShort;
  CString TimeMillisecondsShort;
  CString TimeLessThanOneMinute;
  CString TimeLessThanNSeconds;
};

class RKLIB_API VXNLSLocale {
 public:
  VXNLSLocale();
  VXNLSLocale(const VXNLSLocale& other);
  VXNLSLocale& operator=(const VXNLSLocale& other);
  virtual ~VXNLSLocale();

  // Fills the default formats and separators from the user's default locale.
  void InitDefaultNumberFormats();
  const NUMBERFMT& DefNumberFormat() const { return m_numberFormat; }
  const CURRENCYFMT& DefCurrencyFormat() const { return m_currencyFormat; }
  CString DefListSep() const { return CString(m_listSep); }

  // The process-wide words, whichever object they are asked of.
  VXNLSLocaleTerms& NLSTerms() { return theTermsInstance; }
  const VXNLSLocaleTerms& NLSTerms() const { return theTermsInstance; }

  // Locale items: the leading integer of the item; the item's text; the item
  // into a buffer of nSize characters (0 when it needs more). 1 (or the
  // characters written) on success, 0 on failure.
  static int GetLocaleInfoW(DWORD& value, LCTYPE item, LCID lcid);
  static int GetLocaleInfoW(CString& text, LCTYPE item, LCID lcid);
  static int GetLocaleInfoW(LPWSTR buffer, int nSize, LCTYPE item, LCID lcid);

  // Numbers. The input of FormatNumber is a C-style number ("-1234.5"; a
  // comma is read as the decimal point). Integers are shown without
  // decimals, floating-point values with the format's (the locale's) decimals.
  CString FormatNumber(const CString& number, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                       const NUMBERFMT* pFormat = nullptr) const;
  CString Number(short value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  CString Number(unsigned short value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  // The Windows long forms (LONG, ULONG) are 32-bit here and use these two.
  CString Number(int value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  CString Number(unsigned int value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  CString Number(float value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  CString Number(double value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  CString Number(long double value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  CString Number(__int64 value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  CString Number(unsigned __int64 value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                 const NUMBERFMT* pFormat = nullptr) const;
  // With a C library format holding e, E, f, g or G the value is printed with
  // it; any other format (or none) gives the localised number.
  CString Number(double value, LPCTSTR pszCFormat) const;
  // A sample of the locale's negative number form, such as "-1.1".
  static CString NegativeNumberFormat(LCID lcid = LOCALE_USER_DEFAULT);

  // Amounts of money.
  CString FormatCurrency(const CString& number, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                         const CURRENCYFMT* pFormat = nullptr) const;
  CString Currency(float value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                   const CURRENCYFMT* pFormat = nullptr) const;
  CString Currency(double value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                   const CURRENCYFMT* pFormat = nullptr) const;
  CString Currency(long double value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                   const CURRENCYFMT* pFormat = nullptr) const;
  CString Currency(const COleCurrency& value, LCID lcid = LOCALE_USER_DEFAULT, DWORD dwFlags = 0,
                   const CURRENCYFMT* pFormat = nullptr) const;
  // In the user's default locale with the given currency symbol.
  CString Currency(double value, LPCTSTR pszSymbol) const;
  CString Currency(const COleCurrency& value, LPCTSTR pszSymbol) const;
  // A sample of the locale's negative amount form with the given symbol.
  static CString NegativeCurrencyFormat(LPCTSTR pszSymbol, LCID lcid = LOCALE_USER_DEFAULT);

  // The value as it is (12.5 gives "12.50 %"), placed with the percent sign
  // as the locale places it.
  CString Percentage(double value, LCID lcid = LOCALE_USER_DEFAULT) const;
  CString Percentage(__int64 value, LCID lcid = LOCALE_USER_DEFAULT) const;

  // Byte counts in KB, MB, GB or TB.
  CString FileSize(__int64 nBytes, bool bWholeNumbers = false) const;
  // A duration in seconds, minutes or hours and minutes.
  CString Duration(ULONGLONG nMilliseconds, bool bTenths = false, bool bRough = false) const;

  CString Bool(bool value) const;
  // A choice text "Yes-text;No-text" gives its part; otherwise the terms.
  CString Bool(bool value, LPCTSTR pszChoice) const;
  CString Bool01(bool value) const;
  CString BoolTF(bool value, bool bLocalised = true) const;
  CString BoolYN(bool value, bool bLocalised = true) const;
  CString BoolOO(bool value, bool bLocalised = true) const;

  CString RomanNumber(ULONGLONG value) const;
  // A localised number text back to C style: separators of this object's
  // default format dropped or turned into ".", white space dropped.
  CString ToCStyleNumber(const CString& text) const;

  // Numbers read in the locale; 0 for a text that is no number, the
  // conversion's result code (S_OK or a negative error) through pError.
  LONG ParseInt32(LPCTSTR pszText, LCID lcid = LOCALE_USER_DEFAULT, LONG* pError = nullptr) const;
  DWORD ParseUInt32(LPCTSTR pszText, LCID lcid = LOCALE_USER_DEFAULT, LONG* pError = nullptr) const;
  __int64 ParseInt64(LPCTSTR pszText, LCID lcid = LOCALE_USER_DEFAULT, LONG* pError = nullptr) const;
  unsigned __int64 ParseUInt64(LPCTSTR pszText, LCID lcid = LOCALE_USER_DEFAULT, LONG* pError = nullptr) const;
  double ParseDouble(LPCTSTR pszText, LCID lcid = LOCALE_USER_DEFAULT, LONG* pError = nullptr) const;
  // "1.5 GB", "700", "12 KB": the byte count, cut toward zero.
  ULONGLONG ParseFileSize(LPCTSTR pszText, LCID lcid = LOCALE_USER_DEFAULT, LONG* pError = nullptr) const;
  // One of the boolean terms, "1" or "0" (case-sensitive).
  bool ParseBool(LPCTSTR pszText, LCID lcid = LOCALE_USER_DEFAULT, bool* pRecognised = nullptr) const;
  bool ParseCurrency(LPCTSTR pszText, COleCurrency& value, LCID lcid = LOCALE_USER_DEFAULT) const;

  // Dates and times in the Windows forms of a locale. The flags (DATE_*,
  // TIME_*) are used only without a picture. Invalid values give "".
  static CString Date(const COleDateTime& value, DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr,
                      LCID lcid = LOCALE_USER_DEFAULT);
  static CString Date(const CTime& value, DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr,
                      LCID lcid = LOCALE_USER_DEFAULT);
  static CString Date(const SYSTEMTIME& value, DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr,
                      LCID lcid = LOCALE_USER_DEFAULT);
  static CString Date(const FILETIME& value, DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr,
                      LCID lcid = LOCALE_USER_DEFAULT);
  static CString Time(const COleDateTime& value, DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr,
                      LCID lcid = LOCALE_USER_DEFAULT);
  static CString Time(const CTime& value, DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr,
                      LCID lcid = LOCALE_USER_DEFAULT);
  static CString Time(const SYSTEMTIME& value, DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr,
                      LCID lcid = LOCALE_USER_DEFAULT);
  static CString Time(const FILETIME& value, DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr,
                      LCID lcid = LOCALE_USER_DEFAULT);
  // The time text immediately followed by FormatTZ of the zone.
  static CString Time(const COleDateTime& value, int nTZHours, int nTZMinutes, bool bZeroAsZ,
                      DWORD dwFlags = 0, LPCTSTR pszPicture = nullptr, LCID lcid = LOCALE_USER_DEFAULT);
  // "Z", "+02:00", "-05:30"; the sign is the hours'.
  static CString FormatTZ(int nHours, int nMinutes, bool bZeroAsZ);
  // The template with "{date}" and "{time}" replaced, in the user's locale.
  static CString TimeStamp(const COleDateTime& value, LPCTSTR pszTemplate, DWORD dwDateFlags = 0);
  // The value in the template language (YYYY, MM, DD, hh, mm, ss, XLD, ...).
  // The last three arguments do not change the result.
  CString DateTime(const COleDateTime& value, const CString& strTemplate, bool bUnused = false,
                   int nUnused1 = 0, int nUnused2 = 0) const;
  // Weekday names for 0 = Monday .. 6 = Sunday, month names for 0 = January.
  static CString DayLong(UINT nDay, LCID lcid = LOCALE_USER_DEFAULT);
  static CString DayShort(UINT nDay, LCID lcid = LOCALE_USER_DEFAULT);
  static CString MonthLong(UINT nMonth, LCID lcid = LOCALE_USER_DEFAULT);
  static CString MonthShort(UINT nMonth, LCID lcid = LOCALE_USER_DEFAULT);

 protected:
  // The number text (already formatted) with the locale's percent placement.
  CString FormatPercentage(const CString& number, int nNegative, LCID lcid) const;

  // The process-wide words. Declared here, defined in RKLibInit.cpp after
  // VXNLS::theInstance, so that it is built after it at library load.
  static VXNLSLocaleTerms theTermsInstance;

 private:
  // Points the pointers of both format records at this object's own fields.
  void PointFormats();

  NUMBERFMT m_numberFormat;
  WCHAR m_decimalSep[10];
  WCHAR m_thousandSep[10];
  WCHAR m_currencyDecimalSep[10];
  WCHAR m_currencyThousandSep[10];
  CURRENCYFMT m_currencyFormat;
  WCHAR m_currencySymbol[10];
  WCHAR m_listSep[10];
};
