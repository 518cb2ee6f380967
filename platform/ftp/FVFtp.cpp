#include "platform/ftp/FVFtp.h"
#include "platform/FvError.h"
#include "platform/LavoroInCorso.h"
#include "platform/ftp/ElencoFtp.h"
#include "platform/ftp/LibreriaCurl.h"
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>

namespace fv {

namespace {

const QString kSorgente = QStringLiteral("FVFtp");

static_assert(FtpEsitoOltreMassimo == CURLE_FILESIZE_EXCEEDED);

// A listing larger than this is refused rather than held in memory.
constexpr qsizetype kMassimoElenco = 32 * 1024 * 1024;

std::mutex &mutexLimiti()
{
    static std::mutex m;
    return m;
}

LimitiFtp &limitiPredefiniti()
{
    static LimitiFtp l;
    return l;
}

// libcurl's functions, once an operation has found the library (see
// Lavoro::esegui): never called before.
const ftp::FunzioniCurl &libcurl()
{
    return *ftp::LibreriaCurl();
}

bool nomeValido(const QString &nome)
{
    if (nome.trimmed().isEmpty())
        return false;
    for (QChar c : nome)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

bool hostValido(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == u'/' || c == u'\\' || c == u'@' || c == u'?' ||
            c == u'#' || c == u'%')
            return false;
    return true;
}

// `cartella` (components, "/" first when absolute) after moving by `percorso`.
QStringList risolvi(QStringList cartella, const QString &percorso)
{
    if (percorso.startsWith(u'/'))
        cartella = QStringList{QStringLiteral("/")};
    for (const QString &parte : percorso.split(u'/', Qt::SkipEmptyParts)) {
        if (parte == QLatin1String("."))
            continue;
        if (parte == QLatin1String("..")) {
            if (!cartella.isEmpty() && cartella.last() != QLatin1String("..") && cartella.last() != QLatin1String("/"))
                cartella.removeLast();
            else if (cartella.isEmpty() || cartella.last() == QLatin1String(".."))
                cartella.append(parte);
            continue;
        }
        cartella.append(parte);
    }
    return cartella;
}

QByteArray percorsoUrl(const QStringList &parti)
{
    QByteArray url;
    for (int i = 0; i < parti.size(); ++i) {
        if (i == 0 && parti[i] == QLatin1String("/"))
            url += "%2F";
        else
            url += QUrl::toPercentEncoding(parti[i]);
        if (i + 1 < parti.size())
            url += '/';
    }
    return url;
}

QString testoErrore(CURLcode rc)
{
    switch (rc) {
    case CURLE_OK:
        return QString();
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Nome di server, cartella o file non valido");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Server FTP non trovato");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Impossibile collegarsi al server FTP");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tempo di attesa scaduto: il server FTP non risponde");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Accesso negato: nome utente o password errati");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("Operazione interrotta");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Accesso alla cartella remota negato");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("File remoto non trovato");
    case CURLE_QUOTE_ERROR:
        return QStringLiteral("Comando rifiutato dal server FTP");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("Il server FTP non offre la connessione protetta (TLS)");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Il certificato del server FTP non è valido o non è attendibile");
    case CURLE_WRITE_ERROR:
        return QStringLiteral("Impossibile scrivere il file locale");
    case CURLE_READ_ERROR:
        return QStringLiteral("Impossibile leggere il file locale");
    default:
        if (!ftp::LibreriaCurl())
            return ftp::ErroreLibreriaCurl();
        return QString::fromUtf8(libcurl().easy_strerror(rc));
    }
}

} // namespace

QString TestoStatoFtp(int stato)
{
    static const char *const testi[] = {
        "Ready",
        "The control connection is closed",
        "Connecting to the server...",
        "Connected",
        "Authentication in progress...",
        "User has been logged in successfully",
        "Changing current directory...",
        "Deleting file...",
        "Removing directory...",
        "Creating directory...",
        "Renaming file...",
        "Establishing data connection...",
        "Data connection established",
        "Retrieving directory info...",
        "Directory info retrieved",
        "Download in progress...",
        "Download complete",
        "Upload in progress...",
        "Upload complete",
    };
    if (stato < 0 || stato > 18)
        return QString();
    return QString::fromLatin1(testi[stato]);
}

