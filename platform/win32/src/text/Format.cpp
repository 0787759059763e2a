// printf-style formatting with MSVC's letters and a type check per argument.
//
// Integers, characters, strings and pointers are written here; floating-point
// digits come from snprintf run in the "C" locale (switched for this thread
// only, with uselocale), and the caller's decimal separator is put in
// afterwards. Infinities and NaNs read as glibc writes them: "inf", "-inf",
// "nan", "-nan" (upper case for %E %F %G %A); MSVC's "-nan(ind)" is not copied.
#include "win32/Format.h"

#include <locale.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "win32/Crt.h"
#include "win32/TextConv.h"

namespace plat::fmt {
namespace {

// The size prefix between precision and letter. Each writer accepts only the sizes that suit it
// and fails on the others: integers refuse L, floating point takes none, l or L, and characters
// and strings take none, h, l or w.
enum class Size : uint8_t { None, hh, h, l, ll, w, I, I32, I64, j, z, t, L };

// What Conversion has parsed of one conversion so far. It is filled from left to right, so an
// error raised midway sees defaults for the rest; end still being 0 tells ConversionText that the
// letter has not been reached.
struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alt = false;
  size_t width = 0;
  int precision = -1;  // -1: none given
  Size size = Size::None;
  uint32_t type = 0;   // the conversion letter (any code unit, for messages)
  size_t begin = 0;    // the conversion's extent in the format, for messages
  size_t end = 0;
};

// The "C" locale for snprintf, created once; uselocale affects the calling thread only.
locale_t CNumericLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Completes messages of the form "format argument 2 for %d is ...", so each text has to read well
// after "is ". A null Ptr gets wording of its own.
const char* KindText(const Arg& a) {
  switch (a.kind) {
    case Arg::Kind::Int32:
    case Arg::Kind::UInt32:
      return "a 32-bit integer";
    case Arg::Kind::Int64:
    case Arg::Kind::UInt64:
      return "a 64-bit integer";
    case Arg::Kind::Double:
      return "a floating-point number";
    case Arg::Kind::WStr:
      return "a wide string";
    case Arg::Kind::AStr:
      return "a narrow string";
    case Arg::Kind::Ptr:
      return a.p ? "a pointer" : "a null pointer";
  }
  return "of an unknown kind";
}

// %p takes string arguments too and prints their address, so the two string kinds count as
// pointers here.
bool IsPointerKind(const Arg& a) {
  return a.kind == Arg::Kind::Ptr || a.kind == Arg::Kind::WStr || a.kind == Arg::Kind::AStr;
}

// Each kind keeps its pointer in a field of its own, so the kind decides which field may be
// tested. Numbers are never null, even when they are 0.
bool IsNullPointer(const Arg& a) {
  switch (a.kind) {
    case Arg::Kind::Ptr:
      return a.p == nullptr;
    case Arg::Kind::WStr:
      return a.ws == nullptr;
    case Arg::Kind::AStr:
      return a.as == nullptr;
    default:
      return false;
  }
}

// Writes one format into m_out, in code units of C. Run copies literal text and hands each '%' to
// Conversion, which parses a Directive and calls the writer for its letter; the writers take their
// arguments through Take and put out their text through Field. m_next and m_out advance during the
// run and are not reset, so an object serves a single Run. Any mismatch throws FormatError, and
// the partial output is then lost with the object.
template <typename C>
class Formatter {
 public:
  using String = std::basic_string<C>;

  Formatter(const C* format, const Arg* args, size_t count, C decimalPoint, size_t maxLength)
      : m_format(format), m_args(args), m_count(count), m_decimalPoint(decimalPoint), m_max(maxLength) {}

