#include "nas_rig.h"

#include "nas/task.h"

#include <QJsonArray>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

const QString refusedText = QStringLiteral("NAS 아이디나 비밀번호가 틀려요 (설정에서 다시 저장하면 다시 시도)");
const QString codeNeededText
    = QStringLiteral("2단계 인증 코드가 필요해요 — 설정 창에 휴대폰 인증 앱의 6자리 코드를 넣어 주세요");

// Runs a task of the monitor to its end on the event loop.
template<class T>
T await(Task<T> task)
{
    // Filled in by the coroutine through a reference, so this frame has to stay until the task is
    // done.
    std::optional<T> result;
    // The task is a parameter, which puts it in the coroutine's own frame. The captures are
    // reached through the lambda object instead, so the lambda needs a name: a temporary would be
    // gone by the time the coroutine resumes.
    auto body = [&](Task<T> t) -> Task<Done> {
        result.emplace(co_await t);
        co_return Done{};
    };
    // Keeps hold of the coroutine while the event loop runs below.
    Task<Done> runner = body(std::move(task));
    waitUntil([&] { return result.has_value(); }, std::chrono::seconds(30));
    return std::move(*result);
}

// GoogleTest builds a new fixture, and with it a new rig, for each test. A server that did not
// start ends the test in SetUp, before any expectation could fail in a misleading way.
struct NasClient : ::testing::Test {
    NasRig rig;
    void SetUp() override { ASSERT_TRUE(rig.dsm.running()); }
    // A configured monitor after its first refresh.
    NASSource &monitor(const QJsonObject &scenario = {})
    {
        rig.dsm.setScenario(scenario);
        // Settings made by the test itself are kept. This is how a test runs with another
        // password, or with none.
        if (!rig.preferences->contains(QString::fromLatin1(prefkey::nasHost)))
            rig.configure();
        NASSource &nas = rig.make();
        // The ASSERT macros return without a value, which a function returning a reference cannot
        // do, hence EXPECT.
        EXPECT_TRUE(rig.refreshed());
        EXPECT_TRUE(rig.keychainSettled());
        return nas;
    }
};

TEST_F(NasClient, PasswordLoginSendsTheFormInOrderAndThePasswordArrivesAsTyped)
{
    const QString password = QStringLiteral("a+b& c%=비번");
    // Has to come before monitor(), which would otherwise fill in the default settings.
    rig.configure(rig.dsm.address(), QStringLiteral("admin"), password);
    NASSource &nas = monitor({{QStringLiteral("password"), password}});
    ASSERT_TRUE(nas.sid().has_value());
    EXPECT_TRUE(nas.sid()->startsWith(QStringLiteral("TESTSID")));
    ASSERT_EQ(rig.dsm.forms().size(), 1);
    EXPECT_EQ(rig.dsm.forms().first().value(QStringLiteral("passwd")).toString(), password);
    // The order matters here, so the keys are taken from the raw log line; a QJsonObject would
    // return them sorted.
    EXPECT_EQ(rig.dsm.formKeys(0), QStringList({"api", "version", "method", "account", "passwd", "session", "format",
                                                "device_name"}));
    // The space at the end of the fragment is the one before "HTTP/1.1" in the request line, so it
    // also proves that no further parameter follows.
    EXPECT_EQ(rig.dsm.count(QStringLiteral("GET /webapi/query.cgi?api=SYNO.API.Info&version=1&method=query&query=SYNO.API.Auth ")), 1);
    for (const QString &line : rig.dsm.requests())
        EXPECT_FALSE(line.contains(QStringLiteral("passwd"))) << "the password travels only in the form body";
}

