/*
 * Runs an ExportController against a real DayStore and a SQLite database in a temporary folder,
 * with scripted answers in place of dialogs. Each test starts from a fresh fixture whose clock
 * stands at 7 March 2025, 17:00. Tests book time through the store, set the answers, start an
 * export, then compare the recorded questions, failures and file bytes. Together they pin the
 * order of an export: range, read, save question, write. Answers must be set before the export
 * call, because the dialogs return them at once.
 */
#include "app/exportcontroller.h"
#include "bench/followingclock.h"
#include "settingsfile.h"
#include "store/appdatabase.h"
#include "store/csvexport.h"
#include "store/dayformatter.h"
#include "store/daystore.h"

#include <SQLiteCpp/Database.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

using namespace std::chrono;

namespace {

// Answers the export's questions as a test says, and records what was asked.
class ScriptedDialogs final : public ExportDialogs
{
public:
    std::optional<std::pair<QDate, QDate>> range;
    std::optional<QString> saveAs;
    std::pair<QDate, QDate> proposedRange;
    QString askedFolder, askedName, askedMessage;
    bool saveAsked = false;
    QStringList failures;

    std::optional<std::pair<QDate, QDate>> askRange(QDate start, QDate end) override
    {
        proposedRange = {start, end};
        return range;
    }
    std::optional<QString> askSaveFile(const QString &folder, const QString &name, const QString &message) override
    {
        saveAsked = true;
        askedFolder = folder;
        askedName = name;
        askedMessage = message;
        return saveAs;
    }
    void showFailure(const QString &description) override { failures << description; }
};

// Adds elapsed time to the start of the day, so the result matches the wall clock only on days
// without a daylight saving change, as on the March days used here.
Instant localTime(int y, int m, int d, int hh, int mm)
{
    return dayFormatter::startOfDay(QDate(y, m, d)) + hours(hh) + minutes(mm);
}

} // namespace

class TestExportController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void exportsTodayByteForByte();
    void range_data();
    void range();
    void cancelledRangeReadsNothing();
    void emptyRangeStillOffersTheFile();
    void failedWriteKeepsTheEarlierFile();
    void failedWriteNamesFileAndCause_data();
    void failedWriteNamesFileAndCause();
    void failedReadNamesTheDatabase();
    void createsTheProjectFolder();

private:
    void book(int day, int fromHour, int toHour, const QString &kunde);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsFile> m_preferences;
    // The store reads this through a callback, so assigning to it moves the store's clock.
    Instant m_now;
    std::unique_ptr<DayStore> m_store;
    // Not owned: the exporter holds the dialogs, so this pointer is valid only between init() and
    // cleanup().
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<ExportController> m_exporter;
    QString m_folder;
};

void TestExportController::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_preferences = std::make_unique<SettingsFile>(m_dir->path());
    // Neither level of this path exists yet, which lets tests tell whether an export created it.
    m_folder = m_dir->filePath(QStringLiteral("Projekte/Export"));
    m_now = localTime(2025, 3, 7, 17, 0);
    m_store = std::make_unique<DayStore>(std::make_unique<AppDatabase>(m_dir->path()), m_preferences->settings,
                                         [this] { return m_now; }, following(m_now));
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The pointer has to be taken before the move below empties the unique_ptr.
    m_dialogs = dialogs.get();
    m_exporter = std::make_unique<ExportController>(
        *m_store, m_preferences->settings, [this] { return m_folder; }, std::move(dialogs));
}

void TestExportController::cleanup()
{
    // Reverse order of construction: the exporter was given the store by reference, and the
    // database lives in the directory that goes last.
    m_exporter.reset();
    m_store.reset();
    m_preferences.reset();
    m_dir.reset();
}

