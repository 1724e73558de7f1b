#include "store/appdatabase.h"

#include "store/failuretext.h"
#include "store/folderlock.h"
#include "store/migrator.h"
#include "store/privatefiles.h"
#include "store/replacedfile.h"
#include "store/runningentries.h"
#include "store/schema.h"

#include <SQLiteCpp/Transaction.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <sqlite3.h>

#include <utility>

#include <sys/file.h>
#include <sys/statvfs.h>

Q_LOGGING_CATEGORY(lcDatabase, "zeitfalter.database", QtWarningMsg)

namespace {

QString sqliteMessage(const std::exception &error)
{
    return FailureText::cause(error);
}

QString notOurs(const QString &path)
{
    return QStringLiteral("Die Datei %1 ist keine Zeitfalter-Datenbank.").arg(path);
}

// A copy that keeps failing is tried again after this, unless something changed that may let it succeed.
constexpr std::chrono::seconds copyRetry{30};

// The room for files in `folder`, as the user may use it.
std::optional<qint64> freeBytes(const QString &folder)
{
    struct statvfs info = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

// The file at the path changed while it was opened.
class PathMoved : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

} // namespace

QString AppDatabase::defaultDirectory()
{
    if (qEnvironmentVariableIsSet("ZEITFALTER_DATA_DIR"))
        return qEnvironmentVariable("ZEITFALTER_DATA_DIR");
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        throw DatabaseError(QStringLiteral("Der Ordner für Programmdaten des Benutzers wurde nicht gefunden."));
    return base + QStringLiteral("/Zeitfalter");
}

AppDatabase::AppDatabase(const std::optional<QString> &directory, MonotonicClock monotonic)
    : m_monotonic(std::move(monotonic))
{
    m_folder = directory ? *directory : defaultDirectory();
    if (m_folder.isEmpty())
        throw DatabaseError(QStringLiteral("Kein Datenordner angegeben: ZEITFALTER_DATA_DIR ist leer."));
    const QFileInfo folderInfo(m_folder);
    m_filePath = QDir(m_folder).absoluteFilePath(QStringLiteral("zeitfalter.sqlite"));
    // Before anything is created: a refused second program leaves the folder as it was.
    m_folderLock = std::make_unique<FolderLock>(folderInfo.absoluteFilePath());
    if (!PrivateFiles::makeFolder(m_folder))
        throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht angelegt werden.").arg(m_folder));
    // SQLite needs to create its journal beside the file; without that every later write would fail.
    if (!folderInfo.isDir() || !folderInfo.isReadable() || !folderInfo.isWritable() || !folderInfo.isExecutable()) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 kann nicht geöffnet werden: der Ordner %2 ist nicht les- und schreibbar.")
                .arg(m_filePath, folderInfo.absoluteFilePath()));
    }
    const std::optional<FileIdentity> onPath = FileIdentity::at(m_filePath);
    // The run before went on in a kept copy when nothing usable was left here; so does this one, rather than
    // beginning an empty history beside it.
    if (!onPath || onPath->size == 0) {
        if (const QStringList rescued = rescuedCopies(); !rescued.isEmpty()) {
            openRescued(rescued.first(), onPath);
            return;
        }
    }
    Connection connection;
    try {
        connection = open(Opening::create, m_filePath);
    } catch (const DatabaseError &error) {
        const QStringList rescued = rescuedCopies();
        if (rescued.isEmpty())
            throw;
        throw DatabaseError(QString::fromUtf8(error.what()) + u' ' + FailureText::rescuedBeside(rescued.first()));
    }
    m_lock = std::move(connection.lock);
    m_db = std::move(connection.db);
    m_heldPath = m_filePath;
}

QStringList AppDatabase::rescuedCopies() const
{
    const QDir folder(m_folder);
    QStringList paths;
    for (const QString &name :
         folder.entryList({ReplacedFile::namePrefix(ReplacedFile::Reason::rescued) + QStringLiteral("*.sqlite")},
                          QDir::Files, QDir::Time)) {
        paths.append(folder.absoluteFilePath(name));
    }
    return paths;
}

void AppDatabase::openRescued(const QString &path, const std::optional<FileIdentity> &onPath)
{
    // Only the one written last: an older copy lacks what was written after it, and writing on there would hide
    // that for good. When it cannot be opened, the start says why.
    Connection connection = open(Opening::existing, path);
    m_lock = std::move(connection.lock);
    m_db = std::move(connection.db);
    m_heldPath = path;
    QString why = FailureText::missingAtPlace(m_filePath);
    if (onPath) {
        // Not tried again at each block until it changes.
        m_unusable = onPath;
        m_unusableCause = notOurs(m_filePath);
        why = FailureText::unusableAtPlace(m_unusableCause);
    }
    say(FailureText::databaseRescued(path, why));
}

