// The disk audio driver's output read from a FIFO, with arrival times.
#include "disk_audio_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace engine_bench {

// A monotonic clock, unaffected by changes to the system time; its values compare only with others
// from this clock.
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

DiskAudioCapture::DiskAudioCapture(std::filesystem::path fifo) : fifo_(std::move(fifo))
{
    // mkfifo fails when the path exists, so whatever an earlier run left there is removed first.
    std::filesystem::remove(fifo_);
    if (mkfifo(fifo_.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the FIFO " + fifo_.string());
}

DiskAudioCapture::~DiskAudioCapture()
{
    // A std::thread destroyed while joinable ends the program, so the reader is joined first,
    // without waiting for the writer to finish.
    stop(0);
    std::filesystem::remove(fifo_);
}

void DiskAudioCapture::start()
{
    // Ends an earlier capture first: assigning to a joinable thread would end the program, and the
    // old reader could still append to the cleared data.
    stop(0);
    {
        std::lock_guard lock(mutex_);
        pcm_.clear();
        pieces_.clear();
    }
    stopping_ = false;
    closed_ = false;
    // The reader: started here, joined by stop.
    reader_ = std::thread([this] { read(); });
}

void DiskAudioCapture::stop(double limitSeconds)
{
    if (!reader_.joinable())
        return;
    // The reader sets closed_ when the writer closes its end, so within the limit the rest of the
    // output is still captured. With a limit of 0 there is no wait.
    const double until = steadySeconds() + limitSeconds;
    while (!closed_ && steadySeconds() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stopping_ = true;
    // A reader still waiting for the device to open is let through.
    const int unblock = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0)
        close(unblock);
    reader_.join();
}

void DiskAudioCapture::read()
{
    // Waits for SDL to open the device (or for stop).
    const int fd = open(fifo_.c_str(), O_RDONLY);
    if (fd < 0) {
        closed_ = true;
        return;
    }
    char buffer[65536];
    while (!stopping_) {
        pollfd waiting{fd, POLLIN, 0};
        // The 50 ms timeout makes the reader look at stopping_ again even while no data comes.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Taken before the lock, so waiting for the mutex doesn't make the data look later.
        const double arrived = steadySeconds();
        if (got <= 0)
            break;
        std::lock_guard lock(mutex_);
        pcm_.append(buffer, static_cast<size_t>(got));
        // The end is the total after this read, so ends keep rising, as the binary search in
        // playbackTime needs.
        pieces_.push_back({arrived, pcm_.size()});
    }
    close(fd);
    closed_ = true;
}

size_t DiskAudioCapture::capturedBytes()
{
    std::lock_guard lock(mutex_);
    return pcm_.size();
}

// Reads pieces_ without locking, since onsets calls it with mutex_ already held.
double DiskAudioCapture::playbackTime(const PcmFormat& format, size_t byte) const
{
    // Finds the first piece that ends after the byte: with ends 4096 and 8192, byte 4096 belongs
    // to the second.
    const auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), byte,
                                        [](size_t b, const Piece& p) { return b < p.end; });
    if (piece == pieces_.end())
        return pieces_.empty() ? 0 : pieces_.back().arrived;
    const size_t start = piece == pieces_.begin() ? 0 : std::prev(piece)->end;
    // A read that found several device buffers waiting: the last of them was
    // just written, the ones before it one buffer period earlier each.
    const size_t bufferBytes = static_cast<size_t>(format.deviceBufferFrames) * format.channels * 2;
    // With 2048-byte buffers and 192000 bytes per second, a piece from 0 to 6144 has its last
    // buffer at 4096. Byte 0 then falls 21.3 ms before the arrival and byte 5120 falls 5.3 ms
    // after it. A piece shorter than a buffer counts from its own start.
    const size_t lastBufferStart = piece->end - std::min(piece->end - start, bufferBytes);
    return piece->arrived +
           (static_cast<double>(byte) - static_cast<double>(lastBufferStart)) / format.bytesPerSecond();
}

std::vector<double> DiskAudioCapture::onsets(const PcmFormat& format, double threshold, double quietSeconds)
{
    std::lock_guard lock(mutex_);
    const size_t frameBytes = static_cast<size_t>(format.channels) * 2;
    const size_t frames = pcm_.size() / frameBytes;
    // The threshold is a share of full scale: 0.1 gives 3276.
    const auto level = static_cast<int>(threshold * 32768);
    const auto quietFrames = static_cast<size_t>(quietSeconds * format.sampleRate);
    std::vector<double> times;
    size_t lastLoud = 0;
    bool heardAny = false;
    for (size_t i = 0; i < frames; ++i) {
        bool loud = false;
        for (int c = 0; c < format.channels; ++c) {
            int16_t sample = 0;
            std::memcpy(&sample, pcm_.data() + i * frameBytes + static_cast<size_t>(c) * 2, 2);
            // Widened to int first, so the absolute value of -32768 fits.
            loud = loud || std::abs(static_cast<int>(sample)) >= level;
        }
        if (!loud)
            continue;
        // With quietFrames at 4800, loud frames 1000, 1200 and 7000 give onsets at 1000 and 7000,
        // as only the second gap is long enough.
        if (!heardAny || i - lastLoud > quietFrames)
            times.push_back(playbackTime(format, i * frameBytes));
        heardAny = true;
        lastLoud = i;
    }
    return times;
}

}  // namespace engine_bench
