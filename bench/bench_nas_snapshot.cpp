// Cost of reading one NAS snapshot: the answers a NAS gave to the system, storage, backup
// (list and six statuses), share-list and utilization requests, each parsed from its bytes
// and turned into the record the tablets receive.
#include "nas/nas_source.h"
#include "nas/snapshot_parts.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

using namespace kest;

// The recorded answers of the NAS tests, each as the bytes of a whole answer.
struct Answers {
    QByteArray system, storage, taskList, shares, utilization;
    QList<QByteArray> statuses;
};

QByteArray wrapped(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

Answers recorded()
{
    QFile file(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/nas/data/answers.json")));
    file.open(QIODevice::ReadOnly);
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    Answers a;
    a.system = wrapped(all.value("system"));
    a.storage = wrapped(all.value("storage"));
    a.taskList = wrapped(QJsonObject{{"task_list", all.value("tasks")}});
    a.shares = wrapped(QJsonObject{{"shares", all.value("shares")}});
    a.utilization = wrapped(all.value("utilization"));
    const QJsonObject statuses = all.value("taskStatus").toObject();
    for (const QJsonObject &task : snapshot::listedTasks(QJsonObject{{"task_list", all.value("tasks")}}))
        a.statuses.append(wrapped(statuses.value(QString::number(snapshot::taskId(task)))));
    return a;
}

QJsonObject data(const QByteArray &answer)
{
    return QJsonDocument::fromJson(answer).object().value(QStringLiteral("data")).toObject();
}

void BM_NasSnapshotParse(benchmark::State &state)
{
    const Answers answers = recorded();
    for (auto _ : state) {
        NASInfo record;
        snapshot::readSystem(record, data(answers.system), QStringLiteral("nas.local:5000"));
        snapshot::readStorage(record, data(answers.storage));
        const QList<QJsonObject> tasks = snapshot::listedTasks(data(answers.taskList));
        for (qsizetype i = 0; i < tasks.size(); ++i)
            record.tasks.append(snapshot::makeTask(tasks.at(i), data(answers.statuses.value(i))));
        const snapshot::ShareList shares = snapshot::readShares(data(answers.shares));
        record.shares = snapshot::sharesFrom(shares.quotas, shares.volumes);
        snapshot::sortSharesByUsed(record.shares);
        snapshot::noteMissingStorage(record);
        snapshot::applyUtilization(record, data(answers.utilization), NASSource::cpuLoadKeys);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_NasSnapshotParse);

} // namespace

BENCHMARK_MAIN();
