// Picture loads: direct, cached, composited, masked and queued for the
// loader thread. Fixture files live in a fresh game folder under Graph\.
#include "display/picture_loader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "display/display_hooks.h"
#include "display/picture_cache.h"
#include "display/picture_decode.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "platform/log.h"
#include "support/hostile_fixtures.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using test::Bgra;
using test::Bytes;

// The log may be written from the loader thread.
std::mutex g_logLock;
std::vector<std::string> g_log;
void KeepLog(uint32_t category, std::string_view line) {
  const std::lock_guard lock(g_logLock);
  g_log.push_back(std::to_string(category) + " " + std::string(line));
}
std::vector<std::string> Log() {
  const std::lock_guard lock(g_logLock);
  return g_log;
}

// Registered pictures: a.png is file id 42 (the registry compares without
// the extension; the stand-in only looks at the resolved name's start).
int32_t FileIds(std::string_view resolved) { return resolved.starts_with("Graph\\a.") ? 42 : 0; }

// An RGBA PNG whose every pixel is (r, g, b, a).
Bytes SolidPng(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  test::PngLayout layout;
  layout.width = w;
  layout.height = h;
  layout.colourType = PNG_COLOR_TYPE_RGBA;
  Bytes row;
  for (uint32_t x = 0; x < w; ++x) row.insert(row.end(), {r, g, b, a});
  layout.rows.assign(h, row);
  return test::WritePng(layout);
}

// An opaque PNG whose pixel (x, y) has red x and green y.
Bytes RampPng(uint32_t w, uint32_t h) {
  test::PngLayout layout;
  layout.width = w;
  layout.height = h;
  for (uint32_t y = 0; y < h; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < w; ++x) row.insert(row.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0});
    layout.rows.push_back(row);
  }
  return test::WritePng(layout);
}

uint32_t PixelOf(int slot, int x, int y) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  return reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x];
}

void ListInHistory(int entry, int slot) { SurfaceHistoryList()[static_cast<size_t>(entry)].surfacePlusOne = slot + 1; }

class PictureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    platform::SetLogCapture(KeepLog);
    SetHook(&DisplayHooks::fileIdOf, FileIds);
  }
  void TearDown() override {
    platform::SetLogCapture(nullptr);
    Reset();
  }
  static void Reset() {
    ResetPictureLoader();
    ResetSurfaceTable();
    ResetSurfaceHistory();
    ResetPictureCache();
    ClearHooks<DisplayHooks>();
    const std::lock_guard lock(g_logLock);
    g_log.clear();
  }
  void Write(const std::string& name, const Bytes& bytes) { ASSERT_TRUE(dir_.Write("Graph/" + name, bytes)); }
  test::TempGameDir dir_;
};

TEST_F(PictureLoaderTest, ADirectLoadMakesATopDownSurfaceStampedWithItsName) {
  Write("ramp.png", RampPng(5, 3));
  ASSERT_EQ(DXGLloadSurf(4, "ramp", 0, 256), 1);
  const SurfaceRecord* s = SurfaceSlot(4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 5);
  EXPECT_EQ(s->height, 3);
  EXPECT_EQ(s->pitch, 20);  // width * 4
  EXPECT_EQ(s->flags, static_cast<uint32_t>(kSurfaceDib));
  EXPECT_STREQ(s->name, "Graph\\ramp.PNG");  // the kind's extension as the resolver adds it
  EXPECT_EQ(PixelOf(4, 4, 2), Bgra(0, 2, 4, 255));
  EXPECT_EQ(LoaderThreadStarted(), false);
}

TEST_F(PictureLoaderTest, ABmpLoadsToo) {
  test::BmpLayout layout;
  layout.width = 2;
  layout.height = 1;
  layout.rows = {{1, 2, 3, 4, 5, 6}};
  Write("pic.bmp", test::WriteBmp(layout));
  ASSERT_EQ(DXGLloadSurf(2, "pic.bmp", 0x80000000u, 256), 1);
  EXPECT_EQ(SurfaceSlot(2)->flags, 0x80000000u);
  EXPECT_EQ(PixelOf(2, 1, 0), Bgra(4, 5, 6, 0));
}

// Each failed load names its file and the cause once on the error line
// (category 0) and writes the debug line under graphics (256) every time.
TEST_F(PictureLoaderTest, FailedLoads) {
  Bytes truncated = RampPng(8, 8);
  truncated.resize(truncated.size() - 20);
  Write("cut.png", truncated);
  Bytes lying = test::WriteBmp({});
  test::PutU32(lying, 10, 5000);
  Write("lying.bmp", lying);
  Write("bad.fbx", Bytes{1, 2, 3});  // resolves, but does not unpack
  Write("text.png", Bytes(200, 'x'));
  Write("empty.png", Bytes{});
  Bytes pngHead = RampPng(8, 8);
  pngHead.resize(20);  // the signature and a part of the header
  Write("head.png", pngHead);

  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(DXGLloadSurf(3, "missing", 0, 256), 0);
    EXPECT_EQ(DXGLloadSurf(3, "bad", 0, 256), 0);
    EXPECT_EQ(SurfaceSlot(3), nullptr);

    ASSERT_EQ(CreateSurfaceSlot(6, 1, 1, 0), 1);
    for (const char* name : {"lying.bmp", "text", "empty", "head"}) {
      EXPECT_EQ(DXGLloadSurf(6, name, 0, 256), 0) << name;
      EXPECT_EQ(SurfaceSlot(6)->width, 1) << "a bad header leaves the slot as it was";
    }

    EXPECT_EQ(DXGLloadSurf(7, "cut", 0, 256), 0);
    ASSERT_NE(SurfaceSlot(7), nullptr) << "the blank surface stays";
    EXPECT_EQ(SurfaceSlot(7)->width, 8);
  }
  const std::vector<std::string> once = {
      "256 DXGLloadSurf:Surface Load Error:[missing]\n",
      "0 the engine's own load: Graph/missing (.fbx, .bmp, .png, .dds): not found in the game folder or its packs\n",
      "256 DXGLloadSurf:Surface Load Error:[bad]\n",
      "0 the engine's own load: Graph/bad.fbx: not FBX data (it does not begin with \"FBX\" and version 1)\n",
      "256 DXGLloadSurf:Surface Load Error:[lying.bmp]\n",
      "0 the engine's own load: Graph/lying.bmp: its BMP header does not read\n",
      "256 DXGLloadSurf:Surface Load Error:[text]\n",
      "0 the engine's own load: Graph/text.png: not a PNG or BMP picture\n",
      "256 DXGLloadSurf:Surface Load Error:[empty]\n",
      "0 the engine's own load: Graph/empty.png: not a PNG or BMP picture\n",
      "256 DXGLloadSurf:Surface Load Error:[head]\n",
      "0 the engine's own load: Graph/head.png: its PNG header does not read\n",
      "256 DXGLloadSurf:Surface Load Error:[cut]\n",
      "0 the engine's own load: Graph/cut.png: its PNG data is damaged (the picture stays blank)\n",
  };
  std::vector<std::string> twice = once;
  for (const std::string& line : once) {
    if (line.starts_with("256 ")) twice.push_back(line);
  }
  EXPECT_EQ(Log(), twice) << "the second round writes only the debug lines";
}