AppDatabase::Connection AppDatabase::open(Opening opening, const QString &path) const
{
    Connection connection;
    const int create = opening == Opening::create ? SQLite::OPEN_CREATE : 0;
    // A failure is left to SQLite's opening, which names its cause.
    if (create)
        PrivateFiles::makeFile(path);
    try {
        connection.db = std::make_unique<SQLite::Database>(path.toStdString(),
                                                           SQLite::OPEN_READWRITE | create | SQLite::OPEN_NOMUTEX);
    } catch (const std::exception &error) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht geöffnet werden: %2").arg(path, sqliteMessage(error)));
    }
    connection.lock = std::make_unique<QFile>(path);
    lockFile(*connection.lock);
    // A file renamed over the path while it was opened: the connection and its lock may be on different files.
    const std::optional<FileIdentity> locked = FileIdentity::of(connection.lock->handle());
    if (!locked || !FileIdentity::stillAt(connection.db->getHandle(), path, *locked)) {
        throw PathMoved(QStringLiteral("Die Datei %1 wurde beim Öffnen ersetzt.").arg(path));
    }

    SQLite::Database &db = *connection.db;
    sqlite3 *handle = db.getHandle();
    // Double-quoted words are identifiers only, never text literals.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);

    try {
        db.exec("PRAGMA foreign_keys = ON");
        // The day lines of every day are kept in memory (DayLineCache); every entry is read only at launch and
        // after another program's change. SQLite's own cache would hold the same data again, up to the whole file.
        db.exec("PRAGMA cache_size = -2048");
        // Reading the schema is what tells a database from any other file.
        db.execAndGet("SELECT COUNT(*) FROM sqlite_master");
    } catch (const SQLite::Exception &error) {
        const int code = error.getErrorCode();
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            throw DatabaseError(
                QStringLiteral("Die Datei %1 ist keine SQLite-Datenbank: %2").arg(path, sqliteMessage(error)));
        }
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(path, sqliteMessage(error)));
    }
    // SQLite silently falls back to read-only for a write-protected file; recorded time would then be lost.
    if (sqlite3_db_readonly(handle, "main") == 1)
        throw DatabaseError(QStringLiteral("Die Datei %1 ist schreibgeschützt.").arg(path));

    try {
        // Only a file that already is a database of ours is taken in place of a moved one; an empty one is not.
        if (opening == Opening::existing && Migrator::applied(db).isEmpty())
            throw DatabaseError(notOurs(path));
        Migrator::migrate(db, Schema::migrations(), path);
        Schema::check(db, path);
    } catch (const SQLite::Exception &error) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(path, sqliteMessage(error)));
    }
    return connection;
}

// A flock on the file is what earlier versions look for, so they stay away while this one runs; on Linux it and
// SQLite's fcntl locks do not see each other. It refuses nothing here: any reader of the file can take one, and
// the folder lock keeps a second program away.
void AppDatabase::lockFile(QFile &lock)
{
    if (!lock.open(QIODevice::ReadOnly)) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht geöffnet werden: %2").arg(lock.fileName(), lock.errorString()));
    }
    ::flock(lock.handle(), LOCK_EX | LOCK_NB);
}

AppDatabase::~AppDatabase() = default;

std::optional<FileIdentity> AppDatabase::heldFile() const
{
    return FileIdentity::of(m_lock->handle());
}

bool AppDatabase::isHeld(const FileIdentity &file) const
{
    const std::optional<FileIdentity> held = heldFile();
    return held && held->isSameFile(file);
}

bool AppDatabase::heldAsCopy() const
{
    if (m_heldPath == m_filePath)
        return false;
    const std::optional<FileIdentity> copy = FileIdentity::at(m_heldPath);
    return copy && isHeld(*copy);
}

bool AppDatabase::pathChanged() const
{
    const std::optional<FileIdentity> onPath = FileIdentity::at(m_filePath);
    if (onPath && isHeld(*onPath))
        return false;
    if (onPath && onPath != m_unusable)
        return true;
    return !heldAsCopy();
}

void AppDatabase::closeFormerConnections()
{
    m_former.clear();
}

