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

// The generation screen: pick a file and tag it, that is rename it in its folder so that its name
// carries the digest of its content. Reads the digest off the window's thread and calls the tagged-name
// rules, the file services, the open-file dialog and the message box.
class frmAgregoHash : public Screen
{
    Q_OBJECT

public:
    frmAgregoHash(const platform::Services &services, QWidget &menu);

    // One handler for the button group: 0 picks a file, 2 tags it, any other index does nothing.
    void Command1_Click(int Index);

    // Fills the path box and the size line as a pick of `path` in the dialog does.
    void chooseFile(const QString &path) override;

    // Key filter: a digit or backspace passes, anything else gives 0. No control uses it.
    static qint16 Valido_Caracter(qint16 &Tecla);

private:
    void pickFile();
    void usePickedFile(const QString &shown);
    void startTagging();
    void GeneroHash();
    // After the read: renames the file if it is still the one that was read, unchanged.
    void tagFile(
        const QString &path, const QString &stem, const QString &extension, const QString &digestText);
    void reportFailure(const platform::VbError &error);
    // Lets the user choose a folder. This screen has no second path box to show it in, so the chosen
    // path goes back to the caller and no control changes. No control starts it.
    QString BuscoCarpeta();

    friend class TestScreens;

    QGroupBox *const Frame1_0;
    QLineEdit *const Text1_0;
    QPushButton *const Command1_0;
    QPushButton *const Command1_2;
    QLabel *const Label1_2;
    QPushButton *const cmdSalir;
    QLabel *const lblEspere;
    platform::CommonDialog CommonDialog1;

    // Length of the last picked file; 64-bit so that files of 2 GiB and more show their true size.
    qint64 m_tamanio = 0;
};
