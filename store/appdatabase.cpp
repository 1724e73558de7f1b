#include "store/appdatabase.h"

#include "store/failuretext.h"
#include "store/migrator.h"
#include "store/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <sys/file.h>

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
    const QString folder = directory ? *directory : defaultDirectory();
    if (folder.isEmpty())
        throw DatabaseError(QStringLiteral("Kein Datenordner angegeben: ZEITFALTER_DATA_DIR ist leer."));
    if (!QDir().mkpath(folder))
        throw DatabaseError(QStringLiteral("Der Datenordner %1 konnte nicht angelegt werden.").arg(folder));
    const QFileInfo folderInfo(folder);
    m_filePath = QDir(folder).absoluteFilePath(QStringLiteral("zeitfalter.sqlite"));
    // SQLite needs to create its journal beside the file; without that every later write would fail.
    if (!folderInfo.isDir() || !folderInfo.isReadable() || !folderInfo.isWritable() || !folderInfo.isExecutable()) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 kann nicht geöffnet werden: der Ordner %2 ist nicht les- und schreibbar.")
                .arg(m_filePath, folderInfo.absoluteFilePath()));
    }

    try {
        m_db = std::make_unique<SQLite::Database>(m_filePath.toStdString(),
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    } catch (const std::exception &error) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht geöffnet werden: %2").arg(m_filePath, sqliteMessage(error)));
    }

    lockFolder(folderInfo.absoluteFilePath());

    sqlite3 *handle = m_db->getHandle();
    // Double-quoted words are identifiers only, never text literals.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);

    try {
        m_db->exec("PRAGMA foreign_keys = ON");
        // The day lines of every day are kept in memory (DayLineCache); every entry is read only at launch and
        // after another program's change. SQLite's own cache would hold the same data again, up to the whole file.
        m_db->exec("PRAGMA cache_size = -2048");
        // Reading the schema is what tells a database from any other file.
        m_db->execAndGet("SELECT COUNT(*) FROM sqlite_master");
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
        Migrator::migrate(*m_db, Schema::migrations(), m_filePath);
        Schema::check(*m_db, m_filePath);
    } catch (const SQLite::Exception &error) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(m_filePath, sqliteMessage(error)));
    }
}

// On Linux flock and SQLite's fcntl locks do not see each other, and no file is added to the folder.
void AppDatabase::lockFolder(const QString &folder)
{
    m_lock.setFileName(m_filePath);
    if (!m_lock.open(QIODevice::ReadOnly)) {
        throw DatabaseError(
            QStringLiteral("Die Datei %1 konnte nicht geöffnet werden: %2").arg(m_filePath, m_lock.errorString()));
    }
    if (flock(m_lock.handle(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            throw DatabaseError(QStringLiteral("Die Datei %1 konnte nicht gesperrt werden: %2")
                                    .arg(m_filePath, QString::fromLocal8Bit(strerror(errno))));
        }
        throw DatabaseError(QStringLiteral("Der Datenordner %1 wird schon von einem anderen laufenden Zeitfalter "
                                           "verwendet. Es kann nur eines je Datenordner laufen.")
                                .arg(folder));
    }
}

AppDatabase::~AppDatabase() = default;

void AppDatabase::begin(bool write)
{
    if (!sqlite3_get_autocommit(m_db->getHandle()))
        throw DatabaseError(QStringLiteral("Datenbankblöcke dürfen nicht verschachtelt werden."));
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