// Books one finished entry in March 2025 by moving the clock to the start and then the stop. The
// extra ten minutes make the duration uneven, so rounding shows: 8 to 10 gives 08:00 to 10:10,
// exported as 02:10 and rounded to 02:30. The semicolon and quotes in the note force CSV quoting.
void TestExportController::book(int day, int fromHour, int toHour, const QString &kunde)
{
    const Instant saved = m_now;
    const auto task = m_store->addTask(
        Texte{QStringLiteral("P00000001"), kunde, QStringLiteral("Bau"), QStringLiteral("Pläne; \"final\"")},
        std::nullopt);
    QVERIFY(task);
    m_now = localTime(2025, 3, day, fromHour, 0);
    m_store->start(task->id);
    m_now = localTime(2025, 3, day, toHour, 10);
    m_store->stop();
    // Without this, "today" would be the booked day for the export that follows.
    m_now = saved;
}

void TestExportController::exportsTodayByteForByte()
{
    book(7, 8, 10, QStringLiteral("Müller"));
    m_dialogs->saveAs = m_dir->filePath(QStringLiteral("heute.csv"));
    m_exporter->exportToday();
    QCOMPARE(m_dialogs->askedName, QStringLiteral("Zeiten-2025-03-07.csv"));
    QCOMPARE(m_dialogs->askedMessage, QString());
    QFile file(*m_dialogs->saveAs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The byte order mark is a literal of its own because the D and a of "Datum" are hex digits
    // and would be swallowed by the preceding escape. Inside the quoted note, each quote is
    // doubled.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Datum;Kunde;Auftragsnr.;Projekt;Notiz;Ist-Zeit;gerundete Zeit\r\n"
        "07.03.2025;M\xC3\xBCller;P00000001;Bau;\"Pl\xC3\xA4ne; \"\"final\"\"\";02:10;02:30\r\n";
    QCOMPARE(file.readAll(), expected);
    QVERIFY(m_dialogs->failures.isEmpty());
}

void TestExportController::range_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("name");
    QTest::newRow("forwards") << QDate(2025, 3, 2) << QDate(2025, 3, 10) << "Zeiten-2025-03-02_2025-03-10.csv";
    QTest::newRow("backwards is swapped")
        << QDate(2025, 3, 10) << QDate(2025, 3, 2) << "Zeiten-2025-03-02_2025-03-10.csv";
    QTest::newRow("one day has no underscore") << QDate(2025, 3, 7) << QDate(2025, 3, 7) << "Zeiten-2025-03-07.csv";
}

void TestExportController::range()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, name);
    book(3, 9, 10, QStringLiteral("Früh"));
    book(7, 9, 10, QStringLiteral("Spät"));
    m_dialogs->range = std::pair{start, end};
    m_dialogs->saveAs = m_dir->filePath(name);
    m_exporter->exportRange();
    // The proposal runs from the first of the month to today, whatever range the user then picks.
    QCOMPARE(m_dialogs->proposedRange, (std::pair{QDate(2025, 3, 1), QDate(2025, 3, 7)}));
    QCOMPARE(m_dialogs->askedName, name);
    QFile file(*m_dialogs->saveAs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QCOMPARE(text.contains("Spät"), start == end ? true : end >= QDate(2025, 3, 7) || start >= QDate(2025, 3, 7));
    // One line end belongs to the header. The single day 7 March adds one entry, giving 2; 2 to 10
    // March covers both bookings, giving 3.
    QCOMPARE(text.count("\r\n"), start == end ? 2 : 3);
}

void TestExportController::cancelledRangeReadsNothing()
{
    m_dialogs->range = std::nullopt;
    m_exporter->exportRange();
    QVERIFY(!m_dialogs->saveAsked);
    // The project folder is absent too, so cancelling the range ends the export before it prepares
    // a place to save.
    QVERIFY(!QFile::exists(m_folder));
}

// With nothing booked, the save question carries a warning, yet accepting it still writes the byte
// order mark and header.
void TestExportController::emptyRangeStillOffersTheFile()
{
    m_dialogs->saveAs = m_dir->filePath(QStringLiteral("leer.csv"));
    m_exporter->exportToday();
    QCOMPARE(m_dialogs->askedMessage,
             QStringLiteral("Im gewählten Zeitraum ist keine Zeit erfasst. Die Datei enthält nur die Kopfzeile."));
    QFile file(*m_dialogs->saveAs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                        "Datum;Kunde;Auftragsnr.;Projekt;Notiz;Ist-Zeit;gerundete Zeit\r\n"));
}

