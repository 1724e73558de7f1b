/*
 * Turns stored day lines into CSV bytes in two separate steps. lines() needs the database and
 * fixes both durations, in seconds, at the one instant passed in; csv() works from those values
 * alone, so it can run after the read block has ended. The helpers append to one shared string and
 * write no separators, which stay with csv().
 */
#include "store/csvexport.h"

#include "store/billing.h"
#include "store/durationtext.h"
#include "store/entryquery.h"

namespace {

// Quotes a field only when it holds a separator, a quote or a line break, and doubles inner
// quotes: a;b"c becomes "a;b""c".
void appendField(QString &out, const QString &field)
{
    bool needsQuotes = false;
    for (const QChar c : field) {
        if (c == u';' || c == u'"' || c == u'\n' || c == u'\r') {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) {
        out += field;
        return;
    }
    out += u'"';
    for (const QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

// "HH:MM": hours with at least two digits, seconds dropped, nothing below 1 second.
void appendTime(QString &out, qint64 seconds)
{
    if (seconds < 1)
        seconds = 0;
    const qint64 hours = seconds / 3600;
    // 3725 seconds are 62 whole minutes, of which 2 remain beside the 1 hour: "01:02".
    const qint64 minutes = seconds / 60 % 60;
    if (hours < 10)
        out += u'0';
    // Hours are neither wrapped at 24 nor cut to two digits: 360000 seconds give "100:00".
    out += QString::number(hours);
    out += u':';
    out += QChar(u'0' + char16_t(minutes / 10));
    out += QChar(u'0' + char16_t(minutes % 10));
}

} // namespace

namespace CSVExport {

QList<Line> lines(SQLite::Database &db, const std::optional<QString> &from, const std::optional<QString> &to,
                  Instant now, qint64 taktMinuten, DayLineCache *kept)
{
    const QList<DayRow> rows = EntryQuery::rows(db, from, to, now, kept);
    QList<Line> result;
    result.reserve(rows.size());
    for (const DayRow &row : rows) {
        const qint64 worked = row.seconds(now);
        if (worked <= 0)
            continue;
        result.append({row.datum.value_or(QString()), row.texte.kunde, row.texte.auftragsNr.value_or(QString()),
                       row.texte.projekt, row.texte.aufgabe, worked, roundUpToTakt(worked, taktMinuten)});
    }
    return result;
}

QByteArray csv(const QList<Line> &lines)
{
    static const QString header[] = {
        QStringLiteral("Datum"), QStringLiteral("Kunde"),    QStringLiteral("Auftragsnr."),   QStringLiteral("Projekt"),
        QStringLiteral("Notiz"), QStringLiteral("Ist-Zeit"), QStringLiteral("gerundete Zeit")};
    QString text;
    text.reserve(80 + lines.size() * 96);
    for (const QString &field : header) {
        // Comparing addresses finds the first name, so separators stand only between names.
        if (&field != header)
            text += u';';
        appendField(text, field);
    }
    text += QStringLiteral("\r\n");
    for (const Line &line : lines) {
        // Each text field is followed by a separator because the two times still come after it.
        for (const QString &field : {germanDate(line.datum), line.kunde, line.auftragsNr, line.projekt, line.notiz}) {
            appendField(text, field);
            text += u';';
        }
        appendTime(text, line.istSeconds);
        text += u';';
        appendTime(text, line.billedSeconds);
        text += QStringLiteral("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace CSVExport
