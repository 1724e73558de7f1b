// The database file changing under the running program: what it keeps when nothing usable is at the path, a copy
// that fails or is cut short, quick replacements, a file emptied in place, and the connections it leaves behind.
#include "bench/followingclock.h"
#include "pathfiles.h"
#include "sqlitefilehook.h"
#include "storefixture.h"

#include "bench/historygenerator.h"
#include "store/failuretext.h"
#include "store/migrator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTime>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

const QString taskA = u"AAAAAAAA-0000-0000-0000-000000000001"_s;
const QString taskB = u"BBBBBBBB-0000-0000-0000-000000000002"_s;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The kept copies in `folder` with the given stem ("ersetzt", "gerettet"), by the names they are given once complete.
QStringList keptCopies(const QString &folder, const QString &stem)
{
    const QStringList names = QDir(folder).entryList({u"zeitfalter-%1-*"_s.arg(stem)}, QDir::Files);
    for (const QString &name : names) {
        if (!QRegularExpression(u"^zeitfalter-%1-\\d{4}-\\d\\d-\\d\\d-\\d{6}(-\\d+)?\\.sqlite$"_s.arg(stem))
                 .match(name)
                 .hasMatch())
            return {u"<not a kept name: "_s + name + u'>'};
    }
    return names;
}

// A copy of `path` in `folder`, changed by `sql`.
QString changedCopy(const QString &path, const QString &folder, const char *sql)
{
    const QString copy = QDir(folder).filePath(u"geaendert.sqlite"_s);
    QFile::copy(path, copy);
    SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
    return copy;
}

// Files of the process: descriptors open, and those on files deleted meanwhile (their space is not freed).
qsizetype openDescriptors(bool deletedOnly = false)
{
    qsizetype count = 0;
    const QDir fds(u"/proc/self/fd"_s);
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        if (!deletedOnly || QFileInfo(fds.filePath(fd)).symLinkTarget().endsWith(u" (deleted)"_s))
            ++count;
    }
    return count;
}

qint64 residentBytes()
{
    const QList<QByteArray> pages = fileBytes(u"/proc/self/statm"_s).split(' ');
    return pages.size() > 1 ? pages[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Files of this process larger than `bytes` cannot be written while it lives, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        // A write past the limit then fails with EFBIG instead of ending the process.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before = {};
    void (*m_signal)(int) = nullptr;
};

// Open tasks A and B at 8:00, the day model over them, and a folder beside the data folder.
struct TwoTasks : StoreFixture
{
    QTemporaryDir outside;

    TwoTasks() : StoreFixture(local("2025-03-05 08:00:00"))
    {
        addTask(taskA, texte("A"), 1);
        addTask(taskB, texte("B"), 2);
        open();
    }
};

} // namespace

class TestHeldDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing usable at the path: the file held is kept beside it at once, said, and written on.
    void nothingUsableAtThePathIsKept_data();
    void nothingUsableAtThePathIsKept();
    // A copy that cannot be written is tried again at each tick, and its cause is said.
    void failedCopyIsTriedAgain_data();
    void failedCopyIsTriedAgain();
    // A copy that keeps failing is not written again at every tick, only after a while or once that may help.
    void failedCopyWaitsBetweenTries_data();
    void failedCopyWaitsBetweenTries();
    // The days read apart at launch are those of the file held, not of another file at the path.
    void historyIsReadFromTheFileHeld();
    // A file renamed over the path while the program moves to the one before.
    void quickReplacementsEndOnTheNewest_data();
    void quickReplacementsEndOnTheNewest();
    // A copy cut short by the end of the process never has the name of a kept copy.
    void cutShortCopyHasNoKeptName_data();
    void cutShortCopyHasNoKeptName();
    // A sync client replacing the file again and again: nothing of the files before stays open.
    void identicalReplacementsLeaveNothingOpen();
    // The file held emptied or overwritten in place.
    void fileChangedInPlaceIsSaid_data();
    void fileChangedInPlaceIsSaid();

    void nextStartNamesTheKeptCopy_data();
    void nextStartNamesTheKeptCopy();
    // A copy that cannot be opened once written is named, not the database's path.
    void failedOpeningNamesItsFile();
    // The copy written on, renamed back to the path, is the database again.
    void rescuedCopyRenamedBack_data();
    void rescuedCopyRenamedBack();
};

