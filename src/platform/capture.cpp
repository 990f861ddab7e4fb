/*
 * Turns pictures and stereo sound into one movie file with FFmpeg. capture_open sets up both
 * encoders before it creates the file, so later calls find every part ready. Pictures are scaled,
 * converted and encoded one by one; sound is converted, gathered in a FIFO and encoded in whole
 * encoder frames. Both streams end in encode, which writes the finished packets. The first failure
 * is kept in the shared CaptureFile and stops further encoding, while capture_close still tries to
 * finish the file and then frees everything.
 */
#include "platform/capture.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Owns everything a capture allocates. The pointers start as null so that release can clean up
// from whatever point capture_open had reached. The two streams belong to format and go away with
// it.
struct CaptureFile {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;  // converted samples waiting for a whole encoder frame
    AVFrame* picture = nullptr;   // the scaled, converted picture handed to the encoder
    // Also serves capture_audio as the scratch buffer for converted samples before they enter the
    // FIFO.
    AVFrame* sound = nullptr;     // one encoder frame of samples
    // One packet serves both encoders, since encode empties it before the next use.
    AVPacket* packet = nullptr;
    int width = 0, height = 0;    // of the show's pictures
    // Doubles as the timestamp of the next picture, counted in frames.
    int64_t frames = 0;           // pictures sent
    int64_t samples = 0;          // samples sent to the audio encoder
    bool header_written = false;
    // Once set, encode refuses more work.
    std::string error;
};

