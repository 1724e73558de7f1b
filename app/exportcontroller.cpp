/*
 * Exports the recorded times of one day or a range to a CSV file. Both entry points end in
 * exportDays(), which reads the lines, asks where to save and writes the file; failures are shown
 * in a dialog and a cancelled dialog ends the export quietly.
 */
#include "app/exportcontroller.h"

#include "store/csvexport.h"
#include "store/dayformatter.h"
#include "store/daystore.h"
#include "store/failuretext.h"
#include "store/settings.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <exception>

namespace {

const QString emptyRangeMessage =
    QStringLiteral("Im gewählten Zeitraum ist keine Zeit erfasst. Die Datei enthält nur die Kopfzeile.");

// Writes through a temporary file, so a failed write leaves an earlier file intact. Unbuffered, so errno
// still tells the cause right after the call that failed.
QString writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Cleared so that an older error is not taken for the cause of a failed open.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FailureText::fileCause(errno);
    if (file.write(bytes) != bytes.size()) {
        // Saved first, as cancelWriting() may change errno.
        const int error = errno;
        file.cancelWriting();
        return FailureText::fileCause(error);
    }
    if (!file.commit())
        return FailureText::fileCause(errno);
    // An empty text means success.
    return {};
}

} // namespace

ExportController::ExportController(DayStore &store, const Settings &settings, Folder folder,
                                   std::unique_ptr<ExportDialogs> dialogs, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings), m_folder(std::move(folder)),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<QtExportDialogs>())
{}

ExportController::~ExportController() = default;

// One day gives "Zeiten-A.csv", a range from A to B "Zeiten-A_B.csv".
QString ExportController::fileName(const QString &from, const QString &to)
{
    if (from == to)
        return QStringLiteral("Zeiten-") + from + QStringLiteral(".csv");
    return QStringLiteral("Zeiten-") + from + u'_' + to + QStringLiteral(".csv");
}

void ExportController::exportToday()
{
    const QString day = m_store.day();
    exportDays(day, day);
}

void ExportController::exportRange()
{
    const QDate end = dayFormatter::readDate(m_store.day()).value_or(dayFormatter::date(systemNow()));
    const QDate start(end.year(), end.month(), 1);
    // Offers the month so far: with the store on 17 May, 1 May to 17 May.
    const auto chosen = m_dialogs->askRange(start.isValid() ? start : end, end);
    if (!chosen)
        return;
    QString a = dayFormatter::format(chosen->first);
    QString b = dayFormatter::format(chosen->second);
    // Dates chosen in reverse are swapped. The comparison is on text, so the format must sort like
    // the dates.
    if (b < a)
        std::swap(a, b);
    exportDays(a, b);
}

void ExportController::exportDays(const QString &from, const QString &to)
{
    m_store.tick();
    QList<CSVExport::Line> lines;
    // Read before the save dialog, so a database failure shows at once and an empty range can be
    // announced there.
    try {
        lines = m_store.exportLines(from, to, m_settings.taktMinuten());
    } catch (const std::exception &error) {
        m_dialogs->showFailure(QStringLiteral("Die Datenbank %1 konnte nicht gelesen werden: %2.")
                                   .arg(m_store.filePath(), FailureText::cause(error)));
        return;
    }

    QDir().mkpath(m_folder());
    const auto path =
        m_dialogs->askSaveFile(m_folder(), fileName(from, to), lines.isEmpty() ? emptyRangeMessage : QString());
    if (!path)
        return;
    const QString error = writeAtomically(*path, CSVExport::csv(lines));
    if (!error.isEmpty())
        m_dialogs->showFailure(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2.").arg(*path, error));
}