void TestExportController::failedWriteKeepsTheEarlierFile()
{
    book(7, 8, 10, QStringLiteral("Müller"));
    // A path below a regular file cannot be written, also not by root.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QFile earlier(blocker);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    m_dialogs->saveAs = blocker + QStringLiteral("/Zeiten.csv");
    m_exporter->exportToday();
    QCOMPARE(m_dialogs->failures.size(), 1);
    QVERIFY(!m_dialogs->failures.constFirst().isEmpty());
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    // Lists every regular file in the directory, sorted by name, so a temporary file left by the
    // failed write would break the comparison.
    const QStringList leftovers = QDir(m_dir->path()).entryList(QDir::Files);
    QCOMPARE(leftovers, QStringList{QStringLiteral("blocker")} + QStringList{QStringLiteral("zeitfalter.sqlite")});
}

void TestExportController::failedWriteNamesFileAndCause_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("cause");
    QTest::newRow("below a regular file") << "file"
                                          << "Ein Teil des Pfades ist kein Ordner";
    QTest::newRow("full disk") << "full"
                               << "Der Datenträger ist voll";
}

void TestExportController::failedWriteNamesFileAndCause()
{
    QFETCH(QString, setup);
    QFETCH(QString, cause);
    book(7, 8, 10, QStringLiteral("Müller"));
    const QString folder = m_dir->filePath(QStringLiteral("ziel"));
    QString path = folder + QStringLiteral("/Zeiten.csv");
    if (setup == "file") {
        QFile blocker(folder);
        // Opening for writing is enough to create the empty file that takes the folder's place.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // A tiny file system of its own can be filled without touching the real disk. Where
        // mounting is not permitted, this row is skipped.
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8k") != 0)
            QSKIP("mounting a small tmpfs needs root");
        QFile filler(folder + QStringLiteral("/voll"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        // 64 KiB cannot fit into 8 KiB, so the write takes up what space there is. The file closes
        // at the end of this block, before the export starts.
        filler.write(QByteArray(64 * 1024, 'x'));
    }
    m_dialogs->saveAs = path;
    m_exporter->exportToday();
    // Detached before the comparison, since a failing QCOMPARE returns at once and would leave the
    // mount inside the temporary directory.
    if (setup == "full")
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    QCOMPARE(m_dialogs->failures,
             QStringList{QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2.").arg(path, cause)});
}

// Another program holds the database while the export reads.
void TestExportController::failedReadNamesTheDatabase()
{
    book(7, 8, 10, QStringLiteral("Müller"));
    SQLite::Database other(m_store->filePath().toStdString(), SQLite::OPEN_READWRITE);
    // The lock lasts until the connection is destroyed at the end of the test, so it covers the
    // whole export.
    other.exec("BEGIN EXCLUSIVE");
    m_exporter->exportToday();
    QCOMPARE(m_dialogs->failures,
             QStringList{QStringLiteral("Die Datenbank %1 konnte nicht gelesen werden: Die Datenbank ist gerade von "
                                        "einem anderen Programm gesperrt.")
                             .arg(m_store->filePath())});
    // Reading comes before the save question, so the user is not asked for a file that could not
    // be filled.
    QVERIFY(!m_dialogs->saveAsked);
}

void TestExportController::createsTheProjectFolder()
{
    // The user cancels the save dialog, but the folder must exist by then because the dialog is to
    // open in it.
    m_dialogs->saveAs = std::nullopt;
    m_exporter->exportToday();
    QVERIFY(m_dialogs->saveAsked);
    QCOMPARE(m_dialogs->askedFolder, m_folder);
    QVERIFY(QFileInfo(m_folder).isDir());
}

int main(int argc, char *argv[])
{
    // Set before anything converts local time, so that dates and durations do not depend on the
    // machine's zone.
    qputenv("TZ", "Europe/Berlin");
    QCoreApplication app(argc, argv);
    TestExportController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportcontroller.moc"
