/*
 * Turns the names given on the command line into the inputs to work on, each with its link flag,
 * the identity of what it leads to, and any problem found. inputFor looks at a path without
 * following links and looks a second time only when it is a link. Walker descends folders,
 * remembering each folder's device and inode so none is listed twice. expandInputs walks the
 * folders given when recursion is on, and otherwise reports each folder as a problem.
 */
#include "cli/Inputs.h"

#include "platform/Paths.h"

#include <set>
#include <utility>

namespace cli {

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
        // On failure the target keeps its default identity and only the problem is set.
        input.problem = self.failure().description;
        return input;
    }
    input.isLink = self->kind == FileKind::SymbolicLink;
    if (!input.isLink) {
        input.target = self.value();
        return input;
    }
    // Followed only for links, so a plain file costs one lookup.
    const auto target = platform::identityOf(path, Links::Follow);
    if (!target)
        input.problem = target.failure().description;
    else
        input.target = target.value();
    return input;
}

class Walker
{
public:
    explicit Walker(std::vector<Input> &inputs)
        : m_inputs(inputs)
    { }

    void walk(const QString &folder, const platform::FileIdentity &id)
    {
        // A folder reached again under another path (same device and inode) is skipped, which also
        // stops cycles.
        if (!m_walked.insert({ id.device, id.inode }).second)
            return;
        const auto entries = platform::listFolder(folder);
        if (!entries) {
            // Positional fields: the folder's path, not a link, an empty identity, then the
            // problem text.
            m_inputs.push_back({ folder, false, {},
                QStringLiteral("no se pudo leer la carpeta: ") + entries.failure().description });
            return;
        }
        for (const platform::FolderEntry &entry : entries.value()) {
            const QString path = joinPath(folder, entry.name);
            Input input = inputFor(path);
            // Links to folders are skipped silently, while links to files are kept and left to
            // planFor to judge.
            if (input.isLink && input.target.kind == FileKind::Folder)
                continue; // not followed: the walk stays inside the tree
            if (!input.isLink && input.target.kind == FileKind::Folder) {
                walk(path, input.target);
                continue;
            }
            m_inputs.push_back(std::move(input));
        }
    }

private:
    std::vector<Input> &m_inputs;
    std::set<std::pair<quint64, quint64>> m_walked;
};

} // namespace

QString joinPath(const QString &folder, const QString &name)
{
    // E.g. with separator "/", both "a/" and "a" joined with "b" give "a/b".
    if (folder.endsWith(platform::PathSeparator))
        return folder + name;
    return folder + platform::PathSeparator + name;
}

std::vector<Input> expandInputs(const QStringList &given, bool recursive)
{
    std::vector<Input> inputs;
    Walker walker(inputs);
    for (const QString &path : given) {
        Input input = inputFor(path);
        // A folder with a problem is not walked; it falls through and is pushed with its problem.
        if (input.problem.isEmpty() && input.target.kind == FileKind::Folder) {
            // A folder named on the command line is walked even through a link: the person chose it.
            if (recursive)
                walker.walk(path, input.target);
            else
                inputs.push_back({ path, input.isLink, input.target, folderWithoutRecursion() });
            continue;
        }
        // Missing files and the rest are left to the file's own work, which reports them as the
        // windows would.
        inputs.push_back(std::move(input));
    }
    return inputs;
}

} // namespace cli
