// UnitPulseAudio.cpp -- the PulseAudio backend.
#include "audio/UnitPulseAudio.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>

// One playback stream over a WAV image. A running pa_stream exists only while playing;
// stop and seek drop it and a new one starts at the wanted byte, so the byte being heard
// is always StartByte + the stream's own playing time (which libpulse corrects for the
// sink's latency).
struct TPulseAudio::TPlayback
{
    TPulseAudio* Owner = nullptr;
    const std::uint8_t* Image = nullptr;
    TWavInfo Info;
    pa_sample_spec Format{};
    bool Playing = false;        // user-interface thread only
    std::uint64_t Byte = 0;      // position while not playing
    std::uint64_t StartByte = 0; // image data byte at stream time 0
    // The fields below are shared with the main loop thread: touch them with its lock held.
    pa_stream* Stream = nullptr;
    std::uint64_t WriteByte = 0;
    bool Uncorked = false;
    bool Underflow = false;
    bool Failed = false;
};

namespace {

/// Every request the user-interface thread waits for: a flag the callback sets, plus the
/// owner to wake up.
struct TRequest
{
    TPulseAudio* Owner = nullptr;
    std::atomic<bool> Done{false};
    bool Ok = false;
};

struct TServerRequest : TRequest
{
    std::string DefaultSink, DefaultSource;
};

struct TSinkRequest : TRequest
{
    std::string Description;
    float Volume = -1.0f;
    pa_cvolume Levels{};
};

struct TSourceListRequest : TRequest
{
    std::vector<TPulseAudio::TSource> Sources;
    std::vector<pa_cvolume> Levels; ///< every channel of each source, in the same order
};

/// A server volume on the scale the desktop's mixer shows: PA_VOLUME_NORM (100 %) is 1, and
/// the scale is linear in the volume value, so whole percents are whole hundredths here.
/// The loudest channel stands for the whole device, as in the mixer.
float MixerLevel(const pa_cvolume& levels)
{
    return static_cast<float>(static_cast<double>(pa_cvolume_max(&levels)) / PA_VOLUME_NORM);
}

/// `levels` moved to `level` on the mixer's scale, the balance between channels kept.
pa_cvolume WithMixerLevel(pa_cvolume levels, double level)
{
    const double clamped = std::clamp(level, 0.0, 1.0);
    pa_cvolume_scale(&levels, static_cast<pa_volume_t>(std::lround(clamped * PA_VOLUME_NORM)));
    return levels;
}

/// The program writes volumes back in hundredths (a bar position / 100), clamped to 0..1.
/// A value that reads as the same hundredth as the server's is no move of the user's, so
/// the server keeps its own (also a volume above 100 % or between two whole percents).
bool ShowsAsSameHundredth(float current, double level)
{
    return std::nearbyint(std::min(static_cast<double>(current), 1.0) * 100.0) ==
           std::nearbyint(std::clamp(level, 0.0, 1.0) * 100.0);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::uint32_t KindOfSource(const pa_source_info* info)
{
    if (info->active_port) {
        switch (info->active_port->type) {
        case PA_DEVICE_PORT_TYPE_MIC:
        case PA_DEVICE_PORT_TYPE_HEADSET:
        case PA_DEVICE_PORT_TYPE_HANDSET: return kInputTypeMic;
        case PA_DEVICE_PORT_TYPE_LINE: return kInputTypeLine;
        case PA_DEVICE_PORT_TYPE_SPDIF:
        case PA_DEVICE_PORT_TYPE_HDMI: return kInputTypeDigital;
        case PA_DEVICE_PORT_TYPE_AUX: return kInputTypeAux;
        case PA_DEVICE_PORT_TYPE_PHONE:
        case PA_DEVICE_PORT_TYPE_HANDSFREE: return kInputTypePhone;
        case PA_DEVICE_PORT_TYPE_ANALOG: return kInputTypeAnalog;
        default: break;
        }
    }
    if (info->monitor_of_sink != PA_INVALID_INDEX)
        return kInputTypeWave;
    const std::string text = Lower(std::string(info->name ? info->name : "") + " " +
                                   (info->description ? info->description : ""));
    if (text.find("mic") != std::string::npos)
        return kInputTypeMic;
    if (text.find("line") != std::string::npos)
        return kInputTypeLine;
    return 0;
}

} // namespace

// Callbacks run on the main loop thread with its lock held. They only fill their request
// and wake the waiting thread; they never take the main loop's lock.
struct TPulseCallbacks
{
    static void Wake(TPulseAudio* owner)
    {
        std::lock_guard<std::mutex> lock(owner->waitMutex_);
        owner->waitCondition_.notify_all();
    }
    static void Finish(TRequest* request, bool ok)
    {
        request->Ok = ok;
        request->Done = true;
        Wake(request->Owner);
    }
    static void Success(pa_context*, int success, void* data) { Finish(static_cast<TRequest*>(data), success != 0); }
    static void ServerInfo(pa_context*, const pa_server_info* info, void* data)
    {
        auto* request = static_cast<TServerRequest*>(data);
        if (info) {
            request->DefaultSink = info->default_sink_name ? info->default_sink_name : "";
            request->DefaultSource = info->default_source_name ? info->default_source_name : "";
        }
        Finish(request, info != nullptr);
    }
    static void SinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data)
    {
        auto* request = static_cast<TSinkRequest*>(data);
        if (eol != 0) {
            Finish(request, eol > 0 && request->Volume >= 0.0f);
            return;
        }
        if (info) {
            request->Description = info->description ? info->description : (info->name ? info->name : "");
            request->Levels = info->volume;
            request->Volume = MixerLevel(info->volume);
        }
    }
    static void SourceInfo(pa_context*, const pa_source_info* info, int eol, void* data)
    {
        auto* request = static_cast<TSourceListRequest*>(data);
        if (eol != 0) {
            Finish(request, eol > 0);
            return;
        }
        if (!info)
            return;
        TPulseAudio::TSource source;
        source.Index = info->index;
        source.Name = info->name ? info->name : "";
        source.Description = info->description ? info->description : source.Name;
        source.Kind = KindOfSource(info);
        source.IsMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        source.Channels = info->volume.channels ? info->volume.channels : 2;
        source.Volume = MixerLevel(info->volume);
        request->Sources.push_back(source);
        request->Levels.push_back(info->volume);
    }
    static void PlaybackWrite(pa_stream* stream, std::size_t bytes, void* data)
    {
        auto* play = static_cast<TPulseAudio::TPlayback*>(data);
        const std::uint64_t left = play->Info.DataBytes - std::min(play->WriteByte, play->Info.DataBytes);
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, left));
        if (count > 0) {
            if (pa_stream_write(stream, play->Image + play->Info.DataOffset + play->WriteByte, count, nullptr, 0,
                                PA_SEEK_RELATIVE) == 0)
                play->WriteByte += count;
            if (play->WriteByte >= play->Info.DataBytes) // the tail may be shorter than prebuf
                if (pa_operation* op = pa_stream_trigger(stream, nullptr, nullptr))
                    pa_operation_unref(op);
        }
        // The stream starts corked so the first data is queued before its clock runs.
        if (!play->Uncorked) {
            play->Uncorked = true;
            if (pa_operation* op = pa_stream_cork(stream, 0, nullptr, nullptr))
                pa_operation_unref(op);
        }
    }
    static void RecordTimingDone(pa_stream*, int, void* data)
    {
        static_cast<TPulseAudio*>(data)->recordTimingPending_ = false;
    }
    static void PlaybackUnderflow(pa_stream*, void* data)
    {
        auto* play = static_cast<TPulseAudio::TPlayback*>(data);
        if (play->WriteByte >= play->Info.DataBytes)
            play->Underflow = true;
    }
    static void PlaybackState(pa_stream* stream, void* data)
    {
        auto* play = static_cast<TPulseAudio::TPlayback*>(data);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            play->Failed = true;
    }
};

