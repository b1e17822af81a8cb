#pragma once

#include "platform/CommonDialog.h"
#include "screens/Screen.h"

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class PathLabel;

// The query screen: pick any file and see its digest. It never changes the file and never shows a
// message box; a query that fails leaves the digest box empty. Reads the digest off the window's thread
// and calls the open-file dialog.
class frmConsulta : public Screen
{
    Q_OBJECT

public:
    frmConsulta(const platform::Services &services, QWidget &menu);

    // Shows the digest of `path` as a pick of it in the dialog does.
    void chooseFile(const QString &path) override;

private:
    void cmdSel_Click();
    void showDigestOf(const QString &shown);
    // Runs the steps of a query in order; false when a failed step ends the query.
    bool runSteps(const std::vector<std::function<void()>> &steps);

    QFrame *const grdDatos;
    QPushButton *const cmdSel;
    QLineEdit *const txtHash;
    PathLabel *const lblHash;
    QPushButton *const cmdSalir;
    // Under the digest box: the progress bar during a read, this line after a cancelled one.
    QLabel *const statusLine;
    platform::CommonDialog CommonDialog1;
};
