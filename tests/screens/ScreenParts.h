#pragma once

// The three screens side by side, for tests that do the same to each: the menu button that opens a
// screen, where it keeps its controls and what it calls a file of its own.

#include "TestSupport.h"

#include "shell/frmPrincipal.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <array>
#include <functional>

enum class Which { Generation, Verification, Query };
Q_DECLARE_METATYPE(Which)

struct ScreenParts
{
    const char *name; // as rows name the screen
    QString objectName;
    frmPrincipal::Which opening; // for frmPrincipal::openScreenWithFile
    QString menuButton;
    QString pick; // opens the file dialog
    QString action; // starts the read
    QString status; // the label that tells how the work goes
    // The text box that shows a file the screen has taken, and what it shows of it.
    QString fileBox;
    std::function<QString(const QString &path, const QByteArray &content)> shownOf;
    // A name for a file of `content`: on the verification screen the name carries the digest.
    std::function<QString(const QString &stem, const QByteArray &digest, const QString &extension)> fileName;
    // The query screen reads as soon as a file is picked; the others wait for their action button.
    bool readsOnPick;
};

inline const ScreenParts &partsOf(Which which)
{
    const auto thePath = [](const QString &path, const QByteArray &) { return path; };
    const auto plain
        = [](const QString &stem, const QByteArray &, const QString &extension) { return stem + extension; };
    static const std::array<ScreenParts, 3> table { {
        { "generation", QStringLiteral("frmAgregoHash"), frmPrincipal::Which::Generar,
            QStringLiteral("cmdMarbeto"), QStringLiteral("Command1(0)"), QStringLiteral("Command1(2)"),
            QStringLiteral("lblEspere"), QStringLiteral("Text1(0)"), thePath, plain, false },
        { "verification", QStringLiteral("frmCorroboroHash"), frmPrincipal::Which::Corroborar,
            QStringLiteral("CorrHas"), QStringLiteral("Command1(0)"), QStringLiteral("Command1(1)"),
            QStringLiteral("lblCorroboroHash"), QStringLiteral("Text1(0)"), thePath,
            [](const QString &stem, const QByteArray &digest, const QString &extension) {
                return stem + u'_' + QString::fromLatin1(digest) + extension;
            },
            false },
        { "query", QStringLiteral("frmConsulta"), frmPrincipal::Which::Consultar, QStringLiteral("ConHasg"),
            QStringLiteral("cmdSel"), QStringLiteral("cmdSel"), QStringLiteral("statusLine"),
            QStringLiteral("txtHash"),
            [](const QString &, const QByteArray &content) { return QString::fromLatin1(md5Upper(content)); },
            plain, true },
    } };
    return table[size_t(which)];
}

inline constexpr std::array AllScreens { Which::Generation, Which::Verification, Which::Query };
