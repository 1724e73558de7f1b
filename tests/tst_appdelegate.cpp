#include "app/appdelegate.h"
#include "store/daystore.h"
#include "store/preferences.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

const QByteArray twoProjects = "bezeichnung;kunde;auftragsnr;x\r\n"
                               "Neubau Halle;M\xC3\xBCller GmbH;P12345678;x\r\n"
                               "Umbau;Schmidt;P00000002;y\r\n";

} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void launchImportsIntoTheDataFolder();
    void importStatus_data();
    void importStatus();
    void unopenableDatabaseAlertsAndStops();
    void reimportWithMissingFileAlerts();
    void quitWritesTheHeartbeat();
    void secondLaunchHandsOverAndExits();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_alerts;
};

void TestAppDelegate::init()
{
    sharedDefaults().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("ZEITFALTER_DATA_DIR", m_dir->path().toUtf8());
    m_alerts.clear();
}

void TestAppDelegate::cleanup()
{
    qunsetenv("ZEITFALTER_DATA_DIR");
    m_dir.reset();
}

void TestAppDelegate::launchImportsIntoTheDataFolder()
{
    writeFile(m_dir->filePath(QStringLiteral("Projekte.txt")), twoProjects);
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("zeitfalter.sqlite"))));
    QCOMPARE(delegate.store()->projects().size(), 2);
    QCOMPARE(AppDelegate::projectFolder(), m_dir->path());
    QVERIFY(delegate.hasHotKey());
}

void TestAppDelegate::importStatus_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("status");
    QTest::newRow("loaded") << twoProjects << true << "2 Projekte geladen · Kunde, Auftragsnr., Projektname";
    QTest::newRow("missing keeps the stored ones")
        << QByteArray() << false << "Projekte.txt nicht gefunden – es bleibt beim letzten Stand (2 Projekte)";
    QTest::newRow("unreadable keeps the stored ones") << QByteArray("Bau;Kunde;P00000001;\xFF\r\n") << true
                                                      << "Projekte.txt konnte nicht gelesen werden (2 Projekte)";
}

void TestAppDelegate::importStatus()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, present);
    QFETCH(QString, status);
    const QString path = m_dir->filePath(QStringLiteral("Projekte.txt"));
    writeFile(path, twoProjects);
    {
        AppDelegate first;
        QVERIFY(first.launch());
    }
    QFile::remove(path);
    if (present)
        writeFile(path, file);
    AppDelegate delegate;
    delegate.setAlert([this](const QString &message, const QString &) { m_alerts << message; });
    QVERIFY(delegate.launch());
    QCOMPARE(delegate.importStatus(), status);
    QVERIFY(m_alerts.isEmpty());
}

void TestAppDelegate::unopenableDatabaseAlertsAndStops()
{
    // A data folder below a regular file cannot be made, also not by root.
    writeFile(m_dir->filePath(QStringLiteral("datei")), "x");
    qputenv("ZEITFALTER_DATA_DIR", m_dir->filePath(QStringLiteral("datei/Zeitfalter")).toUtf8());
    QString informative;
    AppDelegate delegate;
    delegate.setAlert([&](const QString &message, const QString &text) {
        m_alerts << message;
        informative = text;
    });
    QVERIFY(!delegate.launch());
    QCOMPARE(m_alerts, QStringList{QStringLiteral("Datenbank konnte nicht geöffnet werden")});
    QVERIFY2(informative.contains(QStringLiteral("datei/Zeitfalter")), qPrintable(informative));
    QCOMPARE(delegate.store(), nullptr);
    delegate.willTerminate(); // nothing to write, no crash
}

void TestAppDelegate::reimportWithMissingFileAlerts()
{
    writeFile(m_dir->filePath(QStringLiteral("Projekte.txt")), twoProjects);
    QString informative;
    AppDelegate delegate;
    delegate.setAlert([&](const QString &message, const QString &text) {
        m_alerts << message;
        informative = text;
    });
    QVERIFY(delegate.launch());
    QFile::remove(m_dir->filePath(QStringLiteral("Projekte.txt")));
    delegate.reimportProjects();
    QCOMPARE(m_alerts, QStringList{QStringLiteral("Projektliste nicht gefunden")});
    QCOMPARE(informative, QStringLiteral("Erwartet: ") + m_dir->filePath(QStringLiteral("Projekte.txt")) +
                              QStringLiteral(". Es bleibt beim letzten Stand (2 Projekte)."));
    QCOMPARE(delegate.store()->projects().size(), 2);
}

void TestAppDelegate::quitWritesTheHeartbeat()
{
    AppDelegate delegate;
    QVERIFY(delegate.launch());
    DayStore &store = *delegate.store();
    const auto task = store.addTask(Texte{std::nullopt, QStringLiteral("Kunde"), {}, QStringLiteral("Arbeit")}, {});
    QVERIFY(task);
    store.start(task->id);
    const Instant before = systemNow();
    delegate.willTerminate();
    const auto heartbeat = store.db().read([](SQLite::Database &db) {
        SQLite::Statement query(db, "SELECT heartbeat FROM timeEntry WHERE ende IS NULL");
        query.executeStep();
        return QString::fromStdString(query.getColumn(0).getString());
    });
    QVERIFY(heartbeat >= storedInstant(before));
}

void TestAppDelegate::secondLaunchHandsOverAndExits()
{
    const QString binary = qEnvironmentVariable("ZEITFALTER_BINARY");
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(binary, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("de.zeitfalter.Zeitfalter")),
        10000);
    QProcess second;
    second.start(binary, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
}

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