std::optional<QString> AppDatabase::takeNotice()
{
    if (m_notices.isEmpty())
        return std::nullopt;
    return std::exchange(m_notices, {}).join(u' ');
}

void AppDatabase::say(const QString &text)
{
    qCWarning(lcDatabase).noquote() << text;
    m_notices.append(text);
    m_saidFailure.reset();
}

void AppDatabase::refuse(bool write, const QString &text)
{
    if (m_saidFailure != text) {
        say(text);
        m_saidFailure = text;
    }
    if (write)
        throw DatabaseError(text);
}

void AppDatabase::followPath(bool write)
{
    // A file renamed over the path while the program moves to the one before is taken in its place.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<FileIdentity> onPath = FileIdentity::at(m_filePath);
        if (onPath && isHeld(*onPath)) {
            if (QString::fromStdString(m_db->getFilename()) == m_filePath) {
                m_heldPath = m_filePath;
                return;
            }
            // The copy written on was renamed back to the path: SQLite refuses writes through the name it was
            // opened by, so the same file is opened again by its name here.
            try {
                switchTo(open(Opening::existing, m_filePath), m_filePath);
                return;
            } catch (const PathMoved &) {
                continue;
            }
        }
        // A file found unusable is tried again once it changes.
        const Step step = onPath && onPath != m_unusable ? takeOver(*onPath, write) : Step::unusable;
        if (step == Step::pathMoved)
            continue;
        if (step == Step::unusable)
            keepHeld(write, onPath.has_value());
        return;
    }
    if (write)
        throw DatabaseError(QStringLiteral("Die Datei %1 wird gerade immer wieder ersetzt.").arg(m_filePath));
}

AppDatabase::Step AppDatabase::takeOver(const FileIdentity &onPath, bool write)
{
    Connection replacement;
    bool lacking = false;
    const qint64 changes = sqlite3_total_changes64(m_db->getHandle());
    try {
        replacement = open(Opening::existing, m_filePath);
        // Known from the try before, when its copy failed: years of rows need not be compared again at each tick.
        lacking = (m_lacking && m_lacking->file == onPath && m_lacking->changes == changes) ||
                  ReplacedFile::lacksRows(*m_db, *replacement.db);
    } catch (const PathMoved &) {
        return Step::pathMoved;
    } catch (const std::exception &error) {
        // The file that failed, not one renamed over it meanwhile.
        if (FileIdentity::at(m_filePath) != onPath)
            return Step::pathMoved;
        m_unusable = onPath;
        m_unusableCause = sqliteMessage(error);
        qCWarning(lcDatabase).noquote() << FailureText::unusableAtPlace(m_unusableCause);
        return Step::unusable;
    }
    std::optional<QString> notice;
    if (lacking) {
        m_lacking = Lacking{onPath, changes};
        try {
            notice = FailureText::databaseReplaced(heldCopy(ReplacedFile::Reason::replaced));
        } catch (const std::exception &error) {
            // The next block tries again.
            refuse(write, FailureText::notKept(sqliteMessage(error), FailureText::lackingAtPlace()));
            return Step::done;
        }
    }
    try {
        moveTo(std::move(replacement), m_filePath);
    } catch (const SQLite::Exception &error) {
        // Another file took its place while the running entries were carried over: that one is next.
        if (error.getExtendedErrorCode() == SQLITE_READONLY_DBMOVED)
            return Step::pathMoved;
        if (write)
            throw;
        return Step::done;
    }
    if (notice)
        say(*notice);
    return Step::done;
}

void AppDatabase::keepHeld(bool write, bool fileOnPath)
{
    // The copy the connection moved to is still in use.
    if (heldAsCopy())
        return;
    const QString why =
        fileOnPath ? FailureText::unusableAtPlace(m_unusableCause) : FailureText::missingAtPlace(m_filePath);
    const bool folderGone = !QFileInfo(m_folder).isDir();
    if (const std::optional<FileIdentity> held = heldFile(); folderGone && held && held->links > 0) {
        // Moved away with its folder: nothing is lost, and the folder can come back whole.
        refuse(write, QStringLiteral("Der Datenordner %1 fehlt; die Datenbank wurde mit ihm oder aus ihm verschoben. "
                                     "Sobald sie wieder dort liegt, speichert Zeitfalter weiter.")
                          .arg(m_folder));
        return;
    }
    try {
        // Deleted with its folder: the copy goes where the database was.
        if (folderGone && !PrivateFiles::makeFolder(m_folder))
            throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht angelegt werden.").arg(m_folder));
        const QString kept = heldCopy(ReplacedFile::Reason::rescued);
        moveTo(open(Opening::existing, kept), kept);
        say(FailureText::databaseRescued(kept, why));
    } catch (const std::exception &error) {
        refuse(write, FailureText::notKept(sqliteMessage(error), why));
    }
}

