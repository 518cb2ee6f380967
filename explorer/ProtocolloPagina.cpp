/*
 * Translates between the explorer control and its menu page. Commands arrive as document titles,
 * which AnalizzaTitolo splits into kind, text and card. Answers leave as short texts that
 * ScriptMessaggio wraps into a script for the page's hidden input. Menu values and addresses named
 * by the page are taken apart or checked here too, and the functions keep no state between calls.
 */
#include "explorer/ProtocolloPagina.h"

#include "explorer/VariabiliGlobali.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace dicor {

namespace {

// The decimal number at the start of `testo` (0 when it starts with none).
int NumeroIniziale(const QString &testo)
{
    int n = 0;
    for (QChar c : testo) {
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + (c.unicode() - u'0');
        // Stops long before int can overflow: n is at most 100000 when multiplied, so the result
        // never exceeds 1000009.
        if (n > 100000)
            break;
    }
    return n;
}

} // namespace

std::optional<ComandoPagina> AnalizzaTitolo(const QString &titolo)
{
    // Text before the first "#" is ignored; a title without one is an ordinary title and no
    // command.
    const qsizetype cancelletto = titolo.indexOf(u'#');
    if (cancelletto < 0)
        return std::nullopt;
    // The four characters include the colon, and letter case does not matter: "#cmd:" is the same
    // as "#CMD:". The command text itself keeps its case.
    const QString tipo = titolo.mid(cancelletto + 1, 4).toUpper();
    ComandoPagina c;
    c.cComando = titolo.mid(cancelletto + 5);
    if (tipo == u"CMD:") {
        c.nTipo = ComandoControllo;
        if (!c.cComando.isEmpty()) {
            // Only one final digit is taken as the card: "#CMD:Stampa2" gives "Stampa" and card 2,
            // but "#CMD:Stampa12" gives "Stampa1" and card 2. The other kinds keep their digits in
            // the text.
            const QChar ultima = c.cComando.back();
            if (ultima >= u'0' && ultima <= u'9') {
                c.nScheda = ultima.unicode() - u'0';
                c.cComando.chop(1);
            }
        }
    } else if (tipo == u"HLP:") {
        c.nTipo = ComandoGuida;
    } else if (tipo == u"MNU:") {
        c.nTipo = ComandoMenu;
    } else if (tipo == u"WEB:") {
        c.nTipo = ComandoWeb;
    } else {
        return std::nullopt;
    }
    return c;
}

QString MessaggioEditMode(int nScheda1)
{
    return QStringLiteral("EditMode") + QString::number(nScheda1);
}

QString MessaggioEditModeOff()
{
    return QStringLiteral("EditModeOFF");
}

QString MessaggioInsertMode()
{
    return QStringLiteral("InsertMode");
}

QString MessaggioMacro(const QString &macro, const StatoVista &stato, const VariabiliGlobali &valori)
{
    QString valore;
    // Names starting with "fv" ask about the view and are answered before the underscore form is
    // tried, so they never reach the variables. An unknown one is False.
    if (macro.startsWith(u"fv")) {
        bool vero = false;
        if (macro.startsWith(u"fvInput") && stato.visualizza == 2)
            vero = NumeroIniziale(macro.mid(7)) - 1 == stato.schedaInput;
        else if (macro.startsWith(u"fvElenco") && stato.visualizza == 3)
            vero = true;
        else if (macro.startsWith(u"fvStampa") && stato.visualizza == 4)
            vero = NumeroIniziale(macro.mid(8)) - 1 == stato.schedaStampa;
        valore = vero ? QStringLiteral("True") : QStringLiteral("False");
    } else if (const qsizetype trattino = macro.indexOf(u'_'); trattino >= 0) {
        // "Tipo_A" asks whether the variable Tipo is exactly "A", letter case included. The split
        // is at the first underscore, so the compared value may contain more of them; a variable
        // without a value gives False.
        const auto testo = valori.Testo(macro.left(trattino));
        valore = (testo && *testo == macro.mid(trattino + 1)) ? QStringLiteral("True") : QStringLiteral("False");
    } else {
        // An unknown name still produces a message, with nothing after the colon.
        valore = valori.Testo(macro).value_or(QString());
    }
    return QStringLiteral("macro") + macro + u':' + valore;
}

