#include "sources/extras/extras_source.h"

#include "platform/backup_reader.h"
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

// The extras that come from command-line tools, the backup service and one web request.
// Each blocking step runs on the worker and reads no field of the source.

namespace kest {

void ExtrasSource::runPing()
{
    if (platform_.pingTarget.isEmpty() || platform_.pingCommand.isEmpty())
        return;
    const QString program = platform_.pingCommand.first();
    const QStringList arguments = platform_.pingCommand.mid(1) << platform_.pingTarget;
    onWork([this, run = platform_.runTool, program, arguments] {
        const std::optional<double> milliseconds = parsePingTime(run(program, arguments).text);
        onMain([this, milliseconds] { applyPing(milliseconds); });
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
    QNetworkReply *reply = network_->get(QNetworkRequest(platform_.publicAddressURL));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // Neither the status nor an error matters: only a usable body does.
        applyPublicIP(publicAddressFrom(reply->readAll()));
    });
}

void ExtrasSource::applyPublicIP(const std::optional<QString> &address)
{
    if (address && extras_.net)
        extras_.net->ip = address;
}

void ExtrasSource::sampleProcesses()
{
    if (platform_.processCommand.isEmpty())
        return;
    const QString program = platform_.processCommand.first();
    const QStringList arguments = platform_.processCommand.mid(1);
    onWork([this, run = platform_.runTool, program, arguments] {
        const ToolOutput output = run(program, arguments);
        QList<ProcInfo> parsed = parseProcesses(output.text);
        onMain([this, parsed = std::move(parsed), pid = output.pid]() mutable {
            applyProcesses(std::move(parsed), pid);
        });
    });
}

void ExtrasSource::applyProcesses(QList<ProcInfo> parsed, qint64 listerPid)
{
    // The lister itself: its lifetime average is high, as it has only just started.
    parsed.removeIf([listerPid](const ProcInfo &process) { return listerPid > 0 && process.pid == listerPid; });
    if (parsed.size() > processesShown)
        parsed.resize(processesShown);
    for (ProcInfo &process : parsed) {
        const std::optional<QString> app = platform_.workspace->applicationOfProcess(process.pid);
        if (!app)
            continue;
        process.bundleID = app;
        if (std::optional<QString> name = platform_.workspace->applicationName(*app); name && !name->isEmpty())
            process.name = *name;
    }
    extras_.processes = std::move(parsed);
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
