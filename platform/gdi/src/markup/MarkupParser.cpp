// The markup parser: the text goes through the XML layer (no DTD, no
// entities, no network), then each element of the language becomes an
// element of the tree with the attributes its kind has. Anything else, an
// element or attribute the language lacks, a value that is not of its
// kind, loose text where only elements may stand, nesting past 64 levels,
// fails the whole text.
#include <cstdio>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "com/ComError.h"
#include "gdi/GdiPlus.h"
#include "markup/MarkupTree.h"
#include "win32/TextConv.h"
#include "xml/XmlDom.h"

namespace plat::gdi::markup {

namespace {

// Turns a markup text into a tree of elements, or into null and one reason. ParseMarkup loads the
// text as XML and gives the document's root to a TreeBuilder made for that text alone. The builder
// then walks down the nodes: Element makes an object with its kind's defaults, lays style and
// attributes over it, and reads its content. Attributes, style setters and hover setters go
// through one rule table, so a value means the same in all three places. Brushes and styles
// collect in the builder's maps as they are met, so a resource has to stand before the elements
// that name it. A failure returns false or null up the call chain, and the first reason noted is
// the one reported.
constexpr int kParserMaxDepth = 64;
// Counted in UTF-16 units, so 1 << 20 is 1,048,576 of them. ParseMarkup refuses a greater size
// before the XML layer sees the text.
constexpr size_t kParserMaxText = 1 << 20;

struct ParserKindName {
  const char16_t* name;
  Kind kind;
};

// The names are compared exactly, case included, unlike the values that go through ParserChoice.
// Element looks tags up here, PropertyElement the part before the dot, and StyleElement the
// TargetType. A new kind needs an entry here, a place in the masks below for the attributes it
// takes, and a limit in Adopt if it holds children.
constexpr ParserKindName kParserKinds[] = {
    {u"TextBlock", Kind::TextBlock}, {u"Border", Kind::Border},     {u"StackPanel", Kind::StackPanel}, {u"WrapPanel", Kind::WrapPanel},
    {u"Grid", Kind::Grid},           {u"Page", Kind::Page},         {u"ScrollViewer", Kind::ScrollViewer},
    {u"Image", Kind::Image},         {u"Rectangle", Kind::Rectangle}, {u"CheckBox", Kind::CheckBox}, {u"Button", Kind::Button},
    {u"Run", Kind::Run},             {u"Span", Kind::Span},         {u"Bold", Kind::Bold},
    {u"Italic", Kind::Italic},       {u"Underline", Kind::Underline}, {u"Hyperlink", Kind::Hyperlink},
    {u"LineBreak", Kind::LineBreak},
};

// The kind's number is the bit's position, so the enumerators must stay below 32; a larger one
// would shift past the width of the mask, which is undefined.
constexpr uint32_t ParserBit(Kind k) { return 1u << static_cast<int>(k); }
// LineBreak is left out on purpose of the masks built from this one: it has no font, background or
// decoration. It joins only kParserInput, so it still takes a name, a tag, a tooltip, a cursor and
// the mouse handlers.
constexpr uint32_t kParserInlines = ParserBit(Kind::Run) | ParserBit(Kind::Span) | ParserBit(Kind::Bold) |
                                    ParserBit(Kind::Italic) | ParserBit(Kind::Underline) |
                                    ParserBit(Kind::Hyperlink);
constexpr uint32_t kParserElements = ParserBit(Kind::TextBlock) | ParserBit(Kind::Border) |
                                     ParserBit(Kind::StackPanel) | ParserBit(Kind::WrapPanel) | ParserBit(Kind::Grid) | ParserBit(Kind::Page) |
                                     ParserBit(Kind::ScrollViewer) | ParserBit(Kind::Image) |
                                     ParserBit(Kind::Rectangle) | ParserBit(Kind::CheckBox) | ParserBit(Kind::Button);
constexpr uint32_t kParserInput = kParserElements | kParserInlines | ParserBit(Kind::LineBreak);
constexpr uint32_t kParserFonts =
    ParserBit(Kind::TextBlock) | ParserBit(Kind::CheckBox) | ParserBit(Kind::Button) | ParserBit(Kind::Page) |
    kParserInlines;
constexpr uint32_t kParserBackground = ParserBit(Kind::TextBlock) | ParserBit(Kind::Border) |
                                       ParserBit(Kind::StackPanel) | ParserBit(Kind::WrapPanel) | ParserBit(Kind::Grid) | ParserBit(Kind::Page) |
                                       ParserBit(Kind::ScrollViewer) | ParserBit(Kind::CheckBox) |
                                       ParserBit(Kind::Button) | kParserInlines;
constexpr uint32_t kParserPadding =
    ParserBit(Kind::TextBlock) | ParserBit(Kind::Border) | ParserBit(Kind::Page) | ParserBit(Kind::CheckBox) |
    ParserBit(Kind::Button);
// A button's face and frame take the border's attributes.
constexpr uint32_t kParserFramed = ParserBit(Kind::Border) | ParserBit(Kind::Button);

// A value of a closed set of names, matched without regard to case.
template <typename T>
bool ParserChoice(std::u16string_view value, std::initializer_list<std::pair<const char16_t*, T>> names, T& out) {
  // T comes from the type of out, since the braced list takes no part in the deduction, so the
  // values listed must convert to the field's own type. On no match out keeps what it had, which
  // lets callers pass an element's field directly and keep its default or its style's value.
  value = TrimBlank(value);
  for (const auto& [name, v] : names) {
    if (SameNoCase(value, name)) {
      out = v;
      return true;
    }
  }
  return false;
}

// Both axes share one Align: Left and Top become Start, Right and Bottom become End. The axis
// still decides which words are accepted, so "Top" as a horizontal alignment matches nothing and
// fails.
bool ParserAlign(std::u16string_view v, bool horizontal, Align& out) {
  if (horizontal) {
    return ParserChoice(v, {{u"Stretch", Align::Stretch}, {u"Left", Align::Start}, {u"Center", Align::Center},
                            {u"Right", Align::End}}, out);
  }
  return ParserChoice(v, {{u"Stretch", Align::Stretch}, {u"Top", Align::Start}, {u"Center", Align::Center},
                          {u"Bottom", Align::End}}, out);
}

// Names only: a numeric weight such as "700" matches no entry and is refused. Synonyms share a
// number, for example SemiBold and DemiBold are both 600.
bool ParserWeight(std::u16string_view v, int& out) {
  return ParserChoice(v, {{u"Thin", 100}, {u"ExtraLight", 200}, {u"Light", 300}, {u"Normal", 400},
                          {u"Regular", 400}, {u"Medium", 500}, {u"SemiBold", 600}, {u"DemiBold", 600},
                          {u"Bold", 700}, {u"ExtraBold", 800}, {u"Black", 900}, {u"Heavy", 900}}, out);
}

// "Underline", "Strikethrough", both separated by a comma, or none ("" or "None").
bool ParserDecorations(std::u16string_view v, ElementProperties& d) {
  bool underline = false, strike = false;
  v = TrimBlank(v);
  // Each round takes the part before the first comma. "Underline, Strikethrough" gives "Underline"
  // and leaves " Strikethrough", which is trimmed in the next round; with no comma left the rest
  // becomes empty and the loop ends. An empty part between two commas is none of the three names
  // and fails the value.
  while (!v.empty()) {
    const size_t comma = v.find(u',');
    const std::u16string_view one = TrimBlank(v.substr(0, comma));
    if (SameNoCase(one, u"Underline")) {
      underline = true;
    } else if (SameNoCase(one, u"Strikethrough")) {
      strike = true;
    } else if (!SameNoCase(one, u"None")) {
      return false;
    }
    v = comma == std::u16string_view::npos ? std::u16string_view() : v.substr(comma + 1);
  }
  // Both flags are written, even when neither word was found. That is how "None" or an empty value
  // takes away the underline that Make gives a hyperlink, or one set by a style. They are written
  // after the loop so that a bad word leaves the element as it was.
  d.underline = underline;
  d.strikethrough = strike;
  return true;
}

bool ParserInt(std::u16string_view v, int low, int& out) {
  double d = 0;
  // The comparison with floor refuses fractions, and NaN too, since NaN differs from itself. The
  // range check comes before the cast, because converting a double that an int can't hold is
  // undefined. So "3" gives 3, while "2.5" and "10001" fail.
  if (!ParseNumber(v, d) || d != std::floor(d) || d < low || d > 10000) return false;
  out = static_cast<int>(d);
  return true;
}

// A picture by number in the image manager, a local file ("file://" and a
// path with forward slashes; one that cannot be read shows nothing), or
// none (empty).
bool ParserSource(std::u16string_view v, ElementProperties& d) {
  v = TrimBlank(v);
  if (v.empty()) return true;
  int id = 0;
  // A number is tried first, so a value such as "12" is a picture's id and not a path. Ids share
  // ParserInt's upper bound of 10000.
  if (ParserInt(v, 0, id)) {
    d.source = static_cast<UINT>(id);
    return true;
  }
  if (v.size() <= 7 || !SameNoCase(v.substr(0, 7), u"file://")) return false;
  std::u16string path(v.substr(7));
  if (path.size() > 3 && path[0] == u'/' && path[2] == u':') path.erase(0, 1);  // file:///C:/...
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  d.picture = LoadPicture(path);
  return true;
}

// The installed family for a family name (Windows faces map onto Debian's fonts).
std::string ParserFamily(std::u16string_view v) {
  const CString name(std::u16string(TrimBlank(v)).c_str());
  Gdiplus::FontFamily family(name.GetString());
  std::string installed = family.InstalledName();
  // A name with no installed counterpart falls back to the family found for DejaVu Sans, so an
  // unknown font does not fail the text; only a blank name does, and the FontFamily rule refuses
  // that before calling here.
  return installed.empty() ? Gdiplus::FontFamily(u"DejaVu Sans").InstalledName() : installed;
}

void ParserLogOnce(std::u16string_view text, const CString& reason) {
  // Shared by all parses in the process, hence the mutex. The set holds hashes and not the texts
  // themselves, which keeps an entry small; a second text with an equal hash would go unlogged,
  // which costs no more than a line of output.
  static std::mutex lock;
  static std::unordered_set<size_t> logged;
  const size_t key = std::hash<std::u16string_view>()(text);
  {
    // The lock covers the set alone and is released before the conversion and the print, so a slow
    // stderr does not hold up other threads at this point.
    std::lock_guard guard(lock);
    // Bounded: a program that makes endless distinct broken texts logs the
    // first thousands, not a growing set.
    if (logged.size() >= 4096 || !logged.insert(key).second) return;
  }
  std::fprintf(stderr, "A markup text was not parsed: %s\n", plat::ToUtf8(reason.view()).c_str());
}

}  // namespace

// A style's setters as attribute names and values, applied as attributes are.
struct StyleDefinition {
  // The setters stay plain text until an element uses the style. A bad property name or value in a
  // style therefore fails the text when an element takes that style, and a resource named in a
  // setter is looked up at that moment, not where the style is written.
  Kind target = Kind::TextBlock;
  std::vector<std::pair<std::u16string, std::u16string>> setters, hoverSetters;
};

// Holds the state of one parse: the resources and styles met so far and the first error. It is
// made anew for each text, so keys do not carry over from one text to the next. Elements under
// construction are held by unique_ptr, which frees a half-built subtree when a step fails or
// throws.
class TreeBuilder {
 public:
  TreeBuilder(CXTPMarkupContext* context, double scale) : m_context(context), m_scale(scale) {}

