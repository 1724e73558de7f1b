// Opening, migrating and writing the database, and the row mapping of the records.
#include "otheruser.h"
#include "store/appdatabase.h"
#include "store/failuretext.h"
#include "store/migrator.h"
#include "store/replacedfile.h"
#include "store/rowmapping.h"
#include "store/schema.h"

#include <SQLiteCpp/Statement.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;

namespace {

// Identifiers a fully migrated database reports, in the order Migrator::applied returns them. The
// tests compare the whole list, so a new migration has to be added here at its place. The slices
// first(1) and first(2) below rely on the same order.
const QStringList allMigrations = {"v1", "v2-uebernahme-verschieben", "v3-aufgaben"};

// Builds an Instant from calendar fields read as UTC, so the tests don't depend on the machine's
// time zone. utc(2025, 3, 7, 9, 15, 0, 250) is 2025-03-07 09:15:00.250.
Instant utc(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    // The day is cast to microseconds before the rest is added, which keeps the sum at that
    // resolution. The fields are added as durations and not range-checked: hour 25 would run into
    // the next day.
    return time_point_cast<microseconds>(sys_days(year(y) / month(m) / day(d))) + hours(h) + minutes(mi) + seconds(s) +
           milliseconds(ms);
}

// The marker text keeps a file that is missing or can't be opened apart from an empty one, which
// gives empty bytes. keptCopyWritesNoOtherFile compares against the marker to show that a file was
// not created.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces whatever the file held, since WriteOnly truncates; the bytes are on their way to the
// system once the QFile closes at the end. By default a failed QVERIFY marks the test as failed
// but leaves just this helper, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The message of the DatabaseError that opening `folder` throws, empty when it opens.
QString openFailure(const QString &folder)
{
    // DatabaseError is the one type turned into text. An exception of another type leaves the
    // helper and fails the test, so these checks also pin down the type that opening may throw.
    try {
        // The database closes again on return. A successful call therefore leaves the folder
        // created and migrated but not locked, and the caller can open it right afterwards.
        AppDatabase db(folder);
        return {};
    } catch (const DatabaseError &error) {
        // Copied into a QString here because the text behind what() ends with the exception.
        return QString::fromUtf8(error.what());
    }
}

// Permissions do not stop root, so as root the opening runs as another user.
QString openFailureUnprivileged(const QString &folder)
{
    // Without the right to switch users the process is not root, so permissions apply to it and
    // the opening can run right here.
    if (!OtherUser::available())
        return openFailure(folder);
    // The message travels as UTF-8 bytes and is decoded on this side, so umlauts and quotation
    // marks arrive unchanged.
    return QString::fromUtf8(OtherUser().run([&] { return openFailure(folder).toUtf8(); }));
}

// The opening of `folder` from a child process in a network namespace of its own, as `unshare -n` starts one.
QString openFailureInOwnNetwork(const QString &folder)
{
    // unshare moves the calling process itself, so it has to happen in a child. Done here it would
    // take the whole test run out of its network namespace.
    return QString::fromUtf8(inChildProcess([&] {
        // Needs root or the matching capability. On failure the marker becomes the message, which
        // no expected text contains, so the calling test fails and prints it.
        if (unshare(CLONE_NEWNET) != 0)
            return QByteArray("<unshare failed>");
        return openFailure(folder).toUtf8();
    }));
}

// The name in the abstract socket namespace that earlier versions took as the lock of `folder`.
QByteArray oldLockName(const QString &folder)
{
    // canonicalFilePath resolves links and is empty for a path that doesn't exist, so the folder
    // has to be there before this is called. The result is 25 bytes of prefix and 64 hex digits,
    // 89 bytes in all.
    return QByteArrayLiteral("de.zeitfalter.Zeitfalter/") +
           QCryptographicHash::hash(QFileInfo(folder).canonicalFilePath().toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Binds `name` in the abstract socket namespace; gives the socket, or -1.
int bindAbstract(const QByteArray &name)
{
    // Close-on-exec keeps the socket out of programs started from here; an inherited copy would
    // keep the name taken after this process closes its own.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed as a whole, so sun_path starts with a zero byte. On Linux that byte marks a name in
    // the abstract namespace instead of a path in the file system.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name goes behind the leading zero and is copied without a length check. It may have at
    // most 107 bytes, as sun_path holds 108 on Linux; the lock names here have 89.
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    // In the abstract namespace each byte within the given length belongs to the name, zeros
    // included. Passing the size of the whole struct would bind a different, zero-padded name. For
    // a lock name the length is 2 + 1 + 89 = 92.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    // The descriptor is tested first so that bind never sees -1.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        // Closed on a failed bind, so the caller owns a descriptor only when the result is not -1.
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // The caller now owns the socket. The name stays taken until the last descriptor for it is
    // closed and then vanishes by itself, with no file to remove.
    return fd;
}

// The name of the lock file of `folder`, in every place the lock is taken.
QString lockFileName(const QString &folder)
{
    // The canonical path makes two spellings of one folder give the same name. The folder has to
    // exist, as the path and so the hash would otherwise be those of an empty string. The name is
    // 64 hex digits plus ".lock".
    return QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(folder).canonicalFilePath().toUtf8(), QCryptographicHash::Sha256).toHex() +
        ".lock");
}

// The permission bits of `path`, as lstat gives them; -1 when nothing is there.
int modeOf(const QString &path)
{
    // The word struct is needed because a function named stat exists as well.
    struct stat info = {};
    // lstat looks at a link itself and not at its target, so a link left in place of a private
    // file shows up. The mask keeps the nine permission bits and the setuid, setgid and sticky
    // bits and drops the file type.
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Environment variables of one test; what was there before comes back at its end.
class Environment
{
public:
    // Spelled out because the declared copy constructor suppresses the implicit default one.
    Environment() = default;
    // Two copies would both put the variables back at their own ends, the later one over changes
    // made in between.
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
    ~Environment()
    {
        // Runs on each way out of a test, also when a failed check returns early. The tests
        // declare the Environment after their temporary folders, so the variables are back before
        // those folders are removed.
        for (const auto &[name, value] : m_saved) {
            // An empty optional stands for a variable that was not set. Setting it to an empty
            // text instead would be a different state for code that tells the two apart.
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    void set(const char *name, const QString &value)
    {
        // Has to come before the change, or the old value is already lost.
        save(name);
        // Encoded as file names are, because the values set here are folder paths.
        qputenv(name, QFile::encodeName(value));
    }
    void unset(const char *name)
    {
        // Saving also counts for removal: a variable that was set comes back, one that was not
        // stays absent.
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char *name)
    {
        // Just the first change of a name is recorded. loginWithoutRuntimeFolderIsRefused sets and
        // removes XDG_RUNTIME_DIR several times; saving on each call would restore one of the
        // test's own values instead of the one from before.
        if (!m_saved.contains(name))
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }

    // Keyed by variable name. The value is what was there before this object's first change, or an
    // empty optional when the variable was not set.
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// A raw connection with the settings AppDatabase uses, for building old databases.
std::unique_ptr<SQLite::Database> rawDatabase(const QString &folder)
{
    // Goes around AppDatabase, so no migration runs and no program lock is taken. The caller owns
    // the connection and must let it end before AppDatabase opens the same folder.
    auto db = std::make_unique<SQLite::Database>(QDir(folder).filePath("zeitfalter.sqlite").toStdString(),
                                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Switches off the SQLite habit of reading an unknown double-quoted name as a text literal,
    // here for queries and changes, below for schema statements. The null pointer means the
    // resulting setting is not wanted back.
    sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A setting of the connection, not of the file, so each new connection has to turn it on
    // before references are enforced.
    db->exec("PRAGMA foreign_keys = ON");
    return db;
}

// Leaves out what SQLite makes for itself: sqlite_sequence, which AUTOINCREMENT brings, and the
// automatic indexes behind text primary keys. Sorting by name lets the callers compare whole
// lists.
QStringList schemaNames(SQLite::Database &db, const char *type)
{
    return Sql::fetchTexts(
        db, "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name", type);
}

// The values depend on the arguments alone, so a second call with the same ones gives an equal
// record. writeBlockRollsBack uses that to compare a stored row with a newly made task.
Aufgabe makeTask(const QString &id, qint64 position = 1)
{
    Aufgabe task;
    task.id = id;
    task.auftragsNr = QStringLiteral("P12345678");
    task.kunde = QStringLiteral("ACME");
    task.projekt = QStringLiteral("Website");
    task.aufgabe = QStringLiteral("Entwurf");
    task.position = position;
    // A fixed time at 08:00 UTC instead of the clock, so round trips compare equal on every run.
    task.angelegt = utc(2025, 3, 7, 8);
    return task;
}

// Makes an entry with no id and no end. Its taskId must name a stored task before it is inserted,
// as the foreign key refuses it otherwise. The day text is fixed and does not follow start, so
// callers pass times on 2025-03-07.
TimeEntry makeEntry(const QString &taskId, Instant start)
{
    TimeEntry entry;
    entry.taskId = taskId;
    entry.datum = QStringLiteral("2025-03-07");
    entry.start = start;
    entry.kunde = QStringLiteral("ACME");
    entry.projekt = QStringLiteral("Website");
    entry.aufgabe = QStringLiteral("Entwurf");
    return entry;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name. The class has no members: tests that write files make
// their own temporary folders, so each can be run alone. What does carry over is process state,
// the environment and the umask, which the tests that change it put back.
class TestAppDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshFolder();
    void reopenRunsNothingAndChangesNothing();
    void defaultDirectoryFollowsEnvironment();
    void migratesV1Database();
    void migratesV2Database();
    void failedMigrationLeavesNothing();
    void notADatabase_data();
    void notADatabase();
    void unusableFolder_data();
    void unusableFolder();
    void unknownMigrationIsRefused();
    void foreignDatabaseStaysUnchanged_data();
    void foreignDatabaseStaysUnchanged();
    void damagedSchemaIsRefused_data();
    void damagedSchemaIsRefused();
    void unusableFileIsNamedInGerman_data();
    void unusableFileIsNamedInGerman();
    void oneWriterPerFolder();
    void oldLockNameHeldByAnyone_data();
    void oldLockNameHeldByAnyone();
    void otherNetworkNamespaceIsRefused();
    void lockFolder_data();
    void lockFolder();
    void loginWithoutRuntimeFolderIsRefused();
    void fileLockedByAnyReader_data();
    void fileLockedByAnyReader();
    void nameAtEarlierLockPlace_data();
    void nameAtEarlierLockPlace();
    void earlierVersionAtEarlierLockPlace_data();
    void earlierVersionAtEarlierLockPlace();
    void recordsArePrivate_data();
    void recordsArePrivate();
    // Whatever is at the name a copy is written under first, it is made new and nothing else is written.
    void keptCopyWritesNoOtherFile_data();
    void keptCopyWritesNoOtherFile();
    void movedFileIsSaid();

    // From here on the folder and its locks are just the setting; these tests are about how
    // records, keys and values pass through SQL.
    void recordsRoundTrip();
    void updateOfMissingRowFails();
    void decodingRules_data();
    void decodingRules();
    void valueQueries();

    // These check what the tables and the read and write blocks promise: cascades, ids and
    // all-or-nothing changes.
    void deletingTaskCascades();
    void entryForMissingTaskFails();
    void rowIdsAreNotReused();
    void writeBlockRollsBack();
    void readBlockIsQueryOnly();
    void nestedBlockFails();
};

void TestAppDatabase::freshFolder()
{
    QTemporaryDir temp;
    // None of the three levels exists yet, so opening has to create the parents too.
    const QString folder = temp.filePath("a/b/Zeitfalter");
    AppDatabase db(folder);
    QCOMPARE(db.filePath(), QDir(folder).absoluteFilePath("zeitfalter.sqlite"));
    QVERIFY(QFile::exists(db.filePath()));
    // No journal and no lock file may lie beside the database once it is open.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"zeitfalter.sqlite"});

    SQLite::Database &c = db.connection();
    QCOMPARE(Migrator::applied(c), allMigrations);
    // Compared as a complete list, so leftovers show as well: entry and segment, which v1 creates,
    // must be gone after the last migration.
    QCOMPARE(schemaNames(c, "table"), (QStringList{"project", "schema_migrations", "task", "timeEntry"}));
    QCOMPARE(schemaNames(c, "index"), (QStringList{"index_timeEntry_on_datum", "index_timeEntry_on_taskId"}));

    // The stored table definitions, as every earlier version of the program wrote them.
    const auto sql = [&](const char *name) {
        // The fallback text gives a readable difference when an object is absent, where reading an
        // empty optional would not.
        return Sql::fetchText(c, "SELECT sql FROM sqlite_master WHERE name = ?", name).value_or("<missing>");
    };
    // SQLite keeps the wording of a CREATE statement, so this compares spacing and quoting too.
    // Rewording the schema code, even with the same meaning, fails here and would leave new files
    // different from existing ones.
    QCOMPARE(sql("project"), "CREATE TABLE \"project\" (\"auftragsNr\" TEXT PRIMARY KEY NOT NULL, \"bezeichnung\" TEXT "
                             "NOT NULL, \"kunde\" TEXT NOT NULL, \"zuletztGenutzt\" DATETIME, \"imExport\" BOOLEAN NOT "
                             "NULL DEFAULT 1)");
    QCOMPARE(sql("task"), "CREATE TABLE \"task\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"auftragsNr\" TEXT, \"kunde\" "
                          "TEXT NOT NULL, \"projekt\" TEXT NOT NULL, \"aufgabe\" TEXT NOT NULL, \"planMinuten\" "
                          "INTEGER, \"position\" INTEGER NOT NULL, \"erledigt\" BOOLEAN NOT NULL DEFAULT 0, "
                          "\"angelegt\" DATETIME NOT NULL, \"erledigtAm\" DATETIME)");
    QCOMPARE(sql("timeEntry"),
             "CREATE TABLE \"timeEntry\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"taskId\" TEXT NOT NULL "
             "REFERENCES \"task\"(\"id\") ON DELETE CASCADE, \"datum\" TEXT NOT NULL, \"start\" DATETIME NOT NULL, "
             "\"ende\" DATETIME, \"manuell\" BOOLEAN NOT NULL DEFAULT 0, \"heartbeat\" DATETIME, \"auftragsNr\" "
             "TEXT, \"kunde\" TEXT NOT NULL, \"projekt\" TEXT NOT NULL, \"aufgabe\" TEXT NOT NULL)");
    QCOMPARE(sql("index_timeEntry_on_taskId"),
             "CREATE INDEX \"index_timeEntry_on_taskId\" ON \"timeEntry\"(\"taskId\")");
    // Asked on the connection AppDatabase itself uses, because the setting isn't stored in the
    // file. The cascade from task to timeEntry depends on it.
    QCOMPARE(Sql::fetchInt(c, "PRAGMA foreign_keys"), std::optional<qint64>(1));
    // In this mode SQLite keeps a "-journal" file during a transaction and deletes it at the
    // commit. recordsArePrivate looks for exactly that file.
    QCOMPARE(Sql::fetchText(c, "PRAGMA journal_mode"), std::optional<QString>("delete"));
}

void TestAppDatabase::reopenRunsNothingAndChangesNothing()
{
    QTemporaryDir temp;
    const QString path = temp.filePath("zeitfalter.sqlite");
    {
        // The block ends the first opening; while it lasted, the second one would be refused.
        AppDatabase db(temp.path());
        db.write([](SQLite::Database &c) { Sql::insert(c, makeTask("T1")); });
    }
    // Taken after the close, so the bytes are the settled state and not one in the middle of the
    // program's work.
    const QByteArray before = fileBytes(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    {
        AppDatabase db(temp.path());
        QCOMPARE(Migrator::applied(db.connection()), allMigrations);
        QCOMPARE(db.read([](SQLite::Database &c) { return Sql::fetchAll<Aufgabe>(c, "SELECT * FROM task"); }).size(),
                 1);
    }
    // Even a transaction with no visible effect can alter the file, as SQLite counts changes in
    // its header. Equal bytes therefore rule out a committed write during the second opening.
    QCOMPARE(fileBytes(path), before);
    // Catches a rewrite that happened to leave the same bytes.
    QCOMPARE(QFileInfo(path).lastModified(), modified);
}

void TestAppDatabase::defaultDirectoryFollowsEnvironment()
{
    // The variable may be set by whoever runs the tests, so its value is kept and put back at the
    // end.
    const QByteArray saved = qgetenv("ZEITFALTER_DATA_DIR");
    qputenv("ZEITFALTER_DATA_DIR", "/somewhere/else");
    // The value is given back as it stands; the folder need not exist for that.
    QCOMPARE(AppDatabase::defaultDirectory(), QStringLiteral("/somewhere/else"));
    // An empty value must not put the database into whatever folder the program was started in.
    qputenv("ZEITFALTER_DATA_DIR", "");
    // No folder is passed, so the empty variable is what has to make the opening fail.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase{std::nullopt});
    qunsetenv("ZEITFALTER_DATA_DIR");
    QVERIFY(AppDatabase::defaultDirectory().endsWith("/Zeitfalter"));
    // Without XDG_DATA_HOME the folder is expected below the home folder, which is the fallback
    // given here.
    QVERIFY(AppDatabase::defaultDirectory().startsWith(qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath())));
    // A null result from qgetenv means the variable was not set, and the removal above has already
    // brought that state back.
    if (!saved.isNull())
        qputenv("ZEITFALTER_DATA_DIR", saved);
}

void TestAppDatabase::migratesV1Database()
{
    QTemporaryDir temp;
    {
        auto raw = rawDatabase(temp.path());
        // Takes the first migration alone, giving a file as it stands after v1. The last argument
        // names the database in failure messages; it is not opened.
        Migrator::migrate(*raw, Schema::migrations().first(1), "test");
        // Each row stands for one rule of the later migrations: open entries on two days with
        // clashing positions, closed ones with and without intervals, and carried-over ones with
        // and without intervals. Rows and segment ids are out of order on purpose of the checks
        // below, so an order taken from insertion would show.
        raw->exec(R"sql(
            INSERT INTO entry (id, datum, auftragsNr, kunde, bezeichnung, notiz, planMinuten, position, geschlossen, uebernommen) VALUES
              ('E-LATER',  '2025-03-04', NULL,        'Beta', 'Intern', 'Pflege',  NULL, 1, 0, 0),
              ('E-POS2',   '2025-03-03', 'P00000001', 'ACME', 'Web',    'Entwurf', 90,   2, 0, 0),
              ('E-POS1',   '2025-03-03', 'P00000002', 'ACME', 'App',    '',        NULL, 1, 0, 0),
              ('E-CLOSED', '2025-03-02', NULL,        'Gamma','Alt',    'Fertig',  NULL, 5, 1, 0),
              ('E-DONE',   '2025-03-01', NULL,        'Gamma','Alt',    'Timed',   NULL, 4, 1, 0),
              ('E-CARRY0', '2025-03-03', NULL,        'Delta','X',      'leer',    NULL, 3, 0, 1),
              ('E-CARRY1', '2025-03-03', NULL,        'Delta','Y',      'timed',   NULL, 4, 0, 1);
            INSERT INTO segment (id, entryId, start, ende, manuell, heartbeat) VALUES
              (7, 'E-POS2',   '2025-03-03 10:00:00.000', NULL,                      0, '2025-03-03 10:05:00.000'),
              (3, 'E-POS2',   '2025-03-03 08:00:00.000', '2025-03-03 09:00:00.000', 0, NULL),
              (5, 'E-DONE',   '2025-03-01 09:00:00.000', NULL,                      1, NULL),
              (6, 'E-DONE',   '2025-03-01 07:00:00.000', '2025-03-01 08:00:00.000', 0, NULL),
              (9, 'E-CARRY1', '2025-03-03 11:00:00.000', '2025-03-03 11:30:00.000', 0, NULL);
        )sql");
    }

    // Runs v2 and v3 on the file; the raw connection is closed by the end of the block above.
    AppDatabase db(temp.path());
    SQLite::Database &c = db.connection();
    QCOMPARE(Migrator::applied(c), allMigrations);
    QCOMPARE(schemaNames(c, "table"), (QStringList{"project", "schema_migrations", "task", "timeEntry"}));

    const QList<Aufgabe> tasks = Sql::fetchAll<Aufgabe>(c, "SELECT * FROM task ORDER BY id");
    QCOMPARE(tasks.size(), 6); // E-CARRY0 is gone
    // An unknown id gives a default task, so a missing row shows as a failed comparison instead of
    // a crash.
    const auto task = [&](const QString &id) {
        for (const Aufgabe &t : tasks) {
            if (t.id == id)
                return t;
        }
        return Aufgabe();
    };
    // Open tasks numbered by day, then by their old position; closed ones keep theirs.
    QCOMPARE(task("E-POS1").position, 1);
    // Sorted by day and old position, the open entries are E-POS1 (3 March, 1), E-POS2 (3 March,
    // 2) and E-LATER (4 March, 1). They get 1, 2 and 3, so E-LATER moves from 1 to 3.
    QCOMPARE(task("E-POS2").position, 2);
    QCOMPARE(task("E-LATER").position, 3);
    QCOMPARE(task("E-CLOSED").position, 5);
    // A carried-over entry with recorded time is kept but marked as done, whereas E-CARRY0, which
    // had none, was dropped.
    QCOMPARE(task("E-CARRY1").erledigt, true);

    const Aufgabe pos2 = task("E-POS2");
    QCOMPARE(pos2.auftragsNr, std::optional<QString>("P00000001"));
    QCOMPARE(pos2.projekt, QStringLiteral("Web"));
    QCOMPARE(pos2.aufgabe, QStringLiteral("Entwurf"));
    QCOMPARE(pos2.planMinuten, std::optional<qint64>(90));
    // The earliest start of its two intervals: segment 3 at 08:00 and not segment 7 at 10:00,
    // although 7 was inserted first.
    QCOMPARE(storedInstant(pos2.angelegt), QStringLiteral("2025-03-03 08:00:00.000"));
    // Its entry was not closed, so the task is neither done nor given a time of completion.
    QVERIFY(!pos2.erledigt && !pos2.erledigtAm);

    // No intervals: created (and closed) at the day's midnight UTC.
    QCOMPARE(storedInstant(task("E-POS1").angelegt), QStringLiteral("2025-03-03 00:00:00.000"));
    QCOMPARE(task("E-POS1").auftragsNr, std::optional<QString>("P00000002"));
    QCOMPARE(storedInstant(task("E-CLOSED").angelegt), QStringLiteral("2025-03-02 00:00:00.000"));
    // If the time were missing, the default Instant would stand in and the failure would show
    // 1970-01-01, which differs from the expected text.
    QCOMPARE(storedInstant(task("E-CLOSED").erledigtAm.value_or(Instant())), QStringLiteral("2025-03-02 00:00:00.000"));
    // Closed at the latest end, a start standing in for a missing end.
    QCOMPARE(storedInstant(task("E-DONE").angelegt), QStringLiteral("2025-03-01 07:00:00.000"));
    // Segment 6 ended at 08:00; segment 5 has no end and counts with its start at 09:00. The later
    // of the two is 09:00.
    QCOMPARE(storedInstant(task("E-DONE").erledigtAm.value_or(Instant())), QStringLiteral("2025-03-01 09:00:00.000"));

    const QList<TimeEntry> entries = Sql::fetchAll<TimeEntry>(c, "SELECT * FROM timeEntry ORDER BY id");
    // Each of the five segments has become one entry; E-CARRY0, the dropped one, had none.
    QCOMPARE(entries.size(), 5);
    // New ids 1, 2, 3 … in the order of the old segment ids 3, 5, 6, 7, 9.
    const QStringList starts = {"2025-03-03 08:00:00.000", "2025-03-01 09:00:00.000", "2025-03-01 07:00:00.000",
                                "2025-03-03 10:00:00.000", "2025-03-03 11:00:00.000"};
    // Index i has to carry id i + 1. Old segment 3 becomes id 1, segment 5 id 2, and segment 9
    // ends up as id 5.
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].id, std::optional<qint64>(i + 1));
        QCOMPARE(storedInstant(entries[i].start), starts[i]);
    }
    // Index 3 is old segment 7, the interval without an end. The segment rows had no customer,
    // project or task text, so the values checked below must have come from its entry, E-POS2.
    const TimeEntry running = entries[3];
    QCOMPARE(running.taskId, QStringLiteral("E-POS2"));
    QCOMPARE(running.datum, QStringLiteral("2025-03-03"));
    // It was still running and must stay so; the migration may not invent an end.
    QVERIFY(!running.ende);
    QCOMPARE(storedInstant(running.heartbeat.value_or(Instant())), QStringLiteral("2025-03-03 10:05:00.000"));
    QCOMPARE(running.auftragsNr, std::optional<QString>("P00000001"));
    QCOMPARE(running.projekt, QStringLiteral("Web"));
    QCOMPARE(running.aufgabe, QStringLiteral("Entwurf"));
    // Old segment 5, the one recorded by hand.
    QCOMPARE(entries[1].manuell, true);
}

void TestAppDatabase::migratesV2Database()
{
    QTemporaryDir temp;
    {
        auto raw = rawDatabase(temp.path());
        // Leaves the file as it stands after v1 and v2, so opening it has just v3 to run.
        Migrator::migrate(*raw, Schema::migrations().first(2), "test");
        // Carried over and open, with an interval added below: the same shape as E-CARRY1 in the
        // v1 test, which ends up done. The difference is that this row arrives after v2 has run.
        raw->exec("INSERT INTO entry (id, datum, kunde, bezeichnung, position, uebernommen) "
                  "VALUES ('E1', '2025-03-03', 'ACME', 'Web', 1, 1)");
        raw->exec("INSERT INTO segment (entryId, start, ende) "
                  "VALUES ('E1', '2025-03-03 08:00:00.000', '2025-03-03 09:00:00.000')");
    }
    AppDatabase db(temp.path());
    QCOMPARE(Migrator::applied(db.connection()), allMigrations);
    // v2 has already run, so this carried-over open entry stays open.
    const std::optional<Aufgabe> task = Sql::fetchByKey<Aufgabe>(db.connection(), QStringLiteral("E1"));
    QVERIFY(task && !task->erledigt);
    // The one open entry, so numbering starts and ends with 1.
    QCOMPARE(task->position, 1);
    QCOMPARE(Sql::fetchInt(db.connection(), "SELECT COUNT(*) FROM timeEntry WHERE taskId = 'E1'"),
             std::optional<qint64>(1));
}

void TestAppDatabase::failedMigrationLeavesNothing()
{
    QTemporaryDir temp;
    auto raw = rawDatabase(temp.path());
    QList<Migration> migrations = Schema::migrations().first(1);
    // The first statement works and the second refers to an entry that isn't there. The failure
    // thus comes after a change, and the table extra shows whether that change is undone.
    migrations.append({"broken", [](SQLite::Database &c) {
                           c.exec("CREATE TABLE extra (x)");
                           c.exec("INSERT INTO segment (entryId, start) VALUES ('missing', '2025-01-01')");
                       }});
    // Must not be reached: a failed migration ends the run, since later ones build on it.
    migrations.append({"never", [](SQLite::Database &c) { c.exec("CREATE TABLE never (x)"); }});
    try {
        // The path is text for the message; no such file is needed.
        Migrator::migrate(*raw, migrations, "/x/zeitfalter.sqlite");
        QFAIL("migration did not fail");
    } catch (const DatabaseError &error) {
        // The message has to name both the migration and the file, so a user can tell which
        // database is meant.
        QVERIFY2(QString::fromUtf8(error.what()).contains("broken") &&
                     QString::fromUtf8(error.what()).contains("/x/zeitfalter.sqlite"),
                 qPrintable(QString::fromUtf8(error.what())));
    }
    // v1 was finished before the failure and stays recorded, so migrations are undone one by one
    // and not as a whole run.
    QCOMPARE(Migrator::applied(*raw), QStringList{"v1"});
    // Neither extra nor never is in the list.
    QCOMPARE(schemaNames(*raw, "table"), (QStringList{"entry", "project", "schema_migrations", "segment"}));
    // Enforcement has to be on after a failure too, or later work on this connection could store
    // entries without a task.
    QCOMPARE(Sql::fetchInt(*raw, "PRAGMA foreign_keys"), std::optional<qint64>(1));
}

void TestAppDatabase::notADatabase_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 24 bytes repeated 200 times give 4800, more than one database page of the usual 4096 bytes.
    QTest::newRow("text") << QByteArray("Projekt;Kunde;P12345678\n").repeated(200);
    // The length is given because the bytes are not meant as text; the filler then brings the
    // content to 4104 bytes.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4096, '\x7f');
    // The length 16 keeps the zero byte that ends SQLite's header text; without it the constructor
    // would stop at 15 and this would be plain garbage. With the filler the file is one page of
    // 4096 bytes.
    QTest::newRow("SQLite header, garbage after") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xff');
}

void TestAppDatabase::notADatabase()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir temp;
    const QString path = temp.filePath("zeitfalter.sqlite");
    writeFile(path, bytes);

    const QString message = openFailure(temp.path());
    QVERIFY2(message.contains(path), qPrintable(message));
    // How far the reading gets differs between the rows, and so does the wording; either of the
    // two counts as an explanation.
    QVERIFY2(message.contains("keine SQLite-Datenbank") || message.contains("nicht gelesen"), qPrintable(message));
    // A file the program can't use still belongs to someone, so it may not be overwritten or
    // truncated.
    QCOMPARE(fileBytes(path), bytes);
    // Nothing may be laid beside it either, such as a journal or a new database.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList{"zeitfalter.sqlite"});
}

void TestAppDatabase::unusableFolder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("below a regular file") << "file";
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("unreadable folder") << "unreadable";
    QTest::newRow("read-only database file") << "readonlyfile";
}

