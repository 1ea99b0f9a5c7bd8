#include "platform/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/sound_device.h"

namespace emaki::platform {
namespace {

constexpr int kBytesPerFrame = 4;  // 16-bit stereo
constexpr int64_t kBytesPerSecond = int64_t{kDeviceRate} * kBytesPerFrame;
// One second of sound in the ring; a quarter of it is kept decoded ahead,
// so a frame step that comes late by up to three quarters is not heard.
constexpr uint32_t kRingBytes = kDeviceRate * kBytesPerFrame;
constexpr int64_t kLeadBytes = kBytesPerSecond / 4;
// Bounds on what demuxing ahead may hold when one stream runs far ahead of
// the other in the file.
constexpr size_t kMaxQueuedPictures = 48;
constexpr size_t kMaxPendingSoundBytes = 4 * kBytesPerSecond;
constexpr int kIoBufferBytes = 32768;
// Far beyond MPEG-1's 4095 x 4095: a larger picture is damage.
constexpr int kMaxMovieSide = 4096;

struct MemoryStream {
  std::vector<uint8_t> bytes;
  int64_t position = 0;
};

int ReadMemory(void* opaque, uint8_t* out, int size) {
  auto* m = static_cast<MemoryStream*>(opaque);
  const int64_t left = static_cast<int64_t>(m->bytes.size()) - m->position;
  if (left <= 0) return AVERROR_EOF;
  const int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(out, m->bytes.data() + m->position, n);
  m->position += n;
  return n;
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<MemoryStream*>(opaque);
  const int64_t size = static_cast<int64_t>(m->bytes.size());
  if (whence & AVSEEK_SIZE) return size;
  int64_t target = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = m->position + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return -1;
  }
  if (target < 0 || target > size) return -1;
  m->position = target;
  return target;
}

// FFmpeg is opened at the first movie, not at start-up: its libraries and
// theirs are most of what the program would otherwise map before its first
// frame. The names are those the build was made against.
struct FfmpegCalls {
  decltype(&::av_log_set_level) av_log_set_level = nullptr;
  decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
  decltype(&::av_find_input_format) av_find_input_format = nullptr;
  decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
  decltype(&::av_frame_clone) av_frame_clone = nullptr;
  decltype(&::av_frame_free) av_frame_free = nullptr;
  decltype(&::av_frame_unref) av_frame_unref = nullptr;
  decltype(&::av_free) av_free = nullptr;
  decltype(&::av_freep) av_freep = nullptr;
  decltype(&::av_malloc) av_malloc = nullptr;
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::av_packet_unref) av_packet_unref = nullptr;
  decltype(&::av_read_frame) av_read_frame = nullptr;
  decltype(&::av_rescale) av_rescale = nullptr;
  decltype(&::av_rescale_q) av_rescale_q = nullptr;
  decltype(&::av_seek_frame) av_seek_frame = nullptr;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
  decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
  decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::avformat_alloc_context) avformat_alloc_context = nullptr;
  decltype(&::avformat_close_input) avformat_close_input = nullptr;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
  decltype(&::avformat_free_context) avformat_free_context = nullptr;
  decltype(&::avformat_open_input) avformat_open_input = nullptr;
  decltype(&::avio_alloc_context) avio_alloc_context = nullptr;
  decltype(&::avio_context_free) avio_context_free = nullptr;
  decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2 = nullptr;
  decltype(&::swr_convert) swr_convert = nullptr;
  decltype(&::swr_free) swr_free = nullptr;
  decltype(&::swr_get_out_samples) swr_get_out_samples = nullptr;
  decltype(&::swr_init) swr_init = nullptr;
  decltype(&::sws_freeContext) sws_freeContext = nullptr;
  decltype(&::sws_getContext) sws_getContext = nullptr;
  decltype(&::sws_isSupportedInput) sws_isSupportedInput = nullptr;
  decltype(&::sws_scale) sws_scale = nullptr;
};

std::vector<std::string>& LibraryNames() {
  static std::vector<std::string> names = {
      "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
      "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
      "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
      "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
      "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
  };
  return names;
}