// ---------------------------------------------------------------- connection

TPulseAudio::TPulseAudio() = default;

TPulseAudio::~TPulseAudio() { Disconnect(); }

void TPulseAudio::ContextStateCallback(pa_context* context, void* self)
{
    auto* owner = static_cast<TPulseAudio*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: owner->contextReady_ = true; break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: owner->dead_ = true; break;
    default: break;
    }
    TPulseCallbacks::Wake(owner);
}

void TPulseAudio::RecordStateCallback(pa_stream* stream, void* self)
{
    auto* owner = static_cast<TPulseAudio*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY: owner->recordReady_ = true; break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: owner->recordFailed_ = true; break;
    default: break;
    }
    TPulseCallbacks::Wake(owner);
}

void TPulseAudio::RecordReadCallback(pa_stream* stream, std::size_t, void* self)
{
    auto* owner = static_cast<TPulseAudio*>(self);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            break;
        const std::size_t frames = bytes / 4;
        if (data) {
            owner->ring_.WriteS16(static_cast<const std::int16_t*>(data), frames);
        } else { // a hole in the stream: silence keeps the ring in time
            static const std::int16_t zeros[2 * 512] = {};
            for (std::size_t done = 0; done < frames;) {
                const std::size_t chunk = std::min<std::size_t>(512, frames - done);
                owner->ring_.WriteS16(zeros, chunk);
                done += chunk;
            }
        }
        pa_stream_drop(stream);
    }
}

