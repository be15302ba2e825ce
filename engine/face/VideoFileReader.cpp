#include "engine/face/VideoFileReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace engine::face {
namespace {
// Packets read for one picture before the file counts as unreadable: a file of damaged
// or foreign packets ends the read instead of being read to its end.
constexpr int kMaxPacketsPerPicture = 256;
// Added to the level of the decoder's own log lines: a damaged file makes many a frame,
// and what matters to a run reaches its log as reads that fail. Lines of the recorder's
// encoders, which share the library's log, keep their level.
constexpr int kDecoderLogOffset = 64;

// The full-range ("JPEG") pixel formats as the plain format and its range.
AVPixelFormat PlainFormat(AVPixelFormat f, bool* full_range) {
  switch (f) {
    case AV_PIX_FMT_YUVJ420P:
      *full_range = true;
      return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
      *full_range = true;
      return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
      *full_range = true;
      return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
      *full_range = true;
      return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
      *full_range = true;
      return AV_PIX_FMT_YUV411P;
    default:
      return f;
  }
}

bool Fits(long long width, long long height, long long max_pixels) {
  return width > 0 && height > 0 && width * height <= max_pixels;
}
}  // namespace

struct VideoFileReader::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  // The size of a stream refused by its header; nothing is read from such a file.
  int declared_width = 0, declared_height = 0;
  long long max_pixels = 0;
  bool drained = false;  // the end of the file was handed to the decoder
  // What `scaler` was made for.
  int scaler_width = 0, scaler_height = 0, scaler_format = -1;
  bool scaler_full_range = false;
  std::string path;

  ~State() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
  }
};

VideoFileReader::VideoFileReader() = default;
VideoFileReader::~VideoFileReader() = default;

void VideoFileReader::Close() { s_.reset(); }

bool VideoFileReader::Open(const std::string& path, long long max_pixels, std::string* error) {
  s_.reset();
  auto s = std::make_unique<State>();
  s->max_pixels = max_pixels;
  s->path = path;
  // Always the local file of that name, and nothing a file names beyond local files: a
  // name or a playlist inside never reaches the network.
  AVDictionary* open_options = nullptr;
  av_dict_set(&open_options, "protocol_whitelist", "file", 0);
  int r = avformat_open_input(&s->format, ("file:" + path).c_str(), nullptr, &open_options);
  av_dict_free(&open_options);
  if (r < 0) {
    *error = "it is not a video that can be read";
    return false;
  }
  // A stream whose header announces pictures over the bound is refused before any is
  // decoded, with the size it announced (the size probing finds is nil then).
  const unsigned streams = s->format->nb_streams;
  for (unsigned i = 0; i < streams; ++i) {
    const AVCodecParameters* par = s->format->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !Fits(par->width, par->height, max_pixels) &&
        (par->width > 0 || par->height > 0)) {
      s->declared_width = par->width;
      s->declared_height = par->height;
      s->stream = static_cast<int>(i);
      s_ = std::move(s);
      return true;
    }
  }
  // Every stream's decoder refuses pictures over the bound, the probing ones too.
  std::vector<AVDictionary*> probe_options(streams, nullptr);
  const std::string max = std::to_string(max_pixels);
  for (unsigned i = 0; i < streams; ++i)
    av_dict_set(&probe_options[i], "max_pixels", max.c_str(), 0);
  r = avformat_find_stream_info(s->format, probe_options.data());
  for (AVDictionary*& d : probe_options) av_dict_free(&d);
  if (r < 0) {
    *error = "its streams cannot be read";
    return false;
  }
  const AVCodec* codec = nullptr;
  s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (s->stream < 0 || !codec) {
    *error = s->stream == AVERROR_DECODER_NOT_FOUND ? "its pictures are in a form not read here"
                                                    : "it holds no pictures";
    return false;
  }
  const AVStream* st = s->format->streams[s->stream];
  const AVCodecParameters* par = st->codecpar;
  s->decoder = avcodec_alloc_context3(codec);
  if (!s->decoder || avcodec_parameters_to_context(s->decoder, par) < 0) {
    *error = "its decoder cannot be set up";
    return false;
  }
  s->decoder->thread_count = 1;
  s->decoder->max_pixels = max_pixels;
  s->decoder->log_level_offset = kDecoderLogOffset;
  if (avcodec_open2(s->decoder, codec, nullptr) < 0) {
    *error = "its decoder cannot be opened";
    return false;
  }
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->packet || !s->frame) {
    *error = "out of memory";
    return false;
  }
  s_ = std::move(s);
  return true;
}

