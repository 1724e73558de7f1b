// The hourly reminder on a fake clock and a fake notification service.
#include "app/hourlyreminder.h"
#include "platform/notificationcenter.h"
#include "settingsfile.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono;

namespace {

// Counts from 11 March 2024, 00:00 UTC; day 1 is the day after, so at(0, 0, 0, 1) is the midnight
// that ends the first day.
Instant at(int hour, int minute, int second = 0, int day = 0)
{
    return sys_days{2024y / March / 11} + days(day) + hours(hour) + minutes(minute) + seconds(second);
}

// A row for a task running since the given instant. The texts are the same for each task, so two
// rows differ only in id and start.
DayRow running(const QString &taskId, Instant since)
{
    DayRow row;
    row.id = taskId;
    row.taskId = taskId;
    row.texte = {std::nullopt, QStringLiteral("Nordwerk"), QStringLiteral("Website"), QStringLiteral("Relaunch")};
    row.runningSince = since;
    return row;
}

// One step of a scenario: the time, what is running, whether the reminder is switched on, and the
// number of hours the notification must name.
struct Check
{
    Instant at;
    std::optional<DayRow> running;
    bool on = true;
    qint64 sentHours = 0; // 0: nothing sent
};

// Answers inside the call itself, so any delay seen in a test comes from the reminder and not from
// the service. Setting error turns it into a service that fails.
class FakeCenter final : public NotificationCenter
{
public:
    void requestAuthorization(std::function<void(bool, const std::optional<QString> &)> done) override
    {
        // Permission is granted exactly when no error is set, and the error's text is passed
        // along.
        done(!error, error);
    }
    void readServerInfo(std::function<void(const ServerInfo &)> done) override
    {
        ServerInfo server;
        server.name = QStringLiteral("mock-notify");
        server.vendor = QStringLiteral("test vendor");
        server.version = QStringLiteral("1.0");
        server.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        server.error = error;
        done(server);
    }
    void add(const Request &request, std::function<void(const std::optional<QString> &)> done) override
    {
        // Recorded before the answer and even when an error follows, so the tests can count
        // attempts that were refused.
        requests << request;
        done(error);
    }
    void withdrawAll() override {}

    std::optional<QString> error;
    QList<Request> requests;
};

// Filled by the message handler, a plain function that cannot carry state of its own; init()
// empties it before each row.
QStringList logLines;

void collectLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Lines of other categories are dropped, so the tests can compare the complete list.
    if (QByteArrayView(context.category) != "zeitfalter.erinnerung")
        return;
    // Whatever is neither debug nor info is written as "warning", critical messages included.
    const char *level = type == QtDebugMsg ? "debug" : type == QtInfoMsg ? "info" : "warning";
    logLines << QString::fromLatin1(level) + QStringLiteral(": ") + message;
}

} // namespace

Q_DECLARE_METATYPE(QList<Check>)

class TestHourlyReminder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void checks_data();
    void checks();
    void message_data();
    void message();
    void checkLine_data();
    void checkLine();
    void delivery_data();
    void delivery();
    void permission_data();
    void permission();

private:
    QtMessageHandler m_previousHandler = nullptr;
    QTemporaryDir m_folder;
    std::unique_ptr<SettingsFile> m_preferences;
};

void TestHourlyReminder::initTestCase()
{
    // The line for each check is a debug message; the rule makes sure that it is logged whatever
    // the defaults are.
    QLoggingCategory::setFilterRules(QStringLiteral("zeitfalter.erinnerung.debug=true"));
    m_previousHandler = qInstallMessageHandler(collectLog);
}

void TestHourlyReminder::init()
{
    // Runs before every data row. The folder is shared by the whole class, so the stored values of
    // the row before have to be cleared.
    m_preferences = std::make_unique<SettingsFile>(m_folder.path());
    m_preferences->stored.clear();
    logLines.clear();
}

void TestHourlyReminder::cleanupTestCase()
{
    // Puts back the handler that initTestCase() replaced, so later output goes its usual way
    // again.
    qInstallMessageHandler(m_previousHandler);
}

