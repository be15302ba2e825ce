#include "engine/media/Mp4Recorder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace engine::media {

namespace {

std::atomic<int> g_unfinished{0};

// What one stamp may stray from where the sound track has got to before the sound is moved
// to it (a gap filled with silence, an overlap left out): less is the clock's jitter.
constexpr double kSoundSlack = 0.010;
// Sound is held back until the picture reaches it, so that the track can end with the
// picture; past this much ahead it is written anyway (a picture that stopped coming).
constexpr double kSoundAhead = 2.0;
// The longest gap filled with silence (or the last picture) at once; a stamp further on is
// a broken clock.
constexpr double kLongestGap = 10.0;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

// Everything FFmpeg; touched only by the constructor and then the recorder's thread.
struct Mp4Recorder::Encoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVStream* video_stream = nullptr;
  AVFrame* picture = nullptr;
  SwsContext* scaler = nullptr;
  int scaler_width = 0, scaler_height = 0;
  std::int64_t last_pts = -1;
  std::int64_t last_key_slot = -1;  // key-frame interval the last key frame was in

  AVCodecContext* audio = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* sound = nullptr;
  // Negative until the first samples arrive and Run sets the track's start.
  std::int64_t audio_pts = -1;  // next sample frame's stamp in the sound track
  AVPacket* packet = nullptr;
  bool header_written = false;

  // Also cleans up after an Open that stopped halfway: the FFmpeg free functions used here accept
  // null. The file is closed separately because avformat_free_context does not close it.
  ~Encoder() {
    sws_freeContext(scaler);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends one frame (or the end, with nullptr) and writes what the encoder gives back.
  bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
    // A null frame puts the encoder into draining, and the loop below then collects its delayed
    // packets until AVERROR_EOF. For an ordinary frame the loop ends at EAGAIN, when the encoder
    // wants more input.
    int r = avcodec_send_frame(codec, frame);
    if (r < 0 && r != AVERROR_EOF) {
      error = "the encoder refused a frame: " + AvError(r);
      return false;
    }
    for (;;) {
      r = avcodec_receive_packet(codec, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) {
        error = "encoding failed: " + AvError(r);
        return false;
      }
      // The muxer may choose its own stream time base when the header is written. With 1/30 in the
      // codec and 1/15360 in the stream, stamp 3 becomes 1536.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so it can be reused without an
      // unref. It also orders sound and video packets by time.
      r = av_interleaved_write_frame(format, packet);
      if (r < 0) {
        error = "writing the file failed: " + AvError(r);
        return false;
      }
    }
  }
};

Mp4Recorder::Mp4Recorder(RecorderSettings settings, std::function<void(std::string)> on_complete)
    : settings_(std::move(settings)), on_complete_(std::move(on_complete)) {
  // 4:2:0 pictures need even sizes.
  settings_.width = std::max(2, settings_.width & ~1);
  settings_.height = std::max(2, settings_.height & ~1);
  settings_.frame_rate = std::clamp(settings_.frame_rate, 1, 240);
  settings_.queue_frames = std::max(1, settings_.queue_frames);
  const bool with_sound = settings_.sample_rate > 0 && settings_.channels > 0;
  if (!with_sound) settings_.sample_rate = settings_.channels = 0;

  // Setting up the encoders takes a while (more on a busy machine): it runs on the
  // recorder's thread too, and what is handed over meanwhile waits in the queue.
  worker_ = std::thread([this, with_sound] {
    auto e = std::make_unique<Encoder>();
    Open(*e, with_sound);
    const bool good = error_.empty();
    if (!good) Log("Recorder: cannot record " + settings_.path + ": " + error_);
    {
      std::lock_guard lock(mutex_);
      if (good) encoder_ = std::move(e);
      ok_ = good;
      opened_ = true;
    }
    opened_cv_.notify_all();
    if (good) {
      Run();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      frames_.clear();
      samples_.clear();
    }
    Finish(false);
  });
}

bool Mp4Recorder::ok() const {
  std::unique_lock lock(mutex_);
  opened_cv_.wait(lock, [this] { return opened_; });
  return ok_;
}

const std::string& Mp4Recorder::error() const {
  ok();
  return error_;
}

