// Types an address, a user name and a password into the NAS window and presses "저장",
// against the session's real Secret Service and a private configuration folder:
//   nas_save_probe <configuration root, as $XDG_CONFIG_HOME> <host> <user> <password>
// Exit status 0 when the window emptied its password field after saving.

#include "app/nas_settings.h"
#include "nas/nas_source.h"
#include "platform/keychain.h"
#include "platform/linux/ini_preferences.h"
#include "platform/linux/libsecret_store.h"
#include "platform/notifier.h"
#include "platform/system_log.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

class StderrLog final : public kest::SystemLog {
public:
    void write(const QString &line) override { std::fprintf(stderr, "%s\n", qPrintable(line)); }
};

class SilentNotifier final : public kest::Notifier {
public:
    void requestAuthorization(std::function<void(bool)> answer) override { answer(false); }
    void post(const kest::Notice &, std::function<void(bool)> done) override { done(false); }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "nas_save_probe <config folder> <host> <user> <password>\n");
        return 2;
    }
    auto preferences = std::make_shared<kest::IniPreferences>(args[1], QStringLiteral("helper"));
    auto secrets = std::make_shared<kest::LibsecretStore>(QString::fromLatin1(kest::Keychain::service));
    auto log = std::make_shared<StderrLog>();
    kest::NASSetup setup{preferences, secrets, log, std::make_shared<SilentNotifier>()};
    kest::NASSource nas(setup);
    kest::NASSettings view(nas, [] {});
    view.show();
    view.findChild<QLineEdit *>(QStringLiteral("host"))->setText(args[2]);
    view.findChild<QLineEdit *>(QStringLiteral("user"))->setText(args[3]);
    auto *password = view.findChild<QLineEdit *>(QStringLiteral("password"));
    password->setText(args[4]);
    view.findChild<QPushButton *>(QStringLiteral("save"))->click();
    // The monitor, destroyed last, runs its keychain calls still waiting (the save) first.
    return password->text().isEmpty() ? 0 : 1;
}