template <typename Fn>
bool Bind(const std::vector<void*>& handles, const char* name, Fn* out) {
  for (void* handle : handles) {
    if (void* symbol = dlsym(handle, name)) {
      *out = reinterpret_cast<Fn>(symbol);
      return true;
    }
  }
  LogError("movies cannot play: no %s in the FFmpeg libraries", name);
  return false;
}

bool BindAll(const std::vector<void*>& handles, FfmpegCalls& calls) {
  return Bind(handles, "av_log_set_level", &calls.av_log_set_level) &&
         Bind(handles, "av_find_best_stream", &calls.av_find_best_stream) &&
         Bind(handles, "av_find_input_format", &calls.av_find_input_format) &&
         Bind(handles, "av_frame_alloc", &calls.av_frame_alloc) &&
         Bind(handles, "av_frame_clone", &calls.av_frame_clone) &&
         Bind(handles, "av_frame_free", &calls.av_frame_free) &&
         Bind(handles, "av_frame_unref", &calls.av_frame_unref) && Bind(handles, "av_free", &calls.av_free) &&
         Bind(handles, "av_freep", &calls.av_freep) && Bind(handles, "av_malloc", &calls.av_malloc) &&
         Bind(handles, "av_packet_alloc", &calls.av_packet_alloc) &&
         Bind(handles, "av_packet_free", &calls.av_packet_free) &&
         Bind(handles, "av_packet_unref", &calls.av_packet_unref) &&
         Bind(handles, "av_read_frame", &calls.av_read_frame) && Bind(handles, "av_rescale", &calls.av_rescale) &&
         Bind(handles, "av_rescale_q", &calls.av_rescale_q) && Bind(handles, "av_seek_frame", &calls.av_seek_frame) &&
         Bind(handles, "avcodec_find_decoder", &calls.avcodec_find_decoder) &&
         Bind(handles, "avcodec_flush_buffers", &calls.avcodec_flush_buffers) &&
         Bind(handles, "avcodec_free_context", &calls.avcodec_free_context) &&
         Bind(handles, "avcodec_parameters_to_context", &calls.avcodec_parameters_to_context) &&
         Bind(handles, "avcodec_receive_frame", &calls.avcodec_receive_frame) &&
         Bind(handles, "avcodec_send_packet", &calls.avcodec_send_packet) &&
         Bind(handles, "avcodec_alloc_context3", &calls.avcodec_alloc_context3) &&
         Bind(handles, "avcodec_open2", &calls.avcodec_open2) &&
         Bind(handles, "avformat_alloc_context", &calls.avformat_alloc_context) &&
         Bind(handles, "avformat_close_input", &calls.avformat_close_input) &&
         Bind(handles, "avformat_find_stream_info", &calls.avformat_find_stream_info) &&
         Bind(handles, "avformat_free_context", &calls.avformat_free_context) &&
         Bind(handles, "avformat_open_input", &calls.avformat_open_input) &&
         Bind(handles, "avio_alloc_context", &calls.avio_alloc_context) &&
         Bind(handles, "avio_context_free", &calls.avio_context_free) &&
         Bind(handles, "swr_alloc_set_opts2", &calls.swr_alloc_set_opts2) &&
         Bind(handles, "swr_convert", &calls.swr_convert) && Bind(handles, "swr_free", &calls.swr_free) &&
         Bind(handles, "swr_get_out_samples", &calls.swr_get_out_samples) &&
         Bind(handles, "swr_init", &calls.swr_init) && Bind(handles, "sws_freeContext", &calls.sws_freeContext) &&
         Bind(handles, "sws_getContext", &calls.sws_getContext) &&
         Bind(handles, "sws_isSupportedInput", &calls.sws_isSupportedInput) &&
         Bind(handles, "sws_scale", &calls.sws_scale);
}

std::atomic<const FfmpegCalls*> g_calls{nullptr};

// The libraries opened ahead on a thread of its own. It shares nothing with
// the main thread but the loader's own lock: the first movie opens them
// again, found already loaded (or waits for the loader to finish them).
struct Preload {
  std::thread thread;
  // The shutdown has joined it (FinishMovieLibraryPreload); only a program
  // that never shut down still finds it here.
  ~Preload() {
    if (thread.joinable()) thread.join();
  }
};