// A picture the engine looks for by itself is not named when the game does
// not have it; one it has that does not load is.
TEST_F(PictureLoaderTest, AnEngineLoadOfAPictureTheGameLacksIsQuiet) {
  Write("junk.png", Bytes(200, 'x'));
  {
    const EnginePictureLoad quiet;
    EXPECT_EQ(DXGLloadSurf(3, "cur.fbx", 0, -1), 0);
    EXPECT_EQ(DXGLloadSurf(3, "junk", 0, -1), 0);
  }
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "256 DXGLloadSurf:Surface Load Error:[cur.fbx]\n",
                       "256 DXGLloadSurf:Surface Load Error:[junk]\n",
                       "0 the engine's own load: Graph/junk.png: not a PNG or BMP picture\n",
                   }));
  EXPECT_EQ(DXGLloadSurf(3, "cur.fbx", 0, -1), 0);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back(),
            "0 the engine's own load: Graph/cur (.fbx, .bmp, .png, .dds): not found in the game folder or its packs\n")
      << "asked by the game";
}

// The compositing loads name the picture they cannot load; the name that
// resolves is shown as the file it is.
TEST_F(PictureLoaderTest, CompositingLoadsNameTheirFailures) {
  Write("good.png", SolidPng(2, 2, 1, 2, 3, 255));
  Write("junk.png", Bytes(200, 'x'));
  ASSERT_EQ(CreateSurfaceSlot(4, 4, 4, 0), 1);
  ASSERT_EQ(CreateSurfaceSlot(5, 4, 4, 0), 1);
  EXPECT_EQ(LoadPictureAdd(4, 0, 0, "addnone", 0, 0, 256), 0);
  EXPECT_EQ(LoadPictureAdd(4, 0, 0, "junk", 0, 0, 256), 0);
  EXPECT_EQ(LoadPictureAddMask(4, 5, 0, 0, "good", "masknone", 0, 256), 0);
  EXPECT_EQ(LoadPictureAddMask(4, 5, 0, 0, "colnone", "good", 0, 256), 0);
  std::vector<std::string> errors;
  for (const std::string& line : Log()) {
    if (line.starts_with("0 ")) errors.push_back(line);
  }
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "0 the engine's own load: Graph/addnone (.fbx, .bmp, .png, .dds): not found in the game folder "
                        "or its packs\n",
                        "0 the engine's own load: Graph/junk.png: not a PNG or BMP picture\n",
                        "0 the engine's own load: Graph/masknone (.fbx, .bmp, .png, .dds): not found in the game "
                        "folder or its packs\n",
                        "0 the engine's own load: Graph/colnone (.fbx, .bmp, .png, .dds): not found in the game folder "
                        "or its packs\n",
                    }));
}

TEST_F(PictureLoaderTest, HistoryPartsOfALoad) {
  Write("a.png", RampPng(3, 2));
  Write("b.png", RampPng(3, 2));
  ListInHistory(0, 10);
  ListInHistory(1, 11);
  ASSERT_EQ(DXGLloadSurf(10, "a", 0, 256), 1);
  ASSERT_EQ(DXGLloadSurf(11, "b", 0, 256), 1);
  const SurfaceHistoryEntry& registered = SurfaceHistoryList()[0];
  EXPECT_EQ(registered.partCount, 1);
  EXPECT_EQ(registered.fileIds[0], 42);
  EXPECT_EQ(registered.parts[0], (SurfaceHistoryPart{{3, 2, static_cast<int32_t>(kSurfaceDib), 0xFFFFFF, 0, 0}}));
  const SurfaceHistoryEntry& unregistered = SurfaceHistoryList()[1];
  EXPECT_EQ(unregistered.partCount, 0);
  EXPECT_EQ(unregistered.parts[0], kEmptyHistoryPart);
}

// A load of the registered picture a listed slot still shows as loaded
// copies it (a file changed since does not show); one drawn on since, one
// with other flags, and an unlisted slot read the file again.
TEST_F(PictureLoaderTest, ALoadOfThePictureTheSlotStillShowsKeepsIt) {
  struct Case {
    const char* what;
    bool listed;
    bool drawnOn;
    uint32_t secondFlags;
    uint32_t wantPixel;
  } cases[] = {
      {"unchanged", true, false, 0, Bgra(3, 2, 1, 255)},
      {"drawn on without a word", true, true, 0, Bgra(9, 9, 9, 255)},
      {"other flags", true, false, 0x80000000u, Bgra(9, 9, 9, 255)},
      {"not listed", false, false, 0, Bgra(9, 9, 9, 255)},
  };
  for (const Case& c : cases) {
    Reset();
    SetHook(&DisplayHooks::fileIdOf, FileIds);
    if (c.listed) ListInHistory(0, 10);
    Write("a.png", SolidPng(4, 3, 1, 2, 3, 255));
    ASSERT_EQ(DXGLloadSurf(10, "a", 0, -1), 1) << c.what;
    if (c.drawnOn) reinterpret_cast<uint32_t*>(SurfaceSlot(10)->pixels)[5] = 0x01020304;
    const SurfaceRecord* first = SurfaceSlot(10);
    Write("a.png", SolidPng(4, 3, 9, 9, 9, 255));  // a read now shows this
    ASSERT_EQ(DXGLloadSurf(10, "a", c.secondFlags, -1), 1) << c.what;
    const SurfaceRecord* second = SurfaceSlot(10);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << c.what << ": a record of its own, as a load makes";
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(10, x, y), c.wantPixel) << c.what << " " << x << "," << y;
    }
    EXPECT_EQ(second->flags, c.secondFlags == 0 ? static_cast<uint32_t>(kSurfaceDib) : c.secondFlags) << c.what;
    EXPECT_STREQ(second->name, "Graph\\a.PNG") << c.what;
    const SurfaceHistoryEntry& history = SurfaceHistoryList()[0];
    if (c.listed) {
      EXPECT_EQ(history.partCount, 1) << c.what;
      EXPECT_EQ(history.fileIds[0], 42) << c.what;
      EXPECT_EQ(history.parts[0], (SurfaceHistoryPart{{4, 3, static_cast<int32_t>(second->flags), 0xFFFFFF, 0, 0}}))
          << c.what;
      EXPECT_TRUE(StillRebuildExact(*second)) << c.what;
    }
  }
}

