// The system's failures in Spanish: each errno as the windows show it and with its reason alone, and
// the failures that the file rules find themselves.
#include "platform/SystemErrors.h"

#include <QtTest>

#include <cerrno>
#include <utility>

// Each row pins both texts for one errno, so a change in failureFromErrno's mapping fails the row
// named after that errno.
class TestSystemErrors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The windows keep their numbered texts; every errno also carries the system's reason on its own.
    void systemErrorsInSpanish_data()
    {
        // err is the errno passed in, number is the code the windows show, description is the full
        // text shown, and reason is the system's reason on its own.
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("reason");
        // Every row with number 75 builds its description as this prefix followed by its reason.
        // That keeps the two columns in step and shows that 75 texts are always prefix plus reason
        // in this table.
        const QString access = QStringLiteral("Error de acceso a la ruta o el archivo: ");
        const auto row
            = [&](const char *name, int err, int number, const QString &description, const QString &reason) {
                  QTest::newRow(name) << err << number << description << reason;
              };
        // ENOENT and ENOTDIR share number 53 and its description. Only the reason tells them
        // apart, which is why each failure carries a reason of its own.
        row("ENOENT", ENOENT, 53, QStringLiteral("No se encontró el archivo"),
            QStringLiteral("no existe el archivo o la carpeta"));
        row("ENOTDIR", ENOTDIR, 53, QStringLiteral("No se encontró el archivo"),
            QStringLiteral("una parte de la ruta no es una carpeta"));
        // EACCES and EPERM both give 70 with the same bare "Permiso denegado" but different
        // reasons.
        row("EACCES", EACCES, 70, QStringLiteral("Permiso denegado"), QStringLiteral("permiso denegado"));
        row("EPERM", EPERM, 70, QStringLiteral("Permiso denegado"), QStringLiteral("operación no permitida"));
        row("ENAMETOOLONG", ENAMETOOLONG, 52, QStringLiteral("Nombre o número de archivo incorrecto"),
            QStringLiteral("el nombre es demasiado largo"));
        // EEXIST's description and reason read alike apart from the leading capital letter.
        row("EEXIST", EEXIST, 58, QStringLiteral("El archivo ya existe"),
            QStringLiteral("el archivo ya existe"));
        row("ENOMEM", ENOMEM, 7, QStringLiteral("Memoria insuficiente"),
            QStringLiteral("no hay memoria suficiente"));
        // EMFILE has a number of its own, 67, and its description is a fixed head followed by the
        // reason.
        row("EMFILE", EMFILE, 67, QStringLiteral("Demasiados archivos: hay demasiados archivos abiertos"),
            QStringLiteral("hay demasiados archivos abiertos"));
        row("ENXIO", ENXIO, 75, access + QStringLiteral("no hay dispositivo ni programa al otro lado"),
            QStringLiteral("no hay dispositivo ni programa al otro lado"));
        row("ELOOP", ELOOP, 75, access + QStringLiteral("demasiados enlaces simbólicos seguidos"),
            QStringLiteral("demasiados enlaces simbólicos seguidos"));
        row("EISDIR", EISDIR, 75, access + QStringLiteral("es una carpeta, no un archivo"),
            QStringLiteral("es una carpeta, no un archivo"));
        row("ENOSPC", ENOSPC, 75, access + QStringLiteral("no queda espacio en el disco"),
            QStringLiteral("no queda espacio en el disco"));
        // EROFS and ETXTBSY stay at 70 but, unlike EACCES and EPERM, their description adds the
        // reason after "Permiso denegado: ".
        row("EROFS", EROFS, 70, QStringLiteral("Permiso denegado: el sistema de archivos es de solo lectura"),
            QStringLiteral("el sistema de archivos es de solo lectura"));
        row("EXDEV", EXDEV, 75, access + QStringLiteral("el destino está en otro sistema de archivos"),
            QStringLiteral("el destino está en otro sistema de archivos"));
        row("EBUSY", EBUSY, 75, access + QStringLiteral("el archivo o el dispositivo está ocupado"),
            QStringLiteral("el archivo o el dispositivo está ocupado"));
        row("ETXTBSY", ETXTBSY, 70,
            QStringLiteral("Permiso denegado: el archivo es un programa que se está ejecutando"),
            QStringLiteral("el archivo es un programa que se está ejecutando"));
        // ENOTEMPTY is shown as number 58 with EEXIST's description. Its reason still says the
        // folder is not empty.
        row("ENOTEMPTY", ENOTEMPTY, 58, QStringLiteral("El archivo ya existe"),
            QStringLiteral("la carpeta no está vacía"));
        row("EDQUOT", EDQUOT, 75, access + QStringLiteral("se agotó la cuota de disco"),
            QStringLiteral("se agotó la cuota de disco"));
        row("EIO", EIO, 75, access + QStringLiteral("error de lectura o escritura en el dispositivo"),
            QStringLiteral("error de lectura o escritura en el dispositivo"));
        row("EOVERFLOW", EOVERFLOW, 75, access + QStringLiteral("el archivo es demasiado grande"),
            QStringLiteral("el archivo es demasiado grande"));
        // An errno not in the table falls to 75, and its reason carries the raw number: 9999 gives
        // "error del sistema número 9999".
        row("unknown", 9999, 75, access + QStringLiteral("error del sistema número 9999"),
            QStringLiteral("error del sistema número 9999"));
    }

    void systemErrorsInSpanish()
    {
        QFETCH(int, err);
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(QString, reason);
        // Only the errno goes in, so all three fields come from failureFromErrno alone.
        const platform::Failure failure = platform::failureFromErrno(err);
        QCOMPARE(failure.number, number);
        QCOMPARE(failure.description, description);
        QCOMPARE(failure.reason, reason);
    }

    // Failures the file rules find themselves carry their reason too.
    void ownFailuresCarryTheirReason()
    {
        const QString access = QStringLiteral("Error de acceso a la ruta o el archivo: ");
        // Each pair holds a failure that the file rules build themselves and the reason it must
        // carry. The loop checks all six against the same rule.
        for (const auto &[failure, reason] : { std::pair { platform::changedWhileReading(),
                                                   QStringLiteral("el archivo cambió mientras se leía") },
                 std::pair {
                     platform::changedAfterReading(), QStringLiteral("el archivo cambió después de leerlo") },
                 std::pair { platform::openForWriting(),
                     QStringLiteral("otro programa lo tiene abierto para escribir") },
                 std::pair { platform::openedForWritingWhileReading(),
                     QStringLiteral("otro programa lo abrió para escribir mientras se leía") },
                 std::pair { platform::keepsChanging(), QStringLiteral("el archivo está cambiando") },
                 std::pair { platform::notRegularFile(),
                     QStringLiteral("no es un archivo común (carpeta, tubería, socket o dispositivo)") } }) {
            // All six share number 75, so they are told apart by their reason alone, and the
            // description is always the access prefix followed by that reason.
            QCOMPARE(failure.number, 75);
            QCOMPARE(failure.reason, reason);
            QCOMPARE(failure.description, access + reason);
        }
    }
};

QTEST_GUILESS_MAIN(TestSystemErrors)
#include "tst_system_errors.moc"