bool TPulseAudio::Wait(const std::atomic<bool>& done, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(waitMutex_);
    waitCondition_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done.load() || dead_.load(); });
    return done.load();
}

bool TPulseAudio::Connect(int timeoutMs)
{
    if (loop_)
        return contextReady_ && !dead_;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Wavelore");
    if (!context_) {
        Disconnect();
        return false;
    }
    pa_context_set_state_callback(context_, ContextStateCallback, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(loop_) < 0) {
        dead_ = true;
        Disconnect();
        return false;
    }
    if (!Wait(contextReady_, timeoutMs)) {
        dead_ = true;
        return false;
    }
    return true;
}

void TPulseAudio::Disconnect()
{
    if (!loop_)
        return;
    pa_threaded_mainloop_lock(loop_);
    for (auto& [handle, play] : plays_) {
        if (play->Stream) {
            pa_stream_set_write_callback(play->Stream, nullptr, nullptr);
            pa_stream_set_underflow_callback(play->Stream, nullptr, nullptr);
            pa_stream_set_state_callback(play->Stream, nullptr, nullptr);
            pa_stream_disconnect(play->Stream);
            pa_stream_unref(play->Stream);
            play->Stream = nullptr;
        }
    }
    if (record_) {
        pa_stream_set_read_callback(record_, nullptr, nullptr);
        pa_stream_set_state_callback(record_, nullptr, nullptr);
        pa_stream_disconnect(record_);
        pa_stream_unref(record_);
        record_ = nullptr;
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    if (context_)
        pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
    context_ = nullptr;
    loop_ = nullptr;
    contextReady_ = false;
    outputInit_ = false;
}

namespace {
/// Starts an operation under the lock, waits for its callback, cancels it on timeout.
template <class Launch>
bool RunOperation(pa_threaded_mainloop* loop, TRequest& request, Launch launch,
                  const std::function<bool(const std::atomic<bool>&)>& wait)
{
    pa_threaded_mainloop_lock(loop);
    pa_operation* op = launch();
    pa_threaded_mainloop_unlock(loop);
    if (!op)
        return false;
    const bool done = wait(request.Done);
    pa_threaded_mainloop_lock(loop);
    if (!done)
        pa_operation_cancel(op); // after this the callback can no longer touch `request`
    pa_operation_unref(op);
    pa_threaded_mainloop_unlock(loop);
    return done && request.Ok;
}
} // namespace

#define PULSE_RUN(request, expression)                                                                 \
    (loop_ && context_ && contextReady_ && !dead_ &&                                                   \
     RunOperation(loop_, request, [&]() -> pa_operation* { return expression; },                       \
                  [this](const std::atomic<bool>& done) { return Wait(done, kTimeoutMs); }))

bool TPulseAudio::QueryServer(int /*timeoutMs*/)
{
    TServerRequest request;
    request.Owner = this;
    if (!PULSE_RUN(request, pa_context_get_server_info(context_, TPulseCallbacks::ServerInfo, &request)))
        return false;
    defaultSink_ = request.DefaultSink;
    defaultSource_ = request.DefaultSource;
    return true;
}

bool TPulseAudio::QuerySink(std::string& description, float& volume, pa_cvolume& levels)
{
    if (defaultSink_.empty())
        return false;
    TSinkRequest request;
    request.Owner = this;
    if (!PULSE_RUN(request, pa_context_get_sink_info_by_name(context_, defaultSink_.c_str(), TPulseCallbacks::SinkInfo, &request)))
        return false;
    description = request.Description;
    volume = request.Volume;
    levels = request.Levels;
    return true;
}

bool TPulseAudio::RefreshSources()
{
    TSourceListRequest request;
    request.Owner = this;
    if (!PULSE_RUN(request, pa_context_get_source_info_list(context_, TPulseCallbacks::SourceInfo, &request)))
        return false;
    sources_ = std::move(request.Sources);
    return true;
}

bool TPulseAudio::ServerAnswers(int timeoutMs)
{
    TPulseAudio probe;
    if (!probe.Connect(timeoutMs) || !probe.QueryServer(timeoutMs))
        return false;
    if (probe.defaultSink_.empty() || probe.defaultSource_.empty())
        return false;
    std::string description;
    float volume = 0;
    pa_cvolume levels{};
    if (!probe.QuerySink(description, volume, levels) || !probe.RefreshSources())
        return false;
    return std::any_of(probe.sources_.begin(), probe.sources_.end(),
                       [&](const TSource& s) { return s.Name == probe.defaultSource_; });
}

// ---------------------------------------------------------------- TAudioLayer: devices

std::uint32_t TPulseAudio::GetVersion() { return kAudioLayerVersion; }

bool TPulseAudio::RecordInit()
{
    if (!Connect(kTimeoutMs) || !QueryServer(kTimeoutMs) || defaultSource_.empty())
        return false;
    if (selectedSource_.empty())
        selectedSource_ = defaultSource_;
    return RefreshSources();
}

bool TPulseAudio::Init(std::uint32_t sampleRate, void* /*window*/)
{
    if (sampleRate == 0 || !Connect(kTimeoutMs) || !QueryServer(kTimeoutMs))
        return false;
    std::string description;
    float volume = 0;
    pa_cvolume levels{};
    if (!QuerySink(description, volume, levels))
        return false;
    sampleRate_ = sampleRate;
    outputInit_ = true;
    return true;
}

bool TPulseAudio::IsMonitor(const std::string& name) const
{
    return std::any_of(sources_.begin(), sources_.end(),
                       [&](const TSource& source) { return source.Name == name && source.IsMonitor; });
}

TPulseAudio::TSource* TPulseAudio::SourceAt(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= sources_.size())
        return nullptr;
    return &sources_[static_cast<std::size_t>(index)];
}