void TestHeldDatabase::nothingUsableAtThePathIsKept_data()
{
    QTest::addColumn<QString>("put");
    QTest::addColumn<QString>("why"); // said after where the copy is; %1 the database's path
    const QString gone = u"Die Datenbank %1 wurde verschoben oder gelöscht."_s;
    const QString unusable = u"Die Datei am Ort der Datenbank lässt sich nicht verwenden: "_s;
    QTest::newRow("deleted") << "deleted" << gone;
    QTest::newRow("moved to another folder") << "moved" << gone;
    QTest::newRow("deleted with its folder") << "folder deleted" << gone;
    QTest::newRow("an empty file") << "empty" << unusable + u"Die Datei %1 ist keine Zeitfalter-Datenbank."_s;
    QTest::newRow("a text file") << "text" << unusable + u"Die Datei %1 ist keine SQLite-Datenbank: "_s;
    QTest::newRow("a folder") << "folder" << unusable + u"Die Datei %1 konnte nicht geöffnet werden: "_s;
    QTest::newRow("a database of a newer version")
        << "newer" << unusable + u"Die Datenbank %1 stammt von einer neueren Version von Zeitfalter"_s;
    QTest::newRow("a database missing a column")
        << "column"
        << unusable + u"Die Datenbank %1 ist beschädigt: in der Tabelle „task“ fehlt die Spalte „planMinuten“."_s;
    QTest::newRow("a read-only database") << "read-only" << unusable + u"Die Datei %1 ist schreibgeschützt."_s;
    QTest::newRow("a database that cannot be read")
        << "unreadable" << unusable + u"Die Datei %1 ist keine SQLite-Datenbank: "_s;
}