// ---------------------------------------------------------------------------

FtpFile &FtpFileList::Item(int i)
{
    if (i < 1 || i > Count())
        throw FvError(9, kSorgente, QStringLiteral("Indice non compreso nell'intervallo."));
    return voci_[static_cast<size_t>(i - 1)];
}

const FtpFile &FtpFileList::Item(int i) const
{
    return const_cast<FtpFileList *>(this)->Item(i);
}

void FtpFileList::Remove(int i)
{
    Item(i);
    voci_.erase(voci_.begin() + (i - 1));
}

// ---------------------------------------------------------------------------
// The work of one operation, done on the worker thread. Everything the
// caller's thread must learn goes back as queued calls on the object.

struct FVFtp::Maniglia {
    CURL *curl = nullptr;
    ~Maniglia()
    {
        if (curl)
            libcurl().easy_cleanup(curl);
    }
};

struct FVFtp::Lavoro {
    FVFtp *ftp = nullptr;
    std::shared_ptr<Maniglia> maniglia;
    std::shared_ptr<std::atomic<bool>> annulla;
    Operazione op = Operazione::Connetti;
    QString host, utente, password;
    int32_t opzioni = 0;
    LimitiFtp limiti;
    bool sessione = false;
    QStringList cartella;      // where the operation works
    QString nome, nuovoNome;   // remote names
    QString locale;            // local path
    bool sovrascrivi = true;
    qint64 massimo = MassimoScaricamento;
    int32_t modo = 0;

    // Worker state.
    int stato = -1;
    qint64 progresso = -1;
    std::chrono::steady_clock::time_point ultimoProgresso{};
    QByteArray dati;
    bool datiTroppi = false;
    qint64 scritti = 0;
    bool oltreMassimo = false;
    QSaveFile *destinazione = nullptr;
    QFile *sorgente = nullptr;
    char erroreCurl[CURL_ERROR_SIZE] = {};

    template <typename F> void posta(F f)
    {
        FVFtp *o = ftp;
        QMetaObject::invokeMethod(o, [o, f] { f(o); }, Qt::QueuedConnection);
    }

    QString maschera(QString testo) const
    {
        if (password.size() >= 3)
            testo.replace(password, QStringLiteral("****"));
        return testo;
    }

    void messaggio(const QString &testo, int tipo)
    {
        const QString t = maschera(testo);
        posta([t, tipo](FVFtp *o) { emit o->SessionProtocolMessage(t, tipo); });
    }

    void nuovoStato(int s)
    {
        if (s == stato)
            return;
        stato = s;
        posta([s](FVFtp *o) { emit o->OnStateChange(s); });
    }

    void inviaProgresso(qint64 n, bool subito)
    {
        if (n == progresso)
            return;
        const auto ora = std::chrono::steady_clock::now();
        if (!subito && progresso >= 0 && ora - ultimoProgresso < std::chrono::milliseconds(100))
            return;
        progresso = n;
        ultimoProgresso = ora;
        posta([n](FVFtp *o) { emit o->OnDataTransferProgress(n); });
    }

    int statoInCorso() const
    {
        switch (op) {
        case Operazione::Elenco:
            return FtpLetturaElenco;
        case Operazione::Scarica:
            return FtpDownloadInCorso;
        case Operazione::Invia:
            return FtpUploadInCorso;
        default:
            return -1;
        }
    }