bool TPulseAudio::GetInputName(int index, std::string& name)
{
    if (index == 0 && !dead_)
        RefreshSources(); // a walk over the inputs starts here: take the server's list afresh
    const TSource* source = SourceAt(index);
    if (!source)
        return false;
    name = source->Description;
    return true;
}

std::int64_t TPulseAudio::GetInput(int index, float* volume)
{
    TSource* source = SourceAt(index);
    if (!source)
        return -1;
    if (volume) {
        TSourceListRequest request;
        request.Owner = this;
        if (PULSE_RUN(request, pa_context_get_source_info_by_index(context_, source->Index, TPulseCallbacks::SourceInfo, &request)) &&
            !request.Sources.empty())
            source->Volume = request.Sources.front().Volume;
        *volume = std::min(source->Volume, 1.0f);
    }
    return source->Kind | (source->Name == selectedSource_ ? 0u : kInputOff);
}

bool TPulseAudio::SetInput(int index, std::uint32_t flags, float volume)
{
    TSource* source = SourceAt(index);
    if (!source)
        return false;
    if (volume >= 0.0f && std::isfinite(volume)) {
        TSourceListRequest current;
        current.Owner = this;
        if (PULSE_RUN(current, pa_context_get_source_info_by_index(context_, source->Index, TPulseCallbacks::SourceInfo, &current)) &&
            !current.Sources.empty()) {
            source->Volume = current.Sources.front().Volume;
            if (!ShowsAsSameHundredth(source->Volume, volume)) {
                const pa_cvolume levels = WithMixerLevel(current.Levels.front(), volume);
                TRequest request;
                request.Owner = this;
                if (PULSE_RUN(request, pa_context_set_source_volume_by_index(context_, source->Index, &levels, TPulseCallbacks::Success, &request)))
                    source->Volume = MixerLevel(levels);
            }
        }
    }
    if (flags & kInputOff) {
        if (source->Name == selectedSource_)
            selectedSource_.clear(); // the record stream stays where it is until another input goes on
    } else if (flags & kInputOn) {
        selectedSource_ = source->Name;
        recordIsMonitor_ = source->IsMonitor;
        if (record_) {
            pa_threaded_mainloop_lock(loop_);
            const std::uint32_t output = pa_stream_get_index(record_);
            pa_threaded_mainloop_unlock(loop_);
            TRequest request;
            request.Owner = this;
            PULSE_RUN(request, pa_context_move_source_output_by_index(context_, output, source->Index, TPulseCallbacks::Success, &request));
        }
    }
    return true;
}