// Whatever lies at the path now, the program keeps the database it holds beside it at the next tick, before any
// key, says so once and writes on in the copy; the file at the path stays as it is; after quitting, the copy holds
// every entry, also those written after.
void TestHeldDatabase::nothingUsableAtThePathIsKept()
{
    QFETCH(QString, put);
    QFETCH(QString, why);
    TwoTasks f;
    DayStore &store = *f.store;
    const QString folder = f.dir.path();
    const QString path = store.filePath();
    store.start(taskA);
    f.clock = local("2025-03-05 09:00:00");
    store.start(taskB);
    f.clock = local("2025-03-05 09:10:00");
    store.writeHeartbeat(f.clock);
    const QList<TimeEntry> held = entriesIn(path);

    QString replacement = f.outside.filePath(u"ersatz"_s);
    if (put == "empty" || put == "text") {
        QVERIFY(writeFile(replacement, put == "text" ? "kein SQLite" : ""));
    } else if (put == "newer") {
        replacement = changedCopy(path, f.outside.path(), "INSERT INTO schema_migrations VALUES ('v9-zukunft')");
    } else if (put == "column") {
        replacement = changedCopy(path, f.outside.path(), "ALTER TABLE task DROP COLUMN planMinuten");
    } else if (put == "read-only" || put == "unreadable") {
        // The header's write or read version: SQLite then may only read the file, or not at all, also for root.
        replacement = changedCopy(path, f.outside.path(), "SELECT 1");
        QFile file(replacement);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(put == "read-only" ? 18 : 19));
        QCOMPARE(file.write("\x03", 1), 1);
    }
    const QByteArray placed = fileBytes(replacement);
    if (put == "deleted") {
        QVERIFY(QFile::remove(path));
    } else if (put == "moved") {
        QVERIFY(renameOver(path, f.outside.filePath(u"weg.sqlite"_s)));
    } else if (put == "folder deleted") {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (put == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(renameOver(replacement, path));
    }

    QSignalSpy said(&store, &DayStore::databaseReplaced);
    f.clock += seconds(1);
    store.tick();
    const QStringList copies = keptCopies(folder, u"gerettet"_s);
    QCOMPARE(copies.size(), 1);
    const QString copy = QDir(folder).filePath(copies.first());
    QCOMPARE(entriesIn(copy), held);
    QCOMPARE(said.count(), 1);
    const QString message = said.first().first().toString();
    const QString lead =
        u"Die Datenbank ist als „%1“ gesichert, und Zeitfalter speichert dort weiter, bis an ihrem Ort "
        u"wieder eine Datenbank liegt. "_s.arg(copies.first());
    QVERIFY2(message.startsWith(lead + why.arg(path)), qPrintable(message));
    QVERIFY2(message.endsWith(u". Ordner: "_s + QFileInfo(folder).absoluteFilePath()), qPrintable(message));
    // Only a file that is gone is called moved or deleted.
    QCOMPARE(message.contains(u"verschoben oder gelöscht"_s),
             why == u"Die Datenbank %1 wurde verschoben oder gelöscht."_s);
    QCOMPARE(QDir(folder).entryList({u"*.tmp"_s, u"*-journal"_s}), QStringList());

    // Writes go on in the copy; the file at the path is left as it is.
    f.clock = local("2025-03-05 09:30:00");
    store.stop();
    QCOMPARE(store.lastWriteError(), std::nullopt);
    QCOMPARE(store.runningRow(), std::nullopt);
    QCOMPARE(said.count(), 1);
    if (put == "folder")
        QVERIFY(QFileInfo(path).isDir());
    else if (put == "deleted" || put == "moved" || put == "folder deleted")
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(fileBytes(path), placed);
    QVERIFY(secondOpening(folder).contains(u"anderen laufenden Zeitfalter"_s));

    // Quit: every entry is in the copy, the one stopped after it was made too.
    f.store.reset();
    const QList<TimeEntry> kept = entriesIn(copy);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[0], held[0]);
    QCOMPARE(kept[1].taskId, taskB);
    QCOMPARE(kept[1].start, local("2025-03-05 09:00:00"));
    QCOMPARE(kept[1].ende, std::optional(local("2025-03-05 09:30:00")));
}

void TestHeldDatabase::failedCopyIsTriedAgain_data()
{
    QTest::addColumn<QString>("put");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("why"); // %1 the database's path
    QTest::newRow("an older copy renamed over it") << "older"
                                                   << "ersetzt"
                                                   << "Der Datei, die sie am Ort ersetzt hat, fehlen Einträge.";
    QTest::newRow("a text file renamed over it")
        << "text"
        << "gerettet"
        << "Die Datei am Ort der Datenbank lässt sich nicht verwenden: Die Datei %1 ist keine SQLite-Datenbank";
    QTest::newRow("deleted") << "deleted"
                             << "gerettet"
                             << "Die Datenbank %1 wurde verschoben oder gelöscht.";
}