    // One line of the session as libcurl reports it.
    void riga(curl_infotype tipo, QString testo)
    {
        while (testo.endsWith(u'\n') || testo.endsWith(u'\r'))
            testo.chop(1);
        if (testo.isEmpty())
            return;
        if (tipo == CURLINFO_HEADER_OUT) {
            if (testo.startsWith(QLatin1String("PASS"), Qt::CaseInsensitive))
                testo = QStringLiteral("PASS ****");
            const QString comando = testo.section(u' ', 0, 0).toUpper();
            if (comando == QLatin1String("USER"))
                nuovoStato(FtpAutenticazione);
            else if (comando == QLatin1String("PASV") || comando == QLatin1String("EPSV") ||
                     comando == QLatin1String("PORT") || comando == QLatin1String("EPRT"))
                nuovoStato(FtpAperturaDati);
            messaggio(testo, FtpComandoUtente);
        } else if (tipo == CURLINFO_HEADER_IN) {
            const int codice = testo.left(3).toInt();
            if (codice == 230)
                nuovoStato(FtpUtenteCollegato);
            else if (codice == 150 || codice == 125) {
                nuovoStato(FtpDatiAperti);
                if (statoInCorso() >= 0)
                    nuovoStato(statoInCorso());
            }
            messaggio(testo, codice >= 400 ? FtpRispostaErrata : FtpRispostaServer);
        } else if (tipo == CURLINFO_TEXT) {
            // The control connection; data connections are reported alike.
            if (testo.startsWith(QLatin1String("Connected to")) && (stato < FtpConnesso))
                nuovoStato(FtpConnesso);
        }
    }

    static int debug(CURL *, curl_infotype tipo, char *dati, size_t n, void *utente)
    {
        auto *l = static_cast<Lavoro *>(utente);
        if (tipo != CURLINFO_HEADER_OUT && tipo != CURLINFO_HEADER_IN && tipo != CURLINFO_TEXT)
            return 0;
        const QString testo = QString::fromUtf8(dati, static_cast<qsizetype>(n));
        if (tipo == CURLINFO_TEXT) {
            l->riga(tipo, testo);
            return 0;
        }
        // A response may hold several lines (multi-line replies).
        for (const QString &r : testo.split(u'\n', Qt::SkipEmptyParts))
            l->riga(tipo, r);
        return 0;
    }

    static int avanzamento(void *utente, curl_off_t, curl_off_t ricevuti, curl_off_t, curl_off_t inviati)
    {
        auto *l = static_cast<Lavoro *>(utente);
        if (l->annulla->load())
            return 1;
        if (l->op == Operazione::Scarica)
            l->inviaProgresso(ricevuti, false);
        else if (l->op == Operazione::Invia)
            l->inviaProgresso(inviati, false);
        return 0;
    }

    static size_t scrivi(char *dati, size_t, size_t n, void *utente)
    {
        auto *l = static_cast<Lavoro *>(utente);
        if (l->destinazione) {
            // Nothing beyond the cap reaches the disk.
            if (static_cast<qint64>(n) > l->massimo - l->scritti) {
                l->oltreMassimo = true;
                return 0;
            }
            if (l->destinazione->write(dati, static_cast<qint64>(n)) != static_cast<qint64>(n))
                return 0;
            l->scritti += static_cast<qint64>(n);
            return n;
        }
        if (l->dati.size() + static_cast<qsizetype>(n) > kMassimoElenco) {
            l->datiTroppi = true;
            return 0;
        }
        l->dati.append(dati, static_cast<qsizetype>(n));
        return n;
    }

    static size_t leggi(char *dati, size_t, size_t n, void *utente)
    {
        auto *l = static_cast<Lavoro *>(utente);
        const qint64 letti = l->sorgente->read(dati, static_cast<qint64>(n));
        return letti < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(letti);
    }

    QByteArray urlBase() const { return "ftp://" + host.toUtf8() + '/'; }

