#pragma once

#include "many/ReadRun.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <array>
#include <vector>

// The rows of the many-files window: one per file, with its name, size, state and digest. Rows come
// in batches as the files are found and read; a row's state says what is known of its file and what
// was done to it.
class QLocale;

// A size as the window writes it: whole bytes under a KiB (one "byte", as Qt would say "1 bytes"),
// and Qt's units above.
[[nodiscard]] QString dataSize(const QLocale &locale, qint64 bytes);

class ManyFilesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, StateColumn, DigestColumn, ColumnCount };
    enum class State {
        Waiting,
        Reading,
        TagCorrect,
        TagDifferent,
        NotTagged,
        TaggedNow,
        Failed,
        Unread,
        Count
    };
    // What a column sorts by: sizes as numbers, states by how much they need a look.
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int StateRole = Qt::UserRole + 1;

    struct Row
    {
        many::FoundFile file;
        State state = State::Waiting;
        QString digest; // upper case, once read
        QString tag; // what the name (or the list) says the digest is; empty when nothing
        QString note; // what the state text adds: a reason
        bool noteOnly = false; // the note says it all, in place of the state's name
        platform::FileIdentity identity; // the file's state when it was read
        // Digests of other algorithms than the row's own, read for a comparison or a saved list.
        std::vector<std::pair<const digest::Algorithm *, QString>> otherDigests;
    };

    explicit ManyFilesModel(bool fromLists, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void addFound(std::vector<many::FoundFile> files);
    void addRead(const std::vector<many::ReadFile> &files);
    // Rows not read when the reads stopped.
    void markUnread();

    [[nodiscard]] const Row &row(qsizetype i) const { return m_rows[std::size_t(i)]; }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_rows.size()); }
    // After a rename: the row's new path and state.
    void setOutcome(qsizetype i, State state, const QString &note, const QString &newPath = {});
    // The state column says `said` and nothing else.
    void setSaid(qsizetype i, State state, const QString &said);
    // A row back as it was before a rename.
    void restore(qsizetype i, const Row &before);
    // Names shown from another folder, once files from elsewhere join.
    void showNamesFrom(const QString &folder);

    [[nodiscard]] qsizetype count(State state) const { return m_counts[std::size_t(state)]; }
    [[nodiscard]] qsizetype readCount() const { return m_read; }

    // The algorithm of the row's own digest: its list line's, else MD5.
    [[nodiscard]] const digest::Algorithm &algorithmOf(qsizetype i) const;
    // The row's full digest of `algorithm`, if it was read; empty if not.
    [[nodiscard]] QString digestIn(qsizetype i, const digest::Algorithm &algorithm) const;
    // Whether the row was read for `algorithm`, even when that read failed.
    [[nodiscard]] bool triedIn(qsizetype i, const digest::Algorithm &algorithm) const;
    void setOtherDigest(qsizetype i, const digest::Algorithm &algorithm, const QString &digest);

    // Marks the rows whose digest of one of `algorithms` is `digest` (upper case); empty marks none.
    // Gives how many there are.
    qsizetype setCompared(const QString &digest, std::vector<const digest::Algorithm *> algorithms = {});
    [[nodiscard]] bool matchesCompared(qsizetype i) const;
    // Which of the compared algorithms gave the row's match; nothing when it does not match.
    [[nodiscard]] const digest::Algorithm *comparedMatch(qsizetype i) const;

    [[nodiscard]] static QString stateText(State state);
    // How much a state needs a look: 0 first.
    [[nodiscard]] static int severity(State state);
    [[nodiscard]] static bool isProblem(State state)
    {
        return state == State::TagDifferent || state == State::Failed;
    }
    // The state a row shows: the row being read says so.
    [[nodiscard]] State shownState(qsizetype i) const;
    // The row as md5sum writes it, named from `folder` (an absolute path outside it); a digest of another
    // algorithm goes in a tagged line ("SHA256 (name) = hex"), as sha256sum --tag writes it, so that it
    // is never taken for MD5. Empty when the row has no digest.
    [[nodiscard]] QByteArray md5sumLine(qsizetype i, const QString &folder) const;
    // An untagged line, as md5sum, sha256sum or b2sum write them.
    [[nodiscard]] static QByteArray plainLine(
        const QString &digest, const QString &path, const QString &folder);

private:
    void setState(Row &row, State state);

    bool m_fromLists;
    std::vector<Row> m_rows;
    std::array<qsizetype, std::size_t(State::Count)> m_counts {};
    qsizetype m_read = 0; // rows whose read is over, from the first: the next one is being read
    QString m_compared;
    std::vector<const digest::Algorithm *> m_comparedIn;
    // The algorithms of the lists' lines, one bit per algorithm.
    unsigned m_listAlgorithms = 0;
};

// The table as the window shows it: sorted by a header's click, and with only the problems when asked.
// Rows keep the order they were found in until a header is clicked.
class ManyFilesView : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ManyFilesView(ManyFilesModel &rows, QObject *parent = nullptr);

    void setProblemsOnly(bool only);
    [[nodiscard]] bool problemsOnly() const { return m_problemsOnly; }

protected:
    [[nodiscard]] bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    [[nodiscard]] bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    ManyFilesModel &m_rows;
    bool m_problemsOnly = false;
};
