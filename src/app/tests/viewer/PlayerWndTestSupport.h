#pragma once
// What the players' tests share: the image cache's catalogued folder and
// engine (DXCacheTestSupport.h) with format records of every class the
// player container knows (as the configuration's loader keeps them, in
// lower case, most with the play option), the program's own resource file
// (the "not supported" text, the media form's record and template), a
// settings store, a main window the containers are children of, and the
// sound of the media sent to a sink that discards it in real time.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/VXProperty.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "media/Mmsystem.h"
#include "plugincore/VXPIConfigFormat.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/viewer/RKPlayerWnd.h"
#include "src/app/viewer/RKPlayerWndContainer.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestWindow.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"

namespace playertest {

// The extension of each class's test file; the last has no play option.
struct FormatRow {
  const char16_t* extension;
  const char16_t* formatClass;
  bool play;
};
inline constexpr FormatRow kFormats[] = {
    {u".MP3", u"mp3", true},      {u".WAV", u"audio", true}, {u".WEBM", u"mci", true}, {u".MHT", u"browser", true},
    {u".PDF", u"pdf", true},      {u".XML", u"xml", true},   {u".ODT", u"office", true}, {u".CPP", u"code", true},
    {u".TXT", u"text", true},     {u".CSS", u"web", true},   {u".HTML", u"web", true}, {u".MKV", u"multimedia", true},
    {u".M4A", u"audio", false},
};

inline VXPIConfigFormatList Formats() {
  VXPIConfigFormatList formats;
  UINT id = 9000;
  for (const FormatRow& row : kFormats) {
    SVXPIConfigFormat format;
    format.Class = row.formatClass;
    format.Id = id++;
    format.Tag = row.extension + 1;
    format.Flags = SVXPIConfigFormat::Enabled | SVXPIConfigFormat::UserFormat |
                   (row.play ? DWORD(SVXPIConfigFormat::Play) : 0u);
    format.Extensions = {CString(row.extension)};
    formats.push_back(format);
  }
  return formats;
}

inline std::u16string ShippedResources() {
  const auto path =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  return path ? *path : std::u16string();
}

// A tone of the given tenths of a second as MP3 (with the header that
// tells its length); a test picture moving for
// as long as WebM video (VP8).
inline bool WriteToneMp3(const std::string& path, int tenths) {
  testsupport::ToolOutput({"gst-launch-1.0", "-q", "audiotestsrc", "samplesperbuffer=4410",
                           "num-buffers=" + std::to_string(tenths), "!", "audioconvert", "!", "lamemp3enc", "!",
                           "xingmux", "!", "filesink", "location=" + path});
  return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0;
}
inline bool WriteTestWebm(const std::string& path, int tenths) {
  testsupport::ToolOutput({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=" + std::to_string(tenths), "!",
                           "video/x-raw,width=160,height=120,framerate=10/1", "!", "vp8enc", "!", "webmmux", "!",
                           "filesink", "location=" + path});
  return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0;
}

class PlayerFiles : public dxcachetest::DXCacheFiles {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dxcachetest::ViewerGui());
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(ShippedResources().c_str(), error, false))
        << plat::ToUtf8(error.GetString());
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    app_.LendEngineForTesting(engine.get());
    ASSERT_TRUE(manager.AddUserFormats(Formats()));
    if (!engine->ThumbCache()) engine->CreateThumbCacheForTesting();
    main_ = testsupport::MakeTestWindow(0, 0, 640, 480, nullptr, DefWindowProcW, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(main_);
    mainWnd_.Attach(main_);
    AfxSetMainWnd(&mainWnd_);
  }
  void TearDown() override {
    containers_.clear();
    AfxSetMainWnd(nullptr);
    if (const HWND window = mainWnd_.Detach()) DestroyWindow(window);
    app_.LendEngineForTesting(nullptr);
    DXCacheFiles::TearDown();
    VXSettingsStore::Instance()->Close();
  }

  VXProperty& Setting(int id) { return *app_.GetAppSettings()->VXPGetProperty(id); }
  // A container filling the main window; it goes at the end of the test
  // unless the test destroys it first.
  CRKPlayerWndContainer& MakeContainer(const char16_t* name) {
    containers_.push_back(std::make_unique<CRKPlayerWndContainer>(CString(name)));
    CRKPlayerWndContainer& container = *containers_.back();
    EXPECT_TRUE(container.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), &mainWnd_, 1));
    return container;
  }
  // The file in the catalogued folder, its id after it was catalogued.
  UINT Catalogue(const char16_t* name) {
    CRKCatFile5 file{CString(name), 0, folder};
    EXPECT_EQ(engine->AddFile(&file), 10001u);
    return Id(name);
  }
  std::u16string Pic(const std::u16string& name) { return dir.Win(u"pics\\" + name); }
  // The picture as the file's stored thumbnail (the engine's cover of an audio file).
  void StoreThumbnail(UINT fileId, const std::u16string& jpeg) {
    std::ifstream in(plat::ToPosixPath(jpeg).value_or(""), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    CRKThumb thumb(fileId);
    thumb.Create(160, 160, CRKThumb::eFormatJPEG, UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    ASSERT_EQ(engine->AddThumb(fileId, thumb), 10001u);
  }

  plat::media::AudioSinkForTesting sink_{"fakesink"};
  COrvidaApp app_;
  HWND main_ = nullptr;
  CWnd mainWnd_;
  std::vector<std::unique_ptr<CRKPlayerWndContainer>> containers_;
};

}  // namespace playertest