TEST_F(NasClient, TwoStepCodeIsAskedForGivenAndTheDeviceTokenThenReplacesIt)
{
    NASSource &nas = monitor({{QStringLiteral("twoStep"), true}});
    EXPECT_TRUE(nas.needsOTP());
    EXPECT_TRUE(nas.loginBlocked());
    EXPECT_EQ(nas.info()->error, codeNeededText);

    // Typed with spaces, the code must still reach the NAS as 123456.
    ASSERT_TRUE(rig.refreshAfter([&] { nas.submitOTP(QStringLiteral("12 34 56")); }));
    ASSERT_TRUE(rig.keychainSettled());
    EXPECT_FALSE(nas.needsOTP());
    // The code has been used, so it must not be kept for another login.
    EXPECT_FALSE(nas.pendingOTP().has_value());
    EXPECT_TRUE(nas.sid().has_value());
    ASSERT_EQ(rig.dsm.forms().size(), 2);
    const QJsonObject withCode = rig.dsm.forms().at(1);
    EXPECT_EQ(withCode.value(QStringLiteral("otp_code")).toString(), QStringLiteral("123456"));
    EXPECT_EQ(withCode.value(QStringLiteral("enable_device_token")).toString(), QStringLiteral("yes"));
    // No token was stored yet, so this login identifies itself by the code alone.
    EXPECT_FALSE(withCode.contains(QStringLiteral("device_id")));
    const QByteArray token = rig.secrets->value(QStringLiteral("nas-token"), QStringLiteral("did-admin"));
    EXPECT_TRUE(token.startsWith("DEVICE-TOKEN-"));

    // A later login carries the token and no code, and the NAS takes it.
    ASSERT_TRUE(rig.refreshAfter([&] { nas.save(rig.dsm.address(), QStringLiteral("admin"), QString()); }));
    ASSERT_EQ(rig.dsm.forms().size(), 3);
    EXPECT_EQ(rig.dsm.forms().at(2).value(QStringLiteral("device_id")).toString(), QString::fromUtf8(token));
    EXPECT_FALSE(rig.dsm.forms().at(2).contains(QStringLiteral("otp_code")));
    EXPECT_TRUE(nas.sid().has_value());
    // Another error may be present at this point; only the messages about the two-step code are
    // ruled out.
    EXPECT_FALSE(nas.info()->error.has_value() && nas.info()->error->startsWith(QStringLiteral("2단계")));
}

