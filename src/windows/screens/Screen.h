#pragma once

#include "platform/Services.h"
#include "platform/VbError.h"
#include "screens/DigestJob.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

// What the three screens share with the shell: their load step hides the menu and centres them, "Salir"
// leaves through VuelvoMenu, and a screen that the window system closes leaves the same way, so that
// the program is never left running with no window on view. A digest is read off the window's thread
// (DigestJob) with a progress bar; Escape, "Salir" and closing stop it.
class Screen : public QWidget
{
    Q_OBJECT

public:
    ~Screen() override;

    // What a failed click says: the fixed text for 53 (file not found), otherwise the description.
    static QString failureText(const platform::VbError &error);
    // "MS Sans Serif" 8.25 points, or the nearest sans serif of the same metrics the system has.
    static QFont msSansSerif(bool bold);
    // What the status line says after Escape stopped a read.
    static QString cancelledText();

    // Does what picking `path` in the open-file dialog does; an empty path is a cancelled dialog.
    // Nothing while a read runs.
    virtual void chooseFile(const QString &path) = 0;

    // Whether a digest is being read now.
    [[nodiscard]] bool isReading() const;

Q_SIGNALS:
    // Several files or a folder of this computer were dropped: paths for the many-files window.
    void manyDropped(const QStringList &paths);

protected:
    Screen(const platform::Services &services, QWidget &menu, QSize clientTwips, Qt::WindowFlags flags);

    // A label whose text tells how the work goes: screen readers hear its changes, and know what it
    // is while it is empty.
    static void markAsStatus(QLabel &label, const QString &what);
    // Empties a label so that screen readers hear it: QLabel::clear() tells them nothing.
    static void emptyLabel(QLabel &label);

    // Hides and unloads this screen and shows the menu again where it was. During a read, the read is
    // stopped first and the screen leaves once it has ended.
    void VuelvoMenu();

    // Runs the work of one click and hands any failure to `report`.
    static void runClick(
        const std::function<void()> &work, const std::function<void(const platform::VbError &)> &report);

    // Reports a failed click in a box and gives back file number 1, which the failed work may hold.
    void showFailure(const QString &text);

    // Number 1: the screen's hold on the picked file, from before its read to its rename.
    void holdNumberOne(const QString &path);
    void releaseNumberOne() { m_numberOne.release(); }
    [[nodiscard]] platform::OpenedFile &numberOne() const { return m_numberOne.file(); }

    // What follows a read, on the window's thread, after its file number was given back: `done` gets
    // the digest (what it raises goes to `failed`), `failed` a failed read, `cancelled` a stopped one.
    struct AfterRead
    {
        std::function<void(const QString &digest)> done;
        std::function<void(const platform::VbError &)> failed;
        std::function<void()> cancelled;
    };
    // Starts reading `path`'s digest on a worker; raises here what opening it raises.
    void readDigest(const QString &path, AfterRead after);
    // The controls that a read disables, and where its progress bar goes (pixels in `barParent`).
    void setUpReading(const QList<QWidget *> &locked, QWidget *barParent, const QRect &barPlace);

    // Shows the open-file dialog as the tagging screens set it up; its FileName holds the answer.
    static void showPickDialog(platform::CommonDialog &dialog, const QString &title);
    // The exact bytes of the file whose name the dialog showed as `shown`: a name that several files
    // would show alike is refused rather than guessed.
    [[nodiscard]] static QString resolvePicked(const QString &shown);
    // A link is never renamed: renaming it would leave the file it names untagged.
    static void refuseSymbolicLink(const QString &path);

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    const platform::Services &m_services;

private:
    // Accepts a drop of addresses as a copy or a link, never a move; false when it cannot be taken so.
    bool takeAsCopy(QDropEvent *event) const;
    void stopReading(bool thenLeave);
    void showProgress();
    void readEnded(DigestJob::Outcome outcome);
    void lockControls(bool locked);

    QWidget &m_menu;
    platform::FileLease m_numberOne;
    bool m_leaving = false;
    bool m_leaveWhenStopped = false;
    DigestJob *const m_job;
    AfterRead m_after;
    QList<QPointer<QWidget>> m_locked;
    QPointer<QWidget> m_focusBeforeRead;
    QProgressBar *m_progress = nullptr;
    QTimer *const m_progressTimer;
    QElapsedTimer m_readClock;
};
