// The dialog resource compiler's reading of our text form: lines of tokens,
// statements by their first word, flag expressions over the Windows names,
// and the checks each dialog and control must pass. Every template written
// is read back and must give what was written: the dialog is made from those
// bytes at run time, where a fault could only fail the dialog.
#include "dialogs/DialogResourceText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <set>
#include <sstream>

#include "win32/TextConv.h"

namespace {

// The value is wider than a DWORD so that both 0x80000000 as a positive number and -1 for
// IDC_STATIC can be held without confusion.
struct ResourceTextSymbol {
  const char* name;
  long long value;
};

// The names a resource file may use without defining them.
constexpr ResourceTextSymbol kResourceTextSymbols[] = {
    // window styles
    {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000LL}, {"WS_CHILD", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000}, {"WS_SIZEBOX", 0x00040000}, {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
    // extended window styles
    {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8}, {"WS_EX_ACCEPTFILES", 0x10},
    {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80}, {"WS_EX_WINDOWEDGE", 0x100},
    {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_RIGHT", 0x1000}, {"WS_EX_RTLREADING", 0x2000},
    {"WS_EX_LEFTSCROLLBAR", 0x4000}, {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000},
    {"WS_EX_APPWINDOW", 0x40000}, {"WS_EX_LAYERED", 0x80000},
    // dialog styles
    {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_3DLOOK", 0x4}, {"DS_FIXEDSYS", 0x8}, {"DS_NOFAILCREATE", 0x10},
    {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100},
    {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800}, {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
    // buttons
    {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
    {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7}, {"BS_USERBUTTON", 8},
    {"BS_AUTORADIOBUTTON", 9}, {"BS_PUSHBOX", 0xA}, {"BS_OWNERDRAW", 0xB}, {"BS_SPLITBUTTON", 0xC},
    {"BS_DEFSPLITBUTTON", 0xD}, {"BS_COMMANDLINK", 0xE}, {"BS_LEFTTEXT", 0x20}, {"BS_TEXT", 0}, {"BS_ICON", 0x40},
    {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300}, {"BS_TOP", 0x400},
    {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000}, {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    // edits
    {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_UPPERCASE", 8},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
    {"ES_NUMBER", 0x2000},
    // statics
    {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_ICON", 3}, {"SS_BLACKRECT", 4}, {"SS_GRAYRECT", 5},
    {"SS_WHITERECT", 6}, {"SS_BLACKFRAME", 7}, {"SS_GRAYFRAME", 8}, {"SS_WHITEFRAME", 9}, {"SS_SIMPLE", 0xB},
    {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD}, {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10},
    {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12}, {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100},
    {"SS_CENTERIMAGE", 0x200}, {"SS_RIGHTJUST", 0x400}, {"SS_SUNKEN", 0x1000}, {"SS_ENDELLIPSIS", 0x4000},
    {"SS_PATHELLIPSIS", 0x8000}, {"SS_WORDELLIPSIS", 0xC000},
    // list boxes, combo boxes, scroll bars
    {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
    {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
    {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000}, {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2},
    {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10}, {"CBS_OWNERDRAWVARIABLE", 0x20},
    {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80}, {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200},
    {"CBS_NOINTEGRALHEIGHT", 0x400}, {"CBS_DISABLENOSCROLL", 0x800}, {"CBS_UPPERCASE", 0x2000},
    {"CBS_LOWERCASE", 0x4000}, {"SBS_HORZ", 0}, {"SBS_VERT", 1},
    // the standard ids
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
    {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
};

// The common controls' classes, by the names Windows registers them under.
constexpr const char* kResourceTextCommonClasses[] = {
    "SysListView32",     "SysTreeView32",     "SysTabControl32",   "SysHeader32",      "SysDateTimePick32",
    "SysMonthCal32",     "SysIPAddress32",    "SysAnimate32",      "SysLink",          "msctls_progress32",
    "msctls_trackbar32", "msctls_updown32",   "msctls_hotkey32",   "msctls_statusbar32", "ToolbarWindow32",
    "ReBarWindow32",     "ComboBoxEx32",      "RichEdit20W",       "RICHEDIT50W",      "ScrollBar",
};

// Controls of these classes are written by atom, not by name; Class looks here before it considers
// any other class.
constexpr WORD kResourceTextPredefinedAtoms[] = {
    plat::ui::kDialogButtonAtom,    plat::ui::kDialogEditAtom,      plat::ui::kDialogStaticAtom,
    plat::ui::kDialogListBoxAtom,   plat::ui::kDialogScrollBarAtom, plat::ui::kDialogComboBoxAtom,
};

std::string ResourceTextUpper(std::string s) {
  // The cast keeps bytes above 0x7F from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ---- tokens

// What \r, \n, \t and \\ stand for inside a text; 0 for any other letter
// after a backslash, which then stays as written.
char ResourceTextEscape(char c) {
  switch (c) {
    case 'r': return '\r';
    case 'n': return '\n';
    case 't': return '\t';
    case '\\': return '\\';
    default: return 0;
  }
}

// The kind keeps a quoted "5" apart from the number 5. A string's text is stored without its
// quotes and with its escapes already replaced.
struct ResourceTextToken {
  enum Kind { kWord, kString, kComma, kBar } kind;
  std::string text;
};

// A line's tokens; false for a string that does not end.
bool ResourceTextTokens(const std::string& line, std::vector<ResourceTextToken>* out) {
  // Commas, bars and quotes end a word even without a space. A comment is recognised just where a
  // token could begin, so the slashes in "a//b" stay part of the word, and those within quotes
  // stay text.
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      break;
    } else if (c == ',' || c == '|') {
      out->push_back({c == ',' ? ResourceTextToken::kComma : ResourceTextToken::kBar, std::string(1, c)});
      ++i;
    } else if (c == '"') {
      std::string text;
      // A quote within the text is written twice.
      for (++i;; ++i) {
        if (i >= line.size()) return false;
        // Tested before the closing quote, or a doubled quote would end the text at its first
        // half. A backslash does not escape a quote: it stays in the text and the quote after it
        // is read as usual.
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          text.push_back('"');
          ++i;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else if (line[i] == '\\' && i + 1 < line.size() && ResourceTextEscape(line[i + 1])) {
          // The index moves on to the letter here and past it in the loop's own step, so the two
          // characters written become one.
          text.push_back(ResourceTextEscape(line[++i]));
        } else {
          text.push_back(line[i]);
        }
      }
      out->push_back({ResourceTextToken::kString, text});
    } else {
      size_t end = i;
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != ',' &&
             line[end] != '|' && line[end] != '"')
        ++end;
      out->push_back({ResourceTextToken::kWord, line.substr(i, end - i)});
      i = end;
    }
  }
  return true;
}

using ResourceTextField = std::vector<ResourceTextToken>;

// The comma-separated fields of the tokens after the statement's word.
std::vector<ResourceTextField> ResourceTextFields(const std::vector<ResourceTextToken>& tokens) {
  // "DIALOG 100, 0, 0, 200, 80" gives five fields. Two commas in a row or one at the end give an
  // empty field, which keeps the later fields in their places and lets the reader of that field
  // report it.
  std::vector<ResourceTextField> fields;
  if (tokens.size() < 2) return fields;
  fields.emplace_back();
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (tokens[i].kind == ResourceTextToken::kComma)
      fields.emplace_back();
    else
      fields.back().push_back(tokens[i]);
  }
  return fields;
}

// Reads an optional minus and then decimal or 0x digits: "0x1F" gives 1 * 16 + 15 = 31. The whole
// word must be digits, so a name makes it return false, and Term then looks the word up as a
// symbol.
bool ResourceTextNumber(const std::string& word, long long* value) {
  if (word.empty()) return false;
  size_t at = word[0] == '-' ? 1 : 0;
  // More than two characters are asked for after the sign, so a bare "0x" is not taken as
  // hexadecimal and then fails at the x.
  const bool hex = word.size() > at + 2 && word[at] == '0' && (word[at + 1] == 'x' || word[at + 1] == 'X');
  const std::string digits = word.substr(hex ? at + 2 : at);
  // Ten digits are enough for any 32-bit value in either base and keep the sum far from
  // overflowing a long long.
  if (digits.empty() || digits.size() > 10) return false;
  long long v = 0;
  for (char c : digits) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (hex && std::isxdigit(static_cast<unsigned char>(c)))
                      ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                      : -1;
    if (d < 0) return false;
    v = v * (hex ? 16 : 10) + d;
  }
  // A trailing L (Windows headers write 0x00010000L) is read as C reads it.
  *value = at ? -v : v;
  return true;
}

// ---- the compiler

class ResourceTextCompiler {
 public:
  ResourceTextCompiler(const plat::ui::detail::DialogResourceIncluder& include,
                       std::vector<plat::ui::detail::DialogResourceError>* errors)
      : m_include(include), m_errors(errors) {
    // The built-in names go into the same map as the file's own, so a #define may replace one of
    // them.
    for (const ResourceTextSymbol& s : kResourceTextSymbols) m_symbols[s.name] = s.value;
  }

  // Reads a text line by line; with definesOnly set it collects numeric #defines and passes over
  // everything else without an error. Include calls it again for a header, which is why the outer
  // file's name is saved and put back.
  void File(const std::string& text, const std::string& fileName, bool definesOnly) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    const std::string outerFile = m_file;
    m_file = fileName;
    while (std::getline(lines, line)) {
      ++number;
      m_line = number;
      // getline cuts at \n alone, so the \r of a Windows line end is removed here.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Line(line, definesOnly);
    }
    // Reported at the line of the DIALOG statement, not at the end of the text, and before m_file
    // is restored, because Error takes the file name from there.
    if (!definesOnly && m_inDialog) Error(m_dialogLine, "the dialog has no END");
    m_file = outerFile;
  }

  // Moves the dialogs out, so it is good for one call, after File has run.
  std::vector<plat::ui::detail::DialogResource> Take() { return std::move(m_dialogs); }

 private:
  void Error(int line, const std::string& message) { m_errors->push_back({m_file, line, message}); }
  void Error(const std::string& message) { Error(m_line, message); }

  void Line(const std::string& line, bool definesOnly) {
    std::vector<ResourceTextToken> tokens;
    // Included headers hold C code of all kinds, so a line that cannot be split into tokens is an
    // error just in the resource file itself.
    if (!ResourceTextTokens(line, &tokens)) {
      if (!definesOnly) Error("a text has no closing quote");
      return;
    }
    if (tokens.empty() || tokens[0].kind != ResourceTextToken::kWord) {
      if (!tokens.empty() && !definesOnly) Error("a statement begins with a word");
      return;
    }
    // Statement words match in any case; the names of symbols do not, as Term looks them up
    // exactly as written.
    const std::string word = ResourceTextUpper(tokens[0].text);
    if (word == "#DEFINE") return Define(tokens, definesOnly);
    // Everything but #define stops here for a header. Its own #include lines are not followed
    // either, so headers that include each other cannot cause endless recursion.
    if (definesOnly) return;
    if (word == "#INCLUDE") return Include(tokens);
    if (word == "CONTROLCLASS") return ControlClass(tokens);
    // Comes before the m_inDialog test because it opens a dialog; Dialog itself refuses one within
    // another.
    if (word == "DIALOG") return Dialog(tokens);
    if (!m_inDialog) return Error("\"" + tokens[0].text + "\" outside a dialog");
    if (m_inBody) return BodyLine(word, tokens);
    HeadLine(word, tokens);
  }

  // ---- file-level statements

  void Define(const std::vector<ResourceTextToken>& tokens, bool quiet) {
    long long value = 0;
    // Only numeric defines matter; others in an included header are skipped.
    if (tokens.size() < 3 || tokens[1].kind != ResourceTextToken::kWord) {
      if (!quiet) Error("#define takes a name and a value");
      return;
    }
    ResourceTextField rest(tokens.begin() + 2, tokens.end());
    // The value may use names defined further up, so the order of the lines matters. A name whose
    // value cannot be read stays undefined, and a later use of it is reported as unknown.
    if (!Expression(rest, &value, quiet)) return;
    // A second #define of a name replaces the first from this line on.
    m_symbols[tokens[1].text] = value;
  }

  void Include(const std::vector<ResourceTextToken>& tokens) {
    std::string text;
    if (tokens.size() != 2 || tokens[1].kind != ResourceTextToken::kString) return Error("#include takes a file");
    if (!m_include || !m_include(tokens[1].text, &text)) return Error("cannot read \"" + tokens[1].text + "\"");
    const int line = m_line;
    File(text, tokens[1].text, true);
    // Reading the header has left its last line number in m_line.
    m_line = line;
  }

  void ControlClass(const std::vector<ResourceTextToken>& tokens) {
    if (tokens.size() != 2 || tokens[1].kind != ResourceTextToken::kString || tokens[1].text.empty())
      return Error("CONTROLCLASS takes a class name");
    if (!WithoutNul(plat::FromUtf8(tokens[1].text))) return;
    // Kept in capitals, as Class compares names without regard to case. The declaration must come
    // before the first control that uses the class.
    m_classes.insert(ResourceTextUpper(tokens[1].text));
  }

  // ---- a dialog

  void Dialog(const std::vector<ResourceTextToken>& tokens) {
    if (m_inDialog) return Error("DIALOG within a dialog (END is missing)");
    const auto fields = ResourceTextFields(tokens);
    long long v[5] = {};
    if (fields.size() != 5) return Error("DIALOG takes an id, x, y, width and height");
    // State changes just after all five values have been read. If one is bad no dialog is opened,
    // and the lines that belong to it are then reported as outside a dialog.
    for (size_t i = 0; i < 5; ++i)
      if (!Expression(fields[i], &v[i], false)) return;
    m_inDialog = true;
    m_inBody = false;
    m_dialogLine = m_line;
    // Control ids need to be unique within one dialog; m_dialogIds is not cleared, as dialog ids
    // must be unique in the whole compilation.
    m_ids.clear();
    m_dialog = plat::ui::DialogTemplateContents{};
    // The style until a STYLE line replaces it. By the table above, the three numbers are
    // WS_POPUP, WS_CAPTION and WS_SYSMENU.
    m_dialog.style = DS_MODALFRAME | 0x80000000u | 0x00C00000u | 0x00080000u;
    // This error and the next do not stop the reading, so further mistakes in the dialog are found
    // in the same run. The truncated id does no harm, since a single error withholds all dialogs.
    if (v[0] < 1 || v[0] > 0xFFFF) Error("a dialog's id is a number from 1 to 65535");
    m_dialogId = static_cast<WORD>(v[0]);
    if (!m_dialogIds.insert(m_dialogId).second) Error("dialog id " + std::to_string(v[0]) + " is used twice");
    // The casts to short lose nothing, because Rectangle has checked the range first.
    if (Rectangle(v + 1, "the dialog's")) {
      m_dialog.x = static_cast<short>(v[1]);
      m_dialog.y = static_cast<short>(v[2]);
      m_dialog.cx = static_cast<short>(v[3]);
      m_dialog.cy = static_cast<short>(v[4]);
    }
  }

  void HeadLine(const std::string& word, const std::vector<ResourceTextToken>& tokens) {
    const auto fields = ResourceTextFields(tokens);
    long long value = 0;
    if (word == "BEGIN") {
      m_inBody = true;
    } else if (word == "CAPTION") {
      if (Text(fields, 0, &m_dialog.title) && fields.size() != 1) Error("CAPTION takes one text");
    } else if (word == "STYLE" || word == "EXSTYLE" || word == "HELPID") {
      if (fields.size() != 1) return Error(word + " takes one value");
      if (!Expression(fields[0], &value, false)) return;
      (word == "STYLE" ? m_dialog.style : word == "EXSTYLE" ? m_dialog.exStyle : m_dialog.helpId) =
          static_cast<DWORD>(value);
      // STYLE replaces the whole style and would drop the flag that an earlier FONT line set,
      // although the typeface is still there. With this line FONT and STYLE may come in either
      // order.
      if (word == "STYLE" && !m_dialog.typeface.empty()) m_dialog.style |= DS_SETFONT;
    } else if (word == "FONT") {
      Font(fields);
    } else if (word == "CLASS") {
      std::u16string name;
      if (Text(fields, 0, &name)) m_dialog.windowClass = plat::ui::DialogName::Text(name);
    } else {
      Error("\"" + tokens[0].text + "\" is no statement of a dialog's head");
    }
  }

  void Font(const std::vector<ResourceTextField>& fields) {
    // The values for fields left out: a FONT with just a size and a face gets weight 400, italic 0
    // and charset 1.
    long long size = 0, weight = 400, italic = 0, charset = 1;
    if (fields.size() < 2 || fields.size() > 5) return Error("FONT takes a size, a face and up to three values");
    if (!Expression(fields[0], &size, false) || !Text(fields, 1, &m_dialog.typeface)) return;
    if (fields.size() > 2 && !Expression(fields[2], &weight, false)) return;
    if (fields.size() > 3 && !Expression(fields[3], &italic, false)) return;
    if (fields.size() > 4 && !Expression(fields[4], &charset, false)) return;
    m_dialog.pointSize = static_cast<WORD>(size);
    m_dialog.weight = static_cast<WORD>(weight);
    m_dialog.italic = static_cast<BYTE>(italic);
    m_dialog.charset = static_cast<BYTE>(charset);
    // DS_SETFONT tells the reader of a template that font fields follow; the flag and the typeface
    // have to go together.
    m_dialog.style |= DS_SETFONT;
  }

  void BodyLine(const std::string& word, const std::vector<ResourceTextToken>& tokens) {
    if (word == "END") {
      // The dialog is closed before it is written, so a failure in WriteDialog does not make the
      // next DIALOG look nested.
      m_inDialog = m_inBody = false;
      return WriteDialog();
    }
    if (word != "CONTROL") return Error("\"" + tokens[0].text + "\" is no statement of a dialog's controls");
    Control(ResourceTextFields(tokens));
  }

  void WriteDialog() {
    std::vector<BYTE> bytes = plat::ui::WriteDialogTemplate(m_dialog);
    plat::ui::DialogTemplateContents read;
    // A value the binary form cannot hold, or one that the reader takes differently, shows up here
    // as a difference between the two structures.
    if (!plat::ui::ReadDialogTemplate(bytes.data(), bytes.size(), &read) || !(read == m_dialog))
      return Error(m_dialogLine, "dialog " + std::to_string(m_dialogId) + " does not read back as it was written");
    // The bytes are moved, so this must stay after the comparison above.
    m_dialogs.push_back({m_dialogId, std::move(bytes)});
  }

  // CONTROL text, id, class, style, x, y, width, height[, exstyle[, helpid]]
  void Control(const std::vector<ResourceTextField>& fields) {
    if (fields.size() < 8 || fields.size() > 10)
      return Error("CONTROL takes a text, an id, a class, a style, x, y, width, height and up to two values");
    plat::ui::DialogControlTemplate c;
    long long id = 0, style = 0, r[4] = {}, exStyle = 0, helpId = 0;
    // As in Windows' resource scripts, a control is a visible child unless NOT says otherwise.
    constexpr long long kVisibleChild = 0x40000000 | 0x10000000;
    // Each reader reports its own error, and the first failure ends the chain and drops the
    // control. The style starts from kVisibleChild: "NOT WS_VISIBLE | WS_TABSTOP" turns 0x50000000
    // into 0x40000000 and then 0x40010000.
    if (!Title(fields[0], &c.title) || !Expression(fields[1], &id, false) || !Class(fields[2], &c.windowClass) ||
        !Expression(fields[3], &style, false, kVisibleChild))
      return;
    for (size_t i = 0; i < 4; ++i)
      if (!Expression(fields[4 + i], &r[i], false)) return;
    if (fields.size() > 8 && !Expression(fields[8], &exStyle, false)) return;
    if (fields.size() > 9 && !Expression(fields[9], &helpId, false)) return;
    c.id = static_cast<DWORD>(id);
    c.style = static_cast<DWORD>(style);
    c.exStyle = static_cast<DWORD>(exStyle);
    c.helpId = static_cast<DWORD>(helpId);
    // An id of -1, which is IDC_STATIC, may be shared by many controls. A repeated id is reported
    // without returning, so the rectangle is still checked.
    if (id != -1 && !m_ids.insert(c.id).second) Error("control id " + std::to_string(id) + " is used twice");
    // Rectangle comes first, as WithinDialog expects values already known to be in range.
    if (!Rectangle(r, "the control's") || !WithinDialog(r)) return;
    c.x = static_cast<short>(r[0]);
    c.y = static_cast<short>(r[1]);
    c.cx = static_cast<short>(r[2]);
    c.cy = static_cast<short>(r[3]);
    m_dialog.controls.push_back(std::move(c));
  }

  // ---- fields

  bool Text(const std::vector<ResourceTextField>& fields, size_t index, std::u16string* out) {
    // The field must be exactly one quoted token; a bare word, a number or two strings side by
    // side are refused.
    if (index >= fields.size() || fields[index].size() != 1 || fields[index][0].kind != ResourceTextToken::kString) {
      Error("a text in quotes is expected");
      return false;
    }
    *out = plat::FromUtf8(fields[index][0].text);
    return WithoutNul(*out);
  }

  // A template's text ends at its first U+0000; what followed would be read
  // as the fields after it.
  bool WithoutNul(const std::u16string& text) {
    if (text.find(u'\0') == std::u16string::npos) return true;
    Error("a text must not hold U+0000");
    return false;
  }

  // A text, or a number: the resource id of the control's picture.
  bool Title(const ResourceTextField& field, plat::ui::DialogName* out) {
    // A string in quotes is a text even if it holds digits; without quotes, the field is a number
    // or a defined name and becomes an ordinal.
    if (field.size() == 1 && field[0].kind == ResourceTextToken::kString) {
      *out = plat::ui::DialogName::Text(plat::FromUtf8(field[0].text));
      return WithoutNul(out->text);
    }
    long long id = 0;
    if (!Expression(field, &id, false)) return false;
    *out = plat::ui::DialogName::Ordinal(static_cast<WORD>(id));
    return true;
  }

  bool Class(const ResourceTextField& field, plat::ui::DialogName* out) {
    // The class may be written with or without quotes, as a word and a string are both accepted.
    if (field.size() != 1 || field[0].kind == ResourceTextToken::kComma || field[0].kind == ResourceTextToken::kBar) {
      Error("a control class is expected");
      return false;
    }
    const std::string name = ResourceTextUpper(field[0].text);
    // These six win over a class of the same name declared with CONTROLCLASS. The names are
    // compared as PredefinedControlClassName gives them, with just the file's word put in
    // capitals, so they have to be in capitals themselves.
    for (WORD atom : kResourceTextPredefinedAtoms)
      if (plat::ToUtf8(plat::ui::PredefinedControlClassName(atom)) == name) {
        *out = plat::ui::DialogName::Ordinal(atom);
        return true;
      }
    const bool common = std::any_of(std::begin(kResourceTextCommonClasses), std::end(kResourceTextCommonClasses),
                                    [&](const char* known) { return ResourceTextUpper(known) == name; });
    // An unknown class is refused here because a misspelt name would otherwise be found out just
    // when the dialog is created.
    if (!common && !m_classes.count(name)) {
      Error("unknown control class \"" + field[0].text + "\" (declare a class of the program with CONTROLCLASS)");
      return false;
    }
    *out = plat::ui::DialogName::Text(plat::FromUtf8(field[0].text));
    return true;
  }

  // Names and numbers joined by "|", each perhaps after NOT (which clears its bits).
  bool Expression(const ResourceTextField& field, long long* out, bool quiet, long long initial = 0) {
    // Terms apply from left to right to the initial value, so a NOT clears what came before it: "1
    // | NOT 1" gives 0, while "NOT 1 | 1" gives 1.
    long long value = initial;
    bool expectTerm = true, negate = false;
    for (const ResourceTextToken& t : field) {
      if (!expectTerm) {
        // Two terms without a bar between them end here. This also makes a #define fail if its
        // value is a longer C expression.
        if (t.kind != ResourceTextToken::kBar) return Fail(quiet, "\"|\" is expected before \"" + t.text + "\"");
        expectTerm = true;
        continue;
      }
      if (t.kind != ResourceTextToken::kWord) return Fail(quiet, "a name or a number is expected");
      // A second NOT in a row is not taken as an operator; it goes on to Term and is looked up as
      // a name.
      if (ResourceTextUpper(t.text) == "NOT" && !negate) {
        negate = true;
        continue;
      }
      long long term = 0;
      if (!Term(t.text, &term)) return Fail(quiet, "unknown name \"" + t.text + "\"");
      value = negate ? (value & ~term) : (value | term);
      negate = false;
      expectTerm = false;
    }
    // Catches an empty field as well as one that ends in "|" or NOT.
    if (expectTerm) return Fail(quiet, "a value is missing");
    // Only "|" joins terms, so a lone negative number stays negative.
    *out = field.size() == 1 && !initial ? value : static_cast<long long>(static_cast<DWORD>(value));
    return true;
  }

  bool Term(std::string word, long long* out) {
    // The suffix is cut just from words that begin with a digit: "0x00010000L" becomes 65536,
    // while a name such as ID_LABEL keeps its last letter.
    if (word.size() > 1 && (word.back() == 'L' || word.back() == 'l') && std::isdigit(static_cast<unsigned char>(word[0])))
      word.pop_back();
    if (ResourceTextNumber(word, out)) return true;
    auto it = m_symbols.find(word);
    if (it == m_symbols.end()) return false;
    *out = it->second;
    return true;
  }

  // Returns false so that callers can report and give up in one statement; quiet keeps back the
  // message for #defines in included headers.
  bool Fail(bool quiet, const std::string& message) {
    if (!quiet) Error(message);
    return false;
  }

  // x, y, width, height: each within a short, the size not negative.
  bool Rectangle(const long long* r, const std::string& whose) {
    const auto fits = [](long long v) { return v >= SHRT_MIN && v <= SHRT_MAX; };
    // The far edges are checked too: x = 32000 and width = 1000 each fit a short, but their sum
    // 33000 does not. The sums are made in long long and cannot overflow with the numbers that
    // ResourceTextNumber lets through.
    if (!fits(r[0]) || !fits(r[1]) || !fits(r[2]) || !fits(r[3]) || !fits(r[0] + r[2]) || !fits(r[1] + r[3])) {
      Error("bad rectangle: " + whose + " values must lie within -32768 to 32767");
      return false;
    }
    if (r[2] < 0 || r[3] < 0) {
      Error("bad rectangle: " + whose + " width and height must not be negative");
      return false;
    }
    return true;
  }

  // Accepts a control that overlaps or just touches the dialog, and does not ask that it lie
  // wholly inside. In a dialog 200 wide, x = 199 passes and x = 200 fails; x = -10 with width 10
  // ends at 0 and passes.
  bool WithinDialog(const long long* r) {
    if (r[0] < m_dialog.cx && r[1] < m_dialog.cy && r[0] + r[2] >= 0 && r[1] + r[3] >= 0) return true;
    Error("bad rectangle: the control lies outside the dialog");
    return false;
  }

  // Held by reference, so the includer must live as long as the compiler object; the error list is
  // likewise the caller's.
  const plat::ui::detail::DialogResourceIncluder& m_include;
  std::vector<plat::ui::detail::DialogResourceError>* m_errors;
  std::map<std::string, long long> m_symbols;
  std::set<std::string> m_classes;
  std::set<WORD> m_dialogIds;
  std::vector<plat::ui::detail::DialogResource> m_dialogs;
  std::string m_file;
  int m_line = 0;
  // These two flags are the reader's state: outside a dialog both are false, in its head just this
  // one is set, and between BEGIN and END both are.
  bool m_inDialog = false;
  bool m_inBody = false;
  int m_dialogLine = 0;
  WORD m_dialogId = 0;
  std::set<DWORD> m_ids;
  plat::ui::DialogTemplateContents m_dialog;
};

}  // namespace

namespace plat::ui::detail {

// Gives the form "file:line: message", for example "a.txt:12: a value is missing".
std::string DialogResourceError::Text() const { return file + ":" + std::to_string(line) + ": " + message; }

bool CompileDialogResources(const std::string& text, const std::string& fileName, const DialogResourceIncluder& include,
                            std::vector<DialogResource>* dialogs, std::vector<DialogResourceError>* errors) {
  std::vector<DialogResourceError> found;
  ResourceTextCompiler compiler(include, &found);
  compiler.File(text, fileName, false);
  // The caller's list is replaced even when nothing was found, so errors from an earlier call do
  // not linger.
  if (errors) *errors = found;
  // One error anywhere holds back all dialogs of the file, and the caller's list of dialogs is
  // then left as it was.
  if (!found.empty()) return false;
  if (dialogs) *dialogs = compiler.Take();
  return true;
}

}  // namespace plat::ui::detail
