/*
 * Reads the plug-in configuration, an XML file, into lists of classes and formats and a map from
 * extension to metadata options. Load parses the document with MSXML and then takes classes,
 * formats and metadata in that order, sorting the formats last. ParseFormat turns one format
 * element into a structure, while ConfigReadFormats decides whether it is added, replaces an
 * earlier one or ends the reading. The order matters because the metadata section amends options
 * that the formats have put into the map. Failures come back as false, not as exceptions.
 */
#include "plugincore/VXPIConfig.h"

#include <algorithm>
#include <vector>

#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "win32/Crt.h"

namespace {

// The elements the XPath selects below the node, in document order.
std::vector<IXMLDOMElementPtr> ConfigElements(IXMLDOMNode* node, const char16_t* path) {
  // Getitem returns a plain node, and the assignment asks it for the element interface. A node of
  // another kind gives null and is left out, so callers can use the entries without a test.
  std::vector<IXMLDOMElementPtr> elements;
  IXMLDOMNodeListPtr list = node->selectNodes(_bstr_t(path));
  const LONG length = list->Getlength();
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMElementPtr element = list->Getitem(i);
    if (element) elements.push_back(element);
  }
  return elements;
}

IXMLDOMElementPtr ConfigFirstElement(IXMLDOMNode* node, const char16_t* path) {
  // Null when the path selects nothing, so callers must test the result before using it.
  IXMLDOMElementPtr element = node->selectSingleNode(_bstr_t(path));
  return element;
}

// The (language, text) of every selected element that has xml:lang.
std::vector<VXLangString> ConfigLangTexts(IXMLDOMNode* node, const char16_t* path) {
  std::vector<VXLangString> texts;
  for (const IXMLDOMElementPtr& element : ConfigElements(node, path)) {
    CString language;
    // Elements without xml:lang are dropped, not stored under an empty language.
    if (VXXML::HasAttribute(element, u"xml:lang", language)) texts.emplace_back(language, element->Gettext());
  }
  return texts;
}

// An options text: letters separated by "," (quotes protect a separator);
// tokens are taken as they stand, so " w" is no letter.
DWORD ConfigParseOptions(const CString& text) {
  std::vector<CString> tokens;
  VXStringHelper::Tokenize(text, tokens, u',', u'"', false, false);
  DWORD value = 0;
  // Case does not matter, unknown tokens are ignored and repeats change nothing: "r,W,q" gives
  // MDRead and MDWrite.
  for (const CString& token : tokens) {
    if (token.CompareNoCase(u"r") == 0) value |= SVXPIMetadataInfo::MDRead;
    else if (token.CompareNoCase(u"w") == 0) value |= SVXPIMetadataInfo::MDWrite;
    else if (token.CompareNoCase(u"x") == 0) value |= SVXPIMetadataInfo::MDXMPFile;
    else if (token.CompareNoCase(u"d") == 0) value |= SVXPIMetadataInfo::MDDefaultWrite;
  }
  return value;
}

// Extensions pass through here both for the formats and for the metadata section, so " jpg" and
// "JPG" meet in the same map entry.
CString ConfigUpperTrimmed(CString text) {
  text.MakeUpper();
  text.Trim();
  return text;
}

struct ConfigCapability {
  const char16_t* word;
  DWORD flag;
};

// The words must be in lower case, because ParseFormat lowers the text of the file before an exact
// comparison.
constexpr ConfigCapability kConfigCapabilities[] = {
    {u"read", SVXPIConfigFormat::Read},         {u"write", SVXPIConfigFormat::Write},
    {u"render", SVXPIConfigFormat::Render},     {u"play", SVXPIConfigFormat::Play},
    {u"iptcr", SVXPIConfigFormat::IPTCRead},    {u"iptcw", SVXPIConfigFormat::IPTCWrite},
    {u"exifr", SVXPIConfigFormat::EXIFRead},    {u"exifw", SVXPIConfigFormat::EXIFWrite},
    {u"xmpemb", SVXPIConfigFormat::XMPEmbed},   {u"quickthumb", SVXPIConfigFormat::QuickThumb},
    {u"alpha", SVXPIConfigFormat::Alpha},
};

void ConfigReadClasses(IXMLDOMDocument* document, VXPIClassInfoList& classes) {
  for (const IXMLDOMElementPtr& element : ConfigElements(document, u"vxpiconfig/classes/class")) {
    CString tag, idText;
    int id = 0;
    // An incomplete class is passed over and reading goes on, unlike a format, where a missing
    // attribute ends the reading of formats.
    if (!VXXML::HasAttribute(element, u"tag", tag) || !VXXML::HasAttribute(element, u"id", idText) ||
        !VXXML::ParseInt(idText, id))
      continue;
    SVXPIClassInfo info;
    info.Id = id;
    info.Tag = tag;
    info.Names = ConfigLangTexts(element, u"name/n");
    classes.push_back(std::move(info));
  }
}

