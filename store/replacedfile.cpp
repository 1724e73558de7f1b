#include "store/replacedfile.h"

#include "store/databaseerror.h"
#include "store/failuretext.h"
#include "store/privatefiles.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace ReplacedFile {

namespace {

// Each row as one text of its columns, typed, so that 1 and '1' differ.
QSet<QByteArray> rowsOf(SQLite::Database &db, const char *query)
{
    QSet<QByteArray> rows;
    SQLite::Statement statement(db, query);
    const int columns = statement.getColumnCount();
    QByteArray row;
    while (statement.executeStep()) {
        row.truncate(0);
        for (int i = 0; i < columns; ++i) {
            const SQLite::Column column = statement.getColumn(i);
            row += char('0' + column.getType());
            row += QByteArray::number(column.getBytes());
            row += ':';
            row += QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
        }
        rows.insert(row);
    }
    return rows;
}

constexpr const char *tasks = "SELECT id, auftragsNr, kunde, projekt, aufgabe, planMinuten, position, erledigt, "
                              "angelegt, erledigtAm FROM task";
constexpr const char *closedEntries = "SELECT id, taskId, datum, start, ende, manuell, auftragsNr, kunde, projekt, "
                                      "aufgabe FROM timeEntry WHERE ende IS NOT NULL";

// fsync of the file or folder at `path`: 0, or the errno.
int syncFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

bool contains(const QSet<QByteArray> &all, const QSet<QByteArray> &part)
{
    for (const QByteArray &row : part) {
        if (!all.contains(row))
            return false;
    }
    return true;
}

} // namespace

bool lacksRows(SQLite::Database &held, SQLite::Database &replacement)
{
    return !contains(rowsOf(replacement, tasks), rowsOf(held, tasks)) ||
           !contains(rowsOf(replacement, closedEntries), rowsOf(held, closedEntries));
}

QString namePrefix(Reason reason)
{
    return QLatin1String(reason == Reason::replaced ? "zeitfalter-ersetzt-" : "zeitfalter-gerettet-");
}

QString keepCopy(SQLite::Database &held, const QString &folder, Reason reason, const QDateTime &at)
{
    const QDir dir(folder);
    const QString stem = namePrefix(reason) + at.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString path = dir.absoluteFilePath(stem + QStringLiteral(".sqlite"));
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral("-journal")); ++n)
        path = dir.absoluteFilePath(stem + QStringLiteral("-%1.sqlite").arg(n));
    // Only a complete copy takes the name: one cut short by a crash stays a ".tmp".
    const QString partial = path + QStringLiteral(".tmp");
    const QByteArray partialName = QFile::encodeName(partial);

    const auto failed = [&](const QString &cause) {
        ::unlink(partialName.constData());
        // Without the copy's name, which changes every second while a disk stays full.
        return DatabaseError(QStringLiteral("Die Datenbank konnte nicht als Kopie in %1 gesichert werden: %2")
                                 .arg(dir.absolutePath(), cause));
    };
    // Made new, private to the user: a name left by a crash, or a link planted in a shared folder, is not written
    // through.
    ::unlink(partialName.constData());
    if (const int created = PrivateFiles::makeFile(partial); created != 0)
        throw failed(FailureText::fileCause(created));

    sqlite3 *copy = nullptr;
    int result = sqlite3_open_v2(partialName.constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // No journal: a copy cut short is thrown away whole.
    if (result == SQLITE_OK)
        result = sqlite3_exec(copy, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) {
        if (sqlite3_backup *backup = sqlite3_backup_init(copy, "main", held.getHandle(), "main")) {
            sqlite3_backup_step(backup, -1);
            result = sqlite3_backup_finish(backup);
        } else {
            result = sqlite3_errcode(copy);
        }
    }
    QString cause;
    if (result != SQLITE_OK) {
        // The system's own error tells a full disk from a write refused for the file's size.
        const int systemError = copy ? sqlite3_system_errno(copy) : 0;
        cause = systemError != 0 ? FailureText::fileCause(systemError)
                                 : FailureText::cause(SQLite::Exception(copy, result));
    }
    sqlite3_close(copy);
    if (result != SQLITE_OK)
        throw failed(cause);

    if (const int synced = syncFile(partialName); synced != 0)
        throw failed(FailureText::fileCause(synced));
    if (::rename(partialName.constData(), QFile::encodeName(path).constData()) != 0)
        throw failed(FailureText::fileCause(errno));
    // The new name lasts a crash once the folder is synced too; a copy that has its name is complete anyway.
    syncFile(QFile::encodeName(dir.absolutePath()));
    return path;
}

} // namespace ReplacedFile
