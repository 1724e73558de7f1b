// The one error type of the store: failures to open, migrate, read or write, with a message for the user.
#pragma once

#include <QString>

#include <stdexcept>

// SQLiteCpp's own SQLite::Exception may also reach a block's caller; both derive from std::runtime_error.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit DatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
