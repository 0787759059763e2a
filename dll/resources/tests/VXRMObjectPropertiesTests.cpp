// The object-property templates: the table (numbers refused twice, the
// first number of a resource id kept), the loader's reading of names,
// descriptions, groups and choices (data, defaults, colours) with its error
// messages as a table, the schemas that AddObjectPropertiesTemplate builds
// in the base library's real property handler (localised texts, choices,
// the one default selected; "#MISSING (id)" for an unknown id), their
// translation after a language switch, and the typed resource-property
// getters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"
#include "win32/Gdi.h"

namespace {

// These aliases name the nested record types of the table; Choice also gives the tests its flag
// constants.
typedef VXRMObjectPropertiesTable::SObjectProperty ObjectProperty;
typedef VXRMObjectPropertiesTable::SObjectPropertyChoice Choice;

// A record can be found by its number and by its ResID. Number 5 is taken by "A", so a second Add
// of 5 returns false. Number 6 is free and is accepted although its ResID "app.a" is already
// known. From then on number 6 gives "other", while "app.a" still leads to number 5 and gives "A".
TEST(RMObjectProperties, ANumberIsTakenOnceAndAResourceIdKeepsItsFirstNumber) {
  VXRMObjectPropertiesTable table;
  ObjectProperty a;
  a.ResID = u"app.a";
  a.Name = u"A";
  // Choice{} value-initialises the entry, and only Text is filled in. It is read back through
  // number 6 to show that the choices travel with the record.
  a.Choices.push_back(Choice{});
  a.Choices[0].Text = u"one";
  EXPECT_TRUE(table.Add(5, a));
  // The copy shares the ResID "app.a" with the first record, so Name is what tells the two apart
  // in the checks below.
  ObjectProperty other = a;
  other.Name = u"other";
  EXPECT_FALSE(table.Add(5, other));
  EXPECT_TRUE(table.Add(6, other));
  ObjectProperty out;
  ASSERT_TRUE(table.Get(u"app.a", out));
  EXPECT_EQ(out.Name, CString(u"A")) << "the id keeps its first number";
  ASSERT_TRUE(table.Get(6, out));
  EXPECT_EQ(out.Name, CString(u"other"));
  EXPECT_EQ(out.Choices.at(0).Text, CString(u"one"));
  EXPECT_TRUE(table.Exists(5));
  EXPECT_TRUE(table.Exists(u"app.a"));
  EXPECT_FALSE(table.Exists(u"APP.A"));
  // A sentinel: a Get that finds nothing, by number or by id, has to leave the caller's record as
  // it was.
  out.Name = u"untouched";
  EXPECT_FALSE(table.Get(7, out));
  EXPECT_FALSE(table.Get(u"app.b", out));
  EXPECT_EQ(out.Name, CString(u"untouched"));
  // Clear has to empty both ways in, the numbers and the resource ids, or a stale id would still
  // be found.
  table.Clear();
  EXPECT_FALSE(table.Exists(5));
  EXPECT_FALSE(table.Exists(u"app.a"));
}

// A manager loaded from the complete file in that language.
struct ObjectPropertiesLoad {
  // The folder is a member, next to path, because the translation test loads the same file a
  // second time after the constructor has finished.
  testsupport::TestFolder folder;
  testsupport::ResourceFileContents contents;
  std::u16string path;
  VXResManager manager;
  CString error;
  // SetLanguage has to come before Load, since the load picks the texts of one language. A fatal
  // ASSERT cannot be used in a constructor, so a failed load is reported by EXPECT and the test
  // body runs on to its own ASSERTs.
  ObjectPropertiesLoad(unsigned seed, const char16_t* language) {
    path = testsupport::CompleteResourceFile(3, seed, &contents).WriteTo(folder, "res.xml");
    manager.SetLanguage(language);
    EXPECT_TRUE(manager.Load(path.c_str(), error, false)) << resourcetest::Utf8(error);
  }
  // The generator reports through contents which id it gave the property with choices, so tests
  // ask here instead of writing the id out.
  CString ChoiceID() const { return CString(contents.choiceProperty.c_str()); }
};

// Two properties of the generated file are read back: one without choices, found by id and by
// number, and one with three choices that cover hexadecimal data, a text colour, the default mark
// and a background colour.
TEST(RMObjectProperties, TheLoaderReadsTextsChoicesDataDefaultsAndColours) {
  ObjectPropertiesLoad load(3, u"de");
  ObjectProperty size;
  ASSERT_TRUE(load.manager.GetObjectProperties(u"VXR_OP_SIZE", size));
  EXPECT_EQ(size.Name, CString(u"Size (de)"));
  EXPECT_EQ(size.Description, CString(u"Line\nsize (de)")) << "the description is fully expanded";
  EXPECT_EQ(size.Group, CString(u"General (de)"));
  EXPECT_TRUE(size.Choices.empty());
  // Numbered from the table's base_id in document order.
  ObjectProperty byNumber;
  // The first property has number 7000 and the next one 7001, so a property inserted earlier in
  // the table would shift these numbers.
  ASSERT_TRUE(load.manager.GetObjectProperties(7000, byNumber));
  EXPECT_EQ(byNumber.ResID, CString(u"VXR_OP_SIZE"));
  ObjectProperty skin;
  ASSERT_TRUE(load.manager.GetObjectProperties(7001, skin));
  EXPECT_EQ(skin.ResID, load.ChoiceID());
  EXPECT_TRUE(skin.Description.IsEmpty());
  ASSERT_EQ(skin.Choices.size(), 3u);
  const Choice& light = skin.Choices[0];
  EXPECT_EQ(light.DataText, CString(u"0x10"));
  // The attribute is kept twice: DataText holds it as written, "0x10", and Data holds its value
  // read as hexadecimal, 16.
  EXPECT_EQ(light.Data, 16);
  EXPECT_EQ(light.Text, CString(u"Light (de)"));
  // The whole mask is compared, so this also shows that no default or background mark is set on
  // the first choice.
  EXPECT_EQ(light.Flags, static_cast<DWORD>(Choice::FlagTextColor));
  // RGB puts red in the low byte, so the expected value is 0x0000FF here and 0xFF0000 for the blue
  // background below; swapped channels would fail both checks.
  EXPECT_EQ(light.TextColor, RGB(255, 0, 0));
  // Only the first of two defaults keeps the mark.
  EXPECT_EQ(skin.Choices[1].Flags, static_cast<DWORD>(Choice::FlagDefault));
  // The background flag stands alone in this mask; a second default mark in the table would show
  // up here.
  EXPECT_EQ(skin.Choices[2].Flags, static_cast<DWORD>(Choice::FlagBackColor));
  EXPECT_EQ(skin.Choices[2].BackColor, RGB(0, 0, 255));
}

// Covers attribute values that need no translation or are odd. No language is set on the loader,
// and the en-us name is the one taken, although the German name comes first in the file.
TEST(RMObjectProperties, ChoiceDataAndDescriptionsAsWritten) {
  const auto file = resourcetest::SmallResourceFile(
      {{"object_properties_table",
        "<property_group><property resid=\"op.a\" notrans=\"1\"><name xml:lang=\"de\">A</name>"
        "<name xml:lang=\"en-us\">A en</name><choices>"
        "<choice data=\"-7\"><c xml:lang=\"en-us\" desc=\"as \\n written\">Minus</c></choice>"
        "<choice data=\"abc\" default=\" no \"><c xml:lang=\"en-us\">Letters</c></choice>"
        "<choice><c xml:lang=\"en-us\">No data</c></choice></choices></property></property_group>"}});
  testsupport::TestFolder folder;
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  ASSERT_TRUE(run.Load(loader, file.WriteTo(folder, "res.xml"))) << resourcetest::Utf8(run.error);
  ObjectProperty a;
  ASSERT_TRUE(run.objectProperties.Get(u"op.a", a));
  EXPECT_EQ(a.Name, CString(u"A en"));
  ASSERT_EQ(a.Choices.size(), 3u);
  // The sign is kept when decimal data is read.
  EXPECT_EQ(a.Choices[0].Data, -7);
  // The C++ literal holds a backslash and an n, and both characters survive. The desc of a choice
  // is therefore not expanded, unlike the property description, where the same escape becomes a
  // line break.
  EXPECT_EQ(a.Choices[0].Description, CString(u"as \\n written"));
  EXPECT_EQ(a.Choices[1].Data, 0) << "data that is no number reads as 0";
  EXPECT_EQ(a.Choices[1].DataText, CString(u"abc"));
  // A default attribute of " no ", with blanks around it, sets no default mark.
  EXPECT_EQ(a.Choices[1].Flags, 0u);
  // A choice without a data attribute is still kept, with an empty DataText.
  EXPECT_TRUE(a.Choices[2].DataText.IsEmpty());
}

// Each broken file brings its own label and the exact message expected. Folder, manager and error
// are made anew in every pass, so no text or table of an earlier case can satisfy a later one.
TEST(RMObjectProperties, EachLoaderFaultFailsTheLoadWithItsMessage) {
  for (const auto& broken : testsupport::BrokenTableResourceFiles(4)) {
    testsupport::TestFolder folder;
    VXResManager manager;
    CString error;
    EXPECT_FALSE(manager.Load(broken.file.WriteTo(folder, "res.xml").c_str(), error, false)) << broken.what;
    EXPECT_EQ(resourcetest::Utf8(error), broken.error) << broken.what;
  }
}

// A fault in a choice and the end of the table are separate effects. Of the choices 1, 2 and 3,
// number 2 has no c and is dropped, and number 3 loses only its bad colour, so op.choices is
// stored with two. The property then counts as faulty: op.later in the same group and op.group in
// the next one are not read. In the string table, by contrast, a fault ends just its own group.
TEST(RMObjectProperties, AFaultyChoiceKeepsItsPropertyAndAFaultyPropertyStopsTheTable) {
  const auto file = resourcetest::SmallResourceFile(
      {{"object_properties_table",
        "<property_group><property resid=\"op.first\"><name xml:lang=\"x-default\">First</name></property>"
        "<property resid=\"op.choices\"><name xml:lang=\"x-default\">Choices</name><choices>"
        "<choice data=\"1\"><c xml:lang=\"x-default\">One</c></choice><choice data=\"2\"/>"
        "<choice data=\"3\" textcolor=\"nope\"><c xml:lang=\"x-default\">Three</c></choice></choices></property>"
        "<property resid=\"op.later\"><name xml:lang=\"x-default\">Later</name></property></property_group>"
        "<property_group><property resid=\"op.group\"><name "
        "xml:lang=\"x-default\">G</name></property></property_group>"}});
  testsupport::TestFolder folder;
  VXRMLoader loader(nullptr);
  resourcetest::LoaderRun run;
  EXPECT_FALSE(run.Load(loader, file.WriteTo(folder, "res.xml")));
  // The last fault's message is the error text.
  EXPECT_EQ(resourcetest::Utf8(run.error), "Invalid textcolor attribute in choice");
  EXPECT_TRUE(run.objectProperties.Exists(u"op.first"));
  ObjectProperty choices;
  ASSERT_TRUE(run.objectProperties.Get(u"op.choices", choices));
  ASSERT_EQ(choices.Choices.size(), 2u) << "the choice without c is dropped";
  // Index 1 is the third choice of the file, because the dropped one leaves no gap.
  EXPECT_EQ(choices.Choices[1].Data, 3);
  EXPECT_EQ(choices.Choices[1].Flags, 0u) << "kept without the colour";
  EXPECT_FALSE(run.objectProperties.Exists(u"op.later"));
  EXPECT_FALSE(run.objectProperties.Exists(u"op.group"));
}

// A handler whose registered settings a test reads.
struct SettingsProbe {
  VXPropertyHandler handler;
  // The template is looked up anew on each call, so a test sees the current texts after a
  // translation. The result of GetTemplate is dereferenced without a check: the id must have been
  // added to the handler before. The reference points into the schema that the handler's container
  // holds.
  const VXPropertySchema::SProperties& Schema(int id) {
    return handler.VXPGetSchemaContainer()->GetTemplate(id)->Properties();
  }
};

// Follows one property from the resource file into the handler: texts, type, flags and options in
// the schema, then the choices, then the property itself with its selected default.
TEST(RMObjectProperties, ATemplateOfAKnownIdGetsTheLocalisedTextsAndTheDefaultChoice) {
  ObjectPropertiesLoad load(8, u"fr-fr");
  SettingsProbe probe;
  // The two values go in as separate arguments and are read back separately: the flag through
  // IsHidden, the options unchanged from Options.
  const DWORD flags = VXPropertySchema::FlagHidden, options = 0x4000;
  auto schema = load.manager.AddObjectPropertiesTemplate(&probe.handler, VXPropertySchema::TypeStringChoice, 41,
                                                         load.ChoiceID(), flags, options, 3);
  ASSERT_TRUE(schema);
  // The returned schema has to be the very object registered under 41, not a copy, so that changes
  // made through either are seen by both.
  EXPECT_EQ(schema.get(), probe.handler.VXPGetSchemaContainer()->GetTemplate(41).get());
  const auto& properties = schema->Properties();
  EXPECT_EQ(properties.Name, CString(u"Skin (fr-fr)"));
  EXPECT_TRUE(properties.Description.IsEmpty());
  EXPECT_EQ(properties.Group, CString(u"Look (fr-fr)"));
  EXPECT_EQ(properties.Type, VXPropertySchema::TypeStringChoice);
  EXPECT_EQ(properties.Options, options);
  EXPECT_TRUE(schema->IsHidden());
  ASSERT_EQ(properties.Choices.size(), 3u);
  // The expected rows match the flags the loader gave: data 16 comes from "0x10", and the second
  // choice is the one marked as default.
  const struct {
    DWORD data;
    const char16_t* text;
    bool isDefault;
  } expected[] = {{16, u"Light (fr-fr)", false}, {2, u"Dark (fr-fr)", true}, {3, u"Blue (fr-fr)", false}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(properties.Choices[i].Data, expected[i].data) << i;
    EXPECT_EQ(properties.Choices[i].Text, CString(expected[i].text)) << i;
    EXPECT_EQ(properties.Choices[i].IsDefault, expected[i].isDefault) << i;
    EXPECT_EQ(properties.Choices[i].Tag, -1) << i;
  }
  // The property lives in container 3 and holds the default choice, which is also the schema's default.
  ASSERT_NE(probe.handler.VXPGetPropertyContainer(3), nullptr);
  // The test never creates property 41 itself; adding the template has done so, in the container
  // given as the last argument.
  VXProperty* property = probe.handler.VXPGetProperty(41);
  ASSERT_NE(property, nullptr);
  VXPropertySchema::SStringChoiceItem selected;
  ASSERT_TRUE(property->GetSelectedStringChoice(selected));
  EXPECT_EQ(selected.Data, 2u);
  EXPECT_TRUE(schema->HasDefault());
  // The default is a list of values. Here it has one value holding one choice, and that choice
  // carries the localised text.
  ASSERT_EQ(schema->Default().size(), 1u);
  ASSERT_EQ(schema->Default()[0].Choices.size(), 1u);
  EXPECT_EQ(schema->Default()[0].Choices[0].Text, CString(u"Dark (fr-fr)"));
}

// An unknown resource id is no failure when adding: the schema and its property are created all
// the same, with the marker standing in for name, description and group. Translating is stricter
// and returns false.
TEST(RMObjectProperties, AnUnknownIdGivesTheMissingTextInAllThree) {
  ObjectPropertiesLoad load(8, u"en-us");
  SettingsProbe probe;
  auto schema =
      load.manager.AddObjectPropertiesTemplate(&probe.handler, VXPropertySchema::TypeInteger, 7, u"app.none", 0, 0, 1);
  ASSERT_TRUE(schema);
  EXPECT_EQ(probe.Schema(7).Name, CString(u"#MISSING (app.none)"));
  EXPECT_EQ(probe.Schema(7).Description, CString(u"#MISSING (app.none)"));
  EXPECT_EQ(probe.Schema(7).Group, CString(u"#MISSING (app.none)"));
  EXPECT_NE(probe.handler.VXPGetProperty(7), nullptr);
  // Ids compare with case; a plain setting keeps no choices.
  load.manager.AddObjectPropertiesTemplate(&probe.handler, VXPropertySchema::TypeInteger, 8, u"vxr_op_size", 0, 0, 1);
  // The marker repeats the id as the caller wrote it, in lower case.
  EXPECT_EQ(probe.Schema(8).Name, CString(u"#MISSING (vxr_op_size)"));
  load.manager.AddObjectPropertiesTemplate(&probe.handler, VXPropertySchema::TypeInteger, 9, u"VXR_OP_SIZE", 0, 0, 1);
  EXPECT_EQ(probe.Schema(9).Name, CString(u"Size (en-us)"));
  EXPECT_TRUE(probe.Schema(9).Choices.empty());
  // The two calls fail for different reasons: the first has no schema 99 to translate, the second
  // has a schema but no such resource id.
  EXPECT_FALSE(load.manager.TranslateObjectPropertiesTemplate(&probe.handler, 99, u"VXR_OP_SIZE"));
  EXPECT_FALSE(load.manager.TranslateObjectPropertiesTemplate(&probe.handler, 9, u"app.none"));
  // A failed translation leaves the old texts in place; the marker is written only when a template
  // is added.
  EXPECT_EQ(probe.Schema(9).Name, CString(u"Size (en-us)"));
}

// Order matters here: the template is built in en-us, the selection and the choice list are
// changed, the manager is loaded again in German, and only the explicit translate call brings the
// new texts into the schema.
TEST(RMObjectProperties, TranslationAfterALanguageSwitchReplacesTextsAndChoices) {
  ObjectPropertiesLoad load(5, u"en-us");
  SettingsProbe probe;
  load.manager.AddObjectPropertiesTemplate(&probe.handler, VXPropertySchema::TypeStringChoice, 1, load.ChoiceID(), 0, 0,
                                           1);
  // The user picks another choice; the schema gets an extra one of its own.
  VXProperty* property = probe.handler.VXPGetProperty(1);
  // Data 3 is deliberately not the default, which has data 2, so the last check can tell a reset
  // selection from one that was left alone.
  ASSERT_TRUE(property->SetStringChoiceFromData(3));
  // This makes four choices. The count of three after translating shows that the list is replaced;
  // appending to it would give seven.
  probe.handler.VXPGetSchemaContainer()->GetTemplate(1)->Properties().Choices.push_back({});
  // The new language takes effect for the tables with the Load that follows, so both calls are
  // needed before translating.
  load.manager.SetLanguage(u"de");
  ASSERT_TRUE(load.manager.Load(load.path.c_str(), load.error, false)) << resourcetest::Utf8(load.error);
  EXPECT_EQ(probe.Schema(1).Name, CString(u"Skin (en-us)")) << "a schema keeps its language until translated";
  ASSERT_TRUE(load.manager.TranslateObjectPropertiesTemplate(&probe.handler, 1, load.ChoiceID()));
  EXPECT_EQ(probe.Schema(1).Name, CString(u"Skin (de)"));
  EXPECT_EQ(probe.Schema(1).Group, CString(u"Look (de)"));
  ASSERT_EQ(probe.Schema(1).Choices.size(), 3u);
  EXPECT_EQ(probe.Schema(1).Choices[0].Text, CString(u"Light (de)"));
  EXPECT_EQ(probe.Schema(1).Choices[2].Text, CString(u"Blue (de)"));
  VXPropertySchema::SStringChoiceItem selected;
  // The property pointer was fetched before the translation and is still the one to ask. Its
  // selection has gone from data 3 to the default, so a caller who wants to keep a user's choice
  // must save it before translating.
  ASSERT_TRUE(property->GetSelectedStringChoice(selected));
  EXPECT_EQ(selected.Text, CString(u"Dark (de)")) << "a choice setting is set to its default";
}

// A subclass's translation is the one AddObjectPropertiesTemplate calls.
class TranslationProbeManager : public VXResManager {
 public:
  // Holds the ids in the order of the calls, including calls that go on to fail.
  std::vector<int> translated;
  // The id is noted before the base class does the real work, so the record does not depend on the
  // result.
  bool TranslateObjectPropertiesTemplate(VXPropertyHandler* handler, int nID, const CString& strResID) override {
    translated.push_back(nID);
    return VXResManager::TranslateObjectPropertiesTemplate(handler, nID, strResID);
  }
};

// AddObjectPropertiesTemplate is called on the subclass but implemented in the base, so an id in
// the list proves that the base goes through the override.
TEST(RMObjectProperties, AddingCallsTheTranslationThroughTheVirtualTable) {
  testsupport::TestFolder folder;
  TranslationProbeManager manager;
  CString error;
  ASSERT_TRUE(manager.Load(testsupport::CompleteResourceFile(2, 1).WriteTo(folder, "res.xml").c_str(), error, false));
  VXPropertyHandler handler;
  manager.AddObjectPropertiesTemplate(&handler, VXPropertySchema::TypeString, 4, u"VXR_OP_SIZE", 0, 0, 1);
  manager.AddObjectPropertiesTemplate(&handler, VXPropertySchema::TypeString, 5, u"app.unknown", 0, 0, 1);
  // The braces make a list with the single element 4, not four elements. Id 5 is absent because
  // its resource id is unknown.
  EXPECT_EQ(manager.translated, std::vector<int>{4}) << "no translation for an unknown id";
  // Without a handler there is nothing to add to, and an empty schema pointer comes back.
  EXPECT_FALSE(manager.AddObjectPropertiesTemplate(nullptr, VXPropertySchema::TypeString, 6, u"VXR_OP_SIZE", 0, 0, 1));
}

// The four getters read the same stored text, each in its own way. Their return value tells only
// whether the key exists: "letters" is found and still reads as 0.
TEST(RMObjectProperties, TypedResourcePropertiesWithGoodAndBadValues) {
  testsupport::TestFolder folder;
  // Blanks stand around both the name and the value of the first property, because they are
  // treated differently: the name is matched without them, the value keeps them.
  const auto file = resourcetest::SmallResourceFile(
      {{"properties",
        "<property name=\" flag \"> yes </property><property name=\"one\">1</property>"
        "<property name=\"no\">no</property><property name=\"real\">2.5</property>"
        "<property name=\"letters\">abc</property><property name=\"big\">  -9000000000x</property>"
        "<property name=\"empty\"></property><property name=\"comma\">2,5</property>"}});
  VXResManager manager;
  CString error;
  ASSERT_TRUE(manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false)) << resourcetest::Utf8(error);
  // One found field serves all four getters, since they have to agree on whether a key exists.
  struct Case {
    const char16_t* key;
    bool found;
    bool asBool;
    __int64 asInt;
    double asDouble;
  };
  // Keys match without regard to case or outer blanks. Numbers are read as far as they go: "2.5"
  // gives 2 and 2.5, "2,5" stops at the comma and gives 2 and 2.0, and "  -9000000000x" skips the
  // blanks and drops the x. That value does not fit 32 bits, which is why the integer getter takes
  // an __int64. As a bool, "yes" and "1" are true here, while "2.5" and the large number are
  // false.
  const Case cases[] = {
      {u"FLAG", true, true, 0, 0.0},
      {u" Flag ", true, true, 0, 0.0},
      {u"one", true, true, 1, 1.0},
      {u"no", true, false, 0, 0.0},
      {u"real", true, false, 2, 2.5},
      {u"letters", true, false, 0, 0.0},
      {u"big", true, false, -9000000000LL, -9000000000.0},
      {u"empty", true, false, 0, 0.0},
      {u"comma", true, false, 2, 2.0},
      {u"absent", false, false, 0, 0.0},
  };
  for (const Case& c : cases) {
    // The outputs start with values that the "absent" row does not expect. A missing key therefore
    // has to reset them to empty, false, 0 and 0.0, unlike the table's Get, which leaves its
    // output alone.
    CString text(u"old");
    bool asBool = true;
    __int64 asInt = 5;
    double asDouble = 5;
    EXPECT_EQ(manager.GetProperty(c.key, text), c.found) << resourcetest::Utf8(c.key);
    EXPECT_EQ(manager.GetPropertyBool(c.key, asBool), c.found);
    EXPECT_EQ(manager.GetPropertyInt(c.key, asInt), c.found);
    EXPECT_EQ(manager.GetPropertyDouble(c.key, asDouble), c.found);
    if (!c.found) {
      EXPECT_TRUE(text.IsEmpty());
    }
    EXPECT_EQ(asBool, c.asBool) << resourcetest::Utf8(c.key);
    EXPECT_EQ(asInt, c.asInt) << resourcetest::Utf8(c.key);
    EXPECT_DOUBLE_EQ(asDouble, c.asDouble) << resourcetest::Utf8(c.key);
  }
  CString text;
  ASSERT_TRUE(manager.GetProperty(u"flag", text));
  // The blanks around the value are still there, although the same text reads as true through
  // GetPropertyBool.
  EXPECT_EQ(text, CString(u" yes "));
}

}  // namespace
