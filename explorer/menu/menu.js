// The page side of the explorer control's protocol.
//
// EventoVB(cComando, nOpzione): local effects of a command, then the command
// goes to the program by assigning the document title.
// ComandoVB(): the program wrote a message into txtInterfaceVB and clicked
// it: the message is read, the input emptied and the message applied.
// ChiudiApri(cGruppo): opens or closes the section grp<cGruppo>.

var ultimoMessaggio = "";

function Elemento(id) {
  return document.getElementById(id);
}

function EditMode(nScheda) {
  var n = 1;
  while (Elemento("itmScheda" + n)) {
    var voce = Elemento("itmScheda" + n);
    if (n == nScheda) voce.className = "voce attiva";
    else voce.className = "voce";
    n++;
  }
}

function InsertMode() {
  EditMode(1);
}

function EventoVB(cComando, nOpzione) {
  if (cComando == "#CMD:Aggiungi") InsertMode();
  else if (cComando == "#CMD:Modifica") EditMode(1);
  else if (cComando == "#CMD:Scheda") EditMode(nOpzione);
  else if (cComando == "#CMD:Ordine") {
    var opzione = Elemento("opz" + nOpzione);
    if (opzione) opzione.checked = true;
    var ricerca = Elemento("txtRicerca");
    if (ricerca) ricerca.select();
  }
  document.title = cComando + nOpzione;
}

// Applies one message: "EditMode<n>", "EditModeOFF", "InsertMode",
// "macro<text>:<True|False|value>", "var<name>:<value>".
function ApplicaMessaggio(cMessaggio) {
  if (cMessaggio == "EditModeOFF") { EditMode(0); return; }
  if (cMessaggio == "InsertMode") { InsertMode(); return; }
  if (cMessaggio.indexOf("EditMode") == 0) { EditMode(parseInt(cMessaggio.substring(8), 10)); return; }
  var duePunti = cMessaggio.indexOf(":");
  if (duePunti < 0) return;
  var nome = cMessaggio.substring(0, duePunti);
  var valore = cMessaggio.substring(duePunti + 1);
  if (nome.indexOf("macro") == 0) {
    // An element that depends on a macro shows while the macro is True.
    var dipendenti = document.querySelectorAll("[data-macro]");
    for (var i = 0; i < dipendenti.length; i++)
      if (dipendenti[i].getAttribute("data-macro") == nome.substring(5))
        dipendenti[i].style.display = (valore == "True") ? "" : "none";
  } else if (nome.indexOf("var") == 0) {
    var campi = document.querySelectorAll("[data-var]");
    for (var j = 0; j < campi.length; j++)
      if (campi[j].getAttribute("data-var") == nome.substring(3))
        campi[j].textContent = valore;
  }
}

function ComandoVB() {
  var casella = Elemento("txtInterfaceVB");
  var cMessaggio = casella.value;
  casella.value = "";
  ultimoMessaggio = cMessaggio;
  ApplicaMessaggio(cMessaggio);
}

function ChiudiApri(cGruppo) {
  var gruppo = Elemento("grp" + cGruppo);
  var titolo = Elemento("title" + cGruppo);
  if (gruppo.style.display == "none") {
    gruppo.style.display = "block";
    titolo.className = "titolo";
  } else {
    gruppo.style.display = "none";
    titolo.className = "titolo chiusa";
  }
  EventoVB("#CMD:ExpandCollapse", "");
}
