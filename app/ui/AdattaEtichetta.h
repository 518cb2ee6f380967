#pragma once
// Labels laid out for the fonts of another system: their text kept whole.
class QLabel;

namespace dicor {

// Keeps a label's whole text (one or more lines) in view, whatever font the
// system gives for the one asked: the label grows to the left, keeping its
// right edge, but not beyond `sinistraMinima` (its own left edge: it does not
// grow); what still does not fit is written in a smaller size, down to 6
// points.
void AdattaEtichetta(QLabel *etichetta, int sinistraMinima);

} // namespace dicor
