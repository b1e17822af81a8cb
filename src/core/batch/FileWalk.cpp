#include "batch/FileWalk.h"

#include "platform/Paths.h"

#include <set>
#include <utility>

namespace batch {

namespace {

using platform::FileKind;
using platform::Links;

QString folderWithoutRecursion()
{
    return QStringLiteral("es una carpeta; use -r para recorrerla");
}

Input inputFor(const QString &path)
{
    Input input;
    input.path = path;
    const auto self = platform::identityOf(path, Links::DoNotFollow);
    if (!self) {
        input.problem = self.failure().description;
        input.problemReason = self.failure().reason;
        return input;
    }
    input.isLink = self->kind == FileKind::SymbolicLink;
    if (!input.isLink) {
        input.target = self.value();
        return input;
    }
    const auto target = platform::identityOf(path, Links::Follow);
    if (!target) {
        input.problem = target.failure().description;
        input.problemReason = target.failure().reason;
    } else {
        input.target = target.value();
    }
    return input;
}

// `folder` and the separator, with room for a name of up to `nameLength` characters: a path made in
// one piece, once a file.
QString folderPrefix(const QString &folder, qsizetype nameLength)
{
    QString path;
    path.reserve(folder.size() + 1 + nameLength);
    path.append(folder);
    if (!folder.endsWith(platform::PathSeparator))
        path.append(platform::PathSeparator);
    return path;
}

} // namespace

QString joinPath(const QString &folder, const QString &name)
{
    QString path = folderPrefix(folder, name.size());
    path.append(name);
    return path;
}

FileWalk::FileWalk(QStringList given, bool recursive, Looks looks)
    : m_given(std::move(given))
    , m_recursive(recursive)
    , m_looks(looks)
{ }

std::optional<Input> FileWalk::enter(const QString &folder, const platform::FileIdentity &id)
{
    // A folder reached twice (a bind mount, a folder named twice) is walked once.
    if (!m_walked.insert({ id.device, id.inode }).second)
        return std::nullopt;
    auto entries = platform::listFolderCompact(folder);
    if (!entries) {
        const QString cannot = QStringLiteral("no se pudo leer la carpeta: ");
        const platform::Failure &failure = entries.failure();
        return Input { folder, false, {}, cannot + failure.description,
            failure.reason.isEmpty() ? QString() : cannot + failure.reason };
    }
    m_stack.push_back({ folder, std::move(entries.value()), 0 });
    return std::nullopt;
}

std::optional<Input> FileWalk::next()
{
    for (;;) {
        while (!m_stack.empty()) {
            Level &top = m_stack.back();
            if (top.index >= top.entries.size()) {
                m_stack.pop_back();
                continue;
            }
            const std::size_t i = top.index++;
            QString path = folderPrefix(top.folder, top.entries.nameLength(i));
            top.entries.appendName(i, path);
            const FileKind kind = top.entries.kindAt(i);
            if (kind == FileKind::Regular && m_looks == Looks::OnlyWhatTheListingCannotTell) {
                Input input;
                input.path = std::move(path);
                input.target.kind = FileKind::Regular;
                return input;
            }
            Input input = inputFor(path);
            if (input.isLink && input.target.kind == FileKind::Folder)
                continue; // not followed: the walk stays inside the tree
            if (!input.isLink && input.target.kind == FileKind::Folder) {
                // Subfolders are walked where their names fall.
                if (auto problem = enter(path, input.target))
                    return problem;
                continue;
            }
            return input;
        }
        if (m_nextGiven >= m_given.size())
            return std::nullopt;
        const QString path = m_given.at(m_nextGiven++);
        Input input = inputFor(path);
        if (input.problem.isEmpty() && input.target.kind == FileKind::Folder) {
            // A folder named on the command line is walked even through a link: the person chose it.
            if (!m_recursive)
                return Input { path, input.isLink, input.target, folderWithoutRecursion(), {} };
            if (auto problem = enter(path, input.target))
                return problem;
            continue;
        }
        // Missing files and the rest are left to the file's own work, which reports them as the
        // windows would.
        return input;
    }
}

} // namespace batch
