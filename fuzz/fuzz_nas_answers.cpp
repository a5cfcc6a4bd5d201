// Feeds a NAS answer's body to every reader of the snapshot, as if it were each step's
// answer in turn (the system, the storage, the task list and a task's status, the shares,
// the load), and checks what the tablet would be sent: a record that can be written
// (every figure finite), the processor's share no more than all of it.
#include "fuzz_input.h"

#include "nas/dsm_values.h"
#include "nas/nas_source.h"
#include "nas/snapshot_parts.h"
#include "protocol/json/codec.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

using namespace kest;
using kest::fuzz::expect;

namespace {

// Every number reading of the answer's values, nested ones included.
void readEveryNumber(const QJsonValue &value)
{
    if (const std::optional<double> figure = dsm::number(value)) {
        expect(std::isfinite(*figure));
        if (const std::optional<qint64> whole = dsm::int64(figure))
            expect(std::abs(double(*whole)) <= std::abs(*figure));
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        dsm::errorCode(object);
        for (auto it = object.begin(); it != object.end(); ++it)
            readEveryNumber(it.value());
    } else if (value.isArray()) {
        for (const QJsonValue element : value.toArray())
            readEveryNumber(element);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (!document.isObject())
        return 0;
    const QJsonObject answer = document.object();
    readEveryNumber(answer);

    NASInfo record;
    snapshot::readSystem(record, answer, QStringLiteral("nas.local"));
    snapshot::readStorage(record, answer);
    for (const QJsonObject &listed : snapshot::listedTasks(answer)) {
        snapshot::taskId(listed);
        record.tasks.append(snapshot::makeTask(listed, answer));
    }
    const snapshot::ShareList shares = snapshot::readShares(answer);
    for (auto it = shares.quotas.cbegin(); it != shares.quotas.cend(); ++it)
        expect(it.value() >= 0 && shares.names.contains(it.key()));
    record.shares = snapshot::sharesFrom(shares.quotas, shares.volumes);
    snapshot::sortSharesByUsed(record.shares);
    snapshot::noteMissingStorage(record);
    snapshot::applyUtilization(record, answer, NASSource::cpuLoadKeys);

    expect(json::encode(record).has_value());
    expect(!record.cpu || *record.cpu <= 1);
    return 0;
}
