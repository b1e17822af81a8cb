#pragma once

#include <QString>

class QIcon;
class QTranslator;

// Qt's Spanish texts for standard buttons and dialogs ("Sí", "Abrir", "Cancelar"), and the few that
// Qt's Spanish catalogue leaves in English (the file dialog's "Folder"). Keeps them installed while it
// lives.
class SpanishTranslations
{
public:
    SpanishTranslations();
    ~SpanishTranslations();
    SpanishTranslations(const SpanishTranslations &) = delete;
    SpanishTranslations &operator=(const SpanishTranslations &) = delete;

    // Loads Qt's catalogue from `folder` (by default, where Qt keeps its translations) and installs
    // it with the missing texts; answers whether Qt's catalogue was found (without it, nothing is
    // installed: Qt's dialogs stay wholly in English rather than half translated).
    bool install(const QString &folder = QString());

private:
    QTranslator *m_qt;
    QTranslator *m_gaps;
};

// The name of the program's desktop entry, without ".desktop": docks tie windows to their launcher by it.
inline constexpr char DesktopFileName[] = "io.github.marbeto.Marbeto";

// The program's icon at every size a desktop asks for, 16 to 256 pixels.
QIcon programIcon();

// Makes the pictures (banner, button faces, icons) available under ":/"; the menu calls it.
void loadPictures();

// The program ends when the menu closes, not when the last visible window goes: a screen hides the menu.
void configureApplication();
