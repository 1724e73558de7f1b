// Imports "Projekte.txt" from the project folder into the table `project` in one write block.
#pragma once

#include "store/projectcsvparser.h"

#include <QString>

#include <optional>
#include <stdexcept>

class AppDatabase;
namespace SQLite {
class Database;
}

// An import that failed; the message names the file and the cause and is meant for the user.
class ProjectImportError : public std::runtime_error
{
public:
    explicit ProjectImportError(const QString &message);
};

namespace ProjectCSVParser {

inline constexpr auto fileName = "Projekte.txt";

// Nothing when the folder holds no "Projekte.txt"; otherwise the number of records read (duplicates
// counted). A file without records leaves the table as it was. Throws ProjectImportError, also when the
// folder cannot be searched for the file, and then the table is unchanged.
std::optional<qsizetype> importProjects(const QString &folder, AppDatabase &db);

// The body of the import's write block: unlists every project, then inserts or updates and lists
// each record. Errors propagate so the block rolls back.
void storeImportedProjects(SQLite::Database &db, const QList<ParsedProject> &projects);

} // namespace ProjectCSVParser
