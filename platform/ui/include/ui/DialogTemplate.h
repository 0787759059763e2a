#pragma once
// Dialog templates in Windows' extended layout (DLGTEMPLATEEX followed by
// one DLGITEMTEMPLATEEX per control): little-endian words and double words,
// UTF-16 texts ending in a NUL, a name field either a text or 0xFFFF and an
// ordinal, each control aligned to 4 bytes. Templates are data: programs
// keep them in resource files of our own text form, which the build compiles
// with this builder into RT_DIALOG resources of the module (tools/dialogs).
//
// The reader never reads past the bytes it is given: a count, a text or
// creation data that runs past them makes it fail, and nothing read is
// used. Only the extended layout is read (the builder and the tool write
// no other); a classic DLGTEMPLATE is refused as not of the layout.
#include <cstddef>
#include <string>
#include <vector>

#include "ui/Export.h"
#include "win32/Resource.h"
#include "win32/WinTypes.h"

#define RT_DIALOG MAKEINTRESOURCEW(5)

// Dialog styles (the low word of a dialog's style).
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The head of a template in the classic layout, as Windows declares it
// (18 bytes, packed to words); the extended layout is told apart by its
// first two words, 1 and 0xFFFF. Pointers to templates travel as this type.
#pragma pack(push, 2)
typedef struct {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x;
  short y;
  short cx;
  short cy;
} DLGTEMPLATE;
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18);
typedef DLGTEMPLATE* LPDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

namespace plat::ui {

// A name field: an ordinal (a predefined control class's atom, a resource
// id) or a text. Empty text and not an ordinal: the field is absent.
struct DialogName {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string text;

  static DialogName Ordinal(WORD value) { return DialogName{true, value, {}}; }
  static DialogName Text(std::u16string value) { return DialogName{false, 0, std::move(value)}; }
  bool operator==(const DialogName&) const = default;
};

// The atoms of the predefined control classes in a control's class field.
inline constexpr WORD kDialogButtonAtom = 0x0080;
inline constexpr WORD kDialogEditAtom = 0x0081;
inline constexpr WORD kDialogStaticAtom = 0x0082;
inline constexpr WORD kDialogListBoxAtom = 0x0083;
inline constexpr WORD kDialogScrollBarAtom = 0x0084;
inline constexpr WORD kDialogComboBoxAtom = 0x0085;
// The class name an atom stands for ("BUTTON" ...); empty for another value.
UIP_API std::u16string PredefinedControlClassName(WORD atom);

// One control. The rectangle is in dialog units.
struct DialogControlTemplate {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  DWORD id = 0;
  DialogName windowClass;
  DialogName title;
  std::vector<BYTE> creationData;
  bool operator==(const DialogControlTemplate&) const = default;
};

// A whole template. The font fields are present in the bytes only when the
// style has DS_SETFONT (or DS_SHELLFONT).
struct DialogTemplateContents {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  DialogName menu;
  DialogName windowClass;
  std::u16string title;
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string typeface;
  std::vector<DialogControlTemplate> controls;
  bool operator==(const DialogTemplateContents&) const = default;
};

// Reads the extended layout from size bytes at bytes. False (and *out left
// alone) when a field, a text, a control or its creation data runs past the
// end, or the bytes are not of the extended layout.
UIP_API bool ReadDialogTemplate(const void* bytes, size_t size, DialogTemplateContents* out);
// The extended layout's bytes of the contents.
UIP_API std::vector<BYTE> WriteDialogTemplate(const DialogTemplateContents& contents);

// The builder: a dialog's fields, then its controls in tab order.
class UIP_API DialogTemplate {
 public:
  // The dialog's style, rectangle (dialog units) and caption.
  DialogTemplate(DWORD style, short x, short y, short cx, short cy, std::u16string caption = {});

  DialogTemplate& ExStyle(DWORD exStyle);
  DialogTemplate& HelpId(DWORD helpId);
  // The dialog's font; adds DS_SETFONT to the style.
  DialogTemplate& Font(WORD pointSize, std::u16string typeface, WORD weight = 400, BYTE italic = 0,
                       BYTE charset = 1);
  DialogTemplate& Menu(DialogName menu);
  DialogTemplate& WindowClass(DialogName windowClass);
  // A control of a class and a title (text or resource id), its id, its
  // rectangle in dialog units and its styles (WS_CHILD is the dialog's to
  // add when it makes the control).
  DialogTemplate& Control(DialogName windowClass, DialogName title, DWORD id, short x, short y, short cx, short cy,
                          DWORD style, DWORD exStyle = 0, DWORD helpId = 0, std::vector<BYTE> creationData = {});
  DialogTemplate& Control(DialogControlTemplate control);

  const DialogTemplateContents& Contents() const { return m_contents; }
  std::vector<BYTE> Bytes() const { return WriteDialogTemplate(m_contents); }

 private:
  DialogTemplateContents m_contents;
};

}  // namespace plat::ui