// While the disk is full, the program says why the database it holds could not be kept and refuses writes with
// that cause; it tries again, and once the copy is written it goes on as after any kept copy.
void TestHeldDatabase::failedCopyIsTriedAgain()
{
    QFETCH(QString, put);
    QFETCH(QString, stem);
    QFETCH(QString, why);
    TwoTasks f;
    DayStore &store = *f.store;
    const QString folder = f.dir.path();
    const QString path = store.filePath();
    const QString replacement = f.outside.filePath(u"ersatz"_s);
    QVERIFY(put != "older" || QFile::copy(path, replacement));
    QVERIFY(put != "text" || writeFile(replacement, "kein SQLite"));
    store.start(taskB);
    f.clock = local("2025-03-05 09:00:00");
    store.start(taskA);
    const QList<TimeEntry> held = entriesIn(path);
    if (put == "deleted")
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(renameOver(replacement, path));

    QSignalSpy said(&store, &DayStore::databaseReplaced);
    QString refused;
    {
        FileSizeLimit full(4096);
        for (int tick = 0; tick < 3; ++tick) {
            // Each try in a second of its own, as the program's ticks are: said once all the same.
            const int second = QTime::currentTime().second();
            QTRY_VERIFY(tick == 0 || QTime::currentTime().second() != second);
            f.clock += seconds(1);
            store.tick();
            if (tick == 1) {
                store.stop();
                QVERIFY(store.lastWriteError());
                refused = *store.lastWriteError();
            }
        }
    }
    QCOMPARE(QDir(folder).entryList({u"zeitfalter*"_s, u"*.tmp"_s}, QDir::AllEntries),
             put == "deleted" ? QStringList() : QStringList{u"zeitfalter.sqlite"_s});
    QVERIFY2(refused.startsWith(u"Die Datenbank konnte nicht als Kopie in %1 gesichert werden: Die Datei wäre größer, "
                                u"als das System erlaubt. "_s.arg(QFileInfo(folder).absoluteFilePath())),
             qPrintable(refused));
    QVERIFY2(refused.contains(why.arg(path)) && refused.endsWith(u" Zeitfalter versucht es weiter."_s),
             qPrintable(refused));
    QCOMPARE(said.count(), 1);
    QCOMPARE(said.first().first().toString(), refused);
    QCOMPARE(store.runningRow()->taskId, taskA);

    // Room again: once the wait between tries is over, the next tick keeps the copy and goes on.
    f.clock += seconds(30);
    store.tick();
    const QStringList copies = keptCopies(folder, stem);
    QCOMPARE(copies.size(), 1);
    const QString copy = QDir(folder).filePath(copies.first());
    QCOMPARE(entriesIn(copy), held);
    QCOMPARE(said.count(), 2);
    QVERIFY2(said.last().first().toString().contains(u"„%1“ gesichert"_s.arg(copies.first())),
             qPrintable(said.last().first().toString()));
    f.clock = local("2025-03-05 09:30:00");
    store.stop();
    QCOMPARE(store.lastWriteError(), std::nullopt);
    // A database at the path is in use now, else the copy.
    const QList<TimeEntry> inUse = entriesIn(put == "older" ? path : copy);
    QCOMPARE(inUse.last().taskId, taskA);
    QCOMPARE(inUse.last().ende, std::optional(local("2025-03-05 09:30:00")));
    if (put == "older")
        QCOMPARE(entriesIn(copy), held);
}

void TestHeldDatabase::failedCopyWaitsBetweenTries_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("tries"); // copies begun in all
    QTest::newRow("another second") << "second" << 2;
    QTest::newRow("half a minute") << "half a minute" << 3;
    QTest::newRow("another file renamed over the path") << "renamed" << 3;
}

// A copy that fails is tried again at the next tick, for a failure that passes at once; while it keeps failing, the
// ticks and writes of the next half minute say its cause without copying every day again, unless another file is
// put at the path.
void TestHeldDatabase::failedCopyWaitsBetweenTries()
{
    QFETCH(QString, then);
    QFETCH(int, tries);
    SqliteFileHook hook;
    int begun = 0;
    hook.opened = [&](const QString &file) {
        if (file.endsWith(u".sqlite.tmp"_s))
            ++begun;
    };
    TwoTasks f;
    DayStore &store = *f.store;
    const QString path = store.filePath();
    store.start(taskA);
    const QString replacement = f.outside.filePath(u"ersatz"_s);
    QVERIFY(writeFile(replacement, "kein SQLite"));
    QVERIFY(renameOver(replacement, path));

    FileSizeLimit full(4096);
    for (int tick = 0; tick < 10; ++tick) {
        f.clock += seconds(1);
        store.tick();
    }
    QCOMPARE(begun, 2);
    store.stop();
    QCOMPARE(begun, 2);
    const QString refused = store.lastWriteError().value_or(QString());
    QVERIFY2(refused.contains(u"gesichert werden: Die Datei wäre größer, als das System erlaubt. "_s),
             qPrintable(refused));

    if (then == "renamed") {
        QVERIFY(writeFile(replacement, "noch kein SQLite"));
        QVERIFY(renameOver(replacement, path));
    }
    f.clock += then == "half a minute" ? seconds(30) : seconds(1);
    store.tick();
    QCOMPARE(begun, tries);
    QCOMPARE(keptCopies(f.dir.path(), u"gerettet"_s), QStringList());
}

