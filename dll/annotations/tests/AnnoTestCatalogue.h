#pragma once
// A catalogue folder and a user-object folder of the test's own, made the
// resource manager's while the object lives: ".rkad" files and PNG pictures
// written by the test. On destruction the manager is left with empty lists.
#include <filesystem>
#include <string>

#include "annotations/VXAnnoRessourceManager.h"
#include "gdi/GdiPlus.h"
#include "testsupport/TestFolder.h"

class AnnoTestCatalogue {
 public:
  AnnoTestCatalogue() {
    std::filesystem::create_directory(folder.Posix("cat"));
    std::filesystem::create_directory(folder.Posix("user"));
  }
  ~AnnoTestCatalogue() {
    VXAnnoRessourceManager& m = VXAnnoRessourceManager::Instance();
    m.Init(nullptr, Win(u"gone"), Win(u"user"), u"en");
    CString ignored;
    m.Load(ignored);
  }
  AnnoTestCatalogue(const AnnoTestCatalogue&) = delete;
  AnnoTestCatalogue& operator=(const AnnoTestCatalogue&) = delete;

  CString Win(const std::u16string& relative) const { return CString(folder.Win(relative).c_str()); }
  CString CatalogueFolder() const { return Win(u"cat"); }
  CString UserFolder() const { return Win(u"user"); }

  // A w x h picture of one colour in the catalogue folder.
  void WritePng(const std::u16string& name, int w, int h, Gdiplus::ARGB colour) const {
    Gdiplus::Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(colour));
    Gdiplus::SaveAsPngForTesting(bitmap, folder.Win(u"cat\\" + name));
  }
  void WriteCatalogue(const std::string& name, const std::string& stickers, const std::string& shapes = "") const {
    folder.Write("cat/" + name, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<vx_annotation_schema>\n<stickers>\n" +
                                    stickers + "</stickers>\n<shapes>\n" + shapes +
                                    "</shapes>\n</vx_annotation_schema>\n");
  }
  // An entry element with one s element per language, each holding values.
  static std::string Entry(const std::string& kind, const std::string& id, const std::string& values,
                           const std::string& lang = "en") {
    return "<" + kind + " id=\"" + id + "\"><s xml:lang=\"" + lang + "\">" + values + "</s></" + kind + ">\n";
  }
  static std::string Sticker(const std::string& id, const std::string& file, const std::string& more = "") {
    return Entry("sticker", id, "<name>" + id + "</name><file>" + file + "</file>" + more);
  }

  // Init with the two folders and Load; the load's result.
  bool Use(CTZLLogfile* log = nullptr, const CString& lang = u"en") {
    VXAnnoRessourceManager& m = VXAnnoRessourceManager::Instance();
    m.Init(log, CatalogueFolder(), UserFolder(), lang);
    return m.Load(error);
  }

  testsupport::TestFolder folder;
  CString error;
};
