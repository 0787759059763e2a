// The text export's option dialog on the offscreen platform, driven as a
// user drives it:
// - the file's extension follows the format, in the dialog and as a table;
// - first use shows "orvida.txt" in the documents folder;
// - OK's state and the delimiter controls follow the format (XML and JSON
//   need no delimiters);
// - OK stores the controls as the module's default preset and remembers the
//   chosen entry; a template without a field is said and the dialog stays;
// - a named preset shows in the controls and a change to it is asked about.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/app/fileops/ShownPaths.h"
#include "src/app/importexport/DlgImpExpTextExport.h"
#include "src/app/importexport/RKIETextExport.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tests/importexport/DialogScript.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "testsupport/ScopedEnv.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using dialogscript::Check;
using dialogscript::Click;
using TE = CDlgImpExpTextExport;
using TextDialogPreset = CRKIETextExport::SMyPreset;

// The helpers turn a user's steps into actions for dialogscript::Run, and Stored reads back what
// the dialog has left in the settings.
class TextExportDialogTest : public imageexporttest::ModuleManagerTest {
 public:
  // Replaces the control's whole text. The text is held by value because the action runs later
  // than the call that makes it.
  static dialogscript::Action Type(CWnd& dialog, int id, std::u16string text) {
    return Check([&dialog, id, text] { dialog.SetDlgItemTextW(id, text.c_str()); });
  }
  // Picks the format entry of that code as a user does, with its notification.
  static dialogscript::Action Format(CWnd& dialog, int code) {
    return Check([&dialog, code] {
      // The entry is found by the format code kept as its item data, so neither the order nor the
      // wording of the entries matters here.
      const HWND combo = ::GetDlgItem(dialog.m_hWnd, TE::kIDFormat);
      const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i)
        if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, i, 0)) == code) ::SendMessageW(combo, CB_SETCURSEL, i, 0);
      // CB_SETCURSEL sends no notification, so it is sent by hand. Without it the dialog would not
      // learn of the new format, and the extension and delimiters would stay as they were.
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(TE::kIDFormat, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    });
  }
  static bool Enabled(CWnd& dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id)); }
  // OK's state as the dialog's update gives it now.
  static bool OkEnabled(CWnd& dialog) {
    // MFC normally refreshes command states when idle. Asking for it here keeps the test from
    // reading a state older than the last typed text.
    dialog.UpdateDialogControls(&dialog, FALSE);
    return Enabled(dialog, IDOK);
  }
  // An empty name means the module's default preset. The result can be null, so callers check it
  // before use.
  std::unique_ptr<TextDialogPreset> Stored(const CString& name = CString()) {
    std::unique_ptr<CRKImportExport::SPreset> preset(manager_->GetPreset(CRKIETextExport::kModuleId, name));
    return std::unique_ptr<TextDialogPreset>(dynamic_cast<TextDialogPreset*>(preset.release()));
  }
  // Left empty: these tests stop at the options, and every dialog is given no files.
  std::vector<UINT> files_;
  SExecutionContext scope_;
};

}  // namespace

// Format 30 gives .xml and 40 gives .json, also for a path with no extension. Formats 10 and 20
// only turn those two back into .txt, so "data.csv" and "data" stay as they are. Case is ignored,
// a dot in a folder name such as "out.d" is not an extension, and an empty path stays empty.
TEST(TextExportDialogNames, TheExtensionFollowsTheFormat) {
  struct Case {
    const char16_t* path;
    int format;
    const char16_t* expected;
  };
  for (const Case& c : {Case{u"C:\\out\\data.txt", 30, u"C:\\out\\data.xml"},
                        Case{u"C:\\out\\data", 30, u"C:\\out\\data.xml"},
                        Case{u"C:\\out\\data.XML", 10, u"C:\\out\\data.txt"},
                        Case{u"C:\\out\\data.xml", 20, u"C:\\out\\data.txt"},
                        Case{u"C:\\out\\data.csv", 10, u"C:\\out\\data.csv"},
                        Case{u"C:\\out.d\\data", 10, u"C:\\out.d\\data"},
                        Case{u"C:\\out\\data.xml", 40, u"C:\\out\\data.json"},
                        Case{u"C:\\out\\data.json", 10, u"C:\\out\\data.txt"},
                        Case{u"", 30, u""}}) {
    EXPECT_EQ(plat::ToUtf8(TE::NameForFormat(c.path, c.format).view()), plat::ToUtf8(c.expected))
        << plat::ToUtf8(c.path) << " " << c.format;
  }
}

