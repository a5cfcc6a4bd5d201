#pragma once

#include "protocol/model/nas_records.h"

#include <QObject>

#include <optional>

namespace kest {

// Stand-in: no NAS is configured, so there is never a record.
class NASSource : public QObject {
    Q_OBJECT
public:
    explicit NASSource(QObject *parent = nullptr) : QObject(parent) {}

    std::optional<NASInfo> info;
    bool monitoring() const { return m_monitoring; }
    void setMonitoring(bool on) { m_monitoring = on; }
    void start() { info.reset(); }
    void pollUtilization() {}

private:
    bool m_monitoring = false;
};

} // namespace kest