// An older copy renamed over the path while the held database cannot be kept (a full disk): the program goes on
// in the file it holds, and the history read apart at launch is that file's, not the older copy's.
void TestHeldDatabase::historyIsReadFromTheFileHeld()
{
    StoreFixture f(local("2025-03-05 08:00:00"));
    f.addTask(taskA, texte("A"), 1);
    f.addEntry(taskA, local("2025-03-03 09:00:00"), local("2025-03-03 10:00:00"));
    QTemporaryDir outside;
    const QString path = f.dir.filePath(u"zeitfalter.sqlite"_s);
    const QString older = outside.filePath(u"aelter"_s);
    QVERIFY(QFile::copy(path, older));
    f.addEntry(taskA, local("2025-03-04 09:00:00"), local("2025-03-04 10:00:00"));
    DayStore &store = f.open(DayStore::Reading::today);

    FileSizeLimit full(4096);
    QVERIFY(renameOver(older, path));
    f.clock += seconds(1);
    store.tick();
    QVERIFY(keptCopies(f.dir.path(), u"ersetzt"_s).isEmpty());
    store.readEverything();
    QTRY_VERIFY_WITH_TIMEOUT(!store.history().isEmpty(), 30000);
    QCOMPARE(store.history().size(), 1);
    QCOMPARE(store.history().first().lastDatum, u"2025-03-04"_s);
    QCOMPARE(store.history().first().count, 2);
}

void TestHeldDatabase::quickReplacementsEndOnTheNewest_data()
{
    QTest::addColumn<QString>("during"); // what the program does when the second file lands
    QTest::newRow("while the file held is copied") << "copy";
    QTest::newRow("while the first file is opened") << "open";
}

// Two older copies renamed over the path one right after the other, the second while the program moves to the
// first: the key is stored in the second, the file held is kept once and whole, and the next key is stored too.
void TestHeldDatabase::quickReplacementsEndOnTheNewest()
{
    QFETCH(QString, during);
    SqliteFileHook hook;
    TwoTasks f;
    DayStore &store = *f.store;
    const QString folder = f.dir.path();
    const QString path = store.filePath();
    const QString first = f.outside.filePath(u"a.tmp"_s);
    const QString second = f.outside.filePath(u"b.tmp"_s);
    QVERIFY(QFile::copy(path, second));
    store.start(taskA);
    f.clock = local("2025-03-05 09:00:00");
    store.stop();
    QVERIFY(QFile::copy(path, first));
    store.start(taskB);
    f.clock = local("2025-03-05 09:30:00");
    store.start(taskA);
    const QList<TimeEntry> held = entriesIn(path);

    bool landed = false;
    hook.opened = [&](const QString &file) {
        const bool now = during == "copy" ? file.contains(u"zeitfalter-ersetzt-"_s) : file == path;
        if (now && !landed)
            landed = renameOver(second, path);
    };
    QSignalSpy said(&store, &DayStore::databaseReplaced);
    QVERIFY(renameOver(first, path));
    f.clock = local("2025-03-05 09:31:00");
    store.start(taskB);
    QVERIFY(landed);
    QCOMPARE(store.lastWriteError(), std::nullopt);
    f.clock = local("2025-03-05 09:32:00");
    store.stop();
    QCOMPARE(store.lastWriteError(), std::nullopt);

    const QList<TimeEntry> newest = entriesIn(path);
    QCOMPARE(newest.last().taskId, taskB);
    QCOMPARE(newest.last().start, local("2025-03-05 09:31:00"));
    QCOMPARE(newest.last().ende, std::optional(local("2025-03-05 09:32:00")));
    const QStringList copies = keptCopies(folder, u"ersetzt"_s);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(entriesIn(QDir(folder).filePath(copies.first())), held);
    QCOMPARE(QDir(folder).entryList({u"*.tmp"_s, u"*-journal"_s}), QStringList());
    QCOMPARE(said.count(), 1);
    QVERIFY(said.first().first().toString().contains(copies.first()));
}

