/*
 * Holds the rows of the many-files window and words each one for the table, with a proxy that
 * sorts and filters them. Rows come in twice: addFound appends files as they are found, all
 * waiting, and addRead settles them from read results through the verdict's judge; later calls
 * rename, restore or annotate single rows. m_counts keeps how many rows are in each state, moved
 * through setState, and m_read marks the first row still waiting, which is shown as being read.
 * Digests of other algorithms are kept per row, so a pasted digest can be compared in several.
 */
#include "many/ManyFilesModel.h"

#include "naming/TaggedName.h"
#include "verdict/Verdict.h"

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <bit>

namespace {

using State = ManyFilesModel::State;

// Each state's colour: a mid tone for its icon, a darker one for its text on a light table and a
// lighter one on a dark table, each at least 4.5:1 against the table.
struct StateColours
{
    QColor icon;
    QColor onLight;
    QColor onDark;
};

// Each listed state gets its own three tones; the states with no result yet, and Count, fall
// through to one grey set.
StateColours coloursOf(State state)
{
    switch (state) {
    case State::Failed:
        return { QColor(0xD3, 0x2F, 0x2F), QColor(0xB7, 0x1C, 0x1C), QColor(0xFF, 0x8A, 0x80) };
    case State::TagDifferent:
        return { QColor(0xEF, 0x6C, 0x00), QColor(0xA3, 0x40, 0x00), QColor(0xFF, 0xB7, 0x4D) };
    case State::NotTagged:
        return { QColor(0x1E, 0x88, 0xE5), QColor(0x0D, 0x47, 0xA1), QColor(0x90, 0xCA, 0xF9) };
    case State::TaggedNow:
        return { QColor(0x00, 0x89, 0x7B), QColor(0x00, 0x5F, 0x56), QColor(0x80, 0xCB, 0xC4) };
    case State::TagCorrect:
        return { QColor(0x2E, 0x7D, 0x32), QColor(0x1B, 0x5E, 0x20), QColor(0x81, 0xC7, 0x84) };
    case State::Unread:
    case State::Waiting:
    case State::Reading:
    case State::Count:
        break;
    }
    return { QColor(0x75, 0x75, 0x75), QColor(0x55, 0x55, 0x55), QColor(0xBD, 0xBD, 0xBD) };
}

// A round badge with a mark of its own for each state, so that no state is told by colour alone.
QPixmap badge(State state, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the one-pixel rim, centred on this outline, falls wholly inside the
    // pixmap instead of being clipped at its edge.
    const QRectF circle(0.5, 0.5, side - 1.0, side - 1.0);
    const QColor colour = coloursOf(state).icon;
    // States without a result yet are white inside with a coloured mark; the others are filled
    // with the colour and carry a white mark.
    const bool hollow = state == State::Waiting || state == State::Reading || state == State::Unread;
    // A dark rim keeps the badge's edge on a dark table as on a light one.
    painter.setPen(QPen(colour.darker(160), 1.0));
    painter.setBrush(hollow ? QBrush(Qt::white) : QBrush(colour));
    painter.drawEllipse(circle);
    // The mark's width grows with the badge: a side of 16 gives a 2-pixel stroke, 32 gives 4.
    QPen mark(hollow ? colour.darker(130) : QColor(Qt::white), side / 8.0, Qt::SolidLine, Qt::RoundCap,
        Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    // Marks are placed in fractions of the side, so the 16, 24 and 32 pixel badges are the same
    // shape scaled.
    const auto at = [side](double x, double y) { return QPointF(x * side, y * side); };
    QPainterPath path;
    switch (state) {
    case State::TagCorrect: // a tick
        path.moveTo(at(0.27, 0.52));
        path.lineTo(at(0.44, 0.69));
        path.lineTo(at(0.74, 0.34));
        break;
    case State::TaggedNow: // a tick over a line: newly written
        path.moveTo(at(0.27, 0.45));
        path.lineTo(at(0.44, 0.60));
        path.lineTo(at(0.74, 0.28));
        path.moveTo(at(0.28, 0.76));
        path.lineTo(at(0.72, 0.76));
        break;
    case State::Failed: // a cross
        path.moveTo(at(0.32, 0.32));
        path.lineTo(at(0.68, 0.68));
        path.moveTo(at(0.68, 0.32));
        path.lineTo(at(0.32, 0.68));
        break;
    case State::TagDifferent: // an exclamation mark
        path.moveTo(at(0.5, 0.24));
        path.lineTo(at(0.5, 0.56));
        // The dot is a segment one hundredth of the side long; the round cap of the thick pen
        // turns it into a round dot.
        path.moveTo(at(0.5, 0.75));
        path.lineTo(at(0.5, 0.76));
        break;
    case State::NotTagged: // a plus: a tag can be added
        path.moveTo(at(0.5, 0.28));
        path.lineTo(at(0.5, 0.72));
        path.moveTo(at(0.28, 0.5));
        path.lineTo(at(0.72, 0.5));
        break;
    case State::Unread: // a dash
        path.moveTo(at(0.3, 0.5));
        path.lineTo(at(0.7, 0.5));
        break;
    case State::Waiting:
    case State::Reading:
    case State::Count: // three dots
        // Three such dots, at 0.3, 0.5 and 0.7 of the width, on the middle line.
        for (const double x : { 0.3, 0.5, 0.7 }) {
            path.moveTo(at(x, 0.5));
            path.lineTo(at(x + 0.01, 0.5));
        }
        break;
    }
    painter.drawPath(path);
    return pixmap;
}

const QIcon &iconOf(State state)
{
    // Built once on first use, for every state up to and including Count, each icon holding badges
    // of 16, 24 and 32 pixels so a view can take the nearest size.
    static const auto icons = [] {
        std::array<QIcon, std::size_t(State::Count) + 1> all;
        for (std::size_t i = 0; i < all.size(); ++i) {
            for (const int side : { 16, 24, 32 })
                all[i].addPixmap(badge(State(i), side));
        }
        return all;
    }();
    // The state's value is the index; the array runs from 0 to Count, so every state has an entry.
    return icons[std::size_t(state)];
}

} // namespace

// Below 1024 the exact count is given in the locale's digits, with "byte" for exactly 1; from 1024
// on, the locale's short form with a unit.
QString dataSize(const QLocale &locale, qint64 bytes)
{
    if (bytes < 1024)
        return (bytes == 1 ? QStringLiteral("%1 byte") : QStringLiteral("%1 bytes"))
            .arg(locale.toString(bytes));
    return locale.formattedDataSize(bytes);
}

ManyFilesModel::ManyFilesModel(bool fromLists, QObject *parent)
    : QAbstractTableModel(parent)
    , m_fromLists(fromLists)
{ }

int ManyFilesModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and no row has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ManyFilesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Failed and Count both read "Error"; the reason, when there is one, is added after it from the
// row's note.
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
    case State::Unread:
        return QStringLiteral("Sin leer");
    case State::Failed:
    case State::Count:
        break;
    }
    return QStringLiteral("Error");
}

