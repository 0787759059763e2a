#pragma once
// Resource files of the resource manager ("ressource_file") written by the
// tests themselves: a file is a list of sections in document order, each
// its name and inner XML, the languages it declares and, unless a test sets
// its own, the required locale data with two empty tables. The makers below
// give a complete file in two or three languages (region and neutral codes,
// "x-default" texts, a default language), its side files, large files for
// the benchmarks, and broken variants that each miss one required element or
// carry one faulty value, with the error text the load must give.
//
// Every maker takes a seed: the generated ids, their order and the numbers
// vary with it, so a test can run over several seeds; the same seed always
// gives the same file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/PictureFiles.h"
#include "testsupport/TestFolder.h"

namespace testsupport {

struct ResourceLanguage {
  std::string code;
  std::string name;
  bool isDefault = false;
  std::vector<std::string> translators;
};

class ResourceFile {
 public:
  std::vector<ResourceLanguage> languages;
  // Whether the supported_languages section is written (a broken variant drops it).
  bool writeLanguages = true;
  // Whether empty locale tables are written when no locale_data section is set.
  bool writeLocale = true;
  // The root element: another one makes another file of sections (a help
  // configuration, say).
  std::string root = "ressource_file";
  // Picture files written beside the resource file: name and bytes.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;

  // Replaces the section of that name, or appends it.
  ResourceFile& Set(const std::string& name, const std::string& inner) {
    for (auto& section : sections_)
      if (section.first == name) {
        section.second = inner;
        return *this;
      }
    sections_.emplace_back(name, inner);
    return *this;
  }
  ResourceFile& Drop(const std::string& name) {
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const auto& section) { return section.first == name; }),
                    sections_.end());
    if (name == "supported_languages") writeLanguages = false;
    if (name == "locale_data") writeLocale = false;
    return *this;
  }
  bool Has(const std::string& name) const {
    return std::any_of(sections_.begin(), sections_.end(), [&](const auto& s) { return s.first == name; });
  }
  const std::string& Section(const std::string& name) const {
    static const std::string none;
    for (const auto& section : sections_)
      if (section.first == name) return section.second;
    return none;
  }

  std::string Xml() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + root + ">\n";
    if (writeLanguages) out += LanguagesXml();
    if (writeLocale && !Has("locale_data"))
      out += "<locale_data><country_table/><timezones_table/></locale_data>\n";
    for (const auto& [name, inner] : sections_) out += "<" + name + ">" + inner + "</" + name + ">\n";
    return out + "</" + root + ">\n";
  }
  // Writes the file into the folder; its Windows path.
  std::u16string WriteTo(const TestFolder& folder, const std::string& fileName) const {
    folder.Write(fileName, Xml());
    const std::filesystem::path beside = (folder.Posix() / fileName).parent_path();
    for (const auto& [name, bytes] : pictures) {
      std::filesystem::create_directories((beside / name).parent_path());
      WriteBytes((beside / name).string(), bytes);
    }
    return folder.Win(std::u16string(fileName.begin(), fileName.end()));
  }

 private:
  std::string LanguagesXml() const {
    std::string out = "<supported_languages>";
    for (const ResourceLanguage& l : languages) {
      out += std::string("<language") + (l.isDefault ? " default=\"true\"" : "") + "><code>" + l.code +
             "</code><name>" + l.name + "</name>";
      for (const std::string& t : l.translators) out += "<translator>" + t + "</translator>";
      out += "</language>";
    }
    return out + "</supported_languages>\n";
  }

  std::vector<std::pair<std::string, std::string>> sections_;
};

// The languages of the generated files: "en-us" (the default), "de" (a
// neutral code) and, for three, "fr-fr".
inline std::vector<ResourceLanguage> ResourceLanguages(int count) {
  std::vector<ResourceLanguage> out = {{"en-us", "English", true, {"Ann Smith"}}, {"de", "Deutsch", false, {}}};
  if (count >= 3) out.push_back({"fr-fr", "Fran\xC3\xA7" "ais", false, {"Luc", "Marie"}});
  return out;
}

// The colour of picture i of the generated strips: distinct for the first 256.
constexpr uint32_t ResourcePictureColour(int i) {
  return 0xFF000000u | uint32_t((i * 29 + 40) & 0xFF) << 16 | uint32_t((i * 71 + 64) & 0xFF) << 8 |
         uint32_t(255 - i % 256);
}

// A PNG strip of count pictures of size x size in the colours above.
inline std::vector<uint8_t> ResourceStripPng(int count, int size) {
  return PngBytes(StripPicture(count, size, size, ResourcePictureColour));
}

// The names ResourceTexts gives a text in the languages.
inline std::vector<std::string> ResourceTextNames(const std::vector<ResourceLanguage>& languages, const std::string& text) {
  std::vector<std::string> out{text};
  for (const ResourceLanguage& l : languages) out.push_back(text + " (" + l.code + ")");
  return out;
}