void TestAppDatabase::unusableFolder()
{
    QFETCH(QString, setup);
    QTemporaryDir temp;
    // QTemporaryDir gives its folder to the owner alone. Others need to pass through it, or the
    // second user would be stopped here and not at the folder under test.
    QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::ExeOther);
    QString folder = temp.filePath("data");
    QByteArray before;
    const QString path = QDir(folder).filePath("zeitfalter.sqlite");
    if (setup == "file") {
        writeFile(temp.filePath("plain"), "x");
        // No folder can be made beneath a regular file, so creating the path has to fail.
        folder = temp.filePath("plain/data");
    } else {
        {
            // Opened and closed at once: a complete database must exist before its rights are
            // taken away.
            AppDatabase db(folder);
        }
        // Read while the file can still be read.
        before = fileBytes(path);
        // Reading and entering for the owner and for others, without writing.
        const auto all =
            QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ExeOwner | QFileDevice::ExeOther;
        if (setup == "readonly")
            QFile::setPermissions(folder, all);
        else if (setup == "unreadable")
            QFile::setPermissions(folder, {});
        else {
            // The folder stays writable for the second user as well, so the file itself is the one
            // obstacle in this row.
            QFile::setPermissions(folder, all | QFileDevice::WriteOwner | QFileDevice::WriteOther);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther);
        }
    }

    const QString message = openFailureUnprivileged(folder);
    // Rights come back before the checks, as a failed check returns: otherwise the bytes couldn't
    // be compared nor the temporary folder removed. In the row with the regular file the data
    // folder doesn't exist, and the temporary folder gets them.
    QFile::setPermissions(QDir(folder).exists() ? folder : temp.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(!message.isEmpty(), "opening did not fail");
    QVERIFY2(message.contains(folder), qPrintable(message));
    // Stays empty in the row with the regular file, where there was no database to compare.
    if (!before.isEmpty())
        QCOMPARE(fileBytes(path), before);
}