  CXTPMarkupUIElement* Build(IXMLDOMElement* root) {
    // The root counts as level 1, so an element at level 64 is accepted and one at level 65 is
    // refused.
    auto element = Element(root, nullptr, 1);
    if (!element) return nullptr;
    // This test has to stand before the cast below. Make creates inline kinds as another class,
    // and static_cast checks nothing at run time.
    if (IsInline(DataOf(element.get()).kind)) return Fail(u"The text's root is an inline element"), nullptr;
    // From here the caller owns the tree through the raw pointer.
    return static_cast<CXTPMarkupUIElement*>(element.release());
  }
  const CString& Error() const { return m_error; }

 private:
  // Returns false so that a bool method can end with "return Fail(...)"; methods that return a
  // pointer use the comma form "Fail(...), nullptr". A reason already noted is kept, because the
  // innermost step reports first and knows most, while its callers often add a more general reason
  // on the way out.
  bool Fail(const std::u16string& reason) {
    if (m_error.IsEmpty()) m_error = CString(reason.c_str());
    return false;
  }

  std::unique_ptr<CXTPMarkupInputElement> Make(Kind kind) {
    auto data = std::make_unique<ElementData>();
    data->kind = kind;
    data->context = m_context;
    // Taken before data is moved into the element, since data is null after the move. The kind's
    // defaults below are written through this pointer.
    ElementData* raw = data.get();
    std::unique_ptr<CXTPMarkupInputElement> element;
    switch (kind) {
      case Kind::TextBlock: element.reset(new CXTPMarkupTextBlock(std::move(data))); break;
      case Kind::ScrollViewer: element.reset(new CXTPMarkupScrollViewer(std::move(data))); break;
      case Kind::CheckBox: element.reset(new CXTPMarkupCheckBox(std::move(data))); break;
      case Kind::Hyperlink: element.reset(new CXTPMarkupHyperlink(std::move(data))); break;
      case Kind::Button: element.reset(new CXTPMarkupButton(std::move(data))); break;
      default:
        if (IsInline(kind)) {
          element.reset(new CXTPMarkupInline(std::move(data)));
        } else {
          element.reset(new CXTPMarkupUIElement(std::move(data)));
        }
    }
    // The way back from the data to its object. Element and Text read it to set the parent of a
    // child.
    raw->self = element.get();
    if (kind == Kind::Hyperlink) {
      // A hyperlink reads as one: underlined, in the link colour, with the hand.
      raw->underline = true;
      raw->foreground = Brush{Brush::Type::Solid, 0xFF0000FF, 0, 0, 0, 1, {}};
      raw->handCursor = true;
    }
    if (kind == Kind::Button) {
      // A button reads as one: a light face in a grey frame, its content a little inside.
      raw->background = Brush{Brush::Type::Solid, 0xFFE1E1E1, 0, 0, 0, 1, {}};
      raw->borderBrush = Brush{Brush::Type::Solid, 0xFFADADAD, 0, 0, 0, 1, {}};
      raw->borderThickness = Thickness{1, 1, 1, 1};
      // These numbers do not pass through ParseThickness, which takes the scale for values written
      // in the text, so the scale is applied here. At a scale of 1.5 the padding becomes 6 at the
      // sides and 1.5 above and below.
      raw->padding = Thickness{4 * m_scale, 1 * m_scale, 4 * m_scale, 1 * m_scale};
    }
    if (kind == Kind::Bold) raw->fontWeight = 700;
    if (kind == Kind::Italic) raw->italic = true;
    if (kind == Kind::Underline) raw->underline = true;
    // With Stretch and no size of its own, ArrangeElement gives the viewer the slot's space and
    // not its desired size. Being a default, it gives way to an alignment set by a style or an
    // attribute.
    if (kind == Kind::ScrollViewer) raw->vertical = raw->horizontal = Align::Stretch;
    return element;
  }