// ---------------------------------------------------------------- recording

std::uint32_t TPulseAudio::RecordStart(std::uint32_t sampleRate, int channels)
{
    if (!loop_ || !contextReady_ || dead_ || channels != 2 || sampleRate == 0)
        return 0;
    if (record_)
        return recordFailed_ ? 0 : kRecordHandle;
    const pa_sample_spec format{PA_SAMPLE_S16LE, sampleRate, 2};
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(5000, &format)); // a few ms: the newest input is fresh
    recordReady_ = false;
    recordFailed_ = false;
    recordRate_ = sampleRate;
    pa_threaded_mainloop_lock(loop_);
    record_ = pa_stream_new(context_, "Wavelore input", &format, nullptr);
    bool started = false;
    if (record_) {
        pa_stream_set_state_callback(record_, RecordStateCallback, this);
        pa_stream_set_read_callback(record_, RecordReadCallback, this);
        const char* device = selectedSource_.empty() ? nullptr : selectedSource_.c_str();
        recordIsMonitor_ = IsMonitor(selectedSource_.empty() ? defaultSource_ : selectedSource_);
        // Timing updates let ChannelGetPositionAndInputFrame place the input on the same
        // time line as the heard output.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                          PA_STREAM_AUTO_TIMING_UPDATE);
        started = pa_stream_connect_record(record_, device, &attr, flags) == 0;
    }
    pa_threaded_mainloop_unlock(loop_);
    if (started) {
        std::unique_lock<std::mutex> lock(waitMutex_);
        waitCondition_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs),
                                [&] { return recordReady_.load() || recordFailed_.load() || dead_.load(); });
    }
    if (!started || !recordReady_ || recordFailed_) {
        RecordFree();
        return 0;
    }
    return kRecordHandle;
}

void TPulseAudio::RecordFree()
{
    if (!loop_ || !record_)
        return;
    pa_threaded_mainloop_lock(loop_);
    pa_stream_set_read_callback(record_, nullptr, nullptr);
    pa_stream_set_state_callback(record_, nullptr, nullptr);
    pa_stream_disconnect(record_);
    pa_stream_unref(record_);
    record_ = nullptr;
    pa_threaded_mainloop_unlock(loop_);
    recordReady_ = false;
}

// ---------------------------------------------------------------- playback

TPulseAudio::TPlayback* TPulseAudio::Find(std::uint32_t handle)
{
    auto it = plays_.find(handle);
    return it == plays_.end() ? nullptr : it->second.get();
}