Preload& Preloader() {
  static Preload preload;
  return preload;
}

// The calls, or null when a library is missing (said once).
const FfmpegCalls* LoadFfmpeg() {
  static const FfmpegCalls* loaded = []() -> const FfmpegCalls* {
    if (Preloader().thread.joinable()) Preloader().thread.join();
    std::vector<void*> handles;
    for (const std::string& name : LibraryNames()) {
      void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        LogError("movies cannot play: %s", dlerror());
        return nullptr;
      }
      handles.push_back(handle);
    }
    // Kept open for the rest of the run: decoders live until shutdown.
    static FfmpegCalls calls;
    if (!BindAll(handles, calls)) return nullptr;
    calls.av_log_set_level(AV_LOG_QUIET);
    g_calls = &calls;
    return &calls;
  }();
  return loaded;
}

// Only reached once LoadFfmpeg has succeeded.
const FfmpegCalls& Ff() { return *g_calls.load(std::memory_order_relaxed); }

struct QueuedPicture {
  AVFrame* frame;
  int64_t timeMs;
};

}  // namespace

struct MovieDecoder::Impl {
  MemoryStream memory;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoStream = -1;
  int audioStream = -1;
  SwsContext* scaler = nullptr;
  int scalerWidth = 0;  // the source the scaler was made for
  int scalerHeight = 0;
  AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;
  SwrContext* resampler = nullptr;
  // What the resampler was made for: a damaged stream may change its sound
  // mid-way, and a frame of another layout would be read past its planes.
  int resamplerFormat = -1;
  int resamplerRate = 0;
  int resamplerChannels = 0;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  int width = 0;
  int height = 0;
  int64_t startUs = 0;  // the video stream's first time stamp
  int64_t lastPictureMs = -1;
  int64_t pictureStepMs = 40;

  bool demuxEnded = false;
  MovieDecoder::Fault fault = MovieDecoder::Fault::kNone;
  std::deque<QueuedPicture> pictures;
  std::vector<uint8_t> pendingSound;  // resampled, not yet in the ring
  std::vector<uint32_t> picture;
  bool hasPicture = false;
  int64_t pictureMs = 0;
  int64_t dropBeforeMs = 0;  // after a seek: pictures before it are skipped

  int buffer = -1;
  int64_t writtenBytes = 0;  // sound bytes put in the ring, all time
  int64_t playedBytes = 0;   // sound bytes the mixer has played, all time
  uint32_t lastCursor = 0;
  bool playing = false;

  // The clock: media time baseMs at the moment playedBytes reached
  // baseBytes (with sound) or NowMs() read baseWallMs (without).
  int64_t baseMs = 0;
  int64_t baseBytes = 0;
  uint32_t baseWallMs = 0;
  int64_t pausedMs = 0;

  ~Impl() { Close(); }

  void Close() {
    // Nothing was made without the libraries.
    if (!MovieLibrariesLoaded()) return;
    for (QueuedPicture& q : pictures) Ff().av_frame_free(&q.frame);
    pictures.clear();
    if (buffer >= 0) ReleaseSoundBuffer(buffer);
    buffer = -1;
    Ff().sws_freeContext(scaler);
    scaler = nullptr;
    scalerWidth = scalerHeight = 0;
    scalerFormat = AV_PIX_FMT_NONE;
    Ff().swr_free(&resampler);
    Ff().avcodec_free_context(&video);
    Ff().avcodec_free_context(&audio);
    Ff().av_packet_free(&packet);
    Ff().av_frame_free(&decoded);
    Ff().avformat_close_input(&format);
    if (io) {
      Ff().av_freep(&io->buffer);
      Ff().avio_context_free(&io);
    }
    width = height = 0;
    fault = MovieDecoder::Fault::kNone;
  }

  // The first cause met stays. Damage met once the data has run out is the
  // last picture or sound cut off by the end of the file: the demuxer's mark
  // of a cut packet does not come through its parser every time.
  void Meet(MovieDecoder::Fault met) {
    if (fault != MovieDecoder::Fault::kNone) return;
    const bool dataEnded = demuxEnded || (format && format->pb && format->pb->eof_reached);
    fault = met == MovieDecoder::Fault::kDamaged && dataEnded ? MovieDecoder::Fault::kCutShort : met;
  }

