/*
 * Turns libpulse's asynchronous requests into blocking calls that list, read and change sinks. A
 * public method first calls connect(), which sets the deadline for the whole call and reuses or
 * opens the connection, and then issues its requests. finish() runs the event loop through
 * runUntil() until the request's callback has set the done flag in a struct on the caller's stack.
 * The callbacks run on the calling thread inside that loop, so nothing here is locked and one
 * object must not be used from two threads at once.
 */
#include "platform/linux/pulse_audio_system.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace kest {

using Clock = std::chrono::steady_clock;

// After a time-out or a refused connection the server is not asked again for this long:
// where no sound server runs, the status tick every 2 s should not pay each time to find
// that out again (a snapshot asks several times). Each failure in a row doubles the pause,
// up to a minute: an attempt sets up a whole client (its configuration, a 64 MiB shared
// memory pool) only to fail again.
static constexpr std::chrono::steady_clock::duration kFirstQuiet = std::chrono::seconds(10);
static constexpr std::chrono::steady_clock::duration kLongestQuiet = std::chrono::seconds(60);

struct PulseAudioSystem::Sink {
    quint32 index = 0;
    QByteArray name; // the sink's own name, which the default-sink setting uses
    QString description;
    bool hardware = false;
    pa_cvolume volume{};
    bool mute = false;
};

namespace {

// Copies the strings and the volume out, because libpulse's struct lasts only for the duration of
// the callback.
PulseAudioSystem::Sink toSink(const pa_sink_info &info)
{
    PulseAudioSystem::Sink sink;
    sink.index = info.index;
    sink.name = info.name ? QByteArray(info.name) : QByteArray();
    sink.description = info.description ? QString::fromUtf8(info.description) : QString();
    sink.hardware = (info.flags & PA_SINK_HARDWARE) != 0;
    sink.volume = info.volume;
    sink.mute = info.mute != 0;
    return sink;
}

// Filled by collectSink: finish() watches done, and failed tells a refused request from a list
// that simply ended.
struct SinkList {
    QList<PulseAudioSystem::Sink> sinks;
    bool done = false;
    bool failed = false;
};

void collectSink(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *list = static_cast<SinkList *>(userdata);
    // libpulse calls once per sink with eol 0, then a last time with eol above 0 at the end of the
    // list or below 0 on an error, such as an index that no longer exists. Both must end the wait.
    if (eol != 0) {
        list->failed = eol < 0;
        list->done = true;
        return;
    }
    if (info)
        list->sinks.append(toSink(*info));
}

struct ServerInfo {
    std::optional<QByteArray> defaultSink;
    bool done = false;
};

void takeServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *result = static_cast<ServerInfo *>(userdata);
    if (info && info->default_sink_name)
        result->defaultSink = QByteArray(info->default_sink_name);
    // Set even when info is null, or a refused request would keep the loop waiting until the
    // deadline.
    result->done = true;
}

struct Success {
    int success = 0;
    bool done = false;
};

void takeSuccess(pa_context *, int success, void *userdata)
{
    auto *result = static_cast<Success *>(userdata);
    // Zero means the server refused the change: the wait itself succeeds, and the setters still
    // return false.
    result->success = success;
    result->done = true;
}

} // namespace

PulseAudioSystem::PulseAudioSystem(QString server, std::chrono::milliseconds timeout, QuietClock quietClock)
    : m_server(std::move(server)), m_timeout(timeout), m_quietClock(std::move(quietClock))
{
}

PulseAudioSystem::~PulseAudioSystem()
{
    disconnect();
}