std::uint32_t TPulseAudio::StreamCreateMemory(const std::uint8_t* image, std::uint64_t length)
{
    if (!outputInit_ || dead_)
        return 0;
    auto play = std::make_unique<TPlayback>();
    if (!ParseWavImage(image, length, play->Info))
        return 0;
    play->Owner = this;
    play->Image = image;
    play->Format = pa_sample_spec{PA_SAMPLE_S16LE, play->Info.SampleRate, static_cast<std::uint8_t>(play->Info.Channels)};
    if (!pa_sample_spec_valid(&play->Format))
        return 0;
    const std::uint32_t handle = nextStream_++;
    plays_[handle] = std::move(play);
    return handle;
}

void TPulseAudio::StartPlaybackStream(TPlayback& play)
{
    if (!loop_ || dead_)
        return;
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // Short enough to start and seek at once, long enough to survive a busy machine; the
    // position is corrected for it (pa_stream_get_time), so its size never shifts a step.
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kPlaybackBufferUsec, &play.Format));
    // Default prebuf: after an underrun the stream waits for data instead of letting its read
    // index run on through silence. An idle null sink renders seconds ahead at once and
    // would otherwise report the whole image as heard before anything reached the monitor;
    // this way the position never passes what was actually rendered. The end is triggered.
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    play.StartByte = play.Byte;
    pa_threaded_mainloop_lock(loop_);
    play.WriteByte = play.Byte;
    play.Uncorked = false;
    play.Underflow = false;
    play.Failed = false;
    play.Stream = pa_stream_new(context_, "Wavelore output", &play.Format, nullptr);
    if (play.Stream) {
        pa_stream_set_write_callback(play.Stream, TPulseCallbacks::PlaybackWrite, &play);
        pa_stream_set_underflow_callback(play.Stream, TPulseCallbacks::PlaybackUnderflow, &play);
        pa_stream_set_state_callback(play.Stream, TPulseCallbacks::PlaybackState, &play);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                          PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(play.Stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
            play.Failed = true;
    } else {
        play.Failed = true;
    }
    pa_threaded_mainloop_unlock(loop_);
}

void TPulseAudio::DropPlaybackStream(TPlayback& play)
{
    if (!loop_)
        return;
    pa_threaded_mainloop_lock(loop_);
    if (play.Stream) {
        if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(play.Stream))
            playbackTlength_ = granted->tlength;
        pa_stream_set_write_callback(play.Stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(play.Stream, nullptr, nullptr);
        pa_stream_set_state_callback(play.Stream, nullptr, nullptr);
        pa_stream_disconnect(play.Stream);
        pa_stream_unref(play.Stream);
        play.Stream = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
}

std::uint64_t TPulseAudio::HeardByte(TPlayback& play)
{
    if (!play.Playing || !loop_)
        return play.Byte;
    pa_threaded_mainloop_lock(loop_);
    const std::uint64_t heard = HeardByteLocked(play);
    pa_threaded_mainloop_unlock(loop_);
    return heard;
}

std::uint64_t TPulseAudio::HeardByteLocked(TPlayback& play)
{
    if (!play.Playing)
        return play.Byte;
    std::uint64_t heard = 0;
    if (play.Stream) {
        pa_usec_t time = 0;
        if (pa_stream_get_time(play.Stream, &time) == 0)
            heard = pa_usec_to_bytes(time, &play.Format);
        if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(play.Stream))
            playbackTlength_ = granted->tlength;
    }
    return std::min(play.Info.DataBytes, play.StartByte + heard);
}

bool TPulseAudio::ChannelGetPositionAndInputFrame(std::uint32_t stream, std::int64_t& position,
                                                  std::uint64_t& inputFrame)
{
    TPlayback* play = Find(stream);
    if (!play || !loop_ || !record_ || dead_)
        return false;
    // Both read under the main loop's lock, so no frame reaches the ring in between.
    pa_threaded_mainloop_lock(loop_);
    // The playback stream's time is the sample being heard now (the sink's latency is
    // taken off).
    position = static_cast<std::int64_t>(HeardByteLocked(*play));
    std::uint64_t frame = ring_.FramesWritten();
    const std::int64_t ahead = RecordLeadMicrosLocked(play->Playing ? play->Stream : nullptr);
    const std::uint64_t frames = static_cast<std::uint64_t>(std::llabs(ahead)) * recordRate_ / 1000000u;
    frame = ahead < 0 ? frame - std::min(frame, frames) : frame + frames;
    pa_threaded_mainloop_unlock(loop_);
    inputFrame = frame;
    return true;
}