void TestHourlyReminder::checks_data()
{
    QTest::addColumn<QList<Check>>("checks");
    const DayRow a9 = running(QStringLiteral("A"), at(9, 0));
    const DayRow b9 = running(QStringLiteral("B"), at(9, 0));

    // Started at 09:00: 09:59:59 is not yet a full hour, 10:00 makes one, and the checks up to
    // 10:59:45 still count one and stay silent. At 11:00 the second is due.
    QTest::newRow("once per full hour") << QList<Check>{{at(9, 59, 59), a9, true, 0}, {at(10, 0), a9, true, 1},
                                                        {at(10, 0, 15), a9, true, 0}, {at(10, 59, 45), a9, true, 0},
                                                        {at(11, 0), a9, true, 2},     {at(11, 0, 15), a9, true, 0}};
    // The new start counts, not the time worked before: from 09:51 the first hour is full at 10:51
    // and not at 10:50:45.
    QTest::newRow("stopped 09:50, started again 09:51")
        << QList<Check>{{at(9, 49, 45), a9, true, 0},
                        {at(9, 50), std::nullopt, true, 0},
                        {at(9, 51), running(QStringLiteral("A"), at(9, 51)), true, 0},
                        {at(10, 50, 45), running(QStringLiteral("A"), at(9, 51)), true, 0},
                        {at(10, 51), running(QStringLiteral("A"), at(9, 51)), true, 1}};
    // The hour that fills while the reminder is off is still noted. At 10:30 the count is still 1,
    // already known, so nothing is sent; 11:00 gives 2.
    QTest::newRow("switched on at 10:30: the first hour is never sent") << QList<Check>{{at(10, 0), a9, false, 0},
                                                                                        {at(10, 15), a9, false, 0},
                                                                                        {at(10, 30), a9, true, 0},
                                                                                        {at(10, 59, 45), a9, true, 0},
                                                                                        {at(11, 0), a9, true, 2}};
    // A start after the current time gives a negative duration, here minus one and minus three
    // hours, and must not be taken for a count.
    QTest::newRow("start in the future") << QList<Check>{{at(9, 0), running(QStringLiteral("A"), at(10, 0)), true, 0},
                                                         {at(9, 0), running(QStringLiteral("A"), at(12, 0)), true, 0}};
    // The same task goes on in an entry that starts at midnight. At 00:30 a full hour has passed
    // since 23:30, but only half an hour of the new entry, so the first notice comes at 01:00.
    QTest::newRow("through midnight counts from the new entry")
        << QList<Check>{{at(23, 59, 45), running(QStringLiteral("A"), at(23, 30)), true, 0},
                        {at(0, 0, 0, 1), running(QStringLiteral("A"), at(0, 0, 0, 1)), true, 0},
                        {at(0, 30, 0, 1), running(QStringLiteral("A"), at(0, 0, 0, 1)), true, 0},
                        {at(0, 59, 45, 1), running(QStringLiteral("A"), at(0, 0, 0, 1)), true, 0},
                        {at(1, 0, 0, 1), running(QStringLiteral("A"), at(0, 0, 0, 1)), true, 1}};
    // A first check has nothing to compare with, so the two full hours of 2 h 30 min are reported
    // at once. This differs from switching on late, where earlier checks had noted the hour.
    QTest::newRow("running 2 h 30 at launch")
        << QList<Check>{{at(9, 0), running(QStringLiteral("A"), at(6, 30)), true, 2}};
    // B has run for an hour as well. Although A was reported 15 seconds before with the same
    // count, B gets its own notice.
    QTest::newRow("another task counts afresh") << QList<Check>{{at(10, 0), a9, true, 1}, {at(10, 0, 15), b9, true, 1}};
    // From 09:00 to 13:30 are 4.5 hours, which gives 4. The hours 2 and 3 are not made up for.
    QTest::newRow("a jump over hours gives the current count")
        << QList<Check>{{at(10, 0), a9, true, 1}, {at(13, 30), a9, true, 4}};
    // B has run for only 15 seconds and must not replace what is remembered about A; otherwise A
    // would be reported a second time at 10:00:30.
    QTest::newRow("below one hour the memory stays")
        << QList<Check>{{at(10, 0), a9, true, 1},
                        {at(10, 0, 15), running(QStringLiteral("B"), at(10, 0)), true, 0},
                        {at(10, 0, 30), a9, true, 0}};
    // Unlike a task below one hour, a check with nothing running clears the memory, so the same
    // hour of A is reported again.
    QTest::newRow("no running task forgets")
        << QList<Check>{{at(10, 0), a9, true, 1}, {at(10, 0, 15), std::nullopt, true, 0}, {at(10, 0, 30), a9, true, 1}};
}

