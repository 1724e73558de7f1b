// Turns a typed "->" into "→" in every text field of the application.
#pragma once

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

// Installs the observer once per process; later calls do nothing.
void installArrowReplacement();

void replaceTypedArrow(QLineEdit *field);
void replaceTypedArrow(QPlainTextEdit *field);
void replaceTypedArrow(QTextEdit *field);