void TestAppDatabase::unknownMigrationIsRefused()
{
    QTemporaryDir temp;
    const QString path = temp.filePath("zeitfalter.sqlite");
    {
        AppDatabase db(temp.path());
        // Written directly on the connection, outside a write block, so it is committed at once.
        // The file then looks as if a program with one more migration had used it.
        db.connection().exec("INSERT INTO schema_migrations (identifier) VALUES ('v4-zukunft')");
    }
    const QByteArray before = fileBytes(path);
    const QString message = openFailure(temp.path());
    // Naming the unknown identifier tells the user why the file is refused.
    QVERIFY2(message.contains(path) && message.contains("v4-zukunft"), qPrintable(message));
    // Refusal has to come before any write, as the unknown migration may have changed what the
    // tables mean.
    QCOMPARE(fileBytes(path), before);
}

void TestAppDatabase::foreignDatabaseStaysUnchanged_data()
{
    QTest::addColumn<QStringList>("statements");
    // Has the name of a table v1 makes but other columns, so v1 can't treat it as its own.
    QTest::newRow("a table named like ours") << QStringList{"CREATE TABLE project (name TEXT, budget INTEGER)",
                                                            "INSERT INTO project VALUES ('Dach', 12000)"};
    // Here a second, unrelated table lies next to the clashing one, and a row shows that contents
    // survive too.
    QTest::newRow("an old table name of ours")
        << QStringList{"CREATE TABLE notes (text TEXT)", "CREATE TABLE entry (id INTEGER PRIMARY KEY, body TEXT)",
                       "INSERT INTO entry (body) VALUES ('fremd')"};
}

