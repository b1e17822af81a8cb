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

std::function<void(const QString &)> &beforeDescent()
{
    static std::function<void(const QString &)> hook;
    return hook;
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

void FileWalk::setBeforeDescent(std::function<void(const QString &folder)> hook)
{
    beforeDescent() = std::move(hook);
}

std::optional<Input> FileWalk::enter(const QString &folder, std::shared_ptr<const platform::Folder> handle)
{
    const QString cannot = QStringLiteral("no se pudo leer la carpeta: ");
    const auto problem = [&](const platform::Failure &failure) {
        Input input { folder, false, {}, cannot + failure.description,
            failure.reason.isEmpty() ? QString() : cannot + failure.reason, {} };
        return input;
    };
    const auto id = handle->identity();
    if (!id)
        return problem(id.failure());
    // A folder reached twice (a bind mount, a folder named twice) is walked once.
    if (!m_walked.insert({ id->device, id->inode }).second)
        return std::nullopt;
    auto entries = platform::listFolderCompact(*handle, m_leaveOut ? &*m_leaveOut : nullptr);
    if (!entries)
        return problem(entries.failure());
    m_stack.push_back({ folder, std::move(handle), std::move(entries.value()), 0 });
    return std::nullopt;
}

Input FileWalk::walkedEntry(const Level &level, std::size_t i, QString path) const
{
    Input input;
    input.path = std::move(path);
    input.below = m_root;
    if (level.entries.kindAt(i) == FileKind::Regular && m_looks == Looks::OnlyWhatTheListingCannotTell) {
        input.target.kind = FileKind::Regular;
        return input;
    }
    // Looked at through the folder's descriptor: the path is never resolved again.
    const QByteArray name = level.entries.nameBytes(i);
    const auto self = level.handle->entryIdentity(name, Links::DoNotFollow);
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
    // What a link leads to is only looked at (to tell a link to a folder, and to say which links a
    // rename leaves behind); it is never opened.
    const auto target = level.handle->entryIdentity(name, Links::Follow);
    if (target)
        input.target = target.value();
    return input;
}

std::optional<Input> FileWalk::next()
{
    for (;;) {
        while (!m_stack.empty()) {
            Level &top = m_stack.back();
            if (top.index >= top.entries.size()) {
                m_stack.pop_back();
                if (m_stack.empty())
                    m_root = {};
                continue;
            }
            const std::size_t i = top.index++;
            if (!m_includeHidden && top.entries.isHidden(i)) {
                ++m_hiddenLeftOut;
                continue;
            }
            QString path = folderPrefix(top.folder, top.entries.nameLength(i));
            top.entries.appendName(i, path);
            Input input = walkedEntry(top, i, std::move(path));
            if (input.isLink && input.target.kind == FileKind::Folder)
                continue; // not followed: the walk stays inside the tree
            if (input.isLink || input.target.kind != FileKind::Folder)
                return input;
            // Subfolders are walked where their names fall, each opened from the folder above it and
            // never through a link, whatever took its place since it was looked at.
            if (const auto &hook = beforeDescent())
                hook(input.path);
            const QByteArray name = top.entries.nameBytes(i);
            auto handle = platform::Folder::openEntry(*top.handle, name);
            if (!handle) {
                const auto now = top.handle->entryIdentity(name, Links::DoNotFollow);
                if (now && now->kind == FileKind::SymbolicLink)
                    continue; // a link now, and links met in a walk are not followed
                const QString cannot = QStringLiteral("no se pudo leer la carpeta: ");
                const platform::Failure &failure = handle.failure();
                return Input { input.path, false, {}, cannot + failure.description,
                    failure.reason.isEmpty() ? QString() : cannot + failure.reason, {} };
            }
            if (auto problem = enter(input.path, std::move(handle.value())))
                return problem;
        }
        if (m_nextGiven >= m_given.size())
            return std::nullopt;
        const QString path = m_given.at(m_nextGiven++);
        Input input = inputFor(path);
        if (input.problem.isEmpty() && input.target.kind == FileKind::Folder) {
            // A folder named on the command line is walked even through a link: the person chose it.
            if (!m_recursive)
                return Input { path, input.isLink, input.target, folderWithoutRecursion(), {}, {} };
            auto handle = platform::Folder::open(path);
            if (!handle) {
                const QString cannot = QStringLiteral("no se pudo leer la carpeta: ");
                const platform::Failure &failure = handle.failure();
                return Input { path, false, {}, cannot + failure.description,
                    failure.reason.isEmpty() ? QString() : cannot + failure.reason, {} };
            }
            // Everything below it is reached from this descriptor, along the rest of its path.
            m_root = { handle.value(), folderPrefix(path, 0).size() };
            if (auto problem = enter(path, std::move(handle.value()))) {
                m_root = {};
                return problem;
            }
            if (m_stack.empty())
                m_root = {};
            continue;
        }
        // Missing files and the rest are left to the file's own work, which reports them as the
        // windows would.
        return input;
    }
}

} // namespace batch
