/*
 * ReadBackFile walks a file packet by packet with libavformat, keeping each stream's codec, size
 * and packet times. It also decodes every stream it has a decoder for and sums up the pictures'
 * brightness and the sound's level. Ffprobe and the two ffmpeg functions run the external programs
 * through RunOutsideTool and turn their output into plain structs, a BGR matrix or an error text.
 * ReadBack and Probed each find their first stream of a kind with Stream, which returns nullptr
 * when there is none.
 */
#pragma once

// Reading recordings back: with libavformat and libavcodec (the packets'
// times and the decoded pictures and sound), and with FFmpeg's own programs
// ffprobe and ffmpeg as readers written by someone else.

#include "tests/support/outside_tool.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <opencv2/core.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <string>
#include <vector>

namespace orbisk::test {

struct ReadBackStream {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    std::vector<double> times;  // each packet's presentation time, seconds
    double end = 0;             // where the last packet ends, seconds
};

struct ReadBack {
    bool opened = false;
    std::string format;
    std::vector<ReadBackStream> streams;
    std::vector<double> pictureLuma;  // mean luma (Y) of each decoded picture
    double soundRms = 0;              // of the decoded sound, full scale 1
    // Counts only packets the decoder refused; frames it fails to give back are not counted.
    int decodeErrors = 0;

    // First stream of that type in file order; nullptr when the file has none.
    const ReadBackStream* Stream(AVMediaType type) const {
        for (const auto& s : streams) {
            if (s.type == type) return &s;
        }
        return nullptr;
    }
};

inline ReadBack ReadBackFile(const QString& path) {
    ReadBack r;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        // A file that won't open gives a ReadBack with opened false and nothing else filled.
        return r;
    }
    // Fills the streams' codec parameters, width and height among them, before they are copied out
    // below; its result is not checked.
    avformat_find_stream_info(format, nullptr);
    r.opened = true;
    r.format = format->iformat->name;
    // One slot per stream, indexed like format->streams; a slot stays null when no decoder is
    // found or it fails to open, and that stream is then timed but not decoded.
    std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        r.streams.push_back({p->codec_type, p->codec_id, p->width, p->height, {}, 0});
        if (const AVCodec* codec = avcodec_find_decoder(p->codec_id)) {
            decoders[i] = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(decoders[i], p);
            if (avcodec_open2(decoders[i], codec, nullptr) < 0) avcodec_free_context(&decoders[i]);
        }
    }
    double squares = 0;
    long samples = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Pulls every frame the decoder has ready and folds it into the totals; it runs after each
    // packet and once more after the flush.
    const auto drain = [&](AVCodecContext* codec) {
        while (avcodec_receive_frame(codec, frame) >= 0) {
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
                double sum = 0;
                for (int y = 0; y < frame->height; ++y) {
                    // linesize may exceed width, so each row starts at its own offset and padding
                    // is never summed.
                    const uint8_t* row = frame->data[0] + y * frame->linesize[0];
                    for (int x = 0; x < frame->width; ++x) sum += row[x];
                }
                // Plane 0 is the luma plane of a planar YUV picture; a 4 by 2 picture whose
                // samples sum to 1000 gives 125.
                r.pictureLuma.push_back(sum / (double(frame->width) * frame->height));
            } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO &&
                       frame->format == AV_SAMPLE_FMT_FLTP) {
                const auto* s = reinterpret_cast<const float*>(frame->data[0]);
                // Squares are summed across all frames, and the root of their mean is taken once
                // at the end.
                for (int i = 0; i < frame->nb_samples; ++i) squares += double(s[i]) * s[i];
                samples += frame->nb_samples;
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        const AVStream* st = format->streams[packet->stream_index];
        ReadBackStream& s = r.streams[packet->stream_index];
        const double tb = av_q2d(st->time_base);
        const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
        // A packet without a pts adds neither a time nor an end.
        if (packet->pts != AV_NOPTS_VALUE) {
            // Times count from the stream's start; with time base 1/1000, start 0, pts 1900 and
            // duration 100, t is 1.9 and end becomes at least 2.0.
            const double t = double(packet->pts - start) * tb;
            s.times.push_back(t);
            s.end = std::max(s.end, t + double(packet->duration) * tb);
        }
        if (AVCodecContext* codec = decoders[packet->stream_index]) {
            if (avcodec_send_packet(codec, packet) < 0) ++r.decodeErrors;
            drain(codec);
        }
        av_packet_unref(packet);
    }
    for (AVCodecContext* codec : decoders) {
        if (!codec) continue;
        // A null packet flushes the decoder, so frames it still holds come out before it is freed.
        avcodec_send_packet(codec, nullptr);
        drain(codec);
        avcodec_free_context(&codec);
    }
    // A full-scale sine gives 1/√2; with no measured samples the level stays 0.
    r.soundRms = samples ? std::sqrt(squares / double(samples)) : 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return r;
}

