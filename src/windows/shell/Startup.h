#pragma once

class QTranslator;

// Loads Qt's Spanish texts for standard buttons and dialogs ("Sí", "Abrir", "Cancelar"); answers
// whether they were found.
bool loadSpanishTranslations(QTranslator &translator);

// Makes the pictures (banner, button faces, icons) available under ":/"; the menu calls it.
void loadPictures();

// The program ends when the menu closes, not when the last visible window goes: a screen hides the menu.
void configureApplication();