void ConfigReadMetadata(IXMLDOMDocument* document, VXPIMetadataOptionsMap& mdOptions) {
  for (const IXMLDOMElementPtr& element : ConfigElements(document, u"vxpiconfig/metadata/md")) {
    CString kind, optionsText;
    if (!VXXML::HasAttribute(element, u"format", kind) || !VXXML::HasAttribute(element, u"options", optionsText))
      continue;
    const DWORD value = ConfigParseOptions(optionsText);
    // An extension already known from a format keeps its entry, and only the word for the given
    // kind is replaced; a new extension starts a new entry.
    SVXPIMetadataInfo::SOptions& options = mdOptions[ConfigUpperTrimmed(element->Gettext())];
    if (kind.CompareNoCase(u"xmp") == 0) options.XMP = value;
    else if (kind.CompareNoCase(u"iptc") == 0) options.IPTC = value;
    else if (kind.CompareNoCase(u"exif") == 0) options.EXIF = value;
    else if (kind.CompareNoCase(u"pdf") == 0) options.PDF = value;
    else if (kind.CompareNoCase(u"thm") == 0) {
      const DWORD readWrite = SVXPIMetadataInfo::MDRead | SVXPIMetadataInfo::MDWrite;
      // Needs both letters: "r,w" adds the merge bit, "r" alone leaves User as it was. The bit is
      // added to those already there, so deny bits set by ParseFormat survive.
      if ((value & readWrite) == readWrite) options.User |= SVXPIMetadataInfo::UFTHMIPTCEXIFMerge;
    }
  }
}

// Reads the formats until one fails; false then, with its reason.
bool ConfigReadFormats(VXPIConfig& config, IXMLDOMDocument* document, VXPIConfigFormatList& formats,
                       VXPIMetadataOptionsMap& mdOptions, CString& errorText) {
  for (const IXMLDOMElementPtr& element : ConfigElements(document, u"vxpiconfig/formats/format")) {
    SVXPIConfigFormat format;
    SVXPIMetadataInfo::SOptions options;
    // Formats read before the failing one stay in the list.
    if (!config.ParseFormat(element, format, options, errorText)) return false;
    // The whole options entry is assigned, so when two formats name the same extension the later
    // one decides.
    for (const CString& extension : format.Extensions) mdOptions[extension] = options;
    // One id under two tags is refused: after id 5 with tag JPG, id 5 with tag PNG ends the
    // reading. The id has to stand for one format, as CStageWindowContainer finds its viewers by
    // it.
    const auto sameId = std::find_if(formats.begin(), formats.end(), [&](const SVXPIConfigFormat& earlier) {
      return earlier.Id == format.Id && earlier.Tag != format.Tag;
    });
    if (sameId != formats.end()) {
      errorText.Format(u"Duplicate format id (%d) for tag %s loading/processing configuration)", format.Id,
                       format.Tag.GetString());
      return false;
    }
    // A known tag is replaced in place, whatever its case, and takes over the new id and all other
    // fields. With keep set in Load, a second file can thus override formats of the first.
    const auto sameTag = std::find_if(formats.begin(), formats.end(), [&](const SVXPIConfigFormat& earlier) {
      return earlier.Tag.CompareNoCase(format.Tag) == 0;
    });
    if (sameTag != formats.end())
      *sameTag = format;
    else
      formats.push_back(format);
  }
  return true;
}

}  // namespace

VXPIConfig::VXPIConfig() = default;

VXPIConfig::~VXPIConfig() = default;

bool VXPIConfig::Load(const CString& path, VXPIConfigFormatList& formats, VXPIClassInfoList& classes,
                      VXPIMetadataOptionsMap& mdOptions, CString& errorText, bool keep) {
  errorText.Empty();
  // With keep set, the new file is merged into what the caller already holds. After a false result
  // the lists may be partly filled.
  if (!keep) {
    formats.clear();
    classes.clear();
    mdOptions.clear();
  }
  bool result = true;
  try {
    IXMLDOMDocumentPtr document;
    const HRESULT hr = IXMLDOMDocument::CreateInstance(&document);
    if (FAILED(hr) || !document) {
      errorText.Format(u"Cannot create MSXML6 instance. Make sure MSXML is installed on your machine. HRESULT: %X",
                       static_cast<DWORD>(hr));
      return false;
    }
    // Loading synchronously means that load returns after parsing, so its result and the parse
    // error below are final.
    document->Putasync(false);
    document->PutvalidateOnParse(true);
    // External definitions that the file refers to are not fetched.
    document->PutresolveExternals(false);
    if (!document->load(_variant_t(path))) {
      IXMLDOMParseErrorPtr error = document->GetparseError();
      errorText.Format(u"Error in configuration file, line %d: %s", error->Getline(),
                       error->Getreason().GetString());
      return false;
    }
    // Set before the first selection, as the paths used by the readers are XPath.
    document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));

    ConfigReadClasses(document, classes);
    // A failed format sets the result but does not skip the steps after it: metadata is still read
    // and the formats read so far are still sorted.
    if (!ConfigReadFormats(*this, document, formats, mdOptions, errorText)) result = false;
    // Must follow the formats, whose assignment of whole entries would otherwise wipe out what
    // this section sets.
    ConfigReadMetadata(document, mdOptions);
    // A stable sort keeps formats that compare as equal in the order in which they were read.
    std::stable_sort(formats.begin(), formats.end());
  } catch (const _com_error& e) {
    errorText.Format(u"Error loading/processing configuration (%s)", e.ErrorMessage().GetString());
    result = false;
  } catch (const CException&) {
    errorText = u"Error loading/processing configuration (CEx)";
    result = false;
  } catch (...) {
    errorText = u"Error loading/processing configuration (...)";
    result = false;
  }
  return result;
}

