#include "sources/extras/extras_source.h"

#include "platform/backup_reader.h"
#include "platform/process_table.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/workspace.h"
#include "protocol/model/outage_store.h"
#include "sources/extras/backup_info.h"
#include "sources/extras/net_check.h"
#include "sources/extras/process_list.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

// The extras that come from the process table, command-line tools, the backup service and
// one web request. Each blocking step runs on the worker and reads no field of the source.

namespace kest {

namespace {

// Shares over less time than this are mostly the rounding of the processor clock's ticks.
constexpr double minShareSeconds = 0.5;
// A reading older than this no longer tells what is busy now.
constexpr double maxShareSeconds = 10;

} // namespace

void ExtrasSource::runPing()
{
    if (platform_.pingTarget.isEmpty() || platform_.pingCommand.isEmpty())
        return;
    // One check at a time: checks that outlast the tick would otherwise pile up on the worker.
    if (pingRunning_)
        return;
    pingRunning_ = true;
    const QString program = platform_.pingCommand.first();
    const QStringList arguments = platform_.pingCommand.mid(1) << platform_.pingTarget;
    onWork([this, run = platform_.runTool, program, arguments, limit = platform_.pingTimeLimit.count()] {
        // A check stopped at the limit has no answer: a failed ping.
        const std::optional<double> milliseconds = parsePingTime(run(program, arguments, limit).text);
        onMain([this, milliseconds] {
            pingRunning_ = false;
            applyPing(milliseconds);
        });
    });
}

void ExtrasSource::applyPing(std::optional<double> milliseconds)
{
    if (extras_.net)
        extras_.net->pingMs = milliseconds;
    const bool outageEnded = recordPingResult(outages_, fails_, milliseconds, platform_.clock());
    if (outageEnded)
        fetchPublicIP();
    if (extras_.net)
        extras_.net->outages = outages_;
    const QByteArray stored = encodeOutages(outages_);
    if (stored.isEmpty())
        platform_.preferences->remove(QString::fromLatin1(prefkey::outages));
    else
        platform_.preferences->setValue(QString::fromLatin1(prefkey::outages), stored);
    if (active())
        sendIfChanged();
}

void ExtrasSource::fetchPublicIP()
{
    if (platform_.publicAddressURL.isEmpty())
        return;
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(platform_.publicAddressURL);
    // Requests that hang would otherwise pile up, one every tick.
    request.setTransferTimeout(int(platform_.publicAddressTimeLimit.count()));
    QNetworkReply *reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A transfer cut short counts as no answer: its body may be part of an address.
        const int status = reply->error() == QNetworkReply::NoError
            ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
            : 0;
        applyPublicIP(publicAddressFrom(status, reply->readAll()));
    });
}

void ExtrasSource::applyPublicIP(const std::optional<QString> &address)
{
    if (address && extras_.net)
        extras_.net->ip = address;
}

void ExtrasSource::sampleProcesses()
{
    if (!platform_.processes)
        return;
    onWork([this, table = platform_.processes] {
        ProcessSnapshot reading = table->read();
        onMain([this, reading = std::move(reading)]() mutable { applyProcessReading(std::move(reading)); });
    });
}

void ExtrasSource::applyProcessReading(ProcessSnapshot reading)
{
    const double since = processBaseline_ ? reading.atSeconds - processBaseline_->atSeconds : -1;
    // Too close to the last one to tell the shares apart: the next sample compares with that.
    if (since >= 0 && since < minShareSeconds)
        return;
    // The first reading, or one after a long pause: a second one shortly will give shares.
    if (since < 0 || since > maxShareSeconds) {
        processBaseline_ = std::move(reading);
        QTimer::singleShot(platform_.firstProcessGap, this, &ExtrasSource::sampleProcesses);
        return;
    }
    applyProcesses(busiestProcesses(*processBaseline_, reading));
    processBaseline_ = std::move(reading);
}

void ExtrasSource::applyProcesses(QList<ListedProcess> ranked)
{
    if (ranked.size() > processesShown)
        ranked.resize(processesShown);
    QList<ProcInfo> shown;
    listedStarts_.clear();
    for (ListedProcess &listed : ranked) {
        ProcInfo &process = listed.info;
        listedStarts_.insert(process.pid, listed.startTicks);
        if (const std::optional<QString> app = platform_.workspace->applicationOfProcess(process.pid)) {
            process.bundleID = app;
            if (std::optional<QString> name = platform_.workspace->applicationName(*app); name && !name->isEmpty())
                process.name = *name;
        }
        shown.append(std::move(process));
    }
    extras_.processes = std::move(shown);
}

void ExtrasSource::readBackupInfo()
{
    onWork([this, reader = platform_.backup] {
        const std::optional<QByteArray> preferences = reader->preferences();
        const BackupInfo info = parseBackupInfo(preferences, reader->status());
        onMain([this, info] { applyBackup(info); });
    });
}

void ExtrasSource::applyBackup(const BackupInfo &info)
{
    extras_.backup = info;
}

} // namespace kest
