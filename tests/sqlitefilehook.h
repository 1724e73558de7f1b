// SQLite's default file layer, wrapped so that a test can act at an exact step of what the store does: right
// after a file is opened, or before a write to it. While it lives, every connection opened in the process goes
// through it, so it must outlive them: made before the store, it goes after it.
#pragma once

#include <QMap>
#include <QString>

#include <sqlite3.h>

#include <functional>

class SqliteFileHook
{
public:
    // The file's path as SQLite names it; a hook may rename files or end the process.
    std::function<void(const QString &path)> opened;
    std::function<void(const QString &path)> writing;

    SqliteFileHook()
    {
        s_hook = this;
        m_system = sqlite3_vfs_find(nullptr);
        m_vfs = *m_system;
        m_vfs.zName = "zeitfalter-test-hook";
        m_vfs.pNext = nullptr;
        m_vfs.xOpen = &SqliteFileHook::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }

    ~SqliteFileHook()
    {
        for (auto file = m_paths.keyBegin(); file != m_paths.keyEnd(); ++file)
            (*file)->pMethods = m_systemMethods;
        sqlite3_vfs_register(m_system, 1);
        sqlite3_vfs_unregister(&m_vfs);
        s_hook = nullptr;
    }

    SqliteFileHook(const SqliteFileHook &) = delete;
    SqliteFileHook &operator=(const SqliteFileHook &) = delete;

private:
    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
    {
        SqliteFileHook &hook = *s_hook;
        const int result = hook.m_system->xOpen(hook.m_system, name, file, flags, outFlags);
        if (result != SQLITE_OK || !name || !file->pMethods)
            return result;
        // Every file of the system's layer shares one table of methods; the copy differs in writing and closing.
        if (!hook.m_systemMethods) {
            hook.m_systemMethods = file->pMethods;
            hook.m_methods = *file->pMethods;
            hook.m_methods.xWrite = &SqliteFileHook::write;
            hook.m_methods.xClose = &SqliteFileHook::close;
        }
        const QString path = QString::fromUtf8(name);
        if (file->pMethods == hook.m_systemMethods) {
            file->pMethods = &hook.m_methods;
            hook.m_paths.insert(file, path);
        }
        if (hook.opened)
            hook.opened(path);
        return result;
    }

    static int write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
    {
        SqliteFileHook &hook = *s_hook;
        if (hook.writing)
            hook.writing(hook.m_paths.value(file));
        return hook.m_systemMethods->xWrite(file, data, amount, offset);
    }

    static int close(sqlite3_file *file)
    {
        SqliteFileHook &hook = *s_hook;
        hook.m_paths.remove(file);
        return hook.m_systemMethods->xClose(file);
    }

    static inline SqliteFileHook *s_hook = nullptr;
    sqlite3_vfs *m_system = nullptr;
    sqlite3_vfs m_vfs = {};
    const sqlite3_io_methods *m_systemMethods = nullptr;
    sqlite3_io_methods m_methods = {};
    QMap<sqlite3_file *, QString> m_paths;
};
