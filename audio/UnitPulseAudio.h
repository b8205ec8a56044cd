// UnitPulseAudio.h -- TPulseAudio: the running sound server (PulseAudio, or PipeWire's
// PulseAudio server) through libpulse's threaded main loop.
//
// Inputs are the server's sources, monitors included (name = description). The source the
// program records from is "on", every other "off"; switching an input on moves the
// program's own record stream there and leaves the system's default source alone. Input
// level is that source's volume, output volume the default sink's, both on the scale the
// desktop's mixer shows (volume / PA_VOLUME_NORM: 50 % there is 0.5 here); device name is
// the sink's description.
//
// Every wait for the server has a deadline, and a server that goes away only ends the
// streams: calls then answer "stopped" / false at once until Reconnect succeeds.
#pragma once

#include "audio/UnitAudioLayer.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_cvolume;

class TPulseAudio : public TAudioLayer
{
public:
    TPulseAudio();
    ~TPulseAudio() override;

    /// True when a server answers within `timeoutMs` and has a default sink and a default
    /// source. Never autospawns a server.
    static bool ServerAnswers(int timeoutMs = 2000);

    /// Size of the playback buffer the server granted (bytes), 0 before the first stream.
    std::uint32_t PlaybackBufferBytes() const { return playbackTlength_.load(); }

    // TAudioLayer
    std::uint32_t GetVersion() override;
    bool RecordInit() override;
    bool Init(std::uint32_t sampleRate, void* window) override;
    bool GetInputName(int index, std::string& name) override;
    std::int64_t GetInput(int index, float* volume) override;
    bool SetInput(int index, std::uint32_t flags, float volume) override;
    std::uint32_t RecordStart(std::uint32_t sampleRate, int channels) override;
    std::uint32_t StreamCreateMemory(const std::uint8_t* image, std::uint64_t length) override;
    bool StreamFree(std::uint32_t stream) override;
    bool ChannelPlay(std::uint32_t handle, bool restart) override;
    int ChannelIsActive(std::uint32_t handle) override;
    std::int64_t ChannelGetPosition(std::uint32_t handle) override;
    bool ChannelSetPosition(std::uint32_t handle, std::uint64_t bytes) override;
    bool ChannelStop(std::uint32_t handle) override;
    float GetVolume() override;
    bool SetVolume(float volume) override;
    std::string DeviceName() override;
    void RecordFree() override;
    void Free() override;
    void Stop() override;
    bool ChannelGetPositionAndInputFrame(std::uint32_t stream, std::int64_t& position,
                                         std::uint64_t& inputFrame) override;
    bool ServerLost() const override { return dead_.load(); }
    bool Reconnect() override;

    struct TSource
    {
        std::uint32_t Index = 0;
        std::string Name;
        std::string Description;
        std::uint32_t Kind = 0;
        std::uint8_t Channels = 2;
        float Volume = 1.0f;
        bool IsMonitor = false;
    };
    struct TPlayback;

protected:
    std::uint32_t RecordingHandle() const override { return record_ ? kRecordHandle : 0; }

private:
    static constexpr std::uint32_t kRecordHandle = 0x10001;
    static constexpr int kTimeoutMs = 3000;
    static constexpr int kReconnectTimeoutMs = 1000;

    bool Connect(int timeoutMs);
    void Disconnect();
    bool QueryServer(int timeoutMs);
    bool RefreshSources();
    /// The default sink's description and its volume on the mixer's scale (the loudest
    /// channel; `levels` holds every channel).
    bool QuerySink(std::string& description, float& volume, pa_cvolume& levels);
    void StartPlaybackStream(TPlayback& play);
    void DropPlaybackStream(TPlayback& play);
    std::uint64_t HeardByte(TPlayback& play);
    std::uint64_t HeardByteLocked(TPlayback& play); ///< with the main loop's lock held
    /// Microseconds by which the input at the heard instant runs ahead of the ring's newest
    /// frame (negative: behind); with the main loop's lock held. `playback`: a playing
    /// stream on the sink, whose view of the sink's latency is the fresh one, or null.
    std::int64_t RecordLeadMicrosLocked(pa_stream* playback);
    bool IsMonitor(const std::string& sourceName) const;
    TPlayback* Find(std::uint32_t handle);
    TSource* SourceAt(int index);

    /// Waits (without the main loop's lock) until `done` is true, the server went away or
    /// the deadline passed; true only in the first case.
    bool Wait(const std::atomic<bool>& done, int timeoutMs);

    static void ContextStateCallback(pa_context* context, void* self);
    static void RecordStateCallback(pa_stream* stream, void* self);
    static void RecordReadCallback(pa_stream* stream, std::size_t bytes, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::atomic<bool> contextReady_{false};
    std::atomic<bool> dead_{false};
    std::mutex waitMutex_;
    std::condition_variable waitCondition_;

    std::uint32_t sampleRate_ = 44100;
    bool outputInit_ = false;
    std::string defaultSink_;
    std::string defaultSource_;
    std::string selectedSource_; ///< the source the program records from; "" = none switched on
    std::vector<TSource> sources_;

    pa_stream* record_ = nullptr;
    std::atomic<bool> recordReady_{false};
    std::atomic<bool> recordFailed_{false};
    std::uint32_t recordRate_ = 44100;
    bool recordIsMonitor_ = false;
    bool recordTimingPending_ = false; ///< main loop's lock
    static constexpr std::uint64_t kFreshTimingUsec = 100000;
    static constexpr std::uint64_t kPlaybackBufferUsec = 200000;
    std::atomic<std::uint32_t> playbackTlength_{0};

    std::map<std::uint32_t, std::unique_ptr<TPlayback>> plays_;
    std::uint32_t nextStream_ = 0x20001;

    friend struct TPulseCallbacks;
};
