// The extended dialog template layout: the writer behind the builder and
// the resource compiler, and the reader whose every step checks that the
// field lies within the bytes.
#include "ui/DialogTemplate.h"


namespace {

// Turns a dialog's contents into the bytes of an extended template and back again.
// WriteDialogTemplate sends the head, an optional font block and the controls through one
// TemplateWriter, and ReadDialogTemplate takes the same fields in the same order through one
// TemplateReader, so a field added or moved on one side must change on the other too. Fields carry
// no tags: the DS_SETFONT bit and the control count, both in the head, decide what follows it.
// DialogTemplate's chained setters fill a contents value and write no bytes themselves.
constexpr WORD kTemplateVersion = 1;
constexpr WORD kTemplateSignature = 0xFFFF;
// As the first word of a name it means that a one-word ordinal follows instead of text. The value
// equals the signature's, but only the position tells which one is meant.
constexpr WORD kTemplateOrdinalMark = 0xFFFF;

// Writer and reader must both decide by this test: nothing else in the bytes tells whether a font
// block stands between the title and the first control.
bool TemplateHasFont(DWORD style) { return (style & DS_SETFONT) != 0; }

// ---- writing

class TemplateWriter {
 public:
  // Puts the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
  void Word(WORD value) {
    m_bytes.push_back(static_cast<BYTE>(value & 0xFF));
    m_bytes.push_back(static_cast<BYTE>(value >> 8));
  }
  void DoubleWord(DWORD value) {
    Word(static_cast<WORD>(value & 0xFFFF));
    Word(static_cast<WORD>(value >> 16));
  }
  void Short(short value) { Word(static_cast<WORD>(value)); }
  void Byte(BYTE value) { m_bytes.push_back(value); }
  // The zero word ends the text, as no length is stored; an empty text is that word alone.
  void Text(const std::u16string& text) {
    for (char16_t c : text) Word(static_cast<WORD>(c));
    Word(0);
  }
  void Name(const plat::ui::DialogName& name) {
    if (name.isOrdinal) {
      Word(kTemplateOrdinalMark);
      Word(name.ordinal);
    } else {
      Text(name.text);
    }
  }
  void Bytes(const std::vector<BYTE>& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
  // Counts from the template's first byte, as the writer starts empty: 30 bytes grow to 32, while
  // 32 stay as they are.
  void AlignToDoubleWord() {
    while (m_bytes.size() % 4) m_bytes.push_back(0);
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::vector<BYTE> Take() { return std::move(m_bytes); }

 private:
  std::vector<BYTE> m_bytes;
};

// The padding goes before each control, not after it. Creation data of odd length therefore needs
// no care here, and nothing trails the last control.
void TemplateWriteControl(TemplateWriter& w, const plat::ui::DialogControlTemplate& c) {
  w.AlignToDoubleWord();
  w.DoubleWord(c.helpId);
  w.DoubleWord(c.exStyle);
  w.DoubleWord(c.style);
  w.Short(c.x);
  w.Short(c.y);
  w.Short(c.cx);
  w.Short(c.cy);
  w.DoubleWord(c.id);
  w.Name(c.windowClass);
  w.Name(c.title);
  w.Word(static_cast<WORD>(c.creationData.size()));
  w.Bytes(c.creationData);
}

// ---- reading

class TemplateReader {
 public:
  // Borrows the bytes without copying them; they must outlive the reader.
  TemplateReader(const BYTE* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

  bool Word(WORD* out) {
    // Comparing what remains, rather than m_at + 2 with the size, cannot overflow. On failure
    // neither the position nor the output changes.
    if (m_at > m_size || m_size - m_at < 2) return false;
    *out = static_cast<WORD>(m_bytes[m_at] | (m_bytes[m_at + 1] << 8));
    m_at += 2;
    return true;
  }
  // May fail with the low word already consumed, so callers stop at the first false instead of
  // trying another field.
  bool DoubleWord(DWORD* out) {
    WORD low = 0, high = 0;
    if (!Word(&low) || !Word(&high)) return false;
    *out = static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
    return true;
  }
  bool Short(short* out) {
    WORD value = 0;
    if (!Word(&value)) return false;
    *out = static_cast<short>(value);
    return true;
  }
  bool Byte(BYTE* out) {
    if (m_at >= m_size) return false;
    *out = m_bytes[m_at++];
    return true;
  }
  // A text up to its NUL, which must lie within the bytes.
  bool Text(std::u16string* out) {
    std::u16string text;
    for (WORD c = 0;;) {
      if (!Word(&c)) return false;
      if (!c) break;
      text.push_back(static_cast<char16_t>(c));
    }
    *out = std::move(text);
    return true;
  }
  bool Name(plat::ui::DialogName* out) {
    WORD first = 0;
    const size_t start = m_at;
    if (!Word(&first)) return false;
    if (first == kTemplateOrdinalMark) {
      WORD ordinal = 0;
      if (!Word(&ordinal)) return false;
      *out = plat::ui::DialogName::Ordinal(ordinal);
      return true;
    }
    // The word was the text's first character or its end, not a mark, so step back and let Text
    // read it again.
    m_at = start;
    std::u16string text;
    if (!Text(&text)) return false;
    *out = plat::ui::DialogName::Text(std::move(text));
    return true;
  }
  bool Bytes(size_t count, std::vector<BYTE>* out) {
    if (m_at > m_size || m_size - m_at < count) return false;
    out->assign(m_bytes + m_at, m_bytes + m_at + count);
    m_at += count;
    return true;
  }
  bool AlignToDoubleWord() {
    // Rounds up to a multiple of four: 30 gives 33 & ~3 = 32, and 32 gives 35 & ~3 = 32. The
    // position counts from the start of the bytes, as in the writer.
    const size_t aligned = (m_at + 3) & ~size_t(3);
    if (aligned > m_size) return false;
    m_at = aligned;
    return true;
  }

 private:
  const BYTE* m_bytes;
  size_t m_size;
  size_t m_at = 0;
};

// The control count sits between the style and the position, long before the controls, so it is
// handed back to the caller. A failure can leave t partly filled.
bool TemplateReadHead(TemplateReader& r, plat::ui::DialogTemplateContents& t, WORD* count) {
  WORD version = 0, signature = 0;
  if (!r.Word(&version) || !r.Word(&signature)) return false;
  if (version != kTemplateVersion || signature != kTemplateSignature) return false;
  return r.DoubleWord(&t.helpId) && r.DoubleWord(&t.exStyle) && r.DoubleWord(&t.style) && r.Word(count) &&
         r.Short(&t.x) && r.Short(&t.y) && r.Short(&t.cx) && r.Short(&t.cy) && r.Name(&t.menu) &&
         r.Name(&t.windowClass) && r.Text(&t.title);
}

// Needs the style that TemplateReadHead has stored. Without the font bit it consumes nothing and
// succeeds, leaving the font fields at their defaults.
bool TemplateReadFont(TemplateReader& r, plat::ui::DialogTemplateContents& t) {
  if (!TemplateHasFont(t.style)) return true;
  return r.Word(&t.pointSize) && r.Word(&t.weight) && r.Byte(&t.italic) && r.Byte(&t.charset) &&
         r.Text(&t.typeface);
}

bool TemplateReadControl(TemplateReader& r, plat::ui::DialogControlTemplate& c) {
  WORD extra = 0;
  // The && chain runs left to right and stops at the first failure, so its order is the byte
  // order, and extra is known by the time Bytes uses it.
  return r.AlignToDoubleWord() && r.DoubleWord(&c.helpId) && r.DoubleWord(&c.exStyle) && r.DoubleWord(&c.style) &&
         r.Short(&c.x) && r.Short(&c.y) && r.Short(&c.cx) && r.Short(&c.cy) && r.DoubleWord(&c.id) &&
         r.Name(&c.windowClass) && r.Name(&c.title) && r.Word(&extra) && r.Bytes(extra, &c.creationData);
}

}  // namespace

namespace plat::ui {

// Gives an empty string for an atom outside the six listed.
std::u16string PredefinedControlClassName(WORD atom) {
  switch (atom) {
    case kDialogButtonAtom: return u"BUTTON";
    case kDialogEditAtom: return u"EDIT";
    case kDialogStaticAtom: return u"STATIC";
    case kDialogListBoxAtom: return u"LISTBOX";
    case kDialogScrollBarAtom: return u"SCROLLBAR";
    case kDialogComboBoxAtom: return u"COMBOBOX";
    default: return {};
  }
}

// Fills a local value and moves it to out only after the last control has been read, so a failure
// leaves out untouched. Bytes left after the last control are not an error.
bool ReadDialogTemplate(const void* bytes, size_t size, DialogTemplateContents* out) {
  if (!bytes || !out) return false;
  TemplateReader r(static_cast<const BYTE*>(bytes), size);
  DialogTemplateContents t;
  WORD count = 0;
  if (!TemplateReadHead(r, t, &count) || !TemplateReadFont(r, t)) return false;
  // Each control takes at least 24 bytes: a count the bytes cannot hold
  // fails before anything is reserved for it.
  if (size / 24 < count) return false;
  t.controls.resize(count);
  for (DialogControlTemplate& c : t.controls)
    if (!TemplateReadControl(r, c)) return false;
  *out = std::move(t);
  return true;
}

std::vector<BYTE> WriteDialogTemplate(const DialogTemplateContents& t) {
  TemplateWriter w;
  w.Word(kTemplateVersion);
  w.Word(kTemplateSignature);
  w.DoubleWord(t.helpId);
  w.DoubleWord(t.exStyle);
  w.DoubleWord(t.style);
  w.Word(static_cast<WORD>(t.controls.size()));
  w.Short(t.x);
  w.Short(t.y);
  w.Short(t.cx);
  w.Short(t.cy);
  w.Name(t.menu);
  w.Name(t.windowClass);
  w.Text(t.title);
  if (TemplateHasFont(t.style)) {
    w.Word(t.pointSize);
    w.Word(t.weight);
    w.Byte(t.italic);
    w.Byte(t.charset);
    w.Text(t.typeface);
  }
  for (const DialogControlTemplate& c : t.controls) TemplateWriteControl(w, c);
  return w.Take();
}

DialogTemplate::DialogTemplate(DWORD style, short x, short y, short cx, short cy, std::u16string caption) {
  m_contents.style = style;
  m_contents.x = x;
  m_contents.y = y;
  m_contents.cx = cx;
  m_contents.cy = cy;
  m_contents.title = std::move(caption);
}

DialogTemplate& DialogTemplate::ExStyle(DWORD exStyle) {
  m_contents.exStyle = exStyle;
  return *this;
}

DialogTemplate& DialogTemplate::HelpId(DWORD helpId) {
  m_contents.helpId = helpId;
  return *this;
}

// Sets the style bit along with the fields, since without it the writer would leave the font block
// out.
DialogTemplate& DialogTemplate::Font(WORD pointSize, std::u16string typeface, WORD weight, BYTE italic, BYTE charset) {
  m_contents.style |= DS_SETFONT;
  m_contents.pointSize = pointSize;
  m_contents.typeface = std::move(typeface);
  m_contents.weight = weight;
  m_contents.italic = italic;
  m_contents.charset = charset;
  return *this;
}

DialogTemplate& DialogTemplate::Menu(DialogName menu) {
  m_contents.menu = std::move(menu);
  return *this;
}

DialogTemplate& DialogTemplate::WindowClass(DialogName windowClass) {
  m_contents.windowClass = std::move(windowClass);
  return *this;
}

DialogTemplate& DialogTemplate::Control(DialogName windowClass, DialogName title, DWORD id, short x, short y, short cx,
                                        short cy, DWORD style, DWORD exStyle, DWORD helpId,
                                        std::vector<BYTE> creationData) {
  DialogControlTemplate c;
  c.helpId = helpId;
  c.exStyle = exStyle;
  c.style = style;
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.id = id;
  c.windowClass = std::move(windowClass);
  c.title = std::move(title);
  c.creationData = std::move(creationData);
  return Control(std::move(c));
}

// Controls are written in the order they were added here; the longer overload ends in this one
// too.
DialogTemplate& DialogTemplate::Control(DialogControlTemplate control) {
  m_contents.controls.push_back(std::move(control));
  return *this;
}

}  // namespace plat::ui