  String Run() {
    // Checked before the length loop below, which would read through the null pointer.
    if (!m_format) throw FormatError("format text is null");
    const C* f = m_format;
    size_t n = 0;
    while (f[n]) ++n;
    // Kept as a member because ConversionText needs the end of the format when an error arises
    // before the conversion is fully parsed.
    m_length = n;
    // Only a guess, at 16 code units for each argument; capping it at m_max keeps a long format
    // from reserving more than the output may ever hold.
    m_out.reserve(std::min(n + 16 * m_count, m_max));
    size_t i = 0;
    while (i < n) {
      size_t start = i;
      while (i < n && f[i] != C('%')) ++i;
      Room(i - start);
      m_out.append(f + start, i - start);
      if (i == n) break;
      // The plain "%%" is settled here and takes no argument. A '%' letter after flags or a width,
      // as in "%5%", goes through Conversion instead.
      if (i + 1 < n && f[i + 1] == C('%')) {
        Room(1);
        m_out.push_back(C('%'));
        i += 2;
        continue;
      }
      i = Conversion(i, n);
    }
    // Arguments left over after the last conversion are ignored; only missing ones are errors.
    return std::move(m_out);
  }

 private:
  // --- messages --------------------------------------------------------

  // The conversion as written. Before its letter is parsed (errors about a
  // '*' argument) its end is found by a light scan.
  std::string ConversionText(const Directive& sp) const {
    // Scanning starts one past begin, as ScanEnd would take the '%' itself for the final letter
    // and stop there.
    return ConversionText(sp.begin, sp.end ? sp.end : ScanEnd(sp.begin + 1, m_length));
  }

  std::string ConversionText(size_t begin, size_t end) const {
    if constexpr (std::is_same_v<C, char>) {
      return std::string(m_format + begin, end - begin);
    } else {
      // Messages are narrow, so a wide format's text is turned into UTF-8.
      return plat::ToUtf8(std::u16string_view(m_format + begin, end - begin));
    }
  }

  [[noreturn]] void Fail(const Directive& sp, const std::string& what) const {
    throw FormatError("format conversion " + ConversionText(sp) + " " + what);
  }

  // index counts from 0 and is shown from 1. Callers save m_next before Take, since Take has
  // already moved it on by the time the kind is found wrong. role names a '*' argument, as in "the
  // width of "; null stands for the value itself.
  [[noreturn]] void FailArg(const Directive& sp, size_t index, const char* role, const std::string& what) const {
    std::string msg = "format argument " + std::to_string(index + 1) + " for ";
    if (role) msg += role;
    msg += ConversionText(sp) + " " + what;
    throw FormatError(msg);
  }

  // Fails unless n more code units fit the output's limit.
  void Room(size_t n) const {
    // Written as a subtraction so that a huge n cannot wrap around. It relies on m_out never being
    // longer than m_max, which holds as long as every append is preceded by a Room call for its
    // full length.
    if (n > m_max - m_out.size())
      throw FormatError("format output exceeds its limit of " + std::to_string(m_max) + " code units");
  }

  // The most code units a width or a precision may ask for.
  size_t FieldLimit() const { return std::min(m_max, kFormatMaxField); }

  // A width or precision beyond the limit fails before its field is built.
  void CheckField(const Directive& sp, size_t value, const char* what) const {
    // The limit itself is still allowed. what is the noun for the message, "width" or "precision".
    if (value > FieldLimit())
      Fail(sp, std::string("has a ") + what + " beyond the limit of " + std::to_string(FieldLimit()) + " code units");
  }

  // The precision of a number adds digits; that of a string only cuts it.
  void CheckPrecision(const Directive& sp) const {
    // Skips both 0 and -1 (none given), which also keeps the negative value from turning into a
    // huge size_t.
    if (sp.precision > 0) CheckField(sp, static_cast<size_t>(sp.precision), "precision");
  }

  // Hands out arguments strictly in order. For "%*.*f" that means the width, then the precision,
  // then the value, so the parser must read the stars before a writer runs.
  const Arg& Take(const Directive& sp, const char* role = nullptr) {
    if (m_next >= m_count) FailArg(sp, m_next, role, "is missing");
    return m_args[m_next++];
  }

  // --- parsing ---------------------------------------------------------

