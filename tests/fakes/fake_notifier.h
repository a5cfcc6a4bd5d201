#pragma once

#include "platform/notifier.h"

#include <QList>

namespace kest {

// Records notices. Answers at once: authorised unless `authorised` is false, delivered
// unless `delivers` is false.
class FakeNotifier final : public Notifier {
public:
    bool authorised = true;
    bool delivers = true;
    int authorizationRequests = 0;
    QList<Notice> posted;

    void requestAuthorization(std::function<void(bool granted)> answer) override
    {
        ++authorizationRequests;
        answer(authorised);
    }

    void post(const Notice &notice, std::function<void(bool delivered)> done) override
    {
        posted.append(notice);
        done(delivers);
    }
};

} // namespace kest
