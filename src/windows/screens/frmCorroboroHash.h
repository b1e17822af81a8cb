#pragma once

#include "platform/CommonDialog.h"
#include "screens/Screen.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

#include <memory>

namespace platform {
class OpenedFile;
class VbError;
}

// The verification screen: checks a tagged file's present content against the digest its name
// carries, and offers to re-tag it when they differ. Calls ObtengoHashString, reads the digest off the
// window's thread, and calls CambioHashArchivo, the open-file dialog and the message box.
class frmCorroboroHash : public Screen
{
    Q_OBJECT

public:
    frmCorroboroHash(const platform::Services &services, QWidget &menu);

    // One handler for the button group: 0 picks a file, 1 verifies it, any other index does nothing.
    void Command1_Click(int Index);

    // Fills the path box as a pick of `path` in the dialog does.
    void chooseFile(const QString &path) override;

private:
    void pickFile();
    void usePickedFile(const QString &shown);
    void verify();
    // Starts the read; false when the name carries no tag and nothing is read.
    bool CorroboroHash();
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

    // What the name of the file being checked says, kept for the end of the read.
    struct Checked
    {
        QString path;
        QString nomArc;
        QString strHash;
        QString nombreArc;
        QString ExtenArc;
        std::shared_ptr<platform::OpenedFile> held;
    };
    void compareDigests(const Checked &checked, const QString &HashdeArchivo);

    // Length of the picked file: taken at each pick, shown nowhere.
    qint64 m_tamanio = 0;
};