  static size_t ReadNumber(const C* f, size_t& i, size_t n) {
    // No digits gives 0 and leaves i in place, so a missing width is 0 and "%.f" has precision 0,
    // not "none given".
    size_t v = 0;
    while (i < n && f[i] >= C('0') && f[i] <= C('9')) {
      v = v * 10 + static_cast<size_t>(f[i] - C('0'));
      // The clamp also lets the caller store the result in an int precision. Values this large are
      // then refused by CheckField wherever they would make the output longer.
      if (v > INT_MAX) v = INT_MAX;  // as large as any real buffer; never overflows
      ++i;
    }
    return v;
  }

  // Reads the argument of a '*'. An unsigned value is taken as the signed number with the same
  // bits, so 0xFFFFFFFF acts as -1; 64-bit integers are refused even when their value is small.
  int32_t StarValue(const Directive& sp, const char* role) {
    size_t index = m_next;
    const Arg& a = Take(sp, role);
    if (a.kind == Arg::Kind::Int32) return static_cast<int32_t>(a.i);
    if (a.kind == Arg::Kind::UInt32) return static_cast<int32_t>(static_cast<uint32_t>(a.u));
    FailArg(sp, index, role, std::string("is ") + KindText(a));
  }

  // Parses one conversion starting at the '%' at position i; returns the
  // position after it.
  size_t Conversion(size_t i, size_t n) {
    const C* f = m_format;
    Directive sp;
    sp.begin = i;
    ++i;

    // Flags may come in any order and repeat. Because '0' is taken here, "%08d" gives the zero
    // flag and then width 8, while in "%10d" the 1 ends the loop and the 0 belongs to the width.
    for (; i < n; ++i) {
      C c = f[i];
      if (c == C('-')) sp.left = true;
      else if (c == C('+')) sp.plus = true;
      else if (c == C(' ')) sp.space = true;
      else if (c == C('0')) sp.zero = true;
      else if (c == C('#')) sp.alt = true;
      else break;
    }
    bool widthStar = false;
    int32_t starWidth = 0;
    if (i < n && f[i] == C('*')) {
      widthStar = true;
      ++i;
      starWidth = StarValue(sp, "the width of ");
    } else {
      sp.width = ReadNumber(f, i, n);
    }
    if (widthStar) {
      // A negative '*' width means left alignment in the positive width: -8 acts like "-8" in the
      // format. The negation is done in 64 bits because the smallest int32_t has no positive
      // counterpart in 32.
      if (starWidth < 0) {
        sp.left = true;
        sp.width = static_cast<size_t>(-static_cast<int64_t>(starWidth));
      } else {
        sp.width = static_cast<size_t>(starWidth);
      }
    }
    if (i < n && f[i] == C('.')) {
      ++i;
      if (i < n && f[i] == C('*')) {
        ++i;
        int32_t p = StarValue(sp, "the precision of ");
        // Any negative '*' precision counts as none given, so it is folded into the one value, -1,
        // that the writers test for.
        sp.precision = p < 0 ? -1 : p;
      } else {
        sp.precision = static_cast<int>(ReadNumber(f, i, n));
      }
    }
    if (i < n) {
      switch (f[i]) {
        case C('h'):
          // The longer prefix is tried first, here and for l and I; otherwise the second h would
          // be read as the conversion letter.
          if (i + 1 < n && f[i + 1] == C('h')) { sp.size = Size::hh; i += 2; }
          else { sp.size = Size::h; ++i; }
          break;
        case C('l'):
          if (i + 1 < n && f[i + 1] == C('l')) { sp.size = Size::ll; i += 2; }
          else { sp.size = Size::l; ++i; }
          break;
        case C('I'):
          if (i + 2 < n && f[i + 1] == C('6') && f[i + 2] == C('4')) { sp.size = Size::I64; i += 3; }
          else if (i + 2 < n && f[i + 1] == C('3') && f[i + 2] == C('2')) { sp.size = Size::I32; i += 3; }
          else { sp.size = Size::I; ++i; }
          break;
        case C('w'): sp.size = Size::w; ++i; break;
        case C('j'): sp.size = Size::j; ++i; break;
        case C('z'): sp.size = Size::z; ++i; break;
        case C('t'): sp.size = Size::t; ++i; break;
        case C('L'): sp.size = Size::L; ++i; break;
        default: break;
      }
    }
    if (i >= n) {
      // Setting end first makes the message quote the format up to its end, with no scan.
      sp.end = n;
      throw FormatError("format ends inside the conversion " + ConversionText(sp));
    }
    // Goes through the unsigned type so that a narrow byte above 0x7F becomes 128 to 255 and not a
    // sign-extended 32-bit value.
    sp.type = static_cast<uint32_t>(static_cast<std::make_unsigned_t<C>>(f[i]));
    ++i;
    sp.end = i;
    // Done only once end is set, so the message shows the whole conversion, and before any writer
    // can build the field. The precision is checked by the number writers, as it means something
    // else for strings.
    CheckField(sp, sp.width, "width");

    switch (sp.type) {
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        Integer(sp);
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        Floating(sp);
        break;
      case 'c': case 'C':
        Character(sp);
        break;
      case 's': case 'S':
        StringArg(sp);
        break;
      case 'p':
        Pointer(sp);
        break;
      case '%':
        Room(1);
        m_out.push_back(C('%'));
        break;
      case 'n':
        // Fail does not return, so nothing falls through to the default case.
        Fail(sp, "is not supported");
      default:
        throw FormatError("unknown format conversion " + ConversionText(sp));
    }
    return i;
  }

