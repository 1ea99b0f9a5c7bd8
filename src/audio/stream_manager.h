// Stream channels 0..31 for the sound commands: channel n pairs one Ogg
// stream player with one stream sink that plays through sound entry n.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace emaki {

class OggStreamPlayer;
class DSoundStreamSink;

inline constexpr int kStreamChannelCount = 32;

// The window the players are bound to (the shell sets it before start-up).
void SetStreamWindow(const void* window);

bool InitStreamPlayers();
bool ShutdownStreamPlayers();
bool RebindStreamHost();
bool StreamFileExists(std::string_view path);
bool OpenStream(int channel, std::string_view path);
bool CloseStream(int channel);
// Plays the opened stream from its start with loop points in samples (start
// -1: no loop; end -1: the stream's end) and volumes in percent; returns once
// the first block plays, false when the stream cannot play.
bool PlayStream(int channel, std::string_view name, int loopStart, int loopEnd, int leftPercent, int rightPercent);
bool StopStream(int channel);
bool SetStreamLoop(int channel, int loopStart, int loopEnd);
bool SetStreamVolume(int channel, int leftPercent, int rightPercent);
// Samples played, following loops; -1 without a running stream.
int32_t GetStreamPos(int channel);
// A running stream that has not yet been heard to the end of its samples:
// the silent tail a stream ends with (seconds at a low rate) no longer
// counts as sounding.
bool StreamSounding(int channel);
// Some channel's stream sounds and does not loop: its end is yet to come.
bool AnyStreamCanEnd();
// The whole file into the channel's sound entry; -1 without a player.
int DecodeStreamStatic(int channel);

// Tests: the channel's objects (null when it has none).
OggStreamPlayer* StreamChannelPlayer(int channel);
DSoundStreamSink* StreamChannelSink(int channel);

}  // namespace emaki
