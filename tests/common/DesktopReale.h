#pragma once
// Runs a test on a real X server with a window manager (Xvfb and openbox), so
// that windows get the frame, title bar and maximise behaviour a user sees.
//
// The test program runs offscreen; a test that needs the desktop calls
// EseguiSuDesktop() first: offscreen it starts Xvfb and openbox on a free
// display, runs this same program there on the xcb platform for this test
// alone, reports its outcome and returns true (the caller returns); on the
// desktop it returns false and the test goes on. Without Xvfb or openbox the
// test is skipped with a message saying so.
//
//     TEST(Finestre, ...)
//     {
//         if (fvtest::EseguiSuDesktop())
//             return;
//         ... checks on the real desktop ...
//     }
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace fvtest {

constexpr const char *VariabileDesktop = "DICOR_DESKTOP_REALE";

inline bool SuDesktop() { return qEnvironmentVariableIsSet(VariabileDesktop); }

// The screen of the desktop run, pixels.
constexpr int LarghezzaDesktop = 1600;
constexpr int AltezzaDesktop = 1000;

namespace dettaglio {

inline void Termina(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

} // namespace dettaglio

// See above. Call it first thing in the test, through the macro below so
// that a missing desktop skips the test.
inline bool EseguiSuDesktop(QString *saltato)
{
    if (SuDesktop())
        return false;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        *saltato = QStringLiteral("serve un desktop con Xvfb e openbox (scripts/setup li installa): manca ")
                   + (xvfb.isEmpty() ? QStringLiteral("Xvfb") : QStringLiteral("openbox"));
        return true;
    }
    // Xvfb itself picks a free display and says which (-displayfd), so that
    // tests run at once never share one.
    for (int tentativo = 0; tentativo < 3; ++tentativo) {
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"),
                            QStringLiteral("%1x%2x24").arg(LarghezzaDesktop).arg(AltezzaDesktop),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-dpi"),
                            QStringLiteral("96")});
        if (!server.waitForStarted(5000))
            continue;
        QByteArray detto;
        for (int i = 0; i < 200 && !detto.contains('\n') && server.state() == QProcess::Running; ++i) {
            server.waitForReadyRead(50);
            detto += server.readAllStandardOutput();
        }
        bool numeroLetto = false;
        const int numero = detto.trimmed().toInt(&numeroLetto);
        if (server.state() != QProcess::Running || !numeroLetto) {
            dettaglio::Termina(server);
            continue;
        }
        const QString display = QStringLiteral(":%1").arg(numero);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), display);
        QProcess gestore;
        gestore.setProcessEnvironment(ambiente);
        gestore.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gestore.start(openbox, {QStringLiteral("--sm-disable")});
        if (!gestore.waitForStarted(5000)) {
            dettaglio::Termina(server);
            *saltato = QStringLiteral("openbox non parte");
            return true;
        }
        // The window manager has taken the screen once it names itself on
        // the root window (xprop tells; without it, a generous wait).
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        bool pronto = false;
        for (int i = 0; i < 100 && !pronto && !xprop.isEmpty(); ++i) {
            QProcess p;
            p.setProcessEnvironment(ambiente);
            p.start(xprop, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            p.waitForFinished(3000);
            pronto = p.readAllStandardOutput().contains("window id");
            if (!pronto)
                QThread::msleep(100);
        }
        QThread::msleep(pronto ? 300 : 2000);

        const ::testing::TestInfo *prova = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString filtro = QStringLiteral("--gtest_filter=%1.%2")
                                   .arg(QString::fromLatin1(prova->test_suite_name()),
                                        QString::fromLatin1(prova->name()));
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Under the address checker: the X keyboard library reads the
        // server's keymap names with strndup past their end, a fault of the
        // system library that strict string checks would stop the run for.
        if (ambiente.contains(QStringLiteral("ASAN_OPTIONS")))
            ambiente.insert(QStringLiteral("ASAN_OPTIONS"),
                            ambiente.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
        ambiente.insert(QString::fromLatin1(VariabileDesktop), QStringLiteral("1"));
        QProcess figlio;
        figlio.setProcessEnvironment(ambiente);
        figlio.setProcessChannelMode(QProcess::MergedChannels);
        figlio.start(QCoreApplication::applicationFilePath(), {filtro});
        const bool finito = figlio.waitForFinished(120000);
        const QString uscita = QString::fromLocal8Bit(figlio.readAll());
        dettaglio::Termina(figlio);
        dettaglio::Termina(gestore);
        dettaglio::Termina(server);
        EXPECT_TRUE(finito) << "la prova sul desktop non finisce";
        EXPECT_EQ(figlio.exitCode(), 0) << uscita.toStdString();
        EXPECT_TRUE(uscita.contains(QStringLiteral("[  PASSED  ] 1 test"))) << uscita.toStdString();
        return true;
    }
    ADD_FAILURE() << "nessun display libero per Xvfb";
    return true;
}