  // The end of the conversion whose flags start at i (for messages only).
  size_t ScanEnd(size_t i, size_t n) const {
    const C* f = m_format;
    while (i < n) {
      C c = f[i];
      bool part = c == C('-') || c == C('+') || c == C(' ') || c == C('#') || c == C('*') || c == C('.') ||
                  (c >= C('0') && c <= C('9')) || c == C('h') || c == C('l') || c == C('I') || c == C('w') ||
                  c == C('j') || c == C('z') || c == C('t') || c == C('L');
      ++i;
      if (!part) break;
    }
    return i;
  }

  // --- output ----------------------------------------------------------

  // [spaces][prefix][zeros][body][spaces] to the field width. prefix is ASCII.
  void Field(const Directive& sp, std::string_view prefix, size_t zeros, const C* body, size_t bodyLen) {
    // Every conversion but '%' ends here. zeros are part of the length, so a caller that has
    // filled the field with FillZeros leaves pad at 0; the prefix comes before them so that a sign
    // or "0x" stays in front: "-0042", not "00-42".
    size_t len = prefix.size() + zeros + bodyLen;
    size_t pad = sp.width > len ? sp.width - len : 0;
    Room(len + pad);
    if (!sp.left) m_out.append(pad, C(' '));
    for (char ch : prefix) m_out.push_back(static_cast<C>(ch));
    m_out.append(zeros, C('0'));
    m_out.append(body, bodyLen);
    if (sp.left) m_out.append(pad, C(' '));
  }

  // Characters, strings and pointers: MSVC fills with zeros under the '0' flag too.
  void Text(const Directive& sp, const C* body, size_t len) { Field(sp, {}, FillZeros(sp, len), body, len); }

  // Zeros that the '0' flag adds to fill the field.
  static size_t FillZeros(const Directive& sp, size_t len) {
    // len must count everything else in the field, prefix included. The '-' flag wins over '0', as
    // zeros on the right would change a number's value.
    return sp.zero && !sp.left && sp.width > len ? sp.width - len : 0;
  }

  // --- integers --------------------------------------------------------