  std::unique_ptr<CXTPMarkupInputElement> Element(IXMLDOMNode* node, ElementData* parent, int depth) {
    // The walk is recursive, so this bound also limits how much stack a deeply nested text can
    // use.
    if (depth > kParserMaxDepth) return Fail(u"The text nests elements deeper than 64 levels"), nullptr;
    const CString name = node->GetbaseName();
    const ParserKindName* found = nullptr;
    for (const auto& k : kParserKinds) {
      if (name == k.name) found = &k;
    }
    if (!found) return Fail(u"Unknown element '" + std::u16string(name.view()) + u"'"), nullptr;
    auto element = Make(found->kind);
    ElementData& e = DataOf(element.get());
    e.parent = parent ? parent->self : nullptr;
    // Attributes go first, and this has a visible effect: a page's own attributes are resolved
    // before its Page.Resources child is read, so they can't name a resource defined inside it.
    // The short circuit also stops at the first failure, and the local unique_ptr then drops the
    // element with the children it already has.
    if (!Attributes(e, node) || !Children(e, node, depth)) return nullptr;
    return element;
  }

  // The element's style (its kind's default style, else the one its Style
  // names) first, then its own attributes over it, then the style's
  // setters for while the pointer is over it onto a copy.
  bool Attributes(ElementData& e, IXMLDOMNode* node) {
    // Read once: each item of the map is a node of its own to make.
    IXMLDOMNamedNodeMapPtr map = node->Getattributes();
    // The map is null for a node that has no attributes to give, which counts as zero.
    const LONG n = map ? map->Getlength() : 0;
    std::vector<std::pair<CString, CString>> read;
    read.reserve(static_cast<size_t>(n));
    for (LONG i = 0; i < n; ++i) {
      IXMLDOMNodePtr attribute = map->Getitem(i);
      read.emplace_back(attribute->GetnodeName(), static_cast<CString>(attribute->GetnodeValue()));
    }
    const StyleDefinition* style = nullptr;
    // The pointer leads into a map node. Nothing is added to the style maps while attributes are
    // read, and std::map keeps its nodes in place in any case, so it stays valid to the end of
    // this method.
    if (const auto it = m_defaultStyles.find(e.kind); it != m_defaultStyles.end()) style = &it->second;
    for (const auto& [name, value] : read) {
      // A named style replaces the default style and is not laid over it: a TextBlock that names a
      // style gets none of the setters of the default TextBlock style.
      if (name == u"Style" && !(style = NamedStyle(value.view()))) return false;
    }
    // The target is compared before a setter runs, so a style for another kind changes nothing.
    // When a setter itself fails, Attribute has already noted the exact reason, and the general
    // one below does not replace it.
    if (style && (style->target != e.kind || !Setters(e.kind, e, style->setters))) {
      return Fail(u"A style of another kind of element");
    }
    for (const auto& [name, value] : read) {
      // Namespace declarations arrive as ordinary attributes and mean nothing to the element, and
      // Style was dealt with above; without this line the rule table would refuse them as unknown.
      if (name == u"xmlns" || name.Left(6) == u"xmlns:" || name == u"Style") continue;
      if (!Attribute(e.kind, e, name.view(), value.view())) return false;
    }
    if (style && !style->hoverSetters.empty()) {
      // Copied after the element's own attributes, so the hover state differs from the normal one
      // just in what the trigger sets, and a hover setter wins over an attribute written on the
      // element. The cast narrows the copy to the properties, leaving out the members ElementData
      // adds to them.
      e.hover = std::make_unique<ElementProperties>(static_cast<const ElementProperties&>(e));
      if (!Setters(e.kind, *e.hover, style->hoverSetters)) return false;
    }
    return true;
  }

  bool Setters(Kind kind, ElementProperties& target, const std::vector<std::pair<std::u16string, std::u16string>>& setters) {
    for (const auto& [name, value] : setters) {
      if (!Attribute(kind, target, name, value)) return false;
    }
    return true;
  }

  const StyleDefinition* NamedStyle(std::u16string_view v) {
    v = TrimBlank(v);
    constexpr std::u16string_view kStatic = u"{StaticResource ";
    // The prefix match comes before the look at v.back(), which would be undefined on an empty
    // view. For "{StaticResource Big}", 20 characters with a prefix of 16, the key is the 20 - 16
    // - 1 = 3 characters from index 16, "Big".
    if (v.substr(0, kStatic.size()) != kStatic || v.back() != u'}') {
      return Fail(u"A style is named as a static resource"), nullptr;
    }
    const std::u16string key(TrimBlank(v.substr(kStatic.size(), v.size() - kStatic.size() - 1)));
    const auto it = m_styles.find(key);
    if (it == m_styles.end()) return Fail(u"No style '" + key + u"'"), nullptr;
    return &it->second;
  }

  bool BrushValue(std::u16string_view v, std::optional<Brush>& out) {
    v = TrimBlank(v);
    constexpr std::u16string_view kStatic = u"{StaticResource ";
    if (v.substr(0, kStatic.size()) == kStatic && v.back() == u'}') {
      const std::u16string key(TrimBlank(v.substr(kStatic.size(), v.size() - kStatic.size() - 1)));
      const auto it = m_resources.find(key);
      if (it == m_resources.end()) return Fail(u"No resource '" + key + u"'");
      // The brush is copied into the element. A later resource with the same key does not change
      // elements that were built before it.
      out = it->second;
      return true;
    }
    Brush b;
    // Returns without a reason of its own, since Attribute knows the name of the attribute and
    // writes the message. An unknown key, in contrast, is reported above, and that reason is the
    // one kept.
    if (!ParseColor(v, b.argb)) return false;
    out = b;
    return true;
  }