void TestHeldDatabase::cutShortCopyHasNoKeptName_data()
{
    QTest::addColumn<int>("write"); // of the copy, at which the process ends
    QTest::newRow("at its first write") << 1;
    QTest::newRow("halfway") << 4;
}

// The process ends (kill -9) while it copies the database it holds: no file has the name of a kept copy, nor
// a journal that would roll one back.
void TestHeldDatabase::cutShortCopyHasNoKeptName()
{
    QFETCH(int, write);
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QString older = outside.filePath(u"aelter.sqlite"_s);
    {
        AppDatabase db(folder.path());
        QVERIFY(QFile::copy(db.filePath(), older));
        for (int i = 0; i < 40; ++i) {
            Aufgabe task;
            task.id = u"TASK-%1"_s.arg(i);
            task.kunde = u"Kunde %1"_s.arg(i).repeated(20);
            task.position = i;
            task.angelegt = local("2025-03-05 08:00:00");
            db.write([&](SQLite::Database &c) { Sql::insert(c, task); });
        }
    }

    const pid_t child = fork();
    if (child == 0) {
        SqliteFileHook hook;
        int writes = 0;
        hook.writing = [&](const QString &file) {
            if (file.contains(u"zeitfalter-ersetzt-"_s) && ++writes == write)
                ::kill(::getpid(), SIGKILL);
        };
        try {
            AppDatabase db(folder.path());
            renameOver(older, db.filePath());
            db.read([](SQLite::Database &) {});
        } catch (const std::exception &) {
        }
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the copy was not cut short");
    QCOMPARE(QDir(folder.path()).entryList({u"zeitfalter-ersetzt-*.sqlite"_s, u"zeitfalter-ersetzt-*-journal"_s}),
             QStringList());
}

// A sync client that puts an identical copy in place a hundred times: the descriptors, the memory and the disk
// space of the files before are given back.
void TestHeldDatabase::identicalReplacementsLeaveNothingOpen()
{
    QTemporaryDir dir;
    Instant clock = local("2025-06-04 10:30:00");
    {
        AppDatabase db(dir.path());
        HistoryGenerator(7, 1, 40, clock).fill(dir.path(), db);
    }
    SettingsFile preferences(dir.path());
    DayStore store(
        std::make_unique<AppDatabase>(dir.path()), preferences.settings, [&] { return clock; }, following(clock));
    const auto replace = [&] {
        QVERIFY(copyOver(store.filePath()));
        clock += seconds(1);
        store.tick();
    };
    // The allocator's pools settle first.
    for (int i = 0; i < 5; ++i)
        replace();
    const qsizetype descriptors = openDescriptors();
    const qint64 resident = residentBytes();
    const QList<DayStore::Row> rows = store.rows();
    for (int i = 0; i < 100; ++i)
        replace();

    QCOMPARE(store.rows(), rows);
    QVERIFY2(openDescriptors() <= descriptors + 2,
             qPrintable(u"%1 descriptors, %2 before"_s.arg(openDescriptors()).arg(descriptors)));
    QCOMPARE(openDescriptors(true), 0);
    QVERIFY2(residentBytes() <= resident + 10 * 1024 * 1024,
             qPrintable(u"%1 MB resident, %2 MB before"_s.arg(residentBytes() >> 20).arg(resident >> 20)));
    QCOMPARE(keptCopies(dir.path(), u"ersetzt"_s), QStringList());
}

void TestHeldDatabase::fileChangedInPlaceIsSaid_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("emptied") << "empty";
    QTest::newRow("overwritten with another SQLite database") << "foreign";
}

