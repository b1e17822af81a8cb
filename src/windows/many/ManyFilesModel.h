#pragma once

#include "many/ReadRun.h"

#include <QAbstractTableModel>

#include <array>
#include <vector>

// The rows of the many-files window: one per file, with its name, size, state and digest. Rows come
// in batches as the files are found and read; a row's state says what is known of its file and what
// was done to it.
class ManyFilesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, StateColumn, DigestColumn, ColumnCount };
    enum class State { Waiting, Reading, TagCorrect, TagDifferent, NotTagged, TaggedNow, Failed, Count };

    struct Row
    {
        many::FoundFile file;
        State state = State::Waiting;
        QString digest; // upper case, once read
        QString tag; // what the name (or the list) says the digest is; empty when nothing
        QString note; // what the state text adds: a reason, a new name
        platform::FileIdentity identity; // the file's state when it was read
    };

    explicit ManyFilesModel(bool fromLists, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void addFound(std::vector<many::FoundFile> files);
    void addRead(const std::vector<many::ReadFile> &files);
    // Rows not read when the reads stopped.
    void markUnread(const QString &why);

    [[nodiscard]] const Row &row(qsizetype i) const { return m_rows[std::size_t(i)]; }
    [[nodiscard]] qsizetype size() const { return qsizetype(m_rows.size()); }
    // After a rename: the row's new path and state.
    void setOutcome(qsizetype i, State state, const QString &note, const QString &newPath = {});

    [[nodiscard]] qsizetype count(State state) const { return m_counts[std::size_t(state)]; }
    [[nodiscard]] qsizetype readCount() const { return m_read; }

    // Marks the rows whose digest is `digest` (upper case); empty marks none. Gives how many there are.
    qsizetype setCompared(const QString &digest);
    [[nodiscard]] bool matchesCompared(qsizetype i) const;

    [[nodiscard]] static QString stateText(State state);
    // The row as md5sum writes it, named from `folder` (an absolute path outside it); empty when the
    // row has no digest.
    [[nodiscard]] QByteArray md5sumLine(qsizetype i, const QString &folder) const;

private:
    void setState(Row &row, State state);

    bool m_fromLists;
    std::vector<Row> m_rows;
    std::array<qsizetype, std::size_t(State::Count)> m_counts {};
    qsizetype m_read = 0; // rows whose read is over, from the first: the next one is being read
    QString m_compared;
};
