#include "common/DesktopX.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/uio.h>

namespace fvtest {

namespace {

// The XTEST request that makes the server deliver an input event as if it
// came from the devices (its minor code 2, FakeInput).
struct RichiestaFakeInput {
    uint8_t codice = 0;
    uint8_t sottocodice = 0;
    uint16_t lunghezza = 0;
    uint8_t tipo = 0;
    uint8_t dettaglio = 0;
    uint8_t riempimento0[2] = {};
    uint32_t tempo = 0; // delay in ms: 0, at once
    uint32_t radice = 0;
    uint8_t riempimento1[8] = {};
    int16_t x = 0;
    int16_t y = 0;
    uint8_t riempimento2[7] = {};
    uint8_t dispositivo = 0;
};
static_assert(sizeof(RichiestaFakeInput) == 36);

xcb_extension_t estensioneXTest = {"XTEST", 0};

constexpr uint8_t TastoPremuto = 2, TastoRilasciato = 3, PulsantePremuto = 4, PulsanteRilasciato = 5,
                  Movimento = 6;

struct Connessione {
    Connessione() : c(xcb_connect(nullptr, &schermo))
    {
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < schermo && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem)
            radice = it.data->root;
    }
    ~Connessione() { xcb_disconnect(c); }
    bool valida() const { return !xcb_connection_has_error(c) && radice != 0; }

    // The server has handled every request sent so far.
    void sincronizza() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    bool xtest()
    {
        const xcb_query_extension_reply_t *e = xcb_get_extension_data(c, &estensioneXTest);
        return e && e->present;
    }

    void finto(uint8_t tipo, uint8_t dettaglio, int x = 0, int y = 0)
    {
        RichiestaFakeInput r;
        r.tipo = tipo;
        r.dettaglio = dettaglio;
        r.radice = radice;
        r.x = int16_t(x);
        r.y = int16_t(y);
        iovec parti[4];
        parti[2].iov_base = &r;
        parti[2].iov_len = sizeof r;
        parti[3].iov_base = nullptr;
        parti[3].iov_len = 0;
        xcb_protocol_request_t richiesta = {2, &estensioneXTest, 2, 1};
        xcb_send_request(c, 0, parti + 2, &richiesta);
    }

    xcb_atom_t atomo(const char *nome)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr), &std::free);
        return r ? r->atom : XCB_ATOM_NONE;
    }

    QList<uint32_t> valori32(xcb_window_t w, const char *nome, xcb_atom_t tipo)
    {
        QList<uint32_t> valori;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atomo(nome), tipo, 0, 4096), nullptr), &std::free);
        if (!r || r->format != 32)
            return valori;
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
        for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
            valori << v[i];
        return valori;
    }

    QString testo(xcb_window_t w, const char *nome, xcb_atom_t tipo)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atomo(nome), tipo, 0, 4096), nullptr), &std::free);
        if (!r || r->format != 8)
            return QString();
        const QByteArray byte(static_cast<const char *>(xcb_get_property_value(r.get())),
                              xcb_get_property_value_length(r.get()));
        return tipo == XCB_ATOM_STRING ? QString::fromLatin1(byte) : QString::fromUtf8(byte);
    }

    int schermo = 0;
    xcb_connection_t *c;
    xcb_window_t radice = 0;
};

} // namespace

bool ClicReale(const QPoint &globale)
{
    Connessione x;
    if (!x.valida() || !x.xtest())
        return false;
    x.finto(Movimento, 0, globale.x(), globale.y());
    x.sincronizza();
    x.finto(PulsantePremuto, 1);
    x.sincronizza();
    x.finto(PulsanteRilasciato, 1);
    x.sincronizza();
    return true;
}

namespace {

// The key code that gives `keysym` and whether Shift is needed for it; 0
// when no key gives it.
struct Tasto {
    uint8_t codice = 0;
    bool maiuscolo = false;
};

Tasto CodiceDi(Connessione &x, uint32_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(x.c);
    const int quanti = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mappa(
        xcb_get_keyboard_mapping_reply(
            x.c, xcb_get_keyboard_mapping(x.c, setup->min_keycode, uint8_t(quanti)), nullptr),
        &std::free);
    if (!mappa)
        return {};
    const xcb_keysym_t *simboli = xcb_get_keyboard_mapping_keysyms(mappa.get());
    const int perTasto = mappa->keysyms_per_keycode;
    // The key's first symbol before its shifted one (an upper-case letter
    // is the second symbol of its key).
    for (int s = 0; s < std::min(perTasto, 2); ++s)
        for (int k = 0; k < quanti; ++k)
            if (simboli[k * perTasto + s] == keysym)
                return {uint8_t(setup->min_keycode + k), s == 1};
    return {};
}

} // namespace