// `: > zeitfalter.sqlite` while the program runs: a write and a read say it in the words of the other file faults.
void TestHeldDatabase::fileChangedInPlaceIsSaid()
{
    QFETCH(QString, change);
    StoreFixture f(local("2025-03-05 09:00:00"));
    QTemporaryDir outside;
    f.addTask(taskA, texte("A"), 1);
    DayStore &store = f.open();
    const QString path = store.filePath();
    QByteArray bytes;
    if (change == "foreign") {
        const QString other = outside.filePath(u"andere.sqlite"_s);
        SQLite::Database db(other.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE notiz (text TEXT); INSERT INTO notiz VALUES ('fremd')");
        bytes = fileBytes(other);
    }
    QVERIFY(::truncate(QFile::encodeName(path).constData(), 0) == 0);
    if (!bytes.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    const QString expected =
        u"Die Datei am Ort der Datenbank lässt sich nicht verwenden: Die Datei %1 ist keine Zeitfalter-Datenbank."_s
            .arg(path);
    store.start(taskA);
    QCOMPARE(store.lastWriteError(), std::optional(expected));
    try {
        store.searchEntries({});
        QFAIL("the entries were read");
    } catch (const DatabaseError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), expected);
    }
}

void TestHeldDatabase::nextStartNamesTheKeptCopy_data()
{
    QTest::addColumn<QString>("put");
    QTest::addColumn<bool>("older"); // a copy kept by an earlier rescue lies beside it
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("newestLocked"); // another program holds the newest copy while the start opens it
    QTest::newRow("deleted") << "deleted" << false << true << false;
    QTest::newRow("an empty file") << "empty" << false << true << false;
    QTest::newRow("deleted, an older copy beside it") << "deleted" << true << true << false;
    QTest::newRow("a text file") << "text" << false << false << false;
    QTest::newRow("deleted, the newest copy locked, an older one beside it") << "deleted" << true << false << true;
}

// The run that kept the database beside its path ends; the next start finds the same thing at the path. It does not
// begin an empty history there without a word: with nothing usable at the path it goes on in the newest copy and
// says so in the rescue's words; refusing another file, it names the copy.
void TestHeldDatabase::nextStartNamesTheKeptCopy()
{
    QFETCH(QString, put);
    QFETCH(bool, older);
    QFETCH(bool, goesOn);
    QFETCH(bool, newestLocked);
    TwoTasks f;
    DayStore &store = *f.store;
    const QString folder = f.dir.path();
    const QString path = store.filePath();
    const QString before = QDir(folder).filePath(u"zeitfalter-gerettet-2099-01-01-120000.sqlite"_s);
    if (older) {
        QVERIFY(QFile::copy(path, before));
        QFile file(before);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
    }
    store.start(taskA);
    f.clock = local("2025-03-05 09:00:00");
    store.writeHeartbeat(f.clock);
    if (put == "deleted") {
        QVERIFY(QFile::remove(path));
    } else {
        const QString replacement = f.outside.filePath(u"ersatz"_s);
        QVERIFY(writeFile(replacement, put == "text" ? "kein SQLite" : ""));
        QVERIFY(renameOver(replacement, path));
    }
    const QByteArray atPath = fileBytes(path);
    f.clock += seconds(1);
    store.tick();
    QStringList copies = keptCopies(folder, u"gerettet"_s);
    copies.removeAll(u"zeitfalter-gerettet-2099-01-01-120000.sqlite"_s);
    QCOMPARE(copies.size(), 1);
    const QString copy = QDir(folder).filePath(copies.first());
    const QList<TimeEntry> held = entriesIn(copy);
    QCOMPARE(held.size(), 1);
    f.store.reset();
    std::optional<SQLite::Database> other;
    if (newestLocked) {
        other.emplace(copy.toStdString(), SQLite::OPEN_READWRITE);
        other->exec("BEGIN EXCLUSIVE");
    }
    const QList<TimeEntry> olderHeld = older ? entriesIn(before) : QList<TimeEntry>();

    QString said;
    try {
        AppDatabase next(folder);
        said = next.takeNotice().value_or(QString());
        QVERIFY(goesOn);
        next.write([](SQLite::Database &db) { db.exec("UPDATE timeEntry SET ende = start + 60000000"); });
        QVERIFY(!next.pathChanged());
    } catch (const DatabaseError &error) {
        QVERIFY(!goesOn);
        said = QString::fromUtf8(error.what());
    }
    if (newestLocked) {
        // Not the older copy, which lacks what was written since: the start says why the newest cannot be used.
        QVERIFY2(said.contains(copy), qPrintable(u"said: \""_s + said + u'"'));
        other.reset();
        QCOMPARE(entriesIn(before), olderHeld);
    } else {
        QVERIFY2(said.contains(u"„"_s + copies.first() + u"“"_s), qPrintable(u"said: \""_s + said + u'"'));
    }
    if (goesOn) {
        QVERIFY2(said.startsWith(FailureText::databaseRescued(
                     copy, put == "deleted" ? FailureText::missingAtPlace(path)
                                            : FailureText::unusableAtPlace(u"Die Datei %1 ist keine "
                                                                           "Zeitfalter-Datenbank."_s.arg(path)))),
                 qPrintable(said));
        QCOMPARE(entriesIn(copy).size(), 1);
        QVERIFY(entriesIn(copy).first().ende.has_value());
    } else {
        QCOMPARE(entriesIn(copy), held);
    }
    // What is at the path stays as it was.
    QCOMPARE(fileBytes(path), atPath);
}