namespace {

// The size test comes first because s.size() - n would wrap around for a string shorter than the
// suffix.
bool ends_with(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string av_message(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Keeps the first message only, since later failures tend to be consequences of it. Returns false
// so that callers can report and leave in one statement.
bool fail(CaptureFile* file, std::string message)
{
    if (file->error.empty())
        file->error = std::move(message);
    return false;
}

// Sends a frame (or null to flush) and writes every packet that comes out.
bool encode(CaptureFile* file, AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    if (!file->error.empty())
        return false;
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0)
        return fail(file, av_message("cannot encode", rc));
    // One frame may yield no packet or several, because encoders hold frames back. EAGAIN means
    // the encoder wants more input, and EOF means that a flush has handed out everything.
    for (;;) {
        rc = avcodec_receive_packet(codec, file->packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail(file, av_message("cannot encode", rc));
        // The encoder counts in its own time base, but the muxer may have chosen another for the
        // stream when the header was written. With 1/60 and 1/15360, for example, timestamp 1
        // becomes 256.
        av_packet_rescale_ts(file->packet, codec->time_base, stream->time_base);
        file->packet->stream_index = stream->index;
        // Orders the packets of the two streams by time, holding some back if needed. It takes
        // over the packet's data and leaves the packet blank for the next round.
        rc = av_interleaved_write_frame(file->format, file->packet);
        if (rc >= 0 && file->format->pb && file->format->pb->error < 0)
            rc = file->format->pb->error;  // a write that failed (a full disk) is kept here
        if (rc < 0)
            return fail(file, av_message("cannot write the capture", rc));
    }
}

bool open_video(CaptureFile* file, const CaptureSettings& s, bool lossless)
{
    const AVCodec* codec = avcodec_find_encoder(lossless ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_H264);
    if (!codec)
        return fail(file, lossless ? "no FFV1 encoder in this FFmpeg" : "no H.264 encoder in this FFmpeg");
    file->video_stream = avformat_new_stream(file->format, nullptr);
    file->video = avcodec_alloc_context3(codec);
    if (!file->video_stream || !file->video)
        return fail(file, "out of memory");
    AVCodecContext* c = file->video;
    c->width = file->width * s.scale;
    c->height = file->height * s.scale;
    // One tick is one picture, so the plain picture counter serves as the timestamp.
    c->time_base = AVRational{s.fps_den, s.fps_num};
    c->framerate = AVRational{s.fps_num, s.fps_den};
    // BGR0 keeps the colours exact for the lossless file; YUV420P stores colour at half the
    // resolution in each direction.
    c->pix_fmt = lossless ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
    // Lossless pictures each stand alone. For H.264 a key picture comes about every two seconds:
    // 60/1 gives 120, and 60000/1001 gives 2 * 59 = 118. MP4 fragments start at key pictures, so a
    // longer interval would lose more of the end when the program is killed.
    c->gop_size = lossless ? 1 : 2 * (s.fps_num / s.fps_den);
    // Such containers keep the codec's setup data in their header instead of in the packets. The
    // flag must be set before avcodec_open2, which produces that data.
    if (file->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (!lossless) {
        char crf[16];
        std::snprintf(crf, sizeof crf, "%d", s.crf);
        av_dict_set(&options, "crf", crf, 0);
        av_dict_set(&options, "preset", "superfast", 0);
    } else {
        // Version 3 of FFV1 divides pictures into slices, and slicecrc gives each one a checksum
        // so that damage can be detected.
        av_dict_set(&options, "level", "3", 0);
        av_dict_set(&options, "slicecrc", "1", 0);
    }
    int rc = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (rc < 0)
        return fail(file, av_message("cannot open the video encoder", rc));
    // Copied after opening, because only then does the context hold the encoder's final parameters
    // and setup data.
    rc = avcodec_parameters_from_context(file->video_stream->codecpar, c);
    if (rc < 0)
        return fail(file, av_message("cannot set up the video stream", rc));
    // Only a wish: avformat_write_header may replace it, which is why encode rescales every
    // timestamp.
    file->video_stream->time_base = c->time_base;
    file->video_stream->avg_frame_rate = c->framerate;

    // Nearest-neighbour scaling keeps the show's pixels square and sharp.
    file->scaler = sws_getContext(file->width, file->height, AV_PIX_FMT_BGR0, c->width, c->height, c->pix_fmt,
                                  SWS_POINT, nullptr, nullptr, nullptr);
    file->picture = av_frame_alloc();
    if (!file->scaler || !file->picture)
        return fail(file, "cannot set up the picture conversion");
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them.
    file->picture->format = c->pix_fmt;
    file->picture->width = c->width;
    file->picture->height = c->height;
    if (av_frame_get_buffer(file->picture, 0) < 0)
        return fail(file, "out of memory");
    return true;
}

bool open_audio(CaptureFile* file, const CaptureSettings& s, bool lossless)
{
    const AVCodec* codec = avcodec_find_encoder(lossless ? AV_CODEC_ID_FLAC : AV_CODEC_ID_AAC);
    if (!codec)
        return fail(file, lossless ? "no FLAC encoder in this FFmpeg" : "no AAC encoder in this FFmpeg");
    file->audio_stream = avformat_new_stream(file->format, nullptr);
    file->audio = avcodec_alloc_context3(codec);
    if (!file->audio_stream || !file->audio)
        return fail(file, "out of memory");
    AVCodecContext* c = file->audio;
    c->sample_rate = s.sample_rate;
    av_channel_layout_default(&c->ch_layout, 2);
    // FLAC gets interleaved 16-bit samples, AAC planar floats. Everything after the resampler uses
    // this format, the FIFO and the sound frame included.
    c->sample_fmt = lossless ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    c->bit_rate = lossless ? 0 : 256000;
    c->time_base = AVRational{1, s.sample_rate};
    if (file->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0)
        return fail(file, av_message("cannot open the audio encoder", rc));
    rc = avcodec_parameters_from_context(file->audio_stream->codecpar, c);
    if (rc < 0)
        return fail(file, av_message("cannot set up the audio stream", rc));
    file->audio_stream->time_base = c->time_base;

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    // Rate and channel layout are equal on both sides, so only the sample format changes and the
    // number of samples stays the same.
    rc = swr_alloc_set_opts2(&file->resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &stereo,
                             AV_SAMPLE_FMT_S16, s.sample_rate, 0, nullptr);
    if (rc < 0 || swr_init(file->resampler) < 0)
        return fail(file, "cannot set up the sample conversion");
    // An encoder that accepts frames of any length reports 0 here; 4096 is then used as the block
    // size.
    const int frame_size = c->frame_size > 0 ? c->frame_size : 4096;
    file->fifo = av_audio_fifo_alloc(c->sample_fmt, 2, 4 * frame_size);
    file->sound = av_frame_alloc();
    if (!file->fifo || !file->sound)
        return fail(file, "out of memory");
    file->sound->format = c->sample_fmt;
    file->sound->nb_samples = frame_size;
    file->sound->sample_rate = c->sample_rate;
    av_channel_layout_copy(&file->sound->ch_layout, &c->ch_layout);
    if (av_frame_get_buffer(file->sound, 0) < 0)
        return fail(file, "out of memory");
    return true;
}

// Encodes whole encoder frames from the FIFO; with last, the remainder too.
bool drain_fifo(CaptureFile* file, bool last)
{
    const int frame_size = file->sound->nb_samples;
    // With frames of 1024 and 2500 samples waiting, two frames go out and 452 samples stay. With
    // last, those 452 follow as a short frame, which an encoder of fixed frame size accepts only
    // at the very end.
    while (av_audio_fifo_size(file->fifo) >= frame_size || (last && av_audio_fifo_size(file->fifo) > 0)) {
        // The encoder may still hold a reference to the buffer sent last time; this gives the
        // frame a fresh one in that case.
        if (av_frame_make_writable(file->sound) < 0)
            return fail(file, "out of memory");
        const int n = std::min(frame_size, av_audio_fifo_size(file->fifo));
        file->sound->nb_samples = n;
        if (av_audio_fifo_read(file->fifo, reinterpret_cast<void**>(file->sound->data), n) != n)
            return fail(file, "cannot buffer the sound");
        // Timestamps count samples, matching the audio time base of 1/sample_rate.
        file->sound->pts = file->samples;
        file->samples += n;
        const bool ok = encode(file, file->audio, file->audio_stream, file->sound);
        // Restored even after a failure, because nb_samples is read elsewhere as the frame's full
        // capacity.
        file->sound->nb_samples = frame_size;
        if (!ok)
            return false;
    }
    return true;
}

// Works on a half-built capture as well as on a finished one. After capture_close has closed the
// output, pb is null and is not closed again.
void release(CaptureFile* file)
{
    if (file->format && !(file->format->oformat->flags & AVFMT_NOFILE) && file->format->pb)
        avio_closep(&file->format->pb);
    avcodec_free_context(&file->video);
    avcodec_free_context(&file->audio);
    avformat_free_context(file->format);
    sws_freeContext(file->scaler);
    swr_free(&file->resampler);
    if (file->fifo)
        av_audio_fifo_free(file->fifo);
    av_frame_free(&file->picture);
    av_frame_free(&file->sound);
    av_packet_free(&file->packet);
    delete file;
}

}  // namespace

// On success the caller owns the result and must hand it to capture_close, which frees it.
CaptureFile* capture_open(const CaptureSettings& s, int width, int height, std::string& error)
{
    if (width <= 0 || height <= 0 || s.scale < 1 || s.scale > 8 || s.fps_num < 1 || s.fps_den < 1) {
        error = "bad capture settings";
        return nullptr;
    }
    av_log_set_level(AV_LOG_ERROR);
    CaptureFile* file = new CaptureFile;
    file->width = width;
    file->height = height;
    // The test is case-sensitive, so "show.MKV" becomes an MP4.
    const bool lossless = ends_with(s.path, ".mkv");
    int rc = avformat_alloc_output_context2(&file->format, nullptr, lossless ? "matroska" : "mp4", s.path.c_str());
    file->packet = av_packet_alloc();
    if (rc < 0 || !file->format || !file->packet) {
        error = "cannot make a capture file";
        release(file);
        return nullptr;
    }
    // Both encoders are opened before the file is created, so a missing codec or a refused setting
    // leaves nothing on disk.
    if (!open_video(file, s, lossless) || !open_audio(file, s, lossless)) {
        error = file->error;
        release(file);
        return nullptr;
    }
    rc = avio_open(&file->format->pb, s.path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        error = av_message(("cannot create " + s.path).c_str(), rc);
        release(file);
        return nullptr;
    }
    AVDictionary* options = nullptr;
    // Fragments make an MP4 that plays up to its last fragment even when the
    // program is killed before it can write the trailer.
    // Each packet goes to the file at once, so what was encoded is on disk.
    if (!lossless)
        av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
    file->format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    rc = avformat_write_header(file->format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = av_message("cannot write the capture's header", rc);
        release(file);
        // The file exists by now, so it is removed, after release has closed it.
        std::remove(s.path.c_str());
        return nullptr;
    }
    file->header_written = true;
    return file;
}

bool capture_video(CaptureFile* file, const uint32_t* picture)
{
    if (!file->error.empty())
        return false;
    if (av_frame_make_writable(file->picture) < 0)
        return fail(file, "out of memory");
    // On a little-endian machine a 0x00RRGGBB value lies in memory as blue, green, red, zero,
    // which is the scaler's BGR0 input.
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(picture)};
    const int stride[1] = {file->width * 4};
    sws_scale(file->scaler, source, stride, 0, file->height, file->picture->data, file->picture->linesize);
    file->picture->pts = file->frames++;
    return encode(file, file->video, file->video_stream, file->picture);
}

bool capture_audio(CaptureFile* file, const int16_t* samples, int frames)
{
    if (!file->error.empty())
        return false;
    if (frames <= 0)
        return true;
    // Makes room for the samples already waiting plus the most the resampler could return, so the
    // writes below fit.
    const int room = swr_get_out_samples(file->resampler, frames);
    if (av_audio_fifo_realloc(file->fifo, av_audio_fifo_size(file->fifo) + room) < 0)
        return fail(file, "out of memory");
    // Converted straight into the encoder's frame, a piece at a time.
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    int left = frames;
    while (left > 0) {
        if (av_frame_make_writable(file->sound) < 0)
            return fail(file, "out of memory");
        // A piece is at most one encoder frame, the size of the scratch buffer it is converted
        // into.
        const int chunk = std::min(left, file->sound->nb_samples);
        const int out = swr_convert(file->resampler, file->sound->data, file->sound->nb_samples, in, chunk);
        if (out < 0)
            return fail(file, "cannot convert the sound");
        if (av_audio_fifo_write(file->fifo, reinterpret_cast<void**>(file->sound->data), out) != out)
            return fail(file, "cannot buffer the sound");
        // Four bytes are one stereo frame of two 16-bit samples.
        in[0] += size_t(chunk) * 4;
        left -= chunk;
        // Drained after each piece, because drain_fifo reuses the same sound frame that the
        // conversion fills.
        if (!drain_fifo(file, false))
            return false;
    }
    return true;
}

// Frees the capture whatever the result, so the pointer must not be used afterwards. Null counts
// as success and leaves error untouched.
bool capture_close(CaptureFile* file, std::string& error)
{
    if (!file)
        return true;
    // The remaining samples go in before the audio encoder is flushed, as it takes no more input
    // after that. The results can be ignored because encode records a failure in file->error.
    if (file->error.empty()) {
        drain_fifo(file, true);
        encode(file, file->audio, file->audio_stream, nullptr);
        encode(file, file->video, file->video_stream, nullptr);
    }
    if (file->header_written) {
        const int rc = av_write_trailer(file->format);
        if (rc < 0)
            fail(file, av_message("cannot finish the capture", rc));
    }
    // Closing writes out what is still buffered, so a full disk may show up only here.
    if (file->format->pb && avio_closep(&file->format->pb) < 0)
        fail(file, "cannot close the capture file");
    // Copied before release deletes the message together with the file.
    error = file->error;
    const bool ok = error.empty();
    release(file);
    return ok;
}

const std::string& capture_error(const CaptureFile* file)
{
    return file->error;
}

// Leaves num and den untouched when it returns false.
bool parse_frame_rate(const char* text, int& num, int& den)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    if (const char* slash = std::strchr(text, '/')) {
        const long n = std::strtol(text, &end, 10);
        if (end != slash)
            return false;
        const long d = std::strtol(slash + 1, &end, 10);
        // The cap of 1000000 keeps both numbers within int. "60/" fails because the missing number
        // reads as 0, and "1/2" fails because it is below one frame per second.
        if (errno || *end || n < 1 || d < 1 || n > 1000000 || d > 1000000 || n < d || n > 1000 * d)
            return false;
        num = int(n);
        den = int(d);
        return true;
    }
    const double v = std::strtod(text, &end);
    if (errno || *end || !std::isfinite(v) || v < 1.0 || v > 1000.0)
        return false;
    // Whole rates stay whole; others keep three decimals (59.94 -> 59940/1000).
    if (v == std::floor(v)) {
        num = int(v);
        den = 1;
    } else {
        num = int(std::lround(v * 1000.0));
        den = 1000;
    }
    return true;
}

// Rounds down from the start of the show rather than adding up rounded steps. At 44100 Hz and
// 60000/1001, frames 1 and 2 start at samples 735 and 1471, so frame 0 has 735 samples and frame 1
// has 736. fps_num must not be 0.
uint64_t capture_first_sample(uint64_t frame, int sample_rate, int fps_num, int fps_den)
{
    // 128-bit arithmetic: hours of frames at 192 kHz still cannot overflow.
    const unsigned __int128 n = (unsigned __int128)frame * unsigned(sample_rate) * unsigned(fps_den);
    return uint64_t(n / unsigned(fps_num));
}