TEST_F(NasClient, RefusedLoginsGiveTheirTextsAndHandleTheDeviceToken)
{
    // One refused login: what the NAS answers, and what the monitor must show, ask for and keep
    // afterwards.
    struct Case {
        QJsonValue answer; // an error code, or a whole body
        QString text;
        bool needsOTP;
        bool keepsToken;
    };
    // Only 403 discards the stored token. 403 and 406 both ask for a code, while 404 reports a
    // wrong one without setting needsOTP. A refusal without a code is shown as 0, and a body that
    // is no object as an unreadable answer.
    const Case cases[] = {
        {400, refusedText, false, true},
        {403, codeNeededText, true, false},
        {404, QStringLiteral("2단계 인증 코드가 틀렸어요 — 새 코드를 넣어 주세요"), false, true},
        {406, codeNeededText, true, true},
        {407, QStringLiteral("NAS가 이 컴퓨터를 차단했어요 — DSM 제어판 → 보안 → 보호 → 허용/차단 목록에서 이 컴퓨터 주소를 풀어 주세요"), false, true},
        {401, QStringLiteral("NAS 로그인 실패 (401)"), false, true},
        {QStringLiteral("{\"success\":false}"), QStringLiteral("NAS 로그인 실패 (0)"), false, true},
        {QStringLiteral("[]"), QStringLiteral("NAS 응답을 읽지 못했어요"), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Stored again for each case, because the 403 case removes it and the cases after it also
        // expect it to be sent.
        rig.secrets->put(QStringLiteral("nas-token"), QStringLiteral("did-admin"), "OLD-TOKEN");
        // Text replaces the whole body of the login answer; a number is only the error code of a
        // refusal.
        const QJsonObject scenario = c.answer.isString()
            ? QJsonObject{{QStringLiteral("loginBody"), c.answer}}
            : QJsonObject{{QStringLiteral("refuseLogin"), c.answer}};
        NASSource &nas = monitor(scenario);
        EXPECT_EQ(nas.info()->error, c.text);
        EXPECT_TRUE(nas.loginBlocked()) << "every refusal waits for the user";
        EXPECT_EQ(nas.needsOTP(), c.needsOTP);
        EXPECT_EQ(rig.secrets->contains(QStringLiteral("nas-token"), QStringLiteral("did-admin")), c.keepsToken);
        // The server's log runs on through all cases, so the last form is the one of this case.
        EXPECT_EQ(rig.dsm.forms().constLast().value(QStringLiteral("device_id")).toString(), QStringLiteral("OLD-TOKEN"));
    }
}

TEST_F(NasClient, NoPasswordSendsNothingAndKeepsThePendingCode)
{
    rig.configure(rig.dsm.address(), QStringLiteral("admin"), std::nullopt);
    NASSource &nas = monitor();
    ASSERT_TRUE(rig.refreshAfter([&] { nas.submitOTP(QStringLiteral("654321")); }));
    EXPECT_EQ(nas.info()->error, QStringLiteral("트레이 메뉴에서 NAS 비밀번호를 넣어 주세요"));
    // The code stays pending, since no login has been sent that could have used it.
    EXPECT_EQ(nas.pendingOTP(), QStringLiteral("654321"));
    EXPECT_TRUE(rig.dsm.forms().isEmpty());
    EXPECT_TRUE(nas.loginBlocked());
}

// A keychain that does not answer (locked, or not yet started) is no missing password, which
// would stop the refreshes, and no missing device token, which would ask for a two-step code:
// nothing is sent, and the next refresh reads it again.
TEST_F(NasClient, AKeychainThatDoesNotAnswerPassesAndTheNextRefreshLogsIn)
{
    for (const QString failing : {QStringLiteral("nas-password"), QStringLiteral("nas-token")}) {
        SCOPED_TRACE(failing.toStdString());
        // Supplies unused secrets and preferences for each round, so that nothing stored in the
        // first one reaches the second. The fixture's server and its log carry on, which is why
        // the forms are counted from formsBefore.
        NasRig fresh;
        rig.secrets = fresh.secrets;
        rig.preferences = fresh.preferences;
        rig.configure();
        rig.secrets->put(QStringLiteral("nas-token"), QStringLiteral("did-admin"), "TRUSTED");
        rig.secrets->failReads({failing});
        const qsizetype formsBefore = rig.dsm.forms().size();
        // The server asks for a two-step code unless the login carries the token TRUSTED. If the
        // monitor took the silent keychain for a missing token and logged in anyway, needsOTP
        // would show it.
        NASSource &nas = monitor({{QStringLiteral("twoStep"), true}, {QStringLiteral("deviceTokens"), QJsonArray{QStringLiteral("TRUSTED")}}});
        EXPECT_EQ(nas.info()->error, QStringLiteral("키체인이 답하지 않아요 — 잠금이 풀리면 다음 새로 고침 때 다시 시도해요"));
        EXPECT_FALSE(nas.loginBlocked());
        EXPECT_FALSE(nas.needsOTP());
        EXPECT_EQ(rig.dsm.forms().size(), formsBefore) << "no login without the keychain's answer";

        // From here on the keychain answers, and a plain refresh has to be enough: the user does
        // nothing in between.
        rig.secrets->failReads({});
        ASSERT_TRUE(rig.refresh());
        EXPECT_TRUE(nas.sid().has_value());
        EXPECT_FALSE(nas.needsOTP());
        // The token that could not be read before was neither lost nor replaced.
        EXPECT_EQ(rig.dsm.forms().constLast().value(QStringLiteral("device_id")).toString(), QStringLiteral("TRUSTED"));
    }
}

TEST_F(NasClient, AnswersAreReadWhateverTheirHttpStatus)
{
    NASSource &nas = monitor({{QStringLiteral("statuses"), QJsonObject{{QStringLiteral("SYNO.Core.System.info"), 500}}},
                              {QStringLiteral("system"), QJsonObject{{QStringLiteral("model"), QStringLiteral("DS920+")}}},
                              {QStringLiteral("probeStatus"), 404}});
    EXPECT_EQ(nas.activeHost(), rig.dsm.address()) << "a 404 probe still answers";
    ASSERT_TRUE(nas.info().has_value());
    EXPECT_EQ(nas.info()->name, QStringLiteral("DS920+")) << "a 500 whose body is an object is an answer";
}

TEST_F(NasClient, CallHidesRefusalsExceptALostSession)
{
    NASSource &nas = monitor();
    ASSERT_TRUE(nas.sid().has_value());
    // Set only after the login, which therefore got a normal answer. Each body is chosen by API
    // and method, so "X.a" is what calling method a of X returns.
    rig.dsm.setScenario({{QStringLiteral("bodies"),
                          QJsonObject{{QStringLiteral("X.a"), QStringLiteral("{\"success\":false,\"error\":{\"code\":105}}")},
                                      {QStringLiteral("X.b"), QStringLiteral("{\"success\":false,\"error\":{\"code\":119}}")},
                                      {QStringLiteral("X.c"), QStringLiteral("{\"success\":true}")},
                                      {QStringLiteral("X.d"), QStringLiteral("{\"success\":1,\"data\":{\"k\":1}}")},
                                      {QStringLiteral("X.e"), QStringLiteral("not json")},
                                      {QStringLiteral("X.f"), QStringLiteral("[]")}}}});
    const auto callX = [&](const char *method) {
        return await(nas.call(QStringLiteral("X"), QString::fromLatin1(method), 1, QString()));
    };
    // Code 105 is hidden behind an empty object, whereas 119 means a lost session and comes back
    // as a failure. A success without data also gives an empty object, so callers cannot tell it
    // from a hidden refusal.
    EXPECT_EQ(*callX("a"), QJsonObject());
    EXPECT_EQ(callX("b").failure.text, QStringLiteral("NAS 로그인이 끊겼어요"));
    EXPECT_EQ(*callX("c"), QJsonObject());
    EXPECT_EQ(*callX("d"), QJsonObject()) << "success must be the value true";
    // Text that is not JSON is unreadable, while a JSON array parses and fails as an error
    // instead.
    EXPECT_EQ(callX("e").failure.kind, NASFailure::Kind::Unreadable);
    EXPECT_EQ(callX("f").failure.kind, NASFailure::Kind::Error);
    // Exactly one such request also shows that the refused call was not repeated.
    EXPECT_TRUE(rig.dsm.count(QStringLiteral("method=a&_sid=") + *nas.sid()) == 1);
}

// A NAS that trickles its answer or sends one without end holds no request longer than
// three idle time-outs, nor more than 4 MiB of it: either ends the request as a transport
// failure, which does not block. The probe waits only for the status.
TEST(NasBounds, AnswersThatTrickleOrNeverEndAreCutAsTransportFailures)
{
    // The two messages differ in their error number and wording, so a case also proves which of
    // the limits ended the request.
    const QString tooLong = QStringLiteral("NAS에 연결하지 못했어요 (QNetworkReply 5: 요청 시간이 초과됐어요)");
    const QString tooLarge = QStringLiteral("NAS에 연결하지 못했어요 (QNetworkReply 99: 네트워크 오류가 생겼어요)");
    struct Case {
        const char *request;
        const char *stream;
        QString error; // none: the refresh succeeds
    };
    // Both limits are tried on an ordinary call and on the login, which have time-outs of their
    // own. The probe succeeds against an endless body because it does not read it.
    const Case cases[] = {
        {"SYNO.Core.System.info", "trickle", tooLong},
        {"SYNO.Core.System.info", "endless", tooLarge},
        {"SYNO.API.Auth.login", "trickle", tooLong},
        {"SYNO.API.Auth.login", "endless", tooLarge},
        {"probe", "endless", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.request) + " " + c.stream);
        NasRig rig;
        ASSERT_TRUE(rig.dsm.running());
        // A trickle's bytes come every 50 ms, well within the idle time-out; an endless
        // body reaches the limit long before three of them. Its idle time-out is long: on a
        // loaded machine the stream once stood still for 5 s, and the time-out cut it first.
        const auto idle = std::chrono::milliseconds(QByteArray(c.stream) == "trickle" ? 500 : 30000);
        // With 500 ms, three time-outs end a trickle after 1.5 s, though its 50 ms gaps never let
        // the idle time-out fire. With 30 s the same limit is 90 s away, which leaves the size
        // limit to end an endless body.
        rig.timings.callTimeout = idle;
        rig.timings.loginTimeout = idle;
        rig.configure();
        rig.dsm.setScenario({{"streams", QJsonObject{{QString::fromLatin1(c.request), QString::fromLatin1(c.stream)}}}});
        NASSource &nas = rig.make();
        // Reported without an ASSERT, so the remaining cases still run.
        if (!rig.refreshed()) {
            ADD_FAILURE() << "the refresh never ended";
            continue;
        }
        // A refresh without an error compares as empty text, matching the empty expectation of the
        // probe case.
        EXPECT_EQ(nas.info()->error.value_or(QString()).toStdString(), c.error.toStdString());
        EXPECT_FALSE(nas.loginBlocked());
    }
}