    // Options of every operation; the connection kept in the handle stays.
    void preparaManiglia(const QByteArray &url)
    {
        CURL *c = maniglia->curl;
        libcurl().easy_reset(c);
        erroreCurl[0] = 0;
        libcurl().easy_setopt(c, CURLOPT_URL, url.constData());
        libcurl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
        libcurl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        libcurl().easy_setopt(c, CURLOPT_USERNAME, utente.toUtf8().constData());
        libcurl().easy_setopt(c, CURLOPT_PASSWORD, password.toUtf8().constData());
        libcurl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, limiti.attesaConnessioneMs)));
        libcurl().easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         static_cast<long>(std::max(1, (limiti.attesaRispostaMs + 999) / 1000)));
        libcurl().easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(std::max(1, limiti.attesaConnessioneMs)));
        libcurl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max(1, limiti.velocitaMinima)));
        libcurl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, limiti.durataLentezzaS)));
        libcurl().easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
        libcurl().easy_setopt(c, CURLOPT_ERRORBUFFER, erroreCurl);
        libcurl().easy_setopt(c, CURLOPT_VERBOSE, 1L);
        libcurl().easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Lavoro::debug);
        libcurl().easy_setopt(c, CURLOPT_DEBUGDATA, this);
        libcurl().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        libcurl().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Lavoro::avanzamento);
        libcurl().easy_setopt(c, CURLOPT_XFERINFODATA, this);
        libcurl().easy_setopt(c, CURLOPT_WRITEFUNCTION, &Lavoro::scrivi);
        libcurl().easy_setopt(c, CURLOPT_WRITEDATA, this);
        if (!(opzioni & FtpOpzionePassiva))
            libcurl().easy_setopt(c, CURLOPT_FTPPORT, "-");
        if (opzioni & FtpOpzioneTls) {
            libcurl().easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            libcurl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
            libcurl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!limiti.fileCertificati.isEmpty())
                libcurl().easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(limiti.fileCertificati).constData());
        }
    }

    QByteArray urlCartella(const QStringList &parti) const
    {
        QByteArray u = urlBase() + percorsoUrl(parti);
        if (!parti.isEmpty())
            u += '/';
        return u;
    }

    QByteArray urlFile(const QString &nomeFile) const
    {
        return urlBase() + percorsoUrl(risolvi(cartella, nomeFile));
    }

    CURLcode esegui() { return libcurl().easy_perform(maniglia->curl); }

    long ultimaRisposta() const
    {
        long codice = 0;
        libcurl().easy_getinfo(maniglia->curl, CURLINFO_RESPONSE_CODE, &codice);
        return codice;
    }

    CURLcode comandi(const QStringList &righe)
    {
        preparaManiglia(urlCartella(cartella));
        libcurl().easy_setopt(maniglia->curl, CURLOPT_NOBODY, 1L);
        curl_slist *lista = nullptr;
        for (const QString &r : righe)
            lista = libcurl().slist_append(lista, r.toUtf8().constData());
        libcurl().easy_setopt(maniglia->curl, CURLOPT_POSTQUOTE, lista);
        const CURLcode rc = esegui();
        libcurl().easy_setopt(maniglia->curl, CURLOPT_POSTQUOTE, nullptr);
        libcurl().slist_free_all(lista);
        return rc;
    }

    // Runs the operation; answers its status and sets the outcome fields.
    struct Esito {
        CURLcode rc = CURLE_OK;
        QString errore;
        std::shared_ptr<FtpFileList> elenco;
        QStringList cartella;
        bool sessione = false;
    };

    Esito esegui(Esito e)
    {
        auto fallisce = [&](CURLcode rc, const QString &testo = QString()) {
            e.rc = rc;
            e.errore = testo.isEmpty() ? testoErrore(rc) : testo;
            return e;
        };
        if (!ftp::LibreriaCurl())
            return fallisce(CURLE_FAILED_INIT, ftp::ErroreLibreriaCurl());
        if (!maniglia->curl && op != Operazione::Esci)
            return fallisce(CURLE_FAILED_INIT, QStringLiteral("Impossibile preparare la connessione FTP"));
        if (op == Operazione::Connetti) {
            if (!hostValido(host))
                return fallisce(CURLE_URL_MALFORMAT, QStringLiteral("Nome del server FTP non valido"));
            nuovoStato(FtpConnessioneInCorso);
            preparaManiglia(urlBase());
            libcurl().easy_setopt(maniglia->curl, CURLOPT_NOBODY, 1L);
            libcurl().easy_setopt(maniglia->curl, CURLOPT_FRESH_CONNECT, 1L);
            const CURLcode rc = esegui();
            e.sessione = rc == CURLE_OK;
            e.cartella = QStringList();
            if (rc != CURLE_OK) {
                nuovoStato(FtpConnessioneChiusa);
                return fallisce(rc);
            }
            return e;
        }
        if (op == Operazione::Esci) {
            if (!sessione)
                return fallisce(CURLE_COULDNT_CONNECT, QStringLiteral("Nessuna sessione FTP aperta"));
            messaggio(QStringLiteral("QUIT"), FtpComandoUtente);
            // Closing the handle sends QUIT on the connection it keeps.
            libcurl().easy_setopt(maniglia->curl, CURLOPT_DEBUGFUNCTION, nullptr);
            libcurl().easy_setopt(maniglia->curl, CURLOPT_VERBOSE, 0L);
            libcurl().easy_cleanup(maniglia->curl);
            maniglia->curl = nullptr;
            e.sessione = false;
            nuovoStato(FtpConnessioneChiusa);
            return e;
        }
        if (!sessione)
            return fallisce(CURLE_COULDNT_CONNECT, QStringLiteral("Nessuna sessione FTP aperta"));

        switch (op) {
        case Operazione::Cartella: {
            nuovoStato(FtpCambioCartella);
            preparaManiglia(urlCartella(e.cartella));
            libcurl().easy_setopt(maniglia->curl, CURLOPT_NOBODY, 1L);
            const CURLcode rc = esegui();
            if (rc != CURLE_OK) {
                e.cartella = cartella;
                return fallisce(rc);
            }
            nuovoStato(FtpPronto);
            return e;
        }
        case Operazione::Elenco: {
            preparaManiglia(urlCartella(cartella));
            libcurl().easy_setopt(maniglia->curl, CURLOPT_CUSTOMREQUEST, "MLSD");
            CURLcode rc = esegui();
            bool mlsd = true;
            if (rc != CURLE_OK && !annulla->load() && !datiTroppi) {
                const long codice = ultimaRisposta();
                if (codice >= 500 && codice <= 504) {
                    // A server without MLSD: the classic listing.
                    mlsd = false;
                    dati.clear();
                    preparaManiglia(urlCartella(cartella));
                    rc = esegui();
                }
            }
            if (datiTroppi)
                return fallisce(CURLE_WRITE_ERROR, QStringLiteral("Elenco dei file troppo grande"));
            if (rc != CURLE_OK)
                return fallisce(rc);
            auto elenco = std::make_shared<FtpFileList>();
            for (FtpFile &f : mlsd ? LeggiElencoMlsd(dati) : LeggiElencoList(dati))
                elenco->Add(std::move(f));
            e.elenco = elenco;
            nuovoStato(FtpElencoLetto);
            return e;
        }
        case Operazione::Scarica: {
            if (!nomeValido(nome))
                return fallisce(CURLE_URL_MALFORMAT);
            if (!sovrascrivi && QFileInfo::exists(locale))
                return fallisce(CURLE_WRITE_ERROR, QStringLiteral("Il file locale esiste già"));
            QSaveFile file(locale);
            file.setDirectWriteFallback(false);
            if (!file.open(QIODevice::WriteOnly))
                return fallisce(CURLE_WRITE_ERROR);
            destinazione = &file;
            preparaManiglia(urlFile(nome));
            // A size the server announces beyond the cap stops it at once (0
            // means no cap to libcurl: the writer alone keeps that one).
            if (massimo > 0)
                libcurl().easy_setopt(maniglia->curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(massimo));
            CURLcode rc = esegui();
            destinazione = nullptr;
            if (oltreMassimo || rc == CURLE_FILESIZE_EXCEEDED) {
                file.cancelWriting();
                return fallisce(CURLE_FILESIZE_EXCEEDED,
                                QStringLiteral("Il file remoto supera la dimensione ammessa di %1 byte").arg(massimo));
            }
            if (rc == CURLE_OK) {
                inviaProgresso(file.size(), true);
                if (!file.commit())
                    rc = CURLE_WRITE_ERROR;
            } else {
                file.cancelWriting();
            }
            if (rc != CURLE_OK)
                return fallisce(rc);
            nuovoStato(FtpDownloadCompleto);
            return e;
        }
        case Operazione::Invia: {
            if (!nomeValido(nome))
                return fallisce(CURLE_URL_MALFORMAT);
            QFile file(locale);
            if (!file.open(QIODevice::ReadOnly))
                return fallisce(CURLE_READ_ERROR);
            sorgente = &file;
            preparaManiglia(urlFile(nome));
            libcurl().easy_setopt(maniglia->curl, CURLOPT_UPLOAD, 1L);
            libcurl().easy_setopt(maniglia->curl, CURLOPT_READFUNCTION, &Lavoro::leggi);
            libcurl().easy_setopt(maniglia->curl, CURLOPT_READDATA, this);
            libcurl().easy_setopt(maniglia->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
            if (modo == 1)
                libcurl().easy_setopt(maniglia->curl, CURLOPT_APPEND, 1L);
            const CURLcode rc = esegui();
            sorgente = nullptr;
            if (rc != CURLE_OK)
                return fallisce(rc);
            inviaProgresso(file.size(), true);
            nuovoStato(FtpUploadCompleto);
            return e;
        }
        case Operazione::Rinomina: {
            if (!nomeValido(nome) || !nomeValido(nuovoNome))
                return fallisce(CURLE_URL_MALFORMAT);
            nuovoStato(FtpRinominaFile);
            const CURLcode rc = comandi({QStringLiteral("RNFR ") + nome, QStringLiteral("RNTO ") + nuovoNome});
            if (rc != CURLE_OK)
                return fallisce(rc);
            nuovoStato(FtpPronto);
            return e;
        }
        case Operazione::Elimina: {
            if (!nomeValido(nome))
                return fallisce(CURLE_URL_MALFORMAT);
            nuovoStato(FtpEliminazioneFile);
            const CURLcode rc = comandi({QStringLiteral("DELE ") + nome});
            if (rc != CURLE_OK)
                return fallisce(rc);
            nuovoStato(FtpPronto);
            return e;
        }
        default:
            return e;
        }
    }

    void lavora()
    {
        Esito e;
        e.cartella = op == Operazione::Cartella ? risolvi(cartella, nome) : cartella;
        e.sessione = sessione;
        if (op == Operazione::Cartella && !nomeValido(nome) && !nome.isEmpty()) {
            e.rc = CURLE_URL_MALFORMAT;
            e.errore = testoErrore(e.rc);
            e.cartella = cartella;
        } else {
            e = esegui(e);
        }
        // Only a failed login ends the session; after any other failure the
        // next operation connects again with the same settings.
        if (e.rc == CURLE_ABORTED_BY_CALLBACK)
            e.errore = testoErrore(e.rc);
        QString errore = e.errore;
        if (e.rc != CURLE_OK) {
            if (erroreCurl[0])
                errore += QStringLiteral(" (") + QString::fromUtf8(erroreCurl) + u')';
            errore = maschera(errore);
            messaggio(errore, FtpMessaggioApplicazione);
        }
        const int32_t esito = static_cast<int32_t>(e.rc);
        const Operazione o = op;
        const auto elenco = e.elenco;
        const QStringList nuovaCartella = e.cartella;
        const bool nuovaSessione = e.sessione;
        posta([=](FVFtp *f) { f->completa(o, esito, errore, elenco, nuovaCartella, nuovaSessione); });
    }
};