  void Integer(const Directive& sp) {
    const bool isSigned = sp.type == 'd' || sp.type == 'i';
    enum { Bits8, Bits16, Bits32, Bits64 } bits;
    switch (sp.size) {
      // l is 32 bits here, the width of a Windows long, although a Linux long has 64.
      case Size::None: case Size::l: case Size::w: case Size::I32:
        bits = Bits32;
        break;
      case Size::h:
        bits = Bits16;
        break;
      case Size::hh:
        bits = Bits8;
        break;
      case Size::I64: case Size::ll: case Size::j: case Size::I: case Size::z: case Size::t:
        bits = Bits64;
        break;
      default:
        Fail(sp, "has a size that does not fit an integer");
    }
    // Saved for messages before Take advances m_next.
    size_t index = m_next;
    const Arg& a = Take(sp);
    uint64_t raw;
    switch (a.kind) {
      case Arg::Kind::Int32:
        // Widened by the argument's own signedness, not by the letter: an Int32 of -1 under %llx
        // gives sixteen f's, while a UInt32 of 0xFFFFFFFF below gives eight.
        raw = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(a.i)));
        break;
      case Arg::Kind::UInt32:
        raw = static_cast<uint32_t>(a.u);
        break;
      case Arg::Kind::Int64:
        // A 64-bit argument under a 32-bit or smaller conversion fails instead of losing its upper
        // half. The other way round is fine, since widening keeps the value.
        if (bits != Bits64) FailArg(sp, index, nullptr, "is a 64-bit integer");
        raw = static_cast<uint64_t>(a.i);
        break;
      case Arg::Kind::UInt64:
        if (bits != Bits64) FailArg(sp, index, nullptr, "is a 64-bit integer");
        raw = a.u;
        break;
      default:
        FailArg(sp, index, nullptr, std::string("is ") + KindText(a));
    }
    CheckPrecision(sp);
    bool negative = false;
    uint64_t mag;
    if (isSigned) {
      int64_t v;
      switch (bits) {
        // Cutting to the size first and then reading the sign gives C's results: 65537 under %hd
        // prints 1, and 40000 prints -25536.
        case Bits8: v = static_cast<int8_t>(raw); break;
        case Bits16: v = static_cast<int16_t>(raw); break;
        case Bits32: v = static_cast<int32_t>(raw); break;
        default: v = static_cast<int64_t>(raw); break;
      }
      negative = v < 0;
      // Negated as unsigned, because the smallest int64_t has no positive counterpart; 0 minus its
      // bits gives the right magnitude, 2^63.
      mag = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    } else {
      switch (bits) {
        case Bits8: mag = static_cast<uint8_t>(raw); break;
        case Bits16: mag = static_cast<uint16_t>(raw); break;
        case Bits32: mag = static_cast<uint32_t>(raw); break;
        default: mag = raw; break;
      }
    }
    WriteInteger(sp, mag, negative, isSigned);
  }

  void WriteInteger(const Directive& sp, uint64_t mag, bool negative, bool isSigned) {
    // Enough for the longest case, 22 octal digits of a 64-bit value. Digits are filled in from
    // the end, so p always points at the first one.
    C buf[24];
    C* end = buf + 24;
    C* p = end;
    const bool upper = sp.type == 'X';
    const unsigned base = sp.type == 'o' ? 8 : (sp.type == 'x' || sp.type == 'X') ? 16 : 10;
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (uint64_t v = mag; v; v /= base) *--p = static_cast<C>(digits[v % base]);
    // The loop above writes nothing for 0. One '0' is added unless the precision is exactly 0,
    // where C prints no digits at all.
    if (mag == 0 && sp.precision != 0) *--p = C('0');
    size_t nd = static_cast<size_t>(end - p);
    // Precision is the least number of digits: "%.5d" of 42 has nd 2 and gets 3 zeros, "00042".
    size_t zeros = sp.precision > 0 && static_cast<size_t>(sp.precision) > nd ? sp.precision - nd : 0;
    // '#' with octal promises a leading 0, so one is added only if neither the precision nor the
    // digits supply it. With "%#.0o" of 0 there are no digits, and this zero is the whole output.
    if (sp.alt && base == 8 && zeros == 0 && (nd == 0 || *p != C('0'))) zeros = 1;

    // Two places are enough: a sign needs a signed letter and "0x" needs x or X, so the two never
    // occur together.
    char prefix[2];
    size_t pn = 0;
    if (isSigned) {
      if (negative) prefix[pn++] = '-';
      else if (sp.plus) prefix[pn++] = '+';
      else if (sp.space) prefix[pn++] = ' ';
    }
    // Zero gets no "0x", as in C.
    if (sp.alt && base == 16 && mag != 0) {
      prefix[pn++] = '0';
      prefix[pn++] = upper ? 'X' : 'x';
    }
    // A given precision switches the '0' flag off. Otherwise the prefix counts towards the width:
    // "%#08x" of 255 has 2 prefix characters and 2 digits, so 4 zeros make "0x0000ff".
    if (sp.precision < 0) zeros += FillZeros(sp, pn + zeros + nd);
    Field(sp, std::string_view(prefix, pn), zeros, p, nd);
  }

  // --- floating point --------------------------------------------------

  C DecimalPoint() {
    // A separator given by the caller wins. When it is 0, the current locale's is looked up on the
    // first floating-point conversion and stored, so one run uses the same separator throughout.
    if (m_decimalPoint) return m_decimalPoint;
    char16_t dp = plat::CrtDecimalPoint();
    if constexpr (std::is_same_v<C, char16_t>) {
      m_decimalPoint = dp ? dp : u'.';
    } else {
      if (dp != 0 && dp < 0x80) {
        m_decimalPoint = static_cast<char>(dp);
      } else {
        std::string b = dp ? plat::ToCodePage(std::u16string_view(&dp, 1)) : std::string();
        // Floating swaps the '.' for exactly one code unit, so a separator that takes several
        // bytes in the code page cannot be used and '.' stays.
        m_decimalPoint = b.size() == 1 ? b[0] : '.';
      }
    }
    return m_decimalPoint;
  }

  void Floating(const Directive& sp) {
    if (sp.size != Size::None && sp.size != Size::l && sp.size != Size::L)
      Fail(sp, "has a size that does not fit a floating-point number");
    size_t index = m_next;
    const Arg& a = Take(sp);
    if (a.kind != Arg::Kind::Double) FailArg(sp, index, nullptr, std::string("is ") + KindText(a));
    const double v = a.d;
    const bool hex = sp.type == 'a' || sp.type == 'A';
    CheckPrecision(sp);

    // Holds at most "%#+.*", the letter and the closing zero, 7 characters. Width, '-' and '0' are
    // left out because Field applies them later, and the size letter because the argument is
    // always a double.
    char pattern[8];
    size_t sn = 0;
    pattern[sn++] = '%';
    if (sp.alt) pattern[sn++] = '#';
    if (sp.plus) pattern[sn++] = '+';
    else if (sp.space) pattern[sn++] = ' ';
    pattern[sn++] = '.';
    pattern[sn++] = '*';
    pattern[sn++] = static_cast<char>(sp.type);
    pattern[sn] = 0;
    // MSVC writes all 13 hexadecimal digits of a double when no precision is given.
    const int precision = sp.precision < 0 && hex ? 13 : sp.precision;

    char stackBuf[256];
    std::string heap;
    char* text = stackBuf;
    // In the "C" locale the separator is certain to be '.', which the copying loop below looks
    // for.
    locale_t old = uselocale(CNumericLocale());
    // A precision of -1 passed through '*' counts as omitted, so snprintf uses its default of 6
    // digits.
    int len = std::snprintf(stackBuf, sizeof stackBuf, pattern, precision, v);
    // snprintf returns the full length even when it had to cut the text. 1e300 under %f needs 308
    // characters, so it is written again into a buffer of that size plus the closing zero.
    if (len >= static_cast<int>(sizeof stackBuf)) {
      heap.resize(static_cast<size_t>(len) + 1);
      len = std::snprintf(heap.data(), heap.size(), pattern, precision, v);
      text = heap.data();
    }
    uselocale(old);
    if (len < 0) Fail(sp, "cannot be written (precision too large)");

    size_t n = static_cast<size_t>(len);
    // Splits off the sign and, for %a, the "0x", so that Field can put its zeros between them and
    // the digits.
    size_t pre = 0;
    if (pre < n && (text[pre] == '-' || text[pre] == '+' || text[pre] == ' ')) ++pre;
    if (hex && pre + 1 < n && text[pre] == '0' && (text[pre + 1] == 'x' || text[pre + 1] == 'X')) pre += 2;

    const C dp = DecimalPoint();
    C bodyStack[256];
    std::basic_string<C> bodyHeap;
    C* body = bodyStack;
    size_t bn = n - pre;
    if (bn > sizeof bodyStack / sizeof bodyStack[0]) {
      bodyHeap.resize(bn);
      body = bodyHeap.data();
    }
    for (size_t k = 0; k < bn; ++k) {
      char ch = text[pre + k];
      // Each character becomes one code unit, so the body keeps the length bn.
      body[k] = ch == '.' ? dp : static_cast<C>(static_cast<unsigned char>(ch));
    }
    // The whole text counts, prefix included: "%08.2f" of -3.14159 gives "-3.14", n is 5, and 3
    // zeros make "-0003.14". Infinities and NaNs are padded with spaces instead.
    size_t zeros = std::isfinite(v) ? FillZeros(sp, n) : 0;
    Field(sp, std::string_view(text, pre), zeros, body, bn);
  }

  // --- characters and strings -------------------------------------------

  // Whether %c/%s (and their capital forms) take a wide argument here.
  bool WantsWide(const Directive& sp, bool upper) const {
    switch (sp.size) {
      case Size::h:
        return false;
      case Size::l:
      case Size::w:
        return true;
      case Size::None:
        // Without a size, the small letter takes the format's own character type and the capital
        // the other one: %s is wide in a wide format and narrow in a narrow one, %S the reverse.
        // An explicit h, l or w overrides the letter's case.
        return std::is_same_v<C, char16_t> != upper;
      default:
        Fail(sp, "has a size that does not fit a character or string");
    }
  }

  void Character(const Directive& sp) {
    const bool wide = WantsWide(sp, sp.type == 'C');
    size_t index = m_next;
    const Arg& a = Take(sp);
    uint32_t v;
    if (a.kind == Arg::Kind::Int32) v = static_cast<uint32_t>(a.i);
    else if (a.kind == Arg::Kind::UInt32) v = static_cast<uint32_t>(a.u);
    else FailArg(sp, index, nullptr, std::string("is ") + KindText(a));

    if constexpr (std::is_same_v<C, char16_t>) {
      if (wide) {
        C ch = static_cast<C>(v & 0xFFFF);
        Text(sp, &ch, 1);
      } else {
        char nc = static_cast<char>(v & 0xFF);
        // A zero character skips the code page conversion and is written as one zero code unit, so
        // the result can hold zeros before its end.
        if (nc == 0) {
          C ch = 0;
          Text(sp, &ch, 1);
        } else {
          std::u16string w = plat::FromCodePage(std::string_view(&nc, 1));
          Text(sp, w.data(), w.size());
        }
      }
    } else {
      if (!wide) {
        C ch = static_cast<C>(v & 0xFF);
        Text(sp, &ch, 1);
      } else {
        char16_t wc = static_cast<char16_t>(v & 0xFFFF);
        if (wc == 0) {
          C ch = 0;
          Text(sp, &ch, 1);
        } else {
          // One wide character may become several bytes; the field width counts those bytes.
          std::string b = plat::ToCodePage(std::u16string_view(&wc, 1));
          Text(sp, b.data(), b.size());
        }
      }
    }
  }

  template <typename T>
  static size_t Length(const T* s, int precision) {
    size_t n = 0;
    if (precision < 0) {
      while (s[n]) ++n;
    } else {
      // Stops at the precision: the text need not be terminated beyond it.
      while (n < static_cast<size_t>(precision) && s[n]) ++n;
    }
    return n;
  }

  void StringArg(const Directive& sp) {
    const bool wide = WantsWide(sp, sp.type == 'S');
    size_t index = m_next;
    const Arg& a = Take(sp);
    const bool matches = wide ? a.kind == Arg::Kind::WStr : a.kind == Arg::Kind::AStr;
    // A null Ptr fits either string type, since there is no text whose type could be wrong. A
    // typed string of the other width fails even when it is null.
    if (!matches && !(a.kind == Arg::Kind::Ptr && a.p == nullptr))
      FailArg(sp, index, nullptr, std::string("is ") + KindText(a));

    if (IsNullPointer(a)) {
      static const char kNull[] = "(null)";
      C text[6];
      for (size_t k = 0; k < 6; ++k) text[k] = static_cast<C>(kNull[k]);
      // The precision cuts this text like any other: "%.3s" of a null string writes "(nu".
      size_t len = sp.precision >= 0 && sp.precision < 6 ? static_cast<size_t>(sp.precision) : 6;
      Text(sp, text, len);
      return;
    }
    if constexpr (std::is_same_v<C, char16_t>) {
      if (wide) {
        Text(sp, a.ws, Length(a.ws, sp.precision));
      } else {
        // The precision counts code units of the converted text, so the whole source is converted
        // before the cut. Unlike the direct case above, the source must therefore be terminated
        // whatever the precision.
        std::u16string w = plat::FromCodePage(std::string_view(a.as, Length(a.as, -1)));
        if (sp.precision >= 0 && w.size() > static_cast<size_t>(sp.precision)) w.resize(sp.precision);
        Text(sp, w.data(), w.size());
      }
    } else {
      if (!wide) {
        Text(sp, a.as, Length(a.as, sp.precision));
      } else {
        std::string b = plat::ToCodePage(std::u16string_view(a.ws, Length(a.ws, -1)));
        if (sp.precision >= 0 && b.size() > static_cast<size_t>(sp.precision)) b.resize(sp.precision);
        Text(sp, b.data(), b.size());
      }
    }
  }

  // --- pointers --------------------------------------------------------

  void Pointer(const Directive& sp) {
    size_t index = m_next;
    const Arg& a = Take(sp);
    if (!IsPointerKind(a)) FailArg(sp, index, nullptr, std::string("is ") + KindText(a));
    uintptr_t v = a.kind == Arg::Kind::Ptr    ? reinterpret_cast<uintptr_t>(a.p)
                  : a.kind == Arg::Kind::WStr ? reinterpret_cast<uintptr_t>(a.ws)
                                              : reinterpret_cast<uintptr_t>(a.as);
    C digits[16];
    // Fills from the right, four bits at a time, so all 16 digits are always written: address
    // 0xABC prints as 0000000000000ABC. Precision and '#' have no effect here.
    for (int k = 15; k >= 0; --k, v >>= 4) digits[k] = static_cast<C>("0123456789ABCDEF"[v & 0xF]);
    Text(sp, digits, 16);
  }

  const C* m_format;
  const Arg* m_args;
  size_t m_count;
  size_t m_next = 0;
  size_t m_length = 0;
  // 0 until it is known; DecimalPoint fills it in when first needed.
  C m_decimalPoint;
  size_t m_max;
  String m_out;
};

}  // namespace

// A decimalPoint of 0 means the current run-time locale's separator. The result never exceeds
// maxLength code units: text that would is an error, not cut short.
std::u16string FormatW(const char16_t* format, const Arg* args, size_t count, char16_t decimalPoint,
                       size_t maxLength) {
  return Formatter<char16_t>(format, args, count, decimalPoint, maxLength).Run();
}

std::string FormatA(const char* format, const Arg* args, size_t count, char decimalPoint, size_t maxLength) {
  return Formatter<char>(format, args, count, decimalPoint, maxLength).Run();
}

}  // namespace plat::fmt
