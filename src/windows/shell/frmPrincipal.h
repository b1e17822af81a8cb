#pragma once

#include "many/frmVariosArchivos.h"
#include "platform/Services.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

// The main menu: the start-up window, from which the three screens open. It is hidden while a screen
// is on view and lives until the program ends; closing it ends the program.
class frmPrincipal : public QWidget
{
    Q_OBJECT

public:
    explicit frmPrincipal(const platform::Services &services);
    ~frmPrincipal() override;

    // The screen that exists now, if any.
    [[nodiscard]] QWidget *currentScreen() const { return m_screen.data(); }

    enum class Which { Generar, Corroborar, Consultar };
    // Opens a screen as its menu button does and picks `path` in it, for a file named when the program
    // starts; "Salir" then shows the menu as usual. Nothing opens while another screen is on view.
    QWidget *openScreenWithFile(Which which, const QString &path);

    // Opens the many-files window on these files, folders or lists. Nothing opens while a screen or
    // another such window is on view.
    frmVariosArchivos *openManyFiles(frmVariosArchivos::Request request);

    // What a drop of these local paths opens: one file, the screen its name calls for, as "Abrir con"
    // does; several, or a folder, the many-files window.
    void openDropped(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *makeImage1();
    QPushButton *makeButton(const char *name, const QString &face, const QString &function, int top);
    template <class ScreenType> ScreenType *openScreen();

    const platform::Services &m_services;
    QLabel *const Image1;
    QPushButton *const cmdMarbeto;
    QPushButton *const CorrHas;
    QPushButton *const ConHasg;
    QPointer<QWidget> m_screen;
};
