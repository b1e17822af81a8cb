#include "cli/Inputs.h"

#include "platform/Paths.h"
#include "platform/VbError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

namespace cli {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

QString folderWithoutRecursion()
{
    return QStringLiteral("es una carpeta; use -r para recorrerla");
}

class Walker
{
public:
    explicit Walker(std::vector<Input> &inputs)
        : m_inputs(inputs)
    { }

    void walk(const QString &folder, const struct stat &info)
    {
        if (!m_walked.insert({ info.st_dev, info.st_ino }).second)
            return;
        DIR *dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir) {
            m_inputs.push_back({ folder, -1,
                QStringLiteral("no se pudo leer la carpeta: ")
                    + platform::errorFromErrno(errno).description() });
            return;
        }
        std::vector<QByteArray> names;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        // Byte order: the same on every machine, whatever the locale.
        std::sort(names.begin(), names.end());

        for (const QByteArray &name : names) {
            const QString path = joinPath(folder, QFile::decodeName(name));
            struct stat entryInfo
            {
            };
            // stat, not lstat: a link to a folder is walked, a link to a file is a file.
            if (::stat(QFile::encodeName(path).constData(), &entryInfo) == 0 && S_ISDIR(entryInfo.st_mode))
                walk(path, entryInfo);
            else
                m_inputs.push_back({ path, S_ISREG(entryInfo.st_mode) ? qint64(entryInfo.st_size) : -1, {} });
        }
    }

private:
    std::vector<Input> &m_inputs;
    std::set<FolderId> m_walked;
};

} // namespace

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(platform::PathSeparator))
        return folder + name;
    return folder + platform::PathSeparator + name;
}

std::vector<Input> expandInputs(const QStringList &given, bool recursive)
{
    std::vector<Input> inputs;
    Walker walker(inputs);
    for (const QString &path : given) {
        struct stat info
        {
        };
        const bool exists = !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0;
        if (exists && S_ISDIR(info.st_mode)) {
            if (recursive)
                walker.walk(path, info);
            else
                inputs.push_back({ path, -1, folderWithoutRecursion() });
            continue;
        }
        // Missing files and the rest are left to the file's own work, which reports them as the
        // windows would.
        inputs.push_back({ path, exists && S_ISREG(info.st_mode) ? qint64(info.st_size) : -1, {} });
    }
    return inputs;
}

} // namespace cli
