#pragma once

#include "platform/CommonDialog.h"
#include "screens/Screen.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The query screen: pick any file and see its digest. It never changes the file and never shows a
// message box; a query that fails leaves the digest box empty. Calls Hash_Archivo and the open-file dialog.
class frmConsulta : public Screen
{
    Q_OBJECT

public:
    frmConsulta(const platform::Services &services, QWidget &menu);

private:
    void cmdSel_Click();

    QFrame *const grdDatos;
    QPushButton *const cmdSel;
    QLineEdit *const txtHash;
    QLabel *const lblHash;
    QPushButton *const cmdSalir;
    platform::CommonDialog CommonDialog1;
};
