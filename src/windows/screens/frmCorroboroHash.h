#pragma once

#include "platform/CommonDialog.h"
#include "screens/Screen.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class VbError;
}

// The verification screen: checks a tagged file's present content against the digest its name
// carries, and offers to re-tag it when they differ. Calls ObtengoHashString, ObtengoHashArchivo,
// CambioHashArchivo, the open-file dialog and the message box.
class frmCorroboroHash : public Screen
{
    Q_OBJECT

public:
    frmCorroboroHash(const platform::Services &services, QWidget &menu);

    // One handler for the button group: 0 picks a file, 1 verifies it, any other index does nothing.
    void Command1_Click(int Index);

private:
    void pickFile();
    void verify();
    void CorroboroHash();
    void reportFailure(const platform::VbError &error);
    // Lets the user choose a folder and shows its path in Text1(1); a cancel empties the box.
    // No control starts it.
    void BuscoCarpeta();

    friend class TestScreens;

    QGroupBox *const Frame1_0;
    QPushButton *const Command1_0;
    QLineEdit *const Text1_0;
    QPushButton *const Command1_1;
    QLineEdit *const Text1_1;
    QPushButton *const cmdSalir;
    QLabel *const Label1_2;
    QLabel *const lbFinal;
    QLabel *const lblCorroboroHash;
    platform::CommonDialog CommonDialog1;

    // Length of the picked file: taken at each pick, shown nowhere.
    qint64 m_tamanio = 0;
};