// Per-language child elements of that name: one per language of the list,
// with the text and the code appended ("Open (de)"), and an "x-default" one.
inline std::string ResourceTexts(const std::string& element, const std::vector<ResourceLanguage>& languages,
                                 const std::string& text) {
  std::string out;
  for (const ResourceLanguage& l : languages)
    out += "<" + element + " xml:lang=\"" + l.code + "\">" + text + " (" + l.code + ")</" + element + ">";
  return out + "<" + element + " xml:lang=\"x-default\">" + text + "</" + element + ">";
}

// A numbered id section (id_map, stock_id or context_table): the ids with
// their numbers, 0 meaning no text (an automatic number).
inline std::string ResourceIDSection(const std::string& base, const std::vector<std::pair<std::string, long long>>& ids) {
  std::string out = base.empty() ? "" : "<base_id>" + base + "</base_id>";
  for (const auto& [id, number] : ids)
    out += "<rid resid=\"" + id + "\">" + (number ? std::to_string(number) : std::string()) + "</rid>";
  return out;
}

// What a complete file holds, for checks.
struct ResourceFileContents {
  std::vector<std::pair<std::string, int32_t>> globalIDs;  // id_map's written numbers
  std::vector<std::pair<std::string, int32_t>> stockIDs;   // stock_id's numbers (ids not in id_map)
  std::vector<std::string> commandIDs;                  // in document order, none in the global maps
  std::vector<std::pair<std::string, int32_t>> contextIDs;
  std::vector<std::pair<std::string, std::string>> constants;  // name (without brackets) and value
  std::vector<std::string> stringIDs;  // in document order; texts "<id> (<code>)", "<id>" for x-default
  std::string choiceProperty;          // the object property with choices (see CompleteResourceFile)
};