// ---------------------------------------------------------------------------

FVFtp::FVFtp(QObject *parent) : QObject(parent)
{
    limiti_ = LimitiPredefiniti();
}

FVFtp::~FVFtp()
{
    attendiLavoratore();
}

void FVFtp::attendiLavoratore()
{
    if (lavoratore_.joinable()) {
        if (annulla_)
            annulla_->store(true);
        lavoratore_.join();
    }
}

void FVFtp::SetHostName(const QVariant &host)
{
    host_ = host.toString().trimmed();
}

void FVFtp::SetUserName(const QString &utente)
{
    utente_ = utente;
}

void FVFtp::SetPassword(const QString &password)
{
    password_ = password;
}

void FVFtp::SetOptions(int32_t opzioni)
{
    opzioni_ = opzioni;
}

void FVFtp::ImpostaLimitiPredefiniti(const LimitiFtp &limiti)
{
    std::lock_guard<std::mutex> g(mutexLimiti());
    limitiPredefiniti() = limiti;
}

LimitiFtp FVFtp::LimitiPredefiniti()
{
    std::lock_guard<std::mutex> g(mutexLimiti());
    return limitiPredefiniti();
}

void FVFtp::ImpostaLimiti(const LimitiFtp &limiti)
{
    limiti_ = limiti;
}

