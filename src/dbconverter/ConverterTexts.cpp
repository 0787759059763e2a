// The converter's text table, in its order. The id spelled
// VXR_DBIMP_PROT_LOGFIILE is the id as the program has always had it.
#include "src/dbconverter/ConverterTexts.h"

#include <string_view>

#include "base/VXXML.h"
#include "win32/Afx.h"

namespace {

// Supplies the converter's texts from a constant table, which LoadConverterString searches by id
// and copies from. The caller fills the placeholders, passing names and messages through
// ProtocolMarkupValue first where the text is markup. One text is outside the table:
// RegisterConverterStringResources registers it under a number as a string resource.
struct ConverterTextRow {
  // Compared as a whole and with case, so changing an id here breaks each caller that still asks
  // for the old spelling.
  const char16_t* id;
  // The number, type and order of the printf placeholders are an agreement with the caller.
  // VXR_DBIMP_PROT_COMPLETED takes seven values, VXR_DBIMP_PROT_FAILED five; adding or moving one
  // means changing the formatting call with it.
  const char16_t* text;
};

// The search takes the first match, so a second row with the same id would not be reached. In the
// button texts & marks the access key, S for Start and b for Abort. The two file masks are pairs
// of label and pattern separated by | and closed by ||, the form the file dialog expects.
constexpr ConverterTextRow kConverterTexts[] = {
    {u"VXR_DBIMP_HEADER_MARKUP",
     u"<Border Padding='4,4,4,4' Background='#fcfcfc'><Grid><Grid.ColumnDefinitions><ColumnDefinition"
     u" Width='Auto'/><ColumnDefinition"
     u" Width='*'/></Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition"
     u" /></Grid.RowDefinitions><Border Grid.Row='0' Grid.Column='0' Padding='4,4,8,4'><Image"
     u" VerticalAlignment='Top' Source='{icon}'></Image></Border><Border Grid.Row='0' Grid.Column='1'"
     u" Padding='0,4,4,4'><TextBlock VerticalAlignment='Top' TextWrapping='Wrap'>The Orvida 5 Database"
     u" Converter allows you to convert existing Orvida 3 databases (<Italic>with the .RKD4 file"
     u" extension</Italic>) into the new Orvida 5 database format.<LineBreak/><LineBreak/>Click"
     u" <Bold>Help</Bold> or press <Bold>F1</Bold> for more"
     u" information.</TextBlock></Border></Grid></Border>"},
    {u"VXR_DBIMP_VXNLS_LESSTHAN1MIN", u"less than one minute"},
    {u"VXR_DBIMP_VXNLS_LESSTHANNSEC", u"less than {sec} seconds"},
    {u"VXR_DBIMP_RKDB5MASK", u"Orvida 5 Databases (*.rkd5)|*.rkd5||"},
    {u"VXR_DBIMP_RKD45MASK", u"Orvida 3 Databases (*.rkd4)|*.rkd4||"},
    {u"VXR_DBIMP_BTN_START", u"&Start"},
    {u"VXR_DBIMP_BTN_ABORT", u"A&bort"},
    {u"VXR_DBIMP_EST_NONE", u"This step:"},
    {u"VXR_DBIMP_EST_FRM", u"This step (%s remaining):"},
    {u"VXR_DBIMP_EST_EST", u"This step (estimating...):"},
    {u"VXR_DBIMP_PROT_ERROR",
     u"<Bold><Run Foreground='#ffffff' FontSize='11pt'>Errors found, conversion"
     u" aborted.</Run></Bold><LineBreak/>%s"},
    {u"VXR_DBIMP_PROT_ABORTED", u"<Bold><Run Foreground='#cc0000'>Aborted by user.</Run></Bold><LineBreak/>%s %s"},
    {u"VXR_DBIMP_PROT_COMPLETED",
     u"<Bold><Run Foreground='#00aa00'>Successfully completed.</Run></Bold><LineBreak/>%s"
     u" %s<LineBreak/>Total runtime: %02d:%02d:%02d<LineBreak/>%s errors and %s warnings.{lf}"},
    {u"VXR_DBIMP_PROT_FAILED",
     u"<Bold><Run Foreground='#cc0000'>Completed with errors.</Run></Bold><LineBreak/>%s"
     u" %s<LineBreak/>Total runtime: %02d:%02d:%02d<LineBreak/>See the <Hyperlink Foreground='#000000'"
     u" Tag='protfile'>Conversion Protocol</Hyperlink> and <Hyperlink Foreground='#000000'"
     u" Tag='logfile'>Application Logfile</Hyperlink> for details."},
    {u"VXR_DBIMP_PROT_APPLOG",
     u"<Bold>Application Logfile:</Bold> <Hyperlink Tag='logfile' Foreground='#000000'>%s</Hyperlink>"},
    {u"VXR_DBIMP_PROT_LOGFIILE",
     u"<Bold>Conversion Protocol:</Bold> <Hyperlink Tag='protfile'"
     u" Foreground='#000000'>%s</Hyperlink><LineBreak/><Bold>Application Logfile:</Bold> <Hyperlink"
     u" Tag='logfile' Foreground='#000000'>%s</Hyperlink>"},
    {u"VXR_DBIMP_PROT_START", u"<Bold>Conversion started.</Bold><LineBreak/>%s %s"},
    {u"VXR_DBIMP_STEP_OPEN_SOURCE", u"<Bold>Opening source database: </Bold> %s."},
    {u"VXR_DBIMP_STEP_OPEN_TARGET", u"<Bold>Opening target database: </Bold> %s."},
    {u"VXR_DBIMP_STEP_CLOSE_DB", u"Closing source and target databases."},
    {u"VXR_DBIMP_STEP_FOLDERSANDFILES",
     u"<Bold>Processing folders and files.</Bold><LineBreak/>%s folders and %s files."},
    {u"VXR_DBIMP_STEP_THUMBNAILS", u"<Bold>Converting thumbnails.</Bold><LineBreak/>%s thumbnails in database."},
    {u"VXR_DBIMP_STEP_TRANSFORMS",
     u"<Bold>Converting file transformations.</Bold><LineBreak/>%s transform records in database."},
    {u"VXR_DBIMP_STEP_CATEGORIES", u"<Bold>Processing Categories.</Bold><LineBreak/>%s categories in database."},
    {u"VXR_DBIMP_STEP_PROPERTIES", u"<Bold>Processing Attributes.</Bold><LineBreak/>%s properties to convert."},
    {u"VXR_DBIMP_STEP_CACHE", u"<Bold>Converting Off-line cache files.</Bold><LineBreak/>%s files to process."},
    {u"VXR_DBIMP_STEP_METADATA", u"<Bold>Importing Metadata from files.</Bold><LineBreak/>%s files to process."},
    {u"VXR_DBIMP_STEP_METADATA_DONE",
     u"<Bold>Importing Metadata completed.</Bold><LineBreak/>%s files processed<LineBreak/><Bold><Run"
     u" Foreground='#cc0000'>%s off-line files found.</Run></Bold> <Run Foreground='#cc0000'>You need to"
     u" import metadata for these files later.</Run>"},
    {u"VXR_DBIMP_STEP_REL", u"<Bold>Refreshing File Relations</Bold>"},
    {u"VXR_DBIMP_STEP_VQ", u"<Bold>Extracting Visual Query Data</Bold>"},
    {u"VXR_DBIMP_STEP_DIAGNOSIS",
     u"<Bold>Running diagnosis on target database.</Bold><LineBreak/>This may take a couple of minutes."
     u" <Hyperlink Tag='diagfile' Foreground='#000000'>View diagnosis logfile.</Hyperlink>"},
};

}  // namespace

// An unknown id and a null id both give an empty string without an error or a log line, so a
// misspelled id shows up as a missing text.
CString LoadConverterString(LPCTSTR id) {
  // Tested first, because building a string view from a null pointer is undefined.
  if (!id) return CString();
  const std::u16string_view wanted(id);
  // A plain walk through the rows is enough for a table this short, and it needs no sorting when a
  // row is added.
  for (const ConverterTextRow& row : kConverterTexts)
    if (wanted == row.id) return CString(row.text);
  return CString();
}

// Meant for the value alone, before it goes into a text: "A<B" becomes "A&lt;B". Escaping the
// finished text would turn its own tags into entities, and escaping a value twice would show the
// entity itself to the user.
CString ProtocolMarkupValue(const CString& value) { return VXXML::EscapeString(value); }

// This text is registered under the number 101 and has no row in the table, so LoadConverterString
// does not find it.
void RegisterConverterStringResources() { plat::RegisterStringResource(nullptr, 101, u"&About..."); }
