/*
 * Gives each setup step its identity, its texts, its grant test and its request. The wizard's
 * model polls isGranted, while the view's action button calls perform; the two are not linked
 * directly, so a request's outcome is noticed only when a later poll sees the grant. Most of the
 * work is passed on to the permission gates and the server held in the environment.
 */
#include "app/setup/setup_step.h"

#include "server/bookmarks/settings_pane.h"
#include "app/setup/permission_gates.h"
#include "app/setup/setup_environment.h"
#include "server/server.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <thread>

namespace kest {

namespace {

// Indexed by stepIndex, so the order must match the SetupStep cases; a step inserted in the enum
// alone would shift the names after it.
constexpr const char *rawValues[] = {"connect", "calendar", "accessibility", "music", "location", "disk"};

} // namespace

QString rawValue(SetupStep step)
{
    return QString::fromLatin1(rawValues[stepIndex(step)]);
}

std::optional<SetupStep> setupStepFromRawValue(QStringView raw)
{
    // The comparison is exact and case-sensitive: "disk" gives SetupStep::disk, while "Disk" or an
    // empty text gives nullopt.
    for (SetupStep step : allSetupSteps)
        if (raw == QLatin1String(rawValues[stepIndex(step)]))
            return step;
    return std::nullopt;
}

QString stepTitle(SetupStep step)
{
    switch (step) {
    case SetupStep::connect: return QCoreApplication::translate("Setup", "아이패드와 연결하기");
    case SetupStep::calendar: return QCoreApplication::translate("Setup", "캘린더");
    case SetupStep::accessibility: return QCoreApplication::translate("Setup", "손쉬운 사용");
    case SetupStep::music: return QCoreApplication::translate("Setup", "음악 조작");
    case SetupStep::location: return QCoreApplication::translate("Setup", "위치");
    case SetupStep::disk: return QCoreApplication::translate("Setup", "전체 디스크 접근");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new step lacks its case.
    return {};
}

QString stepDetail(SetupStep step)
{
    switch (step) {
    case SetupStep::connect:
        return QCoreApplication::translate("Setup", "아이패드에서 %1 앱을 열면 화면 가운데에 연결 코드 8글자가 보여요. 그 코드를 아래에 넣어 주세요. "
                  "컴퓨터와 아이패드는 같은 와이파이에 있어야 해요.")
            .arg(tabletAppName());
    case SetupStep::calendar: return QCoreApplication::translate("Setup", "아이패드의 일정 위젯에 오늘 일정을 보여 줘요.");
    case SetupStep::accessibility:
        return QCoreApplication::translate("Setup", "파이널 컷 같은 편집 앱의 내보내기 진행률을 보여 줘요. 영상 편집을 하지 않으면 건너뛰어도 돼요.");
    case SetupStep::music:
        return QCoreApplication::translate("Setup", "아이패드의 음악 페이지와 재생·다음 곡 버튼에 필요해요. 음악 앱이 열리고, 컴퓨터가 허용할지 물어봐요. "
                  "Spotify와 Chrome은 처음 쓸 때 따로 물어봐요.");
    case SetupStep::location: return QCoreApplication::translate("Setup", "조작 줄에 주변 Wi-Fi 이름을 보여 줘요. 컴퓨터는 Wi-Fi 이름을 위치 정보로 취급해요.");
    case SetupStep::disk:
        return QCoreApplication::translate("Setup", "마지막 단계예요. 브라우저 즐겨찾기 줄과 집중 모드 목록에 필요해요. 허용하면 컴퓨터가 이 앱을 한 번 껐다 켜요.");
    }
    return {};
}

QString stepActionTitle(SetupStep step)
{
    switch (step) {
    case SetupStep::connect: return QCoreApplication::translate("Setup", "연결");
    case SetupStep::calendar: return QCoreApplication::translate("Setup", "캘린더 허용하기");
    case SetupStep::accessibility: return QCoreApplication::translate("Setup", "허용 창 열기");
    case SetupStep::music: return QCoreApplication::translate("Setup", "음악 앱 열고 허용하기");
    case SetupStep::location: return QCoreApplication::translate("Setup", "위치 허용하기");
    case SetupStep::disk: return QCoreApplication::translate("Setup", "시스템 설정 열기");
    }
    return {};
}

bool isGranted(SetupStep step, const SetupEnvironment &env)
{
    switch (step) {
    case SetupStep::connect: {
        // Asked first, so that the launch pairing is fixed before a code typed here counts.
        const bool pairedAtLaunch = env.launchPairing->wasPaired(env.server);
        // With no key at launch, the step counts as done only while a client is connected, so it
        // can become undone again. With a key at launch it stays done even at zero clients.
        return env.server.clients() > 0 || pairedAtLaunch;
    }
    case SetupStep::calendar: return env.gates->calendarGranted();
    case SetupStep::accessibility: return env.gates->accessibilityTrusted();
    case SetupStep::music: return env.gates->musicAutomationAllowed();
    case SetupStep::location: return env.gates->locationAuthorized();
    case SetupStep::disk: return env.gates->diskAccessGranted();
    }
    return false;
}

void perform(SetupStep step, const SetupEnvironment &env)
{
    switch (step) {
    case SetupStep::connect: return;
    case SetupStep::calendar: env.server.startCalendar(true); return;
    case SetupStep::accessibility: env.gates->promptAccessibility(); return;
    case SetupStep::music: {
        // An environment built without workers falls back to the global pool. The lambda copies
        // the shared pointer to the gates, which keeps them alive even if the wizard and its
        // environment are destroyed during the wait.
        QThreadPool *pool = env.workers ? env.workers : QThreadPool::globalInstance();
        // The wait for the player takes seconds: a worker runs it, holding only the gates.
        pool->start([gates = env.gates] {
            // This sleep holds the worker thread, for up to 20 x 500 ms when the player never
            // starts.
            requestMusicAutomation(*gates, [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); });
        });
        return;
    }
    case SetupStep::location: env.gates->requestLocation(); return;
    case SetupStep::disk:
        // The platform may leave this function empty, and calling an empty std::function throws;
        // the button then does nothing.
        if (env.server.platform().openSettingsPane)
            env.server.platform().openSettingsPane(fullDiskAccessPane());
        return;
    }
}

} // namespace kest