bool TastoReale(uint32_t keysym)
{
    return TastiReali({keysym});
}

bool TastiReali(const QList<uint32_t> &keysyms)
{
    Connessione x;
    if (!x.valida() || !x.xtest())
        return false;
    QList<uint8_t> codici;
    for (uint32_t keysym : keysyms) {
        const Tasto t = CodiceDi(x, keysym);
        if (!t.codice)
            return false;
        codici << t.codice;
    }
    for (uint8_t codice : codici) {
        x.finto(TastoPremuto, codice);
        x.sincronizza();
    }
    for (qsizetype i = codici.size() - 1; i >= 0; --i) {
        x.finto(TastoRilasciato, codici[i]);
        x.sincronizza();
    }
    return true;
}

bool ScriviReale(const QString &testo)
{
    Connessione x;
    if (!x.valida() || !x.xtest())
        return false;
    const Tasto maiuscole = CodiceDi(x, 0xffe1); // Shift_L
    for (const QChar c : testo) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
        const Tasto t = CodiceDi(x, c.unicode()); // printable ASCII: keysym = code
        if (!t.codice || (t.maiuscolo && !maiuscole.codice))
            return false;
        if (t.maiuscolo) {
            x.finto(TastoPremuto, maiuscole.codice);
            x.sincronizza();
        }
        x.finto(TastoPremuto, t.codice);
        x.sincronizza();
        x.finto(TastoRilasciato, t.codice);
        x.sincronizza();
        if (t.maiuscolo) {
            x.finto(TastoRilasciato, maiuscole.codice);
            x.sincronizza();
        }
    }
    return true;
}

QRect RettangoloX(uint32_t id)
{
    Connessione x;
    if (!x.valida())
        return QRect();
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, id), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
        xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, id, x.radice, 0, 0), nullptr),
        &std::free);
    if (!g || !t)
        return QRect();
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

QList<FinestraX> FinestreImpilate()
{
    QList<FinestraX> finestre;
    Connessione x;
    if (!x.valida())
        return finestre;
    const xcb_atom_t utf8 = x.atomo("UTF8_STRING");
    for (uint32_t id : x.valori32(x.radice, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) {
        FinestraX f;
        f.id = id;
        f.titolo = x.testo(id, "_NET_WM_NAME", utf8);
        if (f.titolo.isEmpty())
            f.titolo = x.testo(id, "WM_NAME", XCB_ATOM_STRING);
        const QList<uint32_t> pid = x.valori32(id, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (!pid.isEmpty())
            f.pid = pid.first();
        finestre << f;
    }
    return finestre;
}

bool IncorniciataX(uint32_t id)
{
    Connessione x;
    if (!x.valida() || !x.valori32(x.radice, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW).contains(id))
        return false;
    return x.valori32(id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).size() == 4;
}

uint32_t FinestraAttivaX()
{
    Connessione x;
    if (!x.valida())
        return 0;
    const QList<uint32_t> attiva = x.valori32(x.radice, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return attiva.isEmpty() ? 0 : attiva.first();
}

void ChiudiFinestraX(uint32_t id)
{
    Connessione x;
    if (!x.valida())
        return;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = id;
    e.type = x.atomo("_NET_CLOSE_WINDOW");
    e.data.data32[0] = XCB_CURRENT_TIME;
    e.data.data32[1] = 2; // from a pager: the user's own request
    xcb_send_event(x.c, 0, x.radice,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&e));
    x.sincronizza();
}

QString DescriviDesktop()
{
    const uint32_t attiva = FinestraAttivaX();
    QStringList righe;
    for (const FinestraX &f : FinestreImpilate())
        righe << QStringLiteral("0x%1 \"%2\" pid %3%4")
                     .arg(f.id, 0, 16)
                     .arg(f.titolo)
                     .arg(f.pid)
                     .arg(f.id == attiva ? QStringLiteral(" (attiva)") : QString());
    return QStringLiteral("dal basso in alto:\n") + righe.join(u'\n');
}

} // namespace fvtest