void PulseAudioSystem::disconnect()
{
    // The context works through the loop's API, so it has to go before the loop is freed. Clearing
    // both pointers makes a second call do nothing.
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pa_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

bool PulseAudioSystem::runUntil(const std::function<bool()> &done)
{
    m_timedOut = false;
    // Tested before the deadline, so an answer that has already arrived counts even when the time
    // has run out.
    while (!done()) {
        if (!m_context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(m_deadline - Clock::now());
        if (left.count() <= 0) {
            m_timedOut = true;
            return false;
        }
        // The poll sleeps at most for the time left, in microseconds (500 ms gives 500000). One
        // round may bring only part of an answer, hence the loop.
        if (pa_mainloop_prepare(m_loop, int(left.count())) < 0 || pa_mainloop_poll(m_loop) < 0
            || pa_mainloop_dispatch(m_loop) < 0)
            return false;
    }
    return true;
}

bool PulseAudioSystem::connect()
{
    // Set also when the connection is reused, and shared by the requests that follow: if
    // connecting takes 200 of 500 ms, defaultOutput() has 300 ms left for its two requests
    // together.
    m_deadline = Clock::now() + m_timeout;
    // The state changes only while the loop runs, so a server lost since the last call can still
    // look ready here and is then noticed in finish().
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    disconnect();
    if (m_quietClock() < m_quietUntil)
        return false;
    m_loop = pa_mainloop_new();
    if (!m_loop)
        return false;
    m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Kestovar Helper");
    if (!m_context) {
        disconnect();
        return false;
    }
    const QByteArray server = m_server.toUtf8();
    // A result of 0 or more only means that the attempt has started; the loop must run before the
    // context becomes ready or fails.
    const bool ready = pa_context_connect(m_context, server.isEmpty() ? nullptr : server.constData(),
                                          PA_CONTEXT_NOAUTOSPAWN, nullptr)
                           >= 0
                       && runUntil([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; });
    if (!ready) {
        disconnect();
        quietAfterFailure();
    } else {
        m_quiet = kFirstQuiet;
    }
    return ready;
}

void PulseAudioSystem::quietAfterFailure()
{
    // This failure uses the current length and the doubled one is stored for the next, so after a
    // pause of 40 s the 80 is cut to 60.
    m_quietUntil = m_quietClock() + m_quiet;
    m_quiet = std::min(m_quiet * 2, kLongestQuiet);
}

// The flag is taken by reference because the callback changes it while the loop runs; a copy would
// stay false.
bool PulseAudioSystem::finish(pa_operation *operation, const bool &done)
{
    if (!operation)
        return false;
    const bool ok = runUntil([&done] { return done; });
    if (!ok) {
        // The callback would write into a struct on the caller's stack, so the operation must be
        // cancelled before this returns.
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        disconnect();
        if (m_timedOut) // a server that went away is looked for again at once
            quietAfterFailure();
        return false;
    }
    pa_operation_unref(operation);
    return true;
}

// Needs a successful connect() first and uses up part of its deadline. After a failed wait
// m_context is null, so callers must return on none before they issue another request.
std::optional<PulseAudioSystem::Sink> PulseAudioSystem::sinkByIndex(quint32 index)
{
    SinkList list;
    if (!finish(pa_context_get_sink_info_by_index(m_context, index, collectSink, &list), list.done) || list.failed
        || list.sinks.isEmpty())
        return std::nullopt;
    return list.sinks.first();
}

std::optional<QList<AudioDevice>> PulseAudioSystem::devices()
{
    if (!connect())
        return std::nullopt;
    SinkList list;
    if (!finish(pa_context_get_sink_info_list(m_context, collectSink, &list), list.done) || list.failed)
        return std::nullopt;
    QList<AudioDevice> devices;
    devices.reserve(list.sinks.size());
    for (const Sink &sink : std::as_const(list.sinks)) {
        AudioDevice device;
        device.id = sink.index;
        device.outputStreams = 1; // every sink plays
        device.transport = sink.hardware ? AudioTransport::Hardware : AudioTransport::Virtual;
        device.name = sink.description;
        devices.append(device);
    }
    return devices;
}

std::optional<quint32> PulseAudioSystem::defaultOutput()
{
    if (!connect())
        return std::nullopt;
    ServerInfo info;
    // The server reports its default sink by name, so a second request finds the index.
    if (!finish(pa_context_get_server_info(m_context, takeServerInfo, &info), info.done) || !info.defaultSink)
        return std::nullopt;
    SinkList list;
    if (!finish(pa_context_get_sink_info_by_name(m_context, info.defaultSink->constData(), collectSink, &list),
                list.done)
        || list.failed || list.sinks.isEmpty())
        return std::nullopt;
    return list.sinks.first().index;
}

bool PulseAudioSystem::setDefaultOutput(quint32 device)
{
    if (!connect())
        return false;
    // The request below wants a name, while callers know sinks by index.
    const std::optional<Sink> sink = sinkByIndex(device);
    if (!sink || sink->name.isEmpty())
        return false;
    Success result;
    return finish(pa_context_set_default_sink(m_context, sink->name.constData(), takeSuccess, &result), result.done)
        && result.success;
}

std::optional<float> PulseAudioSystem::volume(quint32 device)
{
    if (!connect())
        return std::nullopt;
    const std::optional<Sink> sink = sinkByIndex(device);
    if (!sink || !pa_cvolume_valid(&sink->volume))
        return std::nullopt;
    // The server allows up to 150 % and more; the tablet shows 0...1.
    const double fraction = double(pa_cvolume_max(&sink->volume)) / double(PA_VOLUME_NORM);
    // The loudest channel stands for the whole sink: 98304 of 65536 is 1.5 and is reported as 1.
    return float(std::min(fraction, 1.0));
}

bool PulseAudioSystem::setVolume(quint32 device, double fraction)
{
    if (!connect())
        return false;
    const std::optional<Sink> sink = sinkByIndex(device);
    if (!sink || sink->volume.channels == 0)
        return false;
    // Negating the test sends NaN to 0 as well.
    const double clamped = !(fraction > 0) ? 0.0 : std::min(fraction, 1.0);
    pa_cvolume volume;
    // All channels get the same level, so a difference between left and right is lost; 0.5 gives
    // 32768 of 65536.
    pa_cvolume_set(&volume, sink->volume.channels, pa_volume_t(std::lround(clamped * PA_VOLUME_NORM)));
    Success result;
    return finish(pa_context_set_sink_volume_by_index(m_context, device, &volume, takeSuccess, &result), result.done)
        && result.success;
}

std::optional<bool> PulseAudioSystem::muted(quint32 device)
{
    if (!connect())
        return std::nullopt;
    const std::optional<Sink> sink = sinkByIndex(device);
    if (!sink)
        return std::nullopt;
    return sink->mute;
}

bool PulseAudioSystem::setMuted(quint32 device, bool muted)
{
    if (!connect())
        return false;
    Success result;
    // Needs no lookup first: the index is enough, and a refusal comes back as success 0.
    return finish(pa_context_set_sink_mute_by_index(m_context, device, muted ? 1 : 0, takeSuccess, &result),
                  result.done)
        && result.success;
}

} // namespace kest