TEST_F(TextExportDialogTest, FirstUseNamesTheDocumentsFolderAndTheFormatSwitchesTheExtension) {
  // The user's documents folder as the desktop names it.
  for (const char* made : {"Dokumente", "config"}) std::filesystem::create_directories(dir_.Posix(made));
  dir_.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + dir_.Posix("Dokumente") + "\"\n");
  // Set before the dialog is made, because the suggested path is already in the control when the
  // first step reads it.
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir_.Posix("config").c_str());
  TE dialog(*manager_, files_, scope_, nullptr);
  std::string first, asXml, asText;
  const INT_PTR result = dialogscript::Run(
      dialog, TE::kIDFile,
      {Check([&] { first = dialogscript::Text(dialog, TE::kIDFile); }), Format(dialog, 30),
       Check([&] { asXml = dialogscript::Text(dialog, TE::kIDFile); }), Format(dialog, 20),
       Check([&] { asText = dialogscript::Text(dialog, TE::kIDFile); }), Click(dialog, IDCANCEL)});
  EXPECT_EQ(result, IDCANCEL);
  const std::string documents = plat::ToUtf8(ShownPath(app_.GetDocumentsFolder() + u"orvida.txt").view());
  // Ties the program's answer to the folder set up above. Without it the next check could compare
  // two equally wrong paths.
  EXPECT_EQ(documents, dir_.Posix("Dokumente/orvida.txt"));
  EXPECT_EQ(first, documents);
  // Removes the four characters of ".txt" and adds the new extension, so folder and base name have
  // to be unchanged.
  EXPECT_EQ(asXml, documents.substr(0, documents.size() - 4) + ".xml");
  EXPECT_EQ(asText, documents);
}

TEST_F(TextExportDialogTest, OkAndTheDelimitersFollowTheFormat) {
  struct Case {
    int format;
    bool delimitersEnabled;
    bool okWithoutDelimiters;
  };
  // The delimiters are emptied for every format. SetDlgItemTextW also changes disabled controls,
  // so with 30 and 40 OK has to stay on although both boxes are blank.
  for (const Case& c : {Case{10, true, false}, Case{20, true, false}, Case{30, false, true}, Case{40, false, true}}) {
    SCOPED_TRACE(c.format);
    TE dialog(*manager_, files_, scope_, nullptr);
    std::string fieldText;
    // okBefore and okEmptyTemplate start opposite to what is expected, so a step that never ran
    // shows as a failure.
    bool okBefore = false, okEmpty = true, okEmptyTemplate = true, delimiters = false, firstLine = false;
    // The order matters: the file is typed first because OK needs one, and the template is emptied
    // last so that it cannot affect the reading taken with empty delimiters.
    dialogscript::Run(dialog, TE::kIDFile,
                      {Type(dialog, TE::kIDFile, plat::FromUtf8(dir_.Posix("out.txt"))), Format(dialog, c.format),
                       Check([&] { okBefore = OkEnabled(dialog); }),
                       Type(dialog, TE::kIDFieldDelimiter, u""), Type(dialog, TE::kIDRecordDelimiter, u""),
                       Check([&] {
                         fieldText = dialogscript::Text(dialog, TE::kIDFieldDelimiter);
                         okEmpty = OkEnabled(dialog);
                         delimiters = Enabled(dialog, TE::kIDFieldDelimiter) && Enabled(dialog, TE::kIDRecordDelimiter);
                         firstLine = Enabled(dialog, TE::kIDFirstLine);
                       }),
                       Type(dialog, TE::kIDFields, u""), Check([&] { okEmptyTemplate = OkEnabled(dialog); }),
                       Click(dialog, IDCANCEL)});
    EXPECT_TRUE(okBefore) << "the default preset with a file is complete";
    EXPECT_EQ(okEmpty, c.okWithoutDelimiters) << "[" << fieldText << "]";
    EXPECT_EQ(delimiters, c.delimitersEnabled);
    EXPECT_EQ(firstLine, c.delimitersEnabled);
    EXPECT_FALSE(okEmptyTemplate) << "no template, no OK";
  }
}