  bool Handler(std::u16string_view v, std::u16string& out) {
    // Just the trimmed name is stored. Whether something answers to it is not checked while
    // parsing, but a blank name is refused.
    out = std::u16string(TrimBlank(v));
    return !out.empty();
  }

  // One attribute onto the element; false (with the reason kept) when the
  // element's kind has no such attribute or the value is not of its kind.
  bool Attribute(Kind kind, ElementProperties& e, std::u16string_view name, std::u16string_view v) {
    struct Rule {
      const char16_t* name;
      uint32_t kinds;
      std::function<bool(TreeBuilder&, ElementProperties&, std::u16string_view)> apply;
    };
    // Built once, on first use, and shared by all builders. That is why the functions take the
    // builder as a parameter and capture nothing: a captured builder would be gone by the next
    // parse. The Min and Max rules also refuse NaN, which in Width and Height stands for no size
    // of its own and would give the layout's clamps a bound that compares with nothing.
    static const std::vector<Rule> rules = {
        {u"Margin", kParserElements, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseThickness(v, b.m_scale, d.margin); }},
        {u"Padding", kParserPadding, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseThickness(v, b.m_scale, d.padding); }},
        {u"BorderThickness", kParserFramed, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseThickness(v, b.m_scale, d.borderThickness); }},
        {u"CornerRadius", ParserBit(Kind::Border), [](TreeBuilder& b, ElementProperties& d, auto v) {
           Thickness t;
           if (!ParseThickness(v, b.m_scale, t)) return false;
           // A border has one radius for its corners. The value is read as a thickness, its left
           // part is kept and the others are dropped after they have been checked.
           d.cornerRadius = t.left;
           return true;
         }},
        {u"Background", kParserBackground, [](TreeBuilder& b, ElementProperties& d, auto v) { return b.BrushValue(v, d.background); }},
        {u"Foreground", kParserFonts, [](TreeBuilder& b, ElementProperties& d, auto v) { return b.BrushValue(v, d.foreground); }},
        {u"BorderBrush", kParserFramed, [](TreeBuilder& b, ElementProperties& d, auto v) { return b.BrushValue(v, d.borderBrush); }},
        {u"Fill", ParserBit(Kind::Rectangle), [](TreeBuilder& b, ElementProperties& d, auto v) { return b.BrushValue(v, d.fill); }},
        {u"FontSize", kParserFonts, [](TreeBuilder& b, ElementProperties& d, auto v) {
           double px = 0;
           // Parsed into a local first, so a refused value leaves the size set by the default or
           // the style.
           if (!ParseFontSize(v, b.m_scale, px)) return false;
           d.fontSize = px;
           return true;
         }},
        {u"FontWeight", kParserFonts, [](TreeBuilder&, ElementProperties& d, auto v) {
           int w = 400;
           if (!ParserWeight(v, w)) return false;
           d.fontWeight = w;
           return true;
         }},
        {u"FontStyle", kParserFonts, [](TreeBuilder&, ElementProperties& d, auto v) {
           bool italic = false;
           if (!ParserChoice(v, {{u"Normal", false}, {u"Italic", true}, {u"Oblique", true}}, italic)) return false;
           d.italic = italic;
           return true;
         }},
        {u"FontFamily", kParserFonts, [](TreeBuilder&, ElementProperties& d, auto v) {
           // Without this test a blank name would quietly become the fallback family in
           // ParserFamily.
           if (TrimBlank(v).empty()) return false;
           d.fontFamily = ParserFamily(v);
           return true;
         }},
        {u"TextWrapping", ParserBit(Kind::TextBlock), [](TreeBuilder&, ElementProperties& d, auto v) {
           // There is one flag for wrapping, so WrapWithOverflow acts as Wrap. TextTrimming below
           // does the same with its two ellipsis modes.
           return ParserChoice(v, {{u"Wrap", true}, {u"NoWrap", false}, {u"WrapWithOverflow", true}}, d.wrap);
         }},
        {u"TextTrimming", ParserBit(Kind::TextBlock), [](TreeBuilder&, ElementProperties& d, auto v) {
           return ParserChoice(v, {{u"None", false}, {u"CharacterEllipsis", true}, {u"WordEllipsis", true}}, d.trimming);
         }},
        {u"TextDecorations", ParserBit(Kind::TextBlock) | kParserInlines, [](TreeBuilder&, ElementProperties& d, auto v) {
           return ParserDecorations(v, d);
         }},
        {u"BaselineAlignment", kParserInlines, [](TreeBuilder&, ElementProperties& d, auto v) {
           Baseline b = Baseline::Base;
           if (!ParserChoice(v, {{u"Baseline", Baseline::Base}, {u"Subscript", Baseline::Subscript},
                                 {u"Superscript", Baseline::Superscript}}, b)) return false;
           d.baseline = b;
           return true;
         }},
        {u"Stretch", ParserBit(Kind::Image), [](TreeBuilder&, ElementProperties& d, auto v) {
           // Just None is told apart. LayoutMeasureImage then returns the picture's natural size,
           // while the other three modes share one path that keeps the proportions and shrinks to
           // the maximum size.
           return ParserChoice(v, {{u"None", true}, {u"Uniform", false}, {u"Fill", false}, {u"UniformToFill", false}},
                               d.stretchNone);
         }},
        {u"TextAlignment", ParserBit(Kind::TextBlock), [](TreeBuilder&, ElementProperties& d, auto v) {
           // Justify is accepted so that a text using it still parses, but it is laid out as left
           // aligned.
           return ParserChoice(v, {{u"Left", PANGO_ALIGN_LEFT}, {u"Center", PANGO_ALIGN_CENTER},
                                   {u"Right", PANGO_ALIGN_RIGHT}, {u"Justify", PANGO_ALIGN_LEFT}}, d.textAlignment);
         }},
        {u"HorizontalAlignment", kParserElements, [](TreeBuilder&, ElementProperties& d, auto v) { return ParserAlign(v, true, d.horizontal); }},
        {u"VerticalAlignment", kParserElements, [](TreeBuilder&, ElementProperties& d, auto v) { return ParserAlign(v, false, d.vertical); }},
        {u"Orientation", ParserBit(Kind::StackPanel) | ParserBit(Kind::WrapPanel), [](TreeBuilder&, ElementProperties& d, auto v) {
           return ParserChoice(v, {{u"Vertical", false}, {u"Horizontal", true}}, d.horizontalOrientation);
         }},
        {u"Width", kParserElements, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseLength(v, b.m_scale, d.width); }},
        {u"Height", kParserElements, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseLength(v, b.m_scale, d.height); }},
        {u"MinWidth", kParserElements, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseLength(v, b.m_scale, d.minWidth) && !std::isnan(d.minWidth); }},
        {u"MaxWidth", kParserElements, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseLength(v, b.m_scale, d.maxWidth) && !std::isnan(d.maxWidth); }},
        {u"MinHeight", kParserElements, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseLength(v, b.m_scale, d.minHeight) && !std::isnan(d.minHeight); }},
        {u"MaxHeight", kParserElements, [](TreeBuilder& b, ElementProperties& d, auto v) { return ParseLength(v, b.m_scale, d.maxHeight) && !std::isnan(d.maxHeight); }},
        {u"Source", ParserBit(Kind::Image), [](TreeBuilder&, ElementProperties& d, auto v) { return ParserSource(v, d); }},
        {u"Tag", kParserInput, [](TreeBuilder&, ElementProperties& d, auto v) { return d.tag = CString(std::u16string(v).c_str()), true; }},
        {u"Name", kParserInput, [](TreeBuilder&, ElementProperties& d, auto v) { return d.name = CString(std::u16string(v).c_str()), true; }},
        {u"ToolTip", kParserInput, [](TreeBuilder&, ElementProperties& d, auto v) { return d.toolTip = CString(std::u16string(v).c_str()), true; }},
        {u"Cursor", kParserInput, [](TreeBuilder&, ElementProperties& d, auto v) {
           return ParserChoice(v, {{u"Hand", true}, {u"Arrow", false}}, d.handCursor);
         }},
        {u"Visibility", kParserElements, [](TreeBuilder&, ElementProperties& d, auto v) {
           return ParserChoice(v, {{u"Visible", Visibility::Visible}, {u"Hidden", Visibility::Hidden},
                                   {u"Collapsed", Visibility::Collapsed}}, d.visibility);
         }},
        {u"Grid.Row", kParserElements, [](TreeBuilder&, ElementProperties& d, auto v) { return ParserInt(v, 0, d.row); }},
        {u"Grid.Column", kParserElements, [](TreeBuilder&, ElementProperties& d, auto v) { return ParserInt(v, 0, d.column); }},
        {u"Grid.RowSpan", kParserElements, [](TreeBuilder&, ElementProperties& d, auto v) { return ParserInt(v, 1, d.rowSpan); }},
        {u"Grid.ColumnSpan", kParserElements, [](TreeBuilder&, ElementProperties& d, auto v) { return ParserInt(v, 1, d.columnSpan); }},
        {u"MouseLeftButtonDown", kParserInput, [](TreeBuilder& b, ElementProperties& d, auto v) { return b.Handler(v, d.onLeftDown); }},
        {u"MouseLeftButtonUp", kParserInput, [](TreeBuilder& b, ElementProperties& d, auto v) { return b.Handler(v, d.onLeftUp); }},
        {u"MouseRightButtonDown", kParserInput, [](TreeBuilder& b, ElementProperties& d, auto v) { return b.Handler(v, d.onRightDown); }},
        {u"MouseRightButtonUp", kParserInput, [](TreeBuilder& b, ElementProperties& d, auto v) { return b.Handler(v, d.onRightUp); }},
        {u"Click", ParserBit(Kind::CheckBox) | ParserBit(Kind::Hyperlink), [](TreeBuilder& b, ElementProperties& d, auto v) { return b.Handler(v, d.onClick); }},
        {u"IsChecked", ParserBit(Kind::CheckBox), [](TreeBuilder&, ElementProperties& d, auto v) {
           return ParserChoice(v, {{u"True", true}, {u"False", false}}, d.checked);
         }},
        {u"VerticalScrollBarVisibility", ParserBit(Kind::ScrollViewer), [](TreeBuilder&, ElementProperties& d, auto v) {
           // The flag says whether the content may be taller than the viewer, not whether a bar
           // shows. So Hidden counts as scrolling, and with Disabled the child is measured in the
           // viewer's own height.
           return ParserChoice(v, {{u"Auto", true}, {u"Visible", true}, {u"Hidden", true}, {u"Disabled", false}},
                               d.scrollsVertically);
         }},
        {u"HorizontalScrollBarVisibility", ParserBit(Kind::ScrollViewer), [](TreeBuilder&, ElementProperties&, auto v) {
           // The value is checked and then dropped: measuring a scroll viewer offers its child the
           // viewer's width in any case.
           bool any = false;
           return ParserChoice(v, {{u"Auto", true}, {u"Visible", true}, {u"Hidden", true}, {u"Disabled", false}}, any);
         }},
    };
    for (const Rule& rule : rules) {
      if (name != rule.name) continue;
      // Ends the search, as each name stands once in the table. A second rule for the same name
      // with other kinds would not be reached; widen the mask of the existing rule instead. The
      // result is the same message as for a name that is not in the table.
      if (!(rule.kinds & ParserBit(kind))) break;
      if (rule.apply(*this, e, v)) return true;
      return Fail(u"The value '" + std::u16string(v) + u"' of " + std::u16string(name) + u" is not one");
    }
    return Fail(u"Unknown attribute '" + std::u16string(name) + u"'");
  }

  // ---- content

  bool Children(ElementData& e, IXMLDOMNode* node, int depth) {
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
      const DOMNodeType type = child->GetnodeType();
      if (type == NODE_COMMENT || type == NODE_PROCESSING_INSTRUCTION) continue;
      if (type == NODE_TEXT || type == NODE_CDATA_SECTION) {
        if (!Text(e, static_cast<CString>(child->GetnodeValue()).view())) return false;
        continue;
      }
      if (type != NODE_ELEMENT) continue;
      const CString name = child->GetbaseName();
      // A dot marks a property of the element, such as Border.Background, and not a child. It goes
      // to PropertyElement and does not count towards the number of children Adopt allows.
      if (name.Find(u'.') >= 0) {
        if (!PropertyElement(e, name, child, depth)) return false;
        continue;
      }
      auto element = Element(child, &e, depth + 1);
      if (!element || !Adopt(e, std::move(element))) return false;
    }
    // Done after the loop, because which run is the last one is not known until the content has
    // been read.
    if (e.kind == Kind::TextBlock || e.kind == Kind::CheckBox) TrimEnds(e);
    return true;
  }

  // Check boxes and buttons hold a text written inside them in a text block of their own.
  static bool WrapsText(Kind k) { return k == Kind::CheckBox || k == Kind::Button; }

  // Run holds characters and LineBreak holds nothing, so neither can have elements or further runs
  // inside. The other inline kinds nest freely up to the depth limit.
  bool TakesInlines(Kind k) const { return k == Kind::TextBlock || (IsInline(k) && k != Kind::Run && k != Kind::LineBreak); }

  bool Adopt(ElementData& e, std::unique_ptr<CXTPMarkupInputElement> child) {
    ElementData& c = DataOf(child.get());
    const bool inlineChild = IsInline(c.kind);
    size_t limit = 0;
    switch (e.kind) {
      case Kind::StackPanel: case Kind::WrapPanel: case Kind::Grid: limit = SIZE_MAX; break;
      case Kind::Border: case Kind::Page: case Kind::ScrollViewer: case Kind::CheckBox: case Kind::Button:
        limit = 1;
        break;
      // Kinds not named above, such as Image, Rectangle and Run, hold no child elements. For kinds
      // that take inlines there is no limit, and nothing here refuses a child that is not inline,
      // so an Image may stand within a TextBlock.
      default: limit = TakesInlines(e.kind) ? SIZE_MAX : 0;
    }
    // Tested before the count, so that a Bold directly inside a Border gets this reason and not
    // the one about holding too much.
    if (inlineChild && !TakesInlines(e.kind)) {
      return Fail(u"An inline element stands where only elements may");
    }
    // A text inside a check box or button uses up the one place with its text block, so
    // "<CheckBox>Text<Image/></CheckBox>" fails here at the Image.
    if (e.children.size() >= limit) return Fail(u"An element holds more than it can");
    e.children.push_back(std::move(child));
    return true;
  }

  // Text collapses its blanks into one space, as the language reads it.
  static std::u16string Collapse(std::u16string_view text) {
    std::u16string out;
    bool blank = false;
    for (char16_t c : text) {
      if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
        blank = true;
        continue;
      }
      // A series of blanks is written as one space when the next character arrives, or after the
      // loop if none does. Two spaces, "a", a line break and "b" become " a b". A blank at an end
      // is kept as one space because it may separate this run from its neighbour, as in "Hello
      // <Bold>you</Bold>"; TrimEnds removes those at the ends of the whole content.
      if (blank) out += u' ';
      blank = false;
      out += c;
    }
    if (blank) out += u' ';
    return out;
  }

  bool Text(ElementData& e, std::u16string_view text) {
    // The parser keeps white space, so the line breaks and indents between elements arrive here as
    // text. In a panel, border or check box they mean nothing and are passed over, and so make no
    // text block. In a text block or span a blank does count and becomes a run with one space.
    if (TrimBlank(text).empty() && !TakesInlines(e.kind) && e.kind != Kind::Run) return true;
    if (e.kind == Kind::Run) {
      // Appended, not assigned, because a comment or a CDATA section splits the text of one Run
      // into several nodes.
      e.text += Collapse(text);
      return true;
    }
    // The block is made for the first text only; a second piece, after a comment for example,
    // joins the same block as a further run.
    if (WrapsText(e.kind) && e.children.empty()) {
      auto block = Make(Kind::TextBlock);
      DataOf(block.get()).parent = e.self;
      // A button's text sits in the middle of its face.
      if (e.kind == Kind::Button) DataOf(block.get()).horizontal = DataOf(block.get()).vertical = Align::Center;
      e.children.push_back(std::move(block));
    }
    ElementData* holder = &e;
    // The first child may also be an element written in the markup. If that is a TextBlock, the
    // text is added to it; if it is, say, an Image, it takes no inlines and the next line refuses
    // the text.
    if (WrapsText(e.kind)) holder = &DataOf(e.children.front().get());
    if (!TakesInlines(holder->kind)) return Fail(u"Text stands where only elements may");
    auto run = Make(Kind::Run);
    DataOf(run.get()).parent = holder->self;
    DataOf(run.get()).text = Collapse(text);
    holder->children.push_back(std::move(run));
    return true;
  }

  // Blanks at the start and the end of a text block's content are not shown.
  static void TrimEnds(ElementData& e) {
    ElementData* block = &e;
    if (WrapsText(e.kind)) {
      // The child of a check box may be something other than text, or there may be none; then
      // there is nothing to trim.
      if (e.children.empty() || DataOf(e.children.front().get()).kind != Kind::TextBlock) return;
      block = &DataOf(e.children.front().get());
    }
    auto& kids = block->children;
    if (!kids.empty() && DataOf(kids.front().get()).kind == Kind::Run) {
      std::u16string& t = DataOf(kids.front().get()).text;
      // One character is enough, as Collapse leaves at most one space at each end of a text. For "
      // Hello <Bold>x</Bold> " the first run becomes "Hello " and the last one empty. Only runs
      // directly in the block are touched, so a blank inside the Bold would stay.
      if (!t.empty() && t.front() == u' ') t.erase(0, 1);
    }
    if (!kids.empty() && DataOf(kids.back().get()).kind == Kind::Run) {
      std::u16string& t = DataOf(kids.back().get()).text;
      // The test for empty matters when the first and the last run are the same one: a lone " "
      // has already been erased above, and back() on an empty string is undefined.
      if (!t.empty() && t.back() == u' ') t.pop_back();
    }
  }

  // ---- property elements: brushes, grid definitions, resources

  bool PropertyElement(ElementData& e, const CString& name, IXMLDOMNode* node, int depth) {
    if (depth + 1 > kParserMaxDepth) return Fail(u"The text nests elements deeper than 64 levels");
    const int dot = name.Find(u'.');
    const std::u16string owner(name.view().substr(0, static_cast<size_t>(dot)));
    const std::u16string property(name.view().substr(static_cast<size_t>(dot) + 1));
    bool ownerMatches = false;
    for (const auto& k : kParserKinds) {
      // The owner must be the kind of the element it stands in, so a Grid.Background inside a
      // Border is refused even though both names exist.
      if (owner == k.name && k.kind == e.kind) ownerMatches = true;
    }
    if (!ownerMatches) return Fail(u"Unknown element '" + std::u16string(name.view()) + u"'");
    if (e.kind == Kind::Grid && (property == u"RowDefinitions" || property == u"ColumnDefinitions")) {
      return Definitions(e, node, property == u"RowDefinitions");
    }
    if (e.kind == Kind::Page && property == u"Resources") return Resources(node, depth + 1);
    // The masks are the same ones the attribute rules use for Background and Foreground. The brush
    // is written after the attributes were read, so it replaces a value given for the same
    // property by an attribute.
    std::optional<Brush>* target = nullptr;
    if (property == u"Background" && (kParserBackground & ParserBit(e.kind))) target = &e.background;
    if (property == u"Foreground" && (kParserFonts & ParserBit(e.kind))) target = &e.foreground;
    if (property == u"BorderBrush" && e.kind == Kind::Border) target = &e.borderBrush;
    if (property == u"Fill" && e.kind == Kind::Rectangle) target = &e.fill;
    if (!target) return Fail(u"Unknown element '" + std::u16string(name.view()) + u"'");
    bool one = false;
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
      if (!Blank(child)) return false;
      if (child->GetnodeType() != NODE_ELEMENT) continue;
      if (one) return Fail(u"A property holds more than one brush");
      Brush brush;
      CString key;
      // Levels are counted as in the text. For a Border at level 10, Border.Background is level
      // 11, its brush 12, and the gradient's stops 13.
      if (!BrushElement(child, brush, key, depth + 2)) return false;
      *target = brush;
      one = true;
    }
    return one || Fail(u"A property element holds no brush");
  }

  // False (with the reason) for text that is not blank between elements.
  bool Blank(IXMLDOMNode* node) {
    const DOMNodeType type = node->GetnodeType();
    if ((type == NODE_TEXT || type == NODE_CDATA_SECTION) &&
        !TrimBlank(static_cast<CString>(node->GetnodeValue()).view()).empty()) {
      return Fail(u"Text stands where only elements may");
    }
    return true;
  }

  bool Definitions(ElementData& e, IXMLDOMNode* node, bool rows) {
    const char16_t* wanted = rows ? u"RowDefinition" : u"ColumnDefinition";
    const char16_t* attribute = rows ? u"Height" : u"Width";
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
      if (!Blank(child)) return false;
      if (child->GetnodeType() != NODE_ELEMENT) continue;
      if (child->GetbaseName() != wanted) return Fail(u"Unknown element '" + std::u16string(child->GetbaseName().view()) + u"'");
      // A definition without its attribute keeps the default GridLength, which is also what
      // LayoutDefinitions uses for a grid that defines no tracks at all. Definitions are appended
      // in document order, and that order gives the indexes Grid.Row and Grid.Column refer to.
      GridLength length;
      IXMLDOMNamedNodeMapPtr map = child->Getattributes();
      for (LONG i = 0, n = map ? map->Getlength() : 0; i < n; ++i) {
        IXMLDOMNodePtr a = map->Getitem(i);
        const CString value = static_cast<CString>(a->GetnodeValue());
        if (a->GetnodeName() != attribute) return Fail(u"Unknown attribute '" + std::u16string(a->GetnodeName().view()) + u"'");
        if (!ParseGridLength(value.view(), m_scale, length)) return Fail(u"The value '" + std::u16string(value.view()) + u"' is not a grid length");
      }
      // Nothing may stand inside, not even a blank or a comment, since both are child nodes here.
      if (child->GetfirstChild()) return Fail(u"A definition holds content");
      (rows ? e.rows : e.columns).push_back(length);
    }
    return true;
  }

  bool Resources(IXMLDOMNode* node, int depth) {
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
      if (!Blank(child)) return false;
      if (child->GetnodeType() != NODE_ELEMENT) continue;
      if (child->GetbaseName() == u"Style") {
        if (!StyleElement(child, depth + 1)) return false;
        continue;
      }
      Brush brush;
      CString key;
      if (!BrushElement(child, brush, key, depth + 1)) return false;
      // BrushElement leaves the key empty when there is none, because a brush inside a property
      // element needs no key. A resource can't be reached without one, so the demand is made here.
      if (key.IsEmpty()) return Fail(u"A resource has no x:Key");
      // A repeated key replaces the earlier brush for the elements that follow. The maps belong to
      // the builder and not to the page, so a key stays known to the end of the text.
      m_resources[std::u16string(key.view())] = brush;
    }
    return true;
  }

  // A style: the kind it is for (TargetType), its key (x:Key; "{x:Type
  // Kind}" makes it the kind's default style), its setters and those of its
  // one trigger, IsMouseOver.
  bool StyleElement(IXMLDOMNode* node, int depth) {
    // The 3 stands for the deepest levels a style can hold: Style.Triggers, Trigger and Setter.
    // Those methods take no depth, so the room for them is checked in advance: a style at level 61
    // passes and one at level 62 fails.
    if (depth + 3 > kParserMaxDepth) return Fail(u"The text nests elements deeper than 64 levels");
    StyleDefinition style;
    std::u16string key, target;
    IXMLDOMNamedNodeMapPtr map = node->Getattributes();
    for (LONG i = 0, n = map ? map->Getlength() : 0; i < n; ++i) {
      IXMLDOMNodePtr a = map->Getitem(i);
      const CString an = a->GetnodeName();
      const std::u16string value(static_cast<CString>(a->GetnodeValue()).view());
      if (an == u"x:Key") key = value;
      else if (an == u"TargetType") target = value;
      else return Fail(u"Unknown attribute '" + std::u16string(an.view()) + u"'");
    }
    const ParserKindName* kind = nullptr;
    for (const auto& k : kParserKinds) {
      if (target == k.name) kind = &k;
    }
    // A TargetType that was left out ends here too, because the empty name matches no kind.
    if (!kind) return Fail(u"A style for '" + target + u"', which is not an element");
    style.target = kind->kind;
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
      if (!Blank(child)) return false;
      if (child->GetnodeType() != NODE_ELEMENT) continue;
      const CString name = child->GetbaseName();
      if (name == u"Setter") {
        if (!Setter(child, style.setters)) return false;
      } else if (name == u"Style.Triggers") {
        if (!Triggers(child, style)) return false;
      } else {
        return Fail(u"Unknown element '" + std::u16string(name.view()) + u"'");
      }
    }
    // With a TargetType of TextBlock, a key of "{x:Type TextBlock}" files the style under the
    // kind, where Attributes finds it without a Style attribute. Another key files it by name. In
    // both maps a later style replaces an earlier one with the same key.
    if (key == u"{x:Type " + target + u"}") {
      m_defaultStyles[style.target] = std::move(style);
    } else if (!key.empty()) {
      m_styles[key] = std::move(style);
    } else {
      return Fail(u"A style has no x:Key");
    }
    return true;
  }

  bool Setter(IXMLDOMNode* node, std::vector<std::pair<std::u16string, std::u16string>>& setters) {
    // Optional tells an attribute that was not given from one given as empty. An empty Value is
    // meaningful: for TextDecorations it clears both decorations.
    std::optional<std::u16string> property, value;
    IXMLDOMNamedNodeMapPtr map = node->Getattributes();
    for (LONG i = 0, n = map ? map->Getlength() : 0; i < n; ++i) {
      IXMLDOMNodePtr a = map->Getitem(i);
      const CString an = a->GetnodeName();
      const std::u16string v(static_cast<CString>(a->GetnodeValue()).view());
      if (an == u"Property") property = v;
      else if (an == u"Value") value = v;
      else return Fail(u"Unknown attribute '" + std::u16string(an.view()) + u"'");
    }
    if (!property || !value || node->GetfirstChild()) return Fail(u"A setter needs a property and a value");
    setters.emplace_back(*property, *value);
    return true;
  }

  bool Triggers(IXMLDOMNode* node, StyleDefinition& style) {
    for (IXMLDOMNodePtr trigger = node->GetfirstChild(); trigger; trigger = trigger->GetnextSibling()) {
      if (!Blank(trigger)) return false;
      if (trigger->GetnodeType() != NODE_ELEMENT) continue;
      if (trigger->GetbaseName() != u"Trigger") return Fail(u"Unknown element '" + std::u16string(trigger->GetbaseName().view()) + u"'");
      IXMLDOMElementPtr element;
      // getAttribute belongs to the element interface and not to the node interface the loop walks
      // with, hence the query.
      if (trigger->QueryInterface(&element) != S_OK || !element) return Fail(u"A trigger is not an element");
      const CString property = static_cast<CString>(element->getAttribute(_bstr_t(CString(u"Property"))));
      const CString value = static_cast<CString>(element->getAttribute(_bstr_t(CString(u"Value"))));
      if (property != u"IsMouseOver" || !SameNoCase(value.view(), u"True")) {
        return Fail(u"A trigger other than IsMouseOver True");
      }
      IXMLDOMNamedNodeMapPtr map = trigger->Getattributes();
      // Property and Value were both matched above, so a count of 2 means there is nothing else on
      // the trigger.
      if (map && map->Getlength() != 2) return Fail(u"A trigger has attributes of its own");
      for (IXMLDOMNodePtr child = trigger->GetfirstChild(); child; child = child->GetnextSibling()) {
        if (!Blank(child)) return false;
        if (child->GetnodeType() != NODE_ELEMENT) continue;
        if (child->GetbaseName() != u"Setter") return Fail(u"Unknown element '" + std::u16string(child->GetbaseName().view()) + u"'");
        // Setters from several triggers gather in one list in document order, so a later one wins
        // when the list is applied.
        if (!Setter(child, style.hoverSetters)) return false;
      }
    }
    return true;
  }

  bool BrushElement(IXMLDOMNode* node, Brush& brush, CString& key, int depth) {
    if (depth > kParserMaxDepth) return Fail(u"The text nests elements deeper than 64 levels");
    const CString name = node->GetbaseName();
    const bool linear = name == u"LinearGradientBrush";
    if (!linear && name != u"SolidColorBrush") return Fail(u"Unknown element '" + std::u16string(name.view()) + u"'");
    brush.type = linear ? Brush::Type::Linear : Brush::Type::Solid;
    brush.x0 = 0, brush.y0 = 0, brush.x1 = 1, brush.y1 = 1;  // the language's default diagonal
    IXMLDOMNamedNodeMapPtr map = node->Getattributes();
    for (LONG i = 0, n = map ? map->Getlength() : 0; i < n; ++i) {
      IXMLDOMNodePtr a = map->Getitem(i);
      const CString an = a->GetnodeName();
      const CString value = static_cast<CString>(a->GetnodeValue());
      bool ok = true;
      // A namespace may be declared on the brush itself, and such a declaration carries no
      // property.
      if (an == u"xmlns" || an.Left(6) == u"xmlns:") continue;
      if (an == u"x:Key") {
        key = value;
      } else if (!linear && an == u"Color") {
        ok = ParseColor(value.view(), brush.argb);
      } else if (linear && an == u"StartPoint") {
        ok = ParsePoint(value.view(), brush.x0, brush.y0);
      } else if (linear && an == u"EndPoint") {
        ok = ParsePoint(value.view(), brush.x1, brush.y1);
      } else {
        return Fail(u"Unknown attribute '" + std::u16string(an.view()) + u"'");
      }
      if (!ok) return Fail(u"The value '" + std::u16string(value.view()) + u"' of " + std::u16string(an.view()) + u" is not one");
    }
    // A solid brush has its colour in an attribute, so a child node of whatever type is refused. A
    // gradient gets its stops from its children, one level further down.
    if (!linear) return node->GetfirstChild() ? Fail(u"A solid brush holds content") : true;
    return Stops(node, brush, depth + 1);
  }

  bool Stops(IXMLDOMNode* node, Brush& brush, int depth) {
    if (depth > kParserMaxDepth) return Fail(u"The text nests elements deeper than 64 levels");
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
      if (!Blank(child)) return false;
      if (child->GetnodeType() != NODE_ELEMENT) continue;
      const CString name = child->GetbaseName();
      if (name == u"LinearGradientBrush.GradientStops") {
        // The wrapper element is optional: stops may stand directly in the brush or inside it, and
        // both ways fill the same list through this call. The depth grows with the wrapper, which
        // bounds wrappers nested in one another.
        if (!Stops(child, brush, depth + 1)) return false;
        continue;
      }
      if (name != u"GradientStop") return Fail(u"Unknown element '" + std::u16string(name.view()) + u"'");
      double offset = 0;
      // The starting values serve a stop that leaves an attribute out: it stands at offset 0 and
      // is opaque black.
      uint32_t color = 0xFF000000;
      IXMLDOMNamedNodeMapPtr map = child->Getattributes();
      for (LONG i = 0, n = map ? map->Getlength() : 0; i < n; ++i) {
        IXMLDOMNodePtr a = map->Getitem(i);
        const CString an = a->GetnodeName();
        const CString value = static_cast<CString>(a->GetnodeValue());
        const bool ok = an == u"Color" ? ParseColor(value.view(), color) : an == u"Offset" ? ParseNumber(value.view(), offset) : false;
        if (!ok) return Fail(u"The attribute " + std::u16string(an.view()) + u"='" + std::u16string(value.view()) + u"' is not one of a gradient stop");
      }
      // The stops keep the order of the text; they are not sorted by offset here.
      brush.stops.emplace_back(offset, color);
    }
    return true;
  }

  CXTPMarkupContext* m_context;
  // Applied to lengths, thicknesses and font sizes as they are read, so the tree holds scaled
  // values, and another scale needs the text parsed again.
  double m_scale;
  CString m_error;
  std::map<std::u16string, Brush> m_resources;
  std::map<std::u16string, StyleDefinition> m_styles;
  std::map<Kind, StyleDefinition> m_defaultStyles;
};

