#pragma once

#include "fakes/fake_extras_platform.h"
#include "protocol/model/message.h"
#include "sources/extras/extras_source.h"

#include <QList>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace kest::test {

// One extras source over fakes, with its callbacks recording what it sends and how often it
// asks whether a tablet is connected.
struct ExtrasRig {
    FakeExtrasPlatform fakes;
    std::unique_ptr<ExtrasSource> source;
    QList<Message> sent;
    bool linked = true;
    int activeAsks = 0;
    std::optional<NASInfo> nas;

    ExtrasRig() { make(); }

    void make() { make(fakes.platform()); }
    void make(ExtrasPlatform platform)
    {
        source = std::make_unique<ExtrasSource>(std::move(platform));
        source->send = [this](const Message &m) { sent.append(m); };
        source->active = [this] {
            ++activeAsks;
            return linked;
        };
        source->nasInfo = [this] { return nas; };
        // The tests call the tick bodies themselves, at the moments they choose.
        for (QTimer *timer : source->timers())
            timer->stop();
    }

    void want(const QStringList &keys)
    {
        const QSet<QString> previous = source->wanted;
        source->wanted = QSet<QString>(keys.cbegin(), keys.cend());
        source->wantedChanged(previous);
        // Wanted keys start their timers; the tests still call the tick bodies themselves.
        for (QTimer *timer : source->timers())
            timer->stop();
    }

    // The server telling whether a tablet is linked; the tests still call the tick bodies
    // themselves.
    void link(bool linkedNow)
    {
        source->setLinked(linkedNow);
        for (QTimer *timer : source->timers())
            timer->stop();
    }

    QStringList kinds() const
    {
        QStringList names;
        for (const Message &m : sent)
            names.append(QString::fromLatin1(caseName(m)));
        return names;
    }

    template<class Case>
    QList<Case> sentOf() const
    {
        QList<Case> found;
        for (const Message &m : sent)
            if (const auto *c = std::get_if<Case>(&m))
                found.append(*c);
        return found;
    }
};

} // namespace kest::test
