#include "store/projectcsvparser.h"

#include <QRegularExpression>

namespace {

// Line breaks count as blanks and runs of blanks as one; tabs and other spaces stay.
QString cleaned(QStringView text)
{
    QString result;
    result.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\n') {
            pendingBlank = !result.isEmpty();
            continue;
        }
        if (pendingBlank) {
            result.append(u' ');
            pendingBlank = false;
        }
        result.append(c);
    }
    // Stored texts are kept composed, so a decomposed "ü" in the file matches a typed one.
    return result.normalized(QString::NormalizationForm_C);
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    qsizetype firstLineEnd = text.indexOf(u'\n');
    if (firstLineEnd < 0)
        firstLineEnd = text.size();
    if (QStringView(text).first(firstLineEnd).toString().toLower().startsWith(QStringLiteral("bezeichnung;")))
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