// v1 fails on a foreign file; the file must then be exactly as it was, without our bookkeeping table.
void TestAppDatabase::foreignDatabaseStaysUnchanged()
{
    QFETCH(QStringList, statements);
    QTemporaryDir temp;
    const QString path = temp.filePath("zeitfalter.sqlite");
    {
        auto raw = rawDatabase(temp.path());
        for (const QString &statement : statements)
            raw->exec(statement.toStdString());
    }
    const QByteArray before = fileBytes(path);

    const QString message = openFailure(temp.path());
    // "v1" shows that the first migration was the step that failed, not a later check.
    QVERIFY2(message.contains(path) && message.contains("v1"), qPrintable(message));
    QCOMPARE(fileBytes(path), before);
    // A rollback journal left behind would show up here.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList{"zeitfalter.sqlite"});
}

void TestAppDatabase::damagedSchemaIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("missing");
    // The second value is the exact part of the message expected: the table and the column, each
    // in German quotation marks.
    QTest::newRow("column of timeEntry dropped") << "ALTER TABLE timeEntry DROP COLUMN heartbeat"
                                                 << "in der Tabelle „timeEntry“ fehlt die Spalte „heartbeat“";
    QTest::newRow("column of task dropped") << "ALTER TABLE task DROP COLUMN planMinuten"
                                            << "in der Tabelle „task“ fehlt die Spalte „planMinuten“";
    // A renamed column counts as the old one missing; the message doesn't try to guess the new
    // name.
    QTest::newRow("column renamed") << "ALTER TABLE project RENAME COLUMN kunde TO customer"
                                    << "in der Tabelle „project“ fehlt die Spalte „kunde“";
    QTest::newRow("table dropped") << "DROP TABLE project"
                                   << "die Tabelle „project“ fehlt";
}

void TestAppDatabase::damagedSchemaIsRefused()
{
    QFETCH(QString, damage);
    QFETCH(QString, missing);
    QTemporaryDir temp;
    const QString path = temp.filePath("zeitfalter.sqlite");
    {
        AppDatabase db(temp.path());
    }
    // The connection is a temporary that ends with this statement, so the file is closed before
    // its bytes are read below.
    rawDatabase(temp.path())->exec(damage.toStdString());
    const QByteArray before = fileBytes(path);

    // schema_migrations still lists every migration, so none has to run. The damage can be found
    // just by comparing the tables with what the records need.
    const QString message = openFailure(temp.path());
    QVERIFY2(message.contains(path) && message.contains(missing), qPrintable(message));
    QCOMPARE(fileBytes(path), before);
}

void TestAppDatabase::unusableFileIsNamedInGerman_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("cause");
    QTest::newRow("linked to /dev/zero") << "zero"
                                         << "Ein-/Ausgabefehler";
    QTest::newRow("new database on a full disk") << "full"
                                                 << "Der Datenträger ist voll";
}

void TestAppDatabase::unusableFileIsNamedInGerman()
{
    QFETCH(QString, setup);
    QFETCH(QString, cause);
    QTemporaryDir temp;
    const QString folder = temp.filePath("data");
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath("zeitfalter.sqlite");
    if (setup == "zero") {
        // SQLite follows the link and meets a device that delivers zeros without end and is no
        // regular file.
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8k") != 0) {
        // The mount also fails for ordinary users, so this row is skipped there.
        QSKIP("mounting a small tmpfs needs root");
    }

    // 8 KiB hold two pages of the default 4096 bytes, while each table and index takes at least
    // one, so creating the schema runs out of room.
    const QString message = openFailure(folder);
    // Unmounted before the checks, since a failed one returns and would leave the mount behind, in
    // the way of removing the temporary folder. MNT_DETACH lets it go even if something still has
    // it open.
    if (setup == "full")
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    QVERIFY2(message.contains(path) && message.contains(cause), qPrintable(message));
    // Words from SQLite's own English messages, such as "disk I/O error", must not reach the user.
    QVERIFY2(!message.contains("error") && !message.contains("disk"), qPrintable(message));
}