std::int64_t TPulseAudio::RecordLeadMicrosLocked(pa_stream* playback)
{
    // How far the sample the source takes in now runs ahead of the last frame handed to the
    // ring: the server's write index at the last timing update, plus the time since then
    // (the source keeps running), plus what still sits in the source, minus what the ring
    // has read. Computed from the raw timing info rather than pa_stream_get_latency: the
    // record stream's timing is refreshed only every second or so, and its idea of a
    // monitored sink's latency can be that of the idle sink (hundreds of ms) long after a
    // playback stream brought it down to a few.
    const pa_timing_info* timing = pa_stream_get_timing_info(record_);
    const pa_sample_spec* format = pa_stream_get_sample_spec(record_);
    if (!timing || !format || timing->write_index_corrupt || timing->read_index_corrupt)
        return 0;
    // Keep the timing fresh while somebody asks for it (one request in flight at a time).
    if (!recordTimingPending_ && pa_timeval_age(&timing->timestamp) > kFreshTimingUsec) {
        if (pa_operation* op = pa_stream_update_timing_info(record_, TPulseCallbacks::RecordTimingDone, this)) {
            recordTimingPending_ = true;
            pa_operation_unref(op);
        }
    }
    // Taken before the source delivered anything: the source may have started much later
    // (an idle null sink renders in blocks of seconds), so the time since says nothing.
    if (timing->write_index <= 0)
        return 0;
    std::int64_t lead = static_cast<std::int64_t>(pa_bytes_to_usec(static_cast<std::uint64_t>(std::max<std::int64_t>(timing->write_index, 0)), format)) -
                        static_cast<std::int64_t>(pa_bytes_to_usec(static_cast<std::uint64_t>(std::max<std::int64_t>(timing->read_index, 0)), format));
    lead += static_cast<std::int64_t>(timing->transport_usec + timing->source_usec);
    if (timing->playing)
        lead += static_cast<std::int64_t>(pa_timeval_age(&timing->timestamp));
    if (recordIsMonitor_) {
        // A monitor hands out what the sink renders, which is heard only after the sink's
        // latency: take that off, as the playback stream on that sink sees it now.
        pa_usec_t sinkLatency = timing->sink_usec;
        if (playback) {
            if (const pa_timing_info* played = pa_stream_get_timing_info(playback))
                sinkLatency = played->sink_usec;
        }
        lead -= static_cast<std::int64_t>(sinkLatency);
    }
    return lead;
}

bool TPulseAudio::StreamFree(std::uint32_t stream)
{
    auto it = plays_.find(stream);
    if (it == plays_.end())
        return false;
    DropPlaybackStream(*it->second);
    plays_.erase(it);
    return true;
}

bool TPulseAudio::ChannelPlay(std::uint32_t handle, bool restart)
{
    if (handle == kRecordHandle)
        return record_ != nullptr;
    TPlayback* play = Find(handle);
    if (!play || dead_)
        return false;
    if (restart) {
        ChannelStop(handle);
        play->Byte = 0;
    }
    if (play->Playing)
        return true;
    if (play->Byte >= play->Info.DataBytes)
        return true; // at the end already: nothing left to hear, it stays stopped
    play->Playing = true;
    StartPlaybackStream(*play);
    return true;
}

int TPulseAudio::ChannelIsActive(std::uint32_t handle)
{
    if (handle == kRecordHandle)
        return record_ && recordReady_ && !recordFailed_ && !dead_ ? kActivePlaying : kActiveStopped;
    TPlayback* play = Find(handle);
    if (!play || !play->Playing)
        return kActiveStopped;
    const std::uint64_t heard = HeardByte(*play);
    bool failed = dead_;
    bool drained = false;
    if (loop_) {
        pa_threaded_mainloop_lock(loop_);
        failed = failed || play->Failed;
        drained = play->Underflow && play->WriteByte >= play->Info.DataBytes;
        pa_threaded_mainloop_unlock(loop_);
    }
    if (failed || drained || heard >= play->Info.DataBytes) {
        // A stream that ended or lost its server is stopped where it was last heard.
        play->Byte = (drained || heard >= play->Info.DataBytes) ? play->Info.DataBytes : heard;
        play->Playing = false;
        DropPlaybackStream(*play);
        return kActiveStopped;
    }
    return kActivePlaying;
}

