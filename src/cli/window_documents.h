#pragma once

#include <QStringList>

class Form1;

namespace Cli {

// Loads the documents named on the command line into the started window, the first into document
// 1 and the second into document 2, as the window's buttons would; with both, "Find Differences"
// runs once, when both were loaded. A document that cannot be loaded gets the buttons' messages and
// the window stays, with no comparison.
// Documents that the window did not open (a desktop passed more than two) are told in a message
// box first.
void OpenDocuments(Form1 &form, const QStringList &documents, const QStringList &notOpened = {});

// Puts the rules given on the command line in force in the started window, for this run only:
// the rules that the window keeps for its next start stay as they are.
void PutRulesInForce(Form1 &form, const QString &rulesText);

} // namespace Cli
