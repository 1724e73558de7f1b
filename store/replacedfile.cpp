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

QString keepCopy(SQLite::Database &held, const QString &folder, const QDateTime &at)
{
    const QString stem = QStringLiteral("zeitfalter-ersetzt-") + at.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString path = QDir(folder).absoluteFilePath(stem + QStringLiteral(".sqlite"));
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral("-journal")); ++n)
        path = QDir(folder).absoluteFilePath(stem + QStringLiteral("-%1.sqlite").arg(n));

    const auto failed = [&](const QString &cause) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        return DatabaseError(QStringLiteral("Die bisherige Datenbank konnte nicht als %1 gesichert werden: %2")
                                 .arg(path, cause));
    };
    PrivateFiles::makeFile(path);
    sqlite3 *copy = nullptr;
    int result = sqlite3_open_v2(QFile::encodeName(path).constData(), &copy,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result == SQLITE_OK) {
        if (sqlite3_backup *backup = sqlite3_backup_init(copy, "main", held.getHandle(), "main")) {
            sqlite3_backup_step(backup, -1);
            result = sqlite3_backup_finish(backup);
        } else {
            result = sqlite3_errcode(copy);
        }
    }
    const QString cause = result == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errstr(result));
    sqlite3_close(copy);
    if (result != SQLITE_OK)
        throw failed(cause);
    return path;
}

} // namespace ReplacedFile