  // A decoder that refuses a packet (beyond asking for its output first)
  // or gives a picture or sound it had to conceal has met damage.
  void CheckSent(int result) {
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) Meet(MovieDecoder::Fault::kDamaged);
  }
  void CheckDecoded(const AVFrame* frame) {
    if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT)) Meet(MovieDecoder::Fault::kDamaged);
  }

  bool OpenCodec(int stream, AVCodecContext** out) {
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = Ff().avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    AVCodecContext* c = Ff().avcodec_alloc_context3(codec);
    if (!c || Ff().avcodec_parameters_to_context(c, par) < 0 || Ff().avcodec_open2(c, codec, nullptr) < 0) {
      Ff().avcodec_free_context(&c);
      return false;
    }
    *out = c;
    return true;
  }

  bool OpenSound() {
    if (!ResamplerFor(&audio->ch_layout, audio->sample_fmt, audio->sample_rate)) return false;
    buffer = CreateSoundBuffer({2, kDeviceRate, 16, kBytesPerFrame}, kRingBytes);
    return true;
  }

  // The resampler from sound of this layout, format and rate to the
  // device's, made again when they change.
  bool ResamplerFor(const AVChannelLayout* layout, int format, int rate) {
    if (layout->nb_channels <= 0 || format < 0 || rate <= 0) return false;
    if (resampler && format == resamplerFormat && rate == resamplerRate && layout->nb_channels == resamplerChannels)
      return true;
    Ff().swr_free(&resampler);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (Ff().swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kDeviceRate,
                                 const_cast<AVChannelLayout*>(layout), static_cast<AVSampleFormat>(format), rate, 0,
                                 nullptr) < 0 ||
        Ff().swr_init(resampler) < 0) {
      Ff().swr_free(&resampler);
      resamplerChannels = 0;
      return false;
    }
    resamplerFormat = format;
    resamplerRate = rate;
    resamplerChannels = layout->nb_channels;
    return true;
  }

  // Opens what `format` was allocated for (its pb set for memory).
  bool Open(const char* url) {
    const AVInputFormat* mpeg = Ff().av_find_input_format("mpeg");
    if (Ff().avformat_open_input(&format, url, mpeg, nullptr) < 0) return false;
    if (Ff().avformat_find_stream_info(format, nullptr) < 0) return false;
    videoStream = Ff().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audioStream = Ff().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoStream < 0 || !OpenCodec(videoStream, &video)) return false;
    // A damaged stream can open without a size or a pixel format; the
    // scaler must never be made for either.
    if (video->width <= 0 || video->height <= 0 || video->width > kMaxMovieSide || video->height > kMaxMovieSide) {
      return false;
    }
    if (!UsablePixelFormat(video->pix_fmt)) return false;
    if (audioStream >= 0 && (!OpenCodec(audioStream, &audio) || !OpenSound())) return false;
    width = video->width;
    height = video->height;
    if (!ScalerFor(width, height, video->pix_fmt)) return false;
    packet = Ff().av_packet_alloc();
    decoded = Ff().av_frame_alloc();
    if (!scaler || !packet || !decoded) return false;
    const AVStream* stream = format->streams[videoStream];
    if (stream->start_time != AV_NOPTS_VALUE) {
      startUs = Ff().av_rescale_q(stream->start_time, stream->time_base, AVRational{1, 1000000});
    } else if (format->start_time != AV_NOPTS_VALUE) {
      startUs = format->start_time;
    }
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
      pictureStepMs =
          std::max<int64_t>(1, Ff().av_rescale(1000, stream->avg_frame_rate.den, stream->avg_frame_rate.num));
    }
    picture.assign(static_cast<size_t>(width) * height, 0);
    baseWallMs = NowMs();
    return true;
  }

  bool IsOpen() const { return width > 0; }

  static bool UsablePixelFormat(AVPixelFormat format) {
    return format != AV_PIX_FMT_NONE && Ff().sws_isSupportedInput(format) > 0;
  }

  // The scaler from a w x h picture of `format` to the movie's BGRA size.
  bool ScalerFor(int w, int h, AVPixelFormat format) {
    if (w <= 0 || h <= 0 || w > kMaxMovieSide || h > kMaxMovieSide || !UsablePixelFormat(format)) return false;
    if (scaler && w == scalerWidth && h == scalerHeight && format == scalerFormat) return true;
    Ff().sws_freeContext(scaler);
    scaler = Ff().sws_getContext(w, h, format, width, height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    scalerWidth = w;
    scalerHeight = h;
    scalerFormat = format;
    return true;
  }

  bool ScaleInto(const AVFrame* frame) {
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
    int pitches[4] = {width * 4, 0, 0, 0};
    return Ff().sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches) == height;
  }

  int64_t TimeMs(int64_t pts, AVRational base) const {
    if (pts == AV_NOPTS_VALUE) return 0;
    return Ff().av_rescale_q(pts, base, AVRational{1, 1000}) - startUs / 1000;
  }

  void TakePictures() {
    while (Ff().avcodec_receive_frame(video, decoded) >= 0) {
      CheckDecoded(decoded);
      const int64_t stamp = decoded->best_effort_timestamp;
      // The pictures flushed at the end may come without a stamp.
      const int64_t ms = stamp == AV_NOPTS_VALUE ? lastPictureMs + pictureStepMs
                                                 : TimeMs(stamp, format->streams[videoStream]->time_base);
      lastPictureMs = ms;
      // 40 ms: the picture just before the seek target still shows at it.
      if (ms + 40 < dropBeforeMs) {
        Ff().av_frame_unref(decoded);
        continue;
      }
      if (AVFrame* kept = Ff().av_frame_clone(decoded)) pictures.push_back({kept, ms});
      Ff().av_frame_unref(decoded);
    }
  }

  void AppendSound(const uint8_t** input, int inputSamples) {
    if (!resampler) return;
    const int room = Ff().swr_get_out_samples(resampler, inputSamples);
    if (room <= 0) return;
    const size_t at = pendingSound.size();
    pendingSound.resize(at + static_cast<size_t>(room) * kBytesPerFrame);
    uint8_t* out = pendingSound.data() + at;
    const int made = Ff().swr_convert(resampler, &out, room, input, inputSamples);
    pendingSound.resize(at + static_cast<size_t>(std::max(made, 0)) * kBytesPerFrame);
  }

  void TakeSound() {
    while (Ff().avcodec_receive_frame(audio, decoded) >= 0) {
      CheckDecoded(decoded);
      if (buffer >= 0 && decoded->nb_samples > 0 &&
          ResamplerFor(&decoded->ch_layout, decoded->format, decoded->sample_rate)) {
        AppendSound(const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
      }
      Ff().av_frame_unref(decoded);
    }
  }

  void ReadOnePacket() {
    const int read = Ff().av_read_frame(format, packet);
    if (read < 0) {
      if (read != AVERROR_EOF) Meet(MovieDecoder::Fault::kDamaged);
      demuxEnded = true;
      Ff().avcodec_send_packet(video, nullptr);
      TakePictures();
      if (audio) {
        Ff().avcodec_send_packet(audio, nullptr);
        TakeSound();
        if (buffer >= 0) AppendSound(nullptr, 0);
      }
      return;
    }
    // The demuxer marks a packet the file ended inside of.
    if (packet->flags & AV_PKT_FLAG_CORRUPT) Meet(MovieDecoder::Fault::kCutShort);
    if (packet->stream_index == videoStream) {
      const int sent = Ff().avcodec_send_packet(video, packet);
      CheckSent(sent);
      if (sent >= 0) TakePictures();
    } else if (audio && packet->stream_index == audioStream) {
      const int sent = Ff().avcodec_send_packet(audio, packet);
      CheckSent(sent);
      if (sent >= 0) TakeSound();
    }
    Ff().av_packet_unref(packet);
  }

  void UpdatePlayed() {
    if (buffer < 0) return;
    uint32_t play = 0;
    uint32_t write = 0;
    if (!GetSoundBufferCursors(buffer, &play, &write)) return;
    playedBytes += (play + kRingBytes - lastCursor) % kRingBytes;
    lastCursor = play;
    // The mixer ran past what was decoded (a long stall): skip the gap.
    if (playedBytes > writtenBytes && !(demuxEnded && pendingSound.empty())) writtenBytes = playedBytes;
  }

  void FeedRing() {
    if (buffer < 0) return;
    const int64_t room = kLeadBytes - (writtenBytes - playedBytes);
    const size_t n = static_cast<size_t>(std::clamp<int64_t>(room, 0, static_cast<int64_t>(pendingSound.size())));
    if (n > 0) {
      WriteRing(writtenBytes, pendingSound.data(), n);
      pendingSound.erase(pendingSound.begin(), pendingSound.begin() + static_cast<std::ptrdiff_t>(n));
      writtenBytes += static_cast<int64_t>(n);
    }
    // Silence after the decoded part, so a late frame step plays nothing
    // rather than last second's sound.
    static const std::vector<uint8_t> silence(kLeadBytes, 0);
    WriteRing(writtenBytes, silence.data(), silence.size());
  }

  void WriteRing(int64_t at, const uint8_t* data, size_t size) {
    WriteSoundBufferData(buffer, static_cast<uint32_t>(at % kRingBytes),
                         std::span<const uint8_t>(data, std::min<size_t>(size, kRingBytes)));
  }

  int64_t ClockMs() const {
    if (buffer >= 0) return baseMs + std::max<int64_t>(0, playedBytes - baseBytes) * 1000 / kBytesPerSecond;
    if (!playing) return pausedMs;
    return pausedMs + static_cast<uint32_t>(NowMs() - baseWallMs);
  }

  bool NeedsMore() const {
    if (demuxEnded) return false;
    if (pictures.size() >= kMaxQueuedPictures || pendingSound.size() >= kMaxPendingSoundBytes) return false;
    if (pictures.size() < 2) return true;
    return buffer >= 0 && static_cast<int64_t>(pendingSound.size()) + (writtenBytes - playedBytes) < kLeadBytes;
  }

  bool Pump() {
    if (!IsOpen()) return false;
    UpdatePlayed();
    while (NeedsMore()) ReadOnePacket();
    FeedRing();
    const int64_t now = ClockMs();
    AVFrame* due = nullptr;
    int64_t dueMs = 0;
    // Before the first picture is shown the first one is due at once.
    while (!pictures.empty() && (pictures.front().timeMs <= now || (!hasPicture && !due))) {
      Ff().av_frame_free(&due);
      due = pictures.front().frame;
      dueMs = pictures.front().timeMs;
      pictures.pop_front();
    }
    if (!due) return false;
    // A picture whose size or format differs from what the scaler was made
    // for gets a scaler of its own (to the movie's size); one that cannot
    // be scaled is dropped.
    const bool scaled = ScalerFor(due->width, due->height, static_cast<AVPixelFormat>(due->format)) && ScaleInto(due);
    Ff().av_frame_free(&due);
    if (!scaled) return false;
    hasPicture = true;
    pictureMs = dueMs;
    return true;
  }

  bool Finished() const {
    if (!demuxEnded || !pictures.empty()) return false;
    if (buffer >= 0) return pendingSound.empty() && playedBytes >= writtenBytes;
    return ClockMs() >= pictureMs;
  }

  bool Seek(int64_t ms) {
    if (!IsOpen()) return false;
    const int64_t target = startUs + ms * 1000;
    // The start by its byte position: a seek by time stamp may land past
    // the first key picture of a short stream.
    if (ms == 0 ? Ff().av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) < 0
                : Ff().av_seek_frame(format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) {
      return false;
    }
    Ff().avcodec_flush_buffers(video);
    if (audio) Ff().avcodec_flush_buffers(audio);
    for (QueuedPicture& q : pictures) Ff().av_frame_free(&q.frame);
    pictures.clear();
    pendingSound.clear();
    demuxEnded = false;
    dropBeforeMs = ms;
    lastPictureMs = ms - pictureStepMs;
    hasPicture = false;
    // What is already in the ring still plays; the new clock starts after it.
    UpdatePlayed();
    baseMs = ms;
    baseBytes = writtenBytes;
    pausedMs = ms;
    baseWallMs = NowMs();
    return true;
  }
};

