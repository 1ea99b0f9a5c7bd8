// The Ogg Vorbis stream player: the whole file in memory, decoded with
// vorbisfile on the player's decoder thread in 8192-byte chunks and handed
// over in 64 KB blocks. Loop points in samples make the decoder jump from
// the loop end back to the loop start without a gap. Control requests are
// posted to the decoder thread and answered before they return.
#pragma once

#include <vorbis/vorbisfile.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/stream_player.h"
#include "audio/sync.h"
#include "files/file_access.h"

namespace emaki {

inline constexpr int kStreamBlockBytes = 0x10000;
inline constexpr int kStreamPcmBufferBytes = 0x40000;
inline constexpr int kStreamChunkBytes = 8192;
inline constexpr int kMaxStreamChannels = 8;

// Where a seek of the memory callbacks lands (whence as for fseek): from the
// end it is size + offset; -1 outside 0..size.
int64_t MemorySeekPosition(int64_t size, int64_t current, int64_t offset, int whence);

class OggStreamPlayer : public StreamPlayerInterface {
 public:
  OggStreamPlayer();
  ~OggStreamPlayer() override;
  OggStreamPlayer(const OggStreamPlayer&) = delete;
  OggStreamPlayer& operator=(const OggStreamPlayer&) = delete;

  int SetHost(const void* window, std::string_view title) override;
  int SetSearchPaths(std::string_view, std::string_view, int) override { return 1; }
  int SetKeyMode(int mode) override;
  uint32_t SetKeyWord(uint32_t value) override { return value; }
  int SetSaltMode(int mode) override;
  uint32_t SetSaltWord(uint32_t value) override { return value; }
  int GetHostFlags(int) override { return 0; }
  void ResetHost() override {}
  int FileExists(std::string_view path) override;
  int SetSink(StreamSink* sink) override;
  int SetCallback(StreamPlayerCallback callback, uint32_t userValue) override;
  // A file vorbisfile refuses, a stream of more than 8 channels or outside
  // 100 to 200000 Hz, or one in which no audio decodes (cut after its
  // headers) does not open and says why on stderr. Of a chained file the
  // streams from the first of other channels or another rate on are
  // refused with a line; those before it play.
  int Open(std::string_view path, void* workBuffer) override;
  int Close() override;
  int GetState() override { return state_.load(); }
  int Start() override;
  int Stop() override;
  int Pause() override;
  int Resume() override;
  int Tell() override;
  int Seek(int sample) override;
  int SetVolume(int leftPercent, int rightPercent) override;
  int SetLoopStart(int sample) override;
  int SetLoopEnd(int sample) override;
  int DecodeAll(int entry) override;
  // DecodeAll of only the first `headFrames` sample frames into an entry of
  // the whole sound's size: 2 when the rest is still to come (the entry's
  // bytes from the head's end to `*wholeBytes`), 1 when the head held the
  // whole sound, 0 on failure.
  int DecodeHead(int entry, uint32_t headFrames, uint32_t* wholeBytes);
  // The file bytes the player holds open.
  const FileBuffer& Image() const { return image_; }
  // The samples of a file image past its first `skip` bytes of samples, to
  // at most `most` bytes from the start, by a decoder of its own, read piece
  // by piece (on any one thread at a time).
  class PieceReader {
   public:
    // False when the image does not open.
    bool Open(FileBuffer image, uint32_t skip, uint32_t most);
    // Appends about `pieceBytes` more; false once nothing more comes (what
    // came last is in `piece` all the same).
    bool Next(uint32_t pieceBytes, std::vector<uint8_t>* piece);

   private:
    std::unique_ptr<OggStreamPlayer> decoder_;
    uint32_t skip_ = 0;
    uint32_t most_ = 0;
    uint32_t at_ = 0;
  };

  // Opens from bytes already in memory (what Open does after reading the file).
  int OpenMemory(FileBuffer image);
  int PoolIndex() const { return poolIndex_; }
  void SetPoolIndex(int index) { poolIndex_ = index; }
  // True while the decoder thread runs.
  bool Running() const { return running_.load(); }
  int64_t TotalSamples() const { return totalSamples_; }
  int LoopStart() const { return loopStart_.load(); }
  int LoopEnd() const { return loopEnd_.load(); }

 private:
  enum MessageKind { kStop = 0x8000, kPause, kResume, kSeek, kLoopStart, kLoopEnd };
  struct Message {
    int kind;
    int value;
    AutoResetEvent* done;
  };

  static size_t ReadCallback(void* out, size_t size, size_t count, void* source);
  static int SeekCallback(void* source, ogg_int64_t offset, int whence);
  static int CloseCallback(void* source);
  static long TellCallback(void* source);

  int PostPlayerMessage(int kind, int value);
  void DecoderThread();
  // Decodes one chunk; false at the end of the stream.
  bool DecodeChunk();
  void HandOver(bool& sinkFailed);
  void HandleMessage(const Message& message);
  void HandleMessages();
  void StopRun(bool ended);
  void JoinFinishedThread();
  void Notify(int event, int value);
  int ClampToTotal(int sample) const;
  void CloseDecoder();
  bool DecodeWhole(uint32_t most, std::vector<uint8_t>* out);
  bool DecodesAudio();
  void ReportRefusedStreams();

  int poolIndex_ = -1;
  FileBuffer image_;
  bool imageOpen_ = false;
  uint32_t readPosition_ = 0;
  uint32_t restartPosition_ = 0;
  int64_t decodedBytes_ = 0;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> state_{kStreamStopped};
  StreamPlayerCallback callback_ = nullptr;
  uint32_t userValue_ = 0;
  StreamSink* sink_ = nullptr;
  bool sinkStarted_ = false;
  std::vector<uint8_t> pcm_;
  int pending_ = 0;
  int blockSize_ = kStreamBlockBytes;
  std::atomic<int> loopStart_{-1};
  std::atomic<int> loopEnd_{-1};
  int jumpOffset_ = -1;
  int jumpTarget_ = -1;
  bool ended_ = false;
  OggVorbis_File decoder_{};
  bool decoderOpen_ = false;
  int channels_ = 0;
  int rate_ = 0;
  int playableLinks_ = 0;     // the chained streams that agree with the first
  int64_t totalSamples_ = 0;  // of those streams
  int64_t position_ = 0;      // decoder sample before the next read
  std::atomic<int> currentSample_{0};
  const void* window_ = nullptr;
  std::string title_;
  std::string name_;  // the game path Open read, for the lines that refuse it

  // Posted requests, handled by the decoder thread one per decoded chunk.
  std::mutex queueLock_;
  std::condition_variable queueCv_;
  std::array<Message, 16> queue_{};
  int queued_ = 0;
  bool accepting_ = false;
};

// The pool of 33 players the stream manager draws from.
inline constexpr int kStreamPlayerPoolSize = 33;
void InitOggPlayerPool();
OggStreamPlayer* CreateOggPlayer();
void DestroyOggPlayer(OggStreamPlayer* player);
void DestroyAllOggPlayers();

}  // namespace emaki