void TestHourlyReminder::checks()
{
    QFETCH(QList<Check>, checks);
    FakeCenter center;
    Instant now;
    // The clock reads now by reference, so the loop moves the time without building a new
    // reminder. What it remembers between checks is what the rows test.
    HourlyReminder reminder(center, m_preferences->settings, [&now] { return now; });
    for (const Check &check : checks) {
        now = check.at;
        // Written to the store between checks, so the reminder has to read the switch anew each
        // time.
        m_preferences->stored.setValue(QStringLiteral("erinnerungStuendlich"), check.on);
        const qsizetype before = center.requests.size();
        reminder.check(check.running);
        if (check.sentHours == 0) {
            QCOMPARE(center.requests.size(), before);
            continue;
        }
        // Exactly one more: a jump over several hours may not send several.
        QCOMPARE(center.requests.size(), before + 1);
        // Only the number of hours matters here; the wording itself is checked by message(). A
        // step with hours sent always has a running row, so the dereference holds.
        QCOMPARE(center.requests.last().body, HourlyReminder::message(*check.running, check.sentHours).body);
        QCOMPARE(center.requests.last().identifier, QStringLiteral("stuendliche-erinnerung"));
    }
}

void TestHourlyReminder::message_data()
{
    QTest::addColumn<QString>("kunde");
    QTest::addColumn<QString>("projekt");
    QTest::addColumn<QString>("aufgabe");
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<QString>("body");
    QTest::newRow("K P A") << "K"
                           << "P"
                           << "A" << qint64(1) << "Seit 1 Stunde läuft: K · P – A";
    // An empty part takes its separator with it, so nothing trails after the project.
    QTest::newRow("K P") << "K"
                         << "P"
                         << "" << qint64(1) << "Seit 1 Stunde läuft: K · P";
    // Without a project the task follows the customer after " · "; the dash appears only between
    // project and task.
    QTest::newRow("K A") << "K"
                         << ""
                         << "A" << qint64(1) << "Seit 1 Stunde läuft: K · A";
    QTest::newRow("P A") << ""
                         << "P"
                         << "A" << qint64(1) << "Seit 1 Stunde läuft: P – A";
    QTest::newRow("P") << ""
                       << "P"
                       << "" << qint64(1) << "Seit 1 Stunde läuft: P";
    QTest::newRow("A") << ""
                       << ""
                       << "A" << qint64(1) << "Seit 1 Stunde läuft: A";
    // A single blank counts as text and keeps its separators, so the parts are tested for being
    // empty and are not trimmed.
    QTest::newRow("blanks are not empty") << " "
                                          << "P"
                                          << " " << qint64(1) << "Seit 1 Stunde läuft:   · P –  ";
    // From two hours on the plural "Stunden" is used; the rows above have "Stunde" for one.
    QTest::newRow("example") << "Nordwerk"
                             << "Website"
                             << "Relaunch" << qint64(2) << "Seit 2 Stunden läuft: Nordwerk · Website – Relaunch";
    QTest::newRow("many hours") << ""
                                << ""
                                << "A" << qint64(12) << "Seit 12 Stunden läuft: A";
}

void TestHourlyReminder::message()
{
    QFETCH(QString, kunde);
    QFETCH(QString, projekt);
    QFETCH(QString, aufgabe);
    QFETCH(qint64, hours);
    QFETCH(QString, body);
    DayRow row = running(QStringLiteral("A"), at(9, 0));
    row.texte = {std::nullopt, kunde, projekt, aufgabe};
    const HourlyReminder::Message text = HourlyReminder::message(row, hours);
    QCOMPARE(text.title, QStringLiteral("Noch im richtigen Projekt?"));
    QCOMPARE(text.body, body);
}