bool Mp4Recorder::ready() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void Mp4Recorder::Fail(const std::string& why) { error_ = why; }

void Mp4Recorder::Open(Encoder& e, bool with_sound) {
  // The encoders' own reports would fill the module's log; failures come back as codes.
  av_log_set_level(AV_LOG_ERROR);

  int r = avformat_alloc_output_context2(&e.format, nullptr, "mp4", settings_.path.c_str());
  if (r < 0 || !e.format) return Fail("no MP4 muxer: " + AvError(r));

  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) return Fail("no H.264 encoder");
  e.video = avcodec_alloc_context3(h264);
  e.video->width = settings_.width;
  e.video->height = settings_.height;
  e.video->pix_fmt = AV_PIX_FMT_YUV420P;
  e.video->time_base = AVRational{1, settings_.frame_rate};
  e.video->framerate = AVRational{settings_.frame_rate, 1};
  const int gop = std::max(
      1, static_cast<int>(std::lround(settings_.key_frame_interval * settings_.frame_rate)));
  // Key frames are asked for at each multiple of the interval on the recording clock, so a
  // dropped frame does not move the ones after it; the encoder's own interval is only a
  // backstop for a long stretch without frames.
  e.video->gop_size = 4 * gop;
  e.video->keyint_min = gop;
  e.video->bit_rate = settings_.video_bit_rate;
  e.video->rc_max_rate = settings_.video_bit_rate;
  e.video->rc_min_rate = settings_.video_bit_rate;
  e.video->rc_buffer_size = static_cast<int>(settings_.video_bit_rate);
  e.video->thread_count = 2;
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) {
    e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  av_opt_set(e.video->priv_data, "preset", "veryfast", 0);
  // Key frames only at the interval (no scene-cut ones), and a constant bit rate that holds
  // even for a still picture. The two threads share each picture (slices) rather than hold
  // a picture each, and nothing is looked ahead: at 720x1280 each picture held costs the
  // encoder about 5.5 MB, and a look-ahead of 5 (about 17 MB) gained 0.16 dB at this bit
  // rate. No pictures out of order (B-frames): the file then ends with its last picture
  // also after a gap in the frames.
  av_opt_set(e.video->priv_data, "x264-params",
             "scenecut=0:nal-hrd=cbr:force-cfr=1:sliced-threads=1:rc-lookahead=0:sync-lookahead=0:"
             "bframes=0",
             0);
  av_opt_set(e.video->priv_data, "forced-idr", "1", 0);
  r = avcodec_open2(e.video, h264, nullptr);
  if (r < 0) return Fail("the H.264 encoder did not open: " + AvError(r));
  e.video_stream = avformat_new_stream(e.format, nullptr);
  e.video_stream->time_base = e.video->time_base;
  e.video_stream->avg_frame_rate = e.video->framerate;
  avcodec_parameters_from_context(e.video_stream->codecpar, e.video);

  if (with_sound) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac) return Fail("no AAC encoder");
    e.audio = avcodec_alloc_context3(aac);
    e.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.audio->sample_rate = settings_.sample_rate;
    av_channel_layout_default(&e.audio->ch_layout, settings_.channels);
    e.audio->bit_rate = 128000;
    e.audio->time_base = AVRational{1, settings_.sample_rate};
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) {
      e.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    r = avcodec_open2(e.audio, aac, nullptr);
    if (r < 0) return Fail("the AAC encoder did not open: " + AvError(r));
    e.audio_stream = avformat_new_stream(e.format, nullptr);
    e.audio_stream->time_base = e.audio->time_base;
    avcodec_parameters_from_context(e.audio_stream->codecpar, e.audio);
    e.sound = av_frame_alloc();
    e.sound->format = AV_SAMPLE_FMT_FLTP;
    e.sound->sample_rate = settings_.sample_rate;
    av_channel_layout_copy(&e.sound->ch_layout, &e.audio->ch_layout);
    e.sound->nb_samples = e.audio->frame_size > 0 ? e.audio->frame_size : 1024;
    if (av_frame_get_buffer(e.sound, 0) < 0) return Fail("no memory for sound");
  }

  e.picture = av_frame_alloc();
  e.picture->format = AV_PIX_FMT_YUV420P;
  e.picture->width = settings_.width;
  e.picture->height = settings_.height;
  if (av_frame_get_buffer(e.picture, 0) < 0) return Fail("no memory for pictures");
  e.packet = av_packet_alloc();

  r = avio_open(&e.format->pb, WorkingName(settings_.path).c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return Fail("the file cannot be written: " + AvError(r));
  r = avformat_write_header(e.format, nullptr);
  if (r < 0) {
    avio_closep(&e.format->pb);
    std::remove(WorkingName(settings_.path).c_str());
    return Fail("the file header cannot be written: " + AvError(r));
  }
  e.header_written = true;
}