bool MovieLibrariesLoaded() { return g_calls.load() != nullptr; }

void PreloadMovieLibraries() {
  if (g_calls.load() != nullptr || Preloader().thread.joinable()) return;
  // Its own copy of the names: a test may set others meanwhile.
  Preloader().thread = std::thread([names = LibraryNames()] {
    // Failures are the first movie's to say; a handle found stays open.
    for (const std::string& name : names) {
      if (!dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) break;
    }
  });
}

void FinishMovieLibraryPreload() {
  if (Preloader().thread.joinable()) Preloader().thread.join();
}

void SetMovieLibraryNames(std::vector<std::string> names) { LibraryNames() = std::move(names); }

MovieDecoder::MovieDecoder() : impl_(std::make_unique<Impl>()) {}
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::OpenFile(const std::string& hostPath) {
  if (!LoadFfmpeg()) return false;
  impl_->Close();
  if (impl_->Open(hostPath.c_str())) return true;
  impl_->Close();
  return false;
}

bool MovieDecoder::OpenMemory(std::vector<uint8_t> bytes) {
  if (!LoadFfmpeg()) return false;
  impl_->Close();
  impl_->memory = {std::move(bytes), 0};
  auto* ioBuffer = static_cast<uint8_t*>(Ff().av_malloc(kIoBufferBytes));
  impl_->format = Ff().avformat_alloc_context();
  if (ioBuffer) {
    impl_->io = Ff().avio_alloc_context(ioBuffer, kIoBufferBytes, 0, &impl_->memory, ReadMemory, nullptr, SeekMemory);
  }
  if (!impl_->io || !impl_->format) {
    if (!impl_->io) Ff().av_free(ioBuffer);
    Ff().avformat_free_context(impl_->format);
    impl_->format = nullptr;
    impl_->Close();
    return false;
  }
  impl_->format->pb = impl_->io;
  impl_->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (impl_->Open(nullptr)) return true;
  impl_->Close();
  return false;
}

