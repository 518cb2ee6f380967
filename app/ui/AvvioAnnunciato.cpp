/*
 * Announces the programs started from here to the X11 desktop by the startup notification
 * protocol. An event filter on the application keeps the time of the last click or key; the hook
 * installed by AttivaAnnuncioAvvio builds an identifier from it, broadcasts a "new" message and
 * puts the identifier into the environment prepared for the started program. The function the hook
 * returns broadcasts "remove" for the same identifier. Without a working X11 connection the hook
 * leaves the environment untouched and returns an empty function.
 */
#include "app/ui/AvvioAnnunciato.h"
#include "app/fvSistema.h"
#include "app/ui/FinestraPrincipaleQt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputEvent>
#include <QList>
#include <QPair>
#include <QSysInfo>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace dicor {

namespace {

// X server time in milliseconds; 0 until the first input carrying a time arrives.
uint32_t ultimoInput = 0;

// Notes the time of every click and key that reaches the program's windows:
// under X11 Qt gives each its X server time.
class OsservatoreInput : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        switch (evento->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::Wheel:
            // An event without a time, such as one made by code, must not wipe out the last real
            // one.
            if (const auto tempo = uint32_t(static_cast<QInputEvent *>(evento)->timestamp()); tempo != 0)
                ultimoInput = tempo;
            break;
        default:
            break;
        }
        return QObject::eventFilter(oggetto, evento);
    }
};

xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    // The 0 asks the server to create the atom if it does not exist yet. The reply is allocated by
    // xcb with malloc, hence the free; a failed request gives XCB_ATOM_NONE, on which trasmetti
    // sends nothing.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr), &std::free);
    return r ? r->atom : XCB_ATOM_NONE;
}

// Broadcasts `messaggio` on the root window as the startup notification
// does: pieces of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN and
// the others _NET_STARTUP_INFO, the whole text closed by a NUL, all from a
// window of its own that lives as long as the message.
void trasmetti(xcb_connection_t *c, const QString &messaggio)
{
    const xcb_screen_t *schermo = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!schermo)
        return;
    const xcb_atom_t inizio = atomo(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t seguito = atomo(c, "_NET_STARTUP_INFO");
    if (inizio == XCB_ATOM_NONE || seguito == XCB_ATOM_NONE)
        return;
    const xcb_window_t mittente = xcb_generate_id(c);
    const uint32_t valori[] = {1, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    // Never mapped, and override-redirect, so the window manager leaves it alone: its id only lets
    // receivers put together the pieces of one message.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, mittente, schermo->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, valori);
    const QByteArray byte = messaggio.toUtf8() + '\0';
    // A text of 45 bytes, NUL included, goes out as pieces from 0, 20 and 40; the last copies 5
    // bytes and the rest stays zero from the initialisation of `e`.
    for (qsizetype da = 0; da < byte.size(); da += 20) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 8;
        e.window = mittente;
        e.type = da == 0 ? inizio : seguito;
        std::memcpy(e.data.data8, byte.constData() + da, size_t(std::min<qsizetype>(20, byte.size() - da)));
        xcb_send_event(c, 0, schermo->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&e));
    }
    xcb_destroy_window(c, mittente);
    // xcb buffers its requests: without the flush the message could wait for some later traffic.
    xcb_flush(c);
}

// Null without a GUI application, or when Qt runs on a platform other than X11, such as Wayland.
xcb_connection_t *connessioneX()
{
    auto *applicazione = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!applicazione)
        return nullptr;
    auto *x11 = applicazione->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

uint32_t UltimoInputUtente()
{
    return ultimoInput;
}

// With application name "Dicor2016", pid 4711, n 2, host "pc" and tempo 12345 the result is
// "Dicor2016-4711-2-pc_TIME12345"; with tempo 0 it ends at "pc".
QString IdentificatoreAvvio(qint64 pid, int n, uint32_t tempo)
{
    QString nomeHost = QSysInfo::machineHostName();
    nomeHost.remove(u'"').remove(u'\\').remove(u' ');
    // Without a time the window manager judges the window by its own rules.
    return QStringLiteral("%1-%2-%3%4%5")
        .arg(QCoreApplication::applicationName().isEmpty() ? NomeProgramma() : QCoreApplication::applicationName())
        .arg(pid)
        .arg(n)
        .arg(nomeHost.isEmpty() ? QString() : u'-' + nomeHost)
        .arg(tempo != 0 ? QStringLiteral("_TIME%1").arg(tempo) : QString());
}

QString MessaggioAvvio(const QString &tipo, const QList<QPair<QString, QString>> &chiavi)
{
    QString messaggio = tipo + u':';
    for (const auto &[chiave, valore] : chiavi) {
        QString protetto = valore;
        // Backslashes go first: done after the quotes, they would double the ones just added. The
        // value a"b becomes a\"b.
        protetto.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        messaggio += u' ' + chiave + QStringLiteral("=\"") + protetto + u'"';
    }
    return messaggio;
}

void AttivaAnnuncioAvvio()
{
    QCoreApplication *applicazione = QCoreApplication::instance();
    if (!applicazione)
        return;
    // Installed once however often this is called; the application owns it as its parent.
    static OsservatoreInput *osservatore = nullptr;
    if (!osservatore) {
        osservatore = new OsservatoreInput(applicazione);
        applicazione->installEventFilter(osservatore);
    }
    ImpostaAnnuncioAvvio([](const QString &programma, QProcessEnvironment &ambiente) -> std::function<void()> {
        xcb_connection_t *c = connessioneX();
        if (!c || xcb_connection_has_error(c))
            return {};
        // Counts the starts of this process, so two made on the same click still get different
        // identifiers.
        static int avvii = 0;
        const uint32_t tempo = UltimoInputUtente();
        const QString id = IdentificatoreAvvio(QCoreApplication::applicationPid(), ++avvii, tempo);
        const QString nome = QFileInfo(programma).fileName();
        QList<QPair<QString, QString>> chiavi{{QStringLiteral("ID"), id},
                                              {QStringLiteral("NAME"), nome},
                                              {QStringLiteral("BIN"), nome},
                                              {QStringLiteral("SCREEN"), QStringLiteral("0")}};
        if (tempo != 0)
            chiavi.append({QStringLiteral("TIMESTAMP"), QString::number(tempo)});
        trasmetti(c, MessaggioAvvio(QStringLiteral("new"), chiavi));
        ambiente.insert(QStringLiteral("DESKTOP_STARTUP_ID"), id);
        // The window the started program works for, as terminals tell
        // theirs: its windows stand above it as its own dialogs do.
        if (QWidget *principale = FinestraPrincipaleQt(); principale && principale->isVisible())
            ambiente.insert(QStringLiteral("WINDOWID"), QString::number(principale->winId()));
        else
            ambiente.remove(QStringLiteral("WINDOWID"));
        // Holds the identifier by value but asks for the connection again, since it may be gone by
        // the time this runs.
        return [id] {
            if (xcb_connection_t *x = connessioneX(); x && !xcb_connection_has_error(x))
                trasmetti(x, MessaggioAvvio(QStringLiteral("remove"), {{QStringLiteral("ID"), id}}));
        };
    });
}

} // namespace dicor