void TestAppDatabase::oneWriterPerFolder()
{
    QTemporaryDir temp;
    const QString path = temp.filePath("zeitfalter.sqlite");
    {
        AppDatabase first(temp.path());
        // Read while no transaction runs. Closing any descriptor of a file drops the POSIX locks
        // this process has on it, and SQLite's locks are of that kind.
        const QByteArray before = fileBytes(path);
        const QString message = openFailure(temp.path());
        QVERIFY2(message.contains(temp.path()) && message.contains("anderen laufenden Zeitfalter"),
                 qPrintable(message));
        QCOMPARE(fileBytes(path), before);
        // Hidden files are listed too, so a lock file beside the database would be seen.
        QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"zeitfalter.sqlite"});

        // The lock is a flock on the file itself, so any other process sees it.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // A flock belongs to the opened description, not to the process. This second open is
        // therefore refused like one from another program, although the holder is in the same
        // process.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
        ::close(fd);
        // The writer's own SQLite locking is untouched.
        first.write([](SQLite::Database &c) { Sql::insert(c, makeTask("T1")); });
    }
    // The lock ended with the block above, so the folder can be opened again, and the row written
    // meanwhile is there.
    AppDatabase again(temp.path());
    QCOMPARE(again.read([](SQLite::Database &c) { return Sql::fetchAll<Aufgabe>(c, "SELECT * FROM task"); }).size(), 1);
}

void TestAppDatabase::oldLockNameHeldByAnyone_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("this user") << false;
    QTest::newRow("another user") << true;
}

// Any user can bind a name in the abstract socket namespace: one held there keeps no program from starting.
void TestAppDatabase::oldLockNameHeldByAnyone()
{
    QFETCH(bool, otherUser);
    QTemporaryDir temp;
    const QByteArray name = oldLockName(temp.path());
    // Declared for the whole test, so that what the other process holds is still held when the
    // opening is tried.
    OtherUser stranger;
    int held = -1;
    if (!otherUser) {
        held = bindAbstract(name);
        QVERIFY(held >= 0);
    } else {
        if (!OtherUser::available())
            QSKIP("needs root to run a process as another user");
        // The descriptor is not closed in the lambda: the socket has to stay open in that process
        // for the name to remain taken.
        QVERIFY(stranger.hold([&] { return bindAbstract(name) >= 0; }));
    }
    const QString message = openFailure(temp.path());
    // Closed before the checks, which may return early.
    if (held >= 0)
        ::close(held);
    QCOMPARE(message, QString());
    QVERIFY(QFile::exists(temp.filePath("zeitfalter.sqlite")));
}

// A program in a network namespace of its own shares the user's runtime folder: while the file is gone it is
// refused all the same, and creates nothing in the folder.
void TestAppDatabase::otherNetworkNamespaceIsRefused()
{
    if (geteuid() != 0)
        QSKIP("needs root to make a network namespace");
    QTemporaryDir temp;
    AppDatabase first(temp.path());
    // Takes the locked file out of the folder while the first opening still has it. Another
    // program finds no file there to test for a flock, so the refusal has to come from a lock kept
    // elsewhere.
    QVERIFY(QFile::remove(temp.filePath("zeitfalter.sqlite")));
    // Abstract socket names are separate for each network namespace, so a lock of that kind would
    // not be seen from there.
    const QString message = openFailureInOwnNetwork(temp.path());
    QVERIFY2(message.contains("anderen laufenden Zeitfalter"), qPrintable(message));
    // A new database here would give two programs their own file under one path.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestAppDatabase::lockFolder_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<bool>("cache");
    QTest::addColumn<QStringList>("locks");
    // Columns: the state of the runtime folder, whether the cache folder can be used, and the
    // places where a lock file must then be found. Any place not listed must have none.
    QTest::newRow("private runtime folder") << "private" << true << QStringList{"runtime", "cache"};
    QTest::newRow("no runtime folder") << "unset" << true << QStringList{"cache"};
    QTest::newRow("runtime folder open to others") << "open" << true << QStringList{"cache"};
    QTest::newRow("no usable cache folder") << "private" << false << QStringList{"runtime"};
    // An empty list means there is nowhere to lock, and opening has to fail.
    QTest::newRow("neither") << "unset" << false << QStringList();
}

// The lock lives in the user's runtime folder, when that is private, and in the user's cache folder; nothing of it
// in the temporary folder. A second opening is refused; without any private place the opening fails and says why.
void TestAppDatabase::lockFolder()
{
    QFETCH(QString, runtime);
    QFETCH(bool, cache);
    QFETCH(QStringList, locks);
    QTemporaryDir temp;
    QTemporaryDir runtimeFolder;
    QTemporaryDir cacheFolder;
    QTemporaryDir tmp;
    // All four temporary folders exist before TMPDIR changes. Were they made later, they would lie
    // inside tmp and the final check for an empty folder would fail.
    Environment environment;
    environment.set("TMPDIR", tmp.path());
    environment.set("XDG_CACHE_HOME", cacheFolder.path());
    if (runtime == "unset") {
        environment.unset("XDG_RUNTIME_DIR");
    } else {
        // Qt's permission flags use one hex digit each for owner, current user, group and others.
        // 0x7755 is thus mode 0755, which lets others read and enter, and 0x7700 is 0700.
        QVERIFY(QFile::setPermissions(runtimeFolder.path(), runtime == "open" ? QFileDevice::Permissions(0x7755)
                                                                              : QFileDevice::Permissions(0x7700)));
        environment.set("XDG_RUNTIME_DIR", runtimeFolder.path());
    }
    if (!cache)
        writeFile(cacheFolder.filePath("zeitfalter"), "kein Ordner");

    // This opening ends at once and frees its locks, so the later ones start from a free folder.
    const QString message = openFailure(temp.path());
    if (locks.isEmpty()) {
        // The message must name both the data folder and the place that was tried, as the user has
        // to clear the way there.
        QVERIFY2(message.contains(temp.path()) && message.contains("es gibt keinen Ordner nur für diesen Benutzer") &&
                     message.contains(cacheFolder.filePath("zeitfalter")),
                 qPrintable(message));
        return;
    }
    QCOMPARE(message, QString());
    AppDatabase first(temp.path());
    QVERIFY(openFailure(temp.path()).contains("anderen laufenden Zeitfalter"));
    // Expected lock folders by the names used in the rows.
    const std::map<QString, QString> places = {{"runtime", runtimeFolder.filePath("zeitfalter")},
                                               {"cache", cacheFolder.filePath("zeitfalter")}};
    for (const auto &[place, folder] : places) {
        const QString lock = QDir(folder).filePath(lockFileName(temp.path()));
        // Checked in both directions: the file is there for a listed place and absent for any
        // other.
        QCOMPARE(QFile::exists(lock), locks.contains(place));
        if (!locks.contains(place))
            continue;
        // The folder is open to its owner alone, so another user can't reach the lock file to take
        // a flock on it.
        QCOMPARE(modeOf(folder), 0700);
        struct stat info = {};
        QCOMPARE(lstat(QFile::encodeName(folder).constData(), &info), 0);
        // The mode says little if someone else owns the folder, so the owner is compared as well.
        QCOMPARE(info.st_uid, geteuid());
        // What another program looks for: the lock held on that file.
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // A new descriptor can't get the lock, so it is really held and the file is not merely
        // present.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
        ::close(fd);
    }
    // Includes folders and hidden entries, so even an empty lock folder in the temporary folder
    // would be noticed.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Two logins of the user, one of them without a runtime folder (a shell through ssh or su), share the lock in the
// cache folder.
void TestAppDatabase::loginWithoutRuntimeFolderIsRefused()
{
    QTemporaryDir temp;
    QTemporaryDir runtimeFolder;
    QTemporaryDir cacheFolder;
    Environment environment;
    environment.set("XDG_CACHE_HOME", cacheFolder.path());
    QVERIFY(QFile::setPermissions(runtimeFolder.path(), QFileDevice::Permissions(0x7700)));
    // Both orders are tried. In the first round the second opening knows just the cache folder. In
    // the second round it finds the runtime place free and must still be stopped by the cache
    // folder.
    for (const bool firstWithRuntime : {true, false}) {
        // Set anew in each round, because the round before left the variable in another state.
        environment.set("XDG_RUNTIME_DIR", runtimeFolder.path());
        if (!firstWithRuntime)
            environment.unset("XDG_RUNTIME_DIR");
        // Declared inside the loop, so its locks end with the round.
        AppDatabase first(temp.path());
        // Switching the variable between the two openings lets one process stand for two logins.
        // It works because each opening looks at the environment again.
        if (firstWithRuntime)
            environment.unset("XDG_RUNTIME_DIR");
        else
            environment.set("XDG_RUNTIME_DIR", runtimeFolder.path());
        const QString message = openFailure(temp.path());
        QVERIFY2(message.contains("anderen laufenden Zeitfalter"), qPrintable(message));
    }
}

void TestAppDatabase::fileLockedByAnyReader_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("a reader of this user") << false;
    QTest::newRow("a reader of another user") << true;
}

// Whoever can read the database file can take a flock on it (here an earlier version's file, readable by all): that
// keeps no program from starting, nor from writing.
void TestAppDatabase::fileLockedByAnyReader()
{
    QFETCH(bool, otherUser);
    if (otherUser && !OtherUser::available())
        QSKIP("needs root to run a process as another user");
    QTemporaryDir temp;
    const QString path = temp.filePath("zeitfalter.sqlite");
    {
        AppDatabase db(temp.path());
    }
    // Mode 0755, and 0644 for the file below: the other user must be able to reach and read the
    // file, and reading is enough for a flock.
    QVERIFY(QFile::setPermissions(temp.path(), QFileDevice::Permissions(0x7755)));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6444)));
    // The descriptor stays open after the lambda returns, as closing it would drop the lock.
    const auto takeLock = [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    };
    OtherUser stranger;
    QVERIFY(otherUser ? stranger.hold(takeLock) : takeLock());

    // A flock missed on the database file alone is no ground for refusal; what decides is the lock
    // in a folder that just this user can enter.
    const QString message = openFailure(temp.path());
    QVERIFY2(message.isEmpty(), qPrintable(message));
    AppDatabase db(temp.path());
    // SQLite on Unix locks with POSIX record locks, which on Linux don't collide with a flock, so
    // the write goes through while the stranger's lock is held.
    db.write([](SQLite::Database &c) { Sql::insert(c, makeTask("T1")); });
    QCOMPARE(db.read([](SQLite::Database &c) { return Sql::fetchAll<Aufgabe>(c, "SELECT * FROM task"); }).size(), 1);
}

