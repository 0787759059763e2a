#pragma once
// printf-style formatting with MSVC's meaning of the format letters, and a
// check of every argument's type against its letter. A mismatch (a 64-bit
// integer for %d, a number for %s, too few arguments, %n) throws
// plat::FormatError instead of reading garbage as the C library would.
//
//   %d %i %o %u %x %X   32-bit integer (h: 16-bit, hh: 8-bit)
//   %I64d %lld %jd ...  any integer, widened to 64 bits
//   %Id %zd %td ...     any integer (pointer-sized)
//   %c                  a character of the format's own width (%C, %hc, %lc, %wc as MSVC)
//   %s                  a string of the format's own width (%S the other width; %hs narrow; %ls %ws wide)
//   %e %f %g %a         double
//   %p                  pointer, as 16 upper-case hexadecimal digits
//
// Widths and precisions count code units of the output (UTF-16 in FormatW).
// A null string prints "(null)". Extra arguments are ignored. Infinities and
// NaNs print as "inf", "-inf", "nan", "-nan" (MSVC's "-nan(ind)" is not copied).
//
// An output has a limit (maxLength code units). Output that would pass it
// fails the format, as the C run time's formatters fail (-1) when the output
// does not fit their buffer; so does a width, or a precision of a number,
// beyond the limit or beyond kFormatMaxField, written or given by '*'. The
// check comes before the field is built: "%2147483647d" fails at once
// instead of padding gigabytes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "win32/Export.h"

namespace plat::fmt {

class WIN32P_API FormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct Arg {
  enum class Kind : uint8_t { Int32, UInt32, Int64, UInt64, Double, WStr, AStr, Ptr };
  Kind kind;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const char16_t* ws;
    const char* as;
    const void* p;
  };
};

inline Arg I32(int64_t v) { Arg a; a.kind = Arg::Kind::Int32; a.i = v; return a; }
inline Arg U32(uint64_t v) { Arg a; a.kind = Arg::Kind::UInt32; a.u = v; return a; }

// Integer arguments keep their width: up to 32 bits they are what MSVC's
// varargs pass as int, 64-bit ones (including Linux's long and size_t) stay 64-bit.
template <typename T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>)
inline Arg MakeArg(T v) {
  using U = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
  Arg a;
  if constexpr (sizeof(U) <= 4) {
    if constexpr (std::is_signed_v<U> || sizeof(U) < 4) {
      a.kind = Arg::Kind::Int32;
      a.i = static_cast<int64_t>(static_cast<U>(v));
    } else {
      a.kind = Arg::Kind::UInt32;
      a.u = static_cast<uint64_t>(static_cast<U>(v));
    }
  } else if constexpr (std::is_signed_v<U>) {
    a.kind = Arg::Kind::Int64;
    a.i = static_cast<int64_t>(v);
  } else {
    a.kind = Arg::Kind::UInt64;
    a.u = static_cast<uint64_t>(v);
  }
  return a;
}
inline Arg MakeArg(double v) { Arg a; a.kind = Arg::Kind::Double; a.d = v; return a; }
inline Arg MakeArg(float v) { return MakeArg(static_cast<double>(v)); }
inline Arg MakeArg(long double v) { return MakeArg(static_cast<double>(v)); }  // MSVC's long double is double
inline Arg MakeArg(const char16_t* v) { Arg a; a.kind = Arg::Kind::WStr; a.ws = v; return a; }
inline Arg MakeArg(char16_t* v) { return MakeArg(static_cast<const char16_t*>(v)); }
inline Arg MakeArg(const char* v) { Arg a; a.kind = Arg::Kind::AStr; a.as = v; return a; }
inline Arg MakeArg(char* v) { return MakeArg(static_cast<const char*>(v)); }
inline Arg MakeArg(const std::u16string& v) { return MakeArg(v.c_str()); }
inline Arg MakeArg(const std::string& v) { return MakeArg(v.c_str()); }
inline Arg MakeArg(std::nullptr_t) { Arg a; a.kind = Arg::Kind::Ptr; a.p = nullptr; return a; }
template <typename T>
  requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>)
inline Arg MakeArg(T* v) {
  Arg a;
  a.kind = Arg::Kind::Ptr;
  a.p = static_cast<const void*>(v);
  return a;
}

// The limit of an output when the caller names none: the C run time counts
// its output in an int.
inline constexpr size_t kFormatMaxLength = INT32_MAX;
// The widest field any format may ask for. No layout comes near it; a
// larger width or precision is a hostile format.
inline constexpr size_t kFormatMaxField = size_t{1} << 20;

// decimalPoint: the separator of %e %f %g; 0 takes the C run time's current
// locale (as _wsetlocale set it), '.' is the invariant "C" locale.
// maxLength: the most code units the output may hold.
WIN32P_API std::u16string FormatW(const char16_t* format, const Arg* args, size_t count, char16_t decimalPoint = 0,
                                  size_t maxLength = kFormatMaxLength);
WIN32P_API std::string FormatA(const char* format, const Arg* args, size_t count, char decimalPoint = 0,
                               size_t maxLength = kFormatMaxLength);

}  // namespace plat::fmt