QString FVFtp::CartellaCorrente() const
{
    if (!cartella_.isEmpty() && cartella_.first() == QLatin1String("/"))
        return u'/' + cartella_.mid(1).join(u'/');
    return cartella_.join(u'/');
}

void FVFtp::avvia(Operazione op, std::shared_ptr<Lavoro> lavoro)
{
    if (occupato_)
        throw FvError(ErrFtpOccupato, kSorgente, QStringLiteral("Un'operazione FTP è già in corso."));
    if (lavoratore_.joinable())
        lavoratore_.join();
    if (!maniglia_)
        maniglia_ = std::make_shared<Maniglia>();
    auto &m = maniglia_;
    if (!m->curl && ftp::LibreriaCurl())
        m->curl = libcurl().easy_init();
    if (op == Operazione::Connetti)
        elenco_.reset();

    lavoro->ftp = this;
    lavoro->maniglia = m;
    lavoro->op = op;
    lavoro->host = host_;
    lavoro->utente = utente_;
    lavoro->password = password_;
    lavoro->opzioni = opzioni_;
    lavoro->limiti = limiti_;
    lavoro->sessione = sessione_;
    lavoro->cartella = cartella_;
    annulla_ = std::make_shared<std::atomic<bool>>(false);
    lavoro->annulla = annulla_;

    occupato_ = true;
    ++avviate_;
    if (!m->curl) {
        // No handle: the operation fails like one that cannot connect.
        QMetaObject::invokeMethod(
            this, [this, op] { completa(op, CURLE_FAILED_INIT, testoErrore(CURLE_FAILED_INIT), nullptr, cartella_, false); },
            Qt::QueuedConnection);
        return;
    }
    try {
        lavoratore_ = std::thread([lavoro] { lavoro->lavora(); });
    } catch (const std::system_error &) {
        // No thread to run it: the operation still ends with its completion.
        QMetaObject::invokeMethod(
            this, [this, op] { completa(op, CURLE_OUT_OF_MEMORY, testoErrore(CURLE_OUT_OF_MEMORY), nullptr, cartella_, sessione_); },
            Qt::QueuedConnection);
    }
}