TEST_F(PictureLoaderTest, TheSecondLoadOfANameCopiesFromTheCache) {
  SetMemoryStatusSource([] { return MemoryStatus{uint64_t{1} << 31, uint64_t{1} << 31}; });
  SetPictureCacheBudget(10, 0, 0, 0, 128u << 20);
  Write("pic.png", SolidPng(2, 2, 1, 2, 3, 255));
  ASSERT_EQ(DXGLloadSurf(1, "pic", 0, 256), 1);
  Write("pic.png", SolidPng(2, 2, 9, 9, 9, 255));  // a read now would show this
  ASSERT_EQ(DXGLloadSurf(2, "pic", 0, 256), 1);
  EXPECT_EQ(PixelOf(2, 1, 1), Bgra(3, 2, 1, 255));
  EXPECT_STREQ(SurfaceName(2), "Graph\\pic.PNG");
  // Served at once even when queueing is asked.
  ASSERT_EQ(DXGLloadSurf(3, "pic", kLoadInBackground, 256), 1);
  EXPECT_EQ(LoadQueueCount(), 0);
  EXPECT_EQ(PixelOf(3, 0, 0), Bgra(3, 2, 1, 255));
  EXPECT_EQ(SurfaceSlot(3)->flags, kSurfaceDib | kLoadInBackground | kSurfaceLoaded)
      << "the queue bit stays, and the load is done at once";
  ASSERT_EQ(DXGLloadSurf(4, "pic", 0, 256), 1);
  EXPECT_EQ(SurfaceSlot(4)->flags, static_cast<uint32_t>(kSurfaceDib)) << "a direct load is not marked";
}