QString MessaggioVariabile(const QString &variabile, const VariabiliGlobali &valori)
{
    return QStringLiteral("var") + variabile + u':' + valori.Testo(variabile).value_or(QString());
}

QStringList MessaggiMacro(const QStringList &macro, const QStringList &variabili, const StatoVista &stato,
                          const VariabiliGlobali &valori)
{
    QStringList messaggi;
    // Macros go before variables, each group in the page's own order and with repeats kept.
    for (const QString &m : macro)
        messaggi << MessaggioMacro(m, stato, valori);
    for (const QString &v : variabili)
        messaggi << MessaggioVariabile(v, valori);
    return messaggi;
}

QString LetteraleScript(const QString &testo)
{
    // A JSON string is a script string literal; the two line separators that
    // older script engines refuse inside literals are escaped as well.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{testo}).toJson(QJsonDocument::Compact));
    // The array is there only because a JSON document needs one around a string. Its two brackets
    // are cut off and the quotes stay: ["a"] becomes "a" in quotes.
    json = json.mid(1, json.size() - 2);
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

QString ScriptMessaggio(const QString &messaggio)
{
    // The value is set before the click, as the click is what makes the page read it. The
    // placeholder has no quotes of its own because the literal brings them, and a "%1" inside the
    // message is not replaced again.
    return QStringLiteral("(function(){var e=document.getElementById('txtInterfaceVB');"
                          "if(!e)return false;e.value=%1;e.click();return true;})()")
        .arg(LetteraleScript(messaggio));
}

ComandoMenuPrincipale SeparaComandoMenu(const QString &valore)
{
    ComandoMenuPrincipale c;
    // Splits at the first underscore: "Clienti_3" gives the key Clienti and 3. A number outside
    // 0..255 or a text that is no number gives 0, so "Clienti_300" and "Clienti_x" both end with
    // 0.
    const qsizetype trattino = valore.indexOf(u'_');
    if (trattino < 0) {
        c.chiave = valore;
        return c;
    }
    c.chiave = valore.left(trattino);
    bool ok = false;
    const int n = valore.mid(trattino + 1).trimmed().toInt(&ok);
    c.numero = (ok && n >= 0 && n <= 255) ? n : 0;
    return c;
}

std::optional<QUrl> IndirizzoApribile(const QString &valore, const QString &cartellaBase)
{
    const QString testo = valore.trimmed();
    if (testo.isEmpty())
        return std::nullopt;
    const QUrl url(testo, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    if (schema == u"http" || schema == u"https") {
        // A web address needs a host; without one it is refused and not tried as a file path.
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    if (schema == u"mailto")
        return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;

    // A document: a local path, or a file: address. A one-letter scheme is
    // a drive letter of a path written the other way.
    QString percorso;
    // Any other scheme longer than one letter, such as ftp, is refused here.
    if (schema == u"file")
        percorso = url.toLocalFile();
    else if (schema.size() > 1)
        return std::nullopt;
    else
        percorso = QString(testo).replace(u'\\', u'/');
    if (percorso.isEmpty())
        return std::nullopt;
    // A relative path is taken from cartellaBase, not from the process's current directory.
    QFileInfo info(QDir::isAbsolutePath(percorso) ? percorso : QDir(cartellaBase).filePath(percorso));
    if (!info.exists() || !info.isFile() || info.isExecutable())
        return std::nullopt;
    static const QStringList programmi = {
        QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("exe"),
        QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("msi"),
        QStringLiteral("jar"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("run"),
        QStringLiteral("appimage"), QStringLiteral("bin"), QStringLiteral("vbs"), QStringLiteral("js"),
        QStringLiteral("ps1"), QStringLiteral("scr"), QStringLiteral("lnk"), QStringLiteral("deb"),
    };
    // Tested besides the execute permission, because a script without it can still be started by
    // the program associated with its suffix. Only the last suffix counts, so "nota.pdf.exe" is
    // refused as exe.
    if (programmi.contains(info.suffix().toLower()))
        return std::nullopt;
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

} // namespace dicor
