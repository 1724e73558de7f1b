// Grouping keys made from the raw bytes of a result row's columns, so rows can be grouped before
// anything is decoded.
#pragma once

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

namespace RowKey {

// The column's value as stored bytes (text as UTF-8); valid until the statement steps on. The column may be
// kept across rows: it reads the current one.
inline QByteArrayView bytes(const SQLite::Column &column)
{
    const void *data = column.getBlob();
    return QByteArrayView(static_cast<const char *>(data), column.getBytes());
}

inline QByteArrayView bytes(const SQLite::Statement &row, int index)
{
    return bytes(row.getColumn(index));
}

// Appends a column's value so that different values never give the same key: NULL apart from every text,
// each text with its length in front. Called for several columns of every row read, so it writes the bytes
// in one step.
inline void append(QByteArray &key, const SQLite::Column &column)
{
    if (column.isNull()) {
        key.append('n');
        return;
    }
    const void *data = column.getBlob();
    const qint64 size = column.getBytes();
    const qsizetype at = key.size();
    key.resize(at + 1 + qsizetype(sizeof size) + size);
    char *out = key.data() + at;
    *out = 't';
    std::memcpy(out + 1, &size, sizeof size);
    if (size > 0)
        std::memcpy(out + 1 + sizeof size, data, size_t(size));
}

inline void append(QByteArray &key, const SQLite::Statement &row, int index)
{
    append(key, row.getColumn(index));
}

} // namespace RowKey
