// Reads the records of the project list "Projekte.txt": title; customer; order number; one further field.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

struct ParsedProject
{
    QString auftragsNr;
    QString bezeichnung;
    QString kunde;

    bool operator==(const ParsedProject &other) const = default;
};
Q_DECLARE_TYPEINFO(ParsedProject, Q_RELOCATABLE_TYPE);

namespace ProjectCSVParser {

// The records of the decoded file text, in file order. Text that forms no record is carried into the
// title of the next record, or dropped after the last one.
QList<ParsedProject> parseProjects(QString text);

} // namespace ProjectCSVParser