TEST_F(TextExportDialogTest, OkStoresTheControlsAsTheDefaultPreset) {
  // The .csv extension is one that text format 10 leaves alone, so the stored name has to end just
  // as typed.
  const std::u16string target = plat::FromUtf8(dir_.Posix("list.csv"));
  {
    TE dialog(*manager_, files_, scope_, nullptr);
    std::string refused;
    bool stillUp = false;
    // The first OK meets a template of empty lines and is refused with a message. The same dialog
    // then gets a proper template, and only the second OK closes it.
    const INT_PTR result = dialogscript::Run(
        dialog, TE::kIDFile,
        {Type(dialog, TE::kIDFile, target), Type(dialog, TE::kIDFieldDelimiter, u"{tab}"),
         Check([&] {
           // Sets the boxes without a click notification, so their state has to be read from the
           // controls on OK.
           dialog.CheckDlgButton(TE::kIDFirstLine, BST_CHECKED);
           dialog.CheckDlgButton(TE::kIDRecurse, BST_CHECKED);
         }),
         // Only empty lines: no field.
         Type(dialog, TE::kIDFields, u"\r\n\r\n"), Click(dialog, IDOK),
         dialogscript::AnswerMessage(&refused, nullptr),
         Check([&] { stillUp = ::IsWindowVisible(dialog.m_hWnd) && !dialogscript::MessageUp(); }),
         Type(dialog, TE::kIDFields, u"Name: {File.Name}\r\n{File.Size}"), Click(dialog, IDOK)});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(refused, "Nothing was exported.");
    EXPECT_TRUE(stillUp) << "the dialog stays open for a template without a field";
  }
  std::unique_ptr<TextDialogPreset> stored = Stored();
  ASSERT_NE(stored, nullptr);
  // Typed as a Linux path and stored as a Windows one; the dialog opened again below shows the
  // Linux form.
  EXPECT_EQ(plat::ToUtf8(stored->fileName.view()), plat::ToUtf8(dir_.Win(u"list.csv")));
  EXPECT_EQ(stored->format, 10);
  // The placeholder is stored as typed, not as a tab character. The record separator below was
  // never touched and so shows the default.
  EXPECT_EQ(plat::ToUtf8(stored->fieldSeparator.view()), "{tab}");
  EXPECT_EQ(plat::ToUtf8(stored->recordSeparator.view()), "{cr}{lf}");
  // An exact comparison: the two ticked boxes and no other option.
  EXPECT_EQ(stored->options, TextDialogPreset::eHeaderLine | TextDialogPreset::eSubItems);
  EXPECT_EQ(plat::ToUtf8(stored->fields.view()), "Name: {File.Name}\r\n{File.Size}");
  EXPECT_TRUE(stored->sortDefinition.IsEmpty());
  // The unnamed preset has no name to remember, so this fixed entry stands for it.
  EXPECT_EQ(plat::ToUtf8(VXSettingsStore::Instance()->GetStringUM(TE::kLastPresetKey, u"").view()), "(Default)");

  // Opened again, the dialog shows what was stored.
  TE again(*manager_, files_, scope_, nullptr);
  // A second dialog on the same store, so its texts can only come from what the first one saved.
  std::string file, fields;
  bool header = false;
  dialogscript::Run(again, TE::kIDFile,
                    {Check([&] {
                       file = dialogscript::Text(again, TE::kIDFile);
                       fields = dialogscript::Text(again, TE::kIDFields);
                       header = again.IsDlgButtonChecked(TE::kIDFirstLine) == BST_CHECKED;
                     }),
                     Click(again, IDCANCEL)});
  EXPECT_EQ(file, dir_.Posix("list.csv"));
  EXPECT_EQ(fields, "Name: {File.Name}\r\n{File.Size}");
  EXPECT_TRUE(header);
}

// The last chosen named preset shows first; leaving it changed asks, and Yes stores the change.
TEST_F(TextExportDialogTest, ANamedPresetShowsAndAChangeToItIsAsked) {
  // The module makes the preset, so it has the type the manager expects. The cast to a reference
  // throws if that type is ever another one.
  std::unique_ptr<CRKImportExport::SPreset> made(manager_->FindModule(CRKIETextExport::kModuleId)->CreatePreset());
  auto& named = dynamic_cast<TextDialogPreset&>(*made);
  named.strName = u"Weekly";
  named.fileName = CString(dir_.Win(u"weekly.xml").c_str());
  named.format = 30;
  named.fields = u"{File.Name}";
  // Saved, and named as the last choice, before the dialog is made, so that it is there to be
  // shown first.
  ASSERT_TRUE(manager_->SavePreset(named));
  VXSettingsStore::Instance()->SetStringUM(TE::kLastPresetKey, u"Weekly");
  TE dialog(*manager_, files_, scope_, nullptr);
  std::string file, question;
  bool delimiters = true;
  // Cancel with a changed template brings up the question. Yes saves the change to Weekly, yet the
  // dialog still ends with IDCANCEL, so the result alone does not tell whether anything was
  // stored.
  const INT_PTR result = dialogscript::Run(
      dialog, TE::kIDFile,
      {Check([&] {
         file = dialogscript::Text(dialog, TE::kIDFile);
         delimiters = Enabled(dialog, TE::kIDFieldDelimiter);
       }),
       Type(dialog, TE::kIDFields, u"{File.Name}\r\n{File.Ext}"), Click(dialog, IDCANCEL),
       dialogscript::AnswerMessage(&question, nullptr, IDYES)});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(file, dir_.Posix("weekly.xml"));
  EXPECT_FALSE(delimiters) << "XML has no delimiters";
  EXPECT_NE(question.find("Weekly"), std::string::npos) << question;
  // Read by name, so the change has to be in Weekly itself and not in the default preset.
  std::unique_ptr<TextDialogPreset> stored = Stored(u"Weekly");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(plat::ToUtf8(stored->fields.view()), "{File.Name}\r\n{File.Ext}");
}