QString AppDatabase::heldCopy(ReplacedFile::Reason reason)
{
    if (heldAsCopy())
        return m_heldPath;
    const qint64 changes = sqlite3_total_changes64(m_db->getHandle());
    if (m_kept && m_kept->changes == changes && QFileInfo::exists(m_kept->path))
        return m_kept->path;
    // Not a full copy at every block while the disk stays full: the cause stands until it is tried again.
    if (m_failedCopy && !copyDue())
        throw DatabaseError(m_failedCopy->cause);
    QString path;
    try {
        path = ReplacedFile::keepCopy(*m_db, m_folder, reason, QDateTime::currentDateTime());
    } catch (const std::exception &error) {
        const int times = m_failedCopy ? m_failedCopy->times + 1 : 1;
        const std::optional<qint64> room = freeBytes(m_folder);
        m_failedCopy = FailedCopy{sqliteMessage(error), times, m_monotonic(), FileIdentity::at(m_filePath),
                                  room && *room < heldBytes()};
        throw;
    }
    m_failedCopy.reset();
    m_kept = KeptCopy{path, changes};
    return path;
}

bool AppDatabase::copyDue() const
{
    // The first failure may be a passing one.
    if (m_failedCopy->times < 2 || m_monotonic() - m_failedCopy->at >= copyRetry)
        return true;
    if (FileIdentity::at(m_filePath) != m_failedCopy->onPath)
        return true;
    if (!m_failedCopy->lackedRoom)
        return false;
    const std::optional<qint64> room = freeBytes(m_folder);
    return room && *room >= heldBytes();
}

qint64 AppDatabase::heldBytes() const
{
    const std::optional<FileIdentity> held = heldFile();
    return held ? held->size : 0;
}

void AppDatabase::moveTo(Connection connection, const QString &path)
{
    {
        SQLite::Transaction transaction(*connection.db, SQLite::TransactionBehavior::IMMEDIATE);
        RunningEntries::carryOver(*m_db, *connection.db);
        transaction.commit();
    }
    switchTo(std::move(connection), path);
}

void AppDatabase::switchTo(Connection connection, const QString &path)
{
    qCInfo(lcDatabase).noquote() << "Zeitfalter verwendet nun die Datenbank" << path;
    // The old file's lock goes, so that it can be taken again should that file come back to the path.
    m_former.push_back(std::move(m_db));
    m_lock = std::move(connection.lock);
    m_db = std::move(connection.db);
    m_heldPath = path;
    m_kept.reset();
    m_failedCopy.reset();
    m_lacking.reset();
    m_saidFailure.reset();
    ++m_moves;
}

void AppDatabase::begin(bool write)
{
    if (!sqlite3_get_autocommit(m_db->getHandle()))
        throw DatabaseError(QStringLiteral("Datenbankblöcke dürfen nicht verschachtelt werden."));
    followPath(write);
    if (write) {
        m_db->exec("BEGIN IMMEDIATE");
        return;
    }
    m_db->exec("PRAGMA query_only = 1");
    try {
        m_db->exec("BEGIN DEFERRED");
    } catch (...) {
        m_db->tryExec("PRAGMA query_only = 0");
        throw;
    }
}

void AppDatabase::commit(bool write)
{
    m_db->exec("COMMIT");
    if (!write)
        m_db->exec("PRAGMA query_only = 0");
}

void AppDatabase::rollback(bool write) noexcept
{
    if (!sqlite3_get_autocommit(m_db->getHandle()))
        m_db->tryExec("ROLLBACK");
    if (!write)
        m_db->tryExec("PRAGMA query_only = 0");
}

void AppDatabase::rethrowFailure()
{
    try {
        throw;
    } catch (const SQLite::Exception &error) {
        if ((error.getErrorCode() & 0xff) != SQLITE_ERROR)
            throw;
        // "no such table": the file held was emptied or overwritten in place.
        bool ours = true;
        try {
            ours = !Migrator::applied(*m_db).isEmpty();
        } catch (const std::exception &) {
        }
        if (!ours)
            throw DatabaseError(FailureText::unusableAtPlace(notOurs(m_heldPath)));
        throw;
    }
}