void TestAppDatabase::nameAtEarlierLockPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder open to all") << "open folder";
    QTest::newRow("a private folder") << "private folder";
    QTest::newRow("a symbolic link") << "link";
    QTest::newRow("a plain file") << "file";
}

// Earlier versions locked in "zeitfalter-<uid>" in the temporary folder when there was no runtime folder. Whatever
// another user made there (as root: owned by "nobody") keeps no program from starting.
void TestAppDatabase::nameAtEarlierLockPlace()
{
    QFETCH(QString, kind);
    QTemporaryDir temp;
    QTemporaryDir tmp;
    QTemporaryDir cacheFolder;
    // Open to all like a usual temporary folder, so the name inside can belong to someone else.
    QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7777)));
    // Adds the sticky bit, which Qt's flags can't express. It has to follow setPermissions, which
    // would clear it.
    QCOMPARE(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
    Environment environment;
    environment.set("TMPDIR", tmp.path());
    environment.set("XDG_CACHE_HOME", cacheFolder.path());
    environment.unset("XDG_RUNTIME_DIR");

    // The uid is part of the name, so any user can work out and take the name of another.
    const QString name = tmp.filePath(QStringLiteral("zeitfalter-%1").arg(geteuid()));
    const QByteArray encoded = QFile::encodeName(name);
    if (kind == "open folder" || kind == "private folder") {
        QCOMPARE(::mkdir(encoded.constData(), kind == "open folder" ? 0777 : 0700), 0);
        // mkdir is subject to the umask: with 022 a folder asked for as 0777 comes out as 0755.
        // chmod sets the mode exactly.
        QCOMPARE(::chmod(encoded.constData(), kind == "open folder" ? 0777 : 0700), 0);
    } else if (kind == "link") {
        QVERIFY(QDir().mkpath(tmp.filePath("elsewhere")));
        // The target exists and is a folder, so whoever followed the link would find a usable
        // place to write.
        QVERIFY(QFile::link(tmp.filePath("elsewhere"), name));
    } else {
        writeFile(name, "belegt");
    }
    if (OtherUser::available()) {
        // lchown changes the link itself, where chown would follow it. The uid serves as the group
        // id too.
        QCOMPARE(::lchown(encoded.constData(), OtherUser::uid, OtherUser::uid), 0);
        // The target changes hands as well, so the link and what it leads to both belong to the
        // other user.
        if (kind == "link")
            QCOMPARE(::chown(QFile::encodeName(tmp.filePath("elsewhere")).constData(), OtherUser::uid, OtherUser::uid),
                     0);
    }

    const QString message = openFailure(temp.path());
    QVERIFY2(message.isEmpty(), qPrintable(message));
    AppDatabase first(temp.path());
    // The lock still works, so it was taken at some other place and not just skipped.
    QVERIFY(openFailure(temp.path()).contains("anderen laufenden Zeitfalter"));
    // Nothing was put under the occupied name. For the link this lists the target; a plain file
    // has no entries and gives an empty list.
    QVERIFY(QDir(name).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestAppDatabase::earlierVersionAtEarlierLockPlace_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("still running") << true;
    QTest::newRow("ended") << false;
}

// An earlier version started without a runtime folder holds its lock in a private folder of the user's own in the
// temporary folder: while it runs this one is refused; the file it left behind refuses nothing.
void TestAppDatabase::earlierVersionAtEarlierLockPlace()
{
    QFETCH(bool, running);
    QTemporaryDir temp;
    QTemporaryDir tmp;
    QTemporaryDir cacheFolder;
    Environment environment;
    environment.set("TMPDIR", tmp.path());
    environment.set("XDG_CACHE_HOME", cacheFolder.path());
    environment.unset("XDG_RUNTIME_DIR");
    const QString earlier = tmp.filePath(QStringLiteral("zeitfalter-%1").arg(geteuid()));
    // Private and owned by this user, which sets it apart from the folders a stranger leaves in
    // nameAtEarlierLockPlace.
    QCOMPARE(::mkdir(QFile::encodeName(earlier).constData(), 0700), 0);
    // The same file name as in the other places, which is how a lock taken here can be matched to
    // the folder.
    const QByteArray lock = QFile::encodeName(QDir(earlier).filePath(lockFileName(temp.path())));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    // Closes the file on each way out and so ends the lock too.
    const auto closeLock = qScopeGuard([&] { ::close(fd); });
    // In the other row the file exists without a lock, as it remains after its program has ended.
    if (running)
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // Both descriptors are in this process, yet they conflict, because each open has a flock of
    // its own.
    const QString message = openFailure(temp.path());
    if (running)
        QVERIFY2(message.contains("anderen laufenden Zeitfalter"), qPrintable(message));
    else
        QVERIFY2(message.isEmpty(), qPrintable(message));
}

void TestAppDatabase::recordsArePrivate_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    // The two modes are the ones expected after opening. In the second row they equal those set
    // beforehand, which the program must not tighten.
    QTest::newRow("a new folder") << false << 0700 << 0600;
    QTest::newRow("a folder of an earlier version") << true << 0755 << 0644;
}

// The folders and files the program makes only the user can read: the data folder and those above it that it makes,
// the database, its journal and a kept copy. Rights the user's folder and file have already stay as they are.
void TestAppDatabase::recordsArePrivate()
{
    QFETCH(bool, earlier);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    // As most logins set it; a stricter one would hide what the program does.
    const mode_t umaskBefore = ::umask(022);
    // The umask applies to the whole process, so it has to come back even when a check fails, or
    // later tests would create files with other rights.
    const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
    QTemporaryDir temp;
    // Two levels below the temporary folder, so that a parent made along the way is covered too.
    const QString folder = temp.filePath("neu/Zeitfalter");
    const QString path = QDir(folder).filePath("zeitfalter.sqlite");
    if (earlier) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(temp.filePath("neu"), QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        // The connection is dropped at once and leaves an existing file without tables, which the
        // opening below has to migrate without changing its mode.
        rawDatabase(folder);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6444)));
    }

    AppDatabase db(folder);
    QCOMPARE(modeOf(temp.filePath("neu")), folderMode);
    QCOMPARE(modeOf(folder), folderMode);
    QCOMPARE(modeOf(path), fileMode);
    // -1 is what modeOf gives when nothing is there, so a journal that never appeared fails the
    // comparison.
    int journalMode = -1;
    // The mode is read inside the block, after a write: SQLite creates the journal with the first
    // change and deletes it at the commit. The comparison waits until the block is over.
    db.write([&](SQLite::Database &c) {
        Sql::insert(c, makeTask("T1"));
        journalMode = modeOf(path + "-journal");
    });
    // SQLite gives the journal the rights of its database file, so the expected value follows the
    // row.
    QCOMPARE(journalMode, fileMode);
    const QString kept = ReplacedFile::keepCopy(db.connection(), folder, ReplacedFile::Reason::replaced, QDateTime(QDate(2025, 3, 7), QTime(9, 0)));
    // The copy is a new file and private in both rows, even when the database itself is readable
    // by others.
    QCOMPARE(modeOf(kept), 0600);
}

void TestAppDatabase::keptCopyWritesNoOtherFile_data()
{
    QTest::addColumn<QString>("left");
    QTest::newRow("a link to another file of the user") << "link";
    QTest::newRow("a link to no file yet") << "dangling";
    QTest::newRow("a copy cut short by a crash") << "partial";
}

void TestAppDatabase::keptCopyWritesNoOtherFile()
{
    QFETCH(QString, left);
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    db.write([](SQLite::Database &c) { Sql::insert(c, makeTask("T1")); });
    // A fixed time makes the name of the copy predictable: 09:00:00 becomes 090000 in it.
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 0));
    // The name the copy has while it is being written. What lies there beforehand is the point of
    // the test.
    const QString partial = temp.filePath("zeitfalter-ersetzt-2025-03-07-090000.sqlite.tmp");
    const QString other = temp.filePath("anderes/notizen.txt");
    QVERIFY(QDir().mkpath(temp.filePath("anderes")));
    // Writing through this link would destroy the notes.
    if (left == "link") {
        writeFile(other, "Notizen");
        QVERIFY(QFile::link(other, partial));
    } else if (left == "dangling") {
        // The target does not exist, so writing through the link would create it.
        QVERIFY(QFile::link(other, partial));
    } else {
        // 5000 bytes that are no database. Appending to them or overwriting just the start would
        // spoil the copy.
        writeFile(partial, QByteArray(5000, 'x'));
    }

    const QString kept = ReplacedFile::keepCopy(db.connection(), temp.path(), ReplacedFile::Reason::replaced, at);
    QCOMPARE(QFileInfo(kept).fileName(), "zeitfalter-ersetzt-2025-03-07-090000.sqlite");
    // Had the link been renamed instead of replaced, the final name would now lead to the notes.
    QVERIFY(!QFileInfo(kept).isSymLink());
    QCOMPARE(modeOf(kept), 0600);
    QVERIFY(!QFileInfo::exists(partial));
    // With the link the notes are untouched; in the other two rows the file must still not exist,
    // which the marker stands for.
    QCOMPARE(fileBytes(other), left == "link" ? QByteArray("Notizen") : QByteArray("<unreadable>"));
    // Opened as a database of its own to show that the copy is complete and holds the one task.
    SQLite::Database copy(kept.toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(copy.execAndGet("SELECT COUNT(*) FROM task").getInt(), 1);
}

