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
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcDatabase, "zeitfalter.database", QtWarningMsg)

namespace {

QString sqliteMessage(const std::exception &error)
{
    return FailureText::cause(error);
}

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

AppDatabase::AppDatabase(const std::optional<QString> &directory)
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
    Connection connection = open(Opening::create);
    m_lock = std::move(connection.lock);
    m_db = std::move(connection.db);
}

AppDatabase::Connection AppDatabase::open(Opening opening) const
{
    Connection connection;
    const int create = opening == Opening::create ? SQLite::OPEN_CREATE : 0;
    if (create)
        PrivateFiles::makeFile(m_filePath);
    try {
        connection.db = std::make_unique<SQLite::Database>(m_filePath.toStdString(),
                                                           SQLite::OPEN_READWRITE | create | SQLite::OPEN_NOMUTEX);
    } catch (const std::exception &error) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht geöffnet werden: %2").arg(m_filePath, sqliteMessage(error)));
    }
    connection.lock = std::make_unique<QFile>(m_filePath);
    lockFile(*connection.lock);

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
                QStringLiteral("Die Datei %1 ist keine SQLite-Datenbank: %2").arg(m_filePath, sqliteMessage(error)));
        }
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(m_filePath, sqliteMessage(error)));
    }
    // SQLite silently falls back to read-only for a write-protected file; recorded time would then be lost.
    if (sqlite3_db_readonly(handle, "main") == 1)
        throw DatabaseError(QStringLiteral("Die Datei %1 ist schreibgeschützt.").arg(m_filePath));

    try {
        // Only a file that already is a database of ours is taken in place of a moved one; an empty one is not.
        if (opening == Opening::existing && Migrator::applied(db).isEmpty())
            throw DatabaseError(QStringLiteral("Die Datei %1 ist keine Zeitfalter-Datenbank.").arg(m_filePath));
        Migrator::migrate(db, Schema::migrations(), m_filePath);
        Schema::check(db, m_filePath);
    } catch (const SQLite::Exception &error) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(m_filePath, sqliteMessage(error)));
    }
    return connection;
}

// A flock on the file is what earlier versions look for, so they stay away while this one runs; on Linux it and
// SQLite's fcntl locks do not see each other. It refuses nothing here: any reader of the file can take one, and
// the folder lock keeps a second program away.
void AppDatabase::lockFile(QFile &lock) const
{
    if (!lock.open(QIODevice::ReadOnly)) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht geöffnet werden: %2").arg(m_filePath, lock.errorString()));
    }
    ::flock(lock.handle(), LOCK_EX | LOCK_NB);
}

AppDatabase::~AppDatabase() = default;

bool AppDatabase::FileIdentity::operator==(const FileIdentity &other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

std::optional<AppDatabase::FileIdentity> AppDatabase::identityOnPath() const
{
    struct stat onPath = {};
    if (stat(QFile::encodeName(m_filePath).constData(), &onPath) != 0)
        return std::nullopt;
    return FileIdentity{onPath.st_dev, onPath.st_ino, onPath.st_size, onPath.st_ctim};
}

bool AppDatabase::isHeld(const FileIdentity &file) const
{
    struct stat locked = {};
    return fstat(m_lock->handle(), &locked) == 0 && locked.st_dev == file.device && locked.st_ino == file.inode;
}

bool AppDatabase::pathChanged() const
{
    const std::optional<FileIdentity> onPath = identityOnPath();
    return onPath && !isHeld(*onPath) && onPath != m_unusable;
}

std::optional<QString> AppDatabase::takeReplacementNotice()
{
    return std::exchange(m_replacementNotice, std::nullopt);
}

void AppDatabase::followPath(bool write)
{
    const std::optional<FileIdentity> onPath = identityOnPath();
    if (onPath && isHeld(*onPath))
        return;
    if (!onPath) {
        // Reads go on from the file held; nothing else is there to read.
        if (write)
            throw DatabaseError(FailureText::databaseMoved(m_filePath, std::nullopt));
        return;
    }
    // A file found unusable is tried again once it changes; until then reads go on from the file held.
    if (onPath != m_unusable) {
        try {
            Connection replacement = open(Opening::existing);
            if (ReplacedFile::lacksRows(*m_db, *replacement.db)) {
                const QString kept = ReplacedFile::keepCopy(*m_db, m_folder, QDateTime::currentDateTime());
                m_replacementNotice = FailureText::databaseReplaced(kept);
                qCWarning(lcDatabase).noquote() << *m_replacementNotice;
            }
            moveTo(std::move(replacement));
            m_unusable.reset();
            return;
        } catch (const std::exception &error) {
            m_unusable = identityOnPath();
            m_unusableCause = sqliteMessage(error);
            qCWarning(lcDatabase).noquote() << FailureText::databaseMoved(std::nullopt, m_unusableCause);
        }
    }
    if (write)
        throw DatabaseError(FailureText::databaseMoved(std::nullopt, m_unusableCause));
}

void AppDatabase::moveTo(Connection connection)
{
    {
        SQLite::Transaction transaction(*connection.db, SQLite::TransactionBehavior::IMMEDIATE);
        RunningEntries::carryOver(*m_db, *connection.db);
        transaction.commit();
    }
    qCInfo(lcDatabase).noquote() << "Die Datenbank" << m_filePath
                                 << "ist wieder da; Zeitfalter schreibt nun in die Datei an ihrem Ort.";
    // The old file's lock goes, so that it can be taken again should that file come back to the path.
    m_left.push_back(std::move(m_db));
    m_lock = std::move(connection.lock);
    m_db = std::move(connection.db);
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