std::int64_t TPulseAudio::ChannelGetPosition(std::uint32_t handle)
{
    TPlayback* play = Find(handle);
    if (!play)
        return -1;
    return static_cast<std::int64_t>(HeardByte(*play));
}

bool TPulseAudio::ChannelSetPosition(std::uint32_t handle, std::uint64_t bytes)
{
    TPlayback* play = Find(handle);
    if (!play)
        return false;
    const std::uint64_t blockAlign = 2u * play->Info.Channels;
    bytes = std::min(bytes - bytes % blockAlign, play->Info.DataBytes);
    const bool wasPlaying = play->Playing;
    if (wasPlaying) {
        DropPlaybackStream(*play);
        play->Playing = false;
    }
    play->Byte = bytes;
    if (wasPlaying && bytes < play->Info.DataBytes && !dead_) {
        play->Playing = true;
        StartPlaybackStream(*play);
    }
    return true;
}

bool TPulseAudio::ChannelStop(std::uint32_t handle)
{
    if (handle == kRecordHandle) {
        RecordFree();
        return true;
    }
    TPlayback* play = Find(handle);
    if (!play)
        return false;
    if (play->Playing) {
        play->Byte = HeardByte(*play);
        play->Playing = false;
        DropPlaybackStream(*play);
    }
    return true;
}

// ---------------------------------------------------------------- output device

float TPulseAudio::GetVolume()
{
    std::string description;
    float volume = -1.0f;
    pa_cvolume levels{};
    if (!outputInit_ || !QuerySink(description, volume, levels))
        return -1.0f;
    return std::min(volume, 1.0f);
}

bool TPulseAudio::SetVolume(float volume)
{
    std::string description;
    float current = 0;
    pa_cvolume levels{};
    if (!outputInit_ || !std::isfinite(volume) || !QuerySink(description, current, levels))
        return false;
    if (ShowsAsSameHundredth(current, volume))
        return true;
    levels = WithMixerLevel(levels, volume);
    TRequest request;
    request.Owner = this;
    return PULSE_RUN(request, pa_context_set_sink_volume_by_name(context_, defaultSink_.c_str(), &levels, TPulseCallbacks::Success, &request));
}

std::string TPulseAudio::DeviceName()
{
    std::string description;
    float volume = 0;
    pa_cvolume levels{};
    if (!QuerySink(description, volume, levels))
        return defaultSink_;
    return description;
}

bool TPulseAudio::Reconnect()
{
    if (!dead_)
        return loop_ != nullptr && contextReady_;
    // Whatever played stays where it was stopped; the old streams die with the old context.
    for (auto& [handle, play] : plays_) {
        if (play->Playing) {
            play->Byte = HeardByte(*play);
            play->Playing = false;
        }
    }
    Disconnect();
    dead_ = false;
    std::string description;
    float volume = 0;
    pa_cvolume levels{};
    if (!Connect(kReconnectTimeoutMs) || !QueryServer(kReconnectTimeoutMs) || defaultSource_.empty() ||
        !RefreshSources() || !QuerySink(description, volume, levels)) {
        dead_ = true;
        return false;
    }
    const bool stillThere = std::any_of(sources_.begin(), sources_.end(),
                                        [&](const TSource& source) { return source.Name == selectedSource_; });
    if (!stillThere)
        selectedSource_ = defaultSource_;
    outputInit_ = true;
    return true;
}

void TPulseAudio::Free()
{
    for (auto& [handle, play] : plays_) {
        play->Playing = false;
        DropPlaybackStream(*play);
    }
    plays_.clear();
    Disconnect();
}

void TPulseAudio::Stop()
{
    for (auto& [handle, play] : plays_)
        ChannelStop(handle);
}