// SQLite refuses writes to a file that left its path; the cause says what happened, not "read-only".
void TestAppDatabase::movedFileIsSaid()
{
    QTemporaryDir temp;
    // SQLiteCpp is used directly, because the subject is the error SQLite reports and the text
    // made from it.
    SQLite::Database db(temp.filePath("a.sqlite").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Creates the file's contents and leaves the connection open on it before it is moved.
    db.exec("CREATE TABLE t (x)");
    QVERIFY(QFile::rename(temp.filePath("a.sqlite"), temp.filePath("b.sqlite")));
    try {
        db.exec("INSERT INTO t VALUES (1)");
        QFAIL("the write went through");
    } catch (const SQLite::Exception &error) {
        // The extended code tells this case apart: 1032, whose low byte is the general
        // SQLITE_READONLY, 8. By the low byte alone it would look like a write-protected file.
        QCOMPARE(error.getExtendedErrorCode(), SQLITE_READONLY_DBMOVED);
        QCOMPARE(FailureText::cause(error),
                 QStringLiteral("Die Datenbank wurde gerade verschoben, gelöscht oder ersetzt"));
    }
}

void TestAppDatabase::recordsRoundTrip()
{
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    SQLite::Database &c = db.connection();

    // The two projects cover both sides of each optional or flag: a time with milliseconds against
    // none, true against false. Umlauts and an ampersand test the text encoding.
    Project project{"P12345678", "Website", "ACME", utc(2025, 3, 7, 9, 15, 0, 250), true};
    Project unused{"P00000001", "Intern", QString::fromUtf8("Müller & Söhne"), std::nullopt, false};
    Sql::insert(c, project);
    Sql::insert(c, unused);
    QCOMPARE(Sql::fetchByKey<Project>(c, project.auftragsNr), std::optional<Project>(project));
    QCOMPARE(Sql::fetchByKey<Project>(c, unused.auftragsNr), std::optional<Project>(unused));

    Aufgabe open = makeTask("A");
    // The first task lacks a number and has planned minutes; the second keeps the number and has
    // none. Together they take optional columns through both states.
    open.auftragsNr.reset();
    open.planMinuten = 90;
    Aufgabe done = makeTask("B", 2);
    done.erledigt = true;
    // 999 milliseconds would show any rounding in the stored text, which has three decimal places.
    done.erledigtAm = utc(2025, 3, 7, 17, 0, 0, 999);
    Sql::insert(c, open);
    Sql::insert(c, done);
    QCOMPARE(Sql::fetchAll<Aufgabe>(c, "SELECT * FROM task ORDER BY position"), (QList<Aufgabe>{open, done}));

    TimeEntry entry = makeEntry("A", utc(2025, 3, 7, 8, 0, 0, 1));
    entry.heartbeat = utc(2025, 3, 7, 8, 30);
    entry.auftragsNr = QString(); // empty, not absent
    // insert writes the new row id into the record, so the entry has to be a variable and can be
    // fetched by that id afterwards.
    Sql::insert(c, entry);
    QVERIFY(entry.id);
    QCOMPARE(Sql::fetchByKey<TimeEntry>(c, *entry.id), std::optional<TimeEntry>(entry));

    entry.ende = utc(2025, 3, 7, 7, 0); // a correction may end before it starts
    entry.manuell = true;
    entry.heartbeat.reset();
    // The changes mix newly set, flipped and cleared fields, so the update has to write NULL for a
    // reset optional and not leave the old value.
    Sql::update(c, entry);
    done.aufgabe = QStringLiteral("Review");
    done.erledigtAm.reset();
    Sql::update(c, done);
    project.zuletztGenutzt.reset();
    Sql::update(c, project);
    QCOMPARE(Sql::fetchByKey<TimeEntry>(c, *entry.id), std::optional<TimeEntry>(entry));
    QCOMPARE(Sql::fetchByKey<Aufgabe>(c, QStringLiteral("B")), std::optional<Aufgabe>(done));
    QCOMPARE(Sql::fetchByKey<Project>(c, project.auftragsNr), std::optional<Project>(project));

    QVERIFY(Sql::remove(c, entry));
    // The result says whether a row was deleted, so repeating the removal is no error but gives
    // false.
    QVERIFY(!Sql::remove(c, entry));
    QVERIFY(Sql::deleteByKey<Project>(c, QStringLiteral("P00000001")));
    QCOMPARE(Sql::fetchByKey<Project>(c, QStringLiteral("P00000001")), std::optional<Project>());
    // No matching row is an empty result here, not an exception.
    QCOMPARE(Sql::fetchOne<Aufgabe>(c, "SELECT * FROM task WHERE id = ?", "none"), std::optional<Aufgabe>());
}

void TestAppDatabase::updateOfMissingRowFails()
{
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    SQLite::Database &c = db.connection();
    Sql::insert(c, makeTask("A"));
    TimeEntry entry = makeEntry("A", utc(2025, 3, 7, 8));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Sql::update(c, entry)); // no id yet
    // Gives the entry an id whose row is then removed. The id is set but matches nothing, which is
    // a different case from the missing id above.
    Sql::insert(c, entry);
    Sql::remove(c, entry);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Sql::update(c, entry));
    // The same rule for records whose text key is set by the caller: an update never turns into an
    // insert, and changing no row is an error.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Sql::update(c, makeTask("missing")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Sql::update(c, Project{"P9", "x", "y", std::nullopt, true}));
}

void TestAppDatabase::decodingRules_data()
{
    // A row of "timeEntry" columns made by SELECT, with `start` and `manuell` as given; "<error>" when the
    // fetch must fail.
    QTest::addColumn<QString>("start");   // SQL expression
    QTest::addColumn<QString>("manuell"); // SQL expression
    QTest::addColumn<QString>("expected");

    const QString midnight = "2025-03-07 00:00:00.000 manuell=0";
    // 20154 days of 86400 seconds since 1970 are 1741305600, which is midnight UTC on 7 March
    // 2025.
    QTest::newRow("integer seconds") << "1741305600"
                                     << "0" << midnight;
    // The quarter second has to survive as 250 milliseconds.
    QTest::newRow("floating-point seconds") << "1741305600.25"
                                            << "0"
                                            << "2025-03-07 00:00:00.250 manuell=0";
    QTest::newRow("text with T") << "'2025-03-07T00:00'"
                                 << "0" << midnight;
    QTest::newRow("text date only") << "'2025-03-07'"
                                    << "0" << midnight;
    // 01:00 at one hour ahead of UTC is midnight UTC; ignoring the zone would give 01:00.
    QTest::newRow("text with zone") << "'2025-03-07 01:00:00+01:00'"
                                    << "0" << midnight;
    // Any number but zero counts as true, as in SQL itself, and is shown as 1 below.
    QTest::newRow("flag 2 is true") << "'2025-03-07'"
                                    << "2"
                                    << "2025-03-07 00:00:00.000 manuell=1";
    QTest::newRow("flag -1 is true") << "'2025-03-07'"
                                     << "-1"
                                     << "2025-03-07 00:00:00.000 manuell=1";
    // The stored form is read straight from its bytes; it must accept and refuse what the parser does.
    QTest::newRow("stored form") << "'2025-03-07 23:59:59.999'"
                                 << "0"
                                 << "2025-03-07 23:59:59.999 manuell=0";
    // 2024 is a leap year, 2025 in the next row is not, so the day has to be checked against its
    // month and year and not just against 31.
    QTest::newRow("stored form, leap day") << "'2024-02-29 12:00:00.000'"
                                           << "0"
                                           << "2024-02-29 12:00:00.000 manuell=0";
    QTest::newRow("stored form, no such day fails") << "'2025-02-29 12:00:00.000'"
                                                    << "0"
                                                    << "<error>";
    QTest::newRow("stored form, hour 24 fails") << "'2025-03-07 24:00:00.000'"
                                                << "0"
                                                << "<error>";
    // Leap seconds are refused, not carried over into the next minute.
    QTest::newRow("stored form, second 60 fails") << "'2025-03-07 23:59:60.000'"
                                                  << "0"
                                                  << "<error>";
    // Also 23 characters long, like the stored form, but with a T. The length alone must not
    // settle which way the text is read.
    QTest::newRow("stored length, other form") << "'2025-03-07T00:00:00.000'"
                                               << "0" << midnight;
    // Again 23 characters. A number reader that allows signs would take "+0" as 0 here, although
    // the field needs two digits.
    QTest::newRow("stored length, sign in a field fails") << "'2025-03-07 00:00:+0.000'"
                                                          << "0"
                                                          << "<error>";
    QTest::newRow("German date fails") << "'07.03.2025'"
                                       << "0"
                                       << "<error>";
    QTest::newRow("blob fails") << "x'00'"
                                << "0"
                                << "<error>";
    // start is not optional in the record, so NULL has no value to stand for it and must not
    // become 1970.
    QTest::newRow("NULL start fails") << "NULL"
                                      << "0"
                                      << "<error>";
    // NULL is neither true nor false; taking it for false would hide a damaged row.
    QTest::newRow("NULL flag fails") << "'2025-03-07'"
                                     << "NULL"
                                     << "<error>";
    // Far more than a 64-bit count of microseconds can hold, so the range has to be checked before
    // converting.
    QTest::newRow("seconds out of range fail") << "1e300"
                                               << "0"
                                               << "<error>";
}