bool VXPIConfig::ParseFormat(IXMLDOMElementPtr element, SVXPIConfigFormat& format,
                             SVXPIMetadataInfo::SOptions& options, CString& errorText) {
  CString idText;
  // The three lookups are made separately, not in one short-circuited condition, so the error text
  // can show the tag and id that were found even if another attribute is missing.
  const bool hasTag = VXXML::HasAttribute(element, u"tag", format.Tag);
  const bool hasClass = VXXML::HasAttribute(element, u"class", format.Class);
  const bool hasId = VXXML::HasAttribute(element, u"id", idText);
  unsigned int id = 0;
  if (!hasTag || !hasClass || !hasId || !VXXML::ParseInt(idText, id)) {
    errorText.Format(u"Error while parsing format tag(%s) id(%s)", format.Tag.GetString(), idText.GetString());
    return false;
  }
  format.Id = id;
  format.Names = ConfigLangTexts(element, u"name/n");
  format.Descriptions = ConfigLangTexts(element, u"description/d");
  format.Class.MakeLower();
  CString priority;
  // A missing priority leaves the structure's default, while text that is not a number gives 0.
  if (VXXML::HasAttribute(element, u"priority", priority)) format.Priority = _wtol(priority);

  if (IXMLDOMElementPtr plugIn = ConfigFirstElement(element, u"plugin")) VXXML::HasAttribute(plugIn, u"type", format.PlugIn);
  // The default covers both a missing plugin element and one without a type; the upper-casing
  // comes after it and so applies to either source.
  if (format.PlugIn.IsEmpty()) format.PlugIn = SVXPIConfigFormat::kDefaultPlugIn;
  format.PlugIn.MakeUpper();

  // Text other than the two known words counts as not set, the same as having no wic element.
  format.WIC = SVXPIConfigFormat::WICNotSet;
  if (IXMLDOMElementPtr wic = ConfigFirstElement(element, u"wic")) {
    const CString mode = ConfigUpperTrimmed(wic->Gettext());
    if (mode == u"ENABLED") format.WIC = SVXPIConfigFormat::WICEnabled;
    else if (mode == u"DISABLED") format.WIC = SVXPIConfigFormat::WICDisabled;
  }

  for (const IXMLDOMElementPtr& ext : ConfigElements(element, u"extensions/ext"))
    format.Extensions.push_back(ConfigUpperTrimmed(ext->Gettext()));
  // A format without extensions is refused, which ends the reading of formats in
  // ConfigReadFormats.
  if (format.Extensions.empty()) return false;

  options.IPTC = options.EXIF = options.PDF = options.XMP = options.User = 0;
  // Ties each metadata path to the option word it fills and to the bit that denies the kind. The
  // pointers lead into the caller's options, so writing through the table fills them directly.
  struct {
    const char16_t* path;
    DWORD* word;
    DWORD denyBit;
  } const kinds[] = {
      {u"metadata/iptc", &options.IPTC, SVXPIMetadataInfo::UFDenyIPTC},
      {u"metadata/exif", &options.EXIF, SVXPIMetadataInfo::UFDenyEXIF},
      {u"metadata/pdf", &options.PDF, SVXPIMetadataInfo::UFDenyPDF},
      {u"metadata/xmp", &options.XMP, 0},
  };
  // A missing element leaves its word at 0 and so also gets the deny bit in the next loop. For
  // iptc, "r,w" sets UFDenyIPTC because "d" is absent, while "r,w,d" does not.
  for (const auto& kind : kinds)
    if (IXMLDOMElementPtr word = ConfigFirstElement(element, kind.path)) *kind.word = ConfigParseOptions(word->Gettext());
  // A kind that is not written by default is switched off (XMP never is).
  for (const auto& kind : kinds)
    if (kind.denyBit && (*kind.word & SVXPIMetadataInfo::MDDefaultWrite) == 0) options.User |= kind.denyBit;

  format.Flags = SVXPIConfigFormat::Enabled;
  const std::vector<IXMLDOMElementPtr> capabilities = ConfigElements(element, u"capabilities/c");
  // Each known word adds its flag to Enabled; case and outer spaces do not matter, and unknown
  // words add nothing.
  for (const IXMLDOMElementPtr& capability : capabilities) {
    CString word = capability->Gettext();
    word.MakeLower();
    word.Trim();
    for (const ConfigCapability& known : kConfigCapabilities)
      if (word == known.word) format.Flags |= known.flag;
  }
  // At least one c element is required, but its word need not be known: a format with just an
  // unknown word passes with Enabled alone.
  return !capabilities.empty();
}
