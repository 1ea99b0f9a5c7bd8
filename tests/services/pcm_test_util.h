// The sound layer on the null backend with the stream players up, a headless
// script runner whose game folder holds the sounds, and the debug log caught.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_fixtures.h"
#include "audio/sound_table.h"
#include "audio/stream_manager.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "platform/sound_device.h"
#include "script/headless_runner.h"
#include "services/music_channel.h"
#include "services/pcm_channels.h"
#include "services/sound_config.h"
#include "services/sound_files.h"

namespace emaki::test {

struct LogLine {
  uint32_t category;
  std::string text;
};

class PcmFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    SetSoundPositionThreadEnabled(false);
    ASSERT_TRUE(DSLcreate(&window_, kPrimary44100Stereo16));
    SetStreamWindow(&window_);
    ASSERT_TRUE(InitStreamPlayers());
    ResetPcmChannels();
    ResetMusicChannel();
    ResetSoundConfig();
    BindPcmCommands();
    // PcmStop and PcmVol are bound with the music's commands.
    BindMusicCommands();
    platform::SetLogCapture([this](uint32_t category, const std::string& line) { log_.push_back({category, line}); });
  }
  void TearDown() override {
    platform::SetLogCapture(nullptr);
    ShutdownStreamPlayers();
    ResetSoundLayer();
    ResetPcmChannels();
    ResetMusicChannel();
    ResetSoundConfig();
  }

  // A game path with '\' as the game writes it.
  void Put(const std::string& gamePath, const Bytes& bytes) {
    std::string relative;
    for (char c : gamePath) relative += c == '\\' ? '/' : c;
    ASSERT_TRUE(runner_.dir.Write(relative, bytes));
  }
  // Stereo 16-bit at 44100 Hz.
  void PutWav(const std::string& gamePath, int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i % 2000);
    Put(gamePath, PcmWav(2, 44100, 16, Pcm16(samples)));
  }
  void PutOgg(const std::string& gamePath, int frames) { Put(gamePath, EncodeOgg(2, 44100, frames)); }

  // Runs the statements in one tick; each script is a new one.
  void RunScript(const std::string& statements) {
    const std::string name = "s" + std::to_string(++scripts_);
    runner_.AddScript(name, ":s\n" + statements + "Wait 1000\n");
    ASSERT_TRUE(runner_.Start(name));
    runner_.Tick();
  }

  static bool Playing(int channel) {
    uint32_t flags = 0;
    DSLgetStatus(channel, &flags);
    return (flags & kSoundPlaying) != 0;
  }
  // Volume and pan of the channel's buffer in hundredths of a decibel.
  static std::pair<int32_t, int32_t> VolumePan(int channel) {
    int32_t volume = 1, pan = 1;
    platform::GetSoundBufferVolumePan(SoundTableEntry(channel).buffer, &volume, &pan);
    return {volume, pan};
  }
  static void Pull(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    platform::MixSoundFrames(out);
  }
  static const PcmChannel& Record(int channel) { return *PcmChannelRecord(channel); }

  int window_ = 1;
  HeadlessRunner runner_;
  std::vector<LogLine> log_;
  int scripts_ = 0;
};

}  // namespace emaki::test

namespace emaki {

inline void PrintTo(const PcmParams& p, std::ostream* os) {
  *os << "{" << p.channel << ", " << p.loopStart << ", " << p.loopEnd << ", " << p.left << ", " << p.right << "}";
}

}  // namespace emaki
