// The file layer against a game folder made to hurt it: named pipes and
// devices never block an open, links never lead out of the folder (links
// that stay inside still work), and no read takes a header's or a file's
// size on trust.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/fbx_decoder.h"
#include "files/file_access.h"
#include "files/pack_archive.h"
#include "platform/log.h"
#include "support/fbx_encoder.h"
#include "support/hostile_fixtures.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

namespace fs = std::filesystem;
using test::TempGameDir;

// Keeps the refusal lines out of the test output and counts them.
class QuietLog {
 public:
  QuietLog() {
    platform::SetLogCapture([this](uint32_t category, const std::string&) {
      if (category == platform::kLogError) ++errors;
    });
  }
  ~QuietLog() { platform::SetLogCapture({}); }
  int errors = 0;
};

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(HostileFiles, NamedPipesAndDevicesAreNeverOpenedForReading) {
  TempGameDir dir;
  QuietLog log;
  fs::create_directories(dir / "Graph");
  ASSERT_EQ(mkfifo((dir / "Graph/f.png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "KZ7V_Grp.fpk").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.dat");
  // Each of these blocked for good (a FIFO without a writer) or read
  // without end before opens were made non-blocking and checked.
  EXPECT_FALSE(FileExists("Graph\\f.png", true, false));
  EXPECT_FALSE(ReadGameFile("Graph\\f.png", true, false, false));
  EXPECT_EQ(MountPack("KZ7V_Grp.fpk", false, 0), 0);
  EXPECT_FALSE(ReadGameFile("zero.dat", true, false, false));
  EXPECT_FALSE(FileExists("Graph", true, false)) << "a folder is not a file";
}

TEST(HostileFiles, LinksLeadingOutOfTheFolderAreRefused) {
  TempGameDir outside;
  ASSERT_TRUE(outside.Write("secret.txt", std::string("outside")));
  fs::create_directory(outside / "bin");
  TempGameDir dir;  // the program directory from here on
  QuietLog log;
  fs::create_directories(dir / "Dat");
  fs::create_symlink(outside / "secret.txt", dir / "Dat/secret.txt");
  fs::create_symlink("/etc/hostname", dir / "Dat/host.txt");
  fs::create_directory_symlink(outside / "bin", dir / "ScrBin");
  fs::create_symlink("../../" + fs::path(outside.path()).filename().string() + "/secret.txt", dir / "rel.txt");

  for (const char* name : {"Dat\\secret.txt", "Dat\\host.txt", "rel.txt", "ScrBin"}) {
    EXPECT_FALSE(FileExists(name, true, false)) << name;
    EXPECT_FALSE(ReadGameFile(name, true, false, false)) << name;
  }
  const std::vector<uint8_t> data = {1, 2, 3};
  EXPECT_FALSE(WriteGameFile("ScrBin\\_system.qbx", data));
  EXPECT_FALSE(CreateDirectoryPath("ScrBin\\sub\\x.qbx"));
  // A dangling link would make its target outside.
  fs::create_symlink(outside / "new.txt", dir / "new.txt");
  EXPECT_FALSE(WriteGameFile("new.txt", data));
  EXPECT_TRUE(Listing(outside / "bin").empty());
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
  EXPECT_GT(log.errors, 0);
}

TEST(HostileFiles, LinksInsideTheFolderKeepWorking) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Real/a.txt", std::string("inside")));
  fs::create_directory_symlink(dir / "Real", dir / "Graph");
  fs::create_symlink("Real/a.txt", dir / "b.txt");
  for (const char* name : {"Graph\\a.txt", "b.txt", "Real\\a.txt"}) {
    std::optional<FileBuffer> read = ReadGameFile(name, true, false, false);
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(std::string(read->begin(), read->end()), "inside") << name;
  }
  EXPECT_TRUE(WriteGameFile("Graph\\c.txt", std::vector<uint8_t>{7}));
  EXPECT_TRUE(fs::exists(dir / "Real/c.txt"));
}

TEST(HostileFiles, AFileOverTheReadLimitIsNotReadWholeButInPart) {
  TempGameDir dir;
  QuietLog log;
  // Sparse: it takes no room on disk.
  const int fd = open((dir / "big.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{kMaxReadBytes} + 1), 0);
  close(fd);
  EXPECT_FALSE(ReadGameFile("big.png", true, false, false));
  std::optional<FileBuffer> part = ReadGameFile("big.png", true, false, false, 1000, 16);
  ASSERT_TRUE(part);
  EXPECT_EQ(*part, std::vector<uint8_t>(16, 0));
  EXPECT_EQ(log.errors, 1);
}

TEST(HostileFiles, FbxSizeIsCheckedAgainstWhatTheStreamCanMake) {
  TempGameDir dir;
  QuietLog log;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"4 GiB from nothing", test::FbxSizeBomb()},
      {"the limit from nothing", test::FbxSizeBomb(kMaxReadBytes)},
      {"over the limit", test::FbxSizeBomb(kMaxReadBytes + 1)},
      {"1 MiB from 16 bytes of stream",
       [] {
         std::vector<uint8_t> f = test::FbxSizeBomb(1u << 20);
         f.resize(f.size() + 16, 0);
         return f;
       }()},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(FbxUnpack(c.file, kMaxReadBytes)) << c.what;
    ASSERT_TRUE(dir.Write("bomb.fbx", c.file));
    EXPECT_FALSE(ReadGameFile("bomb.fbx", true, false, false)) << c.what;
  }
  // 13 stream bytes can make at most a control byte's four longest copies.
  EXPECT_EQ(FbxMostOutput(12), 4u * 2083u);
  EXPECT_EQ(FbxMostOutput(13), 8u * 2083u);
}

TEST(HostileFiles, FbxUnpackGrowsItsBlockToTheSameBytes) {
  // Sizes around the first room (64 KiB) and its doublings, one block and many.
  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300000}}) {
    for (uint32_t blockSize : {0u, 1000u, 65536u}) {
      std::vector<uint8_t> plain(size);
      for (size_t i = 0; i < size; ++i) plain[i] = static_cast<uint8_t>((i * 31) ^ (i >> 9));
      FbxEncodeOptions options;
      options.blockSize = blockSize;
      const std::vector<uint8_t> file = EncodeFbx(plain, "DAT", options);
      std::optional<std::vector<uint8_t>> unpacked = FbxUnpack(file, kMaxReadBytes);
      ASSERT_TRUE(unpacked) << size << " in blocks of " << blockSize;
      EXPECT_EQ(*unpacked, plain) << size << " in blocks of " << blockSize;
      // The stream cut in half fails however far the block had grown.
      const std::vector<uint8_t> cut(file.begin(),
                                     file.end() - static_cast<ptrdiff_t>((file.size() - kFbxHeaderSize) / 2));
      if (size > 1) {
        EXPECT_FALSE(FbxUnpack(cut, kMaxReadBytes)) << size << " cut, blocks of " << blockSize;
      }
    }
  }
}

}  // namespace
}  // namespace emaki
