/*
 * Turns exceptions and errno values into German causes, and causes or paths into the messages
 * shown to the user. A cause is worked out first and then handed to a function that words the
 * whole message. The causes written here have no full stop, so they can stand behind a lead such
 * as "Nicht gespeichert: "; where another sentence may follow, one is added. Nothing is stored
 * between calls.
 */
#include "store/failuretext.h"

#include <SQLiteCpp/Exception.h>

#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace FailureText {

namespace {

// The moved file is tested by its extended code before the switch, because its low byte is that of
// SQLITE_READONLY and it would otherwise be reported as write-protected.
QString sqliteCause(const SQLite::Exception &error)
{
    // SQLite refuses every write to a file that is no longer at its path; the next block follows the path.
    if (error.getExtendedErrorCode() == SQLITE_READONLY_DBMOVED)
        return QStringLiteral("Die Datenbank wurde gerade verschoben, gelöscht oder ersetzt");
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, SQLITE_IOERR.
    switch (error.getErrorCode() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Datenbank ist gerade von einem anderen Programm gesperrt");
    case SQLITE_FULL:
        return QStringLiteral("Der Datenträger ist voll");
    case SQLITE_READONLY:
        return QStringLiteral("Die Datenbank ist schreibgeschützt");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Der Zugriff auf die Datenbank wurde verweigert");
    case SQLITE_IOERR:
        return QStringLiteral("Die Datei konnte nicht gelesen oder geschrieben werden (Ein-/Ausgabefehler)");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Die Datei konnte nicht geöffnet werden");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Die Datei ist beschädigt oder keine SQLite-Datenbank");
    case SQLITE_NOMEM:
        return QStringLiteral("Der Arbeitsspeicher reicht nicht aus");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("Eine Regel der Datenbank wurde verletzt");
    default:
        // The rare rest keeps SQLite's own words behind a German lead.
        return QStringLiteral("Datenbankfehler %1 (%2)").arg(error.getErrorCode()).arg(QString::fromUtf8(error.what()));
    }
}

// Ends with a full stop, so that another sentence can follow.
QString sentence(const QString &text)
{
    // A text that already ends with one stays as it is, since a cause may come from a foreign
    // message with its own punctuation.
    return text.endsWith(u'.') ? text : text + u'.';
}

} // namespace

// The type at run time decides, so an SQLite error is recognised through the base reference. Other
// exceptions give their own text, read as UTF-8.
QString cause(const std::exception &error)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&error))
        return sqliteCause(*sqlite);
    return QString::fromUtf8(error.what());
}

// Takes the number as an argument, so the caller must save errno before another call can change
// it.
QString fileCause(int errnum)
{
    switch (errnum) {
    case ENOSPC:
    // An exhausted quota is told as a full disk: in both cases no room is left for this user.
    case EDQUOT:
        return QStringLiteral("Der Datenträger ist voll");
    case EACCES:
    case EPERM:
        return QStringLiteral("Der Zugriff wurde verweigert");
    case EROFS:
        return QStringLiteral("Das Dateisystem ist schreibgeschützt");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler");
    case EFBIG:
        return QStringLiteral("Die Datei wäre größer, als das System erlaubt");
    // Worded for writing a file, where a missing path means a missing folder.
    case ENOENT:
        return QStringLiteral("Der Ordner existiert nicht");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner");
    case EISDIR:
        return QStringLiteral("Das Ziel ist ein Ordner");
    default:
        // strerror answers in the encoding of the locale, hence fromLocal8Bit. The number is kept
        // beside it.
        return QStringLiteral("Systemfehler %1 (%2)").arg(errnum).arg(QString::fromLocal8Bit(strerror(errnum)));
    }
}

QString missingAtPlace(const QString &path)
{
    return QStringLiteral("Die Datenbank %1 wurde verschoben oder gelöscht.").arg(path);
}

QString unusableAtPlace(const QString &cause)
{
    // The cause is put last and may lack a full stop, so the finished text goes through
    // sentence().
    return sentence(QStringLiteral("Die Datei am Ort der Datenbank lässt sich nicht verwenden: ") + cause);
}

// "sie" points back to the database held, so this needs a text before it that names the database,
// as databaseRescued does.
QString lackingAtPlace()
{
    return QStringLiteral("Der Datei, die sie am Ort ersetzt hat, fehlen Einträge.");
}

// `why` must be a complete sentence with its full stop, because the next one follows directly.
QString notKept(const QString &copyFailure, const QString &why)
{
    // The true cause first: the panel shows the line cut to its width.
    return sentence(copyFailure) + u' ' + why + QStringLiteral(" Zeitfalter versucht es weiter.");
}

QString databaseRescued(const QString &keptPath, const QString &why)
{
    const QFileInfo kept(keptPath);
    // All three values go into one arg() call, so a "%2" inside a file name stays as it is;
    // chained calls could replace it. `why` stands before "Ordner:" and must bring its own full
    // stop.
    return QStringLiteral("Die Datenbank ist als „%1“ gesichert, und Zeitfalter speichert dort weiter, bis an ihrem "
                          "Ort wieder eine Datenbank liegt. %2 Ordner: %3")
        .arg(kept.fileName(), why, kept.absolutePath());
}

QString rescuedBeside(const QString &keptPath)
{
    // Splits the path so that the short file name can lead and the long folder come last.
    const QFileInfo kept(keptPath);
    return QStringLiteral("Zuletzt wurde die Datenbank als „%1“ gesichert; liegt an ihrem Ort keine Datei mehr, "
                          "speichert Zeitfalter dort weiter. Ordner: %2")
        .arg(kept.fileName(), kept.absolutePath());
}

QString databaseReplaced(const QString &keptPath)
{
    // The kept file's name first: the panel shows the line cut to its width.
    const QFileInfo kept(keptPath);
    return QStringLiteral("Die bisherige Datenbank ist als „%1“ gesichert: der Datei, die sie ersetzt hat und die "
                          "Zeitfalter jetzt verwendet, fehlen Einträge. Ordner: %2")
        .arg(kept.fileName(), kept.absolutePath());
}

QString taskNotOpen()
{
    return QStringLiteral("Die Aufgabe ist in der Datenbank nicht (mehr) offen");
}

QString notSaved(const QString &cause)
{
    // The cause is appended unchanged, without a closing full stop.
    return QStringLiteral("Nicht gespeichert: ") + cause;
}

QString notRead(const QString &cause)
{
    return QStringLiteral("Nicht gelesen: ") + cause;
}

} // namespace FailureText
