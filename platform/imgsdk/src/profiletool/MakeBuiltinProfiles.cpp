// Build-time tool: makes the image layer's three built-in working-space
// profiles with LittleCMS from their published primaries, white points and
// tone curves, and writes them as a C++ source of byte arrays that the image
// library compiles in and registers as its "ICCPROFILE" resources.
//
// Usage: MakeBuiltinProfiles <output.cpp>
//        MakeBuiltinProfiles --files <folder>
// The second form writes the program's output profiles as ICC files into
// the folder (its "color" folder, where the print target finds them): the
// program's own RGB profile (sRGB's primaries and curve under its own
// name), ProPhoto RGB and Adobe RGB (1998).
// The output is the same on every run (the profile header's date is fixed),
// so a rebuild does not recompile the library for nothing.
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ProfileRecipe {
  const char* symbol;            // the array's name in the output
  const wchar_t* description;    // the profile's description tag
  cmsCIExyY white;
  cmsCIExyYTRIPLE primaries;
  // Parametric curve of type 4 (gamma, a, b, c, d) or a plain gamma (type 1).
  int curveType;
  double curve[5];
};

// sRGB IEC 61966-2.1: D65, the BT.709 primaries, the piecewise 2.4 curve.
// Adobe RGB (1998): D65, gamma 563/256. ProPhoto (ROMM) RGB: D50, gamma 1.8.
const ProfileRecipe kRecipes[] = {
    {"VXPIFBuiltinProfileSRGB",
     L"sRGB IEC61966-2.1",
     {0.3127, 0.3290, 1.0},
     {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}},
     4,
     {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045}},
    {"VXPIFBuiltinProfileAdobeRGB",
     L"Adobe RGB (1998)",
     {0.3127, 0.3290, 1.0},
     {{0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}},
     1,
     {563.0 / 256.0, 0, 0, 0, 0}},
    {"VXPIFBuiltinProfileProPhotoRGB",
     L"ProPhoto RGB",
     {0.3457, 0.3585, 1.0},
     {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}},
     1,
     {1.8, 0, 0, 0, 0}},
};

// The files of the second form: a recipe of the table above, renamed where
// the file is the program's own profile.
struct ProfileFile {
  const char* fileName;
  int recipe;
  const wchar_t* description;  // null: the recipe's
};
const ProfileFile kProfileFiles[] = {
    {"orvida_rgb.icm", 0, L"Orvida RGB"},
    {"ProPhotoRGB.icm", 2, nullptr},
    {"AdobeRGB1998.icc", 1, nullptr},
};

bool MakeProfilesSetText(cmsHPROFILE profile, cmsTagSignature tag, const wchar_t* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  if (!mlu) return false;
  const bool ok = cmsMLUsetWide(mlu, "en", "US", text) && cmsWriteTag(profile, tag, mlu);
  cmsMLUfree(mlu);
  return ok;
}

bool MakeProfilesOne(const ProfileRecipe& recipe, std::vector<unsigned char>& bytes,
                     const wchar_t* description = nullptr) {
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, recipe.curveType, recipe.curve);
  if (!curve) return false;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&recipe.white, &recipe.primaries, curves);
  cmsFreeToneCurve(curve);
  if (!profile) return false;
  // Version 2 profiles are read by every consumer of embedded profiles.
  cmsSetProfileVersion(profile, 2.1);
  bool ok = MakeProfilesSetText(profile, cmsSigProfileDescriptionTag, description ? description : recipe.description) &&
            MakeProfilesSetText(profile, cmsSigCopyrightTag, L"No copyright, use freely");
  cmsUInt32Number size = 0;
  ok = ok && cmsSaveProfileToMem(profile, nullptr, &size) && size > 128;
  if (ok) {
    bytes.assign(size, 0);
    ok = cmsSaveProfileToMem(profile, bytes.data(), &size) != 0;
  }
  cmsCloseProfile(profile);
  if (!ok) return false;
  // A fixed creation date (bytes 24..35: year, month, day, hours, minutes,
  // seconds, big-endian words): 2000-01-01 00:00:00.
  const unsigned char date[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  std::copy(date, date + 12, bytes.begin() + 24);
  return true;
}

// Written aside and renamed, so that a reader never sees half a file.
bool MakeProfilesWrite(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file.flush()) {
      std::fprintf(stderr, "MakeBuiltinProfiles: %s cannot be written\n", temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "MakeBuiltinProfiles: %s cannot be written\n", path.c_str());
    return false;
  }
  return true;
}

int MakeProfilesFiles(const std::string& folder) {
  for (const ProfileFile& file : kProfileFiles) {
    std::vector<unsigned char> bytes;
    if (!MakeProfilesOne(kRecipes[file.recipe], bytes, file.description)) {
      std::fprintf(stderr, "MakeBuiltinProfiles: the profile %s cannot be made\n", file.fileName);
      return 1;
    }
    if (!MakeProfilesWrite(folder + "/" + file.fileName, std::string(bytes.begin(), bytes.end()))) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--files") return MakeProfilesFiles(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeBuiltinProfiles <output.cpp> | --files <folder>\n");
    return 2;
  }
  std::string out =
      "// Made at build time by MakeBuiltinProfiles from the profiles' published\n"
      "// primaries, white points and curves. Do not edit.\n"
      "#include <cstddef>\n\n";
  for (const ProfileRecipe& recipe : kRecipes) {
    std::vector<unsigned char> bytes;
    if (!MakeProfilesOne(recipe, bytes)) {
      std::fprintf(stderr, "MakeBuiltinProfiles: the profile %s cannot be made\n", recipe.symbol);
      return 1;
    }
    out += "extern const unsigned char " + std::string(recipe.symbol) + "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i % 16 == 0) out += "\n   ";
      // Appended piece by piece: a literal joined to a temporary string draws
      // GCC 12's false -Wrestrict alarm at -O3.
      out += ' ';
      out += std::to_string(bytes[i]);
      out += ',';
    }
    out += "\n};\nextern const std::size_t " + std::string(recipe.symbol) + "Size = " + std::to_string(bytes.size()) +
           ";\n\n";
  }
  return MakeProfilesWrite(argv[1], out) ? 0 : 1;
}
