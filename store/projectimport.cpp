#include "store/projectimport.h"

#include "store/appdatabase.h"
#include "store/failuretext.h"
#include "store/sqlvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <SQLiteCpp/Statement.h>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Far above any real project list; keeps a wrong file from being read into memory whole.
constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

ProjectImportError unreadable(const QString &path, const QString &cause)
{
    return ProjectImportError(QStringLiteral("„%1“ konnte nicht gelesen werden: %2").arg(path, cause));
}

QString readText(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw ProjectImportError(QStringLiteral("„%1“ ist ein Ordner, keine Textdatei.").arg(path));
    // A pipe or device could block or never end.
    if (!info.isFile())
        throw ProjectImportError(QStringLiteral("„%1“ ist keine gewöhnliche Datei.").arg(path));
    if (info.size() > maximumFileSize)
        throw ProjectImportError(QStringLiteral("„%1“ ist zu groß (mehr als 64 MB).").arg(path));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(path, file.errorString());
    // Read one byte past the limit so a file that grew since the size check is still caught.
    const QByteArray bytes = file.read(maximumFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw unreadable(path, file.errorString());
    if (bytes.size() > maximumFileSize)
        throw ProjectImportError(QStringLiteral("„%1“ ist zu groß (mehr als 64 MB).").arg(path));

    // Keep a leading byte-order mark; the parser removes exactly one.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ProjectImportError(QStringLiteral("„%1“ ist kein gültiger UTF-8-Text.").arg(path));
    return text;
}

} // namespace

ProjectImportError::ProjectImportError(const QString &message) : std::runtime_error(message.toStdString())
{}

namespace ProjectCSVParser {

std::optional<qsizetype> importProjects(const QString &folder, AppDatabase &db)
{
    // A folder that cannot be made simply holds no list.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
    // Only nothing at the path is a missing list, a dangling link too; a folder that cannot be searched hides one
    // that may well be there.
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return std::nullopt;
        throw unreadable(path, FailureText::fileCause(error));
    }

    const QList<ParsedProject> projects = parseProjects(readText(path));
    if (projects.isEmpty())
        return 0;
    try {
        db.write([&](SQLite::Database &connection) { storeImportedProjects(connection, projects); });
    } catch (const std::exception &error) {
        throw ProjectImportError(QStringLiteral("Die Projektliste konnte nicht gespeichert werden: %1")
                                     .arg(QString::fromUtf8(error.what())));
    }
    return projects.size();
}

void storeImportedProjects(SQLite::Database &db, const QList<ParsedProject> &projects)
{
    db.exec("UPDATE project SET imExport = 0");
    SQLite::Statement upsert(db, "INSERT INTO project (auftragsNr, bezeichnung, kunde, imExport)\n"
                                 "VALUES (?, ?, ?, 1)\n"
                                 "ON CONFLICT(auftragsNr) DO UPDATE SET\n"
                                 "  bezeichnung = excluded.bezeichnung,\n"
                                 "  kunde = excluded.kunde,\n"
                                 "  imExport = 1");
    for (const ParsedProject &project : projects) {
        Sql::bindAll(upsert, project.auftragsNr, project.bezeichnung, project.kunde);
        upsert.exec();
        upsert.reset();
    }
}

} // namespace ProjectCSVParser