// Sort key for the state column: ascending puts the worst first, from a failure at 0 to a correct
// tag at 6, with waiting and reading ranked together at 4.
int ManyFilesModel::severity(State state)
{
    switch (state) {
    case State::Failed:
    case State::Count:
        return 0;
    case State::TagDifferent:
        return 1;
    case State::Unread:
        return 2;
    case State::NotTagged:
        return 3;
    case State::Waiting:
    case State::Reading:
        return 4;
    case State::TaggedNow:
        return 5;
    case State::TagCorrect:
        return 6;
    }
    return 0;
}

// Only a stored Waiting can change, and only for the row at m_read; every other state is shown as
// stored.
ManyFilesModel::State ManyFilesModel::shownState(qsizetype i) const
{
    const State state = m_rows[std::size_t(i)].state;
    // The row after the last one read is the one the window waits for.
    return state == State::Waiting && i == m_read ? State::Reading : state;
}

QVariant ManyFilesModel::data(const QModelIndex &index, int role) const
{
    // An index outside the rows gives an empty value for every role.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    const State state = shownState(index.row());
    switch (role) {
    // Raw keys for the proxy: size as a number, so 900 bytes sorts before 1 KiB, and state as its
    // severity rather than its words.
    case SortRole:
        switch (index.column()) {
        case NameColumn:
            return row.file.shownName;
        case SizeColumn:
            return row.file.size;
        case StateColumn:
            return severity(state);
        case DigestColumn:
            return row.digest;
        }
        break;
    case StateRole:
        return int(state);
    case Qt::DecorationRole:
        if (index.column() == StateColumn)
            return iconOf(state);
        break;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case NameColumn:
            return row.file.shownName;
        case SizeColumn:
            // A negative size means it is not known and leaves the cell empty.
            return row.file.size < 0 ? QString() : dataSize(QLocale(), row.file.size);
        case StateColumn: {
            // A note set by setSaid replaces the state's words entirely.
            if (row.noteOnly)
                return row.note;
            QString text = stateText(state);
            // A list's line of another algorithm says which, where it was compared.
            const digest::Algorithm *algorithm = row.file.algorithm;
            if (algorithm && !algorithm->isMd5()
                && (state == State::TagCorrect || state == State::TagDifferent)) {
                const QString name = algorithm->shownNameFor(row.file.digestBytes);
                text += row.file.byLength ? QStringLiteral(" (%1 por el largo del HASH)").arg(name)
                                          : QStringLiteral(" (%1)").arg(name);
            }
            // For example a correct tag written in lower case reads "HASH correcto: en
            // minúsculas", the note being the verdict's case note.
            if (row.note.isEmpty())
                return text;
            return text + QStringLiteral(": ") + row.note;
        }
        case DigestColumn:
            return row.digest;
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == NameColumn)
            return row.file.path;
        // The tooltip gives the exact byte count even where the cell shows a rounded size.
        if (index.column() == SizeColumn && row.file.size >= 0)
            return (row.file.size == 1 ? QStringLiteral("%1 byte") : QStringLiteral("%1 bytes"))
                .arg(QLocale().toString(row.file.size));
        // The state's tooltip repeats its whole text, which a narrow column may cut.
        if (index.column() == StateColumn)
            return data(index, Qt::DisplayRole);
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::FontRole:
        // A row whose digest equals the pasted one is bold on a lightened highlight, with black
        // text so it stays readable on a dark theme too.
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
        if (index.column() == StateColumn) {
            const StateColours colours = coloursOf(state);
            // The tone is chosen by the table's base colour: a lightness below 128 counts as a
            // dark table.
            return QBrush(
                QPalette().color(QPalette::Base).lightness() < 128 ? colours.onDark : colours.onLight);
        }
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
        // Lists of one algorithm other than MD5 say it over their digests.
        if (std::popcount(m_listAlgorithms) == 1) {
            const auto &algorithm
                = digest::algorithm(digest::AlgorithmId(std::countr_zero(m_listAlgorithms)));
            if (!algorithm.isMd5())
                return QStringLiteral("HASH ") + QString::fromLatin1(algorithm.shownName);
        }
        return QStringLiteral("HASH");
    }
    return {};
}

