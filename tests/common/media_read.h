// Reads a video file back through FFmpeg's decoders: the streams' rate and
// duration, every picture as B, G, R, 0 bytes, and the left channel of the
// sound. For tests of the capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xxhash.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

// Decodes a whole media file in one pass and gathers what a test can compare. read_media opens one
// decoder per stream, sends each packet to the decoder of its stream, and after each packet drains
// that decoder into the struct. Pictures are converted to one fixed byte layout before they are
// hashed and, if wanted, kept; sound samples go to the end of one list. A last round flushes the
// decoders and frees them. A file that cannot be opened gives the struct with its defaults, so 0
// frames.
struct MediaReadBack {
    int frames = 0;
    AVRational rate{0, 1};
    double duration_s = 0;
    std::vector<std::vector<uint8_t>> pictures;  // BGR0 at the stream's size
    int width = 0, height = 0;
    std::vector<float> left;                      // decoded left channel
    std::vector<uint64_t> hashes;                 // XXH3 of each picture's B, G, R, 0 bytes
};

// keep_pictures false: only the hashes of the pictures are kept.
inline MediaReadBack read_media(const std::string& path, bool keep_pictures = true)
{
    MediaReadBack out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    // FFmpeg gives the duration in units of 1/AV_TIME_BASE second: 2500000 becomes 2.5. An unknown
    // duration is a negative value and becomes 0.
    out.duration_s = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    AVCodecContext* decoders[8] = {};
    for (unsigned i = 0; i < format->nb_streams && i < 8; ++i) {
        const AVCodec* codec = avcodec_find_decoder(format->streams[i]->codecpar->codec_id);
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], format->streams[i]->codecpar);
        avcodec_open2(decoders[i], codec, nullptr);
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            out.rate = format->streams[i]->avg_frame_rate;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    // One packet may yield no frame, one or several, so this reads until the decoder wants more
    // input or is at its end.
    auto take = [&](AVCodecContext* c) {
        while (avcodec_receive_frame(c, frame) == 0) {
            if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
                ++out.frames;
                out.width = frame->width;
                out.height = frame->height;
                // The converter is reused while size and pixel format stay the same. Source and
                // target size are equal, so only the format changes.
                sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                           frame->width, frame->height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                           nullptr, nullptr);
                std::vector<uint8_t> bgr0(size_t(frame->width) * frame->height * 4);
                uint8_t* dst[1] = {bgr0.data()};
                // Rows are packed without padding, so the hash depends on pixel bytes alone. It
                // must be taken before the buffer is moved into pictures.
                const int stride[1] = {frame->width * 4};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                out.hashes.push_back(XXH3_64bits(bgr0.data(), bgr0.size()));
                if (keep_pictures)
                    out.pictures.push_back(std::move(bgr0));
            } else {
                for (int i = 0; i < frame->nb_samples; ++i) {
                    // Planar float keeps the left channel alone in data[0]. The 16-bit form
                    // interleaves two channels, so sample i is at 2 * i, and 16384 becomes 0.5.
                    if (frame->format == AV_SAMPLE_FMT_FLTP)
                        out.left.push_back(reinterpret_cast<float*>(frame->data[0])[i]);
                    else if (frame->format == AV_SAMPLE_FMT_S16)
                        out.left.push_back(reinterpret_cast<int16_t*>(frame->data[0])[2 * i] / 32768.0f);
                }
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index < 8 && decoders[packet->stream_index]) {
            avcodec_send_packet(decoders[packet->stream_index], packet);
            take(decoders[packet->stream_index]);
        }
        av_packet_unref(packet);
    }
    // A null packet tells a decoder that the input has ended, which releases the frames it still
    // holds back; without it the last pictures could be lost.
    for (unsigned i = 0; i < format->nb_streams && i < 8; ++i) {
        avcodec_send_packet(decoders[i], nullptr);
        take(decoders[i]);
        avcodec_free_context(&decoders[i]);
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return out;
}