// Blocks until the worker has encoded what is queued and closed the file, since the worker uses
// this object's members.
Mp4Recorder::~Mp4Recorder() {
  Dispose();
  if (worker_.joinable()) worker_.join();
}

bool Mp4Recorder::CommitFrame(const std::uint8_t* rgba, int width, int height, bool bottom_up,
                              double time) {
  if (!rgba || width <= 0 || height <= 0) return false;
  std::unique_lock lock(mutex_);
  if (disposing_ || (opened_ && !ok_)) return false;
  if (static_cast<int>(frames_.size()) >= settings_.queue_frames) {
    ++stats_.frames_dropped;
    const auto dropped = stats_.frames_dropped;
    lock.unlock();
    Log("Recorder: the encoder is behind, a frame at " + std::to_string(time) + " s was dropped (" +
        std::to_string(dropped) + " so far)");
    return false;
  }
  Frame frame;
  if (!spare_.empty()) {
    frame = std::move(spare_.back());
    spare_.pop_back();
  }
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  frame.rgba.resize(bytes);
  std::memcpy(frame.rgba.data(), rgba, bytes);
  frame.width = width;
  frame.height = height;
  frame.bottom_up = bottom_up;
  frame.time = time;
  frame.pending = PendingWork::Begin();
  latest_frame_time_ = std::max(latest_frame_time_, time);
  frames_.push_back(std::move(frame));
  ++stats_.frames_queued;
  lock.unlock();
  wake_.notify_one();
  return true;
}

void Mp4Recorder::CommitSamples(const float* samples, int frames, int channels, double time) {
  if (settings_.channels == 0 || !samples || frames <= 0 || channels <= 0) return;
  if (!std::isfinite(time)) return;
  const int out = settings_.channels;
  const int rate = settings_.sample_rate;
  {
    std::lock_guard lock(mutex_);
    if (disposing_ || (opened_ && !ok_)) return;
    if (track_frames_ < 0) track_frames_ = 0;  // the track starts with the recording
    std::int64_t at = std::llround(time * rate);
    const std::int64_t slack = std::llround(kSoundSlack * rate);
    std::int64_t skip = 0;  // leading frames of this block left out
    if (at < track_frames_ - slack) {
      // Already covered (or from before the recording started).
      skip = std::min<std::int64_t>(frames, track_frames_ - at);
      at += skip;
    } else if (at <= track_frames_ + slack) {
      at = track_frames_;  // within the clock's jitter: goes on where the track is
    }
    const std::int64_t gap =
        std::min<std::int64_t>(at - track_frames_, std::llround(kLongestGap * rate));
    const std::int64_t keep = frames - skip;
    if (keep <= 0) return;
    const std::size_t begin = samples_.size();
    const std::size_t silence = gap > 0 ? static_cast<std::size_t>(gap) * out : 0;
    samples_.resize(begin + silence + static_cast<std::size_t>(keep) * out, 0.0f);
    float* to = samples_.data() + begin + silence;
    for (std::int64_t f = 0; f < keep; ++f) {
      const float* from = samples + static_cast<std::size_t>(f + skip) * channels;
      for (int c = 0; c < out; ++c) {
        // Extra output channels repeat the last input channel; extra input ones are left out.
        to[static_cast<std::size_t>(f) * out + c] = from[std::min(c, channels - 1)];
      }
    }
    track_frames_ += std::max<std::int64_t>(gap, 0) + keep;
  }
  wake_.notify_one();
}

