// Owner of the one SQLite connection: opening, migrations, and write/read blocks.
#pragma once

#include "store/databaseerror.h"
#include "store/fileidentity.h"
#include "store/replacedfile.h"
#include "store/wallclock.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class FolderLock;

namespace SQLite {
class Database;
}

class AppDatabase final
{
public:
    // Opens or creates "zeitfalter.sqlite" in `directory`, else in the per-user data folder, and migrates it.
    // Throws DatabaseError naming the file; never truncates or rewrites a file it cannot read. A folder and file
    // it makes are private to the user. One writer per folder: the folder's path stays locked while this object
    // lives, and a second opening is refused, also while the file is moved away.
    //
    // The file at the path is looked at before each block. Once it is no longer the file held, the connection
    // moves to the database there when that is one of ours (the entries running in the old file run on in the new
    // one), after keeping a copy of the held one beside it when it lacks rows of it. When nothing usable is
    // there, the held database is kept as a copy beside it at once, and reads and writes go on in that copy until
    // a database of ours is at the path again. Each such step is said once (takeNotice()). A copy that cannot be
    // written is tried again at the next block, then only after a while (`monotonic`), or once the file at the path
    // changed or the folder has room for it: meanwhile reads go on from the file held and writes fail with its
    // cause. At the start, when nothing or an empty file is at the path, the newest such copy is opened and said.
    explicit AppDatabase(const std::optional<QString> &directory, MonotonicClock monotonic = monotonicNow);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    // Default folder: ZEITFALTER_DATA_DIR when set, else the per-user data folder + "/Zeitfalter".
    static QString defaultDirectory();

    QString filePath() const { return m_filePath; }
    // Where the file held is: the path, or a kept copy the connection moved to; and that file, which may be at
    // neither once another file took its place.
    QString heldPath() const { return m_heldPath; }
    std::optional<FileIdentity> heldFile() const;

    // Whether the next block has to do with the path: move to a file put there (not one already found unusable
    // that has not changed since), or keep the file held, which is no longer at the path nor in use as a copy.
    bool pathChanged() const;
    // How often the connection moved to another file; a write block may move it too.
    qint64 moves() const { return m_moves; }
    // Closes the connections the blocks used before the last move: whoever read through them (the day-line cache)
    // is done with them.
    void closeFormerConnections();
    // Once per step: what to tell the user (where the copy of the held database is, or why none could be kept).
    std::optional<QString> takeNotice();

    // Runs `work` in an IMMEDIATE transaction; a throwing work rolls back and rethrows. Blocks never nest:
    // starting one inside another throws DatabaseError (and so fails the outer block too).
    template <class Work> auto write(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()));
    // Runs `work` in a deferred, query-only transaction; errors rethrow.
    template <class Work> auto read(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()));

    // The connection itself, for what must see it outside a block: the day-line cache watches its changes. It
    // changes with every move.
    SQLite::Database &connection() { return *m_db; }

private:
    // One connection with the flock on its file.
    struct Connection
    {
        // Before the database, so it is closed after it: closing a descriptor of the file would drop the
        // connection's own locks.
        std::unique_ptr<QFile> lock;
        std::unique_ptr<SQLite::Database> db;
    };
    enum class Opening
    {
        create,
        existing, // a database of ours already at the path
    };

    Connection open(Opening opening, const QString &path) const;
    // The copies kept when nothing usable was at the path, the one written last first.
    QStringList rescuedCopies() const;
    // Goes on in the rescued copy at `path` and says so; `onPath` is what is at the path (an empty file).
    void openRescued(const QString &path, const std::optional<FileIdentity> &onPath);
    static void lockFile(QFile &lock);
    // Before a block: follows the file at the path, or keeps the file held. Throws for a write when it cannot.
    void followPath(bool write);
    enum class Step
    {
        done,
        unusable,  // the file at the path cannot be used
        pathMoved, // another file was renamed over the path meanwhile
    };
    Step takeOver(const FileIdentity &onPath, bool write);
    void keepHeld(bool write, bool fileOnPath);
    // The path of a complete copy of the held database: the held file itself when it is a copy at its own name,
    // else one written now or before (when nothing was written since). Throws when it cannot be written.
    QString heldCopy(ReplacedFile::Reason reason);
    // Whether a copy that failed is tried again now.
    bool copyDue() const;
    qint64 heldBytes() const;
    bool isHeld(const FileIdentity &file) const;
    // Whether the held file is a kept copy, still at its own name.
    bool heldAsCopy() const;
    // Carries the running entries over to `connection` and goes on there.
    void moveTo(Connection connection, const QString &path);
    // Goes on in `connection`; the connections before are closed once nothing reads through them.
    void switchTo(Connection connection, const QString &path);
    void say(const QString &text);
    // Says `text` once while it repeats; a write fails with it, a read goes on from the file held.
    void refuse(bool write, const QString &text);
    void begin(bool write);
    void commit(bool write);
    void rollback(bool write) noexcept;
    // Rethrows the error of a failed block; a file emptied or overwritten in place is said as a file fault.
    [[noreturn]] void rethrowFailure();

    QString m_folder;
    QString m_filePath;
    std::unique_ptr<FolderLock> m_folderLock;
    std::unique_ptr<QFile> m_lock;
    std::unique_ptr<SQLite::Database> m_db;
    // Where the held file is: the path, or the copy the connection moved to.
    QString m_heldPath;
    // Connections the blocks used before a move: a cache may still watch them, until closeFormerConnections().
    std::vector<std::unique_ptr<SQLite::Database>> m_former;
    std::optional<FileIdentity> m_unusable;
    QString m_unusableCause;
    // A copy of the held database and the connection's count of changes when it was written.
    struct KeptCopy
    {
        QString path;
        qint64 changes = 0;
    };
    std::optional<KeptCopy> m_kept;
    // The copies that failed in a row: the cause, when the last one failed, what was at the path then, and
    // whether the folder lacked room for it.
    struct FailedCopy
    {
        QString cause;
        int times = 0;
        std::chrono::steady_clock::time_point at;
        std::optional<FileIdentity> onPath;
        bool lackedRoom = false;
    };
    std::optional<FailedCopy> m_failedCopy;
    MonotonicClock m_monotonic;
    // A file at the path found to lack rows of the held database, which had that count of changes then.
    struct Lacking
    {
        FileIdentity file;
        qint64 changes = 0;
    };
    std::optional<Lacking> m_lacking;
    QStringList m_notices;
    std::optional<QString> m_saidFailure;
    qint64 m_moves = 0;
};

template <class Work> auto AppDatabase::write(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()))
{
    begin(true);
    try {
        if constexpr (std::is_void_v<decltype(work(*m_db))>) {
            work(*m_db);
            commit(true);
        } else {
            auto result = work(*m_db);
            commit(true);
            return result;
        }
    } catch (...) {
        rollback(true);
        rethrowFailure();
    }
}

template <class Work> auto AppDatabase::read(Work &&work) -> decltype(work(std::declval<SQLite::Database &>()))
{
    begin(false);
    try {
        if constexpr (std::is_void_v<decltype(work(*m_db))>) {
            work(*m_db);
            commit(false);
        } else {
            auto result = work(*m_db);
            commit(false);
            return result;
        }
    } catch (...) {
        rollback(false);
        rethrowFailure();
    }
}
