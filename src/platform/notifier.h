#pragma once

#include <QString>

#include <functional>

namespace kest {

// A notice shown to the user at once.
struct Notice {
    QString identifier; // a later notice with the same identifier replaces this one
    QString title;
    QString body;
    bool sound = false;
};

// The desktop's notification service. Answers come later, on the main thread, and not
// at all once the notifier is gone.
class Notifier {
public:
    virtual ~Notifier() = default;

    // Whether notices may be shown.
    virtual void requestAuthorization(std::function<void(bool granted)> answer) = 0;

    // Hands the notice to the service; `done` learns whether the service took it.
    virtual void post(const Notice &notice, std::function<void(bool delivered)> done) = 0;
};

} // namespace kest