// The whole screen as the desktop shows it, window frames included, saved
// into the artefacts folder as <nome>.png for a person to look at.
inline QImage FotografaDesktop(const QString &nome)
{
    QCoreApplication::processEvents();
    QScreen *schermo = QGuiApplication::primaryScreen();
    const QImage immagine = schermo ? schermo->grabWindow(0).toImage() : QImage();
    const QDir cartella(QStringLiteral(DICOR_ARTEFATTI_DIR));
    if (!immagine.isNull() && cartella.mkpath(QStringLiteral(".")))
        immagine.save(cartella.filePath(nome + QStringLiteral(".png")));
    return immagine;
}

// Waits until the window manager has framed `w` (its frame is larger than
// the window); false when it does not within five seconds.
template <class W>
inline bool AttendiCornice(W *w)
{
    return QTest::qWaitFor([w] { return w->frameGeometry().height() > w->geometry().height(); }, 5000);
}

// Once the modal window that the caller is about to open is up (and framed,
// as far as the window manager tells within a few seconds), runs `esamina`
// on it, then closes it with Esc, whatever `esamina` found.
template <class F>
inline void EsaminaFinestraModale(F esamina)
{
    QTimer::singleShot(0, [esamina] {
        QWidget *finestra = nullptr;
        const bool aperta = QTest::qWaitFor([&] { return (finestra = QApplication::activeModalWidget()) != nullptr; },
                                            10000);
        EXPECT_TRUE(aperta) << "nessuna finestra modale";
        if (!aperta)
            return;
        AttendiCornice(finestra);
        QTest::qWait(300);
        esamina(finestra);
        QTest::keyClick(finestra, Qt::Key_Escape);
    });
}


// What the window manager was told of a window and what it allows: the
// output of xprop for its size hints and its allowed actions.
inline QString ProprietaX(QWidget *w)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("xprop")),
            {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("WM_NORMAL_HINTS"),
             QStringLiteral("_NET_WM_ALLOWED_ACTIONS"), QStringLiteral("_MOTIF_WM_HINTS")});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A fixed dialog: it asks the window manager for neither a minimise nor a
// maximise button, its size hints fix it at its size, and the window
// manager offers neither maximising nor resizing it.
inline void ControllaFinestraFissa(QWidget *finestra, const QString &nome)
{
    SCOPED_TRACE(nome.toStdString());
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        << "serve xprop (scripts/setup installa x11-utils)";
    // The window manager sets what it allows once it has framed the window.
    QString x;
    for (int prova = 0; prova < 20; ++prova) {
        x = ProprietaX(finestra);
        if (x.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")))
            break;
        QTest::qWait(250);
    }
    FotografaDesktop(nome);
    // Without those buttons the dialog still takes the keyboard.
    EXPECT_TRUE(QTest::qWaitForWindowActive(finestra, 5000));
    EXPECT_TRUE(x.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << x.toStdString();
    EXPECT_FALSE(x.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE"))) << x.toStdString();
    EXPECT_FALSE(x.contains(QStringLiteral("_NET_WM_ACTION_RESIZE"))) << x.toStdString();
    // The decoration and function hints ask for no minimise and no maximise
    // button (flags, functions, decorations; functions: 1 all, 8 minimise,
    // 16 maximise; decorations: 1 all, 32 minimise, 64 maximise). Window
    // managers that read them draw neither. Openbox honours the maximise
    // part through the size hints (its button stays, disabled) and keeps
    // its minimise button on every framed dialog, whatever a window asks.
    const QRegularExpression motif(QStringLiteral("_MOTIF_WM_HINTS\\([^)]*\\) = (\\w+), (\\w+), (\\w+)"));
    const auto h = motif.match(x);
    ASSERT_TRUE(h.hasMatch()) << x.toStdString();
    const uint flag = h.captured(1).toUInt(nullptr, 0), funzioni = h.captured(2).toUInt(nullptr, 0),
               decorazioni = h.captured(3).toUInt(nullptr, 0);
    EXPECT_TRUE((flag & 1) && !(funzioni & (1 | 8 | 16))) << x.toStdString();
    EXPECT_TRUE((flag & 2) && !(decorazioni & (1 | 32 | 64))) << x.toStdString();
    const QRegularExpression minimo(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    const QRegularExpression massimo(QStringLiteral("maximum size: (\\d+) by (\\d+)"));
    const auto m = minimo.match(x), M = massimo.match(x);
    ASSERT_TRUE(m.hasMatch() && M.hasMatch()) << x.toStdString();
    EXPECT_EQ(m.captured(1), M.captured(1));
    EXPECT_EQ(m.captured(2), M.captured(2));
    EXPECT_EQ(m.captured(1).toInt(), finestra->width());
    EXPECT_EQ(m.captured(2).toInt(), finestra->height());
}

} // namespace fvtest

// Runs the rest of the test on the desktop (see above), or skips it.
#define DICOR_SUL_DESKTOP()                                                                                \
    do {                                                                                                   \
        QString saltato_;                                                                                  \
        if (fvtest::EseguiSuDesktop(&saltato_)) {                                                          \
            if (!saltato_.isEmpty())                                                                       \
                GTEST_SKIP() << saltato_.toStdString();                                                    \
            return;                                                                                        \
        }                                                                                                  \
    } while (false)