void TestHeldDatabase::failedOpeningNamesItsFile()
{
    SqliteFileHook hook;
    TwoTasks f;
    DayStore &store = *f.store;
    const QString path = store.filePath();
    QString copy;
    // Gone right after SQLite opened it, before the program takes its lock.
    hook.opened = [&](const QString &file) {
        if (copy.isEmpty() && file.contains(u"zeitfalter-gerettet-"_s) && file.endsWith(u".sqlite"_s)) {
            copy = file;
            QFile::remove(file);
        }
    };
    QSignalSpy said(&store, &DayStore::databaseReplaced);
    QVERIFY(QFile::remove(path));
    f.clock += seconds(1);
    store.tick();
    QVERIFY(!copy.isEmpty());
    // Then a copy is written again, and that one is in use.
    QVERIFY(said.count() >= 1);
    const QString message = said.first().first().toString();
    QVERIFY2(message.startsWith(u"Die Datei %1 konnte nicht geöffnet werden: "_s.arg(copy)), qPrintable(message));
    QVERIFY2(message.contains(u"Die Datenbank %1 wurde verschoben oder gelöscht."_s.arg(path)), qPrintable(message));
}

void TestHeldDatabase::rescuedCopyRenamedBack_data()
{
    QTest::addColumn<bool>("restarted"); // the copy was taken up by the next start
    QTest::newRow("in the run that kept it") << false;
    QTest::newRow("after the next start") << true;
}

// As the user is told to: the rescued copy renamed to the database's name while the program writes on in it.
void TestHeldDatabase::rescuedCopyRenamedBack()
{
    QFETCH(bool, restarted);
    TwoTasks f;
    const QString folder = f.dir.path();
    const QString path = f.store->filePath();
    f.store->start(taskA);
    QVERIFY(QFile::remove(path));
    f.clock += seconds(1);
    f.store->tick();
    const QStringList copies = keptCopies(folder, u"gerettet"_s);
    QCOMPARE(copies.size(), 1);
    if (restarted) {
        f.store.reset();
        f.database = std::make_unique<AppDatabase>(folder);
        f.open();
    }
    DayStore &store = *f.store;
    QVERIFY(renameOver(QDir(folder).filePath(copies.first()), path));
    f.clock = local("2025-03-05 09:00:00");
    store.tick();
    store.start(taskB);
    QCOMPARE(store.lastWriteError(), std::nullopt);
    f.clock = local("2025-03-05 09:30:00");
    store.stop();
    QCOMPARE(store.lastWriteError(), std::nullopt);
    f.store.reset();
    const QList<TimeEntry> stored = entriesIn(path);
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[1].taskId, taskB);
    QCOMPARE(stored[1].ende, std::optional(local("2025-03-05 09:30:00")));
    QCOMPARE(keptCopies(folder, u"gerettet"_s), QStringList());
}

int main(int argc, char **argv)
{
    useBerlinTime();
    QCoreApplication app(argc, argv);
    TestHeldDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helddatabase.moc"