int VideoFileReader::width() const {
  if (!s_) return 0;
  return s_->declared_width ? s_->declared_width : s_->format->streams[s_->stream]->codecpar->width;
}
int VideoFileReader::height() const {
  if (!s_) return 0;
  return s_->declared_height ? s_->declared_height
                             : s_->format->streams[s_->stream]->codecpar->height;
}

double VideoFileReader::fps() const {
  if (!s_) return 0;
  const AVStream* st = s_->format->streams[s_->stream];
  for (AVRational r : {st->avg_frame_rate, st->r_frame_rate}) {
    if (r.num > 0 && r.den > 0) return av_q2d(r);
  }
  return 0;
}

long long VideoFileReader::frame_count() const {
  if (!s_) return 0;
  const AVStream* st = s_->format->streams[s_->stream];
  if (st->nb_frames > 0) return st->nb_frames;
  const double rate = fps();
  double seconds = 0;
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
    seconds = st->duration * av_q2d(st->time_base);
  } else if (s_->format->duration != AV_NOPTS_VALUE && s_->format->duration > 0) {
    seconds = s_->format->duration / static_cast<double>(AV_TIME_BASE);
  }
  return rate > 0 && seconds > 0 ? static_cast<long long>(std::floor(seconds * rate + 0.5)) : 0;
}

bool VideoFileReader::Decode() {
  if (!s_ || !s_->decoder) return false;
  State& s = *s_;
  for (int packets = 0; packets <= kMaxPacketsPerPicture;) {
    av_frame_unref(s.frame);
    int r = avcodec_receive_frame(s.decoder, s.frame);
    if (r == 0) {
      if (Fits(s.frame->width, s.frame->height, s.max_pixels)) return true;
      continue;  // a picture larger than the bound is not passed on
    }
    if (r != AVERROR(EAGAIN) || s.drained) return false;
    r = av_read_frame(s.format, s.packet);
    if (r < 0) {
      // The end (or an unreadable rest): the pictures the decoder still holds come out.
      avcodec_send_packet(s.decoder, nullptr);
      s.drained = true;
      continue;
    }
    if (s.packet->stream_index == s.stream) {
      ++packets;
      // A damaged packet is passed over; the decoder goes on with the next.
      avcodec_send_packet(s.decoder, s.packet);
    }
    av_packet_unref(s.packet);
  }
  return false;
}

bool VideoFileReader::Skip() { return Decode(); }

bool VideoFileReader::Read(cv::Mat& out) {
  if (!Decode()) return false;
  State& s = *s_;
  const AVFrame* f = s.frame;
  bool full_range = f->color_range == AVCOL_RANGE_JPEG;
  const AVPixelFormat format = PlainFormat(static_cast<AVPixelFormat>(f->format), &full_range);
  if (!s.scaler || s.scaler_width != f->width || s.scaler_height != f->height ||
      s.scaler_format != format || s.scaler_full_range != full_range) {
    sws_freeContext(s.scaler);
    s.scaler = sws_getContext(f->width, f->height, format, f->width, f->height, AV_PIX_FMT_BGR24,
                              SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!s.scaler) return false;
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(s.scaler, coefficients, full_range ? 1 : 0, coefficients, 1, 0,
                             1 << 16, 1 << 16);
    s.scaler_width = f->width;
    s.scaler_height = f->height;
    s.scaler_format = format;
    s.scaler_full_range = full_range;
  }
  out.create(f->height, f->width, CV_8UC3);
  std::uint8_t* dst[4] = {out.data, nullptr, nullptr, nullptr};
  const int dst_stride[4] = {static_cast<int>(out.step), 0, 0, 0};
  sws_scale(s.scaler, f->data, f->linesize, 0, f->height, dst, dst_stride);
  return true;
}

bool VideoFileReader::Rewind() {
  if (!s_ || !s_->decoder) return false;
  State& s = *s_;
  if (av_seek_frame(s.format, s.stream, 0, AVSEEK_FLAG_BACKWARD) >= 0) {
    avcodec_flush_buffers(s.decoder);
    s.drained = false;
    return true;
  }
  // A file that cannot seek is read again from its start.
  const std::string path = s.path;
  const long long max_pixels = s.max_pixels;
  std::string error;
  return Open(path, max_pixels, &error);
}

}  // namespace engine::face
