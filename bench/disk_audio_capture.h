// What SDL's `disk` audio driver writes, read through a FIFO as it is written,
// with the time each piece arrived: the captured sound on the playback clock.
//
//   DiskAudioCapture capture(folder / "audio.fifo");
//   setenv("SDL_AUDIODRIVER", "disk", 1);
//   setenv("SDL_DISKAUDIOFILE", capture.path().c_str(), 1);
//   capture.start();   // before the device opens
//   ... play, close the player (the device closes) ...
//   capture.stop();
//   std::vector<double> beeps = capture.onsets(format, 0.1, 0.3);
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine_bench {

// The device's PCM: signed 16-bit interleaved.
struct PcmFormat {
    int sampleRate = 44100;
    int channels = 2;
    int deviceBufferFrames = 1024;  // what SDL writes at once
    int bytesPerSecond() const { return sampleRate * channels * 2; }
};

class DiskAudioCapture {
public:
    // Makes the FIFO (replacing a file of that name).
    explicit DiskAudioCapture(std::filesystem::path fifo);
    ~DiskAudioCapture();
    DiskAudioCapture(const DiskAudioCapture&) = delete;
    DiskAudioCapture& operator=(const DiskAudioCapture&) = delete;

    const std::filesystem::path& path() const { return fifo_; }
    // Forgets what was captured and reads the device's next opening.
    void start();
    // Waits until the device has closed (up to `limitSeconds`), then ends the reading.
    void stop(double limitSeconds = 5);

    size_t capturedBytes();
    // Steady-clock seconds at which each sound starting after `quietSeconds`
    // below `threshold` (share of full scale) was handed to the device.
    std::vector<double> onsets(const PcmFormat& format, double threshold, double quietSeconds);

private:
    struct Piece {
        double arrived;  // steady-clock seconds
        size_t end;      // byte offset in pcm_ after the piece
    };
    void read();
    double playbackTime(const PcmFormat& format, size_t byte) const;

    const std::filesystem::path fifo_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::string pcm_;
    std::vector<Piece> pieces_;
};

// Steady-clock seconds now.
double steadySeconds();

}  // namespace engine_bench
