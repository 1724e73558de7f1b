// What the store tests do to the database's file while the program holds it: rename another file over it, read
// what a file holds, and try a second program on the folder.
#pragma once

#include "store/appdatabase.h"
#include "store/records.h"
#include "store/rowmapping.h"

#include <SQLiteCpp/Database.h>

#include <QFile>

#include <cstdio>

// The message with which opening `folder` beside the running program is refused, empty when it opens.
inline QString secondOpening(const QString &folder)
{
    try {
        AppDatabase second(folder);
        return {};
    } catch (const DatabaseError &error) {
        return QString::fromUtf8(error.what());
    }
}

inline QList<TimeEntry> entriesIn(const QString &path)
{
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    return Sql::fetchAll<TimeEntry>(file, "SELECT * FROM timeEntry ORDER BY start, id");
}

inline bool renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A copy of the file, renamed over it as a sync client or a restore does.
inline bool copyOver(const QString &path)
{
    const QString copy = path + QStringLiteral(".kopie");
    return QFile::copy(path, copy) && renameOver(copy, path);
}