// A file with every section of the resource file: the locale data, the
// properties, two or three languages, id_map (written numbers and base_id
// counting), stock_id, language_codes, const_table, context_table, the
// command, menu, bitmap, icon, string, message, dialog and object-property
// tables. Command and menu texts refer to constants ("[[app]]") and the
// string texts to a command ("[[cID_FILE_OPEN]]"). The ids' names and
// numbers vary with the seed.
inline ResourceFile CompleteResourceFile(int languageCount, unsigned seed, ResourceFileContents* contents = nullptr) {
  std::mt19937 random(seed);
  ResourceFile file;
  file.languages = ResourceLanguages(languageCount);
  const auto& langs = file.languages;
  const std::string tag = std::to_string(random() % 1000);
  ResourceFileContents c;
  c.globalIDs = {{"ID_FILE_OPEN", 100 + int32_t(random() % 50)}, {"ID_FILE_SAVE_" + tag, 200 + int32_t(random() % 50)}};
  c.stockIDs = {{"ID_APP_EXIT", 0xE141}, {"ID_EDIT_COPY", 0xE122}};
  c.commandIDs = {"ID_VIEW_" + tag, "ID_VIEW_NEXT_" + tag};
  c.contextIDs = {{"HIDD_ABOUT", 5000 + int32_t(random() % 100)}, {"HIDD_OPTIONS_" + tag, 6000}};
  c.constants = {{"app", "Orvida"}, {"ver", std::to_string(5 + random() % 3)}};
  c.stringIDs = {"VXR_IDS_A_" + tag, "VXR_IDS_B_" + tag, "VXR_IDS_C_" + tag};
  c.choiceProperty = "app.skin." + tag;

  file.Set("locale_data",
           "<country_table><c a2=\"DE\" a3=\"DEU\" tld=\"de\">" + ResourceTexts("n", langs, "Germany") +
               "</c><c a3=\"USA\" a2=\"US\">" + ResourceTexts("n", langs, "United States") +
               "</c></country_table><timezones_table><tz tag=\"CET\">" + ResourceTexts("n", langs, "Central Europe") +
               "<o>1,0</o></tz><tz tag=\"NPT\">" + ResourceTexts("n", langs, "Nepal") +
               "<o>5,45</o></tz></timezones_table>");
  file.Set("properties", "<property name=\" max size \">100</property><property name=\"mode\">a\\nb</property>");
  std::vector<std::pair<std::string, long long>> ids;
  for (const auto& [id, number] : c.globalIDs) ids.emplace_back(id, number);
  file.Set("id_map", ResourceIDSection("", ids));
  ids.clear();
  for (const auto& [id, number] : c.stockIDs) ids.emplace_back(id, number);
  file.Set("stock_id", ResourceIDSection("", ids));
  file.Set("language_codes",
           "<lang lid=\" EN-US \" name=\"English (United States)\"/><lang lid=\"de\" name=\"German\" neutral=\"1\">" +
               ResourceTexts("l", langs, "Deutsch") + "</lang><lang lid=\"fr-fr\" name=\"French (France)\"/>");
  std::string consts;
  for (const auto& [name, value] : c.constants) consts += "<const name=\"" + name + "\">" + value + "</const>";
  file.Set("const_table", consts);
  ids.clear();
  for (const auto& [id, number] : c.contextIDs) ids.emplace_back(id, number);
  file.Set("context_table", ResourceIDSection("", ids));
  std::string commands = "<base_id>32000</base_id><command_group bmid=\"IDB_TOOLBAR\">";
  commands += "<cmd resid=\"ID_FILE_OPEN\" helpid=\"HID_OPEN\">" + ResourceTexts("c", langs, "&amp;Open [[app]]") + "</cmd>";
  commands += "<cmd resid=\"ID_APP_EXIT\">" + ResourceTexts("c", langs, "E&amp;xit") + "</cmd>";
  for (const std::string& id : c.commandIDs) commands += "<cmd resid=\"" + id + "\">" + ResourceTexts("c", langs, id) + "</cmd>";
  file.Set("command_table", commands + "</command_group>");
  file.Set("menu_table", "<menu resid=\"IDR_MAINFRAME\"><name>" + ResourceTexts("n", langs, "&amp;File") +
                             "</name><item>ID_FILE_OPEN</item><separator/><item>ID_APP_EXIT</item></menu>");
  file.Set("bitmap_table", "<bitmap resid=\"IDB_TOOLBAR\" transcolor=\"255,0,255\">" +
                               ResourceTexts("bm", langs, "toolbar.png") + "</bitmap>");
  file.Set("icon_table", "<icon resid=\"IDI_APP\">" + ResourceTexts("i", langs, "app.ico") + "</icon>");
  for (const std::string& name : ResourceTextNames(langs, "toolbar.png")) file.pictures.emplace_back(name, ResourceStripPng(8, 16));
  for (const std::string& name : ResourceTextNames(langs, "app.ico"))
    file.pictures.emplace_back(name, IcoOfFourSizes({ResourcePictureColour(0), ResourcePictureColour(1),
                                                     ResourcePictureColour(2), ResourcePictureColour(3)}));
  std::string strings = "<string_group><str resid=\"VXR_IDS_TITLE\">" + ResourceTexts("s", langs, "[[app]] [[ver]]") +
                        "</str><str resid=\"VXR_IDS_HINT\">" + ResourceTexts("s", langs, "See [[cID_FILE_OPEN]]") +
                        "</str></string_group><string_group>";
  for (const std::string& id : c.stringIDs) strings += "<str resid=\"" + id + "\">" + ResourceTexts("s", langs, id) + "</str>";
  file.Set("string_table", strings + "</string_group>");
  file.Set("message_table", "<message_group><msg resid=\"VXR_MSG_ERR_START\" typeid=\"0x10\"><m xml:lang=\"x-default\">"
                                "<cap>Cannot start [[app]]</cap></m></msg></message_group>");
  file.Set("dialog_table", "<dialog resid=\"VXRMDLG_APP_ABOUT\" helpid=\"HIDD_ABOUT\">" +
                               ResourceTexts("d", langs, "About [[app]]") + "</dialog>");
  // A plain property and a choice property: three choices, the second
  // marked default, the first hexadecimal with a text colour.
  file.Set("object_properties_table",
           "<base_id>7000</base_id><property_group><property resid=\"VXR_OP_SIZE\">" + ResourceTexts("name", langs, "Size") +
               ResourceTexts("desc", langs, "Line\\nsize") + ResourceTexts("group", langs, "General") +
               "</property></property_group><property_group><property resid=\"" + c.choiceProperty + "\">" +
               ResourceTexts("name", langs, "Skin") + ResourceTexts("group", langs, "Look") +
               "<choices><choice data=\"0x10\" textcolor=\"#FF0000\">" + ResourceTexts("c", langs, "Light") +
               "</choice><choice data=\"2\" default=\"yes\">" + ResourceTexts("c", langs, "Dark") +
               "</choice><choice data=\"3\" default=\"1\" backcolor=\"rgb(0,0,255)\">" +
               ResourceTexts("c", langs, "Blue") + "</choice></choices></property></property_group>");
  if (contents) *contents = c;
  return file;
}

// A side file ("_str", "_msg" or "_dlg") that carries the one section.
inline ResourceFile SideResourceFile(const std::string& section, const std::string& inner) {
  ResourceFile file;
  file.writeLanguages = false;
  file.writeLocale = false;
  file.Set(section, inner);
  return file;
}

