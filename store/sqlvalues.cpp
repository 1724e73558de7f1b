/*
 * Carries values between Qt types and SQLite. The bindValue() overloads reduce text and instants
 * to UTF-8 and absent values to NULL. The readers come in two sets, one taking a statement and an
 * index, the other a column object kept across rows; both test for NULL first and then share
 * textOf() and instantOf(). A -1 from columnIndex() may be passed straight to the index readers,
 * which treat it like NULL. Failures these readers detect themselves are thrown as DatabaseError.
 */
#include "store/sqlvalues.h"

#include <SQLiteCpp/Column.h>

#include <sqlite3.h>

#include <strings.h>

#include <algorithm>
#include <iterator>

namespace Sql {

namespace {

QString columnName(const SQLite::Statement &statement, int index)
{
    return QString::fromUtf8(statement.getColumnName(index));
}

[[noreturn]] void throwMissing(const SQLite::Statement &statement, int index)
{
    // A negative index has no column name to report, so the message shows the query instead.
    if (index < 0)
        throw DatabaseError(QStringLiteral("Eine benötigte Spalte fehlt in der Abfrage: %1")
                                .arg(QString::fromStdString(statement.getQuery())));
    throw DatabaseError(QStringLiteral("Die Spalte „%1“ ist leer (NULL).").arg(columnName(statement, index)));
}

bool isAbsent(const SQLite::Statement &statement, int index)
{
    // The index is tested first so that SQLite is not asked about column -1.
    return index < 0 || statement.isColumnNull(index);
}

QString textOf(const SQLite::Column &column)
{
    // The text is fetched before its length, so the byte count belongs to the UTF-8 form even when
    // SQLite has to convert a number. Passing the length keeps text with embedded zero bytes
    // whole.
    const char *text = column.getText();
    return QString::fromUtf8(text, column.getBytes());
}

// "yyyy-MM-dd HH:mm:ss.SSS", the form every instant is written in, read straight from the stored bytes;
// nothing for any other text, which parseStoredInstant() then reads.
std::optional<Instant> canonicalInstant(const char *text, int size)
{
    // The size test must come first: it makes the fixed offsets below readable.
    if (size != 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        text[19] != '.')
        return std::nullopt;
    int values[7] = {};
    // Offset and digit count of year, month, day, hour, minute, second and millisecond; the gaps
    // between them are the separators checked above.
    constexpr int starts[7] = {0, 5, 8, 11, 14, 17, 20};
    constexpr int lengths[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int field = 0; field < 7; ++field) {
        for (int i = starts[field]; i < starts[field] + lengths[field]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            // Builds the number digit by digit: "250" goes 2, 25, 250.
            values[field] = values[field] * 10 + (text[i] - '0');
        }
    }
    using namespace std::chrono;
    const year_month_day ymd{year(values[0]), month(unsigned(values[1])), day(unsigned(values[2]))};
    // ok() rejects days the month does not have, such as 31 April. Milliseconds need no test, as
    // three digits cannot exceed 999.
    if (!ymd.ok() || values[3] > 23 || values[4] > 59 || values[5] > 59)
        return std::nullopt;
    // The fields are taken as UTC, with no zone offset. Years of four digits stay far inside
    // 64-bit microseconds.
    return time_point_cast<microseconds>(sys_days(ymd)) + hours(values[3]) + minutes(values[4]) + seconds(values[5]) +
           milliseconds(values[6]);
}

[[noreturn]] void throwNull(const SQLite::Column &column)
{
    throw DatabaseError(QStringLiteral("Die Spalte „%1“ ist leer (NULL).").arg(QString::fromUtf8(column.getName())));
}

Instant instantOf(const SQLite::Column &column)
{
    // SQLite types each value, not the column, so rows may differ. The type is asked before any
    // text is read, because a conversion leaves it undefined.
    switch (column.getType()) {
    case SQLITE_INTEGER: {
        const double seconds = double(column.getInt64());
        // Tested before the conversion, which scales the seconds up and could overflow. The
        // instant is built from the integer, not from the double used for the test.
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
    case SQLITE_TEXT: {
        // Stored instants are short ASCII texts: read them without making a string first.
        const char *text = column.getText();
        const int size = column.getBytes();
        if (const std::optional<Instant> instant = canonicalInstant(text, size))
            return *instant;
        char16_t units[40];
        // For ASCII one byte is one UTF-16 unit, so up to 40 bytes can be widened on the stack.
        // Longer or non-ASCII text takes the branch that builds a string.
        if (size <= int(std::size(units)) && std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; })) {
            std::copy(text, text + size, units);
            if (const std::optional<Instant> instant = parseStoredInstant(QStringView(units, size)))
                return *instant;
        } else if (const std::optional<Instant> instant = parseStoredInstant(textOf(column))) {
            return *instant;
        }
        break;
    }
    default:
        break;
    }
    // Reached by out-of-range numbers, unparsable text and blobs alike.
    throw DatabaseError(QStringLiteral("Die Spalte „%1“ enthält keinen lesbaren Zeitpunkt: %2")
                            .arg(QString::fromUtf8(column.getName()), textOf(column)));
}

} // namespace

void bindValue(SQLite::Statement &statement, int index, const QString &value)
{
    bindValue(statement, index, QStringView(value));
}

void bindValue(SQLite::Statement &statement, int index, QStringView value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLiteCpp copies the string, so the temporary may end here. A null QStringView is bound as
    // empty text; only an absent optional or std::nullopt gives NULL.
    statement.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
}

void bindValue(SQLite::Statement &statement, int index, const char *utf8)
{
    statement.bind(index, utf8);
}

void bindValue(SQLite::Statement &statement, int index, Instant value)
{
    bindValue(statement, index, storedInstant(value));
}

void bindValue(SQLite::Statement &statement, int index, std::nullopt_t)
{
    statement.bind(index);
}

int columnIndex(const SQLite::Statement &statement, const char *name)
{
    const int count = statement.getColumnCount();
    for (int i = 0; i < count; ++i) {
        // With two columns of the same name, as in a join, the first one wins.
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
    // SQLite converts other types by itself: the text "12abc" reads as 12 and "abc" as 0, without
    // an error.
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
    return instantOf(statement.getColumn(index));
}

std::optional<Instant> readOptionalInstant(const SQLite::Statement &statement, int index)
{
    if (isAbsent(statement, index))
        return std::nullopt;
    // Optional covers only a NULL or lacking column; an unreadable instant still throws.
    return instantOf(statement.getColumn(index));
}

QString readText(const SQLite::Column &column)
{
    // No index test is needed here, since the column object already stands for an existing column.
    if (column.isNull())
        throwNull(column);
    return textOf(column);
}

std::optional<QString> readOptionalText(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return textOf(column);
}

qint64 readInt(const SQLite::Column &column)
{
    if (column.isNull())
        throwNull(column);
    return column.getInt64();
}

Instant readInstant(const SQLite::Column &column)
{
    if (column.isNull())
        throwNull(column);
    return instantOf(column);
}

std::optional<Instant> readOptionalInstant(const SQLite::Column &column)
{
    if (column.isNull())
        return std::nullopt;
    return instantOf(column);
}

} // namespace Sql
