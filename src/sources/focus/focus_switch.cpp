/*
 * Switches focus modes by running named shortcuts, and generates a shortcut for import when it is
 * not installed. setFocus reads the modes and picks one on the caller's thread, then hands
 * runFocusShortcut to the background, where running the tool and polling may block. Only the
 * opening of a generated file goes back to the main thread. The prompt table is the state that
 * overlapping switches share, and it is guarded by a lock.
 */
#include "sources/focus/focus_switch.h"

#include "sources/focus/focus_shortcut_plist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <thread>

namespace kest {

// This text is both the key looked up among the installed shortcuts and the generated file's name.
// If the wording or the mode's name changes, a shortcut installed earlier is no longer found and a
// new import is offered.
QString focusShortcutName(bool on, const QString &modeName)
{
    return QStringLiteral("대시보드 집중 ") + (on ? QStringLiteral("켜기") : QStringLiteral("끄기"))
        + QStringLiteral(" - ") + modeName;
}

// The tool gets no default here, so the caller must supply it; the clock has its default in
// Environment.
std::shared_ptr<FocusSwitch> FocusSwitch::create(Environment env)
{
    if (env.tempDir.isEmpty())
        env.tempDir = QDir::tempPath();
    if (!env.sleep)
        env.sleep = [](std::chrono::milliseconds gap) { std::this_thread::sleep_for(gap); };
    if (!env.runInBackground)
        env.runInBackground = [](Task task) { QThreadPool::globalInstance()->start(std::move(task)); };
    if (!env.runOnMain)
        env.runOnMain = [](Task task) {
            // Without an application object there is no main event loop to deliver to, and the
            // task is dropped.
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
        };
    // std::make_shared cannot reach the private constructor. Shared ownership is required, because
    // setFocus calls shared_from_this().
    return std::shared_ptr<FocusSwitch>(new FocusSwitch(std::move(env)));
}

FocusSwitch::FocusSwitch(Environment environment) : m_env(std::move(environment)) {}

FocusReading FocusSwitch::modes() const
{
    if (m_env.databaseDir.isEmpty())
        return {}; // a platform without a focus database: nothing to look for
    return readFocusModes(m_env.databaseDir);
}

void FocusSwitch::setFocus(const std::optional<QString> &modeId)
{
    const FocusReading reading = modes();
    if (!reading.modes || reading.modes->isEmpty())
        return;
    // With no identifier given, the active mode is the one to turn off; if none is active, there
    // is nothing to do.
    const std::optional<QString> target = modeId ? modeId : reading.active;
    if (!target)
        return;
    const auto found = std::find_if(reading.modes->cbegin(), reading.modes->cend(),
                                    [&](const FocusMode &mode) { return mode.id == *target; });
    if (found == reading.modes->cend())
        return; // a mode that is on but not listed cannot be turned off
    const bool on = modeId.has_value();
    const QString name = focusShortcutName(on, found->name);
    // Copied because found points into reading, which is gone by the time the background task
    // runs.
    const FocusMode mode = *found;
    // Holding self keeps the switch alive until the task ends, even if its owner lets go during
    // the poll.
    m_env.runInBackground([self = shared_from_this(), name, mode, on] { self->runFocusShortcut(name, mode, on); });
}

QSet<QString> FocusSwitch::installedShortcutNames()
{
    // A listing that fails counts as an empty one, so the shortcut is then taken as not installed.
    const QString listing = m_env.tool->run({QStringLiteral("list")}).value_or(QString());
    const QStringList names = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(names.cbegin(), names.cend());
}

// Check and store happen under one lock, so two switches for the same name cannot both pass. After
// a prompt at 0 s, a call at 119 s is refused and one at 120 s is allowed.
bool FocusSwitch::shouldPromptImport(const QString &name, TimePoint now)
{
    const std::lock_guard<std::mutex> lock(m_promptLock);
    const auto last = m_promptTimes.constFind(name);
    if (last != m_promptTimes.cend() && now - *last < kPromptInterval)
        return false;
    // Stored before the shortcut is made, so a failed generation also waits its turn.
    m_promptTimes.insert(name, now);
    return true;
}

void FocusSwitch::runFocusShortcut(const QString &name, const FocusMode &mode, bool on)
{
    if (installedShortcutNames().contains(name)) {
        m_env.tool->run({QStringLiteral("run"), name});
        return;
    }
    if (!shouldPromptImport(name, m_env.now()))
        return;
    // This local pointer keeps the files on disk while the loop below polls; the queued open holds
    // its own.
    const std::shared_ptr<QTemporaryDir> folder = makeFocusShortcut(name, mode, on);
    if (!folder)
        return;
    m_env.tool->notify(QStringLiteral("단축어 앱에서 \"단축어 추가\"를 눌러 주세요"),
                       mode.name + QStringLiteral("을(를) ") + (on ? QStringLiteral("켜는") : QStringLiteral("끄는"))
                           + QStringLiteral(" 단축어예요. 한 번만 추가하면 다음부터는 바로 바뀌어요."),
                       QStringLiteral("focus-setup"));
    // 30 polls 2 s apart make 60 s of waiting. Each round sleeps first, since the user needs time
    // to add the shortcut, and the switch asked for is carried out as soon as the name appears.
    for (int poll = 0; poll < kPolls; ++poll) {
        m_env.sleep(kPollGap);
        if (installedShortcutNames().contains(name)) {
            m_env.tool->run({QStringLiteral("run"), name});
            return;
        }
    }
}

std::shared_ptr<QTemporaryDir> FocusSwitch::makeFocusShortcut(const QString &name, const FocusMode &mode, bool on)
{
    // The file is named after the shortcut; a mode name that is not a plain file name
    // would put it somewhere else.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return nullptr;
    const QByteArray workflow = focusShortcutWorkflow(mode, on);
    if (workflow.isEmpty())
        return nullptr;

    // A private folder per generation (mode 0700, random name), so overlapping switches
    // and other users cannot touch the files.
    auto folder = std::make_shared<QTemporaryDir>(m_env.tempDir + QStringLiteral("/kest-focus-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    const QString focusDir = folder->filePath(QStringLiteral("focus"));
    if (!QDir().mkdir(focusDir))
        return nullptr;
    QFile::setPermissions(focusDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString raw = focusDir + QStringLiteral("/raw.shortcut");
    const QString signedFile = focusDir + QLatin1Char('/') + name + QStringLiteral(".shortcut");

    // QSaveFile puts the file in place only on commit, so a short write leaves no raw file behind.
    // The commit must come before the signing step reads it.
    QSaveFile out(raw);
    if (!out.open(QIODevice::WriteOnly) || out.write(workflow) != workflow.size() || !out.commit())
        return nullptr;

    const std::optional<QString> signedOutput =
        m_env.tool->run({QStringLiteral("sign"), QStringLiteral("--mode"), QStringLiteral("anyone"),
                         QStringLiteral("--input"), raw, QStringLiteral("--output"), signedFile});
    // Output from the tool alone is not enough: the signed file must also exist before it is
    // opened.
    if (!signedOutput || !QFileInfo::exists(signedFile))
        return nullptr;

    // The folder is captured only to keep it alive: QTemporaryDir deletes its files with the last
    // owner, and the main thread may get here after the poll has ended.
    m_env.runOnMain([tool = m_env.tool, folder, signedFile] { tool->openForImport(signedFile); });
    return folder;
}

} // namespace kest