void FVFtp::completa(Operazione op, int32_t esito, const QString &errore, std::shared_ptr<FtpFileList> elenco,
                     const QStringList &cartella, bool sessione)
{
    if (lavoratore_.joinable())
        lavoratore_.join();
    occupato_ = false;
    ultimoEsito_ = esito;
    ultimoErrore_ = errore;
    if (!chiuso_) {
        sessione_ = sessione;
        cartella_ = cartella;
    }
    chiuso_ = false;
    if (op == Operazione::Elenco)
        elenco_ = esito == 0 ? std::move(elenco) : nullptr;
    ++completate_;
    switch (op) {
    case Operazione::Connetti:
        emit OnConnect(esito);
        break;
    case Operazione::Cartella:
        emit OnSetCurrentDirectory(esito);
        break;
    case Operazione::Elenco:
        emit OnEnumFiles(esito);
        break;
    case Operazione::Scarica:
        emit OnDownloadFile(esito);
        break;
    case Operazione::Invia:
        emit OnUploadFile(esito);
        break;
    case Operazione::Rinomina:
        emit OnRenameFile(esito);
        break;
    case Operazione::Elimina:
        emit OnDeleteFile(esito);
        break;
    case Operazione::Esci:
        emit OnQuitSession(esito);
        break;
    }
    emit OperazioneCompletata(esito);
}

