// Pieces shared by the readers of typed text (durations, days).
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

namespace TypedText {

// The tab and the Unicode space separators; line breaks are not blanks.
bool isBlank(QChar c);

// The text without blanks at either end.
QStringView trimmedBlanks(QStringView text);

// An optional "+" or "-" followed by ASCII digits and nothing else, within the signed 64-bit range.
std::optional<qint64> parseWholeNumber(QStringView text);

// Equal as Unicode text: canonically equivalent spellings (a precomposed "ü" and "u" with a combining
// diaeresis) count as equal.
bool sameText(const QString &a, const QString &b);

} // namespace TypedText
