// Media and process helpers of the engine benchmarks.
#include "engine_bench_media.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine_bench {

// An existing file is returned without a look at ffmpegArgs, so changed arguments need a new name
// or the old file deleted. ffmpeg writes to a "part-" file, and the rename comes only after exit
// code 0: a run cut short never leaves half a file under the name that later runs accept.
std::filesystem::path madeFile(const std::string& name, const std::vector<std::string>& ffmpegArgs)
{
    const std::filesystem::path file = std::filesystem::path(KELVO_BENCH_MEDIA_DIR) / name;
    if (std::filesystem::exists(file))
        return file;
    std::filesystem::create_directories(file.parent_path());
    // Same extension, so ffmpeg picks the container from the name.
    const std::filesystem::path partial = file.parent_path() / ("part-" + name);
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), ffmpegArgs.begin(), ffmpegArgs.end());
    argv.push_back(partial.string());
    if (runProcess(argv).exitCode != 0)
        throw std::runtime_error("ffmpeg could not make " + file.string());
    std::filesystem::rename(partial, file);
    return file;
}

std::filesystem::path fullHdFile(int seconds)
{
    const std::string duration = std::to_string(seconds);
    return madeFile("full-hd-" + duration + "s.ts",
                    {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=" + duration, "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=44100:duration=" + duration, "-c:v", "libx264", "-preset", "fast",
                     "-pix_fmt", "yuv420p", "-g", "25", "-b:v", "6M", "-c:a", "aac", "-ac", "2"});
}

std::filesystem::path flashAndBeepFile(int seconds)
{
    const std::string duration = std::to_string(seconds);
    // The picture filter is true for n = 0, 25, 50, one picture of 40 ms a second; the sound
    // filter is true for the first 0.1 s of each second. At 25 fps picture 25 falls on t = 1.0, so
    // both start together. Another frame rate needs the 25 in mod(n,25) changed with it.
    return madeFile(
        "flash-beep-" + duration + "s.ts",
        {"-f", "lavfi", "-i",
         "color=c=black:size=320x240:rate=25:duration=" + duration +
             ",drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(n,25),1)'",
         "-f", "lavfi", "-i",
         "aevalsrc='0.5*lt(mod(t,1),0.1)*sin(2*PI*1000*t)':sample_rate=44100:duration=" + duration, "-c:v",
         "libx264", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-ac", "2", "-b:a", "128k"});
}

std::filesystem::path flashAndBeepHls(int seconds)
{
    const std::filesystem::path folder =
        std::filesystem::path(KELVO_BENCH_MEDIA_DIR) / ("flash-beep-" + std::to_string(seconds) + "s-hls");
    // The playlist marks a finished folder; a folder without it is made anew.
    if (std::filesystem::exists(folder / "index.m3u8"))
        return folder;
    const std::filesystem::path source = flashAndBeepFile(seconds);
    const std::filesystem::path partial = folder.string() + ".part";
    std::filesystem::remove_all(partial);
    std::filesystem::create_directories(partial);
    // Copying keeps the streams of the source file unencoded again. Cuts can fall only on key
    // frames, which "-g 25" puts at most a second apart, so 2 s segments are possible.
    const ProcessCost made = runProcess({"ffmpeg", "-v", "error", "-y", "-i", source.string(), "-c", "copy", "-f",
                                         "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                                         "-hls_segment_filename", (partial / "segment%03d.ts").string(),
                                         (partial / "index.m3u8").string()});
    if (made.exitCode != 0)
        throw std::runtime_error("ffmpeg could not cut " + source.string());
    // A directory cannot be renamed onto one that has content, so leftovers without a playlist go
    // first.
    std::filesystem::remove_all(folder);
    std::filesystem::rename(partial, folder);
    return folder;
}

std::filesystem::path madeHls(const std::string& name, const std::vector<std::string>& ffmpegArgs)
{
    const std::filesystem::path folder = std::filesystem::path(KELVO_BENCH_MEDIA_DIR) / name;
    if (std::filesystem::exists(folder / "index.m3u8"))
        return folder / "index.m3u8";
    const std::filesystem::path partial = folder.string() + ".part";
    std::filesystem::remove_all(partial);
    std::filesystem::create_directories(partial);
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), ffmpegArgs.begin(), ffmpegArgs.end());
    // The HLS options follow the caller's, and the output name is last, so callers can pass muxer
    // options of their own, as ServedLesson does with "-hls_time".
    argv.insert(argv.end(), {"-f", "hls", "-hls_playlist_type", "vod", (partial / "index.m3u8").string()});
    if (runProcess(argv).exitCode != 0)
        throw std::runtime_error("ffmpeg could not make " + folder.string());
    std::filesystem::remove_all(folder);
    std::filesystem::rename(partial, folder);
    return folder / "index.m3u8";
}

// A key frame every 50 pictures, with scene-cut key frames off, is one every 2 s, so each 6 s
// segment holds exactly three groups of pictures and the 600 s give 100 segments.
ServedLesson::ServedLesson()
{
    // Encoded at full speed: a benchmark needs the same content, not the same bytes.
    const auto playlist =
        madeHls("lesson-10min-hls", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=600", "-f", "lavfi",
                                     "-i", "sine=frequency=440:sample_rate=44100:duration=600", "-c:v", "libx264",
                                     "-preset", "veryfast", "-g", "50", "-sc_threshold", "0", "-c:a", "aac", "-ac", "2",
                                     "-hls_time", "6"});
    nginx = std::make_unique<kelvo::testing::NginxServer>(playlist.parent_path());
    url = nginx->url("/index.m3u8");
}

std::vector<Packet> readPackets(const std::filesystem::path& file)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        // Serves both failures: a failed open has already freed the context and left null, which
        // this call accepts, while a failed stream search leaves an open one.
        avformat_close_input(&format);
        throw std::runtime_error("cannot read " + file.string());
    }
    std::vector<Packet> packets;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        const AVCodecID codec = stream->codecpar->codec_id;
        if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_AAC) {
            const AVRational ms{1, 1000};
            // The bytes are copied because the unref below releases packet->data. Times go from
            // the stream's units to milliseconds: in MPEG-TS, at 90000 units a second, 3600
            // becomes 40. Packets keep the file's order, sound and picture interleaved.
            packets.push_back({codec == AV_CODEC_ID_H264 ? 1u : 3u,
                               std::string(reinterpret_cast<const char*>(packet->data), packet->size),
                               av_rescale_q(packet->pts, stream->time_base, ms),
                               av_rescale_q(packet->dts, stream->time_base, ms),
                               (packet->flags & AV_PKT_FLAG_KEY) ? 1 : 0});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return packets;
}

ProcessCost runProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // The pointers borrow from argv, which must stay unchanged until the exec; the closing null
    // ends the list for execvp.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before the fork, so the wall time includes starting the program.
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execvp(args[0], args.data());
        // Reached only when the exec failed. _exit skips the exit handlers and the flushing of
        // stdio buffers copied from the parent; the caller sees exit code 127.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // Gives the usage of this child alone, where RUSAGE_CHILDREN would add up all earlier ones.
    wait4(pid, &status, 0, &usage);
    ProcessCost cost;
    cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    cost.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal has no exit code and gets -1, so a test against 0 catches it too.
    cost.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

double processCpuSeconds()
{
    // Covers all threads of the process, the engine's included, but not the programs started by
    // runProcess.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0;
    int64_t resident = 0;
    // Both fields count pages, hence the page size below: 25600 pages of 4096 bytes are 100 MiB.
    // The result is 0 when the file cannot be read.
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace engine_bench