void FVFtp::Connect()
{
    avvia(Operazione::Connetti, std::make_shared<Lavoro>());
}

void FVFtp::SetCurrentDirectory(const QString &cartella)
{
    auto l = std::make_shared<Lavoro>();
    l->nome = cartella;
    avvia(Operazione::Cartella, l);
}

void FVFtp::EnumFiles()
{
    avvia(Operazione::Elenco, std::make_shared<Lavoro>());
}

void FVFtp::DownloadFile(const QString &nomeRemoto, const QString &percorsoLocale, bool sovrascrivi,
                         qint64 massimoByte)
{
    auto l = std::make_shared<Lavoro>();
    l->nome = nomeRemoto;
    l->locale = percorsoLocale;
    l->sovrascrivi = sovrascrivi;
    l->massimo = std::max<qint64>(massimoByte, 0);
    avvia(Operazione::Scarica, l);
}

void FVFtp::UploadFile(const QString &percorsoLocale, const QString &nomeRemoto, int32_t modo)
{
    auto l = std::make_shared<Lavoro>();
    l->nome = nomeRemoto;
    l->locale = percorsoLocale;
    l->modo = modo;
    avvia(Operazione::Invia, l);
}

void FVFtp::RenameFile(const QString &vecchioNome, const QString &nuovoNome)
{
    auto l = std::make_shared<Lavoro>();
    l->nome = vecchioNome;
    l->nuovoNome = nuovoNome;
    avvia(Operazione::Rinomina, l);
}

void FVFtp::DeleteFile(const QString &nomeRemoto)
{
    auto l = std::make_shared<Lavoro>();
    l->nome = nomeRemoto;
    avvia(Operazione::Elimina, l);
}

void FVFtp::QuitSession()
{
    avvia(Operazione::Esci, std::make_shared<Lavoro>());
}

void FVFtp::Abort()
{
    if (occupato_ && annulla_)
        annulla_->store(true);
}

void FVFtp::Close()
{
    const bool eraOccupato = occupato_;
    attendiLavoratore();
    if (maniglia_ && maniglia_->curl) {
        libcurl().easy_cleanup(maniglia_->curl);
        maniglia_->curl = nullptr;
    }
    // The aborted operation's completion is still on its way; it must not
    // bring the session back.
    chiuso_ = eraOccupato;
    const bool cambia = sessione_;
    sessione_ = false;
    cartella_.clear();
    if (cambia)
        emit OnStateChange(FtpConnessioneChiusa);
}

// ---------------------------------------------------------------------------

int32_t AttendiFtp(FVFtp &ftp)
{
    const quint64 obiettivo = ftp.OperazioniAvviate();
    if (ftp.OperazioniCompletate() >= obiettivo)
        return ftp.UltimoEsito();
    // A wait that is no window: the work it belongs to ends first.
    const LavoroInCorso lavoro;
    QPointer<FVFtp> p(&ftp);
    int32_t esito = CURLE_ABORTED_BY_CALLBACK;
    bool finito = false;
    QEventLoop ciclo;
    QObject::connect(&ftp, &FVFtp::OperazioneCompletata, &ciclo, [&](int32_t s) {
        if (!finito && p && p->OperazioniCompletate() >= obiettivo) {
            finito = true;
            esito = s;
            ciclo.quit();
        }
    });
    QObject::connect(&ftp, &QObject::destroyed, &ciclo, &QEventLoop::quit);
    ciclo.exec();
    return esito;
}

} // namespace fv
