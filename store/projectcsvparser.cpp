#include "store/projectcsvparser.h"

#include <QRegularExpression>

namespace {

// Line breaks count as blanks and runs of blanks as one; tabs and other spaces stay.
QString cleaned(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    bool pendingBlank = false;
    bool composable = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\n') {
            pendingBlank = out != result.data();
            continue;
        }
        if (pendingBlank) {
            *out++ = u' ';
            pendingBlank = false;
        }
        // Below U+0300 every text is already composed.
        composable = composable || c.unicode() >= 0x300;
        *out++ = c;
    }
    result.truncate(out - result.data());
    // Stored texts are kept composed, so a decomposed "ü" in the file matches a typed one.
    return composable ? result.normalized(QString::NormalizationForm_C) : result;
}

// CR LF and lone CR become LF, in one pass.
void normalizeLineEnds(QString &text)
{
    const qsizetype firstCR = text.indexOf(u'\r');
    if (firstCR < 0)
        return;
    QChar *begin = text.data();
    QChar *end = begin + text.size();
    QChar *out = begin + firstCR;
    for (const QChar *in = out; in != end; ++in) {
        if (*in == u'\r') {
            *out++ = u'\n';
            if (in + 1 != end && in[1] == u'\n')
                ++in;
        } else {
            *out++ = *in;
        }
    }
    text.truncate(out - begin);
}

// Whether the first line, lower-cased, begins with "bezeichnung;". Lower-casing never shortens a
// character, so a short prefix of the line decides.
bool isHeader(QStringView firstLine)
{
    static const QString word = QStringLiteral("bezeichnung;");
    return firstLine.first(std::min<qsizetype>(firstLine.size(), 4 * word.size()))
        .toString()
        .toLower()
        .startsWith(word);
}

const QRegularExpression &recordPattern()
{
    // \d covers every Unicode decimal digit; $ is only the end of the text.
    static const QRegularExpression pattern(QStringLiteral(";(P\\d{8});([^;\\n]*)(?:\\n|$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

namespace ProjectCSVParser {

QList<ParsedProject> parseProjects(QString text)
{
    normalizeLineEnds(text);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    qsizetype firstLineEnd = text.indexOf(u'\n');
    if (firstLineEnd < 0)
        firstLineEnd = text.size();
    if (isHeader(QStringView(text).first(firstLineEnd)))
        text.remove(0, firstLineEnd);

    QList<ParsedProject> projects;
    qsizetype leadStart = 0;
    QRegularExpressionMatchIterator it = recordPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QStringView lead = QStringView(text).sliced(leadStart, match.capturedStart() - leadStart);
        const qsizetype split = lead.lastIndexOf(u';');
        ParsedProject project;
        project.auftragsNr = match.captured(1);
        if (split < 0) {
            project.bezeichnung = cleaned(lead);
        } else {
            project.bezeichnung = cleaned(lead.first(split));
            project.kunde = cleaned(lead.sliced(split + 1));
        }
        projects.append(std::move(project));
        leadStart = match.capturedEnd();
    }
    return projects;
}

} // namespace ProjectCSVParser
