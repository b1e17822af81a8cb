#include "many/ManyFilesModel.h"

#include "naming/TaggedName.h"
#include "platform/RawPath.h"

#include <QBrush>
#include <QFont>
#include <QLocale>
#include <QPalette>

#include <algorithm>

ManyFilesModel::ManyFilesModel(bool fromLists, QObject *parent)
    : QAbstractTableModel(parent)
    , m_fromLists(fromLists)
{ }

int ManyFilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ManyFilesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ManyFilesModel::stateText(State state)
{
    switch (state) {
    case State::Waiting:
        return QStringLiteral("En espera");
    case State::Reading:
        return QStringLiteral("Leyendo");
    case State::TagCorrect:
        return QStringLiteral("HASH correcto");
    case State::TagDifferent:
        return QStringLiteral("HASH distinto");
    case State::NotTagged:
        return QStringLiteral("Sin HASH");
    case State::TaggedNow:
        return QStringLiteral("Marcado ahora");
    case State::Failed:
    case State::Count:
        break;
    }
    return QStringLiteral("Error");
}

QVariant ManyFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    // The row after the last one read is the one the window waits for.
    const State state = row.state == State::Waiting && index.row() == m_read ? State::Reading : row.state;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case NameColumn:
            return row.file.shownName;
        case SizeColumn:
            return row.file.size < 0 ? QString() : QLocale().formattedDataSize(row.file.size);
        case StateColumn:
            return row.note.isEmpty() ? stateText(state) : stateText(state) + QStringLiteral(": ") + row.note;
        case DigestColumn:
            return row.digest;
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == NameColumn)
            return row.file.path;
        if (index.column() == SizeColumn && row.file.size >= 0)
            return (row.file.size == 1 ? QStringLiteral("%1 byte") : QStringLiteral("%1 bytes"))
                .arg(QLocale().toString(row.file.size));
        if (index.column() == StateColumn)
            return data(index, Qt::DisplayRole);
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::FontRole:
        if (matchesCompared(index.row())) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        break;
    case Qt::BackgroundRole:
        if (matchesCompared(index.row()))
            return QBrush(QPalette().color(QPalette::Highlight).lighter(170));
        break;
    case Qt::ForegroundRole:
        if (matchesCompared(index.row()))
            return QBrush(Qt::black);
        break;
    default:
        break;
    }
    return {};
}

QVariant ManyFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case NameColumn:
        return QStringLiteral("Archivo");
    case SizeColumn:
        return QStringLiteral("Tamaño");
    case StateColumn:
        return QStringLiteral("Estado");
    case DigestColumn:
        return QStringLiteral("HASH");
    }
    return {};
}

void ManyFilesModel::setState(Row &row, State state)
{
    --m_counts[std::size_t(row.state)];
    row.state = state;
    ++m_counts[std::size_t(state)];
}

void ManyFilesModel::addFound(std::vector<many::FoundFile> files)
{
    if (files.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(files.size()) - 1);
    m_rows.reserve(m_rows.size() + files.size());
    for (many::FoundFile &file : files) {
        Row row;
        row.file = std::move(file);
        ++m_counts[std::size_t(State::Waiting)];
        if (m_fromLists) {
            row.tag = row.file.expected;
        } else if (const auto tag = naming::readGeneratedTag(naming::fileNameOf(row.file.path))) {
            row.tag = tag->digest;
        }
        if (!row.file.problem.isEmpty()) {
            setState(row, State::Failed);
            row.note = row.file.problem;
        }
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
    // Rows settled without a read are over at once: the row being read is the first one waiting.
    const qsizetype before = m_read;
    while (m_read < qsizetype(m_rows.size()) && m_rows[std::size_t(m_read)].state != State::Waiting)
        ++m_read;
    if (before < qsizetype(m_rows.size()) && m_read != before)
        Q_EMIT dataChanged(
            index(int(before), StateColumn), index(int(std::min(m_read, size() - 1)), StateColumn));
}

void ManyFilesModel::addRead(const std::vector<many::ReadFile> &files)
{
    if (files.empty())
        return;
    qsizetype low = size();
    qsizetype high = -1;
    for (const many::ReadFile &read : files) {
        Row &row = m_rows[std::size_t(read.row)];
        low = std::min(low, read.row);
        high = std::max(high, read.row);
        row.identity = read.identity;
        if (read.failure) {
            setState(row, State::Failed);
            row.note = read.failure->description;
            continue;
        }
        row.digest = read.digest;
        if (row.identity.size >= 0)
            row.file.size = row.identity.size;
        if (row.tag.isEmpty()) {
            setState(row, State::NotTagged);
        } else if (row.tag.compare(row.digest, Qt::CaseInsensitive) == 0) {
            setState(row, State::TagCorrect);
            // Letter case does not make another digest; it is said, not held against the name.
            if (row.tag != row.digest)
                row.note = row.tag == row.tag.toLower() ? QStringLiteral("en minúsculas")
                                                        : QStringLiteral("en mayúsculas y minúsculas");
        } else {
            setState(row, State::TagDifferent);
            row.note = (m_fromLists ? QStringLiteral("en la lista %1") : QStringLiteral("en el nombre %1"))
                           .arg(row.tag);
        }
    }
    const qsizetype before = m_read;
    while (m_read < size() && m_rows[std::size_t(m_read)].state != State::Waiting)
        ++m_read;
    high = std::max(high, std::min(m_read, size() - 1));
    low = std::min(low, before);
    Q_EMIT dataChanged(index(int(low), 0), index(int(high), ColumnCount - 1));
}

void ManyFilesModel::markUnread(const QString &why)
{
    qsizetype first = -1;
    for (qsizetype i = m_read; i < size(); ++i) {
        Row &row = m_rows[std::size_t(i)];
        if (row.state != State::Waiting)
            continue;
        if (first < 0)
            first = i;
        setState(row, State::Failed);
        row.note = why;
    }
    m_read = size();
    if (first >= 0)
        Q_EMIT dataChanged(index(int(first), 0), index(int(size() - 1), ColumnCount - 1));
}

void ManyFilesModel::setOutcome(qsizetype i, State state, const QString &note, const QString &newPath)
{
    Row &row = m_rows[std::size_t(i)];
    setState(row, state);
    row.note = note;
    if (!newPath.isEmpty()) {
        const QString oldName = naming::fileNameOf(row.file.path);
        row.file.shownName.chop(oldName.size());
        row.file.shownName += naming::fileNameOf(newPath);
        row.file.path = newPath;
        row.tag = row.digest;
    }
    Q_EMIT dataChanged(index(int(i), 0), index(int(i), ColumnCount - 1));
}

qsizetype ManyFilesModel::setCompared(const QString &digest)
{
    m_compared = digest;
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(size() - 1), ColumnCount - 1));
    if (digest.isEmpty())
        return 0;
    return qsizetype(
        std::count_if(m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.digest == digest; }));
}

bool ManyFilesModel::matchesCompared(qsizetype i) const
{
    return !m_compared.isEmpty() && m_rows[std::size_t(i)].digest == m_compared;
}

QByteArray ManyFilesModel::md5sumLine(qsizetype i, const QString &folder) const
{
    const Row &row = m_rows[std::size_t(i)];
    if (row.digest.isEmpty())
        return {};
    bool escaped = false;
    const QByteArray name
        = platform::printableName(many::ReadRun::nameBelow(folder, row.file.path), &escaped);
    const QByteArray line = row.digest.toLower().toLatin1() + "  " + name;
    return escaped ? '\\' + line : line;
}