bool MovieDecoder::IsOpen() const { return impl_->IsOpen(); }
int MovieDecoder::Width() const { return impl_->width; }
int MovieDecoder::Height() const { return impl_->height; }
bool MovieDecoder::HasSound() const { return impl_->buffer >= 0; }

void MovieDecoder::Play() {
  Impl& d = *impl_;
  if (!d.IsOpen() || d.playing) return;
  d.playing = true;
  d.baseWallMs = NowMs();
  if (d.buffer >= 0) {
    d.FeedRing();
    PlaySoundBuffer(d.buffer, true);
  }
}

void MovieDecoder::Pause() {
  Impl& d = *impl_;
  if (!d.playing) return;
  if (d.buffer >= 0) {
    StopSoundBuffer(d.buffer);
    d.UpdatePlayed();
  } else {
    d.pausedMs = d.ClockMs();
  }
  d.playing = false;
}

bool MovieDecoder::Playing() const { return impl_->playing; }
bool MovieDecoder::Pump() { return impl_->Pump(); }
bool MovieDecoder::Finished() const { return impl_->Finished(); }
int64_t MovieDecoder::PositionMs() const { return impl_->ClockMs(); }
bool MovieDecoder::SeekMs(int64_t ms) { return impl_->Seek(ms); }
const uint32_t* MovieDecoder::Picture() const { return impl_->hasPicture ? impl_->picture.data() : nullptr; }
int64_t MovieDecoder::PictureTimeMs() const { return impl_->pictureMs; }
MovieDecoder::Fault MovieDecoder::FaultMet() const { return impl_->fault; }

void MovieDecoder::SetVolumePan(int32_t millibels, int32_t pan) {
  if (impl_->buffer < 0) return;
  SetSoundBufferVolume(impl_->buffer, millibels);
  SetSoundBufferPan(impl_->buffer, pan);
}

int MovieDecoder::SoundBuffer() const { return impl_->buffer; }

}  // namespace emaki::platform
