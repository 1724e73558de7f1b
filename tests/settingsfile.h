// A settings file of the test's own for the objects under test. `settings` is what they are handed; `stored`
// reaches the same file directly, for values the program itself never writes (kept in step, as two QSettings on
// one file in one process are).
#pragma once

#include "store/settings.h"

#include <QSettings>
#include <QString>

struct SettingsFile
{
    explicit SettingsFile(const QString &folder)
        : path(folder + QStringLiteral("/Zeitfalter.conf")), settings(path), stored(path, QSettings::IniFormat)
    {}

    QString path;
    Settings settings;
    QSettings stored;
};