void Mp4Recorder::Dispose() {
  {
    std::lock_guard lock(mutex_);
    if (disposing_) return;
    disposing_ = true;
    if (!finished_) {
      counted_ = true;
      ++g_unfinished;
    }
  }
  wake_.notify_one();
}

void Mp4Recorder::Wait() {
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [&] { return finished_.load(); });
}

int Mp4Recorder::Unfinished() { return g_unfinished.load(); }

RecorderStats Mp4Recorder::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void Mp4Recorder::Run() {
  Encoder& e = *encoder_;
  std::string error;
  bool good = true;
  const int chunk = e.sound ? e.sound->nb_samples : 0;
  const int channels = settings_.channels;
  std::vector<float> sound;  // interleaved samples taken from the queue

  // Encodes whole sound frames of `sound` that end by `limit` (sample frames of the track),
  // or with `last` everything up to `limit`, filled with silence when the sound ends early.
  auto encode_sound = [&](bool last, std::int64_t limit) {
    std::size_t used = 0;
    const std::size_t per = static_cast<std::size_t>(chunk) * channels;
    if (last) {
      const std::int64_t have = e.audio_pts + static_cast<std::int64_t>(sound.size()) / channels;
      if (have < limit)
        sound.resize(sound.size() + static_cast<std::size_t>(limit - have) * channels, 0.0f);
    }
    for (;;) {
      if (!good) break;
      const std::size_t left = sound.size() - used;
      const std::int64_t room = limit - e.audio_pts;
      std::size_t n = std::min(per, left) / channels;
      if (static_cast<std::int64_t>(n) > room)
        n = static_cast<std::size_t>(std::max<std::int64_t>(room, 0));
      if (n == 0 || (!last && n * channels < per)) break;
      if (av_frame_make_writable(e.sound) < 0) {
        good = false;
        error = "no memory for sound";
        break;
      }
      e.sound->nb_samples = static_cast<int>(n);
      for (int c = 0; c < channels; ++c) {
        auto* plane = reinterpret_cast<float*>(e.sound->data[c]);
        for (std::size_t i = 0; i < n; ++i) plane[i] = sound[used + i * channels + c];
      }
      e.sound->pts = e.audio_pts;
      e.audio_pts += static_cast<std::int64_t>(n);
      good = e.Send(e.audio, e.audio_stream, e.sound, error);
      used += n * channels;
      std::lock_guard lock(mutex_);
      stats_.audio_frames += static_cast<std::int64_t>(n);
    }
    if (last) used = sound.size();  // what lies past the picture's end is left out
    sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(used));
  };
  if (e.sound) e.audio_pts = 0;
  const double rate = settings_.sample_rate;
  // Where the sound may be written to now: as far as the picture has got.
  auto sound_limit = [&](double latest_frame) {
    const std::int64_t have =
        e.audio_pts + static_cast<std::int64_t>(sound.size()) / std::max(channels, 1);
    const auto picture =
        static_cast<std::int64_t>(std::floor((latest_frame + 1.0 / settings_.frame_rate) * rate));
    return std::max(picture, have - static_cast<std::int64_t>(kSoundAhead * rate));
  };

  for (;;) {
    Frame frame;
    bool have_frame = false, ending = false;
    double latest_frame = -1;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return disposing_ || !frames_.empty() || !samples_.empty(); });
      if (!frames_.empty()) {
        frame = std::move(frames_.front());
        frames_.pop_front();
        have_frame = true;
      }
      if (!samples_.empty()) {
        sound.insert(sound.end(), samples_.begin(), samples_.end());
        samples_.clear();
      }
      latest_frame = latest_frame_time_;
      ending = disposing_ && frames_.empty() && !have_frame;
    }
    if (good && e.sound) encode_sound(false, sound_limit(latest_frame));
    if (good && have_frame) {
      const std::int64_t pts = std::llround(frame.time * settings_.frame_rate);
      if (pts <= e.last_pts) {
        std::lock_guard lock(mutex_);
        ++stats_.frames_late;
      } else {
        // Slots between the last picture and this one show the last picture again (within
        // the longest gap: a stamp further on is a clock that jumped).
        const std::int64_t fill_end =
            e.last_pts < 0
                ? 0
                : std::min<std::int64_t>(
                      pts, e.last_pts + 1 + std::llround(kLongestGap * settings_.frame_rate));
        for (std::int64_t slot = e.last_pts + 1; good && slot < fill_end; ++slot) {
          good = EncodePicture(e, slot, error);
          std::lock_guard lock(mutex_);
          ++stats_.frames_repeated;
        }
        if (!e.scaler || e.scaler_width != frame.width || e.scaler_height != frame.height) {
          sws_freeContext(e.scaler);
          e.scaler = sws_getContext(frame.width, frame.height, AV_PIX_FMT_RGBA, settings_.width,
                                    settings_.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                    nullptr, nullptr);
          e.scaler_width = frame.width;
          e.scaler_height = frame.height;
        }
        const int stride = frame.width * 4;
        const std::uint8_t* top = frame.rgba.data();
        int src_stride = stride;
        if (frame.bottom_up) {
          // The first row in memory is the lowest on screen: start from the last one.
          top = frame.rgba.data() + static_cast<std::size_t>(frame.height - 1) * stride;
          src_stride = -stride;
        }
        if (!good) {
          // The repeated picture could not be written.
        } else if (!e.scaler || av_frame_make_writable(e.picture) < 0) {
          good = false;
          error = "the picture converter could not be made";
        } else {
          sws_scale(e.scaler, &top, &src_stride, 0, frame.height, e.picture->data,
                    e.picture->linesize);
          good = EncodePicture(e, pts, error);
          std::lock_guard lock(mutex_);
          ++stats_.frames_encoded;
        }
      }
      frame.pending.Release();
      std::lock_guard lock(mutex_);
      if (spare_.size() < 2) spare_.push_back(std::move(frame));
    }
    if (ending) break;
  }
  if (good && e.sound) {
    // The sound track ends with the last picture (all of it when there is no picture).
    const std::int64_t end = e.last_pts >= 0
                                 ? (e.last_pts + 1) * settings_.sample_rate / settings_.frame_rate
                                 : e.audio_pts + static_cast<std::int64_t>(sound.size()) / channels;
    if (e.audio_pts > end) {
      Log("Recorder: the sound ran " +
          std::to_string(static_cast<double>(e.audio_pts - end) / settings_.sample_rate) +
          " s past the last picture");
    }
    encode_sound(true, end);
  }
  if (good && e.last_pts < 0) {
    // A file without a single picture is no video to keep.
    good = false;
    error = "no frame was recorded";
  }
  if (good) good = e.Send(e.video, e.video_stream, nullptr, error);
  if (good && e.audio) good = e.Send(e.audio, e.audio_stream, nullptr, error);
  if (e.header_written) {
    int r = av_write_trailer(e.format);
    if (good && r < 0) {
      good = false;
      error = "the file could not be finished: " + AvError(r);
    }
  }
  if (e.format->pb) avio_closep(&e.format->pb);
  const std::string working = WorkingName(settings_.path);
  if (good && std::rename(working.c_str(), settings_.path.c_str()) != 0) {
    good = false;
    error = std::string("the finished file could not be named: ") + std::strerror(errno);
  }
  if (!good) {
    Log("Recorder: " + settings_.path + ": " + error);
    std::remove(working.c_str());
  }
  Finish(good);
}

bool Mp4Recorder::EncodePicture(Encoder& e, std::int64_t pts, std::string& error) {
  const std::int64_t gop =
      std::max<std::int64_t>(1, std::llround(settings_.key_frame_interval * settings_.frame_rate));
  e.picture->pts = pts;
  e.last_pts = pts;
  // The first frame in each interval of the recording clock is a key frame.
  const std::int64_t slot = pts / gop;
  e.picture->pict_type = slot > e.last_key_slot ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  e.last_key_slot = std::max(e.last_key_slot, slot);
  return e.Send(e.video, e.video_stream, e.picture, error);
}

void Mp4Recorder::Finish(bool ok) {
  std::string path = ok ? settings_.path : std::string();
  auto done = on_complete_;
  if (done) MainThreadQueue::Post([done, path] { done(path); });
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    if (counted_) --g_unfinished;
    counted_ = false;
  }
  done_cv_.notify_all();
}

}  // namespace engine::media