// A file whose string table holds `count` strings in `groups` groups, with
// a text per language each, and the ids in document order (their order
// shuffled with the seed).
inline ResourceFile StringResourceFile(int count, int groups, int languageCount, unsigned seed,
                                       std::vector<std::string>* ids = nullptr) {
  std::mt19937 random(seed);
  ResourceFile file;
  file.languages = ResourceLanguages(languageCount);
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  std::vector<std::string> written;
  std::string table;
  const int perGroup = std::max(1, count / std::max(groups, 1));
  for (int i = 0; i < count; ++i) {
    if (i % perGroup == 0) table += i ? "</string_group><string_group>" : "<string_group>";
    written.push_back("VXR_IDS_" + std::to_string(order[size_t(i)]));
    table += "<str resid=\"" + written.back() + "\">" + ResourceTexts("s", file.languages, written.back()) + "</str>";
  }
  file.Set("string_table", count ? table + "</string_group>" : table);
  if (ids) *ids = written;
  return file;
}

// A file whose id_map, stock_id and five numbered tables hold `ids` string
// ids in all, with `constants` constants, in that many languages: a fifth
// of the ids in id_map (written numbers), a tenth in stock_id, the rest
// spread over the command, menu, bitmap, icon and object-property tables,
// each element with a text per language that uses a constant. The order of
// the ids is shuffled with the seed.
inline ResourceFile LargeResourceFile(int ids, int constants, int languageCount, unsigned seed) {
  std::mt19937 random(seed);
  ResourceFile file;
  file.languages = ResourceLanguages(languageCount);
  std::vector<int> order(static_cast<size_t>(ids));
  for (int i = 0; i < ids; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  const int global = ids / 5, stock = ids / 10;
  std::string idMap = "<base_id>1000</base_id>", stockMap;
  for (int i = 0; i < global; ++i)
    idMap += "<rid resid=\"IDG_" + std::to_string(order[size_t(i)]) + "\">" + (i % 2 ? std::to_string(100000 + i) : "") + "</rid>";
  for (int i = global; i < global + stock; ++i)
    stockMap += "<rid resid=\"IDS_" + std::to_string(order[size_t(i)]) + "\">" + std::to_string(0xE000 + i) + "</rid>";
  file.Set("id_map", idMap).Set("stock_id", stockMap);
  std::string consts;
  for (int i = 0; i < constants; ++i) consts += "<const name=\"k" + std::to_string(i) + "\">value " + std::to_string(i) + "</const>";
  file.Set("const_table", consts);
  const char* tables[] = {"command_table", "menu_table", "bitmap_table", "icon_table", "object_properties_table"};
  std::string bodies[5];
  for (int i = global + stock; i < ids; ++i) {
    const int table = i % 5;
    bodies[table] += "<e resid=\"IDT_" + std::to_string(order[size_t(i)]) + "\">" +
                     ResourceTexts("t", file.languages, "[[k" + std::to_string(i % std::max(constants, 1)) + "]]") + "</e>";
  }
  for (int t = 0; t < 5; ++t) file.Set(tables[t], "<base_id>" + std::to_string(20000 * (t + 1)) + "</base_id>" + bodies[t]);
  return file;
}

// A file whose command table holds `count` commands in groups of 50, in
// that many languages, with the virtual-key names of its hot keys in
// id_map: every command a caption with a mnemonic and a constant, a help
// text and a hot key per language (one, two alternatives or a two-key
// sequence, in turn), some a help id or a picture position of their own.
// The order of the ids is shuffled with the seed.
inline ResourceFile CommandResourceFile(int count, int languageCount, unsigned seed) {
  std::mt19937 random(seed);
  ResourceFile file;
  file.languages = ResourceLanguages(languageCount);
  std::string ids = "<rid resid=\"VK_RETURN\">13</rid><rid resid=\"VK_DELETE\">46</rid>";
  for (int f = 1; f <= 12; ++f) ids += "<rid resid=\"VK_F" + std::to_string(f) + "\">" + std::to_string(111 + f) + "</rid>";
  file.Set("id_map", ids);
  file.Set("const_table", "<const name=\"app\">Orvida</const>");
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  const char* keys[] = {"Ctrl+Shift+F%d", "Alt+%c;Ctrl+F%d", "Ctrl+K|Ctrl+%c", "Shift+Del;Ctrl+%c"};
  std::string table = "<base_id>32000</base_id>";
  for (int i = 0; i < count; ++i) {
    if (i % 50 == 0) table += (i ? "</command_group>" : "") + std::string("<command_group bmid=\"IDB_") + std::to_string(i / 50) + "\">";
    const std::string id = "ID_CMD_" + std::to_string(order[size_t(i)]);
    char key[64];
    const char letter = static_cast<char>('A' + i % 26);
    const int fkey = 1 + i % 12;
    if (i % 4 == 1) std::snprintf(key, sizeof key, keys[1], letter, fkey);
    else if (i % 4 == 0) std::snprintf(key, sizeof key, keys[0], fkey);
    else std::snprintf(key, sizeof key, keys[i % 4], letter);
    table += "<cmd resid=\"" + id + "\"" + (i % 3 == 0 ? " helpid=\"HID_" + id + "\"" : "") +
             (i % 7 == 0 ? " bmidx=\"" + std::to_string(i % 50) + "\"" : "") + ">";
    for (const ResourceLanguage& l : file.languages)
      table += "<c xml:lang=\"" + l.code + "\" hotkey=\"" + key + "\" helptext=\"Runs " + id + " (" + l.code +
               ")\">&amp;" + id + " [[app]] (" + l.code + ")</c>";
    table += "<c xml:lang=\"x-default\" hotkey=\"" + std::string(key) + "\">&amp;" + id + "</c></cmd>";
  }
  file.Set("command_table", count ? table + "</command_group>" : table);
  // One strip of 50 pictures for each group.
  std::string bitmaps;
  for (int g = 0; g * 50 < count; ++g) {
    const std::string name = "strip" + std::to_string(g) + ".png";
    bitmaps += "<bitmap resid=\"IDB_" + std::to_string(g) + "\"><bm xml:lang=\"x-default\">" + name + "</bm></bitmap>";
    file.pictures.emplace_back(name, ResourceStripPng(50, 16));
  }
  file.Set("bitmap_table", bitmaps);
  return file;
}

// One broken variant: the file, the error text its load must give and,
// where the reason stands only in the log, the logged message.
struct BrokenResourceFile {
  std::string what;
  ResourceFile file;
  std::string error;
  std::string logged;
};

// Each required element of the frame and the id sections missing in turn,
// and each faulty value: a complete file otherwise.
inline std::vector<BrokenResourceFile> BrokenResourceFiles(unsigned seed) {
  std::vector<BrokenResourceFile> out;
  auto add = [&](const std::string& what, const std::string& section, const std::string& inner, const std::string& error) {
    ResourceFile file = CompleteResourceFile(2, seed);
    if (inner.empty() && section == "supported_languages") file.Drop(section);
    else file.Set(section, inner);
    out.push_back({what, file, error, ""});
  };
  add("no supported_languages", "supported_languages", "", "Missing <supported_languages> table");
  add("a property without name", "properties", "<property>1</property>", "Missing name attribute for property node");
  for (const std::string section : {"id_map", "stock_id", "context_table"}) {
    add(section + " base_id not a number", section, "<base_id>abc</base_id><rid resid=\"A\"/>",
        "Invalid basid in in <" + section + ">");
    add(section + " rid without resid", section, "<base_id>10</base_id><rid>5</rid>", "Missing resid in in <" + section + ">");
    add(section + " value not a number", section, "<rid resid=\"A\">x1</rid>", "Invalid value in <" + section + ">");
    add(section + " value beyond 32 bits", section, "<rid resid=\"A\">4294967397</rid>", "Invalid value in <" + section + ">");
    add(section + " hexadecimal value beyond 32 bits", section, "<rid resid=\"A\">0x100000001</rid>",
        "Invalid value in <" + section + ">");
    add(section + " no value and no base_id", section, "<rid resid=\"A\"/>", "Missing value and no base_id set in <" + section + ">");
    add(section + " no value and a negative base_id", section, "<base_id>-5</base_id><rid resid=\"A\"/>",
        "Missing value and no base_id set in <" + section + ">");
  }
  add("a const without name", "const_table", "<const name=\"a\">1</const><const>lost value</const>",
      "Missing name for const_table entry 'lost value'");
  return out;
}

// The locale data's broken variants: the load fails with the reason as its
// error text; the reason is logged by the locale step too, except for the
// two missing tables (logged by the load alone).
inline std::vector<BrokenResourceFile> BrokenLocaleResourceFiles(unsigned seed) {
  std::vector<BrokenResourceFile> out;
  const std::string zone = "<timezones_table><tz tag=\"CET\"><n xml:lang=\"en\">Central</n><o>1,0</o></tz></timezones_table>";
  const std::string country = "<country_table><c a3=\"DEU\"><n xml:lang=\"en\">Germany</n></c></country_table>";
  auto add = [&](const std::string& what, const std::string& inner, const std::string& logged) {
    ResourceFile file = CompleteResourceFile(2, seed);
    if (inner.empty()) file.Drop("locale_data");
    else file.Set("locale_data", inner);
    out.push_back({what, file, logged, logged});
  };
  auto addMissing = [&](const std::string& what, const std::string& inner, const std::string& error) {
    add(what, inner, "");
    out.back().error = error;
  };
  addMissing("no locale_data", "", "Missing <locale_data/country_table>");
  addMissing("no country_table", zone, "Missing <locale_data/country_table>");
  addMissing("no timezones_table", country, "Missing <locale_data/timezones_table>");
  add("a country without a3", "<country_table><c a2=\"DE\"><n xml:lang=\"en\">Germany</n></c></country_table>" + zone,
      "Missing code attribute in country_table/c ");
  add("a country name without xml:lang", "<country_table><c a3=\"DEU\"><n>Germany</n></c></country_table>" + zone,
      "Missing xml:lang in country_table/c/n");
  add("a country without names", "<country_table><c a3=\"DEU\"/></country_table>" + zone,
      "Missing name in country_table/c/n");
  add("a zone without tag", country + "<timezones_table><tz><n xml:lang=\"en\">C</n><o>1,0</o></tz></timezones_table>",
      "Missing tag in timezones_table");
  add("a zone name without xml:lang", country + "<timezones_table><tz tag=\"C\"><n>C</n><o>1,0</o></tz></timezones_table>",
      "Missing xml:lang in timezones/tz/n");
  add("a zone without o", country + "<timezones_table><tz tag=\"C\"><n xml:lang=\"en\">C</n></tz></timezones_table>",
      "Missing o node in timezones/tz");
  add("an offset of three parts",
      country + "<timezones_table><tz tag=\"C\"><n xml:lang=\"en\">C</n><o>1,2,3</o></tz></timezones_table>",
      "Invalid format in o node in timezones/tz");
  add("a zone without names", country + "<timezones_table><tz tag=\"C\"><o>1,0</o></tz></timezones_table>",
      "Missing name in timezones_table/tz/n");
  return out;
}

// The string, message, command and object-property tables' broken
// variants, each with the error text of its load: a complete file otherwise.
inline std::vector<BrokenResourceFile> BrokenTableResourceFiles(unsigned seed) {
  std::vector<BrokenResourceFile> out;
  auto add = [&](const std::string& what, const std::string& section, const std::string& inner, const std::string& error) {
    ResourceFile file = CompleteResourceFile(2, seed);
    file.Set(section, inner);
    out.push_back({what, file, error, ""});
  };
  const std::string name = "<name xml:lang=\"x-default\">N</name>";
  const std::string text = "<c xml:lang=\"x-default\">C</c>";
  add("a str without resid", "string_table", "<string_group><str><s xml:lang=\"x-default\">a</s></str></string_group>",
      "Missing resid for string_table entry");
  add("a str without s of the language", "string_table",
      "<string_group><str resid=\"VXR_[[app]]\"><s xml:lang=\"fr\">a</s></str></string_group>",
      "Missing s node for string_table entry VXR_[[app]]");
  auto message = [&](const std::string& what, const std::string& msg, const std::string& error) {
    add(what, "message_table", "<message_group>" + msg + "</message_group>", error);
  };
  message("a msg without resid", "<msg><m xml:lang=\"x-default\"><cap>c</cap></m></msg>",
          "Missing resid attribute for message_table entry");
  message("a msg without cap", "<msg resid=\"VXR_M\"><m xml:lang=\"x-default\"><cont>c</cont></m></msg>",
          "Missing <cap> node for message_table entry");
  message("a button without btnid", "<msg resid=\"VXR_M\"><m xml:lang=\"x-default\"><cap>c</cap><button>b</button></m></msg>",
          "Missing btnid attribute for message_table entry");
  message("a btnid that is no number",
          "<msg resid=\"VXR_M\"><m xml:lang=\"x-default\"><cap>c</cap><button btnid=\"x\">b</button></m></msg>",
          "Invalid btnid attribute for message_table entry");
  auto command = [&](const std::string& what, const std::string& cmds, const std::string& error) {
    add(what, "command_table", "<base_id>33000</base_id><command_group>" + cmds + "</command_group>", error);
  };
  command("a cmd without resid", "<cmd>" + text + "</cmd>", "Missing resid for command_table enty");
  command("two cmds of one resid", "<cmd resid=\"ID_TWICE\">" + text + "</cmd><cmd resid=\"ID_TWICE\">" + text + "</cmd>",
          "Duplicate resid for command_table enty ID_TWICE");
  command("a bmidx that is no number", "<cmd resid=\"ID_X\" bmidx=\"x\">" + text + "</cmd>", "Invalid bitmap index for node");
  command("a cmd without caption", "<cmd resid=\"ID_X\"><c xml:lang=\"x-default\"></c></cmd>",
          "Missing name for command 33000 ID_X");
  auto property = [&](const std::string& what, const std::string& inner, const std::string& error) {
    add(what, "object_properties_table", "<property_group>" + inner + "</property_group>", error);
  };
  property("a property without resid", "<property>" + name + "</property>", "Missing resid for object property");
  property("a property without name", "<property resid=\"op.[[app]]\"><desc xml:lang=\"x-default\">d</desc></property>",
           "Missing name for object property op.Orvida");
  property("a property with an empty name", "<property resid=\"op.a\"><name xml:lang=\"x-default\"></name></property>",
           "Missing name for object property op.a");
  property("a choice without c", "<property resid=\"op.a\">" + name + "<choices><choice data=\"1\"/></choices></property>",
           "Missing c node object property choice");
  property("a default that is no boolean",
           "<property resid=\"op.a\">" + name + "<choices><choice default=\"maybe\">" + text + "</choice></choices></property>",
           "Invalid default attribute in choice");
  property("a textcolor that is no colour",
           "<property resid=\"op.a\">" + name + "<choices><choice textcolor=\"red\">" + text + "</choice></choices></property>",
           "Invalid textcolor attribute in choice");
  property("a backcolor that is no colour",
           "<property resid=\"op.a\">" + name + "<choices><choice backcolor=\"rgb(x)\">" + text + "</choice></choices></property>",
           "Invalid backcolor attribute in choice");
  property("two properties of one resid",
           "<property resid=\"op.a\">" + name + "</property><property resid=\"op.a\">" + name + "</property>",
           "Duplicate resid for object property op.a");
  return out;
}

// ---- dialog tables
// Per-language elements as ResourceTexts gives them, each with the same attributes.
inline std::string ResourceTextsWith(const std::string& element, const std::string& attributes,
                                     const std::vector<ResourceLanguage>& languages, const std::string& text) {
  std::string out;
  for (const ResourceLanguage& l : languages)
    out += "<" + element + " xml:lang=\"" + l.code + "\" " + attributes + ">" + text + " (" + l.code + ")</" + element + ">";
  return out + "<" + element + " xml:lang=\"x-default\" " + attributes + ">" + text + "</" + element + ">";
}

// What a dialog file holds, for checks.
struct DialogResourceContents {
  std::string dialogID;  // the dialog of every kind of entry
  std::string helpID;    // its helpid
  std::string plainID;   // a dialog of nothing but its resid
  int32_t positiveID = 0;  // list ids of IDC_COMBO_PORT's first and fourth items
  int32_t negativeID = 0;
};

// A file whose dialog table holds, under seeded ids: a dialog with a caption
// (a constant in it), controls with texts, styles, help ids and tool tips
// ("#l_btn_close" twice, the first winning; "#l_nl_only" with a Dutch
// text only; "#l_plain" with "BOLD ;COLOR=#00FF00"; "#l_five" with a
// five-digit colour), the list "IDC_COMBO_PORT" of five items (the first
// selected with the text colour "FF" and a key, a hexadecimal id with a
// background colour, an empty id with an empty text colour, a negative id
// selected by " 1 ", one in Dutch only) and a second list of that key,
// the empty list "IDC_EMPTY", a control help text and a free text (each
// twice, the first winning); a second dialog of the same id; and a dialog
// of nothing but its resid.
inline ResourceFile DialogResourceFile(int languageCount, unsigned seed, DialogResourceContents* contents = nullptr) {
  std::mt19937 random(seed);
  ResourceFile file;
  file.languages = ResourceLanguages(languageCount);
  const auto& langs = file.languages;
  const std::string tag = std::to_string(random() % 1000);
  DialogResourceContents c;
  c.dialogID = "VXRMDLG_OPTIONS_" + tag;
  c.helpID = "HIDD_OPTIONS_" + tag;
  c.plainID = "VXRMDLG_PLAIN_" + tag;
  c.positiveID = 1 + int32_t(random() % 1000);
  c.negativeID = -1 - int32_t(random() % 1000);
  file.Set("const_table", "<const name=\"app\">Orvida</const>");
  const std::string dutch = "<l xml:lang=\"nl\">Alleen</l>";
  std::string dialog = "<dialog resid=\"" + c.dialogID + "\" helpid=\"" + c.helpID + "\">" +
                       ResourceTexts("caption", langs, "Options [[app]]");
  dialog += "<ctrl text=\"#l_btn_close\" style=\"bold;color=#00ff00\" helpid=\"HID_CLOSE\">" +
            ResourceTextsWith("c", "helptext=\"Close\\nnow\"", langs, "Close") + "</ctrl>";
  dialog += "<ctrl text=\"#l_btn_close\">" + ResourceTexts("c", langs, "Second") + "</ctrl>";
  dialog += "<ctrl text=\"#l_nl_only\"><c xml:lang=\"nl\">Alleen</c></ctrl>";
  dialog += "<ctrl text=\"#l_plain\" style=\"BOLD ;COLOR=#00FF00\">" + ResourceTexts("c", langs, "Plain [[app]]") + "</ctrl>";
  dialog += "<ctrl text=\"#l_five\" style=\"color=#12345\">" + ResourceTexts("c", langs, "Five") + "</ctrl>";
  dialog += "<listdata text=\"IDC_COMBO_PORT\"><ld key=\"a;b\" listid=\"" + std::to_string(c.positiveID) +
            "\" selected=\"yes\" textcolor=\"FF\">" + ResourceTexts("l", langs, "Port") + "</ld>" +
            "<ld listid=\"0x1F\" backcolor=\"rgb(0,0,255)\">" + ResourceTexts("l", langs, "Hex") + "</ld>" +
            "<ld listid=\"\" textcolor=\"\">" + ResourceTexts("l", langs, "Empty") + "</ld>" + "<ld listid=\"" +
            std::to_string(c.negativeID) + "\" selected=\" 1 \">" + ResourceTexts("l", langs, "Negative") + "</ld>" +
            "<ld listid=\"7\">" + dutch + "</ld></listdata>";
  dialog += "<listdata text=\"IDC_COMBO_PORT\"><ld listid=\"9\">" + ResourceTexts("l", langs, "Lost") + "</ld></listdata>";
  dialog += "<listdata text=\"IDC_EMPTY\"/>";
  dialog += "<ctrlhelp text=\"#l_edit_filter\">" + ResourceTexts("c", langs, "Filter") + "</ctrlhelp>";
  dialog += "<ctrlhelp text=\"#l_edit_filter\">" + ResourceTexts("c", langs, "Lost") + "</ctrlhelp>";
  dialog += "<textdata><td tid=\"VXR_TD_[[app]]\">" + ResourceTexts("t", langs, "Saved\\n[[app]]") +
            "</td><td tid=\"VXR_TD_Orvida\">" + ResourceTexts("t", langs, "Lost") + "</td></textdata></dialog>";
  dialog += "<dialog resid=\"" + c.dialogID + "\">" + ResourceTexts("caption", langs, "Lost") + "</dialog>";
  dialog += "<dialog resid=\"" + c.plainID + "\"/>";
  file.Set("dialog_table", dialog);
  if (contents) *contents = c;
  return file;
}

// The faulty entries of a dialog table, each with the error text of its load.
struct BrokenDialogEntry {
  std::string what;
  std::string faulty;  // a whole dialog element
  std::string error;
};

inline std::vector<BrokenDialogEntry> BrokenDialogEntries() {
  const std::string l = "<l xml:lang=\"x-default\">L</l>";
  auto item = [&](const std::string& attributes) {
    return "<dialog resid=\"VXRMDLG_BAD\"><listdata text=\"IDC_L\"><ld listid=\"1\">" + l + "</ld><ld " + attributes +
           ">" + l + "</ld></listdata></dialog>";
  };
  return {
      {"a dialog without resid", "<dialog><caption xml:lang=\"x-default\">C</caption></dialog>",
       "Missing name for <dialog> element"},
      {"a ctrl without text", "<dialog resid=\"VXRMDLG_BAD\"><ctrl><c xml:lang=\"x-default\">C</c></ctrl></dialog>",
       "Missing text attribute for <ctrl> item"},
      {"a listdata without text", "<dialog resid=\"VXRMDLG_BAD\"><listdata><ld listid=\"1\">" + l + "</ld></listdata></dialog>",
       "Missing text for <listdata> item"},
      {"a listid of letters", item("listid=\"abc\""), "Invalid value for <ld> 'listid' attribute"},
      {"an empty selected", item("selected=\"\""), "Invalid value for <ld> 'selected' attribute"},
      {"a selected that is no boolean", item("selected=\"maybe\""), "Invalid value for <ld> 'selected' attribute"},
      {"a textcolor that is no colour", item("textcolor=\"red\""), "Invalid value for <ld> 'textcolor' attribute"},
      {"a backcolor that is no colour", item("backcolor=\"rgb(x)\""), "Invalid value for <ld> 'backcolor' attribute"},
      {"a bad selected and a bad textcolor", item("selected=\"maybe\" textcolor=\"red\""),
       "Invalid value for <ld> 'textcolor' attribute"},
      {"a ctrlhelp without text", "<dialog resid=\"VXRMDLG_BAD\"><ctrlhelp><c xml:lang=\"x-default\">C</c></ctrlhelp></dialog>",
       "Missing text for <ctrlhelp> item"},
      {"a ctrlhelp without c of the language",
       "<dialog resid=\"VXRMDLG_BAD\"><ctrlhelp text=\"#h\"><c xml:lang=\"it\">C</c></ctrlhelp></dialog>",
       "Missing c for <ctrlhelp> item"},
      {"a td without tid", "<dialog resid=\"VXRMDLG_BAD\"><textdata><td><t xml:lang=\"x-default\">T</t></td></textdata></dialog>",
       "Missing tid for <textdata/td> item"},
      {"a td without t of the language",
       "<dialog resid=\"VXRMDLG_BAD\"><textdata><td tid=\"a\"><t xml:lang=\"it\">T</t></td></textdata></dialog>",
       "Missing t for <textdata/td> item"},
  };
}

}  // namespace testsupport
