#pragma once

#include "protocol/connection.h"
#include "protocol/tls_parameters.h"
#include "protocol/write_backlog.h"

#include <QThread>

namespace kest {

class SslSocketWorker;

// A TLS-PSK client connection whose socket lives on its own high-priority
// thread named "wire". Calls from the owner's thread are queued to it, which
// also keeps writes in call order. Destroying it closes the socket and joins
// the thread. A link with more writes waiting than `limits` allow fails.
class SslConnection final : public Connection {
public:
    SslConnection(QString host, quint16 port, TlsParameters parameters, BacklogLimits limits = {});
    ~SslConnection() override;

    void setStateHandler(StateHandler handler) override;
    void start() override;
    void receive(qsizetype maximumBytes, ReceiveHandler handler) override;
    void write(ByteMaker make, qint64 heldBytes) override;
    void cancel() override;

private:
    template <class Call>
    void queue(Call call);

    QThread thread;
    SslSocketWorker *worker;
};

} // namespace kest