void TestAppDatabase::decodingRules()
{
    QFETCH(QString, start);
    QFETCH(QString, manuell);
    QFETCH(QString, expected);
    QTemporaryDir temp;
    AppDatabase db(temp.path());

    // Only constant test text here; the expressions come from the table above.
    const std::string sql =
        QString("SELECT 'extra' AS other, 4 AS id, 'T' AS taskId, '2025-03-07' AS datum, " + start +
                " AS start, NULL AS ende, " + manuell +
                " AS manuell, NULL AS heartbeat, NULL AS auftragsNr, 'k' AS kunde, 'p' AS projekt, "
                "'a' AS aufgabe UNION ALL SELECT 'x', 5, 'T', '2025-03-07', '2025-03-07', NULL, 0, NULL, "
                "NULL, 'k', 'p', 'a'")
            .toStdString();
    QString result;
    try {
        const QList<TimeEntry> entries = Sql::fetchAll<TimeEntry>(db.connection(), sql);
        // A good first row must not end the fetch, so both rows have to arrive.
        QCOMPARE(entries.size(), 2);
        result = storedInstant(entries[0].start) + " manuell=" + QString::number(entries[0].manuell);
        QCOMPARE(entries[0].id, std::optional<qint64>(4));
        // NULL in an optional column becomes an empty optional and is no error.
        QVERIFY(!entries[0].auftragsNr);
    } catch (const DatabaseError &error) {
        // Just DatabaseError counts as a refusal; an exception of another type leaves the test and
        // fails it.
        result = "<error>";
    }
    QCOMPARE(result, expected);
}

void TestAppDatabase::valueQueries()
{
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    SQLite::Database &c = db.connection();
    // MAX over no rows yields one row holding NULL, while the query for "none" further down yields
    // no row at all. Both come back as an empty optional.
    QCOMPARE(Sql::fetchInt(c, "SELECT MAX(position) FROM task WHERE erledigt = 0"), std::optional<qint64>());
    Sql::insert(c, makeTask("A", 3));
    Sql::insert(c, makeTask("B", 7));
    // The flag is bound as 0, so it matches the stored default of erledigt.
    QCOMPARE(Sql::fetchInt(c, "SELECT MAX(position) FROM task WHERE erledigt = ?", false), std::optional<qint64>(7));
    QCOMPARE(Sql::fetchInt(c, "SELECT position FROM task WHERE id = ?", "none"), std::optional<qint64>());
    QCOMPARE(Sql::fetchTexts(c, "SELECT id FROM task ORDER BY position DESC"), (QStringList{"B", "A"}));
    // One statement binds NULL, a time and a number. Of the positions 3 and 7 just 3 is below 5,
    // so one row changes and the result is 1.
    QCOMPARE(Sql::execute(c, "UPDATE task SET auftragsNr = ?, erledigtAm = ? WHERE position < ?", std::nullopt,
                          utc(2025, 3, 8, 12, 0, 0, 5), qsizetype(5)),
             1);
    QCOMPARE(Sql::fetchText(c, "SELECT erledigtAm FROM task WHERE id = 'A'"),
             std::optional<QString>("2025-03-08 12:00:00.005"));
    // MIN skips NULL, so task B without a time doesn't matter and A's time comes back to the
    // millisecond.
    QCOMPARE(Sql::fetchInstant(c, "SELECT MIN(erledigtAm) FROM task"),
             std::optional<Instant>(utc(2025, 3, 8, 12, 0, 0, 5)));
    QCOMPARE(Sql::fetchInt(c, "SELECT COUNT(*) FROM task WHERE auftragsNr IS NULL"), std::optional<qint64>(1));
    // Texts stay texts, never flags.
    QCOMPARE(Sql::fetchText(c, "SELECT ?", u"Text"), std::optional<QString>("Text"));
    // In C++ a character pointer converts to bool more readily than to a string class, so an
    // overload for flags could catch it and bind 1.
    QCOMPARE(Sql::fetchText(c, "SELECT ?", "Text"), std::optional<QString>("Text"));
    QCOMPARE(Sql::fetchInt(c, "SELECT ?", true), std::optional<qint64>(1));
    // Double quotes name columns only; as a text literal they fail instead of matching nothing.
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, Sql::fetchInt(c, "SELECT COUNT(*) FROM task WHERE id = \"A\""));
}

void TestAppDatabase::deletingTaskCascades()
{
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    db.write([](SQLite::Database &c) {
        Sql::insert(c, makeTask("A"));
        Sql::insert(c, makeTask("B"));
        // Two entries for A and one for B, so the cascade has to take several rows and spare the
        // other task's.
        for (const char *id : {"A", "A", "B"}) {
            TimeEntry entry = makeEntry(id, utc(2025, 3, 7, 8));
            Sql::insert(c, entry);
        }
    });
    // Just the task is deleted here; its entries go through the foreign key, which works because
    // the connection enforces it.
    db.write([](SQLite::Database &c) { QVERIFY(Sql::deleteByKey<Aufgabe>(c, QStringLiteral("A"))); });
    QCOMPARE(db.read([](SQLite::Database &c) { return Sql::fetchTexts(c, "SELECT taskId FROM timeEntry"); }),
             QStringList{"B"});
}

void TestAppDatabase::entryForMissingTaskFails()
{
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    // The foreign key is checked when the insert runs, so the error is SQLite's own exception,
    // passed on by the block without being wrapped.
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db.write([](SQLite::Database &c) {
        Sql::insert(c, makeTask("A"));
        TimeEntry entry = makeEntry("missing", utc(2025, 3, 7, 8));
        Sql::insert(c, entry);
    }));
    // The whole block is gone, the task included.
    QCOMPARE(db.read([](SQLite::Database &c) { return Sql::fetchInt(c, "SELECT COUNT(*) FROM task"); }),
             std::optional<qint64>(0));
}

void TestAppDatabase::rowIdsAreNotReused()
{
    QTemporaryDir temp;
    std::optional<qint64> last;
    {
        AppDatabase db(temp.path());
        last = db.write([](SQLite::Database &c) {
            Sql::insert(c, makeTask("A"));
            TimeEntry entry;
            for (int i = 0; i < 3; ++i) {
                entry = makeEntry("A", utc(2025, 3, 7, 8 + i));
                Sql::insert(c, entry);
                // The lambda returns a value, so a Qt check, which returns without one, can't be
                // used. Throwing leaves the block and fails the test.
                if (entry.id != i + 1)
                    throw std::runtime_error("unexpected id");
            }
            // Removes the entry with the highest id, 3. Without AUTOINCREMENT SQLite would take
            // the largest id present plus one and hand out 3 again.
            Sql::remove(c, entry);
            // The record keeps its id after the row is gone.
            return entry.id;
        });
    }
    // A new opening, so the count has to come from the file and not from the connection's memory.
    AppDatabase db(temp.path());
    TimeEntry next = makeEntry("A", utc(2025, 3, 7, 12));
    db.write([&](SQLite::Database &c) { Sql::insert(c, next); });
    QCOMPARE(last, std::optional<qint64>(3));
    QCOMPARE(next.id, std::optional<qint64>(4));
}

void TestAppDatabase::writeBlockRollsBack()
{
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    // The block passes on what the lambda returns, after the changes are committed.
    const int result = db.write([](SQLite::Database &c) {
        Sql::insert(c, makeTask("kept"));
        return 42;
    });
    QCOMPARE(result, 42);
    try {
        // A new row and a change to an existing one, to show that both kinds are undone.
        db.write([](SQLite::Database &c) {
            Sql::insert(c, makeTask("dropped"));
            Sql::execute(c, "UPDATE task SET kunde = ? WHERE id = ?", "changed", "kept");
            // The block has to pass this on with its type and text intact; wrapped in another
            // exception it would miss the handler below.
            throw std::runtime_error("work failed");
        });
        QFAIL("the write block did not rethrow");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("work failed"));
    }
    const QList<Aufgabe> tasks =
        db.read([](SQLite::Database &c) { return Sql::fetchAll<Aufgabe>(c, "SELECT * FROM task"); });
    // Compares every field, so "changed" must have gone back to "ACME" and the second task must be
    // gone.
    QCOMPARE(tasks, QList<Aufgabe>{makeTask("kept")});
    // Non-zero means that no transaction is open; one left behind would swallow the next block's
    // work.
    QVERIFY(sqlite3_get_autocommit(db.connection().getHandle()));
}

void TestAppDatabase::readBlockIsQueryOnly()
{
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    // The read block has SQLite refuse the change, which is why the error is SQLite's and not a
    // DatabaseError.
    QVERIFY_THROWS_EXCEPTION(SQLite::Exception, db.read([](SQLite::Database &c) { Sql::insert(c, makeTask("A")); }));
    // The connection writes again after the read block.
    db.write([](SQLite::Database &c) { Sql::insert(c, makeTask("B")); });
    QCOMPARE(db.read([](SQLite::Database &c) { return Sql::fetchTexts(c, "SELECT id FROM task"); }), QStringList{"B"});
}

void TestAppDatabase::nestedBlockFails()
{
    QTemporaryDir temp;
    AppDatabase db(temp.path());
    // The inner block throws, and the exception runs on through the outer one, which then undoes
    // its own insert. Nesting thus fails as a whole and never commits half of the work.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.write([&](SQLite::Database &c) {
        Sql::insert(c, makeTask("A"));
        db.read([](SQLite::Database &) {});
    }));
    // The refused nesting must also leave the database usable, as this read needs a block of its
    // own.
    QCOMPARE(db.read([](SQLite::Database &c) { return Sql::fetchInt(c, "SELECT COUNT(*) FROM task"); }),
             std::optional<qint64>(0));
}

// Runs the slots with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_appdatabase.moc"