TEST(NasProbe, CertificatesAreCheckedAndOnlyAnAnswerCounts)
{
    NasRig untrusting(true);
    ASSERT_TRUE(untrusting.dsm.running());
    NASSource &plain = untrusting.make();
    EXPECT_EQ(await(plain.probe(untrusting.dsm.httpsAddress())), NASSource::Probe::Silent)
        << "a certificate the system does not trust does not answer";
    // The same server answers over plain HTTP, so the silence above came from the certificate and
    // not from a server that was down.
    EXPECT_EQ(await(plain.probe(untrusting.dsm.address())), NASSource::Probe::Answers);
    // Nothing is expected to listen on port 1, so the connection is refused.
    EXPECT_EQ(await(plain.probe(QStringLiteral("127.0.0.1:1"))), NASSource::Probe::Silent);
    // A host name with a space cannot be contacted, and this too counts as silence.
    EXPECT_EQ(await(plain.probe(QStringLiteral("nas host"))), NASSource::Probe::Silent);

    // Set before the second source is made. The server is unchanged, so the trusted authority is
    // the only difference between the two results.
    untrusting.tls = untrusting.dsm.trustingTls();
    NASSource &trusting = untrusting.make();
    EXPECT_EQ(await(trusting.probe(untrusting.dsm.httpsAddress())), NASSource::Probe::Answers);
}

TEST(NasProbe, SilenceEndsAfterTheIdleTimeOut)
{
    // Accepts the connection and never answers: the one real wait of the suite (3 s).
    QTcpServer silent;
    // The system completes connections to a listening socket by itself, so the probe does connect
    // and then waits for an answer that never comes.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    NasRig rig;
    NASSource &nas = rig.make();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(await(nas.probe(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()))), NASSource::Probe::Silent);
    // The bound lies a full second below the expected 3 s, yet far above the time a refused local
    // connection takes.
    EXPECT_GE(clock.elapsed(), 2000) << "the idle time-out, not a refusal, ended it (coarse timers may fire a little early)";
}

} // namespace
