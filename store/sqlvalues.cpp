#include "store/sqlvalues.h"

#include <SQLiteCpp/Column.h>

#include <sqlite3.h>

#include <strings.h>

namespace Sql {

namespace {

QString columnName(const SQLite::Statement &statement, int index)
{
    return QString::fromUtf8(statement.getColumnName(index));
}

[[noreturn]] void throwMissing(const SQLite::Statement &statement, int index)
{
    if (index < 0)
        throw DatabaseError(QStringLiteral("Eine benötigte Spalte fehlt in der Abfrage: %1")
                                .arg(QString::fromStdString(statement.getQuery())));
    throw DatabaseError(QStringLiteral("Die Spalte „%1“ ist leer (NULL).").arg(columnName(statement, index)));
}

bool isAbsent(const SQLite::Statement &statement, int index)
{
    return index < 0 || statement.isColumnNull(index);
}

QString textOf(const SQLite::Column &column)
{
    const char *text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

Instant instantOf(const SQLite::Statement &statement, int index)
{
    const SQLite::Column column = statement.getColumn(index);
    switch (column.getType()) {
    case SQLITE_INTEGER: {
        const double seconds = double(column.getInt64());
        if (isStorableSeconds(seconds))
            return Instant(std::chrono::seconds(column.getInt64()));
        break;
    }
    case SQLITE_FLOAT: {
        const double seconds = column.getDouble();
        if (isStorableSeconds(seconds))
            return instantFromSeconds(seconds);
        break;
    }
    case SQLITE_TEXT:
        if (const std::optional<Instant> instant = parseStoredInstant(textOf(column)))
            return *instant;
        break;
    default:
        break;
    }
    throw DatabaseError(QStringLiteral("Die Spalte „%1“ enthält keinen lesbaren Zeitpunkt: %2")
                            .arg(columnName(statement, index), textOf(column)));
}

} // namespace

void bindValue(SQLite::Statement &statement, int index, const QString &value)
{
    bindValue(statement, index, QStringView(value));
}

void bindValue(SQLite::Statement &statement, int index, QStringView value)
{
    const QByteArray utf8 = value.toUtf8();
    statement.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
}

void bindValue(SQLite::Statement &statement, int index, const char *utf8)
{
    statement.bind(index, utf8);
}

void bindValue(SQLite::Statement &statement, int index, double value)
{
    statement.bind(index, value);
}

void bindValue(SQLite::Statement &statement, int index, Instant value)
{
    bindValue(statement, index, storedInstant(value));
}

void bindValue(SQLite::Statement &statement, int index, std::nullopt_t)
{
    statement.bind(index);
}

std::string inPlaceholders(qsizetype count)
{
    std::string result = "?";
    for (qsizetype i = 1; i < count; ++i)
        result += ", ?";
    return result;
}

int columnIndex(const SQLite::Statement &statement, const char *name)
{
    const int count = statement.getColumnCount();
    for (int i = 0; i < count; ++i) {
        if (strcasecmp(statement.getColumnName(i), name) == 0)
            return i;
    }
    return -1;
}

QString readText(const SQLite::Statement &statement, int index)
{
    if (isAbsent(statement, index))
        throwMissing(statement, index);
    return textOf(statement.getColumn(index));
}

std::optional<QString> readOptionalText(const SQLite::Statement &statement, int index)
{
    if (isAbsent(statement, index))
        return std::nullopt;
    return textOf(statement.getColumn(index));
}

qint64 readInt(const SQLite::Statement &statement, int index)
{
    if (isAbsent(statement, index))
        throwMissing(statement, index);
    return statement.getColumn(index).getInt64();
}

std::optional<qint64> readOptionalInt(const SQLite::Statement &statement, int index)
{
    if (isAbsent(statement, index))
        return std::nullopt;
    return statement.getColumn(index).getInt64();
}

bool readFlag(const SQLite::Statement &statement, int index)
{
    return readInt(statement, index) != 0;
}

Instant readInstant(const SQLite::Statement &statement, int index)
{
    if (isAbsent(statement, index))
        throwMissing(statement, index);
    return instantOf(statement, index);
}

std::optional<Instant> readOptionalInstant(const SQLite::Statement &statement, int index)
{
    if (isAbsent(statement, index))
        return std::nullopt;
    return instantOf(statement, index);
}

} // namespace Sql