// The tree of the text, or null with the reason.
CXTPMarkupUIElement* ParseMarkup(CXTPMarkupContext* context, std::u16string_view text, double scale, CString& error) {
  error.Empty();
  CXTPMarkupUIElement* root = nullptr;
  if (text.size() > kParserMaxText) {
    error = u"The text is longer than 1 MB";
  } else {
    try {
      IXMLDOMDocumentPtr document;
      if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document) {
        error = u"No XML document could be made";
      } else {
        // Has to be set before loadXML, which is where white space is dropped or kept. Without it
        // the space in "<Bold>a</Bold> <Bold>b</Bold>" would be lost and the words would run
        // together.
        document->PutpreserveWhiteSpace(true);
        // The view need not end in a null character, so it is copied into a string before c_str is
        // taken.
        if (!document->loadXML(_bstr_t(CString(std::u16string(text).c_str())))) {
          error = document->GetparseError()->Getreason();
        } else {
          TreeBuilder builder(context, scale);
          root = builder.Build(document->GetdocumentElement());
          // Empty after a successful build. After a failed one it holds the first reason that Fail
          // noted.
          error = builder.Error();
        }
      }
    } catch (const _com_error& e) {
      // A call of the XML layer failed: the text is refused like any other.
      error = e.ErrorMessage();
      root = nullptr;
    } catch (const std::exception& e) {
      error = CString(plat::FromUtf8(e.what()).c_str());
      root = nullptr;
    }
  }
  if (!root) {
    // Gives the caller a reason with every null, also when the XML layer or an exception came
    // without a message.
    if (error.IsEmpty()) error = u"The text is not markup";
    ParserLogOnce(text, error);
  }
  return root;
}

}  // namespace plat::gdi::markup