void ManyFilesModel::setState(Row &row, State state)
{
    // The counts move with the state, so they keep summing to the row count as long as every
    // change goes through here.
    --m_counts[std::size_t(row.state)];
    row.state = state;
    ++m_counts[std::size_t(state)];
}

void ManyFilesModel::addFound(std::vector<many::FoundFile> files)
{
    if (files.empty())
        return;
    const int first = int(m_rows.size());
    // The rows are announced as one block after the current last row.
    beginInsertRows({}, first, first + int(files.size()) - 1);
    m_rows.reserve(m_rows.size() + files.size());
    for (many::FoundFile &file : files) {
        Row row;
        row.file = std::move(file);
        // Counted as Waiting first so that a setState below can move it out of Waiting.
        ++m_counts[std::size_t(State::Waiting)];
        // From lists, the tag is the list's expected digest and the row's algorithm, MD5 when
        // none, is set as a bit for the header; otherwise the tag is read from the file name, when
        // it holds one.
        if (m_fromLists) {
            row.tag = row.file.expected;
            m_listAlgorithms
                |= 1U << unsigned(row.file.algorithm ? row.file.algorithm->id : digest::AlgorithmId::Md5);
        } else if (const auto tag = naming::readGeneratedTag(naming::fileNameOf(row.file.path))) {
            row.tag = tag->digest;
        }
        // A file that cannot be worked on is failed at once with its problem, and never waits for
        // a read.
        if (!row.file.problem.isEmpty()) {
            setState(row, State::Failed);
            row.note = row.file.problem;
        }
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
    if (m_fromLists)
        Q_EMIT headerDataChanged(Qt::Horizontal, DigestColumn, DigestColumn);
    // Rows settled without a read are over at once: the row being read is the first one waiting.
    const qsizetype before = m_read;
    // For example rows 0 to 4 with m_read at 2 and rows 2 and 3 failed at once: m_read moves to 4,
    // and rows 2 to 4 are repainted, row 4 now shown as Reading.
    while (m_read < qsizetype(m_rows.size()) && m_rows[std::size_t(m_read)].state != State::Waiting)
        ++m_read;
    // Only a move of m_read among existing rows needs a repaint; the min keeps the range inside
    // the table when every row is settled.
    if (before < qsizetype(m_rows.size()) && m_read != before)
        Q_EMIT dataChanged(
            index(int(before), StateColumn), index(int(std::min(m_read, size() - 1)), StateColumn));
}

void ManyFilesModel::addRead(const std::vector<many::ReadFile> &files)
{
    if (files.empty())
        return;
    // low and high gather the span of rows touched, so one dataChanged covers the whole batch.
    qsizetype low = size();
    qsizetype high = -1;
    for (const many::ReadFile &read : files) {
        Row &row = m_rows[std::size_t(read.row)];
        low = std::min(low, read.row);
        high = std::max(high, read.row);
        row.identity = read.identity;
        // read.row indexes m_rows directly, so a result must come for a row already added.
        const verdict::Outcome found = verdict::judge(row.tag, read.digest, read.failure);
        switch (found.state) {
        case verdict::State::Unread:
            // A read cut short by a stop left the file unread; nothing went wrong with it.
            setState(row, State::Unread);
            // continue skips storing the digest below, so an unread or failed row keeps none.
            continue;
        case verdict::State::Changed:
        case verdict::State::Error:
            setState(row, State::Failed);
            row.note = found.reason;
            continue;
        case verdict::State::Untagged:
            setState(row, State::NotTagged);
            break;
        case verdict::State::Correct:
            setState(row, State::TagCorrect);
            row.note = verdict::caseNote(found.letterCase);
            break;
        case verdict::State::Different:
            setState(row, State::TagDifferent);
            // The name shows its own tag already; a list's is seen nowhere else.
            if (m_fromLists)
                row.note = verdict::listedTagNote(row.tag);
            break;
        }
        row.digest = read.digest;
        // A size known from the read replaces the one found earlier; a negative one leaves it as
        // it was.
        if (row.identity.size >= 0)
            row.file.size = row.identity.size;
    }
    const qsizetype before = m_read;
    while (m_read < size() && m_rows[std::size_t(m_read)].state != State::Waiting)
        ++m_read;
    // The span also takes in the rows m_read passed over and the row now shown as Reading.
    high = std::max(high, std::min(m_read, size() - 1));
    low = std::min(low, before);
    Q_EMIT dataChanged(index(int(low), 0), index(int(high), ColumnCount - 1));
}

void ManyFilesModel::markUnread()
{
    qsizetype first = -1;
    // Only rows still waiting from m_read on become Unread; settled rows keep their state. m_read
    // then goes past the end, so no row is shown as Reading.
    for (qsizetype i = m_read; i < size(); ++i) {
        Row &row = m_rows[std::size_t(i)];
        if (row.state != State::Waiting)
            continue;
        if (first < 0)
            first = i;
        setState(row, State::Unread);
    }
    m_read = size();
    // Nothing is repainted when no row was still waiting.
    if (first >= 0)
        Q_EMIT dataChanged(index(int(first), 0), index(int(size() - 1), ColumnCount - 1));
}

void ManyFilesModel::setOutcome(qsizetype i, State state, const QString &note, const QString &newPath)
{
    Row &row = m_rows[std::size_t(i)];
    setState(row, state);
    row.note = note;
    row.noteOnly = false;
    // After a rename the shown name keeps its folder part and takes the new file name: "sub/a.bin"
    // with old name "a.bin" is cut to "sub/" and the new name added. The tag then becomes the
    // row's digest.
    if (!newPath.isEmpty()) {
        const QString oldName = naming::fileNameOf(row.file.path);
        row.file.shownName.chop(oldName.size());
        row.file.shownName += naming::fileNameOf(newPath);
        row.file.path = newPath;
        row.tag = row.digest;
    }
    Q_EMIT dataChanged(index(int(i), 0), index(int(i), ColumnCount - 1));
}

void ManyFilesModel::setSaid(qsizetype i, State state, const QString &said)
{
    Row &row = m_rows[std::size_t(i)];
    setState(row, state);
    row.note = said;
    // noteOnly makes the state column show this text alone, without the state's words.
    row.noteOnly = true;
    Q_EMIT dataChanged(index(int(i), 0), index(int(i), ColumnCount - 1));
}

void ManyFilesModel::restore(qsizetype i, const Row &before)
{
    Row &row = m_rows[std::size_t(i)];
    // setState runs before the copy so the counts move from the current state to the restored one;
    // the copy then brings back every field, names and note included.
    setState(row, before.state);
    row = before;
    Q_EMIT dataChanged(index(int(i), 0), index(int(i), ColumnCount - 1));
}

void ManyFilesModel::showNamesFrom(const QString &folder)
{
    // Rows from lists keep the names they came with, and an empty table has nothing to repaint.
    if (m_fromLists || m_rows.empty())
        return;
    for (Row &row : m_rows)
        row.file.shownName = many::ReadRun::nameBelow(folder, row.file.path);
    Q_EMIT dataChanged(index(0, NameColumn), index(int(size() - 1), NameColumn));
}

const digest::Algorithm &ManyFilesModel::algorithmOf(qsizetype i) const
{
    const digest::Algorithm *algorithm = m_rows[std::size_t(i)].file.algorithm;
    // A row with no algorithm of its own is taken as MD5.
    return algorithm ? *algorithm : digest::md5();
}

QString ManyFilesModel::digestIn(qsizetype i, const digest::Algorithm &algorithm) const
{
    const Row &row = m_rows[std::size_t(i)];
    // A later read (of a file that changed since) comes before the row's own.
    for (const auto &[other, digest] : row.otherDigests) {
        if (other == &algorithm)
            return digest;
    }
    // A zero digestBytes sets no length; a nonzero one must equal the algorithm's length for the
    // row's own digest to count as this algorithm's.
    const int bytes = row.file.digestBytes;
    if (&algorithmOf(i) == &algorithm && (bytes == 0 || bytes == algorithm.bytes))
        return row.digest;
    return {};
}

bool ManyFilesModel::triedIn(qsizetype i, const digest::Algorithm &algorithm) const
{
    const Row &row = m_rows[std::size_t(i)];
    const int bytes = row.file.digestBytes;
    // True when a digest in this algorithm was sought, by the row's own read or a later one, even
    // when that read gave nothing.
    return (&algorithmOf(i) == &algorithm && (bytes == 0 || bytes == algorithm.bytes))
        || std::any_of(row.otherDigests.begin(), row.otherDigests.end(),
            [&](const auto &other) { return other.first == &algorithm; });
}

void ManyFilesModel::setOtherDigest(qsizetype i, const digest::Algorithm &algorithm, const QString &digest)
{
    Row &row = m_rows[std::size_t(i)];
    // One entry per algorithm: a later digest replaces the one held.
    for (auto &[other, held] : row.otherDigests) {
        if (other == &algorithm) {
            held = digest;
            return;
        }
    }
    row.otherDigests.emplace_back(&algorithm, digest);
}

qsizetype ManyFilesModel::setCompared(
    const QString &digest, std::vector<const digest::Algorithm *> algorithms)
{
    m_compared = digest;
    // No algorithms given means MD5 alone.
    m_comparedIn = algorithms.empty() ? std::vector { &digest::md5() } : std::move(algorithms);
    // Every row is repainted, since any row's bold and highlight may change with the new digest.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(size() - 1), ColumnCount - 1));
    // An empty digest clears the comparison and counts no matches.
    if (digest.isEmpty())
        return 0;
    qsizetype matches = 0;
    for (qsizetype i = 0; i < size(); ++i)
        matches += matchesCompared(i) ? 1 : 0;
    return matches;
}

const digest::Algorithm *ManyFilesModel::comparedMatch(qsizetype i) const
{
    // A row with no digest of its own never matches, even when it holds another algorithm's
    // digest.
    if (m_compared.isEmpty() || m_rows[std::size_t(i)].digest.isEmpty())
        return nullptr;
    // The first algorithm, in the order given, whose digest has the same text wins; the comparison
    // is exact, letter case included.
    for (const digest::Algorithm *algorithm : m_comparedIn) {
        if (digestIn(i, *algorithm) == m_compared)
            return algorithm;
    }
    return nullptr;
}

bool ManyFilesModel::matchesCompared(qsizetype i) const
{
    return comparedMatch(i) != nullptr;
}

QByteArray ManyFilesModel::md5sumLine(qsizetype i, const QString &folder) const
{
    const Row &row = m_rows[std::size_t(i)];
    // A row without a digest gives no line.
    if (row.digest.isEmpty())
        return {};
    const digest::Algorithm &algorithm = algorithmOf(i);
    // A digest of another algorithm than MD5 is never written where it could be taken for one.
    return verdict::md5sumLine(&algorithm, row.digest, many::ReadRun::nameBelow(folder, row.file.path),
        algorithm.isMd5() ? verdict::LineForm::Plain : verdict::LineForm::Tagged, true);
}

QByteArray ManyFilesModel::plainLine(const QString &digest, const QString &path, const QString &folder)
{
    // No algorithm is passed, which the verdict takes as MD5, so the line is always the plain
    // form.
    return verdict::md5sumLine(
        nullptr, digest, many::ReadRun::nameBelow(folder, path), verdict::LineForm::Plain, true);
}

ManyFilesView::ManyFilesView(ManyFilesModel &rows, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_rows(rows)
{
    setSourceModel(&rows);
    setSortRole(ManyFilesModel::SortRole);
    // Rows that change state move to their place, and leave or join the problems as they are read.
    setDynamicSortFilter(true);
}

void ManyFilesView::setProblemsOnly(bool only)
{
    if (only == m_problemsOnly)
        return;
    m_problemsOnly = only;
    // The filter is run again over every row with the new setting.
    invalidateRowsFilter();
}

bool ManyFilesView::filterAcceptsRow(int row, const QModelIndex &) const
{
    // Judged by the shown state, so the row being read counts as Reading, not Waiting.
    return !m_problemsOnly || ManyFilesModel::isProblem(m_rows.shownState(row));
}

bool ManyFilesView::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = left.data(ManyFilesModel::SortRole);
    const QVariant b = right.data(ManyFilesModel::SortRole);
    int order = 0;
    if (left.column() == ManyFilesModel::SizeColumn)
        order = a.toLongLong() < b.toLongLong() ? -1 : (a.toLongLong() > b.toLongLong() ? 1 : 0);
    else if (left.column() == ManyFilesModel::StateColumn)
        order = a.toInt() - b.toInt();
    else
        order = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    // Equal keys keep the order the files were found in.
    return order != 0 ? order < 0 : left.row() < right.row();
}
