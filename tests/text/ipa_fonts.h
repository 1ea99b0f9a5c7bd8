// Tests see only Debian's IPA fonts, through a private fontconfig file, so
// face lists and metrics do not depend on the machine.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/font.h"

namespace emaki::test {

// The private folder goes when the test program ends.
inline const std::filesystem::path& IpaFontsFolder() {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("emaki_fonts_" + std::to_string(getpid()));
  return dir;
}

inline void UseIpaFontsOnly() {
  static const bool loaded = [] {
    const std::filesystem::path& dir = IpaFontsFolder();
    std::filesystem::create_directories(dir);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(IpaFontsFolder(), ignored);
    });
    const std::filesystem::path conf = dir / "fonts.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
        << "<dir>/usr/share/fonts/opentype/ipafont-mincho</dir>\n"
        << "<cachedir>" << (dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
    out.close();
    return platform::UseFontConfigFile(conf.string());
  }();
  ASSERT_TRUE(loaded);
}

// Shift-JIS literals written as bytes.
inline const std::string kIpaGothicName =
    "IPA\x83S\x83V\x83"
    "b\x83N";                                                     // IPAゴシック
inline const std::string kIpaMinchoName = "IPA\x96\xbe\x92\xa9";  // IPA明朝

}  // namespace emaki::test