void TestHourlyReminder::checkLine_data()
{
    QTest::addColumn<std::optional<DayRow>>("row");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("line");
    // Only the project is emptied, so the line has to fall back to the task text "Relaunch".
    DayRow noProject = running(QStringLiteral("A"), at(9, 30));
    noProject.texte.projekt.clear();
    QTest::newRow("nothing runs") << std::optional<DayRow>() << false << "debug: Prüfung: läuft –, an false";
    QTest::newRow("the project") << std::optional(running(QStringLiteral("A"), at(9, 30))) << true
                                 << "debug: Prüfung: läuft Website, an true";
    QTest::newRow("no project: the task text")
        << std::optional(noProject) << true << "debug: Prüfung: läuft Relaunch, an true";
}

void TestHourlyReminder::checkLine()
{
    QFETCH(std::optional<DayRow>, row);
    QFETCH(bool, on);
    QFETCH(QString, line);
    m_preferences->stored.setValue(QStringLiteral("erinnerungStuendlich"), on);
    FakeCenter center;
    // At 10:00 a task running since 09:30 has no full hour, so nothing is sent and the line of the
    // check is the only one logged.
    HourlyReminder reminder(center, m_preferences->settings, [] { return at(10, 0); });
    reminder.check(row);
    QCOMPARE(logLines, QStringList{line});
}

void TestHourlyReminder::delivery_data()
{
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<QStringList>("log");
    // The service is asked who it is first, so its line precedes the result of the delivery. With
    // an error both lines carry the reason.
    QTest::newRow("accepted") << std::optional<QString>()
                              << QStringList{"info: Senden: Dienst mock-notify 1.0 (test vendor), Fähigkeiten body, "
                                             "actions",
                                             "info: Mitteilung übergeben (1 h)"};
    QTest::newRow("refused") << std::optional<QString>("Kein Dienst")
                             << QStringList{"info: Senden: kein Mitteilungsdienst (Kein Dienst)",
                                            "warning: Mitteilung fehlgeschlagen: Kein Dienst"};
}

void TestHourlyReminder::delivery()
{
    QFETCH(std::optional<QString>, error);
    QFETCH(QStringList, log);
    m_preferences->stored.setValue(QStringLiteral("erinnerungStuendlich"), true);
    FakeCenter center;
    center.error = error;
    Instant now = at(10, 0);
    HourlyReminder reminder(center, m_preferences->settings, [&now] { return now; });
    const DayRow row = running(QStringLiteral("A"), at(9, 0));
    reminder.check(row);
    // The first line is the one for the check itself, which checkLine() covers.
    QCOMPARE(logLines.mid(1), log);
    // Holds for the refused row too, since the fake records a request before it answers.
    QCOMPARE(center.requests.size(), 1);
    QCOMPARE(center.requests[0].title, QStringLiteral("Noch im richtigen Projekt?"));
    QCOMPARE(center.requests[0].body, QStringLiteral("Seit 1 Stunde läuft: Nordwerk · Website – Relaunch"));

    // The same hour is not tried again, delivered or not.
    now = at(10, 0, 15);
    reminder.check(row);
    QCOMPARE(center.requests.size(), 1);
}

void TestHourlyReminder::permission_data()
{
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("line");
    // The blank at the end belongs to the line: the error text follows it and is empty here.
    QTest::newRow("a server answers") << std::optional<QString>() << true << "info: Erlaubnis angefragt: true ";
    QTest::newRow("no server") << std::optional<QString>("Kein Dienst") << false
                               << "info: Erlaubnis angefragt: false Kein Dienst";
}

void TestHourlyReminder::permission()
{
    QFETCH(std::optional<QString>, error);
    QFETCH(bool, granted);
    QFETCH(QString, line);
    FakeCenter center;
    center.error = error;
    HourlyReminder reminder(center, m_preferences->settings);
    QList<bool> answers;
    reminder.requestPermission([&answers](bool answer) { answers << answer; });
    // The fake has already answered within the call, so an answer here would mean that the
    // completion ran directly. QTRY_COMPARE then turns the event loop, which delivers it.
    QVERIFY2(answers.isEmpty(), "the completion is queued, also when the answer is at hand");
    QTRY_COMPARE(answers, QList<bool>{granted});
    QCOMPARE(logLines, QStringList{line});
}

// Runs on a QCoreApplication, so no display is needed, yet there is an event loop for the queued
// completion.
QTEST_GUILESS_MAIN(TestHourlyReminder)
#include "tst_hourlyreminder.moc"
