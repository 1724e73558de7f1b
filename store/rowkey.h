// Grouping keys made from the raw bytes of a result row's columns, so rows can be grouped before
// anything is decoded.
#pragma once

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QByteArray>
#include <QByteArrayView>

namespace RowKey {

// The column's value as stored bytes (text as UTF-8); valid until the statement steps on.
inline QByteArrayView bytes(const SQLite::Statement &row, int index)
{
    const SQLite::Column column = row.getColumn(index);
    const void *data = column.getBlob();
    return QByteArrayView(static_cast<const char *>(data), column.getBytes());
}

// Appends a column's value so that different values never give the same key: NULL apart from every text,
// each text with its length in front.
inline void append(QByteArray &key, const SQLite::Statement &row, int index)
{
    if (row.isColumnNull(index)) {
        key.append('n');
        return;
    }
    const QByteArrayView value = bytes(row, index);
    const qint64 size = value.size();
    key.append('t');
    key.append(reinterpret_cast<const char *>(&size), sizeof size);
    key.append(value);
}

} // namespace RowKey