TEST_F(PictureLoaderTest, LoadPictureAddCompositesByAlpha) {
  Write("clear.png", SolidPng(4, 4, 200, 200, 200, 0));
  Write("solid.png", SolidPng(4, 4, 10, 20, 30, 255));
  Write("half.png", SolidPng(4, 4, 100, 100, 100, 128));
  struct Case {
    const char* picture;
    uint32_t target;
    uint32_t expected;
  };
  const Case cases[] = {
      {"clear", Bgra(1, 2, 3, 77), Bgra(1, 2, 3, 77)},     // transparent leaves the target
      {"solid", Bgra(1, 2, 3, 0), Bgra(30, 20, 10, 255)},  // opaque onto transparent
      // sa 128 onto da 255: A 255, wd 127, ws 128: (127 * 200 + 128 * 100) / 255 = 149.
      {"half", Bgra(200, 200, 200, 255), Bgra(149, 149, 149, 255)},
      // sa 128 onto da 0: A 128, wd 0, ws 255: the picture's colour.
      {"half", Bgra(7, 7, 7, 0), Bgra(100, 100, 100, 128)},
      // sa 128 onto da 100: A = 255 - 155 * 127 / 255 = 178; wd = 127 * 100 / 178 = 71,
      // ws = 128 * 255 / 178 = 183; (71 * 50 + 183 * 100) / 255 = 85.
      {"half", Bgra(50, 50, 50, 100), Bgra(85, 85, 85, 178)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ASSERT_EQ(CreateSurfaceSlot(5, 6, 6, 0), 1);
    FillSurface(5, nullptr, c.target);
    ASSERT_EQ(LoadPictureAdd(5, 1, 1, c.picture, 0, 0, 256), 1);
    EXPECT_EQ(PixelOf(5, 2, 2), c.expected);
    EXPECT_EQ(PixelOf(5, 0, 0), c.target) << "outside the picture";
    EXPECT_EQ(PixelOf(5, 5, 5), c.target);
    EXPECT_STREQ(SurfaceName(5), "");
  }
}

TEST_F(PictureLoaderTest, LoadPictureAddSkipsWhatFallsOutsideAndKeepsSlotZero) {
  Write("ramp.png", RampPng(30, 4));
  ASSERT_EQ(CreateSurfaceSlot(0, 1, 1, 0), 1);
  SurfaceRecord* slotZero = SurfaceSlot(0);
  ASSERT_EQ(CreateSurfaceSlot(5, 25, 3, 0), 1);
  FillSurface(5, nullptr, 0);
  ASSERT_EQ(LoadPictureAdd(5, -10, -1, "ramp", 0, 0, 256), 1);
  EXPECT_EQ(SurfaceSlot(0), slotZero);
  // Target (0, 0) shows picture (10, 1); the picture's last column 29 lands in target column 19.
  EXPECT_EQ(PixelOf(5, 0, 0), Bgra(0, 1, 10, 255));
  EXPECT_EQ(PixelOf(5, 19, 2), Bgra(0, 3, 29, 255));
  EXPECT_EQ(PixelOf(5, 20, 2), 0u);
}

TEST_F(PictureLoaderTest, LoadPictureAddOnAnEmptyOrFreshlyListedSlotLoadsPlainly) {
  Write("a.png", SolidPng(3, 3, 1, 1, 1, 0));
  ASSERT_EQ(LoadPictureAdd(8, 5, 5, "a", 0, 0, 256), 1);
  EXPECT_EQ(SurfaceSlot(8)->width, 3);
  EXPECT_STREQ(SurfaceName(8), "Graph\\a.PNG");
  ListInHistory(0, 9);
  ASSERT_EQ(CreateSurfaceSlot(9, 10, 10, 0), 1);
  SurfaceHistoryList()[0].partCount = 0;
  ASSERT_EQ(LoadPictureAdd(9, 5, 5, "a", 0, 0, 256), 1);
  EXPECT_EQ(SurfaceSlot(9)->width, 3) << "a listed slot without parts is loaded, not composited";
}

TEST_F(PictureLoaderTest, LoadPictureAddRecordsItsPartAndRefusesAFifth) {
  Write("a.png", SolidPng(3, 2, 1, 1, 1, 255));
  Write("b.png", SolidPng(3, 2, 1, 1, 1, 255));
  ListInHistory(0, 9);
  ASSERT_EQ(CreateSurfaceSlot(9, 10, 10, 0), 1);  // blank part: count 1
  ASSERT_EQ(LoadPictureAdd(9, -2, 4, "a", 0x800, 0, 256), 1);
  const SurfaceHistoryEntry& entry = SurfaceHistoryList()[0];
  ASSERT_EQ(entry.partCount, 2);
  EXPECT_EQ(entry.fileIds[1], 42);
  EXPECT_EQ(entry.parts[1], (SurfaceHistoryPart{{3 << 16 | 0xFFFE, 2 << 16 | 4, 0x800, 0xFFFFFF, 0, 0}}));
  ASSERT_EQ(LoadPictureAdd(9, 0, 0, "b", 0, 0, 256), 1);
  EXPECT_EQ(entry.partCount, 2) << "an unregistered picture leaves the count";
  EXPECT_EQ(entry.parts[2], kEmptyHistoryPart);
  ASSERT_EQ(LoadPictureAdd(9, 0, 0, "a", 0, 0, 256), 1);
  ASSERT_EQ(LoadPictureAdd(9, 0, 0, "a", 0, 0, 256), 1);
  EXPECT_EQ(entry.partCount, 4);
  ASSERT_EQ(LoadPictureAdd(9, 0, 0, "a", 0, 0, 256), 1);
  EXPECT_EQ(entry.partCount, 4) << "a fifth part is refused";
}

// The borrowed loads record nothing: the borrowed slots' history still
// describes their own pictures, so a later LoadPictureAdd onto slot 0
// composites, and a snapshot would rebuild slot 0 as it is.
TEST_F(PictureLoaderTest, BorrowedLoadsLeaveTheBorrowedSlotsHistoryAlone) {
  Write("a.png", SolidPng(8, 8, 10, 20, 30, 255));
  Write("dot.png", SolidPng(2, 2, 200, 0, 0, 255));
  ListInHistory(0, 0);
  ListInHistory(1, 5);
  ListInHistory(2, kPrimarySurfaceSlot);
  ListInHistory(3, kDrawPageSlot);
  ASSERT_EQ(DXGLloadSurf(0, "a", 0, 256), 1);
  ASSERT_EQ(CreateSurfaceSlot(5, 6, 6, 0), 1);
  ASSERT_EQ(CreateSurfaceSlot(6, 6, 6, 0), 1);
  ASSERT_EQ(CreateSurfaceSlot(kPrimarySurfaceSlot, 4, 4, 0), 1);
  ASSERT_EQ(CreateSurfaceSlot(kDrawPageSlot, 4, 4, 0), 1);
  const auto list = SurfaceHistoryList();
  ASSERT_EQ(list[0].partCount, 1);
  ASSERT_EQ(list[0].fileIds[0], 42);

  ASSERT_EQ(LoadPictureAdd(5, 1, 1, "dot", 0, 0, 256), 1);
  ASSERT_EQ(LoadPictureAddMask(5, 6, 0, 0, "a", "dot", 0, 256), 1);
  for (int e : {0, 2, 3}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(SurfaceHistoryList()[e].partCount, list[e].partCount);
    EXPECT_EQ(SurfaceHistoryList()[e].fileIds, list[e].fileIds);
    EXPECT_EQ(SurfaceHistoryList()[e].parts, list[e].parts);
  }
  ASSERT_EQ(LoadPictureAdd(0, 0, 0, "dot", 0, 0, 256), 1);
  EXPECT_EQ(SurfaceSlot(0)->width, 8) << "composited onto slot 0, not loaded in its place";
  EXPECT_EQ(PixelOf(0, 1, 1), Bgra(0, 0, 200, 255));
  EXPECT_EQ(PixelOf(0, 2, 2), Bgra(30, 20, 10, 255));
}

TEST_F(PictureLoaderTest, LoadPictureAddMaskCompositesThroughTheMask) {
  Write("colour.png", SolidPng(3, 1, 10, 20, 30, 255));
  // Mask samples by column: 255, 0, 128 (grey PNG).
  test::PngLayout mask;
  mask.width = 3;
  mask.height = 1;
  mask.colourType = PNG_COLOR_TYPE_GRAY;
  mask.rows = {{255, 0, 128}};
  Write("mask.png", test::WritePng(mask));
  ASSERT_EQ(CreateSurfaceSlot(kPrimarySurfaceSlot, 4, 4, 0), 1);
  ASSERT_EQ(CreateSurfaceSlot(kDrawPageSlot, 4, 4, 0), 1);
  SurfaceRecord* primary = SurfaceSlot(kPrimarySurfaceSlot);
  SurfaceRecord* page = SurfaceSlot(kDrawPageSlot);
  ASSERT_EQ(CreateSurfaceSlot(5, 4, 2, 0), 1);
  ASSERT_EQ(CreateSurfaceSlot(6, 3, 2, 0), 1);  // the alpha surface is narrower than the target
  FillSurface(5, nullptr, Bgra(100, 100, 100, 9));
  FillSurface(6, nullptr, 0);
  ASSERT_EQ(LoadPictureAddMask(5, 6, 1, 1, "colour", "mask", 0, 256), 1);
  EXPECT_EQ(SurfaceSlot(kPrimarySurfaceSlot), primary);
  EXPECT_EQ(SurfaceSlot(kDrawPageSlot), page);
  EXPECT_EQ(PixelOf(5, 1, 1), Bgra(30, 20, 10, 9)) << "mask 255 over coverage 0: the colour, alpha kept";
  EXPECT_EQ(PixelOf(6, 1, 1), Bgra(255, 255, 255, 0));
  EXPECT_EQ(PixelOf(5, 2, 1), Bgra(100, 100, 100, 9)) << "mask 0 over coverage 0 changes nothing";
  EXPECT_EQ(PixelOf(6, 2, 1), 0u);
  EXPECT_EQ(PixelOf(5, 3, 1), Bgra(100, 100, 100, 9)) << "beyond the alpha surface: left alone";
  EXPECT_EQ(PixelOf(5, 1, 0), Bgra(100, 100, 100, 9));
  EXPECT_EQ(LoadPictureAddMask(5, 6, 0, 0, "colour", "missing", 0, 256), 0);
  EXPECT_EQ(SurfaceSlot(kPrimarySurfaceSlot), primary);
  EXPECT_EQ(SurfaceSlot(kDrawPageSlot), page);
  EXPECT_EQ(LoadPictureAddMask(5, 7, 0, 0, "colour", "mask", 0, 256), 0) << "no alpha surface";
}

TEST_F(PictureLoaderTest, TheMaskWeightsAHalfCoveredPixel) {
  Write("colour.png", SolidPng(1, 1, 200, 200, 200, 255));
  test::PngLayout mask;
  mask.colourType = PNG_COLOR_TYPE_GRAY;
  mask.rows = {{128}};
  Write("mask.png", test::WritePng(mask));
  ASSERT_EQ(CreateSurfaceSlot(5, 1, 1, 0), 1);
  ASSERT_EQ(CreateSurfaceSlot(6, 1, 1, 0), 1);
  FillSurface(5, nullptr, Bgra(50, 50, 50, 0));
  FillSurface(6, nullptr, Bgra(100, 100, 100, 0));
  ASSERT_EQ(LoadPictureAddMask(5, 6, 0, 0, "colour", "mask", 0, 256), 1);
  // d 100, m 128: A = 255 - 155 * 127 / 255 = 178; wd = 127 * 100 / 178 = 71, ws = 128 * 255 / 178 = 183;
  // (71 * 50 + 183 * 200) / 255 = 157.
  EXPECT_EQ(PixelOf(6, 0, 0), Bgra(178, 178, 178, 0));
  EXPECT_EQ(PixelOf(5, 0, 0), Bgra(157, 157, 157, 0));
}

// The loader thread.
class LoaderThreadTest : public PictureLoaderTest {
 protected:
  void SetUp() override {
    PictureLoaderTest::SetUp();
    for (const char* name : {"p3.png", "p5.png", "p7.png", "q.png"}) Write(name, RampPng(2, 2));
  }
  // One full round of the handshake: the thread has been through its loop.
  static void LetTheThreadRun() {
    PauseLoaderThread(1);
    PauseLoaderThread(0);
  }
  static bool Loaded(int slot) { return SurfaceSlot(slot) && (SurfaceSlot(slot)->flags & kSurfaceLoaded); }
  // What the thread has served, taken in as the tick does.
  static void Served() {
    WaitForLoaderIdle();
    HandOverLoadedPictures();
  }
};

// The thread never touches the slot: until the hand-over the old surface,
// its history and its flags stay, afterwards the new picture is in with its
// part and its loaded flag.
TEST_F(LoaderThreadTest, AServedPictureWaitsForTheHandOver) {
  Write("a.png", RampPng(3, 2));
  ListInHistory(0, 5);
  ASSERT_EQ(CreateSurfaceSlot(5, 1, 1, 0), 1);
  FillSurface(5, nullptr, 0x12345678);
  SurfaceRecord* old = SurfaceSlot(5);
  const SurfaceHistoryEntry before = SurfaceHistoryList()[0];
  ASSERT_EQ(DXGLloadSurf(5, "a", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  WaitForLoaderIdle();
  EXPECT_EQ(LoadQueueCount(), 0);
  EXPECT_EQ(LoadBudget(), 0);
  ASSERT_EQ(SurfaceSlot(5), old);
  EXPECT_EQ(PixelOf(5, 0, 0), 0x12345678u);
  EXPECT_EQ(old->flags, static_cast<uint32_t>(kSurfaceDib));
  EXPECT_EQ(SurfaceHistoryList()[0].partCount, before.partCount);
  EXPECT_EQ(SurfaceHistoryList()[0].parts, before.parts);

  HandOverLoadedPictures();
  ASSERT_NE(SurfaceSlot(5), nullptr);
  EXPECT_EQ(SurfaceSlot(5)->width, 3);
  EXPECT_EQ(SurfaceSlot(5)->flags, kSurfaceDib | kLoadInBackground | kSurfaceLoaded);
  EXPECT_EQ(PixelOf(5, 2, 1), Bgra(0, 1, 2, 255));
  const SurfaceHistoryEntry& entry = SurfaceHistoryList()[0];
  EXPECT_EQ(entry.partCount, 1);
  EXPECT_EQ(entry.fileIds[0], 42);
  EXPECT_EQ(entry.parts[0],
            (SurfaceHistoryPart{{3, 2, static_cast<int32_t>(kSurfaceDib | kLoadInBackground), 0xFFFFFF, 0, 0}}))
      << "the part has the flags as stored, before the loaded bit";
  HandOverLoadedPictures();
  EXPECT_EQ(SurfaceSlot(5)->width, 3) << "nothing more to hand over";
}

// A header that does not read leaves the old surface and reports the load
// failed; pictures served for the same slot one after the other come in in order.
TEST_F(LoaderThreadTest, FailuresAndRepeatsAreHandedOverInOrder) {
  Write("lying.bmp", Bytes{'B', 'M', 0, 0});
  ASSERT_EQ(CreateSurfaceSlot(4, 1, 1, 0), 1);
  ASSERT_EQ(DXGLloadSurf(4, "lying.bmp", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  WaitForLoaderIdle();
  EXPECT_EQ(SurfaceSlot(4)->flags & kSurfaceLoadFailed, 0u);
  HandOverLoadedPictures();
  EXPECT_EQ(SurfaceSlot(4)->width, 1);
  EXPECT_EQ(SurfaceSlot(4)->flags & kSurfaceLoadFailed, 0u) << "the old record is not the queued picture";
  EXPECT_EQ(QueuedLoadState(4), QueuedLoad::kFailed);

  ASSERT_EQ(DXGLloadSurf(6, "p3", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  WaitForLoaderIdle();
  Write("big.png", RampPng(5, 4));
  ASSERT_EQ(DXGLloadSurf(6, "big", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  Served();
  EXPECT_EQ(SurfaceSlot(6)->width, 5) << "the later picture wins";
  EXPECT_STREQ(SurfaceName(6), "Graph\\big.PNG");
}

TEST_F(LoaderThreadTest, NothingLoadsBeforeTheBudgetThenLowestSlotFirst) {
  for (int slot : {7, 3, 5}) ASSERT_EQ(DXGLloadSurf(slot, "p" + std::to_string(slot), kLoadInBackground, 256), 1);
  EXPECT_TRUE(LoaderThreadStarted());
  EXPECT_EQ(LoadQueueCount(), 3);
  LetTheThreadRun();
  Served();
  for (int slot : {3, 5, 7}) EXPECT_EQ(SurfaceSlot(slot), nullptr) << slot;

  GrantLoadBudget(1);
  Served();
  EXPECT_TRUE(Loaded(3));
  EXPECT_FALSE(Loaded(5));
  EXPECT_EQ(LoadQueueCount(), 2);
  EXPECT_EQ(LoadBudget(), 0);

  PauseLoaderThread(1);  // so the grant can be read before the thread spends it
  GrantLoadBudget(-1);   // the current queue count
  EXPECT_EQ(LoadBudget(), 2);
  PauseLoaderThread(0);
  Served();
  EXPECT_TRUE(Loaded(5));
  EXPECT_TRUE(Loaded(7));
  EXPECT_EQ(LoadQueueCount(), 0);
  EXPECT_EQ(LoadBudget(), 0);
  EXPECT_EQ(SurfaceSlot(7)->flags, kSurfaceDib | kLoadInBackground | kSurfaceLoaded);
  EXPECT_STREQ(SurfaceName(7), "Graph\\p7.PNG") << "stamped with the file, as a direct load is";
  EXPECT_EQ(PixelOf(7, 1, 1), Bgra(0, 1, 1, 255));
}

TEST_F(LoaderThreadTest, ASlotQueuedTwiceKeepsOneRequest) {
  ASSERT_EQ(DXGLloadSurf(5, "p3", kLoadInBackground, 256), 1);
  ASSERT_EQ(DXGLloadSurf(5, "q", kLoadInBackground, 256), 1);
  EXPECT_EQ(LoadQueueCount(), 1) << "one request, counted once";
  EXPECT_EQ(QueuedPictureName(5), "q");
  PauseLoaderThread(1);  // so the grant can be read before the thread spends it
  GrantLoadBudget(-1);
  EXPECT_EQ(LoadBudget(), 1) << "a grant of the whole queue is one load";
  GrantLoadBudget(5);  // still paused: the one load is served from this grant
  PauseLoaderThread(0);
  Served();
  EXPECT_TRUE(Loaded(5));
  EXPECT_STREQ(SurfaceName(5), "Graph\\q.PNG");
  EXPECT_EQ(LoadQueueCount(), 0) << "no further request found";
  EXPECT_EQ(LoadBudget(), 4);
  EXPECT_EQ(QueuedPictureName(5), "");
}

TEST_F(LoaderThreadTest, QueuedFailures) {
  Bytes truncated = RampPng(8, 8);
  truncated.resize(truncated.size() - 20);
  Write("cut.png", truncated);
  Write("bad.fbx", Bytes{1, 2, 3});
  ASSERT_EQ(CreateSurfaceSlot(4, 1, 1, 0), 1);
  ASSERT_EQ(DXGLloadSurf(4, "bad", kLoadInBackground, 256), 1);
  ASSERT_EQ(DXGLloadSurf(6, "cut", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  Served();
  EXPECT_EQ(SurfaceSlot(4)->width, 1) << "a failed read leaves the surface";
  EXPECT_EQ(SurfaceSlot(4)->flags & (kSurfaceLoaded | kSurfaceLoadFailed), 0u);
  ASSERT_NE(SurfaceSlot(6), nullptr);
  EXPECT_EQ(SurfaceSlot(6)->width, 8);
  EXPECT_NE(SurfaceSlot(6)->flags & kSurfaceLoadFailed, 0u);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                "256 DXGLloadSurf:Surface Load Error:[bad]\n",
                "0 the engine's own load: Graph/bad.fbx: not FBX data (it does not begin with \"FBX\" and version 1)\n",
                "256 DXGLloadSurf:Surface Load Error:[cut]\n",
                "0 the engine's own load: Graph/cut.png: its PNG data is damaged (the picture stays blank)\n",
            }));
  EXPECT_EQ(LoadQueueCount(), 0);
  EXPECT_EQ(LoadBudget(), 0);
}

TEST_F(LoaderThreadTest, PauseHandshake) {
  EXPECT_EQ(PauseLoaderThread(1), 1);
  EXPECT_EQ(LoaderPauseWord(), 0) << "without a thread there is nothing to pause";
  ASSERT_EQ(DXGLloadSurf(3, "p3", kLoadInBackground, 256), 1);
  PauseLoaderThread(1);
  EXPECT_EQ(LoaderPauseWord(), 2);
  GrantLoadBudget(1);
  Served();
  EXPECT_FALSE(Loaded(3)) << "paused: nothing is served";
  PauseLoaderThread(0);
  EXPECT_EQ(LoaderPauseWord(), 0);
  Served();
  EXPECT_TRUE(Loaded(3));
}

TEST_F(LoaderThreadTest, DirectLoadsRunWhileTheThreadServes) {
  for (int slot = 10; slot < 40; ++slot) ASSERT_EQ(DXGLloadSurf(slot, "q", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  for (int slot = 50; slot < 60; ++slot) ASSERT_EQ(DXGLloadSurf(slot, "p5", 0, 256), 1);
  Served();
  for (int slot = 10; slot < 40; ++slot) EXPECT_TRUE(Loaded(slot)) << slot;
  for (int slot = 50; slot < 60; ++slot) EXPECT_EQ(PixelOf(slot, 1, 0), Bgra(0, 0, 1, 255)) << slot;
}

// A direct load of the slot, or a cache hit for it, after a queued load
// that still waits for its budget: the request is dropped, so the grant
// that follows loads nothing over it.
TEST_F(LoaderThreadTest, ADirectLoadOrCacheHitDropsAnOlderRequest) {
  SetMemoryStatusSource([] { return MemoryStatus{uint64_t{1} << 31, uint64_t{1} << 31}; });
  SetPictureCacheBudget(10, 0, 0, 0, 128u << 20);
  Write("big.png", RampPng(5, 4));
  Write("cached.png", SolidPng(2, 2, 1, 2, 3, 255));
  ASSERT_EQ(DXGLloadSurf(9, "cached", 0, 256), 1);
  const struct {
    const char* name;
    uint32_t flags;
    uint32_t pixel;
  } kCases[] = {
      {"p3", 0, Bgra(0, 1, 1, 255)},
      {"cached", 0, Bgra(3, 2, 1, 255)},
      {"cached", kLoadInBackground, Bgra(3, 2, 1, 255)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
    ASSERT_EQ(DXGLloadSurf(5, "big", kLoadInBackground, 256), 1);
    ASSERT_EQ(DXGLloadSurf(5, c.name, c.flags, 256), 1);
    EXPECT_EQ(QueuedPictureName(5), "");
    EXPECT_EQ(LoadQueueCount(), 0);
    GrantLoadBudget(-1);
    Served();
    ASSERT_NE(SurfaceSlot(5), nullptr);
    EXPECT_EQ(SurfaceSlot(5)->width, 2);
    EXPECT_EQ(PixelOf(5, 1, 1), c.pixel);
  }
}

// A request dropped before the thread served it leaves the grant to the
// slots it was given for: after a grant of two for 4, 5 and 6, dropping 6
// still loads 4 and 5. A grant of the whole queue leaves nothing over; of
// ten, the drop takes one and the two loads two. The thread is paused so
// that it cannot spend the grant before the drop.
TEST_F(LoaderThreadTest, ADroppedRequestLeavesTheGrantToTheOthers) {
  const struct { int32_t grant, afterDrop, left; } kCases[] = {{2, 2, 0}, {-1, 2, 0}, {10, 9, 7}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.grant);
    for (int slot : {4, 5, 6}) ASSERT_EQ(DXGLloadSurf(slot, "p5", kLoadInBackground, 256), 1);
    PauseLoaderThread(1);
    GrantLoadBudget(c.grant);
    DropQueuedPicture(6);
    EXPECT_EQ(LoadQueueCount(), 2);
    EXPECT_EQ(LoadBudget(), c.afterDrop);
    PauseLoaderThread(0);
    Served();
    EXPECT_TRUE(Loaded(4));
    EXPECT_TRUE(Loaded(5));
    EXPECT_EQ(QueuedLoadState(5), QueuedLoad::kLoaded);
    EXPECT_EQ(LoadQueueCount(), 0);
    EXPECT_EQ(LoadBudget(), c.left);
    GrantLoadBudget(0);
    for (int slot : {4, 5, 6}) {
      DropQueuedPicture(slot);
      FreeSurfaceSlot(slot);
    }
  }
  // A slot with nothing queued changes nothing.
  for (int slot : {4, 5}) ASSERT_EQ(DXGLloadSurf(slot, "p5", kLoadInBackground, 256), 1);
  PauseLoaderThread(1);
  GrantLoadBudget(1);
  DropQueuedPicture(8);
  EXPECT_EQ(LoadQueueCount(), 2);
  EXPECT_EQ(LoadBudget(), 1);
  PauseLoaderThread(0);
}

// A direct load stamps the resolved name, or, when that does not fit the
// 31 bytes, the name as given, as a queued load does: both still name the
// picture.
TEST_F(LoaderThreadTest, ALongResolvedNameStampsTheNameAsGiven) {
  ASSERT_TRUE(dir_.Write("Graph/chars/heroine_smiling_wide.png", RampPng(2, 2)));
  ASSERT_EQ(DXGLloadSurf(5, "chars\\heroine_smiling_wide", 0, 256), 1);
  EXPECT_STREQ(SurfaceName(5), "chars\\heroine_smiling_wide");
  ASSERT_EQ(DXGLloadSurf(6, "chars\\heroine_smiling_wide", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  Served();
  EXPECT_STREQ(SurfaceName(6), "chars\\heroine_smiling_wide");
  ASSERT_EQ(DXGLloadSurf(7, "p5", 0, 256), 1);
  EXPECT_STREQ(SurfaceName(7), "Graph\\p5.PNG") << "a resolved name that fits";
}

// A picture the thread has finished comes into its slot when the slot is
// read, without waiting for the tick; other slots wait for theirs.
TEST_F(LoaderThreadTest, AFinishedPictureComesInWhenItsSlotIsRead) {
  ASSERT_EQ(DXGLloadSurf(5, "p5", kLoadInBackground, 256), 1);
  ASSERT_EQ(DXGLloadSurf(7, "p7", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  WaitForLoaderIdle();
  HandOverLoadedPicture(5);
  EXPECT_TRUE(Loaded(5));
  EXPECT_EQ(SurfaceSlot(7), nullptr);
  EXPECT_EQ(QueuedLoadState(7), QueuedLoad::kLoaded);
  EXPECT_TRUE(Loaded(7));
}

// The state answers for the newest request of the slot.
TEST_F(LoaderThreadTest, TheLoadStateFollowsTheNewestRequest) {
  Write("lying.bmp", Bytes{'B', 'M', 0, 0});
  EXPECT_EQ(QueuedLoadState(5), QueuedLoad::kNone);
  ASSERT_EQ(DXGLloadSurf(5, "p5", kLoadInBackground, 256), 1);
  EXPECT_EQ(QueuedLoadState(5), QueuedLoad::kWaiting) << "no budget yet";
  GrantLoadBudget(-1);
  WaitForLoaderIdle();
  EXPECT_EQ(QueuedLoadState(5), QueuedLoad::kLoaded);
  ASSERT_EQ(DXGLloadSurf(5, "q", kLoadInBackground, 256), 1);
  EXPECT_EQ(QueuedLoadState(5), QueuedLoad::kWaiting) << "the record still says loaded";
  DropQueuedPicture(5);
  EXPECT_EQ(QueuedLoadState(5), QueuedLoad::kNone);
  EXPECT_EQ(LoadQueueCount(), 0);
  ASSERT_EQ(DXGLloadSurf(5, "lying.bmp", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  WaitForLoaderIdle();
  EXPECT_EQ(QueuedLoadState(5), QueuedLoad::kFailed);
  EXPECT_EQ(SurfaceSlot(5)->width, 2) << "the picture before stays";
}

// A queued load of a name that resolves to no file fails before it is
// queued: the load is done, failed, and a pending request of the slot goes
// with it, so nothing lands on the slot afterwards.
TEST_F(LoaderThreadTest, AQueuedNameThatResolvesToNoFileHasFailed) {
  ASSERT_EQ(DXGLloadSurf(5, "p5", kLoadInBackground, 256), 1);
  EXPECT_EQ(DXGLloadSurf(5, "nothere", kLoadInBackground, 256), 0);
  EXPECT_EQ(QueuedLoadState(5), QueuedLoad::kFailed);
  EXPECT_EQ(QueuedPictureName(5), "");
  EXPECT_EQ(LoadQueueCount(), 0);
  EXPECT_EQ(DXGLloadSurf(7, "nothere", kLoadInBackground, 256), 0);
  EXPECT_EQ(QueuedLoadState(7), QueuedLoad::kFailed) << "a slot that had nothing queued";
  GrantLoadBudget(5);
  Served();
  EXPECT_EQ(SurfaceSlot(5), nullptr);
  EXPECT_EQ(SurfaceSlot(7), nullptr);
  EXPECT_EQ(LoadBudget(), 5);
}

// What a restore does first: every request and every finished picture is
// dropped, the count and the budget are 0, and nothing lands afterwards.
TEST_F(LoaderThreadTest, DroppingEverythingLeavesNothingToLand) {
  ASSERT_EQ(DXGLloadSurf(3, "p3", kLoadInBackground, 256), 1);
  GrantLoadBudget(1);
  WaitForLoaderIdle();  // p3 finished, not handed over
  ASSERT_EQ(DXGLloadSurf(5, "p5", kLoadInBackground, 256), 1);
  ASSERT_EQ(DXGLloadSurf(7, "p7", kLoadInBackground, 256), 1);
  PauseLoaderThread(1);
  GrantLoadBudget(-1);
  DropAllQueuedPictures();
  EXPECT_EQ(LoadQueueCount(), 0);
  EXPECT_EQ(LoadBudget(), 0);
  PauseLoaderThread(0);
  GrantLoadBudget(5);
  Served();
  for (int slot : {3, 5, 7}) {
    EXPECT_EQ(SurfaceSlot(slot), nullptr) << slot;
    EXPECT_EQ(QueuedLoadState(slot), QueuedLoad::kNone) << slot;
  }
  EXPECT_EQ(LoadBudget(), 5) << "nothing was there to load";
}

// A restore drops each queued request as a direct change of its slot does:
// a request nothing served takes from the grant only what exceeds the loads
// still queued. So a grant of the whole queue ends at 0, and loads granted
// ahead of the queue stay for what the loaded page queues.
TEST_F(LoaderThreadTest, DroppingEverythingKeepsWhatWasGrantedAheadOfTheQueue) {
  const struct {
    int32_t grant;
    int queued;  // slots 3, 5 and 7, in that order
    int32_t left;
  } cases[] = {
      {10, 0, 10},                                     // nothing queued: the whole grant stays
      {10, 2, 8},  {10, 3, 7}, {3, 1, 2}, {-1, 3, 0},  // the whole queue
      {2, 2, 0},   {1, 3, 0},  {0, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("grant " + std::to_string(c.grant) + ", " + std::to_string(c.queued) + " queued");
    ResetPictureLoader();
    const char* names[] = {"p3", "p5", "p7"};
    const int slots[] = {3, 5, 7};
    for (int i = 0; i < c.queued; ++i) ASSERT_EQ(DXGLloadSurf(slots[i], names[i], kLoadInBackground, 256), 1);
    // Paused, the thread cannot spend the grant before the drop.
    PauseLoaderThread(1);
    GrantLoadBudget(c.grant);
    DropAllQueuedPictures();
    EXPECT_EQ(LoadQueueCount(), 0);
    EXPECT_EQ(LoadBudget(), c.left);
    PauseLoaderThread(0);
    Served();
    for (int slot : slots) EXPECT_EQ(SurfaceSlot(slot), nullptr) << slot;
    EXPECT_EQ(LoadBudget(), c.left) << "nothing left to spend it on";
  }
}

TEST(StampSurfaceName, CutsTo31Bytes) {
  ResetSurfaceTable();
  ASSERT_EQ(CreateSurfaceSlot(1, 1, 1, 0), 1);
  const std::string longName(40, 'x');
  EXPECT_EQ(StampSurfaceName(1, longName), 1);
  EXPECT_EQ(std::string(SurfaceName(1)), std::string(31, 'x'));
  EXPECT_EQ(std::string(SurfaceWholeName(1)), longName) << "kept whole beside the stamp";
  StampSurfaceName(1, "");
  EXPECT_STREQ(SurfaceName(1), "");
  EXPECT_STREQ(SurfaceWholeName(1), "");
  ResetSurfaceTable();
}

// A name neither whose given nor whose resolved form fits the stamp is kept
// whole, after a direct load, a queued one and a copy from the cache.
TEST_F(LoaderThreadTest, ANameLongerThanTheStampIsKeptWhole) {
  SetMemoryStatusSource([] { return MemoryStatus{uint64_t{1} << 31, uint64_t{1} << 31}; });
  SetPictureCacheBudget(10, 0, 0, 0, 128u << 20);
  const std::string given = "chapter01\\background_evening_rain";
  ASSERT_TRUE(dir_.Write("Graph/chapter01/background_evening_rain.png", RampPng(2, 2)));
  ASSERT_EQ(DXGLloadSurf(6, given, kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  Served();
  const std::string file = "Graph\\chapter01\\background_evening_rain.PNG";
  EXPECT_EQ(std::string(SurfaceName(6)), file.substr(0, 31));
  EXPECT_EQ(SurfaceWholeName(6), file) << "queued: the file, as a direct load";
  ASSERT_EQ(DXGLloadSurf(5, given, 0, 256), 1);
  EXPECT_EQ(SurfaceWholeName(5), file) << "direct, from the cache: as the cached picture was named";
  ClearPictureCache();
  ASSERT_EQ(DXGLloadSurf(5, given, 0, 256), 1);
  EXPECT_EQ(SurfaceWholeName(5), file) << "direct: the file";
}

}  // namespace
}  // namespace emaki

namespace emaki {
namespace {

// A picture header past the size limit fails before a surface is made: a
// 2 MB file of 23170 x 23170 once took a 2 GiB surface per slot.
TEST_F(PictureLoaderTest, PicturesOverTheSizeLimitFailTheLoad) {
  struct Case {
    uint32_t width, height;
    bool loads;
  } cases[] = {
      {23170, 23170, false},           {kMaxPictureSide + 1, 1, false},
      {1, kMaxPictureSide + 1, false}, {8192, 8193, false},  // one row over the pixel count
      {kMaxPictureSide, 4096, true},   {0x80000000u, 1, false},
  };
  for (const Case& c : cases) {
    const Bytes bomb = test::PngSizeBomb(c.width, c.height);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(ProbePng(bomb, nullptr, &w, &h), c.loads ? 1 : 0) << c.width << " x " << c.height;
    if (c.loads) continue;
    Write("huge.png", bomb);
    EXPECT_EQ(DXGLloadSurf(7, "huge", 0, 256), 0) << c.width << " x " << c.height;
    EXPECT_EQ(SurfaceSlot(7), nullptr);
  }
}

// Three hundred loads and frees of ten pictures, direct and queued, with
// a budget set: the cache gives back all it held once the surfaces are
// freed, and ends where it began.
TEST_F(LoaderThreadTest, LoadsAndFreesWithABudgetEndWhereTheyBegan) {
  SetMemoryStatusSource([] { return MemoryStatus{uint64_t{1} << 31, uint64_t{1} << 31}; });
  SetPictureCacheBudget(10, 0, 0, 0, 128u << 20);
  for (int i = 0; i < 10; ++i)
    Write("m" + std::to_string(i) + ".png", SolidPng(32, 16, 1, 2, static_cast<uint8_t>(i), 255));
  const uint64_t before = PictureCacheBytesUsed();
  EXPECT_EQ(before, 0u);
  for (int round = 0; round < 300; ++round) {
    const int slot = 20 + round % 3;
    const std::string name = "m" + std::to_string(round % 10);
    if (round % 2 == 0) {
      ASSERT_EQ(DXGLloadSurf(slot, name, 0, 256), 1);
    } else {
      ASSERT_EQ(DXGLloadSurf(slot, name, kLoadInBackground, 256), 1);
      GrantLoadBudget(-1);
      Served();
    }
    ASSERT_NE(SurfaceSlot(slot), nullptr) << round;
    EXPECT_EQ(PixelOf(slot, 3, 3), Bgra(static_cast<uint8_t>(round % 10), 2, 1, 255)) << round;
    if (round % 3 == 2) {
      for (int s = 20; s < 23; ++s) FreeSurfaceSlot(s);
    }
  }
  for (int s = 20; s < 23; ++s) FreeSurfaceSlot(s);
  EXPECT_EQ(PictureCacheBytesUsed(), before);
}

// Two surfaces that show one picture hold it once in the cache, also when
// both were queued and decoded before either was stored; a surface drawn
// on or freed since no longer serves it.
TEST_F(LoaderThreadTest, ThePictureCacheHoldsEachPictureOnce) {
  SetMemoryStatusSource([] { return MemoryStatus{uint64_t{1} << 31, uint64_t{1} << 31}; });
  SetPictureCacheBudget(10, 0, 0, 0, 128u << 20);
  Write("one.png", SolidPng(8, 8, 10, 20, 30, 255));
  ASSERT_EQ(DXGLloadSurf(5, "one", kLoadInBackground, 256), 1);
  ASSERT_EQ(DXGLloadSurf(6, "one", kLoadInBackground, 256), 1);
  GrantLoadBudget(-1);
  Served();
  ASSERT_NE(SurfaceSlot(6), nullptr);
  EXPECT_EQ(PictureCacheBytesUsed(), 8u * 8 * 4);
  // Drawn on: a load of the name reads the file (which now says otherwise).
  const Rect part{0, 0, 4, 4};
  FillSurface(5, &part, 0xFF000000u);
  Write("one.png", SolidPng(8, 8, 90, 90, 90, 255));
  FreeSurfaceSlot(6);
  ASSERT_EQ(DXGLloadSurf(7, "one", 0, 256), 1);
  EXPECT_EQ(PixelOf(7, 1, 1), Bgra(90, 90, 90, 255)) << "read again, not copied from a surface drawn on";
  EXPECT_EQ(PictureCacheBytesUsed(), 8u * 8 * 4);
  ASSERT_EQ(DXGLloadSurf(8, "one", 0, 256), 1);
  Write("one.png", SolidPng(8, 8, 50, 50, 50, 255));
  EXPECT_EQ(PixelOf(8, 1, 1), Bgra(90, 90, 90, 255)) << "copied from surface 7";
  FreeSurfaceSlot(7);
  FreeSurfaceSlot(8);
  EXPECT_EQ(PictureCacheBytesUsed(), 0u);
  ASSERT_EQ(DXGLloadSurf(9, "one", 0, 256), 1);
  EXPECT_EQ(PixelOf(9, 1, 1), Bgra(50, 50, 50, 255)) << "freed pictures are not kept";
}

}  // namespace
}  // namespace emaki