struct ProbedStream {
    std::string type;   // "video", "audio"
    std::string codec;  // ffprobe's codec name
    int width = 0;
    int height = 0;
    double duration = -1;  // seconds; -1 when not given
    long frames = -1;      // frames ffprobe decoded
};

struct Probed {
    bool ran = false;  // ffprobe is installed and answered
    std::string format;
    double duration = -1;
    std::vector<ProbedStream> streams;

    const ProbedStream* Stream(const std::string& type) const {
        for (const auto& s : streams) {
            if (s.type == type) return &s;
        }
        return nullptr;
    }
};

// ffprobe's JSON gives durations and counts as strings such as "2.000000", so a numeric string is
// read first, then a JSON number; anything else, a missing key included, gives -1.
inline double JsonNumber(const QJsonValue& v) {
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : (v.isDouble() ? v.toDouble() : -1);
}

// ffprobe's view of the file: its format and streams, with the frames it
// decoded of each.
inline Probed Ffprobe(const QString& path) {
    Probed p;
    // -count_frames makes ffprobe decode each stream so nb_read_frames is filled, and -v error
    // limits stderr to errors.
    const ToolRun run = RunOutsideTool(
        "ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                    "format=format_name,duration:stream=codec_type,codec_name,width,height,"
                    "duration,nb_read_frames",
                    "-of", "json", path});
    // A missing program or a nonzero exit leaves ran false and every field at its default.
    if (!run.started || run.exitCode != 0) return p;
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    p.ran = true;
    p.format = root["format"].toObject()["format_name"].toString().toStdString();
    p.duration = JsonNumber(root["format"].toObject()["duration"]);
    for (const QJsonValue& v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        ProbedStream ps;
        ps.type = s["codec_type"].toString().toStdString();
        ps.codec = s["codec_name"].toString().toStdString();
        // Missing keys, such as width on a sound stream, read as 0.
        ps.width = s["width"].toInt();
        ps.height = s["height"].toInt();
        ps.duration = JsonNumber(s["duration"]);
        // -1 when ffprobe gave no count.
        ps.frames = static_cast<long>(JsonNumber(s["nb_read_frames"]));
        p.streams.push_back(ps);
    }
    return p;
}

// The first picture of the file as ffmpeg decodes it, 8-bit BGR of the
// given size; empty when ffmpeg can't give it.
inline cv::Mat FfmpegFirstPicture(const QString& path, int width, int height) {
    const ToolRun run =
        RunOutsideTool("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-frames:v", "1", "-f",
                                  "rawvideo", "-pix_fmt", "bgr24", "-"});
    // The output must be exactly one picture of the asked size, 1280 by 960 giving 3,686,400
    // bytes; any other length yields an empty matrix.
    if (!run.started || run.exitCode != 0 || run.output.size() != qsizetype(width) * height * 3) {
        return {};
    }
    // The matrix first wraps run.output's bytes, which go away on return, so it is cloned into a
    // buffer of its own.
    return cv::Mat(height, width, CV_8UC3, const_cast<char*>(run.output.constData())).clone();
}

// Plays the file through ffmpeg's decoders into nothing: what it complains
// about, empty when it plays cleanly.
inline std::string FfmpegErrors(const QString& path) {
    const ToolRun run =
        RunOutsideTool("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    // A non-empty text, so a check that expects "" fails rather than passes when ffmpeg cannot be
    // run.
    if (!run.started) return "ffmpeg is not installed";
    std::string errors = run.errors.toStdString();
    // The exit code keeps the text non-empty when ffmpeg fails without writing to stderr, giving
    // for example " (exit 1)".
    if (run.exitCode != 0) errors += " (exit " + std::to_string(run.exitCode) + ")";
    return errors;
}

}  // namespace orbisk::test
